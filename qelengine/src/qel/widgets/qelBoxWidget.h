#pragma once
// Builds a box as eight shared corners and twelve outward triangles, with 2D
// texture coordinates, corner signs (3D texture coordinates for a cube map)
// and fixed corner normals; draws nothing itself.
#include <vector>

#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

namespace QVD {

class qelBoxWidget
{
public:
    // Extents along x, y and z; the arrays stay empty until build.
    qelBoxWidget(float width, float height, float depth) : m_width(width), m_height(height), m_depth(depth) {}

    // Corners at (+-width/2, +-height/2, +-depth/2) in the order of cornerSigns.
    void build();
    void clear();

    const std::vector<Vector3<float>>& getVertices() const { return m_vertices; }
    const std::vector<Vector2<float>>& getTexCoords() const { return m_texCoords; }
    const std::vector<Vector3<float>>& getCornerSigns() const { return m_cornerSigns; }
    const std::vector<Vector3<float>>& getNormals() const { return m_normals; }
    const std::vector<qelFaceIndices3<unsigned int>>& getTriangles() const { return m_triangles; }

    void setWidth(float w) { m_width = w; }
    float getWidth() const { return m_width; }
    void setHeight(float h) { m_height = h; }
    float getHeight() const { return m_height; }
    void setDepth(float d) { m_depth = d; }
    float getDepth() const { return m_depth; }

    // The eight corner signs, corner normals and the twelve triangles every box shares.
    static const Vector3<float> kCornerSigns[8];
    static const Vector3<float> kCornerNormals[8];
    static const unsigned int kTriangles[36];

private:
    std::vector<Vector3<float>> m_vertices;
    std::vector<Vector2<float>> m_texCoords;
    std::vector<Vector3<float>> m_cornerSigns;
    std::vector<Vector3<float>> m_normals;
    std::vector<qelFaceIndices3<unsigned int>> m_triangles;
    float m_width;
    float m_height;
    float m_depth;
};

}  // namespace QVD
