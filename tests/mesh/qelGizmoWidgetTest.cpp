/*
 * Exercises the gizmo at two levels: plain state such as defaults, speeds and label formats
 * without OpenGL, then picking, dragging and undo inside a GL context. The GL tests share one
 * sequence: place switches the gizmo on at a known size, pick clicks a handle, drag turns mouse
 * motion into a change of the mesh, and reset releases the handle before the next pick. The drag
 * checks read the vertices of the mesh that owns the gizmo, since that is where the motion ends
 * up. Undo goes through the mesh list and reaches the gizmo by way of the meshes in it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "qel/mesh/qelGizmoWidget.h"

using namespace QVD;

namespace {

TEST(GizmoWidgetTest, DefaultsAlphaResetAndClone)
{
    qelGizmoWidget gizmo;
    EXPECT_FALSE(gizmo.isEnabled());
    EXPECT_FLOAT_EQ(gizmo.getPosition().x, -1000000.0f);
    EXPECT_EQ(gizmo.getPickedMeshId(), -1);
    EXPECT_EQ(gizmo.getAnnotateFormat().size(), 123u);
    EXPECT_FLOAT_EQ(gizmo.getSphereColor().a, 0.1f);
    // The sphere is left out of setAlpha: the cube takes 0.9 while the sphere stays at its own
    // 0.1.
    gizmo.setAlpha(0.9f);
    EXPECT_FLOAT_EQ(gizmo.getCubeZColor().a, 0.9f);
    EXPECT_FLOAT_EQ(gizmo.getSphereColor().a, 0.1f);
    // Yellow with alpha 1 plays the part of a highlight. After reset the red is back at 0.8 and
    // the alpha is 0.9, so reset restores the colour but takes the alpha from setAlpha, not from
    // the colour it replaces.
    gizmo.setArrowXColor(Color4<float>(0.95f, 0.95f, 0, 1));
    gizmo.reset();
    EXPECT_FLOAT_EQ(gizmo.getArrowXColor().r, 0.8f);
    EXPECT_FLOAT_EQ(gizmo.getArrowXColor().a, 0.9f);
    gizmo.setEnabled(true);
    gizmo.setLength(6.0f);
    // getClone hands back a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<qelGizmoWidget> clone(gizmo.getClone());
    EXPECT_TRUE(clone->isEnabled());
    EXPECT_FLOAT_EQ(clone->getLength(), 6.0f);
    EXPECT_FLOAT_EQ(clone->getAlpha(), 0.9f);  // the colours, not the alpha field
}

}  // namespace

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "support/GLContextFixture.h"
#include "support/MeshFixtures.h"
#include "support/PixelCamera.h"

namespace {

using V = Vector3<float>;

TEST(GizmoWidgetTest, RefusesSpeedsAndFormatsItCannotUse)
{
    qelGizmoWidget gizmo;
    // Zero, negative, NaN and infinite speeds each return false and leave the stored value alone,
    // so the defaults of 300, 1000 and 0.1 must still be there after all twelve calls.
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        EXPECT_FALSE(gizmo.setTranslationSpeed(bad));
        EXPECT_FALSE(gizmo.setScaleSpeed(bad));
        EXPECT_FALSE(gizmo.setRotationSpeed(bad));
    }
    EXPECT_FLOAT_EQ(gizmo.getTranslationSpeed(), 300.0f);
    EXPECT_FLOAT_EQ(gizmo.getScaleSpeed(), 1000.0f);
    EXPECT_FLOAT_EQ(gizmo.getRotationSpeed(), 0.1f);
    EXPECT_TRUE(gizmo.setRotationSpeed(0.5f));

    const std::string original = gizmo.getAnnotateFormat();
    // A format is taken when it has exactly nine floating-point conversions, in the f, g or e
    // style and with any precision; %% prints a percent sign and does not count. Eight or ten
    // conversions are refused, and so are %s, %d, %n and %*f, which in printf terms would read or
    // write an argument that is not one of nine floating-point values.
    const struct
    {
        const char* format;
        bool taken;
    } formats[] = {{"%f %f %f %f %f %f %f %f %f", true},  {"T %.1f,%.1f,%.1f R %g %g %g S %e %e %e %%", true},
                   {"%f %f %f %f %f %f %f %f", false},    {"%f %f %f %f %f %f %f %f %f %f", false},
                   {"%s %f %f %f %f %f %f %f %f", false}, {"%d %f %f %f %f %f %f %f %f", false},
                   {"%f %f %f %f %f %f %f %f %n", false}, {"%*f %f %f %f %f %f %f %f %f", false}};
    for (const auto& f : formats) {
        // A new gizmo for each row, so that a refused format is compared with the default text and
        // not with one accepted by an earlier row.
        qelGizmoWidget g;
        EXPECT_EQ(g.setAnnotateFormat(f.format), f.taken) << f.format;
        EXPECT_EQ(g.getAnnotateFormat(), f.taken ? std::string(f.format) : original);
    }
}

// A 128 x 128 view, one unit per pixel: world (x, y, 0) at pixel (x + 64,
// y + 64), clicked at (x + 64, 64 - y). The gizmo sits at the origin with
// arrows 40 long: rings of radius 26.7, a sphere of radius 13.3 and cubes
// centred 42 out.
class GizmoGL : public qeltest::GLContextFixture
{
protected:
    // The view size is set in the constructor because GoogleTest builds the fixture before it
    // calls SetUp, which then finds the size in place.
    GizmoGL()
    {
        width = 128;
        height = 128;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // A fatal assertion in the base SetUp ends that function but not this one, so the GL calls
        // below have to be skipped by hand when it failed.
        if (HasFatalFailure())
            return;
        resetView();
        qeltest::loadPixelProjection(camera, -100, 100);
    }
    static void place(qelGizmoWidget& g)
    {
        // The click table in pick holds for this length, radius and position; changing any of them
        // means working out the table again.
        g.setEnabled(true);
        g.setPickerEnabled(true);
        g.setLength(40);
        g.setRadius(1);
        g.setPosition(V(0, 0, 0));
    }
    // A mesh with buffers, owning the gizmo, which is placed and switched on.
    static std::unique_ptr<qelMesh> makeMesh(const qeltest::MeshFixture& f)
    {
        auto mesh = std::make_unique<qelMesh>(3, "m");
        mesh->setVertexData(f.vd);
        mesh->setFaceData(f.fd);
        mesh->computeBoundingBox();
        mesh->computeFacesNormals(true);
        mesh->computeVerticesNormals(true);
        mesh->createBuffers();
        mesh->setAttributesEnabled(true);
        qelGizmoWidget& g = *mesh->getGizmoWidget();
        place(g);
        // The picked id has to be that of the mesh, here 3, before drag will move anything.
        g.setPickedMeshId(int(mesh->getId()));
        return mesh;
    }
    // Picks the handle of the name where it alone lies in front, with the
    // gizmo at the origin unturned (and back where it was afterwards).
    bool pick(qelGizmoWidget& g, int name)
    {
        struct Click
        {
            float x, y;
            bool sideView;  // looking along -x, so that +z points right
        };
        // Indexed by handle name, so entry 0 is a filler. The arrows are clicked at 34, between
        // the rings at 26.7 and the cubes at 42. Name 5 is clicked at (19, 19), which is 26.9 from
        // the centre and so on the Z ring; the other two rings are seen edge-on as lines along the
        // axes and are clicked on the negative side, where no arrow lies. Name 10 is clicked at
        // (0, 0) because the Z cube is the nearest thing to a viewer looking down the z axis.
        static const Click clicks[11] = {{0, 0, false},  {-8, -8, false}, {34, 0, false},  {0, 34, false},
                                         {34, 0, true},  {19, 19, false}, {-20, 0, false}, {0, -20, false},
                                         {42, 0, false}, {0, 42, false},  {0, 0, false}};
        // Earlier drags may have moved or turned the gizmo, which would put the handles somewhere
        // other than where the table expects them.
        const V position = g.getPosition(), angles = g.getAngles();
        g.setPosition(V(0, 0, 0));
        g.setAngles(V(0, 0, 0));
        // The quarter turn about y sends +z to +x. It is popped again so that later drawing and
        // picks start from the front view.
        glPushMatrix();
        if (clicks[name].sideView)
            glRotatef(90, 0, 1, 0);
        const bool picked = g.runPicker(&camera, int(clicks[name].x) + 64, 64 - int(clicks[name].y), 1035);
        glPopMatrix();
        g.setPosition(position);
        g.setAngles(angles);
        return picked;
    }

    qelGLCamera camera{128, 128};
};

TEST_F(GizmoGL, EachHandleIsPickedByItsNameAndTurnsYellow)
{
    const struct
    {
        int name;
        qelGizmoWidget::Handle handle;
    } handles[] = {{1, qelGizmoWidget::Sphere},  {2, qelGizmoWidget::ArrowX},  {3, qelGizmoWidget::ArrowY},
                   {4, qelGizmoWidget::ArrowZ},  {5, qelGizmoWidget::CircleZ}, {6, qelGizmoWidget::CircleY},
                   {7, qelGizmoWidget::CircleX}, {8, qelGizmoWidget::CubeX},   {9, qelGizmoWidget::CubeY},
                   {10, qelGizmoWidget::CubeZ}};
    qelGizmoWidget g;
    place(g);
    // Reads the colours anew on each call, so it sees highlights and resets. The array has to
    // follow the order of the Handle enum, which differs from the order of the pick names: name 1
    // is the sphere, but its colour comes last.
    auto colour = [&](qelGizmoWidget::Handle h) {
        const Color4<float> all[10] = {g.getArrowXColor(),  g.getArrowYColor(),  g.getArrowZColor(),
                                       g.getCubeXColor(),   g.getCubeYColor(),   g.getCubeZColor(),
                                       g.getCircleXColor(), g.getCircleYColor(), g.getCircleZColor(),
                                       g.getSphereColor()};
        return all[h];
    };
    for (const auto& h : handles) {
        SCOPED_TRACE(h.name);
        ASSERT_TRUE(pick(g, h.name));
        EXPECT_EQ(g.getPickedObjectId(), h.name);
        for (int other = 0; other < qelGizmoWidget::HandleCount; ++other)
            EXPECT_EQ(g.isHandleSelected(qelGizmoWidget::Handle(other)), other == h.handle) << other;
        // The highlighted sphere stays half transparent, while the other handles become opaque.
        const float alpha = h.handle == qelGizmoWidget::Sphere ? 0.5f : 1.0f;
        EXPECT_EQ(colour(h.handle), Color4<float>(0.95f, 0.95f, 0, alpha));
        g.reset();
        EXPECT_FALSE(g.isHandleSelected(h.handle));
        EXPECT_NE(colour(h.handle).r, 0.95f);
    }

    // The picked X arrow shows yellow on screen.
    ASSERT_TRUE(pick(g, 2));
    g.render();
    const auto arrow = readPixel(64 + 34, 64);
    // Red and green must be clearly lit and blue less than half of red, which accepts any shade of
    // yellow instead of one exact colour.
    EXPECT_GT(arrow[0], 60);
    EXPECT_GT(arrow[1], 60);
    EXPECT_LT(arrow[2], arrow[0] / 2);

    // After the release, a click beside every handle selects none: the view
    // is left to turn.
    g.reset();
    // World point (55, 55) is about 78 from the centre, beyond the cubes at 42.
    EXPECT_FALSE(g.runPicker(&camera, 64 + 55, 64 - 55, 1035));
    EXPECT_EQ(g.getTotalPickedObjects(), 0u);
    for (int h = 0; h < qelGizmoWidget::HandleCount; ++h)
        EXPECT_FALSE(g.isHandleSelected(qelGizmoWidget::Handle(h)));
}

TEST_F(GizmoGL, ArrowsMoveAndRingsTurnTheMeshAndTheInfoSaysSo)
{
    // A cube with a diagonal of 600 about the origin.
    const float side = 600.0f / std::sqrt(3.0f);
    auto mesh = makeMesh(qeltest::makeCube(side, V(-side / 2, -side / 2, -side / 2)));
    qelGizmoWidget& g = *mesh->getGizmoWidget();
    const V before = mesh->getVertexData()->vertices[7];

    ASSERT_TRUE(pick(g, 2));
    // The first pair of coordinates is the current mouse position and the second the previous one.
    g.drag(mesh.get(), 130, 40, 100, 40);  // 30 pixels right
    const V moved = mesh->getVertexData()->vertices[7];
    EXPECT_NEAR(moved.x - before.x, 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(moved.y, before.y);
    EXPECT_NEAR(g.getPosition().x, 30.0f, 1e-3f);
    g.drag(mesh.get(), 100, 10, 100, 40);  // vertical motion alone moves nothing
    EXPECT_NEAR(mesh->getVertexData()->vertices[7].x - before.x, 30.0f, 1e-3f);
    g.renderDisplay();
    const std::string& info = g.getAnnotateWidget().getTextWidget().getText();
    EXPECT_NE(info.find("Translated Distance (mm): 30.000, 0.000, 0.0000\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Scale Factor: 1.000, 1.000, 1.000"), std::string::npos) << info;
    EXPECT_GT(pixelsUnlike({0, 0, 0}).count, 0) << "the info label";

    // The X ring 50 pixels right: -5 degrees about x through the box centre.
    g.reset();
    ASSERT_TRUE(pick(g, 7));
    // Read after the translation and before the turn, because the mesh turns about the centre of
    // its box where it is now.
    const V centre = mesh->getBBox()->getCenter();
    const V p = mesh->getVertexData()->vertices[7] - centre;
    // 50 pixels at the default speed of 0.1 give 5 degrees, and motion to the right counts as
    // negative.
    g.drag(mesh.get(), 150, 0, 100, 0);
    EXPECT_FLOAT_EQ(g.getAngles().x, -5.0f);
    const float c = std::cos(-5.0f * float(M_PI) / 180.0f), s = std::sin(-5.0f * float(M_PI) / 180.0f);
    qeltest::expectNear(mesh->getVertexData()->vertices[7] - centre,
                        V(p.x, c * p.y - s * p.z, s * p.y + c * p.z), 1e-2f);
    g.renderDisplay();
    // The bytes C2 B0 are the degree sign in UTF-8.
    EXPECT_NE(
        g.getAnnotateWidget().getTextWidget().getText().find("Rotated Angle: -5.000\xC2\xB0, 0.000\xC2\xB0"),
        std::string::npos);

    // Without a picked mesh id, or on a mesh that does not own it, nothing happens.
    g.setPickedMeshId(-1);
    const V held = mesh->getVertexData()->vertices[7];
    g.drag(mesh.get(), 150, 0, 100, 0);
    EXPECT_EQ(mesh->getVertexData()->vertices[7], held);
    g.setPickedMeshId(3);
    // The stranger gets its own VertexData; with shared data a wrongly moved vertex would change
    // both meshes at once.
    qelMesh stranger(9, "s");
    stranger.setVertexData(std::make_shared<VertexData>(*mesh->getVertexData()));
    stranger.computeBoundingBox();
    g.drag(&stranger, 150, 0, 100, 0);
    EXPECT_EQ(stranger.getVertexData()->vertices[7], held);
}

TEST_F(GizmoGL, UndoRestoresEveryVertexAndNormalAfterEveryHandle)
{
    qeltest::MeshFixture f = qeltest::makeGrid(6, 5);
    qeltest::jitter(f.vd->vertices, 0.4f);
    // The slope tilts the normals away from the axes, so that uneven scaling changes their
    // direction and the undo has real work to do on them too.
    for (V& v : f.vd->vertices)
        v.z += 0.3f * v.x - 0.2f * v.y;
    auto mesh = makeMesh(f);
    const std::vector<V> positions = mesh->getVertexData()->vertices;
    const std::vector<V> normals = mesh->getVertexData()->normals;
    qelGizmoWidget& g = *mesh->getGizmoWidget();

    // Turns and uneven scales do not commute, so mixing them shows that undo respects the order of
    // the steps and not just their totals. Resetting after each drag lets the next pick start from
    // a released handle.
    const struct
    {
        int name, dx, dy;
    } drags[] = {{2, 30, 0},  {3, -20, 0}, {4, 10, 0},   {8, 100, 0}, {8, 150, 0}, {9, -100, 0},
                 {10, 50, 0}, {7, 50, 0},  {6, -30, 0},  {5, 40, 0},  {1, 20, 10}, {8, -2000, 0},
                 {2, -5, 0},  {6, 70, 0},  {10, -80, 0}, {1, -15, 25}};
    for (const auto& d : drags) {
        ASSERT_TRUE(pick(g, d.name)) << d.name;
        g.drag(mesh.get(), 100 + d.dx, 100 + d.dy, 100, 100);
        g.reset();
    }
    EXPECT_TRUE(g.hasUndo());
    // The scale factor is the product the mesh received, each step kept positive.
    EXPECT_NEAR(g.getScale().x, 1.1f * 1.15f * 0.1f, 1e-5f);
    const AABB<float>& box = *mesh->getBBox();
    EXPECT_GT(box.getWidth(), 0.0f);

    qelMeshList list;
    // release gives the mesh up to the list. The reference g stays valid because the mesh, and
    // with it the gizmo, lives on there.
    list.add(mesh.release());
    qelMesh* m = list.get(0);
    // Despite its name, this call undoes: it takes the mesh back to where it was before the first
    // drag and empties the record.
    list.redoGizmoWidget();
    EXPECT_FALSE(g.hasUndo());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(i);
        qeltest::expectNear(m->getVertexData()->vertices[i], positions[i], 2e-5f);
        qeltest::expectNear(m->getVertexData()->normals[i], normals[i], 2e-5f);
    }
    EXPECT_EQ(g.getDisplayPosition(), V(0, 0, 0));
    EXPECT_EQ(g.getAngles(), V(0, 0, 0));
    EXPECT_EQ(g.getScale(), V(1, 1, 1));
    EXPECT_EQ(g.getPosition(), V(0, 0, 0));
    // A second undo has nothing left to do.
    list.redoGizmoWidget();
    qeltest::expectNear(m->getVertexData()->vertices[5], positions[5], 2e-5f);
}

TEST_F(GizmoGL, UndoActsOnlyOnAMeshThatStillHoldsTheGizmo)
{
    auto first = makeMesh(qeltest::makeGrid(3, 3));
    const std::vector<V> positions = first->getVertexData()->vertices;
    qelGizmoWidget& g = *first->getGizmoWidget();
    ASSERT_TRUE(pick(g, 2));
    g.drag(first.get(), 160, 0, 100, 0);
    // A shallow copy shares the geometry and the gizmo; the dragged mesh goes.
    qelMeshList list;
    qelMesh* dragged = first.release();
    list.add(dragged);
    list.add(dragged->getShallowCopy());
    // The pointer dragged is dead from here on, but g is still valid because the shallow copy
    // shares the gizmo. The undo therefore has to work through the copy, not through the mesh that
    // was dragged.
    list.removeAndDelete(dragged);
    ASSERT_EQ(list.getSize(), 1u);
    list.redoGizmoWidget();
    qeltest::expectNear(list.get(0)->getVertexData()->vertices[4], positions[4], 1e-5f);

    // Switching the gizmo off forgets the motion instead of undoing it.
    qelMesh* copy = list.get(0);
    ASSERT_TRUE(pick(g, 2));
    g.drag(copy, 160, 0, 100, 0);
    g.setDisabled();
    // Switched on again, so that the missing undo comes from the forgotten record and not from a
    // gizmo that is off.
    g.setEnabled(true);
    list.redoGizmoWidget();
    // Half the diagonal of the 3 x 3 grid is 2.12: 60 pixels move it 0.42.
    EXPECT_NEAR(copy->getVertexData()->vertices[4].x, positions[4].x + 0.424264f, 1e-4f);
}

}  // namespace
