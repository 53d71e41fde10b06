/*
 * Checks the rectangle template, which stores an origin and an extent: containment, intersection,
 * element access and centre. Spans are half open, so with a positive extent the origin side
 * belongs to the rectangle and the far side does not. The typed suite runs the same cases for
 * signed, unsigned and floating-point elements and so keeps to small non-negative values. Negative
 * extents, unsigned wrapping and aliased outputs have tests of their own.
 */
#include "qel/math/qelRect.h"

#include <gtest/gtest.h>

using QVD::qelRect;
using QVD::Vector2;

// The fixture is empty because the typed suite needs only a class template to hand each element
// type to the tests as TypeParam.
template <class T>
class qelRectTypedTest : public ::testing::Test
{};
using RectTypes = ::testing::Types<int, unsigned int, float, double>;
TYPED_TEST_SUITE(qelRectTypedTest, RectTypes);

TYPED_TEST(qelRectTypedTest, ContainsIsHalfOpen)
{
    using R = qelRect<TypeParam>;
    const R empty;
    // A half-open span of zero width holds no point, not even its own origin.
    EXPECT_FALSE(empty.contains(0, 0));

    const R r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_TRUE(r.contains(9, 9));
    EXPECT_FALSE(r.contains(10, 5));
    EXPECT_FALSE(r.contains(5, 10));
    EXPECT_FALSE(r.contains(10, 10));
    EXPECT_TRUE(r.contains(Vector2<TypeParam>(5, 5)));

    EXPECT_FALSE(R(2, 2, 0, 10).contains(2, 5));
    EXPECT_FALSE(R(2, 2, 10, 0).contains(5, 2));
}

TYPED_TEST(qelRectTypedTest, IntersectionNeedsPositiveOverlap)
{
    using R = qelRect<TypeParam>;
    const R a(0, 0, 10, 10);
    R out(1, 2, 3, 4);
    // On x the overlap runs from max(0, 5) to min(10, 15), a width of 5. On y it runs from 6 to
    // 10, a height of 4.
    EXPECT_TRUE(a.intersects(R(5, 6, 10, 10), out));
    EXPECT_EQ(out.x, TypeParam(5));
    EXPECT_EQ(out.y, TypeParam(6));
    EXPECT_EQ(out.width, TypeParam(5));
    EXPECT_EQ(out.height, TypeParam(4));
    EXPECT_TRUE(a.intersects(R(5, 6, 10, 10)));

    // Sharing an edge or a corner is no overlap, and the output is cleared.
    for (const R& touching : {R(10, 0, 5, 5), R(0, 10, 5, 5), R(10, 10, 5, 5)}) {
        // The output is refilled for every case, since the previous call has already cleared it
        // and stale zeros would let the checks pass.
        out = R(1, 2, 3, 4);
        EXPECT_FALSE(a.intersects(touching, out));
        EXPECT_FALSE(a.intersects(touching));
        EXPECT_EQ(out.x, TypeParam(0));
        EXPECT_EQ(out.y, TypeParam(0));
        EXPECT_EQ(out.width, TypeParam(0));
        EXPECT_EQ(out.height, TypeParam(0));
    }
    // Disjoint on y only.
    EXPECT_FALSE(a.intersects(R(2, 20, 3, 3)));
    // Zero extent intersects nothing, not even itself.
    EXPECT_FALSE(R(2, 2, 0, 5).intersects(a));
    EXPECT_FALSE(R(2, 2, 5, 0).intersects(R(2, 2, 5, 0)));

    // Overlap with itself is the rectangle itself.
    EXPECT_TRUE(a.intersects(a, out));
    EXPECT_EQ(out.x, a.x);
    EXPECT_EQ(out.width, a.width);
    EXPECT_EQ(out.height, a.height);
}

TYPED_TEST(qelRectTypedTest, AccessAndConstruction)
{
    using R = qelRect<TypeParam>;
    const TypeParam raw[4] = {1, 2, 3, 4};
    R r(raw);
    EXPECT_EQ(r[0], TypeParam(1));
    EXPECT_EQ(r[3], TypeParam(4));
    EXPECT_EQ(r.ptr(), &r.x);
    r[2] = 7;
    EXPECT_EQ(r.getWidth(), TypeParam(7));
    TypeParam out[4];
    r.get(out);
    EXPECT_EQ(out[2], TypeParam(7));

    const R v(Vector2<TypeParam>(5, 6), Vector2<TypeParam>(7, 8));
    EXPECT_EQ(v.getX(), TypeParam(5));
    EXPECT_EQ(v.getY(), TypeParam(6));
    EXPECT_EQ(v.getWidth(), TypeParam(7));
    EXPECT_EQ(v.getHeight(), TypeParam(8));

    R s;
    s.set(v);
    s.setX(9);
    s.setHeight(1);
    EXPECT_EQ(s.x, TypeParam(9));
    EXPECT_EQ(s.height, TypeParam(1));
    s.set(raw);
    EXPECT_EQ(s.width, TypeParam(3));
    // The build stops if a further member, a virtual function or padding makes the rectangle
    // larger than its four values.
    static_assert(sizeof(R) == 4 * sizeof(TypeParam));

    // Capturing has to start before print() is called; the expectation is that nothing reaches
    // standard output.
    testing::internal::CaptureStdout();
    s.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(qelRectTest, NegativeExtentsCoverTheSpanBelowTheOrigin)
{
    // Origin 10 with extent -5 covers 5 to 9 on each axis: the low end 5 belongs to the span, the
    // origin does not.
    const qelRect<int> r(10, 10, -5, -5);
    EXPECT_TRUE(r.contains(5, 5));
    EXPECT_TRUE(r.contains(9, 9));
    EXPECT_FALSE(r.contains(10, 10));
    EXPECT_FALSE(r.contains(4, 7));

    qelRect<int> out;
    // The overlap runs from 5 to 8 and is reported with its low corner as origin and positive
    // extents, although one input had negative ones.
    EXPECT_TRUE(r.intersects(qelRect<int>(0, 0, 8, 8), out));
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.height, 3);

    // The sign matters per axis: x covers 0.5 up to but not including 1, while y covers 1 up to 3.
    const qelRect<float> f(1.0f, 1.0f, -0.5f, 2.0f);
    EXPECT_TRUE(f.contains(0.5f, 1.0f));
    EXPECT_TRUE(f.contains(0.9999f, 2.9999f));
    EXPECT_FALSE(f.contains(1.0f, 2.0f));
}

TEST(qelRectTest, OutputMayBeEitherInput)
{
    qelRect<float> a(0, 0, 10, 10);
    const qelRect<float> b(4, 4, 10, 10);
    // The output is also the left operand, so both inputs must be read before a field is written.
    // If x became 4 first, the right edge would read as 14 and the width would come out as 10
    // instead of 6.
    EXPECT_TRUE(a.intersects(b, a));
    EXPECT_EQ(a.x, 4.0f);
    EXPECT_EQ(a.width, 6.0f);

    const qelRect<int> c(0, 0, 10, 10);
    // Here the argument is the output. Its y span, -2 to 2, is cut to 0 to 2.
    qelRect<int> d(6, -2, 2, 4);
    EXPECT_TRUE(c.intersects(d, d));
    EXPECT_EQ(d.x, 6);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.width, 2);
    EXPECT_EQ(d.height, 2);
}

TEST(qelRectTest, UnsignedSpanWrapsLikeItsArithmetic)
{
    // x + width passes the largest value and wraps to 4: the span is 4 .. x.
    const qelRect<unsigned int> r(4294967290u, 0u, 10u, 10u);
    EXPECT_TRUE(r.contains(100u, 5u));
    EXPECT_FALSE(r.contains(4294967290u, 5u));
    // 3 lies just below the wrapped end 4, so it is outside.
    EXPECT_FALSE(r.contains(3u, 5u));
}

TEST(qelRectTest, CenterIsTheMidpoint)
{
    EXPECT_EQ(qelRect<int>(0, 0, 800, 600).getCenter(), Vector2<int>(400, 300));
    EXPECT_EQ(qelRect<int>(10, 20, 4, 6).getCenter(), Vector2<int>(12, 23));
    // Half of a negative extent moves the centre below the origin: 10 - 2 = 8.
    EXPECT_EQ(qelRect<int>(10, 10, -4, -4).getCenter(), Vector2<int>(8, 8));
    EXPECT_EQ(qelRect<float>(1, 2, 3, 5).getCenter(), Vector2<float>(2.5f, 4.5f));
    EXPECT_EQ(qelRect<double>(-1, -1, 2, 2).getCenter(), Vector2<double>(0, 0));
    // Odd integer extents lose their half: 10 + 5 / 2 = 12 and 20 + 7 / 2 = 23.
    const Vector2<unsigned int> u = qelRect<unsigned int>(10u, 20u, 5u, 7u).getCenter();
    EXPECT_EQ(u.X(), 12u);
    EXPECT_EQ(u.Y(), 23u);
}
