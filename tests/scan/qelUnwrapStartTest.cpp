#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qel/scan/qelUnwrapStart.h"

using namespace QVD;

namespace {

// A map of the fringe amplitude in grey levels of the pixels with phase, 0 where there is none.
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

constexpr unsigned char kStrong = 30;  // grey levels of fringes on a lit surface
constexpr unsigned char kNoise = 2;    // a dark area's noise that passes the one-level floor

// A wall of strong fringes with a dark area around the centre (300, 400) of a 600 x 800 map,
// rows 150..449 and columns 250..520: the wall's pixel nearest the centre is (300, 521).
PhaseMask wallAroundADarkCentre()
{
    return PhaseMask(600, 800, kStrong).set(150, 250, 449, 520, 0);
}

// Centre (300, 400) in the 600 x 800 maps. The first cases are maps of one amplitude, where
// every pixel with phase counts as the fringes of an image without any that stand out.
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
        // Dark bands part the wall into three: the largest part, not the nearest.
        StartCase{"LargestRegionNotNearest",
                  [] { return PhaseMask(600, 800, 1).set(0, 250, 599, 419, 0).set(0, 501, 599, 520, 0); },
                  300, 521},
        // Blocks of strong fringes on a dark map, the largest one met first, second or last of three
        // on the way out from the centre; its pixel nearest the centre, whatever the order. Measured
        // one by one, a nearer block may hold more than half of the pixels not yet measured, the
        // largest no more than that.
        StartCase{
            "LargestBlockMetFirst",
            [] { return PhaseMask(600, 800, 0).set(290, 410, 344, 509, kStrong).set(0, 0, 39, 99, kStrong); },
            300, 410},
        StartCase{
            "LargestBlockMetSecond",
            [] { return PhaseMask(600, 800, 0).set(290, 410, 329, 509, kStrong).set(0, 0, 54, 99, kStrong); },
            54, 99},
        StartCase{"LargestBlockMetLastOfThree",
                  [] {
                      return PhaseMask(600, 800, 0)
                          .set(290, 410, 329, 509, kStrong)
                          .set(500, 350, 529, 449, kStrong)
                          .set(0, 0, 54, 99, kStrong);
                  },
                  54, 99},
        // Two blocks as large, and a small one beyond them: the nearer.
        StartCase{"EqualLargestBlocksTheNearer",
                  [] {
                      return PhaseMask(600, 800, 0)
                          .set(290, 410, 329, 509, kStrong)
                          .set(500, 350, 539, 449, kStrong)
                          .set(0, 0, 9, 9, kStrong);
                  },
                  300, 410},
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
                  300, 398},
        // A dark area's noise around the centre, 3,000 pixels: however large, it carries no fringe.
        StartCase{"NoisePatchAtTheCentre",
                  [] { return wallAroundADarkCentre().set(275, 370, 324, 429, kNoise); }, 300, 521},
        // Nearer the centre than the wall, a small patch of strong fringes: the wall is the scene.
        StartCase{"SmallStrongRegionNearerThanTheWall",
                  [] {
                      return wallAroundADarkCentre()
                          .set(275, 370, 324, 429, kNoise)
                          .set(300, 450, 319, 469, kStrong);
                  },
                  300, 521},
        // The centre is a speck of strong fringes in the dark; a noise patch of more than 1 % of
        // the pixels with phase lies nearer than the wall.
        StartCase{"CentreSpeckBesideANoisePatch",
                  [] {
                      return wallAroundADarkCentre()
                          .set(299, 399, 301, 401, kStrong)
                          .set(250, 410, 349, 459, kNoise);
                  },
                  300, 521},
        // A 400-pixel object of strong fringes on the centre, a gap away from noise around it.
        StartCase{"StrongObjectAtTheCentreInNoise",
                  [] {
                      return wallAroundADarkCentre()
                          .set(250, 340, 349, 459, kNoise)
                          .set(288, 388, 311, 411, 0)
                          .set(290, 390, 309, 409, kStrong);
                  },
                  300, 400},
        // The centre's region is mostly noise with a speck of strong fringes in it: no more than a speck.
        StartCase{"NoiseRegionWithAStrongSpeck",
                  [] {
                      return wallAroundADarkCentre()
                          .set(250, 340, 349, 459, kNoise)
                          .set(300, 440, 309, 449, kStrong);
                  },
                  300, 521},
        // Noise fills the picture; the fringes are a patch of 500 pixels in it, a gap around them.
        StartCase{
            "FringesInAWideNoiseRegion",
            [] {
                return PhaseMask(600, 800, kNoise).set(99, 719, 120, 745, 0).set(100, 720, 119, 744, kStrong);
            },
            119, 720}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });
