/*
 * Checks QVD::Vector3 in float, double and int form, from construction and arithmetic to
 * rotations, matrix products and hashing. Exact results are compared as text through toString(),
 * rounded ones through expectNear, and the tolerant operator== has tests of its own. Rotation
 * methods take degrees while the angle queries answer in radians. The hash and the equality are
 * tested together as well, because a vector serves as key and as hasher in an unordered map.
 */
#include "qel/math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

using QVD::Vector2;
using QVD::Vector3;

namespace {

using V3f = Vector3<float>;
using V3d = Vector3<double>;
using V3i = Vector3<int>;

constexpr float kPi = 3.14159265f;

// operator== has a fixed tolerance near 1e-7, too tight for results that went through
// trigonometry, so this helper compares each component with a looser bound.
void expectNear(const V3f& actual, const V3f& expected, float tol = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << actual.toString();
    EXPECT_NEAR(actual.y, expected.y, tol) << actual.toString();
    EXPECT_NEAR(actual.z, expected.z, tol) << actual.toString();
}

TEST(Vector3Test, ConstructionAndAccess)
{
    EXPECT_EQ(V3f().toString(), "(0, 0, 0)");
    EXPECT_EQ(V3f(7.0f).toString(), "(7, 7, 7)");
    const float raw[] = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(V3f(raw).toString(), "(1, 2, 3)");
    EXPECT_EQ(V3f(Vector2<float>(4.0f, 5.0f)).toString(), "(4, 5, 0)");
    // Flags turn into 1 and 0 per component.
    EXPECT_EQ(V3f(true, false, true).toString(), "(1, 0, 1)");
    // Integer literals pick the (T, T, T) constructor, not the flag one.
    const V3f fromInts(1, 2, 3);
    EXPECT_EQ(fromInts.toString(), "(1, 2, 3)");

    V3f v(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(v.ptr()[1], 2.0f);
    v[2] = 9.0f;
    EXPECT_EQ(v.getZ(), 9.0f);
    float out[3];
    v.get(out);
    EXPECT_EQ(out[2], 9.0f);
    // Setting from a Vector2 also resets z, so the 9 written earlier must vanish.
    v.set(Vector2<float>(6.0f, 7.0f));
    EXPECT_EQ(v.toString(), "(6, 7, 0)");
    EXPECT_EQ(V3f::getElements(), 3);

    V3f a(1.0f, 1.0f, 1.0f), b(2.0f, 2.0f, 2.0f);
    V3f::swap(a, b);
    EXPECT_EQ(a.x, 2.0f);
    EXPECT_EQ(b.x, 1.0f);
}

TEST(Vector3Test, ArithmeticIsElementWise)
{
    const V3f a(1.0f, 2.0f, 3.0f), b(4.0f, 5.0f, 6.0f);
    EXPECT_EQ((a + b).toString(), "(5, 7, 9)");
    EXPECT_EQ((b - a).toString(), "(3, 3, 3)");
    EXPECT_EQ((a * b).toString(), "(4, 10, 18)");
    EXPECT_EQ((b / a).toString(), "(4, 2.5, 2)");
    EXPECT_EQ((a + 1.0f).toString(), "(2, 3, 4)");
    EXPECT_EQ((a * 2.0f).toString(), "(2, 4, 6)");
    EXPECT_EQ((b / 2.0f).toString(), "(2, 2.5, 3)");
    EXPECT_EQ((-a).toString(), "(-1, -2, -3)");
    // Worked out: (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4) = (-3, 6, -3). The ^ operator is
    // the same product.
    EXPECT_EQ(a.cross(b).toString(), "(-3, 6, -3)");
    EXPECT_EQ((a ^ b).toString(), a.cross(b).toString());
    EXPECT_EQ(a.dot(b), 32.0f);

    V3f c = a;
    // The postfix form hands back the old value and then adds 1 to each component.
    const V3f before = c++;
    EXPECT_EQ(before.toString(), "(1, 2, 3)");
    EXPECT_EQ(c.toString(), "(2, 3, 4)");
    --c;
    EXPECT_EQ(c.toString(), "(1, 2, 3)");
    c /= 4.0f;
    EXPECT_EQ(c.toString(), "(0.25, 0.5, 0.75)");
}

TEST(Vector3Test, NormalizeLeavesZeroAndUnitLengthAlone)
{
    struct Case
    {
        V3f in;
        V3f out;
    };
    // The zero vector is the critical row: dividing by its length would give NaN, so it has to
    // come back as it was.
    const Case cases[] = {
        {V3f(0.0f, 0.0f, 0.0f), V3f(0.0f, 0.0f, 0.0f)},
        {V3f(1.0f, 0.0f, 0.0f), V3f(1.0f, 0.0f, 0.0f)},
        {V3f(3.0f, 4.0f, 0.0f), V3f(0.6f, 0.8f, 0.0f)},
        {V3f(0.0f, 0.0f, -5.0f), V3f(0.0f, 0.0f, -1.0f)},
    };
    for (const Case& c : cases) {
        V3f v = c.in;
        v.normalize();
        expectNear(v, c.out);
        expectNear(c.in.getNormalize(), c.out);
        // The in-place call, the copying call and the ~ operator must all agree.
        expectNear(~c.in, c.out);
        EXPECT_FALSE(std::isnan(v.x));
    }
    // A unit vector keeps its exact bits.
    V3f unit(0.0f, 1.0f, 0.0f);
    unit.normalize();
    EXPECT_EQ(unit.y, 1.0f);
}

TEST(Vector3Test, EqualityUsesStrictSinglePrecisionTolerance)
{
    const V3f zero;
    EXPECT_TRUE(zero == V3f(0.0f, 0.0f, 5e-8f));
    EXPECT_FALSE(zero == V3f(0.0f, 0.0f, 2e-7f));
    EXPECT_TRUE(zero != V3f(0.0f, 0.0f, 2e-7f));

    // The double instance keeps the 1e-7 tolerance instead of comparing exactly
    // or with its own epsilon.
    const V3d dzero;
    EXPECT_TRUE(dzero == V3d(0.0, 0.0, 5e-8));
    // The pair 9e-8 here and 1.5e-7 below brackets the limit from both sides, also around 1, so
    // the tolerance is absolute.
    EXPECT_TRUE(V3d(1.0, 1.0, 1.0) == V3d(1.0, 1.0, 1.0 + 9e-8));
    EXPECT_FALSE(dzero == V3d(0.0, 0.0, 1.5e-7));

    EXPECT_TRUE(V3i(1, 2, 3) == V3i(1, 2, 3));
    EXPECT_FALSE(V3i(1, 2, 3) == V3i(1, 2, 4));

    EXPECT_TRUE(zero.nearlyEquals(V3f(0.0f, 0.4f, 0.0f), 0.5f));
    // The bound is strict: a difference equal to the tolerance no longer counts as near.
    EXPECT_FALSE(zero.nearlyEquals(V3f(0.0f, 0.5f, 0.0f), 0.5f));
}

TEST(Vector3Test, OrderIsLexicographicButLessEqualIsPerComponent)
{
    const V3f a(1.0f, 2.0f, 3.0f);
    // x ties, so y decides with 2 < 3, and the larger z is never considered.
    EXPECT_TRUE(a < V3f(1.0f, 3.0f, 0.0f));
    EXPECT_TRUE(V3f(1.0f, 3.0f, 0.0f) > a);
    // x is smaller but y is larger, so neither <= nor >= holds. Negating one of them does not give
    // the other, which matters to code that sorts or branches on them.
    EXPECT_FALSE(a <= V3f(2.0f, 1.0f, 4.0f));
    EXPECT_FALSE(a >= V3f(2.0f, 1.0f, 4.0f));
    EXPECT_TRUE(a <= V3f(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(a < a);
    EXPECT_FALSE(a > a);
}

TEST(Vector3Test, ScalarComparisonsHoldOnlyForEveryComponent)
{
    const V3f a(1.0f, 2.0f, 3.0f);
    // != with a scalar means every component differs, so it is not !(==).
    EXPECT_FALSE(a != 2.0f);
    EXPECT_FALSE(a == 2.0f);
    EXPECT_TRUE(V3f(4.0f, 5.0f, 6.0f) != 2.0f);
    EXPECT_TRUE(V3f(2.0f, 2.0f, 2.0f + 5e-8f) == 2.0f);
    EXPECT_TRUE(a < 4.0f);
    // z equals 3, so the strict test fails for the whole vector while <= below passes.
    EXPECT_FALSE(a < 3.0f);
    EXPECT_TRUE(a <= 3.0f);
    EXPECT_TRUE(a >= 1.0f);
    EXPECT_FALSE(a > 1.0f);

    // isFinite tells whether each component lies within the tolerance of zero: 9e-8 passes and
    // 1e-6 does not.
    EXPECT_TRUE(V3f(0.0f, -5e-8f, 9e-8f).isFinite());
    EXPECT_FALSE(V3f(0.0f, 0.0f, 1e-6f).isFinite());
}

TEST(Vector3Test, AngleBetweenVectors)
{
    const V3f ex(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(ex.getAngle(V3f(0.0f, 1.0f, 0.0f)), kPi / 2, 1e-6f);
    // A zero vector has no direction. The angle comes out as a right angle, as if the cosine were
    // 0, and not as NaN.
    EXPECT_NEAR(ex.getAngle(V3f()), kPi / 2, 1e-6f);
    EXPECT_NEAR(ex.getAngle(V3f(-2.0f, 0.0f, 0.0f)), kPi, 1e-6f);
    EXPECT_NEAR(ex.getAngle(V3f(3.0f, 0.0f, 0.0f)), 0.0f, 1e-6f);

    V3f axis;
    EXPECT_NEAR(ex.getAngleAxis(V3f(-1.0f, 0.0f, 0.0f), axis), kPi, 1e-6f);
    // Opposite vectors have a zero cross product, so no axis can be derived. A caller that gets an
    // angle of pi must be ready for a zero axis.
    EXPECT_EQ(axis.toString(), "(0, 0, 0)");

    // A positive dot product is enough, so the vectors need not be parallel; perpendicular ones
    // give 0 and fail.
    EXPECT_TRUE(ex.isSameDirection(V3f(2.0f, 1.0f, 0.0f)));
    EXPECT_FALSE(ex.isSameDirection(V3f(0.0f, 1.0f, 0.0f)));
    EXPECT_FALSE(ex.isSameDirection(V3f()));
}

TEST(Vector3Test, RotationsAreRightHandedInDegrees)
{
    V3f v(1.0f, 0.0f, 0.0f);
    v.rotateAboutZ(90.0f);
    EXPECT_FLOAT_EQ(v.x, -4.371139e-8f);
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.z, 0.0f);

    V3f y(1.0f, 0.0f, 0.0f);
    y.rotateAboutY(90.0f);
    expectNear(y, V3f(0.0f, 0.0f, -1.0f));

    V3f x(0.0f, 1.0f, 0.0f);
    x.rotateAboutX(90.0f);
    expectNear(x, V3f(0.0f, 0.0f, 1.0f));

    // Z, then Y, then X.
    V3f xyz(1.0f, 0.0f, 0.0f);
    // The Z angle is 0, the Y turn takes (1, 0, 0) to (0, 0, -1), and the X turn takes that to (0,
    // 1, 0). Turning about X first would have ended at (0, 0, -1).
    xyz.rotateAboutXYZ(90.0f, 90.0f, 0.0f);
    expectNear(xyz, V3f(0.0f, 1.0f, 0.0f));

    V3f axis(1.0f, 0.0f, 0.0f);
    axis.rotateAboutAxis(90.0f, V3f(0.0f, 0.0f, 1.0f));
    expectNear(axis, V3f(0.0f, 1.0f, 0.0f));

    // A zero angle evaluates nothing, so even NaN components survive as they are.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    V3f untouched(nan, 2.0f, nan);
    untouched.rotateAboutX(0.0f);
    untouched.rotateAboutAxis(0.0f, V3f(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(std::isnan(untouched.x));
    EXPECT_EQ(untouched.y, 2.0f);
}

TEST(Vector3Test, GeometryHelpers)
{
    const V3f n(0.0f, 1.0f, 0.0f);
    // The dot product with n is -1, so twice n is added back: (1, -1, 0) + (0, 2, 0) = (1, 1, 0).
    EXPECT_EQ(V3f(1.0f, -1.0f, 0.0f).reflect(n).toString(), "(1, 1, 0)");
    EXPECT_EQ(V3f().lerp(0.25f, V3f(4.0f, 8.0f, 0.0f)).toString(), "(1, 2, 0)");
    EXPECT_EQ(V3f::interpolate(0.5f, V3f(0.0f), V3f(2.0f)).toString(), "(1, 1, 1)");
    EXPECT_EQ(V3f(3.0f, 4.0f, 0.0f).getDistance(V3f()), 5.0f);

    const std::vector<V3f> pts = {V3f(3.0f, 0.0f, 0.0f), V3f(0.0f, 3.0f, 0.0f), V3f(0.0f, 0.0f, 3.0f)};
    // The three numbers are indices into the list, and the result is the mean of those points.
    expectNear(V3f::getCenter(pts, 0, 1, 2), V3f(1.0f, 1.0f, 1.0f));

    const V3f a(1.0f, 5.0f, -2.0f), b(3.0f, 2.0f, -1.0f);
    EXPECT_EQ(a.getMin(b).toString(), "(1, 2, -2)");
    EXPECT_EQ(V3f::getMax(a, b).toString(), "(3, 5, -1)");
    EXPECT_EQ(a.clamp(V3f(0.0f), V3f(2.0f)).toString(), "(1, 2, 0)");
    EXPECT_EQ(a.getabs().toString(), "(1, 5, 2)");
    EXPECT_EQ(a.getMinAxis(), -2.0f);
    EXPECT_EQ(a.getMaxAxis(), 5.0f);
    EXPECT_EQ(a.getSum(), 4.0f);
    EXPECT_EQ(a.getProduct(), -10.0f);
    EXPECT_EQ(V3f::getClamp0To1(V3f(-1.0f, 0.5f, 2.0f)).toString(), "(0, 0.5, 1)");
    // A unit direction maps onto the cube [0, 1]^3.
    EXPECT_EQ(V3f(0.0f, 0.0f, -2.0f).getClampTo01().toString(), "(0.5, 0.5, 0)");

    const float r[] = {2.0f, 2.0f, 0.0f, 0.0f};
    // The rectangle test looks at x and y only, which is why a z of 100 does not matter. The
    // two-number form further down checks all three components against one inclusive range.
    EXPECT_TRUE(V3f::isInside(V3f(2.0f, 0.0f, 100.0f), r));
    EXPECT_FALSE(V3f::isInside(V3f(2.1f, 0.0f, 0.0f), r));
    EXPECT_TRUE(V3f::isInside(V3f(0.0f, 1.0f, 1.0f), 0.0f, 1.0f));
    EXPECT_FALSE(V3f::isInside(V3f(0.0f, 1.0f, 1.5f), 0.0f, 1.0f));

    const V3f sph = V3f::convertToSphericalCoord(V3f(1.0f, 0.0f, 0.0f));
    // The length comes first, followed by the two angles in radians.
    expectNear(sph, V3f(1.0f, kPi / 2, 0.0f));
}

TEST(Vector3Test, MatrixProductsUseColumnMajorLayout)
{
    // Elements 12 to 14 hold the translation. With the extra 2 in element 4, x becomes 1 + 2 * 2 +
    // 10 = 15.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    m[4] = 2.0f;  // row 0, column 1: x picks up 2·y
    V3f p;
    p.multiply4x3(m, V3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(p.toString(), "(15, 22, 33)");
    // The source may be the vector itself.
    p.set(1.0f, 2.0f, 3.0f);
    // Source and target are the same object here, so the product must not read a component it has
    // already overwritten.
    p.multiply4x3(m, p);
    EXPECT_EQ(p.toString(), "(15, 22, 33)");

    // A fourth component of 0 switches the translation off, leaving x = 1 + 2 * 2 = 5.
    const float h[4] = {1.0f, 2.0f, 3.0f, 0.0f};
    p.multiply4x4(m, h);
    EXPECT_EQ(p.toString(), "(5, 2, 3)");
}

TEST(Vector3Test, ToStringUsesDefaultStreamFormat)
{
    EXPECT_EQ(V3f(1.0f, 2.5f, -3.0f).toString(), "(1, 2.5, -3)");
    // Default stream output keeps six significant digits and moves to exponent form for large
    // values.
    EXPECT_EQ(V3f(0.1234567f, 0.0f, 100000000.0f).toString(), "(0.123457, 0, 1e+08)");
    EXPECT_EQ(V3i(1, -2, 3).toString(), "(1, -2, 3)");
    EXPECT_EQ(V3d(0.5, 1e-9, 2).toString(), "(0.5, 1e-09, 2)");
}

// Expected values are 64-bit FNV-1a of the little-endian component bytes,
// combined as h(x) ^ (h(y) << 1) ^ h(z), computed independently.
TEST(Vector3Test, HashIsFnv1aPerComponentWithSignedZeroFolded)
{
    const V3f hasher;
    EXPECT_EQ(hasher(V3f(1.0f, 2.0f, 3.0f)), 0x9d729dff3ad5f207ull);
    // Only y is shifted before the combination, so swapping x and y changes the hash. Swapping x
    // and z does not, and such keys simply collide.
    EXPECT_NE(hasher(V3f(1.0f, 2.0f, 3.0f)), hasher(V3f(2.0f, 1.0f, 3.0f)));
    EXPECT_EQ(hasher(V3f(0.0f, 1.0f, 2.0f)), 0x96e44eff38b8cc70ull);
    // Both zeros compare equal, so they must hash alike or lookups in a hashed container would
    // miss.
    EXPECT_EQ(hasher(V3f(-0.0f, 1.0f, 2.0f)), 0x96e44eff38b8cc70ull);

    EXPECT_EQ(V3d()(V3d(1.0, 2.0, 3.0)), 0x538c1164518cdd8full);
    EXPECT_EQ(V3d()(V3d(-0.0, 1.0, -0.0)), V3d()(V3d(0.0, 1.0, 0.0)));
    EXPECT_EQ(V3i()(V3i(1, 2, 3)), 0x5a3f75d027e89dccull);
}

TEST(Vector3Test, SignedZerosShareOneKeyInUnorderedMap)
{
    // The third parameter makes the vector type its own hash functor; key equality falls to
    // operator== by default.
    std::unordered_map<V3f, unsigned, V3f> index;
    index.emplace(V3f(0.0f, 1.0f, 2.0f), 0u);
    // emplace does not replace an existing key, so the first value, 0, stays and the map ends with
    // two entries.
    index.emplace(V3f(-0.0f, 1.0f, 2.0f), 1u);
    index.emplace(V3f(1.0f, 1.0f, 2.0f), 2u);
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at(V3f(-0.0f, 1.0f, 2.0f)), 0u);
    EXPECT_EQ(index.at(V3f(0.0f, 1.0f, 2.0f)), 0u);
}

TEST(Vector3Test, IntegerInstanceRunsInIntegerArithmetic)
{
    EXPECT_EQ(V3i(1, 1, 1).length(), 1);  // sqrt(3) truncated
    EXPECT_EQ(V3i(3, 4, 12).length(), 13);
    EXPECT_EQ(V3i(1, 1, 2).getAverage(), 1);
    // Quotients truncate per component: 7 / 2 = 3 and 9 / 2 = 4.
    EXPECT_EQ((V3i(7, 8, 9) / 2).toString(), "(3, 4, 4)");
    // A zero divisor gives the zero vector instead of a trap.
    EXPECT_EQ((V3i(7, 8, 9) / 0).toString(), "(0, 0, 0)");
    EXPECT_TRUE(V3i().isFinite());
    EXPECT_FALSE(V3i(0, 1, 0).isFinite());

    V3i r(1, 0, 0);
    // The tiny residue left by the cosine of 90 degrees disappears in the conversion to int, so
    // the result is exact.
    r.rotateAboutZ(90);
    EXPECT_EQ(r.toString(), "(0, 1, 0)");
}

}  // namespace
