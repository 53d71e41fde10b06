/*
 * Tests the three-axis widget: its lines, origin point and clone without GL, then its drawing in a
 * 200 x 150 window. In the 2D mode position and length are in pixels and do not depend on the
 * viewport; in the default mode the current GL matrices apply. The drawing tests judge by lit
 * pixels and clear the buffer before each new drawing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "qel/widgets/qelAxesWidget.h"

using namespace QVD;

namespace {

TEST(AxesWidgetTest, LinesOriginAndClone)
{
    qelAxesWidget axes(1, "a");
    ASSERT_NE(axes.getLineZ(), nullptr);
    EXPECT_EQ(axes.getLineX()->getLabel(), "X");
    EXPECT_FLOAT_EQ(axes.getLineY()->getPoint2().y, 1.0f);
    EXPECT_TRUE(axes.getLineZ()->getSolidLine()->isArrow2Enabled());
    EXPECT_EQ(axes.getLineZ()->getEndPoints()->getSize(), 2u);
    EXPECT_FLOAT_EQ(axes.getOriginPoint()->getSolidPointSize(), 2.0f);
    EXPECT_EQ(axes.getOriginPoint()->getMaterial().getType(), qelMaterial::Gold);
    axes.setLength(30.0f);
    axes.getLineX()->setLineType(qelLineWidget::VertexLine);
    std::unique_ptr<qelAxesWidget> clone(axes.getClone());
    EXPECT_FLOAT_EQ(clone->getLength(), 30.0f);
    EXPECT_EQ(clone->getLineX()->getLineType(), qelLineWidget::VertexLine);
    // A clone has to own separate lines; the line type set above was copied, not shared.
    EXPECT_NE(clone->getLineX(), axes.getLineX());
}

}  // namespace

#include <GL/glew.h>

#include "support/GLContextFixture.h"

namespace {

class AxesGL : public qeltest::GLContextFixture
{
protected:
    AxesGL()
    {
        width = 200;
        height = 150;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
    }
};

TEST_F(AxesGL, CornerAxesSitAtTheirPixelPositionInAnyViewport)
{
    qelAxesWidget axes(0, "corner");
    axes.setRenderMode(qelAxesWidget::Mode2D);
    axes.setLength(30);
    axes.setPosition(Vector3<float>(40, 40, -30));
    Matrix4x4<float> moved;
    moved.setTranslation(Vector3<float>(100, 100, 0));
    axes.setMatrix(moved);  // its translation is not used
    // The viewport is 150 x 100, then 200 x 150. The same pixels are tested both times, so a size
    // that scaled with the viewport would fail.
    for (const int size : {100, 150}) {
        SCOPED_TRACE(size);
        glViewport(0, 0, size + 50, size);
        glClear(GL_COLOR_BUFFER_BIT);
        axes.render();
        EXPECT_FALSE(qeltest::pixelNear(readPixel(40, 40), {0, 0, 0})) << "the origin";
        const auto x = readPixel(60, 40);
        EXPECT_GT(x[0], 20);
        // Comparing red with the sum of the other channels accepts any brightness that shading
        // gives the arrow, as long as its hue is red.
        EXPECT_GT(x[0], 3 * (x[1] + x[2])) << "the red X arrow";
        const auto y = readPixel(40, 60);
        EXPECT_GT(y[1], 20);
        EXPECT_GT(y[1], 3 * (y[0] + y[2])) << "the green Y arrow";
        EXPECT_EQ(pixelsUnlike(0, 0, 30, 30, {0, 0, 0}).count, 0);
        // The X arrow runs from 40 to 40 + 30 = 70, so columns 80 to 99 must stay black.
        EXPECT_EQ(pixelsUnlike(80, 0, 20, 100, {0, 0, 0}).count, 0) << "30 pixels long";
    }
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(AxesGL, ZeroLengthOrDisabledDrawsNothing)
{
    glMatrixMode(GL_PROJECTION);
    // Twenty units across 200 pixels make the default length of 1 ten pixels long, enough to be
    // seen.
    glOrtho(-10, 10, -10, 10, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    qelAxesWidget axes;
    axes.render();
    EXPECT_GT(pixelsUnlike({0, 0, 0}).count, 0) << "3D, length 1, at the origin";
    for (float length : {0.0f, -1.0f}) {
        glClear(GL_COLOR_BUFFER_BIT);
        axes.setLength(length);
        axes.render();
        EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0) << length;
    }
    // Length goes back to a drawable value so that the disabled state alone explains the empty
    // window.
    axes.setLength(1);
    axes.setDisabled();
    axes.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0);
}

}  // namespace
