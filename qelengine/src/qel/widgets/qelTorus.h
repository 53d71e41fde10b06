#pragma once
// Builds a torus around the y axis as plain arrays: a profile circle of the
// outer radius at the inner radius from the axis, swept once around it.
#include <vector>

#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

namespace QVD {

class qelTorus
{
public:
    // The arrays stay empty until build.
    qelTorus(float innerRadius, float outerRadius, unsigned int rings)
        : m_innerRadius(innerRadius), m_outerRadius(outerRadius), m_rings(rings)
    {}

    // (rings + 1)^2 vertices (both seams repeat the first ring and profile
    // point) and 2 rings^2 outward triangles; false, changing nothing, below 3 rings.
    bool build();
    void clear();

    const std::vector<Vector3<float>>& getVertices() const { return m_vertices; }
    const std::vector<Vector3<float>>& getNormals() const { return m_normals; }
    const std::vector<Vector2<float>>& getTexCoords() const { return m_texCoords; }
    const std::vector<qelFaceIndices3<unsigned int>>& getTriangles() const { return m_triangles; }

    void setInnerRadius(float r) { m_innerRadius = r; }
    float getInnerRadius() const { return m_innerRadius; }
    void setOuterRadius(float r) { m_outerRadius = r; }
    float getOuterRadius() const { return m_outerRadius; }
    void setRings(unsigned int rings) { m_rings = rings; }
    unsigned int getRings() const { return m_rings; }

private:
    std::vector<Vector3<float>> m_vertices;
    std::vector<Vector3<float>> m_normals;
    std::vector<Vector2<float>> m_texCoords;
    std::vector<qelFaceIndices3<unsigned int>> m_triangles;
    float m_innerRadius;
    float m_outerRadius;
    unsigned int m_rings;
};

}  // namespace QVD
