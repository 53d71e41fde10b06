/*
 * Checks which vertices and triangles doRubberBandSelection marks for a rectangle given in window
 * pixels. Mesh holds the vertex and face data in shared pointers, and its select method passes
 * them on with a fresh PixelView, whose scale lets positions be read as pixels. Flags, selected
 * copies and counters stay in that data from call to call, so selections add up. The perspective
 * test calls the function directly, because it needs a view of its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qel/meshdata/qelMeshData.h"
#include "support/MeshFixtures.h"

namespace {

using qeltest::Tri;
using qeltest::V3;
using QVD::FaceData;
using QVD::Matrix4x4;
using QVD::qelMeshData;
using QVD::qelRect;
using QVD::VertexData;

// A 128 x 128 viewport showing x and y from 0 to 128 one unit per pixel (a
// scale that floats hold exactly): a position (x, y, z) lands on the window
// point (x, y).
struct PixelView
{
    Matrix4x4<float> modelview;
    Matrix4x4<float> projection;
    qelRect<int> viewport{0, 0, 128, 128};
    PixelView() { projection.createOrtho(0, 128, 0, 128, -128, 128); }
};

struct Mesh
{
    std::shared_ptr<VertexData> vd = std::make_shared<VertexData>();
    std::shared_ptr<FaceData> fd = std::make_shared<FaceData>();

    explicit Mesh(std::vector<V3> points, std::vector<Tri> triangles = {})
    {
        vd->vertices = std::move(points);
        fd->triangles = std::move(triangles);
        // Has to come after the points and triangles are set, as the selection arrays need one
        // entry for each of them and a selection with arrays out of step is refused.
        vd->resetSelectionData();
        fd->resetSelectionData();
    }

    void select(float x0, float y0, float x1, float y1, bool hidden, bool faces)
    {
        const float rect[4] = {x0, y0, x1, y1};
        const PixelView view;
        qelMeshData::doRubberBandSelection(vd, fd, rect, hidden, faces, view.modelview, view.projection,
                                           view.viewport);
    }
};

TEST(qelMeshDataRubberBand, CornersInAnyOrderSelectTheSameVerticesBordersIncluded)
{
    // The first two points lie on corners of the rectangle from (10, 10) to (20, 30); the third is
    // half a pixel outside and the last one pixel above.
    const std::vector<V3> points{V3(10, 10, 0), V3(20, 30, 0), V3(20.5f, 30, 0), V3(5, 5, 0), V3(15, 31, 0)};
    const float corners[4][4] = {{10, 10, 20, 30}, {20, 30, 10, 10}, {10, 30, 20, 10}, {20, 10, 10, 30}};
    for (const auto& c : corners) {
        Mesh m(points);
        m.select(c[0], c[1], c[2], c[3], true, false);
        EXPECT_EQ(m.vd->selectionFlags, (std::vector<std::uint32_t>{1, 1, 0, 0, 0})) << c[0] << " " << c[1];
        EXPECT_EQ(m.vd->selectionCount, 2);
        EXPECT_EQ(m.vd->selectedVertices[1], V3(20, 30, 0));
        // selectedVertices is indexed by vertex, not packed: this unselected slot holds zero
        // although vertex 3 is at (5, 5, 0).
        EXPECT_EQ(m.vd->selectedVertices[3], V3(0, 0, 0));
    }
}

TEST(qelMeshDataRubberBand, OnlyWhatFacesTheViewerUnlessHiddenIsSelected)
{
    // The view looks down -z: a normal towards +z faces the viewer.
    struct Case
    {
        V3 normal;
        bool hidden, selected;
    };
    // With hidden false the normal must have a component towards the viewer: 0.1 is enough and
    // unit length is not needed, while an edge-on or zero normal fails.
    const Case cases[] = {
        {V3(0, 0, 1), false, true},   {V3(0.3f, 0, 0.1f), false, true}, {V3(1, 0, 0), false, false},
        {V3(0, 0, -1), false, false}, {V3(0, 0, -1), true, true},       {V3(0, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        Mesh m({V3(50, 50, 0)});
        m.vd->normals = {c.normal};
        m.select(0, 0, 100, 100, c.hidden, false);
        EXPECT_EQ(m.vd->selectionFlags[0] == 1, c.selected) << c.normal.toString() << " hidden " << c.hidden;

        Mesh f({V3(40, 40, 0), V3(60, 40, 0), V3(50, 60, 0)}, {Tri(0, 1, 2)});
        f.fd->faceNormals = {c.normal};
        f.select(0, 0, 100, 100, c.hidden, true);
        EXPECT_EQ(f.fd->selectionFlags[0] == 1, c.selected) << c.normal.toString() << " hidden " << c.hidden;
    }
}

TEST(qelMeshDataRubberBand, SelectionsAddUpAndRepeatsCountAgain)
{
    Mesh m({V3(10, 10, 0), V3(50, 50, 0), V3(90, 90, 0)}, {Tri(0, 1, 2), Tri(1, 2, 0)});
    m.select(0, 0, 60, 60, true, false);
    // Vertex 1 at (50, 50) lies in both rectangles and counts twice, 2 + 2 = 4, though three flags
    // are set.
    m.select(40, 40, 100, 100, true, false);
    EXPECT_EQ(m.vd->selectionFlags, (std::vector<std::uint32_t>{1, 1, 1}));
    EXPECT_EQ(m.vd->selectionCount, 4);
    EXPECT_EQ(m.fd->selectionCount, 0) << "vertices only";

    m.select(0, 0, 100, 100, true, true);
    m.select(0, 0, 100, 100, true, true);
    EXPECT_EQ(m.fd->selectionFlags, (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(m.fd->selectedTriangles[1], Tri(1, 2, 0));
    EXPECT_EQ(m.fd->selectionCount, 4);
    // The vertex counter stood at 4 and rises here by one for each selected triangle, not by its
    // corners: 4 + 2 + 2 = 8.
    EXPECT_EQ(m.vd->selectionCount, 8);
}

TEST(qelMeshDataRubberBand, TrianglesNeedAllThreeCornersInsideAndValidIndices)
{
    // Triangle 1 has a corner at (80, 80), outside the rectangle, and triangle 2 names vertex 7 of
    // four. The last is the first one reversed, and is taken because no facing test runs.
    Mesh m({V3(10, 10, 0), V3(20, 10, 0), V3(15, 20, 0), V3(80, 80, 0)},
           {Tri(0, 1, 2), Tri(0, 1, 3), Tri(0, 1, 7), Tri(2, 1, 0)});
    m.fd->faceNormals = {V3(0, 0, 1), V3(0, 0, 1)};  // not one per triangle: no facing test
    m.select(0, 0, 30, 30, false, true);
    EXPECT_EQ(m.fd->selectionFlags, (std::vector<std::uint32_t>{1, 0, 0, 1}));
    EXPECT_EQ(m.vd->selectionFlags, (std::vector<std::uint32_t>{1, 1, 1, 0}));
    EXPECT_EQ(m.vd->selectionCount, 2);
}

TEST(qelMeshDataRubberBand, APointCloudWithoutNormalsIsSelectedWithoutAFacingTest)
{
    Mesh cloud({V3(10, 10, 0), V3(12, 12, 0), V3(14, 14, 0)});
    // It points away from the viewer and would drop the first point if it were used.
    cloud.vd->normals = {V3(0, 0, -1)};  // one stray normal, not one per point
    cloud.select(0, 0, 20, 20, false, false);
    EXPECT_EQ(cloud.vd->selectionCount, 3);
}

TEST(qelMeshDataRubberBand, UnpreparedSelectionArraysOrMissingDataChangeNothing)
{
    Mesh m({V3(10, 10, 0), V3(12, 12, 0), V3(14, 14, 0)}, {Tri(0, 1, 2)});
    m.vd->selectionFlags.pop_back();
    m.select(0, 0, 100, 100, true, false);
    EXPECT_EQ(m.vd->selectionCount, 0);

    Mesh f({V3(10, 10, 0), V3(12, 12, 0), V3(14, 14, 0)}, {Tri(0, 1, 2)});
    f.fd->selectedTriangles.clear();
    f.select(0, 0, 100, 100, true, true);
    EXPECT_EQ(f.fd->selectionCount, 0);
    EXPECT_EQ(f.vd->selectionCount, 0);

    const float rect[4] = {0, 0, 100, 100};
    const PixelView view;
    qelMeshData::doRubberBandSelection(m.vd, nullptr, rect, true, false, view.modelview, view.projection,
                                       view.viewport);
    qelMeshData::doRubberBandSelection(m.vd, m.fd, nullptr, true, false, view.modelview, view.projection,
                                       view.viewport);
    EXPECT_EQ(m.vd->selectionCount, 0);
}

TEST(qelMeshDataRubberBand, PointsBehindTheEyeAreNotOnTheScreen)
{
    // Eye at the origin looking down -z: (0, 0, -10) lies ahead at the centre;
    // (0, 0, 10) behind it would project, mirrored, onto the same pixel.
    PixelView view;
    view.projection.createPerspective(60, 1, 1, 100);
    Mesh m({V3(0, 0, -10), V3(0, 0, 10)});
    // The division by w = -z, 10 for the first point and -10 for the second, puts both at the
    // window centre (64, 64), so the sign of w has to tell them apart.
    const float rect[4] = {60, 60, 68, 68};
    qelMeshData::doRubberBandSelection(m.vd, m.fd, rect, true, false, view.modelview, view.projection,
                                       view.viewport);
    EXPECT_EQ(m.vd->selectionFlags, (std::vector<std::uint32_t>{1, 0}));
}

}  // namespace
