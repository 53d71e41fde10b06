/*
 * Drives point widgets and their list in a real GL context and judges them by pixels read back, by
 * picked flags and by positions. The main fixture maps world units to pixels one to one, so
 * expected values can be worked out by hand; mouse positions given to clicks and drags count y
 * from the top, while world y runs upward. Clicking and dragging on a surface read the depth
 * buffer, so the surface has to be drawn first. Label picking uses the boxes of the last frame, so
 * a render has to come before it.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qelPointWidgetList.h"
#include "support/GLContextFixture.h"
#include "support/PixelCamera.h"

using namespace QVD;
using qeltest::pixelNear;

namespace {

// A 128 x 128 view: the world point (x, y, z) at window pixel (x + 64, y + 64).
class PointWidgetGL : public qeltest::GLContextFixture
{
protected:
    PointWidgetGL()
    {
        // Set in the constructor because gtest runs it before SetUp, where the base fixture is
        // brought up.
        width = 128;
        height = 128;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so without this check the
        // calls below would run with no usable context.
        if (HasFatalFailure())
            return;
        resetView();
        qeltest::loadPixelProjection(camera);
    }
    // A surface at z = -5 under the whole view, its colour cleared away.
    void surface()
    {
        // GL writes no depth while the depth test is off, so it is switched on just for this
        // drawing. Clearing the colour alone then leaves the depth of the surface behind, which
        // clicks can hit while the picture stays empty.
        glEnable(GL_DEPTH_TEST);
        qeltest::drawPixelSurface(width, height, -5.0f);
        glDisable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // An opaque label box without outline or text.
    static void plainLabel(qelPointWidget& p, const Color4<float>& colour)
    {
        p.getAnnotateWidget().setEnabled(true);
        p.getAnnotateWidget().getRectWidget().setColor(colour);
        p.getAnnotateWidget().getRectWidget().setBoundaryDisabled();
        p.getAnnotateWidget().getTextWidget().setDisabled();
    }

    qelGLCamera camera{128, 128};
};

TEST_F(PointWidgetGL, LabelTextFollowsTheFormatAndOnlyFittingFormatsAreTaken)
{
    qelPointWidget p(3, "p");
    p.setEnabled();
    // The length of (1, 2, 2) is sqrt(1 + 4 + 4) = 3, the value on the 3D line of the text.
    p.setPosition(Vector3<float>(1, 2, 2));
    p.render();
    EXPECT_EQ(p.getAnnotateWidget().getTextWidget().getText(),
              "Id:\t3\nX: \t1.000\nY: \t2.000\nZ: \t2.000\n3D:\t3.000");
    EXPECT_FLOAT_EQ(p.getAnnotateWidget().getPosition().x, 65.0f) << "the label at the projection";
    EXPECT_FLOAT_EQ(p.getAnnotateWidget().getPosition().y, 66.0f);

    struct Case
    {
        const char* format;
        const char* text;  // after render; empty when the format is refused
    };
    // A format may take the id first, as one integer, and then up to four floats: x, y, z and the
    // length. The id may be left out, and so may floats at the end. Refused are a second integer,
    // a fifth float, an integer after a float, and conversions such as %s and %n that fit none of
    // the values.
    const Case cases[] = {{"X: %.1f Y: %.1f", "X: 1.0 Y: 2.0"},
                          {"#%d", "#3"},
                          {"%x|%.0f|%.0f|%.0f|%.0f", "3|1|2|2|3"},
                          {"no values", "no values"},
                          {"%s", ""},
                          {"%d %d", ""},
                          {"%f %f %f %f %f", ""},
                          {"%.1f %d", ""},
                          {"%.1f %n", ""}};
    for (const Case& c : cases) {
        // Puts a known format in place first, so that a refused one shows up as "kept 3" and not
        // as the text of the case before.
        p.setAnnotateFormat("kept %d");
        p.setAnnotateFormat(c.format);
        p.render();
        const std::string expected = *c.text ? c.text : "kept 3";
        EXPECT_EQ(p.getAnnotateWidget().getTextWidget().getText(), expected) << c.format;
    }
}

TEST_F(PointWidgetGL, RingedVertexPointDrawsFourSquaresLargestFirst)
{
    qelPointWidget p(0, "p");
    p.setEnabled();
    p.setPosition(Vector3<float>(0, 0, -5));
    p.setPointType(qelPointWidget::RingedVertexPoint);
    // A square is twice this size across, hence 56 for the outermost one.
    p.setVertexPointSize(28);
    p.render();
    // Sizes 56, 52, 48 and 42 about pixel 64: material, black, material, dark red.
    struct Probe
    {
        int x;
        std::array<int, 3> rgb;
    };
    const std::array<int, 3> material{255, 102, 128};
    // The squares cover pixels 36..91, 38..89, 40..87 and 43..84. The probes sit on both sides of
    // these edges, and 35 and 92 are background just outside the largest square.
    for (const Probe& probe :
         {Probe{35, {0, 0, 0}}, Probe{36, material}, Probe{37, material}, Probe{38, {0, 0, 0}},
          Probe{39, {0, 0, 0}}, Probe{40, material}, Probe{42, material}, Probe{43, {128, 0, 0}},
          Probe{84, {128, 0, 0}}, Probe{85, material}, Probe{91, material}, Probe{92, {0, 0, 0}}})
        EXPECT_TRUE(pixelNear(readPixel(probe.x, 64), probe.rgb)) << probe.x;
}

// A view wider than the largest point of the GL implementation here.
class WidePointWidgetGL : public qeltest::GLContextFixture
{
protected:
    WidePointWidgetGL()
    {
        width = 300;
        height = 300;
    }
};

TEST_F(WidePointWidgetGL, VertexPointSizeIsHeldAtHalfTheLargestPointSize)
{
    resetView();
    float range[2] = {0, 0};
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    // The whole square has to fit into the view; a clipped one would measure the view and not the
    // point.
    ASSERT_LT(range[1], 300.0f);
    qelPointWidget p(0, "p");
    p.setEnabled();
    p.setPointType(qelPointWidget::VertexPoint);
    // Unlimited, this would ask for a square 2000 pixels across. Held at half the largest size,
    // the doubled value is exactly that largest size.
    p.setVertexPointSize(1000);
    p.render();
    const qeltest::PixelRegion square = pixelsUnlike({0, 0, 0});
    EXPECT_EQ(square.right - square.left + 1, static_cast<int>(range[1])) << "a square of the largest size";
}

TEST_F(PointWidgetGL, ClicksOnTheSurfaceAddLabelledPoints)
{
    qelPointWidgetList list;
    list.setAddOnClickEnabled(true);
    EXPECT_FALSE(list.addOnClick(&camera, 74, 54, 2.5f)) << "background";
    EXPECT_EQ(list.getSize(), 0u);
    surface();
    // Pixel (74, 54) gives x = 74 - 64 = 10 and y = 128 - 54 - 64 = 10; z = -5 comes from the
    // surface.
    ASSERT_TRUE(list.addOnClick(&camera, 74, 54, 2.5f));
    ASSERT_TRUE(list.addOnClick(&camera, 44, 84, 2.5f));
    const qelPointWidget& first = *list.get(0);
    EXPECT_EQ(first.getId(), 0u);
    EXPECT_EQ(first.getLabel(), "-Point");
    EXPECT_NEAR(first.getPosition().x, 10, 1e-4);
    EXPECT_NEAR(first.getPosition().y, 10, 1e-4);
    EXPECT_NEAR(first.getPosition().z, -5, 1e-4);
    EXPECT_FLOAT_EQ(first.getSolidPointSize(), 2.5f);
    EXPECT_EQ(first.getPointType(), qelPointWidget::SolidSphere);
    EXPECT_TRUE(first.isEnabled());
    EXPECT_TRUE(first.isAlwaysVisibleEnabled());
    qelPointWidget& second = *list.get(1);
    EXPECT_EQ(second.getId(), 1u);
    EXPECT_TRUE(second.getAnnotateWidget().isEnabled());
    EXPECT_EQ(list.get(0)->getAnnotateWidget().getRectWidget().getColor(),
              Color4<float>(0.776f, 0.576f, 0.8f, 0.3f));
    // The second label differs from the first in colour but keeps the same alpha.
    EXPECT_FLOAT_EQ(second.getAnnotateWidget().getRectWidget().getColor().a, 0.3f);
    EXPECT_NE(second.getAnnotateWidget().getRectWidget().getColor(),
              first.getAnnotateWidget().getRectWidget().getColor());

    list.setPickerEnabled(true);
    EXPECT_FALSE(list.addOnClick(&camera, 74, 54, 2.5f)) << "not while picking";

    // A point made by add alone is not drawn until enabled.
    qelPointWidgetList other;
    qelPointWidget* silent = other.add(7, "x");
    silent->setPosition(Vector3<float>(0, 0, -5));
    silent->setPointType(qelPointWidget::VertexPoint);
    other.render();
    // The first list is not rendered in this test and surface() cleared its colour, so a lit pixel
    // could only come from this point.
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0);
}

TEST_F(PointWidgetGL, PicksPointsThroughTheSelectionBufferAndLabelsByTheirBoxes)
{
    qelPointWidgetList list;
    for (unsigned int id : {0u, 1u}) {
        qelPointWidget* p = list.add(id, "p");
        p->setEnabled();
        p->setSolidPointSize(6);
        // The points land at window x = 44 and x = 84, far enough apart for a click to hit just
        // one.
        p->setPosition(Vector3<float>(id ? 20.0f : -20.0f, 0, -5));
        plainLabel(*p, Color4<float>(0, 0, 1, 1));
    }
    EXPECT_FALSE(list.runPicker(&camera, 84, 64, 1024)) << "picking starts off";
    list.setPickerEnabled(true);
    ASSERT_TRUE(list.runPicker(&camera, 84, 64, 1024));
    EXPECT_EQ(list.getPickedObjectId(), 1);
    EXPECT_TRUE(list.get(1)->isPicked());
    EXPECT_FALSE(list.get(0)->isPicked());
    EXPECT_FALSE(list.runPicker(&camera, 64, 20, 1024));

    // Label boxes of the last frame: point 0's label starts at window (44, 64).
    list.render();
    ASSERT_TRUE(list.runAnnotatePicker(50, 70));
    EXPECT_TRUE(list.get(0)->isPicked());
    EXPECT_TRUE(list.get(0)->getAnnotateWidget().getPicked());
    // The box was blue with a red of 0, so 0.01 shows that the picked colour has replaced it.
    EXPECT_FLOAT_EQ(list.get(0)->getAnnotateWidget().getRectWidget().getColor().r, 0.01f);
    EXPECT_FALSE(list.get(1)->isPicked());
    // The current mouse position comes before the previous one: x moves by 60 - 50 = 10, y by 40 -
    // 30 = 10, since a smaller mouse y is higher up.
    EXPECT_TRUE(list.dragAnnotate(60, 30, 50, 40));
    EXPECT_EQ(list.get(0)->getAnnotateWidget().getTranslation(), Vector3<float>(10, 10, 0));
    EXPECT_FALSE(list.dragPoints(61, 31, 60, 30)) << "a label drag moves no point";

    list.setAddOnClickEnabled(true);
    EXPECT_FALSE(list.runAnnotatePicker(50, 70)) << "no label picking while adding";
}

TEST_F(PointWidgetGL, DraggingFollowsTheDragTypeAndDeletingTakesThePicked)
{
    qelPointWidgetList list;
    for (unsigned int id : {0u, 1u}) {
        qelPointWidget* p = list.add(id, "p");
        p->setEnabled();
        p->setSolidPointSize(6);
        p->setPosition(Vector3<float>(id ? 20.0f : -20.0f, 0, -5));
    }
    EXPECT_FALSE(list.dragPoints(74, 44, 84, 64)) << "picking is off";
    list.setPickerEnabled(true);
    ASSERT_TRUE(list.runPicker(&camera, 84, 64, 1024));

    list.setDragType(qelPointWidgetList::DragOnSurface);
    // The call returns true although the point stays where it was, so the result does not tell
    // whether it moved.
    EXPECT_TRUE(list.dragPoints(74, 44, 84, 64));
    EXPECT_EQ(list.get(1)->getPosition(), Vector3<float>(20, 0, -5)) << "no surface under the mouse";
    surface();
    EXPECT_TRUE(list.dragPoints(74, 44, 84, 64));
    // The point goes to the surface under the mouse: 74 - 64 = 10 and 128 - 44 - 64 = 20.
    EXPECT_NEAR(list.get(1)->getPosition().x, 10, 1e-4);
    EXPECT_NEAR(list.get(1)->getPosition().y, 20, 1e-4);

    // A depth other than the surface's -5, so that a drag which still took z from the surface
    // would be noticed.
    list.get(1)->setPosition(Vector3<float>(20, 0, -7));
    list.setDragType(qelPointWidgetList::DragXY);
    // The mouse moves by -30 in x and by 64 - 34 = 30 upward, which takes (20, 0) to (-10, 30).
    EXPECT_TRUE(list.dragPoints(54, 34, 84, 64));
    EXPECT_NEAR(list.get(1)->getPosition().x, -10, 1e-3);
    EXPECT_NEAR(list.get(1)->getPosition().y, 30, 1e-3);
    EXPECT_FLOAT_EQ(list.get(1)->getPosition().z, -7.0f) << "drag type 1 keeps z";
    EXPECT_EQ(list.get(0)->getPosition(), Vector3<float>(-20, 0, -5));

    // Point 1 is still the picked one from runPicker above; the drags did not change that.
    list.deletePicked();
    ASSERT_EQ(list.getSize(), 1u);
    EXPECT_EQ(list.get(0)->getId(), 0u);
}

TEST_F(PointWidgetGL, LabelsLieOverEveryMarkerOfTheList)
{
    qelPointWidgetList list;
    for (unsigned int id : {0u, 1u}) {
        qelPointWidget* p = list.add(id, "p");
        p->setEnabled();
        p->setPointType(qelPointWidget::VertexPoint);
        p->setVertexPointSize(10);
        p->setPosition(Vector3<float>(10.0f * id, 10.0f * id, -5));
        plainLabel(*p, Color4<float>(0, 0, 1, 1));
    }
    // The list has to draw its markers before its labels. Were each point drawn whole, marker and
    // label together, point 1's marker would hide the label of point 0.
    list.render();
    // Point 1's square (64..84 about 74) covers point 0's label box from (64, 64).
    EXPECT_TRUE(pixelNear(readPixel(70, 70), {0, 0, 255}));
    // Pixel 60 lies within point 0's square, 54..74, but left of and below its label box.
    EXPECT_TRUE(pixelNear(readPixel(60, 60), {255, 102, 128})) << "point 0's marker";
}

}  // namespace
