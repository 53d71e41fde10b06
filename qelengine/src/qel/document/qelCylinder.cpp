/*
 * Appends one frustum per build: ring vertices go in as pairs, sides and caps index those pairs,
 * and every index is shifted by the number of positions already stored.
 */
#include "qel/document/qelCylinder.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace QVD {

bool qelCylinder::build()
{
    // The absolute value of INT_MIN does not fit an int.
    if (m_sides == INT_MIN)
        return false;
    m_sides = std::abs(m_sides);
    m_height = std::fabs(m_height);
    m_firstRadius = std::fabs(m_firstRadius);
    m_secondRadius = std::fabs(m_secondRadius);
    if (m_sides < 4 || m_height == 0.0f || m_firstRadius == 0.0f || m_secondRadius == 0.0f)
        return false;
    const auto n = static_cast<unsigned int>(m_sides);
    const auto o = static_cast<unsigned int>(m_positions.size());
    // The angle runs from +y towards +x, summed in single precision.
    const float step = (1.0f / static_cast<float>(n)) * 6.2831855f;
    float angle = 0.0f;
    for (unsigned int i = 0; i < n; ++i) {
        const float s = std::sin(angle), c = std::cos(angle);
        // Even indices lie on the first ring, odd ones on the second: pair i is 2i and 2i + 1.
        m_positions.push_back(Vector3<float>(s * m_firstRadius, c * m_firstRadius, 0.0f));
        m_positions.push_back(Vector3<float>(s * m_secondRadius, c * m_secondRadius, -m_height));
        angle += step;
    }
    auto add = [&](unsigned int a, unsigned int b, unsigned int c) {
        m_triangles.emplace_back(a + o, b + o, c + o);
    };
    for (unsigned int i = 0; i + 1 < n; ++i) {
        add(2 * i + 1, 2 * i, 2 * i + 2);
        add(2 * i + 3, 2 * i + 1, 2 * i + 2);
    }
    // The last side wraps round to pair 0: with 4 sides these are (7, 6, 0) and (1, 7, 0).
    add(2 * n - 1, 2 * n - 2, 0);
    add(1, 2 * n - 1, 0);
    auto topCap = [&](unsigned int centre) {
        m_positions.push_back(Vector3<float>(0.0f, 0.0f, 0.0f));
        for (unsigned int k = 0; k + 1 < n; ++k)
            add(centre, 2 * k + 2, 2 * k);
        add(centre, 0, 2 * n - 2);
    };
    auto bottomCap = [&](unsigned int centre) {
        m_positions.push_back(Vector3<float>(0.0f, 0.0f, -m_height));
        for (unsigned int k = 0; k + 1 < n; ++k)
            add(centre, 2 * k + 1, 2 * k + 3);
        add(centre, 2 * n - 1, 1);
    };
    // The centre index must match the order of the pushes: the ring takes 2n vertices, so a single
    // cap has its centre at 2n, and with both caps the bottom centre follows at 2n + 1.
    if (m_mode == 0) {
        topCap(2 * n);
    } else if (m_mode == 1) {
        topCap(2 * n);
        bottomCap(2 * n + 1);
    } else if (m_mode == 2) {
        bottomCap(2 * n);
    }
    return true;
}

void qelCylinder::clear()
{
    m_positions.clear();
    m_triangles.clear();
}

}  // namespace QVD
