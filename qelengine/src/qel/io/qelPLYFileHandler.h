#pragma once
// PLY files: read (ASCII and both binary byte orders) into position, normal,
// colour, texture-coordinate and triangle arrays through ply_io, and written
// as ASCII PLY.
#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

#include <string>
#include <vector>

namespace QVD {

class qelPLYFileHandler
{
public:
    qelPLYFileHandler() = default;

    // Empties the arrays and reads the file, whatever its extension. On failure
    // the arrays keep what was read before it; no triangle ever refers to a
    // vertex the file does not have.
    bool execute(const char* path);
    void clear();

    const std::vector<Vector3<float>>& getPositions() const { return m_positions; }
    // Empty, or one per position.
    const std::vector<Vector3<float>>& getNormals() const { return m_normals; }
    const std::vector<Color4<float>>& getColors() const { return m_colors; }
    const std::vector<Vector2<float>>& getTexCoords() const { return m_texCoords; }
    const std::vector<qelFaceIndices3<unsigned int>>& getTriangles() const { return m_triangles; }

    // Writes an ASCII PLY file, each float in the shortest form that reads
    // back as the same float. Normals, colours and texture coordinates are
    // written when not empty and must then hold one entry per position. Each
    // non-empty line of the comment becomes a "comment" line. False when
    // positions and triangles are both empty, the arrays disagree, or the file
    // cannot be written.
    static bool Export(const char* path, const std::vector<Vector3<float>>& positions,
                       const std::vector<Vector3<float>>& normals, const std::vector<Color4<float>>& colors,
                       const std::vector<Vector2<float>>& texCoords,
                       const std::vector<qelFaceIndices3<unsigned int>>& triangles,
                       const std::string& comment);

private:
    bool import(const char* path);

    std::vector<Vector3<float>> m_positions;
    std::vector<Vector3<float>> m_normals;
    std::vector<Color4<float>> m_colors;
    std::vector<Vector2<float>> m_texCoords;
    std::vector<qelFaceIndices3<unsigned int>> m_triangles;
};

}  // namespace QVD
