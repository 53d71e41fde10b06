/*
 * Tests the merging of overlapping scans into one closed surface, from the choice of the sampling
 * grid to the finished mesh, and the stopping of long operations on request. The grid tests check
 * the bounds, sample counts and search radius. The merge tests put pieces of spheres or a cube
 * into a qelMeshList, merge them, and judge the result by closedness, distance to the known shape
 * and volume. The merger works on the picked meshes and gives back a new mesh that the caller
 * owns, or null, and leaves its sources and the list alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "VtkTestMeshes.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelMaterial.h"
#include "qel/util/qelStopRequest.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkImplimentation.h"
#include "qel/vtk/qelvtkImplicitModeller.h"

using namespace QVD;
using namespace vtktest;

namespace {

using Util = qelMeshVtkUtil;

// Every edge of the mesh is used by exactly two triangles, once in each direction.
::testing::AssertionResult closed(const qelMesh& mesh)
{
    // A mesh without triangles has no edges, so the loop below would pass it.
    if (mesh.nbFaces() == 0)
        return ::testing::AssertionFailure() << "no triangles";
    const auto edges = directedEdges(mesh);
    for (const auto& [edge, count] : edges) {
        // An edge stored as 3-7 needs a 7-3 entry, each with count 1. A missing reverse means an
        // open border, and a count of 2 means clashing windings or more than two triangles on the
        // edge.
        const auto it = edges.find({edge.second, edge.first});
        const int back = it == edges.end() ? 0 : it->second;
        if (count != 1 || back != 1)
            return ::testing::AssertionFailure() << "edge " << edge.first << "-" << edge.second << " used "
                                                 << count << " times, reversed " << back;
    }
    return ::testing::AssertionSuccess();
}

// Adds the triangles of the fixture for which keep(triangle) holds, with
// all its vertices, as a picked mesh.
template <class Keep>
qelMesh* addPart(qelMeshList& list, unsigned int id, const std::string& label, const MeshFixture& shape,
                 Keep keep)
{
    qelMesh* mesh = list.add(id, label);
    *mesh->getVertexData() = *shape.vd;
    // The predicate sees each triangle once and in index order, which the counting lambdas of the
    // cube test rely on. All vertices were copied, so the indices stay valid without renumbering.
    for (const auto& t : shape.fd->triangles)
        if (keep(t))
            mesh->getFaceData()->triangles.push_back(t);
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    return mesh;
}

// Measures at the vertices, not inside the triangles. A mesh with no vertices gives 0, so callers
// also check closed, which fails on a mesh without triangles.
double largestDistance(const qelMesh& mesh, double (*distance)(const V3&))
{
    double worst = 0.0;
    for (const V3& p : mesh.getVertexData()->vertices)
        worst = std::max(worst, distance(p));
    return worst;
}

// The core count is the extent divided by the voxel size and rounded: 10 / 0.4 = 25, 12.5 becomes
// 13 and 6.25 becomes 6. One padding sample on each side then gives 27, 15 and 8.
TEST(qelMeshVtkMergeTest, GridFollowsTheVoxelSizeWithPadding)
{
    struct Case
    {
        double bounds[6];
        double voxel;
        int core[3];
        int dims[3];
    };
    const Case cases[] = {
        {{0, 10, 0, 5, 0, 2.5}, 0.4, {25, 13, 6}, {27, 15, 8}},
        {{0, 10, 0, 5, 3, 3}, 0.4, {25, 13, 0}, {27, 15, 4}},  // flat: two samples around it, plus padding
    };
    for (const Case& c : cases) {
        Util::MergerGrid g;
        ASSERT_TRUE(Util::volumetricMergerGrid(c.bounds, c.voxel, g));
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(g.coreDimensions[a], c.core[a]) << a;
            EXPECT_EQ(g.dimensions[a], c.dims[a]) << a;
            const double spacing = (g.bounds[2 * a + 1] - g.bounds[2 * a]) / (g.dimensions[a] - 1);
            // The padding has to reach clearly past the input on both sides, so that the surface
            // can close inside the grid.
            EXPECT_LT(g.bounds[2 * a], c.bounds[2 * a] - 0.5 * spacing) << a;
            EXPECT_GT(g.bounds[2 * a + 1], c.bounds[2 * a + 1] + 0.5 * spacing) << a;
        }
    }
    // The extent 12.5 voxels rounds up; the samples keep its ends on grid planes.
    Util::MergerGrid g;
    const double b[6] = {0, 10, 0, 5, 0, 2.5};
    ASSERT_TRUE(Util::volumetricMergerGrid(b, 0.4, g));
    // The 25 core samples over 10 units lie 10 / 24 apart, a little more than the voxel size of
    // 0.4, and the padding adds one such step at each end.
    EXPECT_DOUBLE_EQ(g.bounds[0], -10.0 / 24);
    EXPECT_DOUBLE_EQ(g.bounds[1], 10 + 10.0 / 24);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The value 1e-300 is positive and finite, but it would ask for far more samples than can be
    // held.
    for (double voxel : {0.0, -1.0, nan, inf, 1e-300})
        EXPECT_FALSE(Util::volumetricMergerGrid(b, voxel, g)) << voxel;
    const double huge[6] = {0, 1000, 0, 1000, 0, 1000};
    EXPECT_FALSE(Util::volumetricMergerGrid(huge, 1.0, g));  // 10^9 samples
}

TEST(qelMeshVtkMergeTest, SearchRadiusIsTheDistanceGiven)
{
    // Bounds of 10 x 4 x 2: the modeller's radius is the user's distance,
    // where a fraction of the diagonal would give 0.89 of it.
    const double b[6] = {0, 10, 0, 4, 0, 2};
    Util::MergerGrid g;
    ASSERT_TRUE(Util::volumetricMergerGrid(b, 0.5, g));
    for (double distance : {1.0, 0.3}) {
        auto modeller = vtkSmartPointer<qelvtkImplicitModeller>::New();
        modeller->SetModelBounds(g.bounds);
        modeller->SetSampleDimensions(g.dimensions);
        // The modeller takes its distance as a fraction of the model's size. Reading the radius
        // back shows that the grid divides by the same size the modeller multiplies by.
        modeller->SetMaximumDistance(g.distanceFraction(distance));
        // The bounds are already padded, so the modeller must not widen them again.
        modeller->AdjustBoundsOff();
        EXPECT_NEAR(modeller->ComputeModelBounds(), distance, 1e-12);
    }
}

TEST(qelMeshVtkMergeTest, OverlappingHemispheresBecomeOneClosedSphere)
{
    const MeshFixture sphere = makeUvSphere(40, 80, 10.0f);
    qelMeshList list;
    const auto& v = sphere.vd->vertices;
    // One corner past the limit is enough to keep a triangle, so the two parts overlap in a band
    // from about z = -1.5 to 1.5 and each is open at its far side.
    auto upper = [&](const Tri& t) {
        return v[t.V1()].z > -1.5f || v[t.V2()].z > -1.5f || v[t.V3()].z > -1.5f;
    };
    auto lower = [&](const Tri& t) { return v[t.V1()].z < 1.5f || v[t.V2()].z < 1.5f || v[t.V3()].z < 1.5f; };
    qelMesh* a = addPart(list, 4, "scanA", sphere, upper);
    qelMesh* b = addPart(list, 2, "scanB", sphere, lower);
    ASSERT_GT(boundaryEdges(*a), 0);
    const auto aBefore = a->getVertexData()->vertices;

    std::unique_ptr<qelMesh> merged(qelVtkImplimentation::getByVolumetricMeshMerger(&list, 0.4, 1.0));
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(closed(*merged));
    const double worst =
        largestDistance(*merged, [](const V3& p) { return std::fabs(double(p.length()) - 10.0); });
    // A shell set off by the search distance of 1.0 would fail here, as the vertices must lie
    // within one voxel of radius 10.
    EXPECT_LT(worst, 0.4);
    EXPECT_EQ(merged->getLabel(), "merged_scanA");
    // One above scanA's 4, which is also the highest id in the list.
    EXPECT_EQ(merged->getId(), 5u);
    EXPECT_TRUE(merged->isPicked());
    EXPECT_TRUE(merged->getVertexData()->colors.empty());
    EXPECT_FALSE(merged->getMaterial()->isPerVertexColorEnabled());
    EXPECT_EQ(merged->getVertexData()->normals.size(), merged->nbVertices());
    EXPECT_EQ(merged->getFaceData()->faceNormals.size(), merged->nbFaces());
    EXPECT_GT(merged->getSurfaceArea(), 0.95f * 4 * 3.14159f * 100);
    // Outward windings: a positive volume.
    EXPECT_NEAR(merged->getSurfaceVolume(), 4.0 / 3 * 3.14159 * 1000, 0.05 * 4.0 / 3 * 3.14159 * 1000);
    // The sources stay as they were.
    EXPECT_EQ(list.getSize(), 2u);
    EXPECT_TRUE(sameValues(a->getVertexData()->vertices, aBefore, 3));
    EXPECT_TRUE(b->isPicked());
}

double cubeDistance(const V3& p)
{
    // Distance to the surface of [0, 4]^3 from a point near it.
    double outside = 0.0, inside = 4.0;
    // Outside, the excess on each axis adds up by Pythagoras: (7, 8, 2) gives sqrt(9 + 16) = 5.
    // Inside, the nearest face counts: (1, 2, 2) gives 1.
    for (int a = 0; a < 3; ++a) {
        const double c = p[a];
        const double d = std::max(0.0 - c, c - 4.0);
        outside += std::max(d, 0.0) * std::max(d, 0.0);
        inside = std::min(inside, std::min(c, 4.0 - c));
    }
    return outside > 0.0 ? std::sqrt(outside) : inside;
}

TEST(qelMeshVtkMergeTest, CubeFacesOnGridPlanesLeaveNoHoles)
{
    // Extent 4 at voxel 0.5: 8 samples spanning [0, 4], so every face lies on
    // a grid plane and its samples are exactly 0.
    const MeshFixture cube = qeltest::makeCube(4.0f);
    qelMeshList list;
    // The cube's 12 triangles are dealt out six to each mesh, so neither part is closed by itself.
    // The counters are captured by reference and live out here because the predicate is passed by
    // value.
    int n = 0;
    addPart(list, 1, "low", cube, [&](const Tri&) { return n++ < 6; });
    int m = 0;
    addPart(list, 2, "high", cube, [&](const Tri&) { return m++ >= 6; });
    std::unique_ptr<qelMesh> merged(qelVtkImplimentation::getByVolumetricMeshMerger(&list, 0.5, 1.0));
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(closed(*merged));
    // With 8 samples over a length of 4 the spacing is 4 / 7, so vertices may be off by less than
    // one grid step.
    EXPECT_LT(largestDistance(*merged, cubeDistance), 4.0 / 7);
    EXPECT_NEAR(merged->getSurfaceVolume(), 64.0, 64.0 * 0.15);
}

TEST(qelMeshVtkMergeTest, OfSeparatePiecesTheLargerStays)
{
    const MeshFixture big = makeUvSphere(20, 40, 5.0f);
    MeshFixture small = makeUvSphere(10, 20, 2.0f);
    // The small sphere now starts at x = 18, far beyond the big one's 5 plus the search distance,
    // so the two cannot grow together. It is also added first, so keeping the first piece found
    // would fail.
    for (V3& p : small.vd->vertices)
        p.x += 20.0f;
    qelMeshList list;
    addPart(list, 1, "small", small, [](const Tri&) { return true; });
    addPart(list, 2, "big", big, [](const Tri&) { return true; });
    std::unique_ptr<qelMesh> merged(qelVtkImplimentation::getByVolumetricMeshMerger(&list, 0.4, 1.0));
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(closed(*merged));
    EXPECT_LT(largestDistance(*merged, [](const V3& p) { return std::fabs(double(p.length()) - 5.0); }), 0.4);
}

TEST(qelMeshVtkMergeTest, BadInputGivesNullAndChangesNothing)
{
    const MeshFixture sphere = makeUvSphere(8, 12, 3.0f);
    qelMeshList list;
    addPart(list, 1, "a", sphere, [](const Tri&) { return true; });
    EXPECT_EQ(qelVtkImplimentation::getByVolumetricMeshMerger(&list, 0.4, 1.0), nullptr);  // one mesh
    EXPECT_EQ(qelVtkImplimentation::getByVolumetricMeshMerger(nullptr, 0.4, 1.0), nullptr);
    qelMesh* b = addPart(list, 2, "b", sphere, [](const Tri&) { return true; });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double voxel, distance;
    };
    // The voxel size 1e-6 is a usable number, but this sphere about 6 wide would need some 6
    // million samples per axis. The other cases are zero, negative or not finite.
    for (const Case& c : {Case{0, 1}, Case{-0.4, 1}, Case{nan, 1}, Case{inf, 1}, Case{1e-6, 1}, Case{0.4, 0},
                          Case{0.4, nan}, Case{0.4, -1}})
        EXPECT_EQ(qelVtkImplimentation::getByVolumetricMeshMerger(&list, c.voxel, c.distance), nullptr)
            << c.voxel << " " << c.distance;
    // Both sizes are good in the next call. It must fail because no mesh is picked, although two
    // are in the list.
    list.setPickedFlag(false);
    EXPECT_EQ(qelVtkImplimentation::getByVolumetricMeshMerger(&list, 0.4, 1.0), nullptr);
    EXPECT_EQ(list.getSize(), 2u);
    EXPECT_FALSE(b->isBuffersUpdateNeeded());
}

}  // namespace

TEST(qelMeshVtkMergeTest, AStopRequestEndsMergingAndRegistrationWithTheirFailureAndNothingChanged)
{
    const MeshFixture sphere = makeUvSphere(40, 80, 10.0f);
    qelMeshList list;
    auto all = [](const Tri&) { return true; };
    qelMesh* a = addPart(list, 1, "scanA", sphere, all);
    qelMesh* b = addPart(list, 2, "scanB", sphere, all);
    // The shift gives registration something to correct and the distance at the end a value other
    // than 0.
    for (V3& p : b->getVertexData()->vertices)
        p = p + V3(0.3f, 0.0f, 0.0f);
    const auto aBefore = a->getVertexData()->vertices;
    const auto bBefore = b->getVertexData()->vertices;

    auto stop = std::make_shared<std::atomic<bool>>(false);
    // The scope ties the flag to the work done while it lives, so it has to stay in place to the
    // end of the test.
    const qelStopRequest::Scope scope(stop);
    // Unraised, the scope changes nothing: both operations do their work.
    std::unique_ptr<qelMesh> merged(qelVtkImplimentation::getByVolumetricMeshMerger(&list, 0.5, 1.5));
    EXPECT_NE(merged, nullptr);

    *stop = true;
    const struct
    {
        const char* operation;
        std::function<bool()> run;
    } cases[] = {
        {"merging",
         [&] {
             // The smart pointer frees the mesh if one does come back. The arguments match the
             // successful merge above, so a null here is due to the raised flag.
             return std::unique_ptr<qelMesh>(
                        qelVtkImplimentation::getByVolumetricMeshMerger(&list, 0.5, 1.5)) != nullptr;
         }},
        {"fine registration",
         [&] { return qelMeshVtkUtil::registerMeshes(&list, 2, 20, 2.0, 0.01, 1e-6, 1e-4); }},
        {"hole filling", [&] { return qelMeshVtkUtil::meshFillHolesFilter(a, 100.0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_FALSE(c.run());
        EXPECT_EQ(a->getVertexData()->vertices, aBefore);
        EXPECT_EQ(b->getVertexData()->vertices, bBefore);
    }
    // The flag is still raised, and -1 can be told apart from a real distance, which is never
    // negative.
    EXPECT_EQ(qelMeshVtkUtil::medianSurfaceDistance(b, {a}), -1.0);
    *stop = false;
    // With the flag lowered the same scope lets work through again. Moving a sphere 0.3 along x
    // shifts a surface point by 0.3 times the x part of its normal, so the median lies between 0
    // and 0.3. The test accepts 0.192 give or take 0.15.
    EXPECT_NEAR(qelMeshVtkUtil::medianSurfaceDistance(b, {a}), 0.3 * 0.64, 0.15);
}
