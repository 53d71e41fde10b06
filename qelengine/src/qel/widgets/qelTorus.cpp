/*
 * Fills vertex, normal, texture coordinate and index arrays for a torus without touching GL. It
 * computes one profile circle in the xy plane, copies it around the y axis, then joins
 * neighbouring copies with triangles. A changed radius or ring count reaches the arrays at the
 * next build.
 */
#include "qel/widgets/qelTorus.h"

#include <cmath>

namespace QVD {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

float snapToZero(float v)
{
    return std::fabs(v) < 1e-7f ? 0.0f : v;
}

}  // namespace

bool qelTorus::build()
{
    // Beyond this the (rings + 1)^2 vertices overflow 32-bit indices.
    if (m_rings < 3 || m_rings > 65534)
        return false;
    // Triangles are appended further down, so a rebuild would pile them onto the old ones without
    // this.
    clear();
    const unsigned int r = m_rings;
    const std::size_t count = static_cast<std::size_t>(r + 1) * (r + 1);
    m_vertices.resize(count);
    m_normals.resize(count);
    m_texCoords.resize(count);
    for (unsigned int j = 0; j <= r; ++j) {
        const float theta = static_cast<float>(j) * 360.0f / static_cast<float>(r) * kRadiansPerDegree;
        const float c = j == 0 ? 1.0f : std::cos(theta);
        const float s = j == 0 ? 0.0f : std::sin(theta);
        m_vertices[j] = Vector3<float>(snapToZero(m_innerRadius + m_outerRadius * c),
                                       snapToZero(m_outerRadius * s), 0.0f);
        m_normals[j] = Vector3<float>(c, s, 0.0f);
        m_texCoords[j] = Vector2<float>(0.0f, static_cast<float>(j) / static_cast<float>(r));
    }
    for (unsigned int i = 1; i <= r; ++i) {
        const float degrees = static_cast<float>(i) * 360.0f / static_cast<float>(r);
        for (unsigned int j = 0; j <= r; ++j) {
            // Each copy is rotated from the first profile, not from the previous copy, so rounding
            // errors do not add up around the sweep.
            Vector3<float> p = m_vertices[j];
            Vector3<float> n = m_normals[j];
            p.rotateAboutY(degrees);
            n.rotateAboutY(degrees);
            // Profiles lie one after another, r + 1 vertices each: with r = 3, i = 1 and j = 2
            // this is 2 + 1 * 4 = 6.
            const std::size_t k = j + static_cast<std::size_t>(i) * (r + 1);
            m_vertices[k] = Vector3<float>(snapToZero(p.x), snapToZero(p.y), snapToZero(p.z));
            m_normals[k] = n;
            m_texCoords[k] = Vector2<float>(2.0f * static_cast<float>(i) / static_cast<float>(r),
                                            static_cast<float>(j) / static_cast<float>(r));
        }
    }
    m_triangles.reserve(2 * static_cast<std::size_t>(r) * r);
    for (unsigned int i = 0; i < r; ++i) {
        for (unsigned int j = 0; j < r; ++j) {
            // Here a and b are the same profile point on neighbouring copies. With r = 3, i = 1
            // and j = 2 they are 6 and 10, giving triangles (6, 10, 7) and (7, 10, 11).
            const unsigned int a = j + i * (r + 1), b = j + (i + 1) * (r + 1);
            m_triangles.emplace_back(a, b, a + 1);
            m_triangles.emplace_back(a + 1, b, b + 1);
        }
    }
    return true;
}

void qelTorus::clear()
{
    m_vertices.clear();
    m_normals.clear();
    m_texCoords.clear();
    m_triangles.clear();
}

}  // namespace QVD
