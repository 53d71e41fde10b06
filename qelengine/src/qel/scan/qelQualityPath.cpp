/*
 * Rates each pixel of a wrapped phase map by how evenly the phase changes around it.
 * calculateQuality runs localVariance twice over the same differences buffer, first filled with
 * horizontal and then with vertical wrapped differences, and combines both results. The first
 * variance must be taken before the buffer is refilled.
 */
#include "qel/scan/qelQualityPath.h"

#include <algorithm>

#include "qel/scan/PhaseCycles.h"

namespace QVD {

namespace {

// Variance of the 3 x 3 window around every pixel, cut at the border. The interior uses
// column sums sliding along each row; negative rounding residue there is clamped to 0.
void localVariance(const float* d, int rows, int cols, float* var)
{
    auto at = [&](int r, int c) { return static_cast<double>(d[static_cast<std::size_t>(r) * cols + c]); };
    auto direct = [&](int r, int c) {
        double s1 = 0.0, s2 = 0.0;
        int n = 0;
        for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, rows - 1); ++rr)
            for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, cols - 1); ++cc) {
                const double v = at(rr, cc);
                s1 += v;
                s2 += v * v;
                ++n;
            }
        return n > 1 ? static_cast<float>((s2 - s1 * s1 / n) / (n - 1)) : 0.0f;
    };

    std::vector<double> col1(static_cast<std::size_t>(cols)), col2(static_cast<std::size_t>(cols));
    for (int r = 1; r < rows - 1; ++r) {
        for (int c = 0; c < cols; ++c) {
            const double a = at(r - 1, c), b = at(r, c), e = at(r + 1, c);
            col1[c] = a + b + e;
            col2[c] = a * a + b * b + e * e;
        }
        // s1 and s2 hold the sums for columns c - 1 to c + 1: columns 0 and 1 are loaded here,
        // then each step adds column c + 1 and drops c - 2.
        double s1 = 0.0, s2 = 0.0;
        for (int c = 0; c < 2 && c < cols; ++c) {
            s1 += col1[c];
            s2 += col2[c];
        }
        for (int c = 1; c < cols - 1; ++c) {
            s1 += col1[c + 1];
            s2 += col2[c + 1];
            if (c >= 2) {
                s1 -= col1[c - 2];
                s2 -= col2[c - 2];
            }
            const double v = (s2 - s1 * s1 / 9.0) / 8.0;
            var[static_cast<std::size_t>(r) * cols + c] = v < 0.0 ? 0.0f : static_cast<float>(v);
        }
    }
    for (int r = 0; r < rows; ++r) {
        const bool borderRow = r == 0 || r == rows - 1;
        // Inner rows jump from column 0 straight to the last one. With a single column that jump
        // would be 0 and never end, hence the step of 1 at the last column.
        for (int c = 0; c < cols; c += (borderRow || c == cols - 1) ? 1 : cols - 1)
            var[static_cast<std::size_t>(r) * cols + c] = direct(r, c);
    }
}

}  // namespace

void qelQualityPath::calculateQuality(const float* wrapped, int rows, int cols, float* quality,
                                      float* differences, float* variance)
{
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    float* d = differences;
    // The last column has no right neighbour and keeps 100, which pushes quality down along that
    // edge: an inner window of six zeros and three 100s has variance (30000 - 300 * 300 / 9) / 8 =
    // 2500, so quality is at most 1 / 2501.
    std::fill(d, d + n, 100.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            d[i] = wrapPhaseDifference(wrapped[i + 1] - wrapped[i]);
        }
    localVariance(d, rows, cols, variance);
    // The last row keeps its horizontal differences.
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            d[i] = wrapPhaseDifference(wrapped[i + cols] - wrapped[i]);
        }
    // The vertical variance goes straight into the quality map, then turns into quality.
    localVariance(d, rows, cols, quality);
    // Adding 1 avoids a division by zero: two variances of 0 give quality 1, variances of 1 and 2
    // give 0.25.
    for (std::size_t i = 0; i < n; ++i)
        quality[i] = 1.0f / (variance[i] + quality[i] + 1.0f);
}

}  // namespace QVD
