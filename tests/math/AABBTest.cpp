/*
 * Exercises the axis-aligned box template in float, double and int with small boxes whose results
 * can be worked out by hand. The tests build their own boxes and share only a constant unit cube,
 * which they copy before changing, so they do not depend on the order in which they run. Null,
 * empty and degenerate are separate states here, and many expectations turn on which of them a box
 * is in. Comparing two boxes goes through the box's own tolerant equality, so EXPECT_EQ on boxes
 * is not a bitwise check.
 */
#include "qel/math/AABB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using QVD::AABB;
using QVD::Matrix4x4;
using QVD::Vector3;
using Box = AABB<float>;
using V3 = Vector3<float>;

namespace {

// Takes an absolute tolerance per component, for results such as rotated corners where rounding
// can exceed the 1e-7 that box equality allows.
void expectNearVec(const V3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol) << v.toString();
    EXPECT_NEAR(v.y, y, tol) << v.toString();
    EXPECT_NEAR(v.z, z, tol) << v.toString();
}

const Box unitBox(V3(0, 0, 0), V3(1, 1, 1));

}  // namespace

// The default box is inverted, with its min corner above its max corner. Emptiness is about tiny
// extents, so an inverted box with extents of -2 is null without being empty.
TEST(AABBTest, DefaultBoxIsNullButNotEmpty)
{
    const Box box;
    EXPECT_TRUE(box.isNull());
    EXPECT_FALSE(box.isEmpty());  // its extents are -2
    EXPECT_TRUE(box.isDegenerate());
    EXPECT_FALSE(box.isFinite());
    EXPECT_EQ(box.getMinPoint(), V3(1, 1, 1));
    EXPECT_EQ(box.getMaxPoint(), V3(-1, -1, -1));
    EXPECT_EQ(box.toString(), "AABB[(1, 1, 1), (-1, -1, -1)");

    EXPECT_FALSE(unitBox.isNull());
    EXPECT_FALSE(unitBox.isEmpty());
    EXPECT_FALSE(unitBox.isDegenerate());
    EXPECT_TRUE(Box(V3(0, 0, 0), V3(1, 1, 0)).isDegenerate());
    // isFinite is not a test for infinities or NaN: it holds for corners at or very near zero and
    // fails for the default box, whose corners are plain ones and minus ones.
    EXPECT_TRUE(Box(V3(0, 0, 0), V3(0, 0, 0)).isFinite());
    EXPECT_TRUE(Box(V3(0, 0, 0), V3(1e-8f, 0, 0)).isFinite());

    // isEmpty looks at absolute extents.
    EXPECT_TRUE(Box(V3(1, 1, 1), V3(1 - 5e-8f, 1, 1 + 5e-8f)).isEmpty());
    // The x and y extents are zero, yet 2e-7 on z alone stops the box from being empty, so all
    // three extents have to be tiny.
    EXPECT_FALSE(Box(V3(0, 0, 0), V3(0, 0, 2e-7f)).isEmpty());
}

TEST(AABBTest, AddingPointsAndBoxesToNullBoxes)
{
    const V3 p(2, -3, 4);
    Box fromDefault;
    fromDefault.add(p);
    Box fromNegInf;
    fromNegInf.setNegativeInfinity();
    EXPECT_TRUE(fromNegInf.isNull());
    fromNegInf.add(p);
    // Both null starts must end as exactly the point. Had the default corners taken part in add,
    // the first box would run from (1, -3, 1) to (2, -1, 4).
    for (const Box& b : {fromDefault, fromNegInf}) {
        EXPECT_EQ(b.getMinPoint(), p);
        EXPECT_EQ(b.getMaxPoint(), p);
        EXPECT_TRUE(b.isEmpty());
        EXPECT_TRUE(b.isDegenerate());
        EXPECT_FALSE(b.isNull());
    }
    // The box is no longer null, so this add widens it: min(2, -1) = -1 on x and max(4, 10) = 10
    // on z.
    fromDefault.add(V3(-1, 0, 10));
    EXPECT_EQ(fromDefault, Box(V3(-1, -3, 4), V3(2, 0, 10)));

    // enclose ignores nullness: the default box's corners take part.
    Box enclosed;
    enclosed.enclose(V3(5, 5, 5));
    // On each axis min(1, 5) keeps the default 1 and max(-1, 5) gives 5.
    EXPECT_EQ(enclosed, Box(V3(1, 1, 1), V3(5, 5, 5)));
    Box enclosedNegInf;
    enclosedNegInf.setNegativeInfinity();
    enclosedNegInf.enclose(V3(5, 5, 5));
    // With the largest float as min and its negative as max, the point wins both comparisons, so
    // this start suits enclose where the default box does not.
    EXPECT_EQ(enclosedNegInf, Box(V3(5, 5, 5), V3(5, 5, 5)));
    Box two = unitBox;
    two.enclose(V3(-1, 0, 0), V3(0, 3, 0));
    EXPECT_EQ(two, Box(V3(-1, 0, 0), V3(1, 3, 1)));
    two.enclose(Box(V3(0, 0, -2), V3(0, 0, 0)));
    EXPECT_EQ(two, Box(V3(-1, 0, -2), V3(1, 3, 1)));

    // add of a null box changes nothing; a null receiver copies the argument.
    Box b = unitBox;
    b.add(Box());
    EXPECT_EQ(b, unitBox);
    Box nullBox;
    nullBox.add(unitBox);
    EXPECT_EQ(nullBox, unitBox);
    // The argument is the receiver itself, so add must cope with reading the corners it may be
    // writing.
    b.add(b);
    EXPECT_EQ(b, unitBox);
    b.add(Box(V3(-1, 0.5f, 0.5f), V3(0.5f, 0.5f, 2)));
    EXPECT_EQ(b, Box(V3(-1, 0, 0), V3(1, 1, 2)));

    // The mesh list's way: start from a default box and add every mesh box.
    Box list;
    list.add(Box(V3(-3, -3, -3), V3(-2, -2, -2)));
    list.add(Box(V3(2, 2, 2), V3(3, 3, 3)));
    // The first add copies its box over the null start; the second widens it, with min(-3, 2) = -3
    // and max(-2, 3) = 3.
    EXPECT_EQ(list, Box(V3(-3, -3, -3), V3(3, 3, 3)));
}

TEST(AABBTest, NegativeInfinityAndPointLists)
{
    Box n;
    n.setNegativeInfinity();
    const float L = std::numeric_limits<float>::max();
    EXPECT_EQ(n.getMinPoint().x, L);
    EXPECT_EQ(n.getMaxPoint().z, -L);

    const std::vector<V3> none;
    // With no points nothing replaces the starting corners, so an empty list yields a null box
    // that callers can detect with isNull.
    EXPECT_TRUE(Box::minimalEnclosingAABB(none).isNull());
    EXPECT_EQ(Box::minimalEnclosingAABB(none).getMinPoint().y, L);
    const AABB<int> ni = AABB<int>::minimalEnclosingAABB({});
    EXPECT_TRUE(ni.isNull());
    // The int start is minus the largest int, not the smallest int, which is one lower.
    EXPECT_EQ(ni.getMaxPoint(), Vector3<int>(-2147483647, -2147483647, -2147483647));
    EXPECT_EQ(AABB<double>::minimalEnclosingAABB({}).getMaxPoint().x, -std::numeric_limits<double>::max());

    const std::vector<V3> pts = {V3(1, 2, 3), V3(-1, 5, 0), V3(0, 0, 7)};
    const Box m = Box::minimalEnclosingAABB(pts);
    // Each axis is taken separately, so a corner need not be a listed point: (-1, 0, 0) takes x
    // from the second point, y from the third and z from the second.
    EXPECT_EQ(m, Box(V3(-1, 0, 0), V3(1, 5, 7)));
    Box s = unitBox;
    s.set(pts);
    EXPECT_EQ(s, m);
    for (const V3& p : pts)
        EXPECT_TRUE(m.contains(p));
}

TEST(AABBTest, ConstructionForms)
{
    // The scalar is half the side: 1 - 0.5 and 1 + 0.5 give x from 0.5 to 1.5.
    const Box cube(V3(1, 2, 3), 0.5f);
    EXPECT_EQ(cube, Box(V3(0.5f, 1.5f, 2.5f), V3(1.5f, 2.5f, 3.5f)));
    const V3 corners[2] = {V3(-1, -2, -3), V3(1, 2, 3)};
    EXPECT_EQ(Box(corners), Box(V3(-1, -2, -3), V3(1, 2, 3)));
    // The second vector is the full size, unlike the scalar form above: on z, 1 - 6/2 = -2 and 1 +
    // 6/2 = 4.
    EXPECT_EQ(Box::getAABB(V3(1, 1, 1), V3(2, 4, 6)), Box(V3(0, -1, -2), V3(2, 3, 4)));
    Box b;
    b.setBox(V3(0, 0, 0), V3(2, 2, 2));
    EXPECT_EQ(b, Box(V3(-1, -1, -1), V3(1, 1, 1)));
    b.setMinPoint(V3(-2, -2, -2));
    b.setMaxPoint(V3(3, 3, 3));
    EXPECT_EQ(b, Box(V3(-2, -2, -2), V3(3, 3, 3)));
    b.set(unitBox);
    EXPECT_EQ(b, unitBox);
    b = b;
    EXPECT_EQ(b, unitBox);
}

TEST(AABBTest, EqualityToleranceIsStrict1e7)
{
    EXPECT_EQ(unitBox, Box(V3(5e-8f, 0, 0), V3(1, 1, 1)));
    EXPECT_NE(unitBox, Box(V3(2e-7f, 0, 0), V3(1, 1, 1)));
    using BoxD = AABB<double>;
    // Double boxes use the same tolerance as float ones, so code that needs finer comparison must
    // compare the corners itself.
    const BoxD d(Vector3<double>(0, 0, 0), Vector3<double>(1, 1, 1));
    EXPECT_TRUE(d == BoxD(Vector3<double>(0, 0, 5e-8), Vector3<double>(1, 1, 1)));
    EXPECT_FALSE(d == BoxD(Vector3<double>(0, 0, 2e-7), Vector3<double>(1, 1, 1)));
    using BoxI = AABB<int>;
    // A tolerance of 1e-7 turned into an int is 0, and a strict "less than 0" would reject even
    // identical boxes, so int boxes have to compare exactly.
    EXPECT_TRUE(BoxI(Vector3<int>(0, 0, 0), Vector3<int>(1, 1, 1)) ==
                BoxI(Vector3<int>(0, 0, 0), Vector3<int>(1, 1, 1)));
    EXPECT_FALSE(BoxI(Vector3<int>(0, 0, 0), Vector3<int>(1, 1, 1)) ==
                 BoxI(Vector3<int>(0, 0, 1), Vector3<int>(1, 1, 1)));
    EXPECT_FALSE(BoxI(Vector3<int>(0, 0, 0), Vector3<int>(1, 0, 0)).isEmpty());
    EXPECT_TRUE(BoxI(Vector3<int>(2, 2, 2), Vector3<int>(2, 2, 2)).isEmpty());
}

TEST(AABBTest, ContainmentIsInclusiveAndIntersectionOfDisjointBoxesIsNull)
{
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_TRUE(unitBox.contains(unitBox.getCornerPoint(i))) << i;
    EXPECT_TRUE(unitBox.contains(V3(0.5f, 0.5f, 0.5f)));
    EXPECT_FALSE(unitBox.contains(V3(0.5f, 1.0001f, 0.5f)));
    EXPECT_TRUE(unitBox.contains(unitBox));
    EXPECT_TRUE(unitBox.contains(Box(V3(0.2f, 0.2f, 0.2f), V3(0.8f, 1, 0.8f))));
    EXPECT_FALSE(unitBox.contains(Box(V3(0.2f, 0.2f, 0.2f), V3(0.8f, 1.5f, 0.8f))));
    EXPECT_TRUE(unitBox.contains(V3(0, 0, 0), V3(1, 1, 1)));
    EXPECT_FALSE(unitBox.contains(V3(-1, 0, 0), V3(1, 1, 1)));

    EXPECT_TRUE(unitBox.intersection(Box(V3(2, 2, 2), V3(3, 3, 3))).isNull());
    // Only y is apart: the larger min is 2 and the smaller max is 1. One separated axis is enough
    // to make the result null.
    EXPECT_TRUE(unitBox.intersection(Box(V3(0, 2, 0), V3(1, 3, 1))).isNull());
    EXPECT_EQ(unitBox.intersection(Box(V3(0.5f, -1, 0.25f), V3(2, 0.5f, 0.75f))),
              Box(V3(0.5f, 0, 0.25f), V3(1, 0.5f, 0.75f)));
}

TEST(AABBTest, Measures)
{
    // The three extents differ (4, 2 and 1), so a result that mixes up axes cannot pass by
    // accident.
    const Box b(V3(-1, 0, 2), V3(3, 2, 3));
    EXPECT_EQ(b.getCenter(), V3(1, 1, 2.5f));
    EXPECT_EQ(b.getCentroid(), b.getCenter());
    EXPECT_EQ(b.getSize(), V3(4, 2, 1));
    EXPECT_EQ(b.getDiagonal(), V3(4, 2, 1));
    EXPECT_EQ(b.getHalfSize(), V3(2, 1, 0.5f));
    EXPECT_EQ(b.getHalfDiagonal(), V3(2, 1, 0.5f));
    EXPECT_EQ(b.getWidth(), 4.0f);
    EXPECT_EQ(b.getHeight(), 2.0f);
    EXPECT_EQ(b.getDepth(), 1.0f);
    EXPECT_FLOAT_EQ(b.getDiagonalLength(), std::sqrt(21.0f));
    EXPECT_FLOAT_EQ(b.getRadius(), std::sqrt(21.0f) / 2);
    EXPECT_EQ(b.getVolume(), 8.0f);
    EXPECT_EQ(b.getSurfaceArea(), 2.0f * (8 + 2 + 4));

    EXPECT_EQ(b.getClosestPoint(V3(0, 1, 2.5f)), V3(0, 1, 2.5f));
    EXPECT_EQ(b.getClosestPoint(V3(10, -5, 2.5f)), V3(3, 0, 2.5f));
    EXPECT_EQ(b.getDistance(V3(0, 1, 2.5f)), 0.0f);
    // The closest point is (3, 2, 2.5), leaving offsets of 3 and 4 and so a distance of 5.
    EXPECT_FLOAT_EQ(b.getDistance(V3(6, 6, 2.5f)), 5.0f);
    // The offset is (2, 2, 0) and its length, about 2.83, is cut to 2 in an int box.
    EXPECT_EQ(AABB<int>(Vector3<int>(0, 0, 0), Vector3<int>(1, 1, 1)).getDistance(Vector3<int>(3, 3, 1)), 2);

    // A direction component of zero picks the max side, hence z = 3.
    EXPECT_EQ(b.getExtremePoint(V3(1, -1, 0)), V3(3, 0, 3));
    float projection = 0;
    EXPECT_EQ(b.getExtremePoint(V3(-1, 1, -2), projection), V3(-1, 2, 2));
    EXPECT_FLOAT_EQ(projection, 1 + 2 - 4);

    float lo = 0, hi = 0;
    b.projectToAxis(V3(1, 0, 0), lo, hi);
    EXPECT_FLOAT_EQ(lo, -1);
    EXPECT_FLOAT_EQ(hi, 3);
    // The range 0 to 2 on y maps to 0 and -4, so the ends must be swapped to keep lo below hi, and
    // the result scales with the axis length.
    b.projectToAxis(V3(0, -2, 0), lo, hi);  // not normalised
    EXPECT_FLOAT_EQ(lo, -4);
    EXPECT_FLOAT_EQ(hi, 0);

    // Local coordinates are fractions of the extent from the min corner: on x, (1 - -1) / 4 = 0.5.
    EXPECT_EQ(b.globalToLocal(V3(1, 1, 2.5f)), V3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(b.localToGlobal(V3(0.25f, 1, 0)), V3(0, 2, 2));
    EXPECT_EQ(b.localToGlobal(b.globalToLocal(V3(2, 0.5f, 2.2f))), V3(2, 0.5f, 2.2f));
    EXPECT_TRUE(std::isinf(Box(V3(0, 0, 0), V3(0, 1, 1)).globalToLocal(V3(1, 0, 0)).x));
    // A zero extent cannot be divided by in int, so x becomes 0; z is 2 / 4, which truncates to 0.
    EXPECT_EQ(AABB<int>(Vector3<int>(0, 0, 0), Vector3<int>(0, 4, 4)).globalToLocal(Vector3<int>(1, 4, 2)),
              Vector3<int>(0, 1, 0));
}

TEST(AABBTest, DiagonalAndRadiusOfAFloatBoxBeyondTheSquaresRange)
{
    // Sides of 2e19 square to 4e38, past the largest float; the diagonal is far below it.
    const AABB<float> huge(Vector3<float>(-1e19f, -1e19f, 0.0f), Vector3<float>(1e19f, 1e19f, 0.0f));
    EXPECT_FLOAT_EQ(huge.getDiagonalLength(), 2e19f * std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(huge.getRadius(), 1e19f * std::sqrt(2.0f));
    // A diagonal that is itself no float stays infinite rather than wrapping to anything finite.
    const AABB<float> beyond(Vector3<float>(-3e38f, -3e38f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
    // 3e38 times the square root of 2 is about 4.24e38, above the largest float of about 3.4e38.
    EXPECT_TRUE(std::isinf(beyond.getDiagonalLength()));
}

TEST(AABBTest, IntegerBoxHalvesTowardZero)
{
    const AABB<int> b(Vector3<int>(0, 0, 0), Vector3<int>(3, 5, -3));
    // -3 / 2 gives -1 rather than -2, and 5 / 2 gives 2.
    EXPECT_EQ(b.getCenter(), Vector3<int>(1, 2, -1));
    EXPECT_EQ(b.getHalfSize(), Vector3<int>(1, 2, -1));
    EXPECT_EQ(AABB<int>::getAABB(Vector3<int>(10, 10, 10), Vector3<int>(4, 4, 4)),
              AABB<int>(Vector3<int>(8, 8, 8), Vector3<int>(12, 12, 12)));
}

TEST(AABBTest, CornersFacesAndEdges)
{
    const Box b(V3(0, 0, 0), V3(1, 2, 3));
    // The index is read as bits: 4 selects max x, 2 max y and 1 max z. Index 5 is therefore (1, 0,
    // 3).
    const V3 expected[8] = {V3(0, 0, 0), V3(0, 0, 3), V3(0, 2, 0), V3(0, 2, 3),
                            V3(1, 0, 0), V3(1, 0, 3), V3(1, 2, 0), V3(1, 2, 3)};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(b.getCornerPoint(i), expected[i]) << i;
    EXPECT_EQ(b.getCornerPoint(8), V3(0, 0, 0));
    // This box lies away from the origin, which shows that a bad index returns the zero vector and
    // not the min corner.
    EXPECT_EQ(Box(V3(1, 1, 1), V3(2, 2, 2)).getCornerPoint(100), V3(0, 0, 0));

    std::vector<V3> corners(8, V3(9, 9, 9));
    b.getCornerPoints(corners);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;
    std::vector<V3> none;
    // The vector's size decides how many corners are written; it is never grown here, so callers
    // must size it first.
    b.getCornerPoints(none);
    EXPECT_TRUE(none.empty());
    std::vector<V3> ten(10, V3(9, 9, 9));
    Box(V3(1, 1, 1), V3(2, 2, 2)).getCornerPoints(ten);
    EXPECT_EQ(ten[7], V3(2, 2, 2));
    // Entries past the eighth are overwritten with the zero vector, not left at their old 9s.
    EXPECT_EQ(ten[9], V3(0, 0, 0));

    // Faces come in pairs per axis, with the even index on the min side and the odd one on the max
    // side.
    const V3 normals[6] = {V3(-1, 0, 0), V3(1, 0, 0), V3(0, -1, 0), V3(0, 1, 0), V3(0, 0, -1), V3(0, 0, 1)};
    const V3 centres[6] = {V3(0, 1, 1.5f),    V3(1, 1, 1.5f), V3(0.5f, 0, 1.5f),
                           V3(0.5f, 2, 1.5f), V3(0.5f, 1, 0), V3(0.5f, 1, 3)};
    for (unsigned f = 0; f < 6; ++f) {
        EXPECT_EQ(b.getFaceNormal(f), normals[f]) << f;
        EXPECT_EQ(b.getFaceCenterPoint(f), centres[f]) << f;
        EXPECT_EQ(b.getFacePoint(f, 0.5f, 0.5f), centres[f]) << f;
    }
    EXPECT_EQ(b.getFaceNormal(6), V3(0, 0, 0));
    EXPECT_EQ(b.getFaceCenterPoint(6), V3(0, 0, 0));
    // The two parameters run along the remaining axes in x, y, z order: on this x face, 0.25 * 2 =
    // 0.5 for y and 1 * 3 = 3 for z.
    EXPECT_EQ(b.getFacePoint(1, 0.25f, 1), V3(1, 0.5f, 3));
    EXPECT_EQ(b.getFacePoint(2, 1, 0), V3(1, 0, 0));
    EXPECT_EQ(b.getFacePoint(5, 0, 0.5f), V3(0, 1, 3));
    EXPECT_EQ(b.getFacePoint(6, 0.5f, 0.5f), V3(0, 0, 0));
    // Parameters outside 0 to 1 give the zero vector instead of being clamped onto the face.
    EXPECT_EQ(b.getFacePoint(0, 1.5f, 0.5f), V3(0, 0, 0));
    EXPECT_EQ(b.getFacePoint(0, 0.5f, -0.1f), V3(0, 0, 0));

    EXPECT_EQ(b.getPointOnEdge(0, 0), b.getCornerPoint(0));
    EXPECT_EQ(b.getPointOnEdge(0, 1), b.getCornerPoint(1));
    EXPECT_EQ(b.getPointOnEdge(5, 0.5f), V3(1, 1, 0));
    EXPECT_EQ(b.getPointOnEdge(11, 0.5f), V3(0.5f, 2, 3));
    EXPECT_EQ(b.getPointOnEdge(12, 0.5f), V3(0, 0, 0));
    EXPECT_EQ(b.getPointOnEdge(3, -0.1f), V3(0, 0, 0));
    // Every edge runs between two corners of the box.
    for (unsigned e = 0; e < 12; ++e) {
        const V3 p = b.getPointOnEdge(e, 0.5f);
        EXPECT_TRUE(b.contains(p)) << e;
        // An edge's midpoint touches a bound on two axes and lies halfway on the third; a face
        // centre would count 1 and a corner 3.
        int onBounds = 0;
        for (long k = 0; k < 3; ++k)
            onBounds += (p[k] == b.minPoint[k] || p[k] == b.maxPoint[k]) ? 1 : 0;
        EXPECT_EQ(onBounds, 2) << e;
    }

    EXPECT_EQ(b.getInsidePoint(V3(0.5f, 0.5f, 1)), V3(0.5f, 1, 3));
    EXPECT_EQ(b.getInsidePoint(V3(0.5f, 1.5f, 1)), V3(0, 0, 0));
}

TEST(AABBTest, ExtremePointIndices)
{
    // The 99s are markers: an empty list must leave the outputs untouched, so callers have to
    // initialise them.
    unsigned mnx = 99, mxx = 99, mny = 99, mxy = 99, mnz = 99, mxz = 99;
    Box::extremePointsAlongAABB({}, mnx, mxx, mny, mxy, mnz, mxz);
    EXPECT_EQ(mnx, 99u);
    EXPECT_EQ(mxz, 99u);

    const std::vector<V3> sameX = {V3(1, 0, 0), V3(1, 5, -2), V3(1, -5, 2)};
    Box::extremePointsAlongAABB(sameX, mnx, mxx, mny, mxy, mnz, mxz);
    EXPECT_EQ(mnx, 0u);
    EXPECT_EQ(mxx, 0u);
    EXPECT_EQ(mny, 2u);
    EXPECT_EQ(mxy, 1u);
    EXPECT_EQ(mnz, 1u);
    EXPECT_EQ(mxz, 2u);

    const std::vector<V3> pts = {V3(0, 0, 0), V3(3, 1, 1), V3(-2, 1, 1), V3(3, 1, 1)};
    Box::extremePointsAlongAABB(pts, mnx, mxx, mny, mxy, mnz, mxz);
    EXPECT_EQ(mnx, 2u);
    EXPECT_EQ(mxx, 1u);  // ties keep the earliest index
    EXPECT_EQ(mxy, 1u);
}

TEST(AABBTest, TranslateScaleAndTransform)
{
    Box t = unitBox;
    t.translate(V3(1, 2, 3));
    EXPECT_EQ(t, Box(V3(1, 2, 3), V3(2, 3, 4)));

    Box s = unitBox;
    s.scale(V3(0, 0, 0), 2.0f);
    EXPECT_EQ(s, Box(V3(0, 0, 0), V3(2, 2, 2)));
    Box neg = unitBox;
    neg.scale(V3(0.5f, 0.5f, 0.5f), -1.0f);
    // Scaling by -1 about the centre swaps the corners, and scale does not sort them again, so the
    // box turns null.
    EXPECT_TRUE(neg.isNull());
    Box axes = unitBox;
    axes.scale(V3(1, 1, 1), V3(2, 3, 0.5f));
    // Each min component is 1 + (0 - 1) * factor, giving -1, -2 and 0.5, while the max corner is
    // the pivot and stays put.
    EXPECT_EQ(axes, Box(V3(-1, -2, 0.5f), V3(1, 1, 1)));

    Matrix4x4<float> m;
    m.createTranslationMatrix(V3(1, -2, 3));
    Box moved = unitBox;
    moved.transform(m);
    EXPECT_EQ(moved, Box(V3(1, -2, 3), V3(2, -1, 4)));

    m.createScaleMatrix(V3(2, -3, 4));
    Box scaled = unitBox;
    Box::transform(scaled, m);
    // Here the negative factor maps y from 0..1 to -3..0 and the corners come out in order, unlike
    // with scale.
    EXPECT_EQ(scaled, Box(V3(0, -3, 0), V3(2, 0, 4)));

    // Under a rotation the box still encloses every transformed corner, tightly.
    Matrix4x4<float> r;
    r.createRotationMatrix(30, V3(1, 1, 0));
    r.setTranslation(V3(5, 0, -1));
    Box rotated = unitBox;
    rotated.transform(r);
    // Starts null, so the eight transformed corners alone define it; comparing against it below
    // proves the box is tight, while the contains check with its 1e-5 margin only proves it is
    // large enough.
    Box exact;
    for (unsigned i = 0; i < 8; ++i) {
        const V3 c = r * unitBox.getCornerPoint(i);
        EXPECT_TRUE(Box(rotated.minPoint - 1e-5f, rotated.maxPoint + 1e-5f).contains(c)) << i;
        exact.add(c);
    }
    expectNearVec(rotated.minPoint, exact.minPoint.x, exact.minPoint.y, exact.minPoint.z);
    expectNearVec(rotated.maxPoint, exact.maxPoint.x, exact.maxPoint.y, exact.maxPoint.z);
}

TEST(AABBTest, TextAndPrint)
{
    EXPECT_EQ(Box(V3(0.5f, 1, 2), V3(3, 4, 5)).toString(), "AABB[(0.5, 1, 2), (3, 4, 5)");
    EXPECT_EQ(AABB<int>().toString(), "AABB[(1, 1, 1), (-1, -1, -1)");
    // Capture has to begin before print runs; the expectation is that print leaves standard output
    // untouched.
    testing::internal::CaptureStdout();
    unitBox.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
