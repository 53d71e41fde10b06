/*
 * Places rim points anticlockwise from +x and joins them in a fan, with the angle multiplied out
 * when there is a centre point and accumulated otherwise.
 */
#include "qel/document/qelCircle.h"

#include <cmath>

namespace QVD {

void qelCircle::build(bool centrePoint)
{
    clear();
    const unsigned int n = m_faces;
    m_positions.reserve(static_cast<std::size_t>(n) + 10);
    m_triangles.reserve(static_cast<std::size_t>(n) + 10);
    if (centrePoint) {
        m_positions.push_back(Vector3<float>(0.0f, 0.0f, 0.0f));
        const float step = 6.2831855f / static_cast<float>(n);
        for (unsigned int i = 0; i < n; ++i) {
            const float a = step * static_cast<float>(i);
            m_positions.push_back(Vector3<float>(m_radius * std::cos(a), m_radius * std::sin(a), 0.0f));
        }
        // Rim points start at index 1 here, so 4 faces give (0, 1, 2), (0, 2, 3), (0, 3, 4) and
        // the closing (0, 4, 1).
        for (unsigned int j = 2; j <= n; ++j)
            m_triangles.emplace_back(0u, j - 1, j);
        if (n > 0)
            m_triangles.emplace_back(0u, n, 1u);
        return;
    }
    // Degrees summed in single precision.
    const float step = 360.0f / static_cast<float>(n);
    float degrees = 0.0f;
    for (unsigned int k = 0; k < n; ++k) {
        const float a = degrees * 0.017453292f;
        m_positions.push_back(Vector3<float>(m_radius * std::cos(a), m_radius * std::sin(a), 0.0f));
        degrees += step;
    }
    // The first rim point is the hub: 4 faces give (0, 1, 2) and (0, 2, 3), fewer than 3 give no
    // triangle.
    for (unsigned int i = 2; i < n; ++i)
        m_triangles.emplace_back(0u, i - 1, i);
}

void qelCircle::clear()
{
    m_positions.clear();
    m_texCoords.clear();
    m_triangles.clear();
}

}  // namespace QVD
