/*
 * Drives the line widgets the way a user would, by clicks, picks and drags in Qt window
 * coordinates, and checks the resulting points, labels and flags. LineWidgetGL loads a projection
 * where one scene unit is one pixel, and lays an invisible surface into the depth buffer for the
 * clicks to land on. Two clicks on that surface make a line in the list, which is then edited,
 * rendered or picked. Rendering comes before label checks and picks, because label texts and boxes
 * are those of the last draw. The last test works on widget state alone.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "support/GLContextFixture.h"
#include "support/PixelCamera.h"

using namespace QVD;

namespace {

using V = Vector3<float>;

// A 128 x 128 view: the world point (x, y, z) at window pixel (x + 64, y + 64),
// Qt's (x + 64, 64 - y).
class LineWidgetGL : public qeltest::GLContextFixture
{
protected:
    LineWidgetGL()
    {
        width = 128;
        height = 128;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
        qeltest::loadPixelProjection(camera);
    }
    // Leaves a plane at z = -5 in the depth buffer while the colour buffer is black again, so
    // clicks find a surface and pixel counts see only the widgets. With on set to false the depth
    // buffer holds background alone.
    void surface(bool on = true)
    {
        glClear(GL_DEPTH_BUFFER_BIT);
        if (on) {
            glEnable(GL_DEPTH_TEST);
            qeltest::drawPixelSurface(width, height, -5.0f);
            glDisable(GL_DEPTH_TEST);
        }
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // A measured line from two clicks at world (x, y) on the surface.
    qelLineWidget* measure(qelLineWidgetList& list, float x0, float y0, float x1, float y1)
    {
        surface();
        list.setAddOnClickEnabled(true);
        // The first click only stores a point and returns false; the second completes the line and
        // returns true. Qt counts rows from the top, hence 64 - y. The casts drop fractions, so
        // 12.5 is clicked at 12.
        EXPECT_FALSE(list.addOnClick(&camera, int(x0) + 64, 64 - int(y0), 2.0f));
        EXPECT_TRUE(list.addOnClick(&camera, int(x1) + 64, 64 - int(y1), 2.0f));
        list.setAddOnClickEnabled(false);
        // The new line was added at the end of the list.
        return list.get(list.getSize() - 1);
    }

    // The camera's size has to match the width and height set in the constructor, or clicks would
    // map to other scene points.
    qelGLCamera camera{128, 128};
};

TEST_F(LineWidgetGL, TwoSurfaceClicksMakeALabelledLine)
{
    qelLineWidgetList list;
    list.setAddOnClickEnabled(true);
    surface();
    EXPECT_FALSE(list.addOnClick(&camera, 54, 64, 4.0f)) << "the first point";
    surface(false);
    // A click on the background adds nothing, yet the first point is kept: the next click on the
    // surface still completes the line.
    EXPECT_FALSE(list.addOnClick(&camera, 70, 64, 4.0f)) << "background";
    EXPECT_EQ(list.getSize(), 0u);
    surface();
    ASSERT_TRUE(list.addOnClick(&camera, 74, 64, 4.0f));
    const qelLineWidget& line = *list.get(0);
    EXPECT_EQ(line.getLabel(), "-Line");
    EXPECT_EQ(line.getId(), 0u);
    EXPECT_EQ(line.getEndPoint1()->getLabel(), "Point1");
    EXPECT_EQ(line.getEndPoint2()->getId(), 2u);
    // Pixels 54 and 74 minus the centre 64 give -10 and 10.
    EXPECT_NEAR(line.getPoint1().x, -10, 1e-4);
    EXPECT_NEAR(line.getPoint2().x, 10, 1e-4);
    EXPECT_EQ(line.getEndPoint2()->getPosition(), line.getPoint2());
    EXPECT_FLOAT_EQ(line.getEndPoint1()->getSolidPointSize(), 4.0f);
    EXPECT_FLOAT_EQ(line.getSolidLine()->getPoint2Radius(), 1.0f);
    EXPECT_TRUE(line.isAlwaysVisibleEnabled());
    EXPECT_EQ(line.getAnnotateWidget().getRectWidget().getColor(), Color4<float>(0.776f, 0.576f, 0.8f, 0.3f));

    qelLineWidget* second = measure(list, 0, 0, 0, 12.5f);
    EXPECT_FLOAT_EQ(second->getAnnotateWidget().getRectWidget().getColor().a, 0.3f);
    // Lines added one after the other get label boxes of different colours with the same alpha.
    EXPECT_NE(second->getAnnotateWidget().getRectWidget().getColor(),
              line.getAnnotateWidget().getRectWidget().getColor());
    // The click could only reach y = 12, so the point is set to 12.5 here. The end point widget
    // has a position of its own and is set to match.
    second->setPoint2(V(0, 12.5f, -5));
    second->getEndPoint2()->setPosition(second->getPoint2());
    list.render();
    // The distance from (0, 0, -5) to (0, 12.5, -5), put into the text by render.
    EXPECT_EQ(second->getAnnotateWidget().getTextWidget().getText(), " 12.500 mm");
    EXPECT_GT(pixelsUnlike({0, 0, 0}).count, 0);

    // The format is given one number. "%s" would take it for a pointer and a second "%.1f" would
    // read an argument that is not there, so both must be refused and the former format kept.
    second->setAnnotateTextFormat("%s");
    second->setAnnotateTextFormat("%.1f %.1f");
    EXPECT_EQ(second->getAnnotateTextFormat(), " %.3f mm");
    second->setAnnotateTextFormat("%.1f cm");
    second->setAnnotatePositionType(qelLineWidget::AtMiddle);
    list.render();
    EXPECT_EQ(second->getAnnotateWidget().getTextWidget().getText(), "12.5 cm");
    // The midpoint's height of 6.25 is at window row 70.25, and the label sits 8 below it.
    EXPECT_FLOAT_EQ(second->getAnnotateWidget().getPosition().y, 64 + 6.25f + -8) << "label at the midpoint";
}

TEST_F(LineWidgetGL, PicksLinesLabelsAndEndPointsAndDragsThem)
{
    qelLineWidgetList list;
    qelLineWidget* line = measure(list, -20, 10, 20, 10);
    // Depths of -3 and -7 keep the mean at -5 and let the drag below show that each end keeps its
    // own z.
    line->setPoint1(V(-20, 10, -3));
    line->setPoint2(V(20, 10, -7));
    line->getEndPoint1()->setPosition(line->getPoint1());
    line->getEndPoint2()->setPosition(line->getPoint2());
    list.setLineType(qelLineWidget::SolidLine);
    list.render();

    EXPECT_FALSE(list.runPicker(&camera, 64, 54, 1024)) << "line picking starts off";
    list.setPickerEnabled(true);
    ASSERT_TRUE(list.runPicker(&camera, 64, 54, 1024));
    EXPECT_TRUE(line->isPicked());

    // Drag type 1 slides the line in the XY plane through its mean z.
    EXPECT_TRUE(list.dragPoints(74, 44, 64, 54));
    EXPECT_NEAR(line->getPoint1().x, -10, 1e-3);
    EXPECT_NEAR(line->getPoint1().y, 20, 1e-3);
    EXPECT_FLOAT_EQ(line->getPoint1().z, -3.0f);
    EXPECT_FLOAT_EQ(line->getPoint2().z, -7.0f);
    // Drag type 0 over the background moves nothing.
    list.setDragType(qelLineWidgetList::DragOnSurface);
    surface(false);
    // A drag of this type needs a surface under the mouse. With none there the call still returns
    // true, but the line stays where it was.
    EXPECT_TRUE(list.dragPoints(84, 34, 74, 44));
    EXPECT_NEAR(line->getPoint1().x, -10, 1e-3);

    // Labels by their last boxes; label drags only with the end-point picker.
    list.setPickerEnabled(false);
    // The line has moved since the last render, so its label box must be renewed before the label
    // can be picked at its current position.
    list.render();
    const Vector3<float> at = line->getAnnotateWidget().getPosition();
    ASSERT_TRUE(list.runAnnotatePicker(int(at.x) + 3, int(at.y) + 3));
    EXPECT_TRUE(line->getAnnotateWidget().getPicked());
    EXPECT_FALSE(list.dragAnnotate(10, 10, 0, 0));
    list.setEndPointsPickerEnabled();
    EXPECT_TRUE(list.dragAnnotate(10, 10, 0, 0));
    // Ten pixels right and ten down in Qt's rows are (10, -10) in window coordinates, added to a
    // starting offset of (10, -8). The refused drag before it left no trace.
    EXPECT_EQ(line->getAnnotateWidget().getTranslation(), V(20, -18, 0));
    // The modes shut each other out: adding by click blocks label picking, and the end-point
    // picker blocks adding.
    list.setAddOnClickEnabled(true);
    EXPECT_FALSE(list.runAnnotatePicker(int(at.x) + 3, int(at.y) + 3));
    EXPECT_FALSE(list.addOnClick(&camera, 64, 64, 1)) << "no adding while end points are picked";
    list.setAddOnClickEnabled(false);

    // End point 2, moved with the line to (30, 20), sits at Qt (94, 44).
    ASSERT_TRUE(list.runEndPointsPicker(&camera, 94, 44, 128, 128));
    EXPECT_TRUE(line->getEndPoint2()->isPicked());
    list.deletePicked();
    EXPECT_EQ(list.getSize(), 0u);
}

// The labels of the three axes of every line that has axes; a line without
// axes keeps its own label as it was.
TEST(qelLineWidgetList, AxesLabelsSwitchOnTheAxesOfEveryLine)
{
    // Nothing is rendered here, so a plain TEST without a GL context is enough.
    qelLineWidgetList list;
    for (unsigned int id = 0; id < 3; ++id)
        list.add(id, "bone");
    list.get(0)->setAxesOn();
    list.get(2)->setAxesOn();
    // Counts the axis labels whose enabled flag equals on. Two lines with three axes each make 6
    // when the switch has reached them all.
    const auto labels = [&](bool on) {
        int count = 0;
        for (const qelLineWidget* line : list.getList())
            if (const qelAxesWidget* axes = line->getAxesWidget())
                for (const qelLineWidget* axis : axes->getLines()->getList())
                    count += axis->getAnnotateWidget().isEnabled() == on;
        return count;
    };
    // Switching off, on and off again makes sure that the labels really change, whatever state
    // they start in.
    list.setAxesLabelsDisabled();
    EXPECT_EQ(labels(false), 6);
    list.setAxesLabelsEnabled();
    EXPECT_EQ(labels(true), 6);
    EXPECT_FALSE(list.get(1)->getAnnotateWidget().isEnabled()) << "the line's own label";
    list.setAxesLabelsDisabled();
    EXPECT_EQ(labels(false), 6);
}

}  // namespace
