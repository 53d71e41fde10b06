/*
 * Checks the index tuples for edges, triangles and quads: construction, conversion between sizes,
 * arithmetic, ordering, hashing and text. The largest value of the element type marks an unset
 * index, and it appears as the default, as the filler when a smaller tuple is widened and as the
 * result of dividing by zero. Most results are compared as text, which covers all indices at once.
 * A tuple type also serves as its own hash functor, so a default-constructed tuple can be called
 * with another tuple to hash it.
 */
#include "qel/math/qelFaceIndices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

using QVD::qelFaceEdge;
using QVD::qelFaceIndices3;
using QVD::qelFaceIndices4;

namespace {

using Tri = qelFaceIndices3<unsigned int>;
using Quad = qelFaceIndices4<unsigned int>;
using Edge = qelFaceEdge<unsigned int>;

TEST(qelFaceIndicesTest, UnsetMarkerIsTheLargestValueOfT)
{
    EXPECT_EQ(Tri().toString(), "(4294967295, 4294967295, 4294967295)");
    EXPECT_TRUE(Tri() == 4294967295u);
    EXPECT_TRUE(qelFaceIndices3<int>() == INT_MAX);
    // 127 is the largest char only where plain char is signed, and this expectation relies on
    // that.
    EXPECT_TRUE(qelFaceEdge<char>() == char(127));
    EXPECT_TRUE(qelFaceIndices4<unsigned char>() == static_cast<unsigned char>(255));

    Tri t(1, 2, 3);
    // setZero() stores the unset marker and not 0, as the next check shows.
    t.setZero();
    EXPECT_TRUE(t == 4294967295u);
    ++t;  // wraps to 0
    EXPECT_EQ(t.toString(), "(0, 0, 0)");
}

TEST(qelFaceIndicesTest, PartialFillLeavesTheMarker)
{
    EXPECT_EQ(Quad(Tri(1, 2, 3)).toString(), "(1, 2, 3, 4294967295)");
    EXPECT_EQ(Quad(Edge(1, 2)).toString(), "(1, 2, 4294967295, 4294967295)");
    EXPECT_EQ(Quad(Tri(1, 2, 3), 7u).toString(), "(1, 2, 3, 7)");
    EXPECT_EQ(Quad(1, 2, 3).toString(), "(1, 2, 3, 4294967295)");
    EXPECT_EQ(Tri(Edge(5, 6)).toString(), "(5, 6, 4294967295)");

    Quad q(1, 2, 3, 4);
    // Setting from a triangle also resets the fourth index to the marker, so the old 4 is lost and
    // has to be set again afterwards if it is needed.
    q.set(Tri(7, 8, 9));
    EXPECT_EQ(q.toString(), "(7, 8, 9, 4294967295)");
    q.setV4(9);
    EXPECT_EQ(q.toString(), "(7, 8, 9, 9)");

    const unsigned raw[] = {4, 5, 6};
    EXPECT_EQ(Tri(raw).toString(), "(4, 5, 6)");
    // One scalar fills every index, which gives real zeros where setZero() would give the marker.
    EXPECT_EQ(Tri(0u).toString(), "(0, 0, 0)");
}

TEST(qelFaceIndicesTest, QuadGivesItsFirstThreeIndicesAsTriangle)
{
    Quad q(1, 2, 3, 4);
    EXPECT_EQ(q.getFaceIndices3().toString(), "(1, 2, 3)");
    q.setV2(20);
    EXPECT_EQ(q.getFaceIndices3().toString(), "(1, 20, 3)");
    // A quad hashes like its leading triangle because the fourth index stays out of the hash.
    EXPECT_EQ(Quad()(q), Tri()(q.getFaceIndices3()));
}

TEST(qelFaceIndicesTest, TriangleEdgesAndWinding)
{
    const Tri t(1, 2, 3);
    EXPECT_EQ(t.getEdge1().toString(), "(1, 2)");
    EXPECT_EQ(t.getEdge2().toString(), "(2, 3)");
    // The third edge runs from the last index back to the first, so all three edges go round the
    // triangle in the same direction.
    EXPECT_EQ(t.getEdge3().toString(), "(3, 1)");
    EXPECT_EQ(t.getsum(), 6u);
    EXPECT_EQ(t.getMin(), 1u);
    EXPECT_EQ(t.getMax(), 3u);

    Tri r = t;
    r.reverse();
    EXPECT_EQ(r.toString(), "(3, 2, 1)");
    Tri e2 = t;
    // Reversing edge 2 swaps its two ends, the second and third indices. Reversing edge 3 swaps
    // the third and first, which for a triangle gives the same tuple as reverse().
    e2.reverseEdge2();
    EXPECT_EQ(e2.toString(), "(1, 3, 2)");
    Tri e3 = t;
    e3.reverseEdge3();
    EXPECT_EQ(e3.toString(), "(3, 2, 1)");

    Quad q(1, 2, 3, 4);
    q.reverse();
    EXPECT_EQ(q.toString(), "(4, 3, 2, 1)");
    Edge e(1, 2);
    e.reverse();
    EXPECT_EQ(e.toString(), "(2, 1)");
}

TEST(qelFaceIndicesTest, ArithmeticWrapsAtTheRangeOfT)
{
    const Tri t(1, 2, 3);
    EXPECT_EQ((t + Tri(10, 20, 30)).toString(), "(11, 22, 33)");
    EXPECT_EQ((t - 1u).toString(), "(0, 1, 2)");
    // 1 - 2 wraps to 4294967295, which is also the unset marker, so a wrapped result cannot be
    // told apart from an unset index.
    EXPECT_EQ((t - 2u).toString(), "(4294967295, 0, 1)");
    EXPECT_EQ((t * 2u).toString(), "(2, 4, 6)");
    EXPECT_EQ((Tri(10, 20, 30) / Tri(2, 4, 5)).toString(), "(5, 5, 6)");

    // Signed indices wrap as well instead of overflowing.
    qelFaceIndices3<int> s;
    // The default index is INT_MAX, so one step up has to land on INT_MIN.
    ++s;
    EXPECT_TRUE(s == INT_MIN);
    EXPECT_EQ(qelFaceIndices3<int>(INT_MAX, 0, 0).getsum(), INT_MAX);
    // INT_MAX * 2 is 4294967294, which reads as -2 when taken modulo 2^32 in a signed int.
    EXPECT_EQ((qelFaceEdge<int>(INT_MAX, 1) * 2).toString(), "(-2, 2)");

    Tri u(5, 6, 7);
    u.translateV2(10);
    u += Tri(1, 1, 1);
    EXPECT_EQ(u.toString(), "(6, 17, 8)");

    Tri d(5, 5, 5);
    const Tri before = d--;
    EXPECT_EQ(before.toString(), "(5, 5, 5)");
    EXPECT_EQ(d.toString(), "(4, 4, 4)");
}

TEST(qelFaceIndicesTest, DivisionByZeroGivesTheMarker)
{
    EXPECT_EQ((Tri(4, 6, 8) / 2u).toString(), "(2, 3, 4)");
    EXPECT_EQ((Tri(4, 6, 8) / 0u).toString(), "(4294967295, 4294967295, 4294967295)");
    // Only the index whose divisor is 0 becomes the marker; its neighbours divide normally.
    EXPECT_EQ((Tri(4, 6, 8) / Tri(2, 0, 4)).toString(), "(2, 4294967295, 2)");
    // The true quotient 2147483648 does not fit in an int, and the plain division would be
    // undefined behaviour. The expected result is the wrapped value, INT_MIN itself.
    EXPECT_EQ((qelFaceEdge<int>(INT_MIN, 6) / -1).toString(), "(-2147483648, -6)");
}

TEST(qelFaceIndicesTest, OrderIsLexicographicButLessEqualIsPerIndex)
{
    // The second index decides a < b, since 2 < 3. The <= operator needs every pair to hold and
    // fails on 3 <= 0, while >= fails on 2 >= 3. So a < b does not imply a <= b, and a sort has to
    // rely on <.
    const Tri a(1, 2, 3), b(1, 3, 0);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a <= b);
    EXPECT_FALSE(a >= b);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(a != b);
}

TEST(qelFaceIndicesTest, ScalarComparisonsHoldOnlyForEveryIndex)
{
    // A tuple that mixes 1 with other values is neither == 1 nor != 1, so negating one scalar
    // comparison does not give the other.
    EXPECT_FALSE(Tri(1, 2, 3) == 1u);
    EXPECT_FALSE(Tri(1, 2, 3) != 1u);
    EXPECT_TRUE(Tri(4, 5, 6) != 1u);
    EXPECT_TRUE(Tri(2, 2, 2) == 2u);
    EXPECT_TRUE(Tri(1, 2, 3) < 4u);
    EXPECT_FALSE(Tri(1, 2, 3) < 3u);
    EXPECT_TRUE(Tri(1, 2, 3) >= 1u);
}

// Expected values: 64-bit FNV-1a of the little-endian index bytes, computed independently.
TEST(qelFaceIndicesTest, HashIsFnv1aOfTheFirstThreeIndices)
{
    EXPECT_EQ(Tri()(Tri(1, 2, 3)), 0x5a3f75d027e89dccull);
    EXPECT_EQ(Quad()(Quad(1, 2, 3, 4)), 0x5a3f75d027e89dccull);
    EXPECT_EQ(Quad()(Quad(1, 2, 3, 5)), 0x5a3f75d027e89dccull);
    EXPECT_EQ(Edge()(Edge(1, 2)), 0xb71f5757d3eb4d4aull);
    // Index order enters the hash, so the two directions of an edge are different keys.
    EXPECT_NE(Edge()(Edge(1, 2)), Edge()(Edge(2, 1)));
    // With char, three bytes are hashed instead of twelve, so the same numbers give another value
    // than above.
    EXPECT_EQ(qelFaceIndices3<char>()(qelFaceIndices3<char>(1, 2, 3)), 0x5ec77c990c037934ull);
}

TEST(qelFaceIndicesTest, TrianglesAreKeysIndexByIndex)
{
    // Tri is both key and hasher. Rotations such as (0, 1, 2) and (1, 2, 0) stay separate keys, so
    // only the exact repeat is dropped and four inserts leave three entries.
    std::unordered_set<Tri, Tri> set;
    for (const Tri& t : {Tri(0, 1, 2), Tri(1, 2, 0), Tri(2, 1, 0), Tri(0, 1, 2)})
        set.insert(t);
    EXPECT_EQ(set.size(), 3u);
}

TEST(qelFaceIndicesTest, SortedEdgesDropRepeats)
{
    std::vector<Edge> edges = {Edge(2, 3), Edge(1, 5), Edge(2, 3), Edge(1, 2), Edge(3, 2)};
    // std::unique removes only adjacent repeats, so the sort must come first. It brings the two
    // (2, 3) edges together, while (3, 2) counts as a different edge and stays.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[0].toString(), "(1, 2)");
    EXPECT_EQ(edges[1].toString(), "(1, 5)");
    EXPECT_EQ(edges[2].toString(), "(2, 3)");
    EXPECT_EQ(edges[3].toString(), "(3, 2)");
}

TEST(qelFaceIndicesTest, TextOfCharTuplesUsesCharacters)
{
    // Character element types print as characters, 65 being A in ASCII, and not as numbers.
    EXPECT_EQ(qelFaceIndices3<char>(65, 66, 67).toString(), "(A, B, C)");
    EXPECT_EQ(qelFaceIndices3<unsigned char>(65, 66, 67).toString(), "(A, B, C)");
    EXPECT_EQ(qelFaceIndices3<int>(-1, 0, 1).toString(), "(-1, 0, 1)");
    EXPECT_EQ(Edge(7, 9).toString(), "(7, 9)");
    EXPECT_EQ(Quad(1, 2, 3, 4).toString(), "(1, 2, 3, 4)");
}

TEST(qelFaceIndicesTest, AccessAndStaticHelpers)
{
    Quad q(1, 2, 3, 4);
    unsigned a, b, c, d;
    q.get(a, b, c, d);
    EXPECT_EQ(d, 4u);
    unsigned out[4];
    q.get(out);
    EXPECT_EQ(out[2], 3u);
    q[0] = 8;
    EXPECT_EQ(q.V1(), 8u);
    EXPECT_EQ(q.getV1(), 8u);
    EXPECT_EQ(Quad::getElements(), 4);
    EXPECT_EQ(Tri::getElements(), 3);
    EXPECT_EQ(Edge::getElements(), 2);
    // The minimum is taken index by index, so the result (1, 4, 3) equals neither input.
    EXPECT_EQ(Tri::getMin(Tri(1, 5, 3), Tri(2, 4, 3)).toString(), "(1, 4, 3)");
    EXPECT_EQ(Tri::getMax(Tri(1, 5, 3), Tri(2, 4, 3)).toString(), "(2, 5, 3)");

    Edge e1(1, 2), e2(3, 4);
    Edge::swap(e1, e2);
    EXPECT_EQ(e1.toString(), "(3, 4)");
}

}  // namespace
