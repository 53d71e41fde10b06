#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qel/scan/qelUnwrapStart.h"

using namespace QVD;

namespace {

// A map of pixels with phase (1) and without (0).
struct PhaseMask
{
    PhaseMask(int rows, int cols, unsigned char value) : rows(rows), cols(cols), bytes(rows * cols, value) {}
    // Rows r0..r1 and columns c0..c1, both inclusive.
    PhaseMask& set(int r0, int c0, int r1, int c1, unsigned char value)
    {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                bytes[r * cols + c] = value;
        return *this;
    }
    int rows, cols;
    std::vector<unsigned char> bytes;
};

struct StartCase
{
    const char* name;
    std::function<PhaseMask()> mask;
    int row, col;  // the start
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnwrapStart : public ::testing::TestWithParam<StartCase>
{};

}  // namespace

TEST_P(UnwrapStart, StartsWhereTheSceneCarriesPhase)
{
    const PhaseMask mask = GetParam().mask();
    const std::size_t start = qelUnwrapStart::find(mask.bytes.data(), mask.rows, mask.cols);
    EXPECT_EQ(static_cast<int>(start / mask.cols), GetParam().row);
    EXPECT_EQ(static_cast<int>(start % mask.cols), GetParam().col);
}

// Centre (300, 400) in the 600 x 800 maps.
INSTANTIATE_TEST_SUITE_P(
    Scenes, UnwrapStart,
    ::testing::Values(
        StartCase{"CentreOnTheObject", [] { return PhaseMask(600, 800, 1); }, 300, 400},
        // 400 pixels: under 1 % of the wall's, but no speck.
        StartCase{"SmallObjectAtTheCentre",
                  [] { return PhaseMask(600, 800, 1).set(280, 380, 319, 419, 0).set(290, 390, 309, 409, 1); },
                  300, 400},
        // A dark area whose right edge is nearest, with its own specks of noise (the centre's
        // one among them) and a patch of a few hundred pixels.
        StartCase{"DarkCentreWithSpecks",
                  [] {
                      PhaseMask mask(600, 800, 1);
                      mask.set(200, 300, 399, 480, 0);
                      for (int r = 210; r < 390; r += 12)
                          for (int c = 310; c < 470; c += 9)
                              mask.set(r, c, r + 2, c + 1, 1);
                      return mask.set(299, 399, 301, 401, 1).set(330, 420, 349, 439, 1);
                  },
                  300, 481},
        // Dark bands part the wall into three: the nearest part, not the largest.
        StartCase{"NearestRegionNotLargest",
                  [] { return PhaseMask(600, 800, 1).set(0, 250, 599, 419, 0).set(0, 501, 599, 520, 0); },
                  300, 420},
        StartCase{"NoPhaseAnywhere", [] { return PhaseMask(600, 800, 0); }, 300, 400},
        // Nothing but single pixels and one block of thirteen, under 1 % each: the block.
        StartCase{"OnlySpecks",
                  [] {
                      PhaseMask mask(600, 800, 0);
                      for (int r = 0; r < 600; r += 2)
                          for (int c = 0; c < 800; c += 2)
                              mask.set(r, c, r, c, 1);
                      return mask.set(299, 601, 301, 603, 1);
                  },
                  300, 600},
        // The lone centre of a 9 x 9 map holds more than 1 % of its pixels with phase: a small
        // image counts small regions.
        StartCase{"LoneCentreOfATinyMap",
                  [] {
                      return PhaseMask(9, 9, 1)
                          .set(3, 4, 3, 4, 0)
                          .set(5, 4, 5, 4, 0)
                          .set(4, 3, 4, 3, 0)
                          .set(4, 5, 4, 5, 0);
                  },
                  4, 4},
        // The same lone centre in a large map is a speck.
        StartCase{"LoneCentreOfALargeMap",
                  [] {
                      return PhaseMask(600, 800, 1)
                          .set(299, 400, 299, 400, 0)
                          .set(301, 400, 301, 400, 0)
                          .set(300, 399, 300, 399, 0)
                          .set(300, 401, 300, 401, 0);
                  },
                  300, 398}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });
