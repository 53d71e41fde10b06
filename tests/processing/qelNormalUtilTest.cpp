/*
 * Checks the conversions from a normal to geological angles and HSV, the table-based random normal
 * and the per-corner tangents. The conversions write through reference arguments, so the tests
 * reuse the same variables and a stale value would show up. Directions are azimuths in degrees,
 * measured from +y towards +x.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "qel/processing/qelNormalUtil.h"
#include "support/MeshFixtures.h"

namespace {

using qeltest::Tri;
using qeltest::V3;
using QVD::qelNormalUtil;
using V2 = QVD::Vector2<float>;

TEST(NormalUtil, DipAndDipDirection)
{
    double dip = -1, dir = -1;
    qelNormalUtil::convertNormalToDipAndDipDir(V3(1, 0, 0), dip, dir);
    // Dip is the angle from the z axis, so a horizontal normal gives 90.
    EXPECT_NEAR(dip, 90.0, 1e-4);
    EXPECT_NEAR(dir, 90.0, 1e-4);
    qelNormalUtil::convertNormalToDipAndDipDir(V3(0, 1, 1), dip, dir);
    EXPECT_NEAR(dip, 45.0, 1e-4);
    EXPECT_NEAR(dir, 0.0, 1e-4);
    qelNormalUtil::convertNormalToDipAndDipDir(V3(-1, 0, -1), dip, dir);
    // This normal points down, 135 degrees from +z, yet the dip is folded to 45. The direction is
    // still that of the horizontal part, -x, hence 270.
    EXPECT_NEAR(dip, 45.0, 1e-4);
    EXPECT_NEAR(dir, 270.0, 1e-4);
    qelNormalUtil::convertNormalToDipAndDipDir(V3(0, 0, 1), dip, dir);
    // Without a horizontal part there is no direction; both outputs are set to exactly 0,
    // replacing 45 and 270.
    EXPECT_EQ(dip, 0.0);
    EXPECT_EQ(dir, 0.0);
}

TEST(NormalUtil, StrikeDipAndHSV)
{
    double strike = 0, dip = 0;
    qelNormalUtil::convertNormalToStrikeAndDip(V3(0, 1, 0), strike, dip);
    EXPECT_NEAR(strike, 90.0, 1e-9);
    EXPECT_NEAR(dip, 90.0, 1e-9);
    double h = 0, s = 0, v = 0;
    qelNormalUtil::convertNormalToHSV(V3(1, 0, 0), h, s, v);
    EXPECT_NEAR(h, 90.0, 1e-9);
    // The saturation is not limited to 0..1.
    EXPECT_NEAR(s, 2.0, 1e-9);
    EXPECT_EQ(v, 1.0);
}

TEST(NormalUtil, RandomNormalStaysInTheTableAndCentres)
{
    qelNormalUtil util;
    std::srand(3);
    double sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double z = util.getRandomNormal(0.0, 1.0);
        ASSERT_GE(z, -3.1);
        ASSERT_LE(z, 3.1);
        sum += z;
    }
    // The mean of 20000 draws has a standard error of about 1 / sqrt(20000) = 0.007, so 0.05
    // leaves a wide margin.
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    const double shifted = util.getRandomNormal(10.0, 0.0);
    EXPECT_EQ(shifted, 10.0);
}

TEST(NormalUtil, TangentsPerCorner)
{
    const std::vector<V3> p{V3(0, 0, 0), V3(2, 0, 0), V3(0, 3, 0)};
    const std::vector<V2> uv{V2(0, 0), V2(1, 0), V2(0, 1)};
    // The stale entry must be replaced, not appended to.
    std::vector<V3> t{V3(9, 9, 9)}, b;
    qelNormalUtil::computeTangents({Tri(0, 1, 2)}, p, uv, t, b);
    // The tangents keep the length of the edges, 2 and 3; they are not normalized.
    EXPECT_EQ(t, std::vector<V3>(3, V3(2, 0, 0)));
    EXPECT_EQ(b, std::vector<V3>(3, V3(0, 3, 0)));
    // Degenerate texture coordinates: zero vectors, not infinities.
    qelNormalUtil::computeTangents({Tri(0, 1, 2)}, p, std::vector<V2>(3, V2(1, 1)), t, b);
    EXPECT_EQ(t, std::vector<V3>(3, V3(0, 0, 0)));
    qelNormalUtil::computeTangents({Tri(0, 1, 5)}, p, uv, t, b);
    // Index 5 is past the three vertices: the earlier result is cleared, not kept.
    EXPECT_TRUE(t.empty());
}

}  // namespace
