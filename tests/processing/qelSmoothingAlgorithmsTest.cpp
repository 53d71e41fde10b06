/*
 * Checks the smoothing routines on small grids and hand-built meshes. A Smoothable first derives
 * vertex neighbours from the triangles, then border flags from those neighbours, and the routines
 * move the vertex positions in place. Expected values are worked out by hand or recomputed from a
 * copy of the positions taken before the call. A recurring point is that new positions depend on
 * the old ones only, never on vertices already moved in the same step. The last test pins that
 * inconsistent tables leave the mesh untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "qel/meshdata/qelMeshData.h"
#include "qel/processing/qelSmoothingAlgorithms.h"
#include "support/MeshFixtures.h"

namespace {

using qeltest::expectNear;
using qeltest::MeshFixture;
using qeltest::Tri;
using qeltest::V3;
using QVD::qelMeshData;
using QVD::qelSmoothingAlgorithms;
using QVD::VertexNeighbor;

// A grid with its neighbour sets, face normals and border flags.
struct Smoothable
{
    // Holds its vertex and face data by pointer, so a copied fixture refers to the same positions
    // until its vd is replaced.
    MeshFixture m;
    std::vector<VertexNeighbor> neighbors;
    // One flag per vertex, non-zero on the border; filled together with the face neighbours.
    std::vector<unsigned char> border;
    // One +z normal per triangle. They are not recomputed when a test moves vertices.
    std::vector<V3> faceNormals;

    explicit Smoothable(MeshFixture mesh) : m(std::move(mesh))
    {
        // Must come first: the face neighbours and the border flags below are built from this
        // table.
        EXPECT_TRUE(qelMeshData::accumulateVertexNeighbors(static_cast<unsigned int>(m.vd->vertices.size()),
                                                           m.fd->triangles, neighbors, true, true));
        std::vector<QVD::FaceNeighbor> faces;
        EXPECT_TRUE(qelMeshData::accumulateFaceNeighbors(m.fd->triangles, neighbors, faces, border));
        faceNormals.assign(m.fd->triangles.size(), V3(0, 0, 1));
    }
    std::vector<V3>& p() { return m.vd->vertices; }
};

// Interior vertex (2, 2) of a 4 x 4 grid.
constexpr unsigned int kCentre = 2 * 5 + 2;

TEST(SmoothingAlgorithms, LaplacianLeavesSymmetricInteriorVertexAndMovesToNeighbourMean)
{
    Smoothable s(qeltest::makeGrid(4, 4));
    s.p()[kCentre].z = 1.0f;
    const std::vector<V3> before = s.p();
    qelSmoothingAlgorithms::basicLaplacianSmoothing(s.p(), s.m.fd->triangles, s.neighbors, s.border, false);
    // The lifted vertex goes to the mean of its six flat neighbours.
    expectNear(s.p()[kCentre], V3(2, 2, 0));
    // Each neighbour of it rises by 1 / (its neighbour count).
    for (unsigned int v : s.neighbors[kCentre].vertices) {
        EXPECT_NEAR(s.p()[v].z, 1.0f / float(s.neighbors[v].vertices.size()), 1e-6f);
    }
    // A symmetric interior vertex away from the bump stays in place.
    EXPECT_EQ(s.p()[1 * 5 + 3].x, before[1 * 5 + 3].x);
    EXPECT_EQ(s.p()[1 * 5 + 3].y, before[1 * 5 + 3].y);
}

TEST(SmoothingAlgorithms, KeepBorderHoldsFlaggedVerticesOnlyWhenFlagsAreGiven)
{
    Smoothable held(qeltest::makeGrid(3, 3));
    qelSmoothingAlgorithms::basicLaplacianSmoothing(held.p(), held.m.fd->triangles, held.neighbors,
                                                    held.border, true);
    // Vertex 0 is a corner of the grid and would be pulled inwards if it were not held.
    EXPECT_EQ(held.p()[0].x, 0.0f);
    EXPECT_EQ(held.p()[0].y, 0.0f);

    Smoothable free(qeltest::makeGrid(3, 3));
    qelSmoothingAlgorithms::basicLaplacianSmoothing(free.p(), free.m.fd->triangles, free.neighbors, {}, true);
    // An empty flag list means that no vertex is held, even with the last argument true. The
    // corner's neighbours all lie at larger x or y, so it moves that way.
    EXPECT_GT(free.p()[0].x + free.p()[0].y, 0.0f);
}

TEST(SmoothingAlgorithms, VertexWithoutNeighboursStays)
{
    Smoothable s(qeltest::makeGrid(1, 1));
    s.p().emplace_back(9, 9, 9);
    // The neighbour table and the flags must grow with the vertices, since tables of another
    // length are refused.
    s.neighbors.emplace_back();
    s.border.push_back(0);
    qelSmoothingAlgorithms::basicLaplacianSmoothing(s.p(), s.m.fd->triangles, s.neighbors, s.border, false);
    // The mean of no neighbours would divide by zero; the vertex, index 4 after the four of the
    // grid, is skipped.
    EXPECT_EQ(s.p()[4], V3(9, 9, 9));
}

TEST(SmoothingAlgorithms, TaubinWithLambdaOneAndMuZeroEqualsLaplacian)
{
    Smoothable a(qeltest::makeGrid(4, 3));
    qeltest::jitter(a.p(), 0.4f);
    Smoothable b(a.m);
    // Copying the fixture shares the vertex data, so b needs its own. This has to happen before a
    // is smoothed, or b would start from the result.
    b.m.vd = std::make_shared<QVD::VertexData>(*a.m.vd);
    qelSmoothingAlgorithms::basicLaplacianSmoothing(a.p(), a.m.fd->triangles, a.neighbors, a.border, false);
    // With lambda 1 the first step is p + 1 * (mean - p) = mean, and with mu 0 the second adds
    // nothing.
    qelSmoothingAlgorithms::taubinSmoothing(b.neighbors, b.border, b.p(), 1.0f, 0.0f, false);
    for (std::size_t i = 0; i < a.p().size(); ++i)
        expectNear(a.p()[i], b.p()[i]);
}

TEST(SmoothingAlgorithms, TaubinStepsUseThePositionsOfTheStepBefore)
{
    // On a line 0 - 1 - 2 the middle vertex is moved, then moved back by mu.
    std::vector<V3> p{V3(0, 0, 0), V3(1, 1, 0), V3(2, 0, 0)};
    std::vector<VertexNeighbor> n(3);
    n[0].vertices = {1};
    n[1].vertices = {0, 2};
    n[2].vertices = {1};
    // Updating in place would show in the first step: vertex 1 would average the moved (0.5, 0.5)
    // with (2, 0) and land at x = 1.125 instead of 1.
    qelSmoothingAlgorithms::taubinSmoothing(n, {}, p, 0.5f, -0.5f, false);
    // Shrink: 0 -> (0.5, 0.5), 1 -> (1, 0.5), 2 -> (1.5, 0.5).
    // Inflate by -0.5 from those: 0 -> (0.25, 0.5), 1 -> (1, 0.5), 2 -> (1.75, 0.5).
    expectNear(p[0], V3(0.25f, 0.5f, 0));
    expectNear(p[1], V3(1.0f, 0.5f, 0));
    expectNear(p[2], V3(1.75f, 0.5f, 0));
}

TEST(SmoothingAlgorithms, FujiwaraKeepsBorderAndDoesNotDependOnVertexOrder)
{
    Smoothable s(qeltest::makeGrid(4, 4));
    qeltest::jitter(s.p(), 0.3f);
    const std::vector<V3> before = s.p();

    // Expected move of one interior vertex, from its directed edges.
    V3 d;
    float w = 0;
    for (const Tri& t : s.m.fd->triangles) {
        for (int k = 0; k < 3; ++k) {
            const unsigned int from = t[k], to = t[(k + 1) % 3];
            const V3 e = before[to] - before[from];
            if (from == kCentre) {
                // d sums the vectors from the centre to its neighbours and w their lengths. An
                // edge inside the mesh is met once from each of its two triangles, which doubles
                // both sums and leaves d / w as it is.
                d += e;
                w += e.length();
            }
            if (to == kCentre) {
                // This edge points at the centre, so it is subtracted to count as pointing away
                // from it.
                d -= e;
                w += e.length();
            }
        }
    }
    qelSmoothingAlgorithms::fujiwaraSmoothing(s.m.fd->triangles, s.border, s.p(), 0.5f, true);
    // The step factor 0.5 scales the summed edges divided by the summed lengths.
    expectNear(s.p()[kCentre], before[kCentre] + d * (0.5f / w));
    for (std::size_t i = 0; i < s.border.size(); ++i) {
        if (s.border[i]) {
            EXPECT_EQ(s.p()[i], before[i]) << i;
        }
    }

    // The same mesh with its vertices numbered backwards gives the same positions.
    const std::size_t n = before.size();
    // Old vertex i becomes n - 1 - i; positions, triangle indices and border flags all have to be
    // renumbered alike. The corner order within each triangle is kept, so the winding does not
    // change.
    std::vector<V3> reversed(before.rbegin(), before.rend());
    std::vector<Tri> tris;
    for (const Tri& t : s.m.fd->triangles)
        tris.emplace_back(unsigned(n - 1 - t[0]), unsigned(n - 1 - t[1]), unsigned(n - 1 - t[2]));
    std::vector<unsigned char> border(s.border.rbegin(), s.border.rend());
    qelSmoothingAlgorithms::fujiwaraSmoothing(tris, border, reversed, 0.5f, true);
    for (std::size_t i = 0; i < n; ++i)
        expectNear(reversed[n - 1 - i], s.p()[i], 1e-6f);
}

TEST(SmoothingAlgorithms, AlexanderBelyaevLeavesAPlanarMeshInPlace)
{
    Smoothable s(qeltest::makeGrid(3, 3));
    qeltest::jitter(s.p(), 0.3f);
    // Only the jitter within the plane remains, which makes the grid uneven but still matches the
    // +z normals.
    for (V3& v : s.p())
        v.z = 0.0f;
    const std::vector<V3> before = s.p();
    qelSmoothingAlgorithms::alexanderBelyaevSmoothing(s.m.fd->triangles, s.neighbors, s.border, s.p(),
                                                      s.faceNormals, 3, 3, 30.0f, false);
    for (std::size_t i = 0; i < before.size(); ++i)
        expectNear(s.p()[i], before[i], 1e-6f);
}

TEST(SmoothingAlgorithms, DeformationPullsARaisedVertexOntoTheFacePlanes)
{
    Smoothable s(qeltest::makeGrid(4, 4));
    s.p()[kCentre].z = 0.6f;
    // The normals stay those of the flat grid: every plane is z = centroid z.
    qelSmoothingAlgorithms::deformMeshUsingModifiedNormals(s.m.fd->triangles, s.neighbors, s.faceNormals,
                                                           s.border, s.p(), false);
    // Each incident centroid has z = 0.2, so the vertex lands at 0.2.
    EXPECT_NEAR(s.p()[kCentre].z, 0.2f, 1e-6f);
}

TEST(SmoothingAlgorithms, NormalFilterWeighsFacesWithinTheThreshold)
{
    // Two triangles sharing the edge 1-2, folded by 45 degrees.
    std::vector<V3> p{V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(1, 1, 1)};
    std::vector<Tri> tris{Tri(0, 1, 2), Tri(1, 3, 2)};
    std::vector<VertexNeighbor> n;
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(4, tris, n, true, true));
    const V3 n0(0, 0, 1);
    const V3 n1 = V3(-1, -1, 1).getNormalize();
    const float m = n0.dot(n1);  // cos of the fold, 0.577
    // Threshold 0.5: triangle 0 meets itself three times and triangle 1 twice.
    std::vector<V3> normals{n0, n1};
    qelSmoothingAlgorithms::computeFaceNormalByAngleThreshold(tris, n, normals, 0.5f);
    // The weight is (cosine - threshold) squared: 0.5 * 0.5 = 0.25 for the triangle itself and
    // about 0.006 for the other. Faces are gathered through the three corners, so triangle 0 is
    // met at each of them and triangle 1 at the shared vertices 1 and 2.
    const V3 expected = (n0 * (3 * 0.25f) + n1 * (2 * (m - 0.5f) * (m - 0.5f))).getNormalize();
    expectNear(normals[0], expected);
    // Threshold 0.9 (about 26 degrees): only triangle 0 itself counts.
    normals = {n0, n1};
    qelSmoothingAlgorithms::computeFaceNormalByAngleThreshold(tris, n, normals, 0.9f);
    // The threshold is a cosine, not an angle: 0.577 is below 0.9, so triangle 1 gets no weight.
    expectNear(normals[0], n0);
}

TEST(SmoothingAlgorithms, MismatchedInputsAreRefused)
{
    Smoothable s(qeltest::makeGrid(2, 2));
    // On an uneven mesh a run that was not refused would move vertices visibly.
    qeltest::jitter(s.p(), 0.3f);
    const std::vector<V3> before = s.p();
    // Compares exactly with the starting positions. As no call may change them, the same mesh
    // serves for every case below.
    auto unchanged = [&] { return s.p() == before; };

    std::vector<VertexNeighbor> shortTable(s.neighbors.begin(), s.neighbors.end() - 1);
    qelSmoothingAlgorithms::basicLaplacianSmoothing(s.p(), s.m.fd->triangles, shortTable, s.border, false);
    EXPECT_TRUE(unchanged());
    qelSmoothingAlgorithms::taubinSmoothing(shortTable, s.border, s.p(), 0.5f, -0.5f, false);
    EXPECT_TRUE(unchanged());

    // A flag list that is one short is refused, unlike the empty list, which is accepted as no
    // flags.
    std::vector<unsigned char> shortFlags(s.border.begin(), s.border.end() - 1);
    qelSmoothingAlgorithms::basicLaplacianSmoothing(s.p(), s.m.fd->triangles, s.neighbors, shortFlags, true);
    EXPECT_TRUE(unchanged());
    qelSmoothingAlgorithms::fujiwaraSmoothing(s.m.fd->triangles, shortFlags, s.p(), 0.5f, true);
    EXPECT_TRUE(unchanged());

    std::vector<VertexNeighbor> stale = s.neighbors;
    // The table has the right length, but this neighbour index is far past the nine vertices, so
    // the contents need checking too.
    stale[0].vertices.insert(1000);
    qelSmoothingAlgorithms::basicLaplacianSmoothing(s.p(), s.m.fd->triangles, stale, s.border, false);
    EXPECT_TRUE(unchanged());

    std::vector<Tri> outOfRange = s.m.fd->triangles;
    // The bad index sits in the last triangle; a check made while moving would come too late to
    // leave the mesh unchanged.
    outOfRange.back() = Tri(0, 1, 99);
    qelSmoothingAlgorithms::fujiwaraSmoothing(outOfRange, s.border, s.p(), 0.5f, false);
    EXPECT_TRUE(unchanged());

    std::vector<V3> fewNormals(s.faceNormals.begin(), s.faceNormals.end() - 1);
    qelSmoothingAlgorithms::alexanderBelyaevSmoothing(s.m.fd->triangles, s.neighbors, s.border, s.p(),
                                                      fewNormals, 2, 2, 30.0f, false);
    EXPECT_TRUE(unchanged());
    // The normals are an in-out argument and must not be resized or refilled by a refused call.
    EXPECT_EQ(fewNormals.size(), s.faceNormals.size() - 1);
}

}  // namespace
