/*
 * Checks how qelMeshData fits planes, averages normals, builds normal segments and repairs
 * triangle winding, on hand-made meshes, generated grids and one model file. Normals are fitted
 * from a vertex and its neighbours, so the grid test builds the neighbour lists first. A fitted
 * normal may point to either side of its plane, which is why it is compared through an absolute
 * value. Winding is checked against known grids, against a slow reference that walks the triangles
 * breadth first, and by counting edges that two triangles run in the same direction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "qel/io/qelOFFFileHandler.h"
#include "qel/meshdata/qelMeshData.h"
#include "support/MeshFixtures.h"
#include "support/TestData.h"

namespace {

using qeltest::expectNear;
using qeltest::Tri;
using qeltest::V3;
using QVD::qelMeshData;
using QVD::VertexNeighbor;

TEST(MeshDataNormals, FitPlaneOfThreePoints)
{
    // Each capture has to be ended by GetCapturedStdout before another starts, since GoogleTest
    // allows one stdout capturer at a time.
    testing::internal::CaptureStdout();
    const auto plane = qelMeshData::getFitPlane({V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(plane.first.x, 0.33333334f);
    EXPECT_FLOAT_EQ(plane.first.y, 0.33333334f);
    EXPECT_EQ(plane.first.z, 0.0f);
    EXPECT_NEAR(std::abs(plane.second.z), 1.0f, 1e-6f);
    EXPECT_NEAR(plane.second.x, 0.0f, 1e-6f);
    EXPECT_EQ(out.rfind("\nFitPlane Normal: ", 0), 0u);
    EXPECT_EQ(out.back(), '\n');

    testing::internal::CaptureStdout();
    const auto none = qelMeshData::getFitPlane({V3(0, 0, 0), V3(1, 0, 0)});
    EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());
    EXPECT_EQ(none.second, V3(0, 0, 0));
}

TEST(MeshDataNormals, FitPlaneNormalsOfATiltedGrid)
{
    qeltest::MeshFixture m = qeltest::makeGrid(3, 3);
    // The plane z = 0.5x - 0.25y has a normal along (-0.5, 0.25, 1), which is what expected holds.
    for (V3& v : m.vd->vertices)
        v.z = 0.5f * v.x - 0.25f * v.y;
    const V3 expected = V3(-0.5f, 0.25f, 1.0f).getNormalize();
    std::vector<VertexNeighbor> n;
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(16, m.fd->triangles, n, true, false));
    std::vector<V3> normals(16);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(qelMeshData::computeVerticesNormalsUsingFitPlane(m.vd->vertices, n, normals));
    testing::internal::GetCapturedStdout();
    for (const V3& v : normals)
        EXPECT_NEAR(std::abs(v.dot(expected)), 1.0f, 1e-5f);

    std::vector<V3> wrongSize(15);
    EXPECT_FALSE(qelMeshData::computeVerticesNormalsUsingFitPlane(m.vd->vertices, n, wrongSize));
}

TEST(MeshDataNormals, VertexWithOneNeighbourGetsNoFitPlane)
{
    // A vertex with one neighbour offers two points, one short of a plane. Index 2 lies past both
    // arrays and gives the same zero vector.
    std::vector<VertexNeighbor> n(2);
    n[0].vertices = {1};
    n[1].vertices = {0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(qelMeshData::getFitPlaneNormal({V3(0, 0, 0), V3(1, 0, 0)}, n, 0), V3(0, 0, 0));
    EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());
    EXPECT_EQ(qelMeshData::getFitPlaneNormal({V3(0, 0, 0), V3(1, 0, 0)}, n, 2), V3(0, 0, 0));
}

TEST(MeshDataNormals, AngleAveragingWeighsNeighboursAboveTheThreshold)
{
    std::vector<VertexNeighbor> n(3);
    n[0].vertices = {1, 2};
    n[1].vertices = {0};
    n[2].vertices = {0};
    const V3 up(0, 0, 1), tilted = V3(1, 0, 1).getNormalize(), side(1, 0, 0);

    // Threshold 1: equal normals get weight (1 - 1)^2 = 0.
    std::vector<V3> same{up, up, up};
    ASSERT_TRUE(qelMeshData::computeVerticesNormalsUsingAngle(1.0f, n, same));
    EXPECT_EQ(same[0], V3(0, 0, 0));

    // Threshold 0: weight u^2, reads only the normals from before the pass.
    std::vector<V3> normals{up, tilted, side};
    ASSERT_TRUE(qelMeshData::computeVerticesNormalsUsingAngle(0.0f, n, normals));
    // u is about 0.7071, so tilted enters with weight 0.5, while side, at a right angle to up,
    // gets the floor weight 1e-8.
    const float u = tilted.dot(up);
    expectNear(normals[0], (tilted * (u * u) + side * 1e-8f).getNormalize());
    // Vertex 1 takes the old normal of vertex 0; an update in place would hand it the new one,
    // which is nearly tilted. Its own normal has no part in the sum.
    expectNear(normals[1], up);
    // The right angle: u is raised to 1e-4, weight 1e-8, direction kept.
    expectNear(normals[2], up);

    // An isolated vertex keeps its normal; sizes must match.
    std::vector<VertexNeighbor> lone(1);
    std::vector<V3> one{side};
    ASSERT_TRUE(qelMeshData::computeVerticesNormalsUsingAngle(0.5f, lone, one));
    EXPECT_EQ(one[0], side);
    std::vector<V3> two{side, side};
    EXPECT_FALSE(qelMeshData::computeVerticesNormalsUsingAngle(0.5f, lone, two));
}

TEST(MeshDataNormals, NormalSegments)
{
    std::vector<V3> segments;
    // The normal is scaled to unit length first: (0, 0, 5) with length 2 ends at z = 1 + 2 = 3,
    // not 11.
    qelMeshData::accumulateVerticesNormals(2.0f, {V3(1, 1, 1)}, {V3(0, 0, 5)}, segments);
    EXPECT_EQ(segments, std::vector<V3>({V3(1, 1, 1), V3(1, 1, 3)}));
    qelMeshData::accumulateVerticesNormals(2.0f, {V3(1, 1, 1), V3(0, 0, 0)}, {V3(0, 0, 5)}, segments);
    EXPECT_EQ(segments.size(), 2u);  // one normal for two vertices: refused

    const std::vector<V3> p{V3(0, 0, 0), V3(3, 0, 0), V3(0, 3, 0)};
    // The segment starts at the centroid, ((0 + 3 + 0) / 3, (0 + 0 + 3) / 3, 0) = (1, 1, 0).
    // Earlier segments are replaced, not appended to.
    qelMeshData::accumulateFacesNormals(0.5f, p, {Tri(0, 1, 2)}, {V3(0, 0, 4)}, segments);
    ASSERT_EQ(segments.size(), 2u);
    expectNear(segments[0], V3(1, 1, 0));
    expectNear(segments[1], V3(1, 1, 0.5f));
    qelMeshData::accumulateFacesNormals(0.5f, p, {Tri(0, 1, 7)}, {V3(0, 0, 4)}, segments);
    expectNear(segments[1], V3(1, 1, 0.5f));
}

TEST(MeshDataWinding, SecondTriangleTurnsToAgreeWithTheFirst)
{
    // Neighbours agree when they run their shared edge in opposite directions. Both triangles here
    // run 1 to 2, so the second has its first two indices swapped; a second pass finds nothing to
    // change.
    std::vector<Tri> tris{Tri(0, 1, 2), Tri(1, 2, 3)};
    EXPECT_TRUE(qelMeshData::fixWindingOrder(tris));
    EXPECT_EQ(tris, std::vector<Tri>({Tri(0, 1, 2), Tri(2, 1, 3)}));
    EXPECT_TRUE(qelMeshData::fixWindingOrder(tris));
    EXPECT_EQ(tris, std::vector<Tri>({Tri(0, 1, 2), Tri(2, 1, 3)}));

    std::vector<Tri> apart{Tri(0, 1, 2), Tri(2, 5, 6)};  // shares one index only
    EXPECT_TRUE(qelMeshData::fixWindingOrder(apart));
    EXPECT_EQ(apart[1], Tri(2, 5, 6));
    std::vector<Tri> none;
    EXPECT_FALSE(qelMeshData::fixWindingOrder(none));
}

// Whether y is x with its indices rotated (same winding), or reversed.
bool sameWinding(const Tri& x, const Tri& y)
{
    // Tries each starting corner of y: for x = (0, 1, 2) and y = (1, 2, 0) the match comes at r =
    // 2. A reversed triangle such as (1, 0, 2) matches at none and gives false.
    for (int r = 0; r < 3; ++r) {
        if (x[0] == y[r] && x[1] == y[(r + 1) % 3] && x[2] == y[(r + 2) % 3])
            return true;
    }
    return false;
}

Tri reversed(Tri t)
{
    t.reverseEdge3();
    return t;
}

TEST(MeshDataWinding, EveryPartAgreesWithItsOwnFirstTriangle)
{
    // Two grids side by side, not connected; every third triangle of each flipped,
    // and the first triangle of the second grid flipped as well.
    qeltest::MeshFixture a = qeltest::makeGrid(6, 6);
    std::vector<Tri> tris = a.fd->triangles;
    const std::size_t half = tris.size();
    const unsigned int offset = static_cast<unsigned int>(a.vd->vertices.size());
    // The bound is the old size, since the vector grows inside the loop. The sums are made before
    // emplace_back can move the storage they read from.
    for (std::size_t j = 0; j < half; ++j)
        tris.emplace_back(tris[j][0] + offset, tris[j][1] + offset, tris[j][2] + offset);
    std::vector<Tri> flipped = tris;
    for (std::size_t j = 1; j < flipped.size(); j += 3)
        flipped[j].reverseEdge3();
    // The loop flips indices 1, 4, 7 and so on. If half were one of them, the flip below would
    // undo it; here half is 72, and 72 % 3 is 0.
    ASSERT_NE(half % 3, 1u);
    flipped[half].reverseEdge3();
    std::vector<Tri> fixed = flipped;
    ASSERT_TRUE(qelMeshData::fixWindingOrder(fixed));
    // Each triangle has the winding of its part's first one, whatever rotation
    // of its indices the swaps left.
    for (std::size_t j = 0; j < half; ++j)
        EXPECT_TRUE(sameWinding(fixed[j], tris[j])) << j;
    EXPECT_EQ(fixed[half], flipped[half]);
    for (std::size_t j = half; j < tris.size(); ++j)
        EXPECT_TRUE(sameWinding(fixed[j], reversed(tris[j]))) << j;
}

// The quadratic scan of the definition: the neighbours of b are the lowest
// three other triangles holding two distinct index values of b; each part
// starts from its lowest-numbered triangle.
void referenceFixPart(std::vector<Tri>& t, std::size_t seed, std::vector<char>& visited)
{
    // Walks one part breadth first from the seed, whose own winding is taken as given. Triangles
    // are marked as they enter the queue, so none is fixed twice.
    std::deque<std::size_t> queue{seed};
    visited[seed] = 1;
    auto fix = [](Tri& c, const Tri& b) {
        auto along = [&b](unsigned int p, unsigned int q) {
            for (int i = 0; i < 3; ++i) {
                if (p == b[i] && q == b[(i + 1) % 3])
                    return true;
            }
            return false;
        };
        // Swapping two corners reverses all three edges, whichever of them matched. Each test
        // reads c as the one before left it: with b = (0, 1, 2), c = (1, 2, 3) becomes (2, 1, 3)
        // here and passes the other two unchanged.
        if (along(c[0], c[1]))
            std::swap(c[0], c[1]);
        if (along(c[1], c[2]))
            std::swap(c[0], c[1]);
        if (along(c[2], c[0]))
            std::swap(c[0], c[1]);
    };
    while (!queue.empty()) {
        const std::size_t b = queue.front();
        int found = 0;
        for (std::size_t j = 0; j < t.size() && found < 3; ++j) {
            if (j == b)
                continue;
            // Repeated values count once, so (3, 3, 4) can still be a neighbour through 3 and 4,
            // while (7, 7, 7) can never reach two and stays a part of its own.
            std::vector<unsigned int> values;
            for (int i = 0; i < 3; ++i) {
                const unsigned int v = t[b][i];
                if ((t[j][0] == v || t[j][1] == v || t[j][2] == v) &&
                    std::find(values.begin(), values.end(), v) == values.end())
                    values.push_back(v);
            }
            if (values.size() < 2)
                continue;
            // Neighbours visited before count towards the limit too. Counting new ones alone would
            // let the walk reach triangles further down the list.
            ++found;
            if (!visited[j]) {
                fix(t[j], t[b]);
                visited[j] = 1;
                queue.push_back(j);
            }
        }
        queue.pop_front();
    }
}

void referenceFixWinding(std::vector<Tri>& t)
{
    std::vector<char> visited(t.size(), 0);
    for (std::size_t seed = 0; seed < t.size(); ++seed) {
        if (!visited[seed])
            referenceFixPart(t, seed, visited);
    }
}

TEST(MeshDataWinding, EdgeIndexAgreesWithTheQuadraticScan)
{
    // A grid with random flips, repeated and degenerate triangles, a fin of
    // several triangles on one edge, and a separate part.
    qeltest::MeshFixture m = qeltest::makeGrid(12, 9);
    std::vector<Tri> tris = m.fd->triangles;
    // With the grid's own triangle, four now use the edge 0-1, which brings the limit of three
    // neighbours into play. Grid indices end at 129, so 500 to 502 and the 600 offset collide with
    // none of them.
    tris.emplace_back(0, 1, 500);
    tris.emplace_back(1, 0, 501);
    tris.emplace_back(0, 1, 502);
    tris.push_back(tris[5]);
    tris.emplace_back(3, 3, 4);
    tris.emplace_back(7, 7, 7);
    // A second part, apart from the first.
    for (std::size_t j = 0; j < 40; ++j)
        tris.emplace_back(tris[j][0] + 600, tris[j][1] + 600, tris[j][2] + 600);
    std::srand(11);
    for (Tri& t : tris) {
        if (std::rand() % 2)
            t.reverseEdge3();
    }
    std::vector<Tri> expected = tris;
    referenceFixWinding(expected);
    ASSERT_TRUE(qelMeshData::fixWindingOrder(tris));
    EXPECT_EQ(tris, expected);
}

}  // namespace

namespace {

// Edges used by exactly two triangles that both run them the same way.
int inconsistentManifoldEdges(const std::vector<Tri>& tris)
{
    // The key is the edge without direction, smaller index first; the flag tells whether the
    // triangle runs it upwards. For (0, 1, 2) and (1, 2, 3) the edge 1-2 collects true twice and
    // is inconsistent; with (2, 1, 3) the second flag is false.
    std::map<std::pair<unsigned int, unsigned int>, std::vector<bool>> uses;  // forward flags
    for (const Tri& t : tris) {
        for (int k = 0; k < 3; ++k) {
            const unsigned int a = t[k], b = t[(k + 1) % 3];
            uses[{std::min(a, b), std::max(a, b)}].push_back(a < b);
        }
    }
    int count = 0;
    for (const auto& edge : uses)
        count += edge.second.size() == 2 && edge.second[0] == edge.second[1];
    return count;
}

TEST(MeshDataWinding, EveryPartOfARealModelEndsConsistent)
{
    // Assimp's Wuson: 54 parts, consistently wound in the file.
    const std::string path = qeltest::assimpModelsDir() + "/OFF/Wuson.off";
    ASSERT_TRUE(qeltest::requireFile(path));
    QVD::qelOFFFileHandler off;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(off.execute(path.c_str()));
    testing::internal::GetCapturedStderr();
    std::vector<Tri> tris = off.getTriangles();
    ASSERT_EQ(inconsistentManifoldEdges(tris), 0);
    // This flips the first triangle of the file too, so a part may end up wound opposite to the
    // file. The result is therefore judged by its edges and not by comparison with the file's
    // triangles.
    for (std::size_t j = 0; j < tris.size(); j += 3)
        tris[j].reverseEdge3();
    // Shows that the flips did damage; without it the final zero would say nothing about the
    // repair.
    ASSERT_GT(inconsistentManifoldEdges(tris), 1000);
    ASSERT_TRUE(qelMeshData::fixWindingOrder(tris));
    EXPECT_EQ(inconsistentManifoldEdges(tris), 0);
}

}  // namespace
