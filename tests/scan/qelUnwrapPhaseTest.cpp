/*
 * Checks the three phase unwrappers, quality-guided, flood fill and left to right, and the bounded
 * pixel queue. Most cases wrap a known smooth phase into one cycle, unwrap it in place and compare
 * it with the original plus a constant offset, because unwrapping cannot recover the absolute
 * cycle count. Phase, masks, marker and quality share one row-major layout. The unwrappers change
 * the phase and both masks, so a test copies or recomputes any input value it needs afterwards.
 * The masks and markers show which pixels were reached.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "ScanMaps.h"
#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelPixelQueue.h"
#include "qel/scan/qelUnwrapPhase.h"

using namespace QVD;
using qeltest::ScanMap;

namespace {

// Smooth phase in cycles with several fringes across the image.
double smoothPhase(int r, int c)
{
    // The steepest change between neighbours stays below 0.15 cycles: 0.06 from the ramp plus
    // about 0.074 from the bump along a row. Unwrapping is unambiguous only below half a cycle, so
    // keep that margin when changing these factors.
    return 0.06 * c - 0.045 * r + 1.5 * std::exp(-((c - 40) * (c - 40) + (r - 25) * (r - 25)) / 300.0);
}

// Removes the nearest whole number of cycles, which leaves a value from -0.5 to 0.5: 2.775 becomes
// -0.225.
float wrapped(double cycles)
{
    return static_cast<float>(cycles - std::round(cycles));
}

// The inputs of one unwrapping run, with every pixel valid at first. Marker and quality start at
// -1, a value the tests expect no unwrapper to leave behind, so an entry still at -1 was never
// written, while 0 means it was cleared.
struct UnwrapMaps
{
    UnwrapMaps(int rows, int cols)
        : rows(rows), cols(cols), phase(rows, cols), unwrapMask(rows, cols), companionMask(rows, cols),
          marker(rows, cols), quality(rows, cols)
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                phase.f()[r * cols + c] = wrapped(smoothPhase(r, c));
        unwrapMask.fillByte(1);
        companionMask.fillByte(1);
        marker.fillFloat(-1.0f);
        quality.fillFloat(-1.0f);
    }
    int index(int r, int c) const { return r * cols + c; }
    int rows, cols;
    ScanMap phase, unwrapMask, companionMask, marker, quality;
};

}  // namespace

TEST(QualityGuided, RecoversSmoothPhaseRelativeToTheCentre)
{
    UnwrapMaps maps(50, 80);
    const int centre = maps.index(25, 40);
    const float centreWrapped = maps.phase.f()[centre];
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker,
                                              maps.quality, true, 0.0f, 0.0f));
    // The start keeps its wrapped value, so the offset is a whole number of cycles. Here the
    // smooth phase at the centre is 2.4 - 1.125 + 1.5 = 2.775, wrapped to -0.225, and the whole
    // map comes out 3 cycles lower.
    const double offset = centreWrapped - smoothPhase(25, 40);
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            const int i = maps.index(r, c);
            ASSERT_NEAR(maps.phase.f()[i], smoothPhase(r, c) + offset, 1e-4) << r << "," << c;
            ASSERT_GT(maps.quality.f()[i], 0.0f);
            ASSERT_LE(maps.quality.f()[i], 1.0f);
            if (i == centre) {
                // The start keeps its masks and gets no marker.
                EXPECT_EQ(maps.marker.f()[i], 0.0f);
                EXPECT_EQ(maps.unwrapMask.b()[i], 1);
                EXPECT_EQ(maps.companionMask.b()[i], 1);
            } else {
                ASSERT_EQ(maps.marker.f()[i], kUnwrappedMarker);
                ASSERT_EQ(maps.unwrapMask.b()[i], 0);
                ASSERT_EQ(maps.companionMask.b()[i], 0);
            }
        }
    // The phase spans several fringes.
    EXPECT_GT(smoothPhase(0, 79) - smoothPhase(49, 0), 5.0);
}

// With marking off, the marker map may be null and the phase must come out the same bit for bit.
// With marking on, a null marker map is refused.
TEST(QualityGuided, WithoutMarkingTheMarkerMapIsNotTouched)
{
    UnwrapMaps maps(20, 30);
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker,
                                              maps.quality, false, 0.0f, 0.0f));
    for (int i = 0; i < maps.phase.size(); ++i) {
        ASSERT_EQ(maps.marker.f()[i], -1.0f);
        ASSERT_GT(maps.quality.f()[i], 0.0f);
    }
    // The reference scan passes no marker map at all.
    UnwrapMaps reference(20, 30);
    EXPECT_TRUE(qelUnwrapPhase::qualityGuided(reference.phase, reference.unwrapMask, reference.companionMask,
                                              nullptr, reference.quality, false, 0.0f, 0.0f));
    EXPECT_EQ(reference.phase.size(), maps.phase.size());
    for (int i = 0; i < maps.phase.size(); ++i)
        ASSERT_EQ(reference.phase.f()[i], maps.phase.f()[i]);
}

TEST(QualityGuided, UnreachedPixelsEndAtZeroWithTheirMasks)
{
    // The start is the centre (15, 20), left of the wall at column 30. Columns 31 to 39 are valid
    // but have no path to it, so they keep their unwrap mask while their phase is cleared. The
    // companion mask stays 1 even on the wall, since only unwrapped pixels are cleared in it.
    UnwrapMaps maps(30, 40);
    // A wall of invalid pixels cuts off the columns right of it.
    for (int r = 0; r < maps.rows; ++r)
        maps.unwrapMask.b()[maps.index(r, 30)] = 0;
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker,
                                              maps.quality, true, 0.0f, 0.0f));
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 30; c < maps.cols; ++c) {
            const int i = maps.index(r, c);
            EXPECT_EQ(maps.phase.f()[i], 0.0f);
            EXPECT_EQ(maps.marker.f()[i], 0.0f);
            EXPECT_EQ(maps.unwrapMask.b()[i], c == 30 ? 0 : 1);
            EXPECT_EQ(maps.companionMask.b()[i], 1);
        }
    EXPECT_EQ(maps.marker.f()[maps.index(3, 29)], kUnwrappedMarker);
}

TEST(QualityGuided, IsolatedCentreKeepsOnlyItsWrappedValue)
{
    UnwrapMaps maps(9, 9);
    const int centre = maps.index(4, 4);
    // Only the four direct neighbours join a path, so blocking them isolates the centre although
    // its diagonal neighbours are valid.
    for (int i : {centre - 1, centre + 1, centre - 9, centre + 9})
        maps.unwrapMask.b()[i] = 0;
    const float centreWrapped = maps.phase.f()[centre];
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker,
                                              maps.quality, true, 0.0f, 0.0f));
    for (int i = 0; i < maps.phase.size(); ++i) {
        EXPECT_EQ(maps.phase.f()[i], i == centre ? centreWrapped : 0.0f);
        EXPECT_EQ(maps.marker.f()[i], 0.0f);
        EXPECT_EQ(maps.companionMask.b()[i], 1);
    }
}

TEST(QualityGuided, DarkCentreWithASpeckStartsOnTheNearestRegionWithPhase)
{
    // The centre (30, 40) and a speck around it lie on a dark area; the scene around it is
    // unwrapped all the same, from its pixel nearest the centre.
    UnwrapMaps maps(60, 80);
    using qeltest::DarkCentreWithSpeck;
    DarkCentreWithSpeck::apply(maps.unwrapMask.b());
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker,
                                              maps.quality, true, 0.0f, 0.0f));
    // The nearest pixel outside the dark area is 10 columns right of the centre. It keeps its
    // wrapped value, which is why the offset below must be a whole number.
    const int start = maps.index(30, 50);
    const double offset = maps.phase.f()[start] - smoothPhase(30, 50);
    EXPECT_NEAR(offset, std::round(offset), 1e-4);
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            const int i = maps.index(r, c);
            if (DarkCentreWithSpeck::dark(r, c)) {
                EXPECT_EQ(maps.phase.f()[i], 0.0f) << r << "," << c;
                EXPECT_EQ(maps.marker.f()[i], 0.0f) << r << "," << c;
                // The speck is valid but never reached, so it keeps its mask of 1 while its phase
                // and marker are cleared.
                EXPECT_EQ(maps.unwrapMask.b()[i], DarkCentreWithSpeck::speck(r, c) ? 1 : 0) << r << "," << c;
            } else {
                ASSERT_NEAR(maps.phase.f()[i], smoothPhase(r, c) + offset, 1e-4) << r << "," << c;
                ASSERT_EQ(maps.marker.f()[i], i == start ? 0.0f : kUnwrappedMarker) << r << "," << c;
            }
        }
}

// The centre of a 1 x 3 map is the start, and each side pixel is compared with it. In the third
// case the left difference is 0.3 + 0.25 = 0.55, so one cycle comes off and 0.3 becomes -0.7. The
// right difference is 0.7, and 0.45 becomes -0.55.
TEST(QualityGuided, HalfCycleDifferenceIsNotCorrected)
{
    struct Case
    {
        float left, centre, right;
        float leftOut, rightOut;
    };
    // The values of the first two cases are exact in binary, so their differences are exactly half
    // a cycle and test the strict comparison without rounding error.
    const Case cases[] = {
        {0.25f, -0.25f, -0.25f, 0.25f, -0.25f},      // +0.5 stays
        {-0.375f, 0.125f, 0.125f, -0.375f, 0.125f},  // -0.5 stays
        {0.3f, -0.25f, 0.45f, -0.7f, -0.55f},        // beyond half a cycle: corrected once
    };
    for (const Case& k : cases) {
        ScanMap phase(1, 3), mask(1, 3), companion(1, 3), marker(1, 3), quality(1, 3);
        phase.f()[0] = k.left;
        phase.f()[1] = k.centre;
        phase.f()[2] = k.right;
        mask.fillByte(1);
        // A zero companion mask does not stop the path: the third case is still corrected.
        companion.fillByte(0);
        ASSERT_TRUE(qelUnwrapPhase::qualityGuided(phase, mask, companion, marker, quality, true, 0, 0));
        EXPECT_FLOAT_EQ(phase.f()[0], k.leftOut);
        EXPECT_FLOAT_EQ(phase.f()[2], k.rightOut);
    }
}

// Noise gives low quality, so the path takes the smooth pixels around the patch first and no wrong
// cycle count spreads beyond it. If the patch were crossed early, the pixels behind it could be
// off by whole cycles.
TEST(QualityGuided, PathAvoidsANoisyPatch)
{
    UnwrapMaps maps(60, 80);
    // The fixed seed repeats the same noise on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int r = 40; r < 48; ++r)
        for (int c = 10; c < 18; ++c)
            maps.phase.f()[maps.index(r, c)] = noise(random);
    ASSERT_TRUE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker,
                                              maps.quality, true, 0.0f, 0.0f));
    const double offset = maps.phase.f()[maps.index(30, 40)] - smoothPhase(30, 40);
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            // Two pixels on each side are left out as well, because their own differences or path
            // may involve noisy neighbours.
            if (r >= 38 && r < 50 && c >= 8 && c < 20)
                continue;  // the patch and its rim
            ASSERT_NEAR(maps.phase.f()[maps.index(r, c)], smoothPhase(r, c) + offset, 1e-4) << r << "," << c;
        }
}

TEST(QualityGuided, RefusesMissingOrMismatchedMaps)
{
    UnwrapMaps maps(10, 12);
    // 12 x 10 holds as many pixels as 10 x 12, so comparing only the pixel count would let this
    // map through.
    ScanMap wrongSize(12, 10);
    EXPECT_FALSE(qelUnwrapPhase::qualityGuided(nullptr, maps.unwrapMask, maps.companionMask, maps.marker,
                                               maps.quality, true, 0, 0));
    EXPECT_FALSE(qelUnwrapPhase::qualityGuided(maps.phase, nullptr, maps.companionMask, maps.marker,
                                               maps.quality, true, 0, 0));
    EXPECT_FALSE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, nullptr,
                                               maps.quality, true, 0, 0));
    EXPECT_FALSE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, wrongSize,
                                               maps.quality, true, 0, 0));
    EXPECT_FALSE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker,
                                               wrongSize, true, 0, 0));
    // A refusal must come before any write: phase, mask and marker still hold their initial
    // values. The map has 12 columns, so i / 12 and i % 12 give back row and column.
    for (int i = 0; i < maps.phase.size(); ++i) {
        ASSERT_EQ(maps.phase.f()[i], wrapped(smoothPhase(i / 12, i % 12)));
        ASSERT_EQ(maps.unwrapMask.b()[i], 1);
        ASSERT_EQ(maps.marker.f()[i], -1.0f);
    }
}

TEST(QualityGuided, TinyMapsWork)
{
    // cv::Size takes width before height, so (1, 5) is a single column of five rows. Such maps
    // lack neighbours in one or both directions, and the quality must still be finite and above 0.
    for (cv::Size size : {cv::Size(1, 1), cv::Size(2, 1), cv::Size(1, 5), cv::Size(2, 2), cv::Size(3, 2)}) {
        UnwrapMaps maps(size.height, size.width);
        ASSERT_TRUE(qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask,
                                                  maps.marker, maps.quality, true, 0, 0));
        for (int i = 0; i < maps.quality.size(); ++i) {
            EXPECT_TRUE(std::isfinite(maps.quality.f()[i])) << size;
            EXPECT_GT(maps.quality.f()[i], 0.0f) << size;
        }
    }
}

// Unlike the quality-guided start, the first pixel is marked and cleared in both masks too. The
// limits of 3 are too high to mask any pixel of this phase.
TEST(FloodFill, SmallImageStartsAtTheFirstPixel)
{
    UnwrapMaps maps(40, 60);
    const float firstWrapped = maps.phase.f()[0];
    ASSERT_TRUE(qelUnwrapPhase::floodFill(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker, true,
                                          3.0f, 3.0f));
    const double offset = firstWrapped - smoothPhase(0, 0);
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            const int i = maps.index(r, c);
            ASSERT_NEAR(maps.phase.f()[i], smoothPhase(r, c) + offset, 1e-4) << r << "," << c;
            ASSERT_EQ(maps.marker.f()[i], kUnwrappedMarker);
            ASSERT_EQ(maps.unwrapMask.b()[i], 0);
            ASSERT_EQ(maps.companionMask.b()[i], 0);
        }
}

TEST(FloodFill, StartsInTheLargestValidRegion)
{
    // A map of this size is searched for its largest valid region. Starting at the first pixel, as
    // on small maps, would unwrap nothing here, because that pixel is invalid.
    UnwrapMaps maps(200, 400);
    maps.unwrapMask.fillByte(0);
    auto fill = [&](cv::Rect rect) {
        for (int r = rect.y; r < rect.y + rect.height; ++r)
            for (int c = rect.x; c < rect.x + rect.width; ++c)
                maps.unwrapMask.b()[maps.index(r, c)] = 1;
    };
    // The regions hold 28,900 and 400 pixels and do not touch, so the fill cannot pass from one to
    // the other. The smaller one keeps its mask and gets no marker.
    const cv::Rect large(200, 20, 170, 170), small(10, 10, 20, 20);
    fill(large);
    fill(small);
    ASSERT_TRUE(qelUnwrapPhase::floodFill(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker, true,
                                          3.0f, 3.0f));
    EXPECT_EQ(maps.unwrapMask.b()[maps.index(50, 250)], 0);
    EXPECT_EQ(maps.marker.f()[maps.index(50, 250)], kUnwrappedMarker);
    EXPECT_EQ(maps.unwrapMask.b()[maps.index(15, 15)], 1);
    EXPECT_EQ(maps.marker.f()[maps.index(15, 15)], 0.0f);
    EXPECT_EQ(maps.marker.f()[maps.index(0, 0)], 0.0f);
}

TEST(FloodFill, ResidueAndGradientLimitsMaskPixels)
{
    // A vortex: the loop around the 2 x 2 block at (4, 4) sums to one cycle.
    UnwrapMaps maps(10, 10);
    // Around the block the phase reads -0.375, -0.125, 0.125, 0.375, and each wrapped step is
    // 0.25, the closing one included. The sum of 1 exceeds the residue limit of 0.5, so all four
    // pixels are left out. The gradient limit of 3 plays no part.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            maps.phase.f()[maps.index(r, c)] = wrapped(std::atan2(r - 4.5, c - 4.5) / (2 * CV_PI));
    ASSERT_TRUE(qelUnwrapPhase::floodFill(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker, true,
                                          3.0f, 0.5f));
    for (int i : {maps.index(4, 4), maps.index(4, 5), maps.index(5, 4), maps.index(5, 5)})
        EXPECT_EQ(maps.marker.f()[i], 0.0f) << i;

    // A steep step between two neighbours zeroes both.
    UnwrapMaps steep(6, 6);
    steep.phase.fillFloat(0.0f);
    // The step of 0.4 exceeds the gradient limit of 0.2 and masks the pixels on both sides of it.
    // Pixel (2, 2) touches (3, 3) only diagonally and is still unwrapped.
    steep.phase.f()[steep.index(3, 3)] = 0.4f;
    ASSERT_TRUE(qelUnwrapPhase::floodFill(steep.phase, steep.unwrapMask, steep.companionMask, steep.marker,
                                          true, 0.2f, 3.0f));
    EXPECT_EQ(steep.phase.f()[steep.index(3, 2)], 0.0f);
    EXPECT_EQ(steep.phase.f()[steep.index(3, 3)], 0.0f);
    EXPECT_EQ(steep.marker.f()[steep.index(3, 3)], 0.0f);
    EXPECT_EQ(steep.marker.f()[steep.index(3, 2)], 0.0f);
    EXPECT_EQ(steep.marker.f()[steep.index(2, 2)], kUnwrappedMarker);
}

// On a small map the start is fixed at the first pixel, with no search for another. An invalid
// start still returns true, so callers must look at the marker map to learn whether anything was
// unwrapped.
TEST(FloodFill, InvalidStartUnwrapsNothing)
{
    UnwrapMaps maps(8, 8);
    maps.unwrapMask.b()[0] = 0;
    ASSERT_TRUE(qelUnwrapPhase::floodFill(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker, true,
                                          3.0f, 3.0f));
    for (int i = 0; i < maps.phase.size(); ++i) {
        EXPECT_EQ(maps.marker.f()[i], 0.0f);
        EXPECT_EQ(maps.unwrapMask.b()[i], i == 0 ? 0 : 1);
    }
}

TEST(LeftToRight, UnwrapsRowsAgainstTheirLeftNeighbour)
{
    UnwrapMaps maps(12, 50);
    // The phase is unwrapped in place, so the wrapped input is copied first.
    std::vector<float> before(maps.phase.f(), maps.phase.f() + maps.phase.size());
    ASSERT_TRUE(qelUnwrapPhase::leftToRight(maps.phase, maps.unwrapMask, maps.companionMask, maps.marker,
                                            true, 0, 0));
    for (int r = 0; r < maps.rows; ++r)
        for (int c = 0; c < maps.cols; ++c) {
            const int i = maps.index(r, c);
            // The first row and column are left as they were: they keep their wrapped phase and
            // their mask, and their marker is cleared to 0.
            if (r == 0 || c == 0) {
                EXPECT_EQ(maps.phase.f()[i], before[i]);
                EXPECT_EQ(maps.marker.f()[i], 0.0f);
                EXPECT_EQ(maps.unwrapMask.b()[i], 1);
                continue;
            }
            // Each row builds on its own first pixel and is not tied to the row above, so the
            // offset is taken per row.
            const double offset = before[maps.index(r, 0)] - smoothPhase(r, 0);
            ASSERT_NEAR(maps.phase.f()[i], smoothPhase(r, c) + offset, 1e-4) << r << "," << c;
            ASSERT_EQ(maps.marker.f()[i], 1.0f);
            ASSERT_EQ(maps.companionMask.b()[i], 0);
        }
    EXPECT_FALSE(qelUnwrapPhase::leftToRight(maps.phase, maps.unwrapMask, nullptr, maps.marker, true, 0, 0));
}

// A full queue refuses a pixel and an empty one has none to give, both reported by 0. The refused
// fourth pixel must not change the count or the order.
TEST(PixelQueue, FirstInFirstOutWithinItsCapacity)
{
    pixelQueue queue;
    qelPixelQueue::PQInit(&queue, 3);
    cv::Point p(-1, -1);
    EXPECT_EQ(qelPixelQueue::PQIsEmpty(&queue), 1);
    EXPECT_EQ(qelPixelQueue::PQRemove(&queue, &p), 0);
    EXPECT_EQ(qelPixelQueue::PQAdd(&queue, {1, 2}), 1);
    EXPECT_EQ(qelPixelQueue::PQAdd(&queue, {3, 4}), 1);
    EXPECT_EQ(qelPixelQueue::PQAdd(&queue, {5, 6}), 1);
    EXPECT_EQ(qelPixelQueue::PQAdd(&queue, {7, 8}), 0);
    EXPECT_EQ(queue.count, 3);
    for (cv::Point expected : {cv::Point(1, 2), cv::Point(3, 4), cv::Point(5, 6)}) {
        EXPECT_EQ(qelPixelQueue::PQIsEmpty(&queue), 0);
        ASSERT_EQ(qelPixelQueue::PQRemove(&queue, &p), 1);
        EXPECT_EQ(p, expected);
    }
    // Removing the last pixel must reset both ends. A tail left behind would make the next add
    // follow an entry that is already gone, which the add and remove below would reveal.
    EXPECT_EQ(queue.head, nullptr);
    EXPECT_EQ(queue.tail, nullptr);
    EXPECT_EQ(qelPixelQueue::PQIsEmpty(&queue), 1);
    EXPECT_EQ(qelPixelQueue::PQAdd(&queue, {9, 9}), 1);
    ASSERT_EQ(qelPixelQueue::PQRemove(&queue, &p), 1);
    EXPECT_EQ(p, cv::Point(9, 9));
}
