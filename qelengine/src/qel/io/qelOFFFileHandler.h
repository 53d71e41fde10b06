#pragma once
// Geomview OFF and COFF files and FCS files: read into positions, vertex
// colours (COFF only) and triangles; polygons become triangle fans.
#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

#include <vector>

namespace QVD {

class qelOFFFileHandler
{
public:
    qelOFFFileHandler() = default;

    // Empties the arrays and reads the file by its extension in any letter
    // case: "off" and "coff" as OFF, "fcs" as FCS; false for any other. The
    // OFF keyword's prefixes [ST][C][N][4][n] are honoured: "C" gives vertex
    // colours, "4" homogeneous coordinates (x, y, z divided by w). On failure
    // (message on stderr naming the file and the vertex or polygon) the arrays
    // keep what was read before it, and no triangle ever refers to a vertex
    // the file does not have. Vertices that are not finite are kept and
    // counted in a message.
    bool execute(const char* path);
    void clear();

    const std::vector<Vector3<float>>& getPositions() const { return m_positions; }
    // One per position for a COFF file, empty otherwise.
    const std::vector<Color4<float>>& getColors() const { return m_colors; }
    // OFF triangles come in the reverse of the file's polygon order, FCS ones in file order.
    const std::vector<qelFaceIndices3<unsigned int>>& getTriangles() const { return m_triangles; }

private:
    bool import(const char* path);
    bool importFCS(const char* path);

    std::vector<Vector3<float>> m_positions;
    std::vector<Color4<float>> m_colors;
    std::vector<qelFaceIndices3<unsigned int>> m_triangles;
};

}  // namespace QVD
