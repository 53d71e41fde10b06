/*
 * Checks the adjacency data of a mesh and the queries and selections that work on it. Vertex
 * neighbour sets are built first from the triangles; face neighbours are derived from those sets,
 * and border edges from the face neighbours, so the order of these calls matters. Small meshes are
 * checked against hand-worked values, larger ones against a slower, simpler construction. The
 * later tests cover edge lengths, the radius search across neighbouring triangles, and selection
 * by coordinate range, including input that has to be refused without changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "qel/meshdata/qelMeshData.h"
#include "support/MeshFixtures.h"

namespace {

using qeltest::Tri;
using qeltest::V3;
using QVD::FaceNeighbor;
using QVD::qelMeshData;
using QVD::VertexNeighbor;
using Edge = QVD::qelFaceEdge<unsigned int>;
using Set = std::set<unsigned int>;

// Flattens the records to three numbers per triangle so that one comparison covers them all; -1
// stands for an edge without a neighbour.
std::vector<int> records(const std::vector<FaceNeighbor>& fn)
{
    std::vector<int> out;
    for (const FaceNeighbor& r : fn)
        out.insert(out.end(), r.faces, r.faces + 3);
    return out;
}

// Two triangles (0, 1, 2) and (2, 1, 3) sharing the edge 1-2.
struct TwoTriangles : ::testing::Test
{
    std::vector<Tri> tris{Tri(0, 1, 2), Tri(2, 1, 3)};
    std::vector<VertexNeighbor> n;
    // A failed assertion in SetUp keeps the test body from running, so the tests can rely on n
    // having four entries.
    void SetUp() override { ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(4, tris, n, true, true)); }
};

TEST_F(TwoTriangles, NeighbourSetsFaceNeighboursBorderFlagsAndBorderEdges)
{
    // Triangle 0 contributes 2 and 0 to vertex 1, triangle 1 contributes 3 and 2; the set keeps 2
    // once.
    EXPECT_EQ(n[1].vertices, Set({0, 2, 3}));
    EXPECT_EQ(n[2].faces, Set({0, 1}));
    EXPECT_EQ(n[0].faces, Set({0}));

    std::vector<FaceNeighbor> fn;
    std::vector<unsigned char> border;
    ASSERT_TRUE(qelMeshData::accumulateFaceNeighbors(tris, n, fn, border));
    // Slot k belongs to the edge from corner k to the next corner. Edge 1-2 is slot 1 of triangle
    // 0 but slot 0 of triangle 1, where it runs from 2 to 1.
    EXPECT_EQ(records(fn), std::vector<int>({-1, 1, -1, 0, -1, -1}));
    // Vertices 1 and 2 lie on the shared edge but also end border edges, so all four are flagged.
    EXPECT_EQ(border, std::vector<unsigned char>({1, 1, 1, 1}));

    auto fd = std::make_shared<QVD::FaceData>();
    fd->triangles = tris;
    fd->faceNeighbors = fn;
    // Border edges keep the direction of their triangle and come out in triangle and slot order,
    // hence 2-0 and not 0-2.
    EXPECT_EQ(qelMeshData::accumulateBorderEdges(fd),
              std::vector<Edge>({Edge(0, 1), Edge(2, 0), Edge(1, 3), Edge(3, 2)}));
}

TEST_F(TwoTriangles, GetNeighborFaceByIndexAndByTriangle)
{
    EXPECT_EQ(qelMeshData::getNeighborFace(0u, Edge(1, 2), tris, n), 1);
    EXPECT_EQ(qelMeshData::getNeighborFace(1u, Edge(2, 1), tris, n), 0);
    EXPECT_EQ(qelMeshData::getNeighborFace(0u, Edge(0, 1), tris, n), -1);
    // This overload gets the triangle by its corners instead of its index, and still has to return
    // the other face, not the one passed in.
    EXPECT_EQ(qelMeshData::getNeighborFace(Tri(0, 1, 2), Edge(1, 2), tris, n), 1);
    // A vertex beyond the table has no faces.
    EXPECT_EQ(qelMeshData::getNeighborFace(0u, Edge(9, 1), tris, n), -1);
}

TEST(MeshDataNeighbours, SortAndRemoveDuplicateEdges)
{
    std::vector<Edge> edges{Edge(1, 2), Edge(0, 2), Edge(1, 2), Edge(0, 1), Edge(2, 1)};
    // Edges count as directed: the repeated 1-2 is removed, but 2-1 is a different edge and stays.
    qelMeshData::sortAndRemoveDuplicateEdges(edges);
    EXPECT_EQ(edges, std::vector<Edge>({Edge(0, 1), Edge(0, 2), Edge(1, 2), Edge(2, 1)}));
}

TEST(MeshDataNeighbours, ClosedTetrahedronHasNoBorder)
{
    // Each of the six edges belongs to exactly two triangles, so no slot may be -1 and no vertex
    // flagged.
    const std::vector<Tri> tris{Tri(0, 2, 1), Tri(0, 1, 3), Tri(1, 2, 3), Tri(0, 3, 2)};
    std::vector<VertexNeighbor> n;
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(4, tris, n, true, true));
    std::vector<FaceNeighbor> fn;
    std::vector<unsigned char> border;
    ASSERT_TRUE(qelMeshData::accumulateFaceNeighbors(tris, n, fn, border));
    EXPECT_EQ(border, std::vector<unsigned char>(4, 0));
    for (const FaceNeighbor& r : fn) {
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(r.faces[k], 0);
    }
    auto fd = std::make_shared<QVD::FaceData>();
    fd->triangles = tris;
    fd->faceNeighbors = fn;
    EXPECT_TRUE(qelMeshData::accumulateBorderEdges(fd).empty());
}

// The edge index must answer exactly as walking the face set of the edge's
// first vertex, also for edges shared by more than two triangles, repeated
// triangles, degenerate ones and a high-valence fan.
TEST(MeshDataNeighbours, FaceNeighboursMatchTheFaceSetWalk)
{
    // Edge 0-1 belongs to triangles 0 to 3, of which 3 repeats 0. Triangle (2, 2, 5) has an edge
    // from 2 to itself.
    std::vector<Tri> tris{Tri(0, 1, 2), Tri(1, 0, 3), Tri(0, 1, 4), Tri(0, 1, 2), Tri(2, 2, 5), Tri(5, 2, 6)};
    const unsigned int fanCentre = 7;
    // The ring uses vertices 8 to 207 and the modulo closes it: the last triangle is (7, 207, 8).
    // The centre ends up in 200 face sets' worth of one vertex, the costly case for a walk.
    for (unsigned int i = 0; i < 200; ++i)
        tris.emplace_back(fanCentre, 8 + i, 8 + (i + 1) % 200);
    const unsigned int nv = 8 + 200;
    std::vector<VertexNeighbor> n;
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(nv, tris, n, true, true));
    std::vector<FaceNeighbor> fn;
    std::vector<unsigned char> border;
    ASSERT_TRUE(qelMeshData::accumulateFaceNeighbors(tris, n, fn, border));
    std::vector<unsigned char> expectedBorder(nv, 0);
    for (unsigned int j = 0; j < tris.size(); ++j) {
        for (int k = 0; k < 3; ++k) {
            const Edge e(tris[j][k], tris[j][(k + 1) % 3]);
            const int walk = qelMeshData::getNeighborFace(j, e, tris, n);
            EXPECT_EQ(fn[j].faces[k], walk) << "triangle " << j << " edge " << k;
            // A missing neighbour marks both ends of the edge, which rebuilds the border flags
            // independently of the call under test.
            if (walk < 0)
                expectedBorder[e.V1()] = expectedBorder[e.V2()] = 1;
        }
    }
    EXPECT_EQ(border, expectedBorder);
    // The non-manifold edge 0-1 of triangle 2 meets the lowest other triangle.
    EXPECT_EQ(fn[2].faces[0], 0);
    // Triangle 0 can't be its own neighbour, so the lowest other face on edge 0-1 is 1.
    EXPECT_EQ(fn[0].faces[0], 1);
}

// The rule as written: triangle j = (a, b, c) inserts b and c into the vertex
// set of a (and so on round) and j into the face sets of a, b and c.
std::vector<VertexNeighbor> insertOneByOne(std::size_t nv, const std::vector<Tri>& tris,
                                           const std::vector<unsigned int>& ids)
{
    // The entries are indexed by real vertex number; ids only translates the values put into the
    // vertex sets. Passing the identity gives plain indices, passing ranks gives position-based
    // ones.
    std::vector<VertexNeighbor> n(nv);
    for (unsigned int j = 0; j < tris.size(); ++j) {
        for (int k = 0; k < 3; ++k) {
            n[tris[j][k]].vertices.insert({ids[tris[j][(k + 1) % 3]], ids[tris[j][(k + 2) % 3]]});
            n[tris[j][k]].faces.insert(j);
        }
    }
    return n;
}

TEST(MeshDataNeighbours, SetsFollowTheInsertionRule)
{
    // Repeated and degenerate triangles, a fan, an unused vertex (9), and
    // vertices 10 and 11 on the positions of 0 and 1.
    std::vector<Tri> tris{Tri(0, 1, 2), Tri(1, 0, 3), Tri(0, 1, 2),
                          Tri(2, 2, 5), Tri(6, 6, 6), Tri(10, 11, 4)};
    for (unsigned int i = 0; i < 30; ++i)
        tris.emplace_back(7, 12 + i, 12 + (i + 1) % 30);
    const std::size_t nv = 42;
    std::vector<V3> positions(nv);
    for (std::size_t i = 0; i < nv; ++i)
        positions[i] = V3(float(i), 0, 0);
    positions[10] = positions[0];
    positions[11] = positions[1];
    std::vector<unsigned int> itself(nv), rank(nv);
    for (unsigned int i = 0; i < nv; ++i) {
        itself[i] = i;
        // Ranks number the distinct positions: 10 and 11 fall back to 0 and 1, and everything
        // after them moves down by two, so 12 becomes 10 and 41 becomes 39.
        rank[i] = i < 10 ? i : i < 12 ? i - 10 : i - 2;
    }
    const std::vector<VertexNeighbor> byIndex = insertOneByOne(nv, tris, itself);
    const std::vector<VertexNeighbor> byRank = insertOneByOne(nv, tris, rank);

    std::vector<VertexNeighbor> n, vertexSets, faceSets, ranked;
    // The same mesh is built with both kinds of set, with each kind alone, and by position. The
    // set that wasn't asked for has to stay empty.
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(nv, tris, n, true, true));
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(nv, tris, vertexSets, true, false));
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(nv, tris, faceSets, false, true));
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(positions, tris, ranked, true, true));
    ASSERT_EQ(n.size(), nv);
    // Vertices that share a position still have an entry each; only the values in the sets are
    // ranks.
    ASSERT_EQ(ranked.size(), nv);
    for (std::size_t v = 0; v < nv; ++v) {
        EXPECT_EQ(n[v].vertices, byIndex[v].vertices) << v;
        EXPECT_EQ(n[v].faces, byIndex[v].faces) << v;
        EXPECT_EQ(vertexSets[v].vertices, byIndex[v].vertices) << v;
        EXPECT_TRUE(vertexSets[v].faces.empty()) << v;
        EXPECT_TRUE(faceSets[v].vertices.empty()) << v;
        EXPECT_EQ(faceSets[v].faces, byIndex[v].faces) << v;
        EXPECT_EQ(ranked[v].vertices, byRank[v].vertices) << v;
        EXPECT_EQ(ranked[v].faces, byRank[v].faces) << v;
    }
    // Triangle (6, 6, 6) makes vertex 6 its own neighbour, as the insertion rule doesn't exclude
    // that.
    EXPECT_EQ(n[6].vertices, Set({6}));
    EXPECT_EQ(n[6].faces, Set({4}));
}

TEST(MeshDataNeighbours, AccumulateRefusesWhatItCannotBuild)
{
    std::vector<VertexNeighbor> n(2);
    // A recognisable entry, so that the check after the refused calls can tell whether any of them
    // touched the output.
    n[0].vertices = {1};
    const std::vector<Tri> tris{Tri(0, 1, 2)};
    // Asking for neither kind of set is refused, just like zero vertices or no triangles.
    EXPECT_FALSE(qelMeshData::accumulateVertexNeighbors(3, tris, n, false, false));
    EXPECT_FALSE(qelMeshData::accumulateVertexNeighbors(0, tris, n, true, true));
    EXPECT_FALSE(qelMeshData::accumulateVertexNeighbors(3, {}, n, true, true));
    // An index beyond the vertex count is refused, never written past.
    EXPECT_FALSE(qelMeshData::accumulateVertexNeighbors(2, tris, n, true, true));
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].vertices, Set({1}));

    std::vector<FaceNeighbor> fn;
    std::vector<unsigned char> border;
    // The table has two entries but the triangle refers to vertex 2, so the lookup would run past
    // its end.
    EXPECT_FALSE(qelMeshData::accumulateFaceNeighbors(tris, n, fn, border));
    EXPECT_FALSE(qelMeshData::accumulateFaceNeighbors(tris, {}, fn, border));

    auto fd = std::make_shared<QVD::FaceData>();
    fd->triangles = {Tri(0, 1, 2), Tri(1, 2, 3)};
    // One neighbour record for two triangles: the border edges come back empty instead of covering
    // only part of the mesh.
    fd->faceNeighbors.resize(1);
    EXPECT_TRUE(qelMeshData::accumulateBorderEdges(fd).empty());
    EXPECT_TRUE(qelMeshData::accumulateBorderEdges(nullptr).empty());
}

TEST(MeshDataNeighbours, PositionBasedSetsUseRanksOfPositions)
{
    // Vertex 3 sits on vertex 0: its rank is 0.
    const std::vector<V3> p{V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 0), V3(1, 1, 0)};
    const std::vector<Tri> tris{Tri(0, 1, 2), Tri(3, 4, 1)};
    std::vector<VertexNeighbor> n;
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(p, tris, n, true, true));
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[1].vertices, Set({0, 2, 3}));  // 3 is the rank of vertex 4's position
    // Vertex 3 keeps its own entry although its rank is 0. Its triangle (3, 4, 1) supplies rank 3
    // for vertex 4 and rank 1 for vertex 1.
    EXPECT_EQ(n[3].vertices, Set({1, 3}));
    EXPECT_EQ(n[3].faces, Set({1}));

    // Without shared positions the result equals the count-based one.
    const std::vector<V3> distinct{V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(2, 2, 0), V3(1, 1, 0)};
    std::vector<VertexNeighbor> byCount;
    // n still holds the sets of the previous mesh, so this also shows that a build replaces old
    // contents.
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(distinct, tris, n, true, true));
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(5, tris, byCount, true, true));
    for (std::size_t i = 0; i < n.size(); ++i) {
        EXPECT_EQ(n[i].vertices, byCount[i].vertices);
        EXPECT_EQ(n[i].faces, byCount[i].faces);
    }
}

TEST(MeshDataNeighbours, AverageEdgeLength)
{
    const std::vector<V3> p{V3(0, 0, 0), V3(3, 0, 0), V3(0, 4, 0), V3(9, 9, 9)};
    std::vector<VertexNeighbor> n;
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(4, {Tri(0, 1, 2)}, n, true, false));
    const qelMeshData data;
    // Vertex 0 has edges of length 3 and 4, mean 3.5; vertex 1 has 3 and the hypotenuse 5, mean 4.
    EXPECT_FLOAT_EQ(data.getAverageEdgeLength(p, n, 0), 3.5f);
    EXPECT_FLOAT_EQ(data.getAverageEdgeLength(p, n, 1), 4.0f);
    // Vertex 3 exists but has no neighbours, so the mean is undefined and comes back as NaN. Index
    // 4 is beyond the table and gives 0 instead, so callers have to handle the two cases
    // separately.
    EXPECT_TRUE(std::isnan(data.getAverageEdgeLength(p, n, 3)));
    EXPECT_EQ(data.getAverageEdgeLength(p, n, 4), 0.0f);
}

TEST(MeshDataNeighbours, RadiusSearchWalksLongStripsWithoutRecursion)
{
    // A strip of 200000 triangles along x: a recursive walk would need one
    // frame per triangle.
    const unsigned int cells = 100000;
    qeltest::MeshFixture m = qeltest::makeGrid(cells, 1);
    std::vector<VertexNeighbor> n;
    // Only the face sets are built, since the search moves from triangle to triangle through
    // shared vertices.
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(static_cast<unsigned int>(m.vd->vertices.size()),
                                                       m.fd->triangles, n, false, true));
    std::set<unsigned int> visited, found;
    // The radius exceeds the strip's length, so starting from triangle 0 the search has to reach
    // every triangle and vertex.
    qelMeshData::searchNeighbourVerticesRecursive(m.vd->vertices, m.fd->triangles, n, 0, V3(0, 0, 0), 1e9f,
                                                  visited, found);
    EXPECT_EQ(visited.size(), m.fd->triangles.size());
    EXPECT_EQ(found.size(), m.vd->vertices.size());

    // A radius keeps the triangles whose centroid lies within it.
    std::set<unsigned int> near;
    qelMeshData::nearestNeighborVertices(m.vd->vertices, m.fd->triangles, n, 0, 1.9f, near);
    // Seed centroid (2/3, 1/3): the centroids (1/3, 2/3), (5/3, 1/3), (4/3, 2/3)
    // and (7/3, 2/3) lie within 1.9; (8/3, 1/3) lies 2 away.
    EXPECT_EQ(near, Set({0, 1, 2, cells + 1, cells + 2, cells + 3, cells + 4}));
}

TEST(MeshDataSelection, SelectVerticesByRange)
{
    auto vd = std::make_shared<QVD::VertexData>();
    vd->vertices = {V3(-2, 0, 0), V3(0.5f, 0.5f, 0), V3(1, 0, 0), V3(0.5f, 5, 0)};
    // Nothing asked: not even a reset.
    vd->selectionCount = 9;
    qelMeshData::selectVertices(vd, 0.0f, 0.0f, V3(1, 0, 0));
    EXPECT_EQ(vd->selectionCount, 9);

    // The third argument picks the axis, here x. Vertex 2 at x = 1 isn't selected, so the upper
    // bound is exclusive; vertex 3 is, because its y of 5 plays no part.
    qelMeshData::selectVertices(vd, -1.0f, 1.0f, V3(1, 0, 0));
    EXPECT_EQ(vd->selectionFlags, std::vector<std::uint32_t>({0, 1, 0, 1}));
    EXPECT_EQ(vd->selectionCount, 2);
    EXPECT_EQ(vd->selectedVertices[1], V3(0.5f, 0.5f, 0));
    // The selected positions stay aligned with the vertices, and unselected slots hold zeros.
    EXPECT_EQ(vd->selectedVertices[0], V3(0, 0, 0));

    // Two taking-part axes: vertex 1 is inside on both, flagged once and
    // counted twice; the others are inside on one axis each.
    qelMeshData::selectVertices(vd, -1.0f, 1.0f, V3(1, 1, 0));
    EXPECT_EQ(vd->selectionFlags, std::vector<std::uint32_t>({1, 1, 1, 1}));
    // The count adds up hits per axis, 1 + 2 + 1 + 1, so it can exceed the number of flagged
    // vertices.
    EXPECT_EQ(vd->selectionCount, 5);

    // A selector of 0.5 takes part on no axis.
    qelMeshData::selectVertices(vd, -1.0f, 1.0f, V3(0.5f, 0, 0));
    EXPECT_EQ(vd->selectionCount, 0);
    EXPECT_EQ(vd->selectionFlags, std::vector<std::uint32_t>(4, 0));

    qelMeshData::selectVertices(vd, -1.0f, 1.0f, V3(1, 0, 0));
    qelMeshData::invertSelectedVertices(vd);
    EXPECT_EQ(vd->selectionFlags, std::vector<std::uint32_t>({1, 0, 1, 0}));
    // After an inversion the count is the number of set flags, here vertices 0 and 2.
    EXPECT_EQ(vd->selectionCount, 2);
    EXPECT_EQ(vd->selectedVertices[2], V3(1, 0, 0));
}

TEST(MeshDataSelection, SelectAndInvertFaces)
{
    qeltest::MeshFixture m = qeltest::makeGrid(2, 1);  // x from 0 to 2
    // A face needs all its corners in range. Both triangles of the second cell have a corner at x
    // = 2 and stay out, although one has its centroid at x = 4/3.
    qelMeshData::selectFaces(m.vd, m.fd, -0.5f, 1.5f, V3(1, 0, 0));
    EXPECT_EQ(m.fd->selectionFlags, std::vector<std::uint32_t>({1, 1, 0, 0}));
    EXPECT_EQ(m.fd->selectionCount, 2);
    // The vertex store's count follows the two selected faces, not the four vertices flagged
    // below.
    EXPECT_EQ(m.vd->selectionCount, 2);
    EXPECT_EQ(m.fd->selectedTriangles[1], m.fd->triangles[1]);
    EXPECT_EQ(m.fd->selectedTriangles[2], Tri(0, 0, 0));
    EXPECT_EQ(m.vd->selectionFlags, std::vector<std::uint32_t>({1, 1, 0, 1, 1, 0}));

    qelMeshData::invertSelectedFaces(m.vd, m.fd);
    EXPECT_EQ(m.fd->selectionFlags, std::vector<std::uint32_t>({0, 0, 1, 1}));
    // Vertex flags are derived again from the newly selected faces, not flipped. Vertices 1 and 4
    // on the shared column x = 1 therefore stay selected.
    EXPECT_EQ(m.vd->selectionFlags, std::vector<std::uint32_t>({0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(m.vd->selectionCount, 2);

    // Face flags out of step with the triangles: refused.
    m.fd->selectionFlags.pop_back();
    qelMeshData::invertSelectedFaces(m.vd, m.fd);
    EXPECT_EQ(m.fd->selectionFlags.size(), 3u);
    // A triangle index beyond the vertices: refused before the reset.
    m.fd->triangles.emplace_back(0, 1, 60);
    qelMeshData::selectFaces(m.vd, m.fd, -9.0f, 9.0f, V3(1, 0, 0));
    // Still the three flags left by the step above; a reset would have made five, one for each
    // triangle.
    EXPECT_EQ(m.fd->selectionFlags.size(), 3u);
}

}  // namespace
