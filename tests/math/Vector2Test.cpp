/*
 * Checks QVD::Vector2 in float, double, int and unsigned form. Many results are compared as text
 * from toString(), which sidesteps the type's tolerant equality, while direct comparisons probe
 * that tolerance itself. The remaining cases pin edge behaviour: zero vectors, zero divisors,
 * unordered rectangle corners and signed zeros in the hash.
 */
#include "qel/math/Vector2.h"

#include <gtest/gtest.h>

#include <cmath>

using QVD::Vector2;

namespace {

using V2f = Vector2<float>;
using V2d = Vector2<double>;
using V2i = Vector2<int>;

TEST(Vector2Test, ConstructionArithmeticAndText)
{
    EXPECT_EQ(V2f().toString(), "(0, 0)");
    EXPECT_EQ(V2f(3.0f).toString(), "(3, 3)");
    const float raw[] = {1.5f, -2.0f};
    EXPECT_EQ(V2f(raw).toString(), "(1.5, -2)");
    EXPECT_EQ(V2f(0.5f, -2.0f).toString(), "(0.5, -2)");

    const V2f a(1.0f, 2.0f), b(4.0f, 6.0f);
    EXPECT_EQ((a + b).toString(), "(5, 8)");
    EXPECT_EQ((b / a).toString(), "(4, 3)");
    EXPECT_EQ((b / 2.0f).toString(), "(2, 3)");
    EXPECT_EQ(a.dot(b), 16.0f);
    EXPECT_EQ(a.squaredLength(), 5.0f);
    EXPECT_EQ(a.Max(V2f(0.0f, 3.0f)).toString(), "(1, 3)");
    // Each component is clamped on its own: 1 rises to the lower bound 1.5 and 2 drops to the
    // upper bound 1.8.
    EXPECT_EQ(a.Clamp(V2f(1.5f), V2f(1.8f)).toString(), "(1.5, 1.8)");
    EXPECT_EQ(a.getAverage(), 1.5f);
    EXPECT_EQ(V2f().lerp(0.5f, b).toString(), "(2, 3)");
    EXPECT_EQ(V2f::getElements(), 2);
}

TEST(Vector2Test, NormalizeLeavesZeroAndUnitLengthAlone)
{
    EXPECT_EQ(V2f(0.0f, 0.0f).getNormalize().toString(), "(0, 0)");
    EXPECT_EQ(V2f(0.0f, 1.0f).getNormalize().toString(), "(0, 1)");
    const V2f n = V2f(3.0f, 4.0f).getNormalize();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    // The zero vector shares a direction with nothing, as its dot product is 0 and not positive.
    EXPECT_FALSE(V2f().isSameDirection(V2f(1.0f, 0.0f)));
    EXPECT_TRUE(V2f(1.0f, 1.0f).isSameDirection(V2f(1.0f, 0.0f)));
}

TEST(Vector2Test, RotateIsRightHandedInDegrees)
{
    V2f v(1.0f, 0.0f);
    v.rotate(90.0f);
    // This is the single-precision cosine of 90 degrees; the residue is kept, not snapped to zero.
    EXPECT_FLOAT_EQ(v.x, -4.371139e-8f);
    EXPECT_EQ(v.y, 1.0f);

    V2f nanVec(std::nanf(""), 1.0f);
    nanVec.rotate(0.0f);
    EXPECT_TRUE(std::isnan(nanVec.x));
}

TEST(Vector2Test, Comparisons)
{
    EXPECT_TRUE(V2f(1.0f, 2.0f) < V2f(1.0f, 3.0f));
    EXPECT_TRUE(V2f(2.0f, 0.0f) > V2f(1.0f, 3.0f));
    // <= needs both components to hold, and 2 <= 1 fails. Ordering by x first would have said
    // true.
    EXPECT_FALSE(V2f(1.0f, 2.0f) <= V2f(2.0f, 1.0f));
    // With a scalar, != asks that both components differ and == that both match. A half match such
    // as (1, 2) against 1 therefore fails both.
    EXPECT_FALSE(V2f(1.0f, 2.0f) != 1.0f);
    EXPECT_FALSE(V2f(1.0f, 2.0f) == 1.0f);
    EXPECT_TRUE(V2f(3.0f, 2.0f) != 1.0f);
    EXPECT_TRUE(V2f(0.0f, 0.0f) == V2f(5e-8f, -5e-8f));
    EXPECT_FALSE(V2f(0.0f, 0.0f) == V2f(0.0f, 2e-7f));
    EXPECT_TRUE(V2d(1.0, 0.0) == V2d(1.0 + 5e-8, 0.0));
    EXPECT_FALSE(V2d(1.0, 0.0) == V2d(1.0 + 2e-7, 0.0));
    // isFinite is true here for a vector within the tolerance of zero.
    EXPECT_TRUE(V2f(5e-8f, 0.0f).isFinite());
}

TEST(Vector2Test, IsInsideTakesCornersInAnyOrder)
{
    const float r1[] = {2.0f, 2.0f, 0.0f, 0.0f};
    const float r2[] = {2.0f, 2.0f, 1.5f, 0.0f};
    EXPECT_TRUE(V2f::isInside(V2f(1.0f, 1.0f), r1));
    EXPECT_TRUE(V2f::isInside(V2f(0.0f, 2.0f), r1));
    // The second rectangle spans x from 1.5 to 2, so x = 1 is outside. Edges count as inside, as
    // (0, 2) shows above.
    EXPECT_FALSE(V2f::isInside(V2f(1.0f, 1.0f), r2));
}

// Expected value: 64-bit FNV-1a of the float bytes, h(x) ^ (h(y) << 1).
TEST(Vector2Test, HashDependsOnComponentOrder)
{
    const V2f hasher;
    EXPECT_EQ(hasher(V2f(1.0f, 2.0f)), 0xd1392b80a7c12ef2ull);
    // Shifting the hash of y by one bit keeps swapped components apart.
    EXPECT_NE(hasher(V2f(1.0f, 2.0f)), hasher(V2f(2.0f, 1.0f)));
    EXPECT_EQ(hasher(V2f(-0.0f, 2.0f)), hasher(V2f(0.0f, 2.0f)));
}

TEST(Vector2Test, IntegerInstance)
{
    EXPECT_EQ(V2i(3, 4).getAverage(), 3);
    EXPECT_EQ(V2i(3, 4).length(), 5);
    // Integer division by zero yields the zero vector, where a plain int division would be
    // undefined.
    EXPECT_EQ((V2i(3, 4) / 0).toString(), "(0, 0)");
    EXPECT_TRUE(V2i(1, 2) == V2i(1, 2));
}

TEST(Vector2Test, UnsignedInstanceOffersConstructionAndAccess)
{
    const Vector2<unsigned int> v(640u, 480u);
    EXPECT_EQ(v.X(), 640u);
    EXPECT_EQ(v.Y(), 480u);
}

}  // namespace
