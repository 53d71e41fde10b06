/*
 * Pins down the behaviour of the four-component vector, almost entirely for float with one
 * comparison in double. Most checks go through toString(), so a single string covers all four
 * components; angles and normalised values are compared with a tolerance instead. The recurring
 * question is whether w takes part: increments, rotation about Z and the hash leave it out, while
 * arithmetic, dot, clamping and normalisation include it. Each test builds its own vectors, so no
 * state passes between tests.
 */
#include "qel/math/Vector4.h"

#include <gtest/gtest.h>

#include <cmath>

using QVD::Vector2;
using QVD::Vector3;
using QVD::Vector4;

namespace {

using V4f = Vector4<float>;
using V4d = Vector4<double>;

constexpr float kPi = 3.14159265f;

TEST(Vector4Test, DefaultIsHomogeneousOrigin)
{
    // The default has w = 1, whereas setZero() clears w as well, so the two are not
    // interchangeable.
    V4f v;
    EXPECT_EQ(v.toString(), "(0, 0, 0, 1)");
    v.setZero();
    EXPECT_EQ(v.toString(), "(0, 0, 0, 0)");
}

TEST(Vector4Test, ConstructionFromSmallerVectors)
{
    // The filler for missing components depends on the source: a Vector2 leaves z and w at 0,
    // three scalars give w = 1, and a single scalar is repeated in all four. set() below follows
    // the same rule.
    EXPECT_EQ(V4f(Vector2<float>(3.0f, 4.0f)).toString(), "(3, 4, 0, 0)");
    EXPECT_EQ(V4f(1.0f, 2.0f, 3.0f).toString(), "(1, 2, 3, 1)");
    EXPECT_EQ(V4f(Vector3<float>(1.0f, 2.0f, 3.0f), 7.0f).toString(), "(1, 2, 3, 7)");
    EXPECT_EQ(V4f(2.0f).toString(), "(2, 2, 2, 2)");

    V4f v(9.0f, 9.0f, 9.0f, 9.0f);
    v.set(Vector3<float>(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(v.toString(), "(1, 2, 3, 1)");
    v.set(Vector2<float>(5.0f, 6.0f));
    EXPECT_EQ(v.toString(), "(5, 6, 0, 0)");
    EXPECT_EQ(V4f::getElements(), 4);
}

TEST(Vector4Test, Vector3PartFollowsLaterChanges)
{
    V4f v(1.0f, 2.0f, 3.0f, 4.0f);
    const V4f& cv = v;
    EXPECT_EQ(cv.getVector3().toString(), "(1, 2, 3)");
    // Writing y after the first call makes sure the second one is not answered from a stale copy.
    v.y = 7.0f;
    EXPECT_EQ(cv.getVector3().toString(), "(1, 7, 3)");
    EXPECT_EQ(v.get3().toString(), "(1, 7, 3)");
}

TEST(Vector4Test, IncrementsLeaveWAlone)
{
    V4f v(1.0f, 2.0f, 3.0f, 4.0f);
    const V4f old = v++;
    EXPECT_EQ(old.toString(), "(1, 2, 3, 4)");
    EXPECT_EQ(v.toString(), "(2, 3, 4, 4)");

    V4f d(1.0f, 2.0f, 3.0f, 4.0f);
    --d;
    EXPECT_EQ(d.toString(), "(0, 1, 2, 4)");
}

TEST(Vector4Test, ArithmeticTouchesAllFourComponents)
{
    const V4f a(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ((a + a).toString(), "(2, 4, 6, 8)");
    EXPECT_EQ((a * 2.0f).toString(), "(2, 4, 6, 8)");
    EXPECT_EQ((a / 2.0f).toString(), "(0.5, 1, 1.5, 2)");
    // 1 + 4 + 9 + 16 = 30 and 10 / 4 = 2.5, so w counts in both.
    EXPECT_EQ(a.dot(a), 30.0f);
    EXPECT_EQ(a.getAverage(), 2.5f);
    // The result is the largest component's value, here w = 4, and not its index.
    EXPECT_EQ(a.getMaxAxis(), 4.0f);
    EXPECT_EQ(V4f(0.0f, 0.0f, 0.0f, 0.0f).lerp(0.5f, V4f(2.0f, 4.0f, 6.0f, 8.0f)).toString(), "(1, 2, 3, 4)");
    EXPECT_EQ(a.Clamp(V4f(2.0f), V4f(3.0f)).toString(), "(2, 2, 3, 3)");
}

TEST(Vector4Test, NormalizeKeepsZeroVectorFinite)
{
    const V4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    const V4f n = zero.getNormalize();
    EXPECT_FALSE(std::isnan(n.x));
    EXPECT_EQ(n.toString(), "(0, 0, 0, 0)");
    EXPECT_EQ((~zero).toString(), "(0, 0, 0, 0)");

    // The length is 5 only if w is included: sqrt(9 + 16), giving 3 / 5 and 4 / 5.
    V4f v(0.0f, 3.0f, 0.0f, 4.0f);
    v.normalize();
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.w, 0.8f);
}

TEST(Vector4Test, AnglesAndDirections)
{
    const V4f ex(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(ex.getAngle(V4f(0.0f, 1.0f, 0.0f, 0.0f)), kPi / 2, 1e-6f);
    EXPECT_NEAR(ex.getAngle(ex), 0.0f, 1e-6f);
    EXPECT_NEAR(ex.getAngle(V4f(0.0f, 0.0f, 0.0f, 0.0f)), kPi / 2, 1e-6f);

    EXPECT_TRUE(ex.isSameDirection(V4f(2.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(ex.isSameDirection(V4f(-1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(ex.isSameDirection(V4f(0.0f, 1.0f, 0.0f, 0.0f)));

    V4f zeroAxis(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(ex.getAngleAxis(ex, zeroAxis), 0.0f);
    EXPECT_NEAR(ex.getAngleAxis(-ex, zeroAxis), kPi, 1e-6f);
}

TEST(Vector4Test, StaticHelpers)
{
    // Taken as the points (2, 3) and (1, 2), the array spans x from 1 to 2 and y from 2 to 3. The
    // 9s in z and w lie outside both ranges and do not matter.
    const float corners[] = {2.0f, 3.0f, 1.0f, 2.0f};
    EXPECT_TRUE(V4f::isInside(V4f(1.5f, 2.5f, 9.0f, 9.0f), corners));
    EXPECT_FALSE(V4f::isInside(V4f(0.5f, 2.5f, 0.0f, 0.0f), corners));
    EXPECT_EQ(V4f::getClamp0To1(V4f(-1.0f, 0.5f, 2.0f, 1.0f)).toString(), "(0, 0.5, 1, 1)");
    EXPECT_EQ(V4f::getMin(V4f(1.0f, 5.0f, 2.0f, 0.0f), V4f(2.0f, 4.0f, 3.0f, -1.0f)).toString(),
              "(1, 4, 2, -1)");
}

TEST(Vector4Test, MatrixMultiplyIsColumnMajor)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const V4f p(1.0f, 2.0f, 3.0f, 1.0f);
    V4f r;
    r.matrixMultiply(identity, p);
    EXPECT_EQ(r.toString(), "(1, 2, 3, 1)");

    // The translation sits in elements 12 to 14, the fourth column. With w = 1 it is added once,
    // giving 1 + 10, 2 + 20 and 3 + 30; a row-major reading would leave x, y and z alone and
    // change w.
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    r.matrixMultiply(translate, p);
    EXPECT_EQ(r.toString(), "(11, 22, 33, 1)");
    // Multiplying a vector in place uses its old components throughout.
    V4f self = p;
    self.matrixMultiply(translate, self);
    EXPECT_EQ(self.toString(), "(11, 22, 33, 1)");
}

TEST(Vector4Test, RotationsLeaveWAlone)
{
    V4f v(1.0f, 0.0f, 0.0f, 5.0f);
    // The angle is in degrees. x is not exactly 0 because the float nearest to pi / 2 is slightly
    // too large, which makes its cosine about -4.37e-8.
    v.rotateAboutZ(90.0f);
    EXPECT_FLOAT_EQ(v.x, -4.371139e-8f);
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.w, 5.0f);
}

TEST(Vector4Test, ComparisonsAndHash)
{
    const V4f a(1.0f, 2.0f, 3.0f, 4.0f), b(1.0f, 2.0f, 3.0f, 5.0f);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a(a), a(b));  // w does not enter the hash
    EXPECT_EQ(a(V4f(-0.0f, 1.0f, 2.0f, 0.0f)), 0x96e44eff38b8cc70ull);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_FALSE(a < a);
    EXPECT_FALSE(V4f(0.0f, 0.0f, 0.0f, 0.0f) == V4f(0.0f, 0.0f, 0.0f, 2e-7f));
    EXPECT_TRUE(V4d(0.0, 0.0, 0.0, 0.0) == V4d(0.0, 0.0, 0.0, 9e-8));
    // Against a scalar, one matching component is enough to make != false: a holds a 2 but no 7.
    EXPECT_FALSE(a != 2.0f);
    EXPECT_TRUE(a != 7.0f);
    EXPECT_TRUE(a < 5.0f);
    EXPECT_TRUE(V4f(0.0f, 0.0f, 0.0f, 5e-8f).isFinite());
    EXPECT_FALSE(V4f().isFinite());
}

}  // namespace
