/*
 * Checks the geometry helpers against shapes small enough to work out by hand, chiefly a right
 * triangle with unit legs in the plane z = 0, a 3-4-5 triangle and simple solids. The helpers are
 * called as static functions, except the quadratic solver, which is called on an instance. Several
 * return one value and write a second through an output argument, so the tests look at both.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qel/math/Vector3.h"
#include "qel/math/qelMath.h"

namespace {

using QVD::qelMath;
using V3 = QVD::Vector3<float>;

TEST(MathGeometry, PowerOfTwo)
{
    // Each pair is an input and its expected result. 100 goes down to 64, and the result can be 0,
    // so a caller must not divide by it unchecked.
    const unsigned int cases[][2] = {{0, 0},    {1, 1},           {64, 64},
                                     {100, 64}, {0x80000001u, 0}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(qelMath::getPowerOf2(c[0]), c[1]) << c[0];
}

TEST(MathGeometry, TriangleMeasures)
{
    const V3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_FLOAT_EQ(qelMath::getTriangleArea(a, b, c), 0.5f);
    V3 n;
    EXPECT_EQ(qelMath::ConvertTriToPlane(a, b, c, n), 0.0f);
    EXPECT_EQ(n, V3(0, 0, 1));
    // The return value is the d in n.p + d = 0: for the plane z = 2 with normal (0, 0, 1) it is
    // -2.
    EXPECT_FLOAT_EQ(qelMath::ConvertTriToPlane(V3(0, 0, 2), V3(1, 0, 2), V3(0, 1, 2), n), -2.0f);

    V3 out;
    // The return value is the volume of the tetrahedron that the triangle forms with the origin,
    // 1/6 here. The output is the plain sum of the corners, not yet divided by anything.
    EXPECT_FLOAT_EQ(qelMath::getCenterOfMass(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1), out), 1.0f / 6.0f);
    EXPECT_EQ(out, V3(1, 1, 1));
    // 3 * 4 * 5 / (4 * 6) = 2.5, half the hypotenuse. The inradius below takes the area 6 as its
    // last argument and divides it by half the perimeter, also 6.
    EXPECT_DOUBLE_EQ(qelMath::getCircumcircleRadius(3, 4, 5), 2.5);
    EXPECT_DOUBLE_EQ(qelMath::getIncircleRadius(3, 4, 5, 6), 1.0);
}

TEST(MathGeometry, PointInTriangleCountsEdgesAndCorners)
{
    const V3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_TRUE(qelMath::isPointInTriangle(a, a, b, c));
    EXPECT_TRUE(qelMath::isPointInTriangle(V3(0.5f, 0, 0), a, b, c));
    EXPECT_TRUE(qelMath::isPointInTriangle(V3(0.2f, 0.2f, 0), a, b, c));
    EXPECT_FALSE(qelMath::isPointInTriangle(V3(1, 1, 0), a, b, c));
}

TEST(MathGeometry, SegmentThroughTriangle)
{
    const V3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    V3 out(7, 7, 7);
    EXPECT_TRUE(
        qelMath::checkLineTriIntersection(a, b, c, V3(0.25f, 0.25f, 1), V3(0.25f, 0.25f, -1), out, true));
    EXPECT_EQ(out, V3(0.25f, 0.25f, 0));
    // The sevens show that a rejected hit leaves the output untouched.
    V3 miss(7, 7, 7);
    EXPECT_FALSE(qelMath::checkLineTriIntersection(a, b, c, V3(2, 0.25f, 1), V3(2, 0.25f, -1), miss, true));
    EXPECT_EQ(miss, V3(7, 7, 7));
    // With the last argument false, crossing the triangle's plane is enough, even at x = 2, well
    // outside the triangle.
    EXPECT_TRUE(qelMath::checkLineTriIntersection(a, b, c, V3(2, 0.25f, 1), V3(2, 0.25f, -1), miss, false));
    EXPECT_EQ(miss, V3(2, 0.25f, 0));
    // Both end points lie at z = 1, so the segment runs parallel to the plane and never meets it.
    EXPECT_FALSE(qelMath::checkLineTriIntersection(a, b, c, V3(0, 0, 1), V3(1, 1, 1), miss, false));
}

TEST(MathGeometry, QuadraticRootInRange)
{
    qelMath m;
    float root = -1;
    // The roots are 1 and 2, and the smaller one is reported. The limit is exclusive: with a limit
    // of 1 the root 1 no longer counts.
    EXPECT_TRUE(m.solveQuadraticEquation(1, -3, 2, 10, &root));
    EXPECT_FLOAT_EQ(root, 1.0f);
    EXPECT_FALSE(m.solveQuadraticEquation(1, -3, 2, 1, &root));
    EXPECT_FALSE(m.solveQuadraticEquation(1, 0, 1, 10, &root));
    // A zero leading coefficient solves the linear equation.
    EXPECT_TRUE(m.solveQuadraticEquation(0, 2, -1, 10, &root));
    EXPECT_FLOAT_EQ(root, 0.5f);
    EXPECT_FALSE(m.solveQuadraticEquation(0, 0, 1, 10, &root));
}

TEST(MathGeometry, Angles)
{
    EXPECT_FLOAT_EQ(qelMath::getAngleBetweenVectors(V3(1, 0, 0), V3(0, 1, 0)), qelMath::PI_over_2());
    EXPECT_FLOAT_EQ(qelMath::getAngleBetweenVectors(V3(1, 0, 0), V3(1, 0, 0)), 0.0f);
    EXPECT_FLOAT_EQ(qelMath::getAngleBetweenVectors2(V3(2, 0, 0), V3(0, 3, 0)), qelMath::PI_over_2());
    // A zero-length vector has no direction; the expected answer is 0 and not NaN.
    EXPECT_EQ(qelMath::getAngleBetweenVectors2(V3(0, 0, 0), V3(0, 3, 0)), 0.0f);
    EXPECT_FLOAT_EQ(qelMath::getAngleBetweenTwoEdges(V3(1, 0, 0), V3(0, 0, 0), V3(0, 2, 0), V3(0, 0, 0)),
                    qelMath::PI_over_2());
    EXPECT_EQ(qelMath::getAngleBetweenTwoEdges(V3(1, 0, 0), V3(1, 0, 0), V3(0, 2, 0), V3(0, 0, 0)), 0.0f);
    // The arguments act as a distance, two radii and a margin: 5 exceeds 2 + 2 but not 2 + 2 +
    // 1.5.
    EXPECT_TRUE(qelMath::isCollision(3, 2, 2, 0));
    EXPECT_FALSE(qelMath::isCollision(5, 2, 2, 0));
    EXPECT_TRUE(qelMath::isCollision(5, 2, 2, 1.5f));
}

TEST(MathGeometry, Volumes)
{
    // The tube radius comes first: 2 * pi^2 * 1^2 * 2 is about 39.478, and swapping the radii
    // would double it.
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfTorus(1, 2), 39.478416f);
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfSphere(1), 4.1887903f);
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfCube(3), 27.0f);
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfCone(1, 3), qelMath::PI());
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfCylinder(1, 1), qelMath::PI());
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfPyramid(3, 2), 2.0f);
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfTetrahedra(3, 2), 2.0f);
    // 3 / 3 * (4 + 1 + sqrt(4 * 1)) = 7, so the first two arguments are areas and not side
    // lengths.
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfTruncatedPyramid(4, 1, 3), 7.0f);
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfWineBarrel(1, 2, 2), qelMath::PI());
    EXPECT_FLOAT_EQ(qelMath::computeVolumeOfGoldBrick(1, 1, 1, 1, 2), 2.0f);
}

}  // namespace
