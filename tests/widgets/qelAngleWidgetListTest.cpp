#include <GL/glew.h>
#include <gtest/gtest.h>

#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qelAngleWidgetList.h"
#include "support/GLContextFixture.h"
#include "support/PixelCamera.h"

using namespace QVD;

namespace {

using V = Vector3<float>;

// A 128 x 128 view: the world point (x, y, z) at window pixel (x + 64, y + 64),
// Qt's (x + 64, 64 - y).
class AngleWidgetGL : public qeltest::GLContextFixture
{
protected:
    AngleWidgetGL()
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
        glEnable(GL_DEPTH_TEST);
        qeltest::drawPixelSurface(width, height, -5.0f);
        glDisable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // An angle from clicks at world (20, 0), (0, 0) and (0, 20).
    qelAngleWidget* rightAngle(qelAngleWidgetList& list)
    {
        list.setAddOnClickEnabled(true);
        EXPECT_FALSE(list.addOnClick(&camera, 84, 64, 2.0f));
        EXPECT_FALSE(list.addOnClick(&camera, 64, 64, 2.0f));
        EXPECT_TRUE(list.addOnClick(&camera, 64, 44, 2.0f));
        list.setAddOnClickEnabled(false);
        return list.get(list.getSize() - 1);
    }

    qelGLCamera camera{128, 128};
};

TEST_F(AngleWidgetGL, ThreeClicksMakeALabelledAngleAtTheVertex)
{
    qelAngleWidgetList list;
    qelAngleWidget* angle = rightAngle(list);
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(angle->getLabel(), "-Angle");
    EXPECT_NEAR(angle->getPoint1().x, 20, 1e-4);
    EXPECT_NEAR(angle->getPoint3().y, 20, 1e-4);
    EXPECT_FLOAT_EQ(angle->getAngle(), 90.0f);
    EXPECT_EQ(angle->getAnnotateWidget().getRectWidget().getColor(),
              Color4<float>(0.776f, 0.576f, 0.8f, 0.3f));
    list.Render();
    EXPECT_EQ(angle->getAnnotateWidget().getTextWidget().getText(), " 90.000\xC2\xB0");
    EXPECT_EQ(angle->getAnnotateWidget().getPosition(), V(64 - 85, 64 - 12, 0.5f))
        << "shifted from the vertex";
    EXPECT_EQ(angle->getLine1()->getAnnotateWidget().getTextWidget().getText(), " 20.000 mm");
    EXPECT_EQ(angle->getLine2()->getAnnotateWidget().getTextWidget().getText(), " 20.000 mm");

    qelAngleWidget* second = rightAngle(list);
    const Color4<float> shared = second->getAnnotateWidget().getRectWidget().getColor();
    EXPECT_FLOAT_EQ(shared.a, 0.3f);
    EXPECT_EQ(second->getLine1()->getAnnotateWidget().getRectWidget().getColor(), shared);
    EXPECT_EQ(second->getLine2()->getAnnotateWidget().getRectWidget().getColor(), shared);

    second->setPoint1(second->getPoint2());
    second->setPoint3(second->getPoint2());
    EXPECT_FLOAT_EQ(second->getAngle(), 90.0f) << "coincident points";

    angle->setAnnotationFormat("%s");
    angle->setAnnotationFormat("%.1f and %.1f");
    angle->setAnnotationFormat("%.0f deg");
    list.Render();
    EXPECT_EQ(angle->getAnnotateWidget().getTextWidget().getText(), "90 deg");
}

TEST_F(AngleWidgetGL, DraggedEndPointsMoveTheVertexButNotLeg1sSecondEnd)
{
    qelAngleWidgetList list;
    qelAngleWidget* angle = rightAngle(list);
    list.Render();
    list.setEndPointsPickerEnabled();
    EXPECT_FALSE(list.addOnClick(&camera, 64, 64, 2.0f)) << "no adding while picking";

    // Leg 2's first end point and leg 1's second both lie on the vertex; the
    // legs are picked from the last end point list back, so leg 2's comes first.
    ASSERT_TRUE(list.runPicker(&camera, 64, 64, 128, 128));
    EXPECT_TRUE(angle->getPicked());
    EXPECT_TRUE(list.dragPoints(70, 60, 64, 64));
    list.Render();
    EXPECT_NEAR(angle->getPoint2().x, 6, 1e-3) << "the vertex followed";
    EXPECT_NEAR(angle->getPoint2().y, 4, 1e-3);
    EXPECT_NEAR(angle->getLine1()->getPoint2().x, 6, 1e-3);

    // Leg 1's first end point moves point 1 back to itself: only leg 2's ends
    // and leg 1's first end last.
    list.setPickedFlag(false);
    qelPointWidget* leg1End2 = angle->getLine1()->getEndPoint2();
    leg1End2->setPicked(true);
    leg1End2->setPosition(V(-30, -30, -5));
    EXPECT_TRUE(list.dragPoints(1, 1, 0, 0));
    list.Render();
    EXPECT_NEAR(angle->getLine1()->getEndPoint2()->getPosition().x, 6, 1e-3) << "snapped back";

    // Deleting takes the whole angle, never one leg.
    leg1End2->setPicked(true);
    list.deletePicked();
    EXPECT_EQ(list.getSize(), 0u);
}

}  // namespace
