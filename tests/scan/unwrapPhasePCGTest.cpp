#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "AllocationFailure.h"
#include "ScanMaps.h"
#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelUnwrapPhase.h"
#include "qel/scan/qelUnwrapStart.h"
#include "qel/scan/qelWrapPhase.h"
#include "qel/scan/unwrapPhasePCG.h"
#include "support/FringeCaptures.h"
#include "support/TestData.h"

using namespace QVD;
using qeltest::ScanMap;

namespace {

using Surface = std::function<double(int row, int col)>;

float wrapped(double cycles)
{
    return static_cast<float>(cycles - std::floor(cycles + 0.5));
}

// The maps of one unwrapping call over a known phase: every pixel carries phase
// (unwrap mask 1) and none is excluded (companion mask 0).
struct PhaseMaps
{
    PhaseMaps(int rows, int cols, const Surface& truth)
        : rows(rows), cols(cols), truth(truth), phase(rows, cols), unwrapMask(rows, cols),
          companionMask(rows, cols), marker(rows, cols), weights(rows, cols)
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                phase.f()[index(r, c)] = wrapped(truth(r, c));
        unwrapMask.fillByte(1);
        companionMask.fillByte(0);
        marker.fillFloat(-1.0f);
        weights.fillFloat(-1.0f);
    }
    int index(int r, int c) const { return r * cols + c; }
    bool unwrap(int templateSize = 4, float limit = 0.0f, int threshold = 0, bool mark = true)
    {
        return unwrapPhasePCG(phase, unwrapMask, companionMask, marker, weights, mark, templateSize, limit,
                              threshold);
    }
    // Largest distance of the result from truth + constant over the pixels accepted by the filter.
    double deviationFromTruth(const std::function<bool(int, int)>& use = nullptr) const
    {
        std::vector<double> d;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (!use || use(r, c))
                    d.push_back(phase.f()[index(r, c)] - truth(r, c));
        if (d.empty())
            return 1e9;
        const auto range = std::minmax_element(d.begin(), d.end());
        return *range.second - *range.first;
    }

    int rows, cols;
    Surface truth;
    ScanMap phase, unwrapMask, companionMask, marker, weights;
};

std::string captured(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

int countLines(const std::string& text, const std::string& start)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0)
            ++count;
    return count;
}

double bump(int r, int c, double height, double r0, double c0, double sigma)
{
    return height * std::exp(-((r - r0) * (r - r0) + (c - c0) * (c - c0)) / (2.0 * sigma * sigma));
}

struct SurfaceCase
{
    const char* name;
    int rows;
    int cols;
    Surface truth;
};

class UnwrapPCGSurfaces : public ::testing::TestWithParam<SurfaceCase>
{};

}  // namespace

TEST_P(UnwrapPCGSurfaces, RecoversTheTruthUpToAConstant)
{
    const SurfaceCase& surface = GetParam();
    for (int templateSize : {1, 4}) {
        PhaseMaps maps(surface.rows, surface.cols, surface.truth);
        const int centre = maps.index(surface.rows / 2, surface.cols / 2);
        const float centreWrapped = maps.phase.f()[centre];
        captured([&] { ASSERT_TRUE(maps.unwrap(templateSize, templateSize == 1 ? 0.0001f : 0.0f)); });
        EXPECT_LT(maps.deviationFromTruth(), 1e-3) << "template " << templateSize;
        // Anchored like the quality-guided unwrapper: the centre keeps its wrapped value.
        EXPECT_EQ(maps.phase.f()[centre], centreWrapped);
        for (int i = 0; i < maps.rows * maps.cols; ++i) {
            ASSERT_EQ(maps.marker.f()[i], kUnwrappedMarker) << "pixel " << i;
            ASSERT_GT(maps.weights.f()[i], 0.0f) << "pixel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, UnwrapPCGSurfaces,
    ::testing::Values(SurfaceCase{"ColumnRamp", 29, 37, [](int, int c) { return 0.0625 * c; }},
                      SurfaceCase{"RowRamp", 40, 23, [](int r, int) { return -0.21 * r; }},
                      SurfaceCase{"DiagonalRamp", 33, 33, [](int r, int c) { return 0.13 * c - 0.08 * r; }},
                      SurfaceCase{"BumpOnRamp", 48, 64,
                                  [](int r, int c) { return 0.0625 * c + bump(r, c, 2.5, 20, 40, 7); }},
                      SurfaceCase{"Pit", 45, 50, [](int r, int c) { return -bump(r, c, 3.0, 22, 25, 6); }}),
    [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

TEST(UnwrapPCG, MatchesTheQualityGuidedUnwrapper)
{
    const Surface truth = [](int r, int c) { return 0.07 * c + 0.02 * r + bump(r, c, 1.8, 30, 20, 6); };
    PhaseMaps pcg(41, 57, truth), guided(41, 57, truth);
    guided.companionMask.fillByte(1);
    captured([&] { ASSERT_TRUE(pcg.unwrap()); });
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(guided.phase, guided.unwrapMask, guided.companionMask,
                                              guided.marker, guided.weights, true, 0.0f, 0.0f));
    for (int i = 0; i < pcg.rows * pcg.cols; ++i)
        ASSERT_NEAR(pcg.phase.f()[i], guided.phase.f()[i], 1e-5) << i;
}

TEST(UnwrapPCG, PadsToPowerOfTwoPlusOneAndSaysSo)
{
    struct Case
    {
        int rows, cols;
        const char* line;
    };
    const Case cases[] = {{10, 20, "Dim's increased from 20x10 to 33x17 for FFT/DCT's"},
                          {2, 640, "Dim's increased from 640x2 to 1025x2 for FFT/DCT's"},
                          {480, 2, "Dim's increased from 2x480 to 2x513 for FFT/DCT's"},
                          {9, 17, nullptr},
                          {1, 1, "Dim's increased from 1x1 to 2x2 for FFT/DCT's"}};
    for (const Case& c : cases) {
        PhaseMaps maps(c.rows, c.cols, [](int r, int col) { return 0.05 * col + 0.03 * r; });
        const std::string out = captured([&] { ASSERT_TRUE(maps.unwrap(4, 0.0001f)); });
        if (c.line)
            EXPECT_NE(out.find(std::string(c.line) + "\n"), std::string::npos) << out.substr(0, 200);
        else
            EXPECT_EQ(out.find("Dim's increased"), std::string::npos) << c.rows << "x" << c.cols;
        EXPECT_LT(maps.deviationFromTruth(), 1e-3) << c.rows << "x" << c.cols;
    }
}

TEST(UnwrapPCG, RunsTwentyIterationsWithoutLimitAndStopsEarlyWithOne)
{
    PhaseMaps bumpy(24, 40, [](int r, int c) { return 0.0625 * c + bump(r, c, 2.0, 12, 30, 5); });
    const std::string fullOut = captured([&] { ASSERT_TRUE(bumpy.unwrap(4, 0.0f)); });
    EXPECT_EQ(countLines(fullOut, "ITER "), 20);
    EXPECT_EQ(fullOut.find("Breaking out of main loop"), std::string::npos);
    EXPECT_LT(bumpy.deviationFromTruth(), 1e-3);

    // Unweighted and unpadded, the preconditioner alone solves the system.
    PhaseMaps ramp(17, 33, [](int r, int c) { return 0.07 * c - 0.02 * r; });
    const std::string earlyOut = captured([&] { ASSERT_TRUE(ramp.unwrap(4, 0.0001f)); });
    EXPECT_EQ(countLines(earlyOut, "ITER "), 1);
    const std::size_t lastIter = earlyOut.rfind("ITER ");
    ASSERT_NE(lastIter, std::string::npos);
    double epsilon = 1.0;
    ASSERT_EQ(std::sscanf(earlyOut.c_str() + lastIter, "ITER %*d: EPSI %lf", &epsilon), 1);
    EXPECT_LT(epsilon, 0.0001);
    EXPECT_NE(earlyOut.find("Breaking out of main loop (due to convergence)\n", lastIter), std::string::npos);
    EXPECT_LT(ramp.deviationFromTruth(), 1e-3);
}

TEST(UnwrapPCG, CleanRampKeepsFullWeights)
{
    // Every gradient magnitude equal, the last row and column (which look back) included:
    // no pixel is worse than another.
    for (int templateSize : {1, 4}) {
        PhaseMaps maps(17, 33, [](int r, int c) { return 0.25 * c - 0.1 * r; });
        captured([&] { ASSERT_TRUE(maps.unwrap(templateSize)); });
        for (int i = 0; i < maps.rows * maps.cols; ++i) {
            ASSERT_EQ(maps.weights.f()[i], 1.0f) << "template " << templateSize << " pixel " << i;
            ASSERT_EQ(maps.marker.f()[i], kUnwrappedMarker);
        }
        EXPECT_LT(maps.deviationFromTruth(), 1e-4);
    }

    // Rounding of the fringe images roughens the ramp by a few thousandths of a cycle:
    // not a reason to trust one pixel ten times less than another.
    PhaseMaps rounded(40, 60,
                      [](int r, int c) { return 0.0625 * c + 0.002 * (((r * 31 + c * 17) % 7) - 3) / 3.0; });
    captured([&] { ASSERT_TRUE(rounded.unwrap(1, 0.0001f)); });
    for (int i = 0; i < rounded.rows * rounded.cols; ++i)
        ASSERT_GT(rounded.weights.f()[i], 0.8f) << "pixel " << i;
    EXPECT_LT(rounded.deviationFromTruth(), 1e-3);
}

TEST(UnwrapPCG, SteepestValidPatchStaysInTheResult)
{
    // A steep step in the middle of a gentle ramp: its pixels get the lowest weight, not 0.
    const Surface truth = [](int r, int c) {
        return 0.05 * c + (c >= 20 && c < 24 ? 0.4 * (c - 20) : (c >= 24 ? 1.6 : 0.0));
    };
    PhaseMaps maps(30, 45, truth);
    captured([&] { ASSERT_TRUE(maps.unwrap(4)); });
    float lowest = 1.0f;
    for (int i = 0; i < maps.rows * maps.cols; ++i) {
        lowest = std::min(lowest, maps.weights.f()[i]);
        ASSERT_EQ(maps.marker.f()[i], kUnwrappedMarker) << "pixel " << i;
    }
    EXPECT_GT(lowest, 0.0f);
    EXPECT_LT(lowest, 0.5f);
    EXPECT_LT(maps.deviationFromTruth(), 1e-3);
}

TEST(UnwrapPCG, WeakPixelAndItsNeighboursWeighLeastAndAreUnwrapped)
{
    PhaseMaps maps(25, 31, [](int r, int c) { return 0.09 * c - 0.04 * r; });
    maps.companionMask.b()[maps.index(6, 9)] = 1;
    captured([&] { ASSERT_TRUE(maps.unwrap(4)); });
    auto nearWeak = [](int r, int c) { return std::abs(r - 6) <= 1 && std::abs(c - 9) <= 1; };
    float weakest = 1.0f, others = 1.0f;
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            const int i = maps.index(r, c);
            float& lowest = nearWeak(r, c) ? weakest : others;
            lowest = std::min(lowest, maps.weights.f()[i]);
            EXPECT_EQ(maps.marker.f()[i], kUnwrappedMarker) << r << "," << c;
            EXPECT_EQ(maps.companionMask.b()[i], 0) << r << "," << c;
            EXPECT_EQ(maps.unwrapMask.b()[i], 1) << r << "," << c;
        }
    EXPECT_GT(weakest, 0.0f);
    EXPECT_LT(weakest, 0.5f * others);
    EXPECT_LT(maps.deviationFromTruth(), 1e-3);
}

TEST(UnwrapPCG, PixelsWithoutPhaseTakeNoPartAndSpoilNoNeighbour)
{
    // A dark patch: no phase (unwrap mask 0) but not excluded by modulation.
    PhaseMaps maps(30, 40, [](int r, int c) { return 0.11 * c + 0.03 * r; });
    auto dark = [](int r, int c) { return r >= 10 && r < 16 && c >= 5 && c < 15; };
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c)
            if (dark(r, c))
                maps.unwrapMask.b()[maps.index(r, c)] = 0;
    captured([&] { ASSERT_TRUE(maps.unwrap(4)); });
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            const int i = maps.index(r, c);
            if (dark(r, c)) {
                EXPECT_EQ(maps.weights.f()[i], 0.0f);
                EXPECT_EQ(maps.phase.f()[i], 0.0f);
                EXPECT_EQ(maps.marker.f()[i], 0.0f);
            } else {
                EXPECT_GT(maps.weights.f()[i], 0.0f) << r << "," << c;
                EXPECT_EQ(maps.marker.f()[i], kUnwrappedMarker) << r << "," << c;
            }
        }
    EXPECT_LT(maps.deviationFromTruth([&](int r, int c) { return !dark(r, c); }), 1e-3);
}

TEST(UnwrapPCG, IslandCutOffFromTheCentreIsNotUnwrapped)
{
    // A closed ring of pixels without phase leaves an island whose fringe order nothing fixes.
    PhaseMaps maps(40, 40, [](int r, int c) { return 0.08 * c + 0.05 * r; });
    auto ring = [](int r, int c) { return std::max(std::abs(r - 8), std::abs(c - 8)) == 5; };
    auto island = [](int r, int c) { return std::max(std::abs(r - 8), std::abs(c - 8)) < 5; };
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c)
            if (ring(r, c))
                maps.unwrapMask.b()[maps.index(r, c)] = 0;
    const std::string out = captured([&] { ASSERT_TRUE(maps.unwrap(4)); });
    EXPECT_NE(out.find("81 valid pixels in 1 patch without a valid path to the anchor left out\n"),
              std::string::npos)
        << out.substr(0, 2000);
    int islandPixels = 0;
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            const int i = maps.index(r, c);
            if (!island(r, c))
                continue;
            ++islandPixels;
            EXPECT_GT(maps.weights.f()[i], 0.0f);
            EXPECT_EQ(maps.phase.f()[i], 0.0f);
            EXPECT_EQ(maps.marker.f()[i], 0.0f);
            EXPECT_EQ(maps.unwrapMask.b()[i], 1) << "masks of an unreached pixel stay as they were";
        }
    EXPECT_EQ(islandPixels, 81);
    EXPECT_EQ(maps.marker.f()[maps.index(30, 30)], kUnwrappedMarker);
    EXPECT_LT(
        maps.deviationFromTruth([&](int r, int c) { return std::max(std::abs(r - 8), std::abs(c - 8)) > 5; }),
        1e-3);
}

TEST(UnwrapPCG, DarkCentreWithASpeckIsAnchoredOnTheNearestRegionWithPhase)
{
    // The centre (30, 40) and a speck around it lie on a dark area: the anchor is the pixel
    // of the scene around it nearest the centre, and the speck is left out like any island.
    PhaseMaps maps(60, 80, [](int r, int c) { return 0.09 * c - 0.04 * r + bump(r, c, 1.5, 15, 60, 6); });
    using qeltest::DarkCentreWithSpeck;
    DarkCentreWithSpeck::apply(maps.unwrapMask.b());
    const int anchor = maps.index(30, 50);
    const float anchorWrapped = maps.phase.f()[anchor];
    const std::string out = captured([&] { ASSERT_TRUE(maps.unwrap(4)); });
    EXPECT_NE(out.find("9 valid pixels in 1 patch without a valid path to the anchor left out\n"),
              std::string::npos)
        << out.substr(0, 2000);
    EXPECT_EQ(maps.phase.f()[anchor], anchorWrapped);
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c)
            EXPECT_EQ(maps.marker.f()[maps.index(r, c)],
                      DarkCentreWithSpeck::dark(r, c) ? 0.0f : kUnwrappedMarker)
                << r << "," << c;
    EXPECT_LT(maps.deviationFromTruth([&](int r, int c) { return !DarkCentreWithSpeck::dark(r, c); }), 1e-3);
}

namespace {

// Blocks of strong fringes on a 30 x 40 map whose centre (15, 20) carries no phase, listed in the
// order in which the way out from the centre meets them.
struct BlocksCase
{
    const char* name;
    std::vector<cv::Rect> blocks;
    std::size_t largest;  // the block to unwrap, from its pixel nearest the centre:
    int startRow, startCol;
};

void PrintTo(const BlocksCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnwrapFromTheLargestRegion : public ::testing::TestWithParam<BlocksCase>
{};

}  // namespace

// Both unwrappers take one start in the block with the most fringes, whichever block the way out
// from the centre meets first, and unwrap that block alone, at one fringe order.
TEST_P(UnwrapFromTheLargestRegion, BothUnwrappersStartOnItWhereverItIsMet)
{
    const BlocksCase& param = GetParam();
    const Surface ramp = [](int r, int c) { return 0.09 * c - 0.06 * r; };
    PhaseMaps leastSquares(30, 40, ramp), guided(30, 40, ramp);
    auto blockOf = [&](int r, int c) {
        for (std::size_t k = 0; k < param.blocks.size(); ++k)
            if (param.blocks[k].contains(cv::Point(c, r)))
                return static_cast<int>(k);
        return -1;
    };
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            const unsigned char amplitude = blockOf(r, c) < 0 ? 0 : 30;
            leastSquares.unwrapMask.b()[leastSquares.index(r, c)] = amplitude;
            guided.unwrapMask.b()[guided.index(r, c)] = amplitude;
        }
    const int start = leastSquares.index(param.startRow, param.startCol);
    const float startWrapped = leastSquares.phase.f()[start];
    captured([&] { ASSERT_TRUE(leastSquares.unwrap(4)); });
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(guided.phase, guided.unwrapMask, guided.companionMask,
                                              guided.marker, guided.weights, true, 0.0f, 0.0f));

    EXPECT_EQ(leastSquares.phase.f()[start], startWrapped);
    EXPECT_EQ(guided.phase.f()[start], startWrapped);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            const int i = leastSquares.index(r, c);
            const bool inLargest = blockOf(r, c) == static_cast<int>(param.largest);
            EXPECT_EQ(leastSquares.marker.f()[i] == kUnwrappedMarker, inLargest) << r << "," << c;
            // The quality-guided walk does not mark its start.
            EXPECT_EQ(guided.marker.f()[i] == kUnwrappedMarker, inLargest && i != start) << r << "," << c;
            EXPECT_NEAR(leastSquares.phase.f()[i], guided.phase.f()[i], 1e-5) << r << "," << c;
            if (!inLargest) {
                EXPECT_EQ(leastSquares.phase.f()[i], 0.0f) << r << "," << c;
            }
        }
    auto inLargest = [&](int r, int c) { return blockOf(r, c) == static_cast<int>(param.largest); };
    EXPECT_LT(leastSquares.deviationFromTruth(inLargest), 1e-3);
    EXPECT_LT(guided.deviationFromTruth(inLargest), 1e-3);
}

// A block of 40 pixels beside the centre and one of 55 in a corner, and the same with the sizes
// swapped; a block of 30 between the two of the first layout.
INSTANTIATE_TEST_SUITE_P(
    Blocks, UnwrapFromTheLargestRegion,
    ::testing::Values(
        BlocksCase{"LargestMetFirst", {cv::Rect(22, 14, 11, 5), cv::Rect(0, 0, 10, 4)}, 0, 15, 22},
        BlocksCase{"LargestMetSecond", {cv::Rect(22, 14, 10, 4), cv::Rect(0, 0, 11, 5)}, 1, 4, 10},
        BlocksCase{"LargestMetLastOfThree",
                   {cv::Rect(22, 14, 10, 4), cv::Rect(15, 25, 10, 3), cv::Rect(0, 0, 11, 5)},
                   2,
                   4,
                   10}),
    [](const ::testing::TestParamInfo<BlocksCase>& info) { return std::string(info.param.name); });

TEST(UnwrapPCG, WeakRingKeepsWhatLiesBeyondItAsTheQualityGuidedUnwrapperDoes)
{
    // A ramp with a two-pixel ring of weak but valid modulation around the centre, as an
    // object's dark rim: both unwrappers reach every valid pixel, inside and outside.
    const Surface ramp = [](int r, int c) { return 0.07 * c + 0.03 * r; };
    PhaseMaps pcg(256, 256, ramp), guided(256, 256, ramp);
    auto ring = [](int r, int c) {
        const double d = std::hypot(r - 128.0, c - 128.0);
        return d >= 60.0 && d < 62.0;
    };
    for (PhaseMaps* maps : {&pcg, &guided})
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c)
                maps->companionMask.b()[maps->index(r, c)] = ring(r, c) ? 1 : 0;
    const std::vector<float> wrappedPhase(pcg.phase.f(), pcg.phase.f() + 256 * 256);
    captured([&] { ASSERT_TRUE(pcg.unwrap(4)); });
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(guided.phase, guided.unwrapMask, guided.companionMask,
                                              guided.marker, guided.weights, true, 0.0f, 0.0f));
    const auto marked = [](const PhaseMaps& maps) {
        return std::count(maps.marker.f(), maps.marker.f() + 256 * 256, kUnwrappedMarker);
    };
    EXPECT_EQ(marked(guided), 65535);
    EXPECT_GE(marked(pcg), 65000);
    for (int i = 0; i < 256 * 256; ++i) {
        if (pcg.marker.f()[i] != kUnwrappedMarker)
            continue;
        // Whole cycles, but for the rounding of a float phase.
        const double cycles = static_cast<double>(pcg.phase.f()[i]) - wrappedPhase[i];
        ASSERT_NEAR(cycles, std::round(cycles), 1e-5) << "pixel " << i;
    }
    EXPECT_LT(pcg.deviationFromTruth([&](int r, int c) { return pcg.marker.f()[pcg.index(r, c)] != 0.0f; }),
              1e-3);
}

TEST(UnwrapPCG, WeakEdgeAlongADarkBorderFollowsItsMeasuredNeighbours)
{
    // Beyond the projector's light the wrapping step finds neither phase nor modulation;
    // the strip next to it is weak, and joined to the rest only through its weak links.
    const Surface truth = [](int r, int c) { return 0.0625 * c + bump(r, c, 1.4, 120, 160, 27); };
    PhaseMaps maps(241, 321, truth);
    auto lit = [](int r, int c) { return std::abs(r - 120) < 87 && std::abs(c - 160) < 116; };
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c)
            if (!lit(r, c)) {
                maps.unwrapMask.b()[maps.index(r, c)] = 0;
                maps.companionMask.b()[maps.index(r, c)] = 1;
            }
    captured([&] { ASSERT_TRUE(maps.unwrap(4)); });
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c)
            ASSERT_EQ(maps.marker.f()[maps.index(r, c)], lit(r, c) ? kUnwrappedMarker : 0.0f)
                << r << "," << c;
    EXPECT_LT(maps.deviationFromTruth(lit), 1e-3);
}

TEST(UnwrapPCG, NoisyDarkObjectLeavesNoSeamOnTheRampAroundIt)
{
    // A dark object standing on a ramp and reaching the image's lower edge: its pixels pass
    // the modulation tests but their phase is noise, full of residues. Rounding the
    // least-squares solution cut the ramp with whole-cycle seams (91 % of its pixels right);
    // settling the cycles along the quality-guided walk leaves it whole.
    PhaseMaps maps(257, 257, [](int r, int c) { return 0.04 * c + 0.013 * r; });
    auto dark = [](int r, int c) { return c > 141 && c < 205 && r > 25; };
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c)
            if (dark(r, c))
                maps.phase.f()[maps.index(r, c)] = noise(random);
    captured([&] { ASSERT_TRUE(maps.unwrap(4)); });
    for (int i = 0; i < maps.rows * maps.cols; ++i)
        ASSERT_EQ(maps.marker.f()[i], kUnwrappedMarker) << "pixel " << i;
    EXPECT_LT(maps.deviationFromTruth([&](int r, int c) { return !dark(r, c); }), 1e-3);
}

TEST(UnwrapPCG, OnANoisySteepRampTheSolutionsStepsSettleMoreFringeOrdersThanTheWrappedSteps)
{
    // A ramp of 0.44 cycles a pixel along rows and columns under Gaussian noise of 0.15 rad:
    // the noise pushes some wrapped steps between neighbours past half a cycle. The
    // quality-guided unwrapper walks with the wrapped steps as they are; the least-squares
    // unwrapper walks the same way from the same anchor with the solution's steps, which the
    // noise does not flip.
    const int rows = 200, cols = 300;
    const Surface truth = [](int r, int c) { return 0.44 * c + 0.44 * r; };
    PhaseMaps leastSquares(rows, cols, truth), guided(rows, cols, truth);
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 0.15 / (2.0 * M_PI));
    float* noisy = leastSquares.phase.f();
    for (int i = 0; i < rows * cols; ++i)
        noisy[i] = wrapped(noisy[i] + noise(random));
    std::copy(noisy, noisy + rows * cols, guided.phase.f());
    const cv::Mat wrappedPhase = cv::Mat(rows, cols, CV_32F, noisy).clone();
    guided.companionMask.fillByte(1);
    captured([&] { ASSERT_TRUE(leastSquares.unwrap()); });
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(guided.phase, guided.unwrapMask, guided.companionMask,
                                              guided.marker, guided.weights, true, 0.0f, 0.0f));

    cv::Mat truthMap(rows, cols, CV_32F);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            truthMap.at<float>(r, c) = static_cast<float>(truth(r, c));
    const cv::Mat everyPixel(rows, cols, CV_8U, cv::Scalar(1));
    // Pixels at the truth's fringe order, up to the one whole cycle most of them are off by.
    const auto rightOrders = [&](const PhaseMaps& maps) {
        const cv::Mat unwrapped(rows, cols, CV_32F, maps.phase.f());
        return qeltest::compareUnwrappings(wrappedPhase, unwrapped, truthMap, everyPixel).agreeing;
    };
    const std::size_t ours = rightOrders(leastSquares), theirs = rightOrders(guided);
    std::cout << "Right fringe order on " << ours << " of " << rows * cols << " pixels (quality-guided "
              << theirs << ")\n";
    EXPECT_GE(ours, 58350u);
    EXPECT_GE(ours, theirs + 300);
}

TEST(UnwrapPCG, ConstantPhaseComesBackUnchanged)
{
    PhaseMaps maps(9, 17, [](int, int) { return 0.3; });
    captured([&] { ASSERT_TRUE(maps.unwrap(4, 0.0f)); });
    for (int i = 0; i < maps.rows * maps.cols; ++i) {
        ASSERT_EQ(maps.phase.f()[i], wrapped(0.3));
        ASSERT_EQ(maps.marker.f()[i], kUnwrappedMarker);
    }
}

TEST(UnwrapPCG, WithoutMarkingTheMarkerMapIsNeitherReadNorWritten)
{
    PhaseMaps maps(12, 20, [](int, int c) { return 0.1 * c; });
    captured([&] {
        ASSERT_TRUE(unwrapPhasePCG(maps.phase, maps.unwrapMask, maps.companionMask, nullptr, maps.weights,
                                   false, 1, 0.0001f, 0));
    });
    EXPECT_LT(maps.deviationFromTruth(), 1e-3);
}

TEST(UnwrapPCG, ThresholdWithoutTroughCutsAtTheMedian)
{
    // A clean ramp but for one raised pixel: nearly every weight is 1, so the stretched
    // histogram never falls and the cut goes to the 50% point, the top bin.
    PhaseMaps maps(60, 80, [](int r, int c) { return 0.05 * c + ((r == 30 && c == 60) ? 0.3 : 0.0); });
    const std::string out = captured([&] { ASSERT_TRUE(maps.unwrap(4, 0.0f, 1)); });
    EXPECT_NE(out.find("Could not find min of histogram.\nSetting thresh at 50%.\n"), std::string::npos);
    EXPECT_NE(out.find("Threshold = 0.999900\n"), std::string::npos);
    EXPECT_EQ(out.find("Found trough."), std::string::npos);
    int zeros = 0;
    for (int i = 0; i < maps.rows * maps.cols; ++i) {
        const float w = maps.weights.f()[i];
        ASSERT_TRUE(w == 0.0f || w == 1.0f) << w;
        if (w == 0.0f)
            ++zeros;
    }
    EXPECT_GT(zeros, 0);
    EXPECT_LT(zeros, maps.rows * maps.cols / 100);
}

TEST(UnwrapPCG, ThresholdFindsTheTroughBetweenCleanAndNoisyPixels)
{
    // A noisy band across a smooth ramp: two groups of weights with a gap between them.
    auto noisy = [](int r) { return r >= 6 && r < 12; };
    PhaseMaps maps(40, 60, [&](int r, int c) {
        return 0.05 * c + (noisy(r) ? 0.2 * (((r * 7 + c * 13) % 5) - 2) : 0.0);
    });
    const std::string out = captured([&] { ASSERT_TRUE(maps.unwrap(4, 0.0f, 1)); });
    EXPECT_NE(out.find("Found trough.  Setting threshold to "), std::string::npos) << out.substr(0, 3000);
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            const int i = maps.index(r, c);
            const float w = maps.weights.f()[i];
            ASSERT_TRUE(w == 0.0f || w == 1.0f) << w;
            if (noisy(r) && r > 6 && r < 11) {
                EXPECT_EQ(w, 0.0f) << r << "," << c;
            }
            if (r > 16) {
                EXPECT_EQ(w, 1.0f) << r << "," << c;
            }
            // The band cuts off the rows above it: no path joins them to the centre.
            if (r < 4) {
                EXPECT_EQ(maps.marker.f()[i], 0.0f) << r << "," << c;
            }
        }
    EXPECT_LT(maps.deviationFromTruth([](int r, int) { return r > 16; }), 1e-3);
}

TEST(UnwrapPCG, RefusesMissingOrMismatchedMapsAndChangesNothing)
{
    PhaseMaps maps(8, 9, [](int, int c) { return 0.2 * c; });
    const std::vector<float> before(maps.phase.f(), maps.phase.f() + 72);
    ScanMap small(8, 8);
    EXPECT_FALSE(unwrapPhasePCG(nullptr, maps.unwrapMask, maps.companionMask, maps.marker, maps.weights, true,
                                4, 0, 0));
    EXPECT_FALSE(
        unwrapPhasePCG(maps.phase, nullptr, maps.companionMask, maps.marker, maps.weights, true, 4, 0, 0));
    EXPECT_FALSE(
        unwrapPhasePCG(maps.phase, maps.unwrapMask, nullptr, maps.marker, maps.weights, true, 4, 0, 0));
    EXPECT_FALSE(unwrapPhasePCG(maps.phase, maps.unwrapMask, maps.companionMask, nullptr, maps.weights, true,
                                4, 0, 0));
    EXPECT_FALSE(
        unwrapPhasePCG(maps.phase, small, maps.companionMask, maps.marker, maps.weights, true, 4, 0, 0));
    EXPECT_FALSE(
        unwrapPhasePCG(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker, small, true, 4, 0, 0));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), maps.phase.f()));
    for (int i = 0; i < 72; ++i)
        ASSERT_EQ(maps.marker.f()[i], -1.0f);
}

TEST(UnwrapPCG, AllocationFailureIsReportedAndLeavesTheMapsAsTheyWere)
{
    const Surface truth = [](int r, int c) { return 0.0625 * c + bump(r, c, 1.5, 10, 14, 4); };
    PhaseMaps maps(21, 30, truth);
    const std::vector<float> phaseBefore(maps.phase.f(), maps.phase.f() + maps.rows * maps.cols);
    // Fail the unwrapper's sizeable allocations one at a time: the early ones (working
    // arrays, tables) and some inside the solver's transforms.
    int failures = 0;
    for (int nth : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 40, 80, 160}) {
        bool ok = false, fired = false;
        testing::internal::CaptureStderr();
        captured([&] {
            qeltest::ScopedAllocationFailure failure(nth, 256);
            ok = maps.unwrap(4, 0.0f);
            fired = failure.triggered();
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(fired) << "allocation " << nth;
        ++failures;
        ASSERT_FALSE(ok) << "allocation " << nth;
        EXPECT_NE(errors.find("Cannot allocate memory"), std::string::npos) << "allocation " << nth;
        ASSERT_TRUE(std::equal(phaseBefore.begin(), phaseBefore.end(), maps.phase.f()))
            << "allocation " << nth;
        for (int i = 0; i < maps.rows * maps.cols; ++i) {
            ASSERT_EQ(maps.marker.f()[i], -1.0f);
            ASSERT_EQ(maps.weights.f()[i], -1.0f);
            ASSERT_EQ(maps.unwrapMask.b()[i], 1);
            ASSERT_EQ(maps.companionMask.b()[i], 0);
        }
    }
    captured([&] { ASSERT_TRUE(maps.unwrap(4, 0.0f)); });
    EXPECT_EQ(failures, 20);
    EXPECT_LT(maps.deviationFromTruth(), 1e-3);
}

namespace {

// The wrapping step's maps of a set of captures, as an object scan makes them.
struct WrappedCaptures
{
    explicit WrappedCaptures(const std::vector<cv::Mat>& frames)
        : rows(frames[0].rows), cols(frames[0].cols), phase(rows, cols), unwrapMask(rows, cols),
          companionMask(rows, cols)
    {
        ok = qelWrapPhase::execute(0.1f, 0.02f, frames, phase, unwrapMask, companionMask, true, cv::Mat(),
                                   nullptr);
        wrapped = cv::Mat(rows, cols, CV_32F, phase.f()).clone();
        amplitude = qeltest::threeStepAmplitude(frames);
    }
    std::size_t pixels() const { return static_cast<std::size_t>(rows) * cols; }

    int rows, cols;
    ScanMap phase, unwrapMask, companionMask;
    bool ok = false;
    cv::Mat wrapped, amplitude;
};

// One unwrapper's run on a copy of the wrapping step's maps, with the arguments of an object scan.
struct Unwrapped
{
    Unwrapped(const WrappedCaptures& in, bool leastSquares)
        : rows(in.rows), cols(in.cols), phase(rows, cols), unwrapMask(rows, cols), companionMask(rows, cols),
          marker(rows, cols), quality(rows, cols)
    {
        std::memcpy(phase.f(), in.phase.f(), in.pixels() * sizeof(float));
        std::memcpy(unwrapMask.b(), in.unwrapMask.b(), in.pixels());
        std::memcpy(companionMask.b(), in.companionMask.b(), in.pixels());
        marker.fillFloat(-1.0f);
        if (leastSquares)
            captured([&] {
                ok = unwrapPhasePCG(phase, unwrapMask, companionMask, marker, quality, true, 4, 0.0f, 0);
            });
        else
            ok = qelUnwrapPhase::qualityGuided(phase, unwrapMask, companionMask, marker, quality, true, 0.0f,
                                               0.0f);
    }
    bool marked(std::size_t i) const { return marker.f()[i] == kUnwrappedMarker; }
    cv::Mat phaseMap() const { return cv::Mat(rows, cols, CV_32F, phase.f()); }

    int rows, cols;
    ScanMap phase, unwrapMask, companionMask, marker, quality;
    bool ok = false;
};

struct CaptureSet
{
    const char* name;
    int first;  // the first of its three frames
};

class UnwrapPCGRealCaptures : public ::testing::TestWithParam<CaptureSet>
{};

std::vector<cv::Mat> object1Captures(int first)
{
    const std::string folder = qeltest::repoTestDataDir() + "/fringe-real/object1";
    std::vector<cv::Mat> frames = qeltest::fringeCaptureSet(folder, first);
    for (const cv::Mat& frame : frames)
        if (frame.empty())
            ADD_FAILURE() << "missing frames in " << folder;
    return frames;
}

// A whole set of object1 (first frame 0 or 3) wrapped and unwrapped by the quality-guided walk,
// which the tests of its crops hold their results against.
struct WholePicture
{
    explicit WholePicture(const std::vector<cv::Mat>& frames)
        : frames(frames), wrapped(frames), guided(wrapped, false)
    {}
    std::vector<cv::Mat> frames;
    WrappedCaptures wrapped;
    Unwrapped guided;
    bool ok() const { return !frames[0].empty() && wrapped.ok && guided.ok; }
};

// Made once per set and kept for the rest of the run: each takes seconds with the sanitizers.
const WholePicture& wholePicture(int first)
{
    static std::unique_ptr<WholePicture> pictures[2];
    std::unique_ptr<WholePicture>& picture = pictures[first == 0 ? 0 : 1];
    if (!picture)
        picture = std::make_unique<WholePicture>(object1Captures(first));
    return *picture;
}

}  // namespace

// Real camera captures, through the wrapping step and both unwrappers as an object scan
// calls them: on every pixel of fringes of at least 10 grey levels the least-squares
// unwrapper gives the quality-guided fringe order (up to one constant whole cycle), with no
// whole-cycle seam between two such neighbours where the quality-guided result has none;
// pixels without a fringe carry no phase for either.
TEST_P(UnwrapPCGRealCaptures, FollowTheQualityGuidedFringeOrderWithoutSeams)
{
    const WholePicture& whole = wholePicture(GetParam().first);
    ASSERT_TRUE(whole.ok());
    const WrappedCaptures& in = whole.wrapped;
    const Unwrapped& guided = whole.guided;
    const Unwrapped leastSquares(in, true);
    ASSERT_TRUE(leastSquares.ok);

    cv::Mat compared(in.rows, in.cols, CV_8U, cv::Scalar(0));
    std::size_t strong = 0, markedByGuided = 0, markedByOurs = 0;
    std::size_t withoutFringe = 0, markedWithoutFringe = 0, weighedWithoutFringe = 0;
    for (std::size_t i = 0; i < in.pixels(); ++i) {
        const float a = in.amplitude.ptr<float>()[i];
        const bool ours = leastSquares.marked(i), theirs = guided.marked(i);
        markedByOurs += ours;
        markedByGuided += theirs;
        if (a >= 10.0f) {
            ++strong;
            compared.data[i] = ours && theirs;
        }
        if (a < 1.0f) {
            ++withoutFringe;
            markedWithoutFringe += ours || theirs;
            weighedWithoutFringe += leastSquares.quality.f()[i] != 0.0f;
        }
    }
    const qeltest::UnwrapAgreement agreement =
        qeltest::compareUnwrappings(in.wrapped, leastSquares.phaseMap(), guided.phaseMap(), compared);
    std::cout << GetParam().name << ": " << agreement.compared << " of " << strong
              << " strong pixels compared, " << 100.0 * agreement.agreeingShare() << " % agree; seams "
              << agreement.seams << " (quality-guided " << agreement.referenceSeams << ", extra "
              << agreement.extraSeams << ")\n";
    EXPECT_GE(agreement.compared * 10, strong * 9);
    EXPECT_GE(agreement.agreeingShare(), 0.999);
    EXPECT_EQ(agreement.extraSeams, 0u);
    // Every pixel the quality-guided walk reaches (it does not mark its start) is unwrapped.
    EXPECT_GE(markedByOurs, markedByGuided);
    EXPECT_GT(withoutFringe, 10000u);
    EXPECT_EQ(markedWithoutFringe, 0u);
    EXPECT_EQ(weighedWithoutFringe, 0u);
}

INSTANTIATE_TEST_SUITE_P(Object1, UnwrapPCGRealCaptures,
                         ::testing::Values(CaptureSet{"FinerFringes", 0}, CaptureSet{"CoarserFringes", 3}),
                         [](const ::testing::TestParamInfo<CaptureSet>& info) { return info.param.name; });

namespace {

// A pixel of well-modulated fringes, as the unwrappers see them in the wrapping step's unwrap
// mask: 10 grey levels or more, rounded.
bool wellModulated(const WrappedCaptures& in, std::size_t i)
{
    return in.unwrapMask.b()[i] >= qelUnwrapStart::kWellModulated;
}

// A crop's regions of phase (4-connected pixels of a nonzero unwrap mask) and the pixels of
// strong fringes (well modulated) each holds.
struct CropRegions
{
    explicit CropRegions(const WrappedCaptures& in)
    {
        cv::Mat hasPhase(in.rows, in.cols, CV_8U);
        for (std::size_t i = 0; i < in.pixels(); ++i)
            hasPhase.data[i] = in.unwrapMask.b()[i] != 0;
        const int count = cv::connectedComponents(hasPhase, labels, 4, CV_32S);
        strong.assign(count, 0);
        for (std::size_t i = 0; i < in.pixels(); ++i)
            if (wellModulated(in, i)) {
                ++strong[labels.ptr<int>()[i]];
                ++strongPixels;
            }
        strong[0] = 0;  // pixels without phase
        most = static_cast<int>(std::max_element(strong.begin(), strong.end()) - strong.begin());
        centre = labels.at<int>(in.rows / 2, in.cols / 2);
    }
    int label(std::size_t i) const { return labels.ptr<int>()[i]; }

    cv::Mat labels;                   // 0: no phase
    std::vector<std::size_t> strong;  // per label
    std::size_t strongPixels = 0;
    int most = 0;    // the region holding the most strong pixels
    int centre = 0;  // the centre pixel's region
};

// Both unwrappers on a crop (0 quality-guided, 1 least squares).
struct CropCheck
{
    int region[2] = {-1, -1};  // the one region of the crop holding every unwrapped pixel, or -1
    std::size_t strong[2] = {}, strongUnwrapped[2] = {};  // in it
    // Against the quality-guided order of the whole picture, over the largest patch of the
    // region's strong pixels joined by strong pixels: elsewhere a crop may join two patches only
    // through weak fringes, which the whole picture joins by other paths and may set a cycle apart.
    qeltest::UnwrapAgreement withWhole[2];
    // Least squares against quality-guided over the strong pixels both unwrap: from one start they
    // give one fringe order, offset 0.
    qeltest::UnwrapAgreement between;
};

// withWhole only when the whole picture is given (crop: where the crop lies in it).
CropCheck checkCrop(const WrappedCaptures& in, const CropRegions& regions,
                    const WholePicture* whole = nullptr, const cv::Rect& crop = cv::Rect())
{
    CropCheck check;
    const Unwrapped guided(in, false), leastSquares(in, true);
    EXPECT_TRUE(guided.ok && leastSquares.ok);
    const Unwrapped* results[2] = {&guided, &leastSquares};
    for (int k = 0; k < 2; ++k) {
        const Unwrapped& result = *results[k];
        std::set<int> unwrappedIn;
        for (std::size_t i = 0; i < in.pixels(); ++i)
            if (result.marked(i))
                unwrappedIn.insert(regions.label(i));
        if (unwrappedIn.size() != 1)
            continue;
        check.region[k] = *unwrappedIn.begin();
        cv::Mat strongHere(in.rows, in.cols, CV_8U, cv::Scalar(0)), patches;
        for (std::size_t i = 0; i < in.pixels(); ++i)
            if (regions.label(i) == check.region[k] && wellModulated(in, i)) {
                strongHere.data[i] = 1;
                ++check.strong[k];
                check.strongUnwrapped[k] += result.marked(i);
            }
        if (!whole)
            continue;
        const int count = cv::connectedComponents(strongHere, patches, 4, CV_32S);
        std::vector<std::size_t> patchSize(count, 0);
        for (std::size_t i = 0; i < in.pixels(); ++i)
            if (strongHere.data[i])
                ++patchSize[patches.ptr<int>()[i]];
        const int largest =
            static_cast<int>(std::max_element(patchSize.begin(), patchSize.end()) - patchSize.begin());
        cv::Mat compared(in.rows, in.cols, CV_8U, cv::Scalar(0));
        for (std::size_t i = 0; i < in.pixels(); ++i) {
            const int r = static_cast<int>(i / in.cols) + crop.y, c = static_cast<int>(i % in.cols) + crop.x;
            compared.data[i] = strongHere.data[i] && patches.ptr<int>()[i] == largest && result.marked(i) &&
                               whole->guided.marked(static_cast<std::size_t>(r) * whole->wrapped.cols + c);
        }
        check.withWhole[k] = qeltest::compareUnwrappings(in.wrapped, result.phaseMap(),
                                                         whole->guided.phaseMap()(crop).clone(), compared);
    }
    cv::Mat compared(in.rows, in.cols, CV_8U, cv::Scalar(0));
    for (std::size_t i = 0; i < in.pixels(); ++i)
        compared.data[i] = wellModulated(in, i) && guided.marked(i) && leastSquares.marked(i);
    check.between =
        qeltest::compareUnwrappings(in.wrapped, leastSquares.phaseMap(), guided.phaseMap(), compared);
    return check;
}

// Both unwrappers unwrap at least 99 % of their region's strong pixels, at one fringe order.
void expectOneOrderFromBothUnwrappers(const CropCheck& check)
{
    for (int k = 0; k < 2; ++k)
        EXPECT_GE(check.strongUnwrapped[k] * 100, check.strong[k] * 99)
            << (k == 0 ? "quality-guided" : "least squares");
    EXPECT_EQ(check.between.offset, 0);
    EXPECT_GE(check.between.agreeingShare(), 0.999);
    EXPECT_EQ(check.between.extraSeams, 0u);
}

std::vector<cv::Mat> cropOf(const std::vector<cv::Mat>& frames, const cv::Rect& crop)
{
    std::vector<cv::Mat> cropped;
    for (const cv::Mat& frame : frames)
        cropped.push_back(frame(crop).clone());
    return cropped;
}

struct OffFringeCrop
{
    const char* name;
    int first;  // the first frame of the set
    cv::Rect crop;
    double share;  // of the crop's strong pixels at least in the region with the most
};

void PrintTo(const OffFringeCrop& c, std::ostream* os)
{
    *os << c.name;
}

class UnwrapRealCropsCentredOffTheFringes : public ::testing::TestWithParam<OffFringeCrop>
{};

}  // namespace

// Crops of the real captures whose centre falls where the camera saw no fringe: on the dark
// object, where a few specks of noise carry phase, or on a region of a dark area's noise
// (thousands of pixels at 1 or 2 grey levels along the bottom edge) that passes the wrapping
// step's floor. Both unwrappers unwrap the region that holds the most pixels of strong fringes
// (10 grey levels or more), at least 99 % of them, at one fringe order, and over its largest patch
// joined by strong fringes at the order the quality-guided unwrapper gives the whole picture, up to
// one constant whole cycle, without a seam it does not have.
TEST_P(UnwrapRealCropsCentredOffTheFringes, UnwrapTheRegionWithTheMostFringesAsTheWholePictureIs)
{
    const OffFringeCrop& param = GetParam();
    const WholePicture& whole = wholePicture(param.first);
    ASSERT_TRUE(whole.ok());
    const WrappedCaptures in(cropOf(whole.frames, param.crop));
    ASSERT_TRUE(in.ok);
    const CropRegions regions(in);
    ASSERT_LT(regions.strong[regions.centre], 256u) << "the crop's centre must lie off the fringes";
    ASSERT_GE(regions.strong[regions.most], regions.strongPixels * param.share);

    const CropCheck check = checkCrop(in, regions, &whole, param.crop);
    for (int k = 0; k < 2; ++k)
        std::cout << param.name << (k == 0 ? ", quality-guided: " : ", least squares: ")
                  << check.strongUnwrapped[k] << " of " << regions.strongPixels
                  << " strong pixels of the crop unwrapped (" << regions.strong[regions.centre]
                  << " in the centre's region); " << 100.0 * check.withWhole[k].agreeingShare() << " % of "
                  << check.withWhole[k].compared << " joined at the whole picture's order; seams "
                  << check.withWhole[k].seams << " (whole picture " << check.withWhole[k].referenceSeams
                  << ", extra " << check.withWhole[k].extraSeams << ")\n";
    EXPECT_EQ(check.region[0], regions.most)
        << "every unwrapped pixel lies in the region with the most fringes";
    EXPECT_EQ(check.region[1], regions.most)
        << "every unwrapped pixel lies in the region with the most fringes";
    expectOneOrderFromBothUnwrappers(check);
    for (int k = 0; k < 2; ++k) {
        EXPECT_GE(check.withWhole[k].agreeingShare(), 0.999) << k;
        EXPECT_EQ(check.withWhole[k].extraSeams, 0u) << k;
    }
}

// Right of the textured box the centre falls on the dark object. Shifted down and right as well,
// the dark object parts the wall into two large regions, of which the one with more fringes is
// unwrapped and the other left as it was. Along the bottom edge the centre falls on noise regions
// of 2,397 and 2,084 pixels (two sets) and of 4,440 pixels in the corner. Left of the lower block
// the centre falls on the dark floor, the foot of the wall nearer than the block's face, which holds
// 63 % of the strong pixels; at the block's left end the centre falls on its dark upper edge, where
// the block's end, a third of the strong pixels, reaches nearer than the wall above it.
INSTANTIATE_TEST_SUITE_P(
    Object1, UnwrapRealCropsCentredOffTheFringes,
    ::testing::Values(
        OffFringeCrop{"FinerFringesRightOfTheBox", 0, cv::Rect(600, 0, 1336, 1216), 0.9},
        OffFringeCrop{"CoarserFringesLowerRight", 3, cv::Rect(900, 300, 1036, 916), 0.6},
        OffFringeCrop{"FinerFringesNoiseLowerLeft", 0, cv::Rect(0, 954, 418, 262), 0.9},
        OffFringeCrop{"CoarserFringesNoiseLowerLeft", 3, cv::Rect(0, 956, 572, 260), 0.9},
        OffFringeCrop{"FinerFringesNoiseInTheCorner", 0, cv::Rect(1654, 1106, 282, 110), 0.9},
        OffFringeCrop{"FinerFringesFloorLeftOfTheLowerBlock", 0, cv::Rect(229, 1008, 312, 208), 0.6},
        OffFringeCrop{"CoarserFringesWallAboveTheLowerBlocksEnd", 3, cv::Rect(366, 938, 200, 268), 0.6}),
    [](const ::testing::TestParamInfo<OffFringeCrop>& info) { return info.param.name; });

// Crops of both sets at random (a fixed seed), each centred on a pixel off the fringes (under 10
// grey levels: dark, noise or weak fringes), where the start decides what is scanned, and holding
// at least 1,000 strong pixels. The walk starts on the centre's region where it holds more than a
// speck of strong fringes (256 pixels, or 1 % of the crop's where that is fewer), else in the
// region with the most; both unwrappers unwrap it from that one start, at one fringe order. (A crop
// may set parts of it a cycle apart from the whole picture, whose walk reaches them by other paths
// across shadow edges: the order of such parts is a matter of the path, not of the start.)
TEST(UnwrapRealCropsAtRandom, StartOnTheFringesForBothUnwrappers)
{
    std::mt19937 random(50);
    for (const int first : {0, 3}) {
        const std::vector<cv::Mat> frames = object1Captures(first);
        ASSERT_FALSE(frames[0].empty() || frames[1].empty() || frames[2].empty());
        const int rows = frames[0].rows, cols = frames[0].cols;
        const cv::Mat amplitude = qeltest::threeStepAmplitude(frames);
        std::vector<std::size_t> offFringes;
        for (std::size_t i = 0; i < amplitude.total(); ++i)
            if (amplitude.ptr<float>()[i] < 10.0f)
                offFringes.push_back(i);
        int crops = 0, centreKept = 0;
        while (crops < 12) {
            const std::size_t centre = offFringes[random() % offFringes.size()];
            const int row = static_cast<int>(centre / cols), col = static_cast<int>(centre % cols);
            const int halfRows = std::min<int>(30 + random() % 211, std::min(row, rows - row));
            const int halfCols = std::min<int>(40 + random() % 281, std::min(col, cols - col));
            if (halfRows < 16 || halfCols < 16)
                continue;
            const cv::Rect crop(col - halfCols, row - halfRows, 2 * halfCols, 2 * halfRows);
            const WrappedCaptures in(cropOf(frames, crop));
            ASSERT_TRUE(in.ok);
            const CropRegions regions(in);
            if (regions.strongPixels < 1000)
                continue;
            ++crops;
            const std::size_t speck = std::min<std::size_t>(256, (regions.strongPixels + 99) / 100);
            const bool keepCentre = regions.centre != 0 && regions.strong[regions.centre] >= speck;
            centreKept += keepCentre;
            SCOPED_TRACE(std::to_string(first) + ": crop " + std::to_string(crop.x) + "," +
                         std::to_string(crop.y) + " " + std::to_string(crop.width) + " x " +
                         std::to_string(crop.height));
            const CropCheck check = checkCrop(in, regions);
            const int start = keepCentre ? regions.centre : regions.most;
            EXPECT_EQ(check.region[0], start);
            EXPECT_EQ(check.region[1], start);
            EXPECT_GE(regions.strong[start], std::min(speck, regions.strongPixels));
            expectOneOrderFromBothUnwrappers(check);
        }
        std::cout << "frames from " << first << ": " << crops << " crops, the centre's region kept in "
                  << centreKept << "\n";
    }
}
