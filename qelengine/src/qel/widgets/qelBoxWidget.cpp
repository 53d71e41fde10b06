/*
 * Fills the vertex, texture, normal and triangle arrays of a box centred on the origin from its
 * width, height and depth. build regenerates them all from constant tables, in which one index
 * means the same corner throughout, so reordering the corners requires changing the sign, normal
 * and triangle tables together.
 */
#include "qel/widgets/qelBoxWidget.h"

namespace QVD {

const Vector3<float> qelBoxWidget::kCornerSigns[8] = {Vector3<float>(1, 1, -1),   Vector3<float>(1, 1, 1),
                                                      Vector3<float>(1, -1, -1),  Vector3<float>(1, -1, 1),
                                                      Vector3<float>(-1, -1, -1), Vector3<float>(-1, -1, 1),
                                                      Vector3<float>(-1, 1, -1),  Vector3<float>(-1, 1, 1)};

// One unit normal per corner, shared by its three faces and pointing outward with the same signs
// as the corner.
const Vector3<float> qelBoxWidget::kCornerNormals[8] = {
    Vector3<float>(0.333333f, 0.666667f, -0.666667f),   Vector3<float>(0.666667f, 0.333333f, 0.666667f),
    Vector3<float>(0.816497f, -0.408248f, -0.408248f),  Vector3<float>(0.408248f, -0.816497f, 0.408248f),
    Vector3<float>(-0.333333f, -0.666667f, -0.666667f), Vector3<float>(-0.666667f, -0.333333f, 0.666667f),
    Vector3<float>(-0.816497f, 0.408248f, -0.408248f),  Vector3<float>(-0.408248f, 0.816497f, 0.408248f)};

// Two triangles per side, wound counterclockwise seen from outside for positive dimensions.
const unsigned int qelBoxWidget::kTriangles[36] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 5, 4, 3, 4, 5, 6, 7, 6, 5,
                                                   6, 7, 0, 1, 0, 7, 0, 2, 4, 4, 6, 0, 1, 5, 3, 5, 1, 7};

void qelBoxWidget::build()
{
    // Without this a second build would append another 8 corners while the indices still pointed
    // at the first set.
    clear();
    const Vector3<float> half(0.5f * m_width, 0.5f * m_height, 0.5f * m_depth);
    for (int i = 0; i < 8; ++i) {
        const Vector3<float>& s = kCornerSigns[i];
        m_vertices.push_back(Vector3<float>(s.x * half.x, s.y * half.y, s.z * half.z));
        m_texCoords.push_back(Vector2<float>(s.x > 0 ? 1.0f : 0.0f, s.y > 0 ? 1.0f : 0.0f));
        m_cornerSigns.push_back(s);
        m_normals.push_back(kCornerNormals[i]);
    }
    for (int t = 0; t < 12; ++t)
        m_triangles.emplace_back(kTriangles[3 * t], kTriangles[3 * t + 1], kTriangles[3 * t + 2]);
}

void qelBoxWidget::clear()
{
    m_vertices.clear();
    m_texCoords.clear();
    m_cornerSigns.clear();
    m_normals.clear();
    m_triangles.clear();
}

}  // namespace QVD
