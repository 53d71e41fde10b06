/*
 * Tests qelMeshList in two parts: merging, deleting, totals and sorting on plain data, then
 * picking, rubber band selection and drawing with an OpenGL context. The meshes are allocated by
 * helpers and handed over with add; the tests do not delete them, whereas a merged mesh belongs to
 * the caller. Several tests push a null entry straight into the list's vector to check that it is
 * tolerated, and take it out again before the list is destroyed. What is stored on a mesh, such as
 * its box, edge count and picked flag, has to be set before the list is asked about it.
 */
#include "qel/mesh/qelMeshList.h"
#include "qel/math/Matrix4x4.h"
#include "qel/render/qelGLCamera.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/mesh/qelGizmoWidget.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"
#include "support/PixelCamera.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace QVD;
using qeltest::primitivesGenerated;

namespace {

using V = Vector3<float>;
using C = Color4<float>;
using T = qelFaceIndices3<unsigned int>;

// A triangle fan of n vertices around (x, y, z), each vertex a distinct point.
qelMesh* fan(unsigned int id, int n, float x = 0, float y = 0, float z = 0, float size = 1)
{
    // x and y alternate between the two signs and z grows by 1 per vertex, which keeps the points
    // distinct: with the defaults they start (-1, -1, 0), (1, -1, 1), (-1, 1, 2). n vertices give
    // n - 2 triangles, and none when n is below 3.
    auto* mesh = new qelMesh(id, "mesh" + std::to_string(id));
    VertexData& v = *mesh->getVertexData();
    for (int i = 0; i < n; ++i)
        v.vertices.push_back(V(x + size * (i % 2 ? 1.f : -1.f), y + size * (i / 2 % 2 ? 1.f : -1.f), z + i));
    for (int i = 2; i < n; ++i)
        mesh->getFaceData()->triangles.push_back(T(0u, unsigned(i - 1), unsigned(i)));
    // The list's total box and its radius and depth sorts are tested against this stored box.
    mesh->computeBoundingBox();
    return mesh;
}

// A null entry shows up as 999, an id no test mesh uses, so that its place in the order can be
// checked as well.
std::vector<unsigned int> ids(const qelMeshList& list)
{
    std::vector<unsigned int> out;
    for (const qelMesh* m : list.getList())
        out.push_back(m ? m->getId() : 999u);
    return out;
}

TEST(qelMeshList, MergesThePickedMeshesWithDefaultsForWhatTheyLack)
{
    qelMeshList list;
    // Not marked as picked here, yet expected in the merge: a new mesh starts out picked, and
    // leaving one out takes setPicked(false).
    qelMesh* plain = fan(4, 3);
    plain->getMaterial()->setDiffuseColor(1, 0, 0, 0.5f);
    plain->getVertexData()->normals = {V(0, 0, 1)};  // shorter than the positions
    qelMesh* coloured = fan(9, 4);
    coloured->getVertexData()->colors.assign(4, C(0, 1, 0, 1));
    coloured->getVertexData()->texCoords.assign(4, Vector2<float>(0.5f, 0.25f));
    // The mesh has vertices 0 to 3. Moved along with the others, index 4 would become 3 + 4 = 7,
    // outside the 7 merged vertices, so this triangle has to be dropped.
    coloured->getFaceData()->triangles.push_back(T(0u, 1u, 4u));  // past its own vertices
    qelMesh* unpicked = fan(2, 5);
    unpicked->setPicked(false);
    list.add(plain);
    list.add(unpicked);
    list.add(coloured);

    std::unique_ptr<qelMesh> merged(list.getAppendedAsset());
    ASSERT_TRUE(merged);
    // One more than the highest id in the list, 9.
    EXPECT_EQ(merged->getId(), 10u);
    EXPECT_EQ(merged->getLabel(), "");
    const VertexData& v = *merged->getVertexData();
    ASSERT_EQ(v.vertices.size(), 7u);
    ASSERT_EQ(v.normals.size(), 7u);
    ASSERT_EQ(v.colors.size(), 7u);
    ASSERT_EQ(v.texCoords.size(), 7u);
    // Vertices follow list order with the unpicked mesh left out: the 3 of plain, then the 4 of
    // coloured from index 3 on.
    EXPECT_EQ(v.vertices[3], coloured->getVertexData()->vertices[0]);
    EXPECT_EQ(v.normals[0], V(0, 0, 1));
    // An array that is too short is filled up to the vertex count: zero for normals and texture
    // coordinates, the material's diffuse colour with its alpha for colours.
    EXPECT_EQ(v.normals[1], V(0, 0, 0));
    EXPECT_EQ(v.colors[2], C(1, 0, 0, 0.5f));
    EXPECT_EQ(v.colors[3], C(0, 1, 0, 1));
    EXPECT_EQ(v.texCoords[0], Vector2<float>(0, 0));
    EXPECT_EQ(v.texCoords[6], Vector2<float>(0.5f, 0.25f));
    // The triangles (0, 1, 2) and (0, 2, 3) of coloured are moved up by the 3 vertices before
    // them.
    const std::vector<T> expected{T(0u, 1u, 2u), T(3u, 4u, 5u), T(3u, 5u, 6u)};
    EXPECT_EQ(merged->getFaceData()->triangles, expected);
    EXPECT_TRUE(merged->getFaceData()->faceNormals.empty());
    EXPECT_EQ(list.getSize(), 3u) << "the merged mesh is not added";
}

TEST(qelMeshList, MergingNeedsTwoMeshesTwoVerticesAndAPickedOne)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, bool>> meshes;  // vertex count, picked
        bool merges;
    };
    // The need for two meshes is about the list, not the picked ones: a single picked mesh out of
    // two still merges, while a lone mesh is refused even with 50 vertices.
    const Case cases[] = {
        {"one mesh", {{50, true}}, false},
        {"one vertex in all", {{1, true}, {0, true}}, false},
        {"none picked", {{3, false}, {3, false}}, false},
        {"one of two picked", {{3, false}, {4, true}}, true},
    };
    for (const Case& c : cases) {
        qelMeshList list;
        unsigned int id = 0;
        for (auto [n, picked] : c.meshes) {
            qelMesh* m = fan(id++, n);
            m->setPicked(picked);
            list.add(m);
        }
        std::unique_ptr<qelMesh> merged(list.getAppendedAsset());
        EXPECT_EQ(merged != nullptr, c.merges) << c.what;
        if (merged) {
            // In the merging case the mesh at index 1 is the picked one, so the result is a copy
            // of its vertices. With ids 0 and 1 in the list, the new id is 2.
            EXPECT_EQ(merged->getVertexData()->vertices, list.get(1)->getVertexData()->vertices);
            EXPECT_EQ(merged->getId(), 2u);
        }
    }
}

TEST(qelMeshList, DeletesThePickedMeshesEvenWhenIdsRepeat)
{
    qelMeshList list;
    // Id 1 occurs twice, first kept and then picked. Deleting by id could remove the wrong one;
    // the labels show which mesh survived.
    for (auto [id, picked] : {std::pair{1u, false}, {1u, true}, {2u, false}, {3u, true}}) {
        qelMesh* m = fan(id, 3);
        m->setPicked(picked);
        m->setLabel(picked ? "picked" : "kept");
        list.add(m);
    }
    EXPECT_EQ(list.getPickedIDs(), (std::vector<unsigned int>{1, 3}));
    list.deletePicked();
    ASSERT_EQ(list.getSize(), 2u);
    for (const qelMesh* m : list.getList())
        EXPECT_EQ(m->getLabel(), "kept");
    list.deletePicked();
    EXPECT_EQ(list.getSize(), 2u) << "nothing picked, nothing deleted";
    list.setPickedFlag(true);
    EXPECT_EQ(list.getPickedIDs(), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(list.getLast()->getId(), 2u);
    list.deletePicked();
    // An empty list answers with null instead of reading past its end.
    EXPECT_EQ(list.getLast(), nullptr);
}

TEST(qelMeshList, TotalsIdsSwitchesAndBoxes)
{
    qelMeshList empty;
    EXPECT_EQ(empty.getHieghestId(), 0);
    EXPECT_EQ(empty.nbVerticesTotal(), 0u);
    EXPECT_TRUE(empty.getBBox().isNull());
    EXPECT_FALSE(empty.isSelectableEnabled());
    EXPECT_FALSE(empty.isGizmoEnabled());

    qelMeshList list;
    list.add(fan(3, 4, 0, 0, 0));
    list.add(fan(7, 5, 10, 0, -4));
    qelMesh* boxless = fan(0x80000000u, 3);
    // The minimum lies above the maximum, so this box encloses nothing and must not disturb the
    // total.
    boxless->getBBox()->set(V(1, 1, 1), V(-1, -1, -1));
    list.add(boxless);
    list.getList().push_back(nullptr);
    // Edge counts are read as stored on the meshes, not derived from the triangles, so they are
    // set by hand: 5 + 9 = 14.
    list.get(0)->nbE(5);
    list.get(1)->nbE(9);
    EXPECT_EQ(list.nbVerticesTotal(), 12u);
    EXPECT_EQ(list.nbFacesTotal(), 2u + 3u + 1u);
    EXPECT_EQ(list.nbEdgesTotal(), 14u);
    EXPECT_EQ(list.getHieghestId(), 7) << "id 0x80000000 counts as negative";
    // The first fan spans x -1 to 1 and z 0 to 3, the second x 9 to 11 and z -4 to 0; their union
    // is the expected box.
    const AABB<float> box = list.getBBox();
    EXPECT_EQ(box.getMinPoint(), V(-1, -1, -4));
    EXPECT_EQ(box.getMaxPoint(), V(11, 1, 3));

    list.get(1)->setSelectableEnabled(true);
    list.get(2)->getGizmoWidget()->setEnabled(true);
    EXPECT_TRUE(list.isSelectableEnabled());
    EXPECT_TRUE(list.isGizmoEnabled());
    list.getList().pop_back();

    qelMeshList negatives;
    // As a signed int this id is -16. The search starts from 0, so a list with just negative ids
    // gives the same answer as an empty one.
    negatives.add(fan(0xFFFFFFF0u, 3));
    EXPECT_EQ(negatives.getHieghestId(), 0);
}

TEST(qelMeshList, SortsByRadiusDepthAndAlphaWithNullsLast)
{
    qelMeshList list;
    // Half the box diagonal: sides 4, 4, 2 give sqrt(4 + 4 + 1) = 3. The three meshes are chosen
    // so that radius, depth and alpha each give a different order.
    list.add(fan(1, 3, 0, 0, 0, 2.0f));   // radius 3, max z 2
    list.add(fan(2, 6, 0, 0, 0, 0.5f));   // radius 2.6, max z 5
    list.add(fan(3, 4, 0, 0, -9, 1.0f));  // radius 2.06, max z -6
    list.get(0)->getMaterial()->setAlpha(0.2f);
    // This alpha comes from the vertex colours; the material is left alone.
    list.get(1)->getVertexData()->colors.assign(6, C(1, 1, 1, 0.9f));
    list.get(2)->getMaterial()->setAlpha(0.5f);
    // Starts at the front, so a sort has to carry it to the end, whichever the direction.
    list.getList().insert(list.getList().begin(), nullptr);
    struct Case
    {
        void (qelMeshList::*sort)(bool);
        bool ascending;
        std::vector<unsigned int> order;
    };
    const Case cases[] = {
        {&qelMeshList::sortByBoundingBoxRadius, true, {3, 2, 1, 999}},
        {&qelMeshList::sortByBoundingBoxRadius, false, {1, 2, 3, 999}},
        {&qelMeshList::sortByDistanceZ, true, {3, 1, 2, 999}},
        {&qelMeshList::sortByDistanceZ, false, {2, 1, 3, 999}},
        {&qelMeshList::sortByAlpha, true, {1, 3, 2, 999}},
        {&qelMeshList::sortByAlpha, false, {2, 3, 1, 999}},
    };
    // Each sort begins with the order the previous one left, so the result cannot depend on how
    // the meshes were added.
    for (const Case& c : cases) {
        (list.*c.sort)(c.ascending);
        EXPECT_EQ(ids(list), c.order);
    }
    // Works because the last sort has put the null entry at the back.
    list.getList().pop_back();
}

// Adds a 64 by 64 camera to the OpenGL context fixture, plus helpers that build a drawable square
// and turn a click into the text the picker prints.
class MeshListGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // A fatal failure in the base SetUp leaves just that function, so it has to be checked
        // here before going on without a context.
        if (HasFatalFailure())
            return;
        qeltest::setPixelCamera(camera);
    }

    // A square of the given half size, facing the camera at depth z.
    static qelMesh* square(unsigned int id, float half, float z)
    {
        auto* mesh = new qelMesh(id, "square");
        mesh->getVertexData()->vertices = {V(-half, -half, z), V(half, -half, z), V(half, half, z),
                                           V(-half, half, z)};
        mesh->getFaceData()->triangles = {T(0u, 1u, 2u), T(2u, 3u, 0u)};
        mesh->computeBoundingBox();
        mesh->setAttributesEnabled(true);
        mesh->createBuffers();
        mesh->setSelectableEnabled(true);
        return mesh;
    }

    // The picker reports a hit on standard output, so the text is captured and compared; an empty
    // string means it reported nothing.
    std::string pick(qelMeshList& list, int x, int y)
    {
        testing::internal::CaptureStdout();
        list.runPicker(&camera, x, y, int(list.getSize()) + 1024);
        return testing::internal::GetCapturedStdout();
    }

    qelGLCamera camera{64, 64};
};

TEST_F(MeshListGL, PicksTheNearestSelectableEnabledMesh)
{
    qelMeshList list;
    list.add(square(11, 20, -7));
    list.add(square(12, 10, -3));
    // This square and the next lie nearer than the two valid ones and cover the centre, so they
    // would win there if they were not skipped.
    qelMesh* hidden = square(13, 30, -1);
    hidden->setDisabled();
    list.add(hidden);
    qelMesh* unselectable = square(14, 30, -0.5f);
    unselectable->setSelectableEnabled(false);
    list.add(unselectable);

    EXPECT_EQ(pick(list, 32, 32), "") << "the picker starts disabled";
    list.setPickerEnabled(true);
    EXPECT_EQ(pick(list, 32, 32), "qelMeshPicker: 2 Objects are picked and the picked object's id is 12\n");
    EXPECT_EQ(list.getPickedObjectId(), 12);
    // 15 pixels above or below the centre is outside the square of half size 10 and still inside
    // the one of 20, so the farther mesh is hit alone.
    EXPECT_EQ(pick(list, 34, 47), "qelMeshPicker: 1 Objects are picked and the picked object's id is 11\n");
    EXPECT_EQ(pick(list, 2, 2), "") << "a miss prints nothing";
    // A miss also clears the id of the previous hit.
    EXPECT_EQ(list.getPickedObjectId(), -1);
}

TEST_F(MeshListGL, RubberBandSelectsFacesOrVerticesOfThePickedMeshesAsTheyAreDrawn)
{
    qeltest::loadPixelProjection(camera);
    qelMeshList list;
    auto add = [&](unsigned int id, float shift, qelGLProperty::RenderMode mode, bool picked) {
        qelMesh* m = square(id, 5, 0);
        // The vertices move one way and the matrix moves them back: with shift 100, x runs from
        // -105 to -95 in the arrays but from -5 to 5 as drawn. A selection that ignored the matrix
        // would miss this mesh.
        for (V& p : m->getVertexData()->vertices)
            p.x -= shift;
        Matrix4x4<float> placement;
        placement.setTranslation(V(shift, 0, 0));
        m->setAbsMatrix(placement);
        m->getVertexData()->resetSelectionData();
        m->getFaceData()->resetSelectionData();
        m->getGLProperty().setRenderMode(mode);
        m->setPicked(picked);
        m->setTwoSidedSelection(true);
        list.add(m);
        return m;
    };
    qelMesh* faces = add(1, 0, qelGLProperty::RenderTriangles, true);
    qelMesh* inherits = add(2, 100, qelGLProperty::RenderLines, true);  // drawn where faces is
    qelMesh* unpicked = add(3, 0, qelGLProperty::RenderTriangles, false);
    qelMesh* points = add(4, 0, qelGLProperty::RenderPoints, true);
    list.getList().push_back(nullptr);

    // Window (25, 20) to (40, 40): the corners (-5, -5) and (5, 5) of the
    // squares are at window (27, 27) and (37, 37); the band holds them all.
    const float band[4] = {40, 40, 25, 20};
    list.doRubberBandSelection(band);
    for (qelMesh* m : {faces, inherits}) {
        EXPECT_EQ(m->getFaceData()->selectionCount, 2) << m->getId();
        // When triangles are selected, the vertex data is expected to hold the count 2 as well,
        // not the square's 4 vertices.
        EXPECT_EQ(m->getVertexData()->selectionCount, 2) << m->getId();
    }
    EXPECT_EQ(unpicked->getVertexData()->selectionCount, 0);
    EXPECT_EQ(points->getFaceData()->selectionCount, 0);
    EXPECT_EQ(points->getVertexData()->selectionCount, 4);

    // A band over the upper right corner only takes its vertex.
    const float corner[4] = {36, 36, 38, 38};
    list.doRubberBandSelection(corner);
    // Counts carry on from the first band: 4 + 1 = 5. The triangles merely touch this small band
    // without lying inside it, so their count stays at 2.
    EXPECT_EQ(points->getVertexData()->selectionCount, 5);
    EXPECT_EQ(faces->getFaceData()->selectionCount, 2);
    list.getList().pop_back();
}

TEST_F(MeshListGL, DrawsEveryMeshAndThePickedShadows)
{
    qelMeshList list;
    for (unsigned int id = 0; id < 3; ++id) {
        qelMesh* m = square(id, 0.2f, 0);
        m->setPicked(id != 1);
        // Points count as primitives too; with them off, a square contributes just its 2
        // triangles.
        m->setSelectablePointEnabled(false);
        m->setShadowEnabled();
        list.add(m);
    }
    list.getList().push_back(nullptr);
    // Drawing ignores the picked flag: 3 squares * 2 triangles = 6. Shadows follow it, so ids 0
    // and 2 give 4.
    EXPECT_EQ(primitivesGenerated([&] { list.render(); }), 6u);
    EXPECT_EQ(primitivesGenerated([&] { list.renderShadow(); }), 4u);
    list.getList().pop_back();
}

}  // namespace
