#pragma once
// Builds a flat disc in the plane z = 0, facing +z, as plain arrays: a fan
// around a centre point, or a fan from the first rim point.
#include <vector>

#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

namespace QVD {

class qelCircle
{
public:
    qelCircle(float radius, unsigned int faces) : m_radius(radius), m_faces(faces) {}

    // With a centre point: the centre and faces rim points, faces triangles.
    // Without: faces rim points and faces - 2 triangles. Empties the arrays first.
    void build(bool centrePoint);
    void clear();

    const std::vector<Vector3<float>>& getPositions() const { return m_positions; }
    // Kept empty.
    const std::vector<Vector2<float>>& getTexCoords() const { return m_texCoords; }
    const std::vector<qelFaceIndices3<unsigned int>>& getTriangles() const { return m_triangles; }

    void setRadius(float r) { m_radius = r; }
    float getRadius() const { return m_radius; }
    void setFaces(unsigned int faces) { m_faces = faces; }
    unsigned int getFaces() const { return m_faces; }

private:
    std::vector<Vector3<float>> m_positions;
    std::vector<Vector2<float>> m_texCoords;
    std::vector<qelFaceIndices3<unsigned int>> m_triangles;
    float m_radius;
    unsigned int m_faces;
};

}  // namespace QVD
