/*
 * Runs the mesh filters that work on a whole qelMeshList and checks which meshes they touch and
 * what they leave behind. A filter changes the picked meshes, flags their buffers for updating and
 * returns true if at least one of them succeeded; unpicked meshes must come through unchanged.
 * Most tests therefore hold a picked mesh next to an identical unpicked one and compare the two
 * afterwards. Remeshing also creates GL buffers, so its tests run in a fixture that supplies a
 * context.
 */
#include <gtest/gtest.h>

#include "VtkTestMeshes.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelBufferObjects.h"
#include "qel/vtk/qelVtkImplimentation.h"
#include "support/GLContextFixture.h"

using namespace QVD;
using namespace vtktest;

namespace {

using Impl = qelVtkImplimentation;

// A picked mesh and an unpicked copy of it, in that order.
struct TwoMeshes
{
    qelMeshList list;
    qelMesh* picked = nullptr;
    qelMesh* unpicked = nullptr;

    explicit TwoMeshes(const MeshFixture& shape)
    {
        // Meshes come out of add() picked, so only the second one needs its flag changed.
        picked = list.add(1, "picked");
        unpicked = list.add(2, "unpicked");
        // The contents are copied into each mesh, so a filter working on one cannot alter the
        // other through shared arrays.
        for (qelMesh* m : {picked, unpicked}) {
            *m->getVertexData() = *shape.vd;
            *m->getFaceData() = *shape.fd;
        }
        unpicked->setPicked(false);
    }
};

MeshFixture holedSphere()
{
    MeshFixture m = makeUvSphere(12, 16);
    // Takes out triangles 40 and 41; the end of the range is not included. Without the gap hole
    // filling would have nothing to add, and the check for a change would fail.
    m.fd->triangles.erase(m.fd->triangles.begin() + 40, m.fd->triangles.begin() + 42);
    return m;
}

TEST(qelVtkImplimentationTest, PickedMeshesChangeAndFlagTheirBuffers)
{
    // The mask depends on the kind of filter: those that rebuild the mesh report 507, the two
    // smoothers 3 and the winding filter 258.
    struct Case
    {
        const char* name;
        bool (*run)(qelMeshList*);
        int mask;
    };
    const Case cases[] = {
        {"DecimatePro", [](qelMeshList* l) { return Impl::meshDecimatePro(l, 50, 45); }, 507},
        {"quadric clustering",
         [](qelMeshList* l) { return Impl::meshDecimateQuadricClustering(l, 8, 8, 8, 45); }, 507},
        {"quadric decimation", [](qelMeshList* l) { return Impl::meshDecimateQuadric(l, 50); }, 507},
        {"hole filling", [](qelMeshList* l) { return Impl::meshFillHolesFilter(l, 1e3); }, 507},
        {"Loop subdivision", [](qelMeshList* l) { return Impl::meshSubdivisionFilter(l, Impl::Loop, 1); },
         507},
        {"Laplacian",
         [](qelMeshList* l) { return Impl::meshBasicLaplacianSmoothingFilter(l, 20, 45, 15, 0.3); }, 3},
        {"windowed sinc",
         [](qelMeshList* l) { return Impl::meshWindowedSincSmoothingFilter(l, 20, 45, 15, 0.1); }, 3},
        {"winding", [](qelMeshList* l) { return Impl::meshFixWindingOrder(l); }, 258},
    };
    for (const Case& c : cases) {
        // New meshes for every filter, since each one alters its input and leaves the update flag
        // set.
        TwoMeshes two(holedSphere());
        two.picked->setEnabled(true);
        const auto before = two.picked->getVertexData()->vertices;
        const std::uint64_t facesBefore = two.picked->nbFaces();
        ASSERT_TRUE(c.run(&two.list)) << c.name;

        EXPECT_TRUE(two.picked->isBuffersUpdateNeeded()) << c.name;
        EXPECT_EQ(two.picked->getUpdateMask(), c.mask) << c.name;
        EXPECT_TRUE(two.picked->isEnabled()) << c.name;
        const auto& v = *two.picked->getVertexData();
        EXPECT_EQ(v.normals.size(), v.vertices.size()) << c.name;
        EXPECT_EQ(two.picked->getFaceData()->faceNormals.size(), two.picked->nbFaces()) << c.name;
        // A sphere whose triangles already agree in winding may come back the same, so no change
        // is demanded of that filter. For the others either sign is enough: smoothing moves
        // vertices, while filling a hole can add faces on existing ones.
        if (c.mask != 258) {
            EXPECT_TRUE(!sameValues(v.vertices, before, 3) || two.picked->nbFaces() != facesBefore) << c.name;
        }
        EXPECT_FALSE(two.unpicked->isBuffersUpdateNeeded()) << c.name;
        EXPECT_TRUE(sameValues(two.unpicked->getVertexData()->vertices, before, 3)) << c.name;
        // The fixture carries no face normals, so any found here would mean that the filter had
        // worked on the unpicked mesh too.
        EXPECT_TRUE(two.unpicked->getFaceData()->faceNormals.empty()) << c.name;
    }
}

TEST(qelVtkImplimentationTest, TheEnabledFlagComesBack)
{
    TwoMeshes two(holedSphere());
    // The test above covers a mesh that was enabled. Starting from false shows that the old value
    // is restored, not simply set to true.
    two.picked->setEnabled(false);
    ASSERT_TRUE(Impl::meshDecimatePro(&two.list, 30, 45));
    EXPECT_FALSE(two.picked->isEnabled());
}

TEST(qelVtkImplimentationTest, FalseWhenNoPickedMeshSucceeds)
{
    EXPECT_FALSE(Impl::meshDecimatePro(nullptr, 50, 45));
    EXPECT_FALSE(Impl::meshFixWindingOrder(nullptr));

    TwoMeshes nonePicked(holedSphere());
    nonePicked.picked->setPicked(false);
    EXPECT_FALSE(Impl::meshFillHolesFilter(&nonePicked.list, 10));

    TwoMeshes emptyPicked(holedSphere());
    // A mesh that is picked but empty counts as a failure, and its buffers must not be flagged.
    emptyPicked.picked->clearData();
    EXPECT_FALSE(Impl::meshDecimateQuadric(&emptyPicked.list, 50));
    EXPECT_FALSE(emptyPicked.picked->isBuffersUpdateNeeded());
}

TEST(qelVtkImplimentationTest, SubdivisionIsTrueWhenAnyPickedMeshSucceeded)
{
    qelMeshList list;
    // The good mesh comes first and the empty one last, so a result taken from the last mesh alone
    // would be false.
    qelMesh* good = list.add(1, "good");
    *good->getVertexData() = *qeltest::makeCube(1.0f).vd;
    *good->getFaceData() = *qeltest::makeCube(1.0f).fd;
    list.add(2, "empty, picked, last");
    EXPECT_TRUE(Impl::meshSubdivisionFilter(&list, Impl::Linear, 1));
    // One linear step splits each triangle into four, which turns the cube's 12 into 48. The same
    // number after the next call shows that an unknown algorithm is refused before the mesh is
    // touched.
    EXPECT_EQ(good->nbFaces(), 48u);

    EXPECT_FALSE(Impl::meshSubdivisionFilter(&list, static_cast<Impl::MeshSubdivisionAlgo>(3), 1));
    EXPECT_EQ(good->nbFaces(), 48u);
}

class qelVtkImplimentationGLTest : public qeltest::GLContextFixture
{};

TEST_F(qelVtkImplimentationGLTest, RemeshingDrawsTrianglesWithLightAndItsOwnBuffers)
{
    MeshFixture grid = qeltest::makeGrid(6, 4);
    TwoMeshes two(grid);
    // Set to the opposite of what remeshing should leave, so that the checks below cannot pass on
    // untouched settings.
    two.picked->getGLProperty().setRenderMode(qelGLProperty::RenderPoints);
    two.picked->getGLProperty().setLightingEnabled(false);
    ASSERT_TRUE(Impl::remeshDelaunay2D(&two.list, 0.0, 0.0));
    // Each of the 6 by 4 cells gives two triangles, 48 in all.
    EXPECT_EQ(two.picked->nbFaces(), 2u * 6u * 4u);
    EXPECT_EQ(two.picked->getGLProperty().getRenderMode(), qelGLProperty::RenderTriangles);
    EXPECT_TRUE(two.picked->getGLProperty().isLightingEnabled());
    EXPECT_TRUE(two.picked->getVbo()->slot(GLModes::Vertex).isCreated());
    EXPECT_TRUE(two.picked->getVbo()->slot(GLModes::Index).isCreated());
    EXPECT_EQ(two.picked->getVertexData()->normals.size(), two.picked->nbVertices());
    EXPECT_EQ(two.unpicked->getGLProperty().getRenderMode(), qelGLProperty::RenderTriangles);
}

TEST_F(qelVtkImplimentationGLTest, AFailedRemeshingLeavesTheMeshWhole)
{
    MeshFixture line;
    for (int i = 0; i < 6; ++i) {
        // All points lie on the line y = 2x, and no triangle with an area can be made from them,
        // so the triangulation has to fail.
        line.vd->vertices.emplace_back(float(i), 2.0f * float(i), 0.0f);
        line.vd->normals.emplace_back(0.0f, 0.0f, 1.0f);
    }
    // One flat triangle with its normal stands for the old contents. It must survive, which means
    // that the old faces may be replaced only once the new ones exist.
    line.fd->triangles = {Tri(0, 1, 5)};
    line.fd->faceNormals = {V3(0, 0, 1)};
    TwoMeshes two(line);
    EXPECT_FALSE(Impl::remeshDelaunay2D(&two.list, 0.0, 0.0));
    EXPECT_EQ(two.picked->nbFaces(), 1u);
    EXPECT_EQ(two.picked->getVertexData()->normals.size(), 6u);
    EXPECT_EQ(two.picked->getFaceData()->faceNormals.size(), 1u);
    EXPECT_TRUE(two.picked->isEnabled());
}

}  // namespace
