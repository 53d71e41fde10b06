#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "qel/scan/qelQualityPath.h"

using namespace QVD;

namespace {

using Step = std::pair<std::size_t, std::size_t>;  // (from, to)

std::vector<Step> walk(const std::vector<float>& quality, int rows, int cols, std::size_t start,
                       const std::vector<bool>& joins)
{
    std::vector<Step> steps;
    qelQualityPath::follow(
        quality.data(), rows, cols, start, [&](std::size_t i) { return joins[i]; },
        [&](std::size_t from, std::size_t to) { steps.emplace_back(from, to); });
    return steps;
}

}  // namespace

TEST(QualityPath, ContinuesAtTheBestFrontierPixelAndReachesEachPixelOnce)
{
    // 3 x 4, start at pixel 5 (row 1, col 1). Pixel 9 is left out.
    //   0.1 0.9 0.2 0.3
    //   0.5 0.5 0.8 0.7
    //   0.4 0.6 0.6 0.6
    const std::vector<float> quality = {0.1f, 0.9f, 0.2f, 0.3f, 0.5f, 0.5f,
                                        0.8f, 0.7f, 0.4f, 0.6f, 0.6f, 0.6f};
    std::vector<bool> joins(12, true);
    joins[9] = false;
    // From 5: left 4, right 6, up 1 (down 9 is left out). Best is 1 (0.9): it reaches 0 and 2.
    // Then 6 (0.8): 7 and 10. Then 7 (0.7): 3 and 11. Then 10 and 11 (0.6, in that order),
    // 4 (0.5): 8. The rest reach nothing new.
    const std::vector<Step> expected = {{5, 4}, {5, 6},  {5, 1}, {1, 0},  {1, 2},
                                        {6, 7}, {6, 10}, {7, 3}, {7, 11}, {4, 8}};
    EXPECT_EQ(walk(quality, 3, 4, 5, joins), expected);
}

TEST(QualityPath, EqualQualitiesLeaveInTheOrderTheyWereReached)
{
    // A uniform 3 x 3 map from the centre: breadth-first, each pixel's neighbours left,
    // right, up, down.
    const std::vector<float> quality(9, 1.0f);
    const std::vector<Step> expected = {{4, 3}, {4, 5}, {4, 1}, {4, 7}, {3, 0}, {3, 6}, {5, 2}, {5, 8}};
    EXPECT_EQ(walk(quality, 3, 3, 4, std::vector<bool>(9, true)), expected);
}

TEST(QualityPath, NothingJoinsAnIsolatedStart)
{
    const std::vector<float> quality(6, 1.0f);
    std::vector<bool> joins(6, false);
    EXPECT_TRUE(walk(quality, 2, 3, 1, joins).empty());
}

TEST(QualityPath, QualityIsHighWhereThePhaseIsSmoothAndLowAcrossNoise)
{
    // A ramp that wraps twice per row, with one disturbed pixel.
    const int rows = 7, cols = 9;
    std::vector<float> wrapped(rows * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const double phase = 0.3 * c + 0.1 * r;
            wrapped[r * cols + c] = static_cast<float>(phase - std::round(phase));
        }
    wrapped[3 * cols + 3] += 0.1f;
    std::vector<float> quality(rows * cols), differences(rows * cols), variance(rows * cols);
    qelQualityPath::calculateQuality(wrapped.data(), rows, cols, quality.data(), differences.data(),
                                     variance.data());
    // Away from the disturbed pixel and from the last row and column (whose differences
    // are not measured), the wrapped differences are all equal: quality 1. Around the
    // disturbed pixel two differences of each direction move by 0.1 cycles: variances of
    // 0.02 / 8 each.
    EXPECT_NEAR(quality[1 * cols + 1], 1.0f, 1e-5);
    EXPECT_NEAR(quality[1 * cols + 6], 1.0f, 1e-5);
    EXPECT_NEAR(quality[3 * cols + 3], 1.0 / 1.005, 1e-5);
    EXPECT_LT(quality[2 * cols + (cols - 1)], 0.01f);
}
