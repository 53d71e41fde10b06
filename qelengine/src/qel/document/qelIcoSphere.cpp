/*
 * Normalises twelve corners, then refines the face list level by level, taking new vertices from a
 * cache of edge midpoints. The faces hold int indices until the last level is done and are then
 * copied into the triangle array. Indices stay valid throughout because positions are only
 * appended, with m_index counting along.
 */
#include "qel/document/qelIcoSphere.h"

#include <algorithm>
#include <cmath>

namespace QVD {

int qelIcoSphere::addVertex(const Vector3<float>& p)
{
    m_positions.push_back(p * (1.0f / p.length()));
    return m_index++;
}

int qelIcoSphere::getMiddlePoint(int i, int j)
{
    // The smaller index fills the upper half, so both directions of an edge share a key: (5, 1)
    // and (1, 5) give 1 x 2^32 + 5. Neighbouring faces walk their common edge in opposite
    // directions.
    const std::int64_t key = (static_cast<std::int64_t>(std::min(i, j)) << 32) + std::max(i, j);
    const auto found = m_middlePoints.find(key);
    if (found != m_middlePoints.end())
        return found->second;
    const int index = addVertex((m_positions[i] + m_positions[j]) * 0.5f);
    m_middlePoints.emplace(key, index);
    return index;
}

bool qelIcoSphere::build()
{
    if (m_iterations < 1 || m_iterations > 6)
        return false;
    clear();
    const std::size_t power = std::size_t(1) << (2 * m_iterations);
    // With 3 iterations power is 4^3 = 64, which makes 642 vertices and 1280 triangles.
    m_positions.reserve(10 * power + 2);
    m_triangles.reserve(20 * power);
    const auto t = static_cast<float>((1.0 + std::sqrt(5.0)) / 2.0);
    const Vector3<float> corners[12] = {
        Vector3<float>(-1, t, 0),  Vector3<float>(1, t, 0),   Vector3<float>(-1, -t, 0),
        Vector3<float>(1, -t, 0),  Vector3<float>(0, -1, t),  Vector3<float>(0, 1, t),
        Vector3<float>(0, -1, -t), Vector3<float>(0, 1, -t),  Vector3<float>(t, 0, -1),
        Vector3<float>(t, 0, 1),   Vector3<float>(-t, 0, -1), Vector3<float>(-t, 0, 1)};
    for (const Vector3<float>& c : corners)
        addVertex(c);
    std::vector<Vector3<int>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (int k = 0; k < m_iterations; ++k) {
        std::vector<Vector3<int>> split;
        split.reserve(4 * faces.size());
        for (const Vector3<int>& f : faces) {
            const int a = getMiddlePoint(f.x, f.y);
            const int b = getMiddlePoint(f.y, f.z);
            const int c = getMiddlePoint(f.z, f.x);
            // The three corner triangles and the middle one keep the winding of the parent face.
            split.push_back(Vector3<int>(f.x, a, c));
            split.push_back(Vector3<int>(f.y, b, a));
            split.push_back(Vector3<int>(f.z, c, b));
            split.push_back(Vector3<int>(a, b, c));
        }
        faces = std::move(split);
    }
    for (const Vector3<int>& f : faces)
        m_triangles.emplace_back(unsigned(f.x), unsigned(f.y), unsigned(f.z));
    return true;
}

void qelIcoSphere::clear()
{
    m_positions.clear();
    m_triangles.clear();
    m_middlePoints.clear();
    // The count restarts with the empty positions; otherwise addVertex would return indices beyond
    // the vertex it stored.
    m_index = 0;
}

}  // namespace QVD
