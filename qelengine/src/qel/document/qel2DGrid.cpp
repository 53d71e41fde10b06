/*
 * Samples the raster into rows of vertices, then joins neighbouring samples into triangles whose
 * indices are computed from the same row length.
 */
#include "qel/document/qel2DGrid.h"

#include <cstdint>

namespace QVD {

bool qel2DGrid::build()
{
    const int w = m_width, h = m_height, d = m_density;
    // A density below both sides guarantees at least two columns and two rows. A refusal leaves
    // the arrays of an earlier build untouched.
    if (d <= 0 || w <= 0 || h <= 0 || d >= w || d >= h)
        return false;
    // Vertex numbers follow from the raster position; no table of them is kept.
    const std::uint64_t columns = (static_cast<std::uint64_t>(w) + d - 1) / d;
    // Both counts round up: a width of 10 with density 3 gives 12 / 3 = 4 columns, at 0, 3, 6 and
    // 9.
    const std::uint64_t rows = (static_cast<std::uint64_t>(h) + d - 1) / d;
    if (columns * rows > 0xFFFFFFFFull)
        return false;
    clear();
    m_positions.reserve(columns * rows);
    m_triangles.reserve(2 * (columns - 1) * (rows - 1));
    // 64-bit counters keep r + d from overflowing for sizes near the largest int.
    for (std::int64_t r = 0; r < h; r += d)
        for (std::int64_t c = 0; c < w; c += d)
            m_positions.push_back(
                Vector3<float>(static_cast<float>(c) * m_ratio, static_cast<float>(r) * m_ratio, 0.0f));
    auto index = [&](std::int64_t r, std::int64_t c) {
        return static_cast<unsigned int>(static_cast<std::uint64_t>(r / d) * columns +
                                         static_cast<std::uint64_t>(c / d));
    };
    for (std::int64_t r = 0; r < h - d; r += d) {
        for (std::int64_t c = 0; c < w - d; c += d) {
            const unsigned int a = index(r, c), b = index(r, c + d), cc = index(r + d, c + d),
                               e = index(r + d, c);
            m_triangles.emplace_back(cc, a, b);
            m_triangles.emplace_back(e, a, cc);
        }
    }
    return true;
}

void qel2DGrid::clear()
{
    m_positions.clear();
    m_triangles.clear();
}

}  // namespace QVD
