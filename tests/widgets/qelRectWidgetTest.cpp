/*
 * Checks a rectangle widget's colours, its 2D and 3D drawing modes, its outline and the GL state
 * it leaves behind. The colour test needs no context; the others render and then count lit pixels
 * or, in 3D, collect the points sent down the pipeline. Lit pixels add up until the colour buffer
 * is cleared, so tests that draw more than once clear it where an earlier picture would count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "qel/widgets/qelRectWidget.h"

using namespace QVD;

namespace {

TEST(RectWidgetTest, PickedColourAndRevert)
{
    qelRectWidget rect;
    rect.setPickedColor(Color4<float>(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(rect.getColor().r, 1.0f);
    // The picked colour was given with alpha 1, but the rectangle keeps its own 0.3.
    EXPECT_FLOAT_EQ(rect.getColor().a, 0.3f);
    rect.revertOriginalColor();
    EXPECT_FLOAT_EQ(rect.getColor().r, 0.776f);
    rect.setPickedColor(Color4<float>(0, 1, 0, 1));
    std::unique_ptr<qelRectWidget> clone(rect.getClone());
    clone->revertOriginalColor();  // a clone's original is the current colour
    EXPECT_FLOAT_EQ(clone->getColor().g, 1.0f);
}

}  // namespace

#include <GL/glew.h>

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

namespace {

class RectWidgetGL : public qeltest::GLContextFixture
{
protected:
    RectWidgetGL()
    {
        width = 320;
        height = 320;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // The base SetUp can fail without stopping this function, and resetView must not run then.
        if (HasFatalFailure())
            return;
        resetView();
    }
    // An opaque red rectangle without outline.
    static void fillOnly(qelRectWidget& rect)
    {
        rect.setEnabled(true);
        rect.setColor(Color4<float>(1, 0, 0, 1));
        rect.setBoundaryDisabled();
    }
};

TEST_F(RectWidgetGL, DefaultRectangleHidesInMode2DAndFillsInMode2DFlat)
{
    qelRectWidget rect;
    rect.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0) << "disabled";
    rect.setEnabled(true);
    rect.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0) << "z = -100 lies outside the depth range";
    rect.setRenderMode(qelRectWidget::Mode2DFlat);
    rect.setBoundaryDisabled();
    rect.render();
    const qeltest::PixelRegion r = pixelsUnlike({0, 0, 0});
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 10);
    // The rectangle spans 10 to 310, which fills pixels 10 to 309, 300 in each direction.
    EXPECT_EQ(r.right, 309);
    EXPECT_EQ(r.top, 309);
    // For red, 0.3 * 0.776 * 255 is about 59, blended over black.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(100, 100), {59, 44, 61})) << "0.3 of (0.776, 0.576, 0.8)";

    // Without this the pixels of the flat drawing would be counted again and the check below would
    // pass whatever Mode2D draws.
    glClear(GL_COLOR_BUFFER_BIT);
    rect.setRenderMode(qelRectWidget::Mode2D);
    rect.setPositionZ(0.5f);
    rect.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 300 * 300) << "inside the depth range once z is";
}

TEST_F(RectWidgetGL, CornersInAnyOrderAndStateRestored)
{
    const auto projection = qeltest::glMatrix(GL_PROJECTION_MATRIX);
    // These two states and the blue current colour differ from what a flat red rectangle needs, so
    // a render that did not put them back would be caught below.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glColor4f(0, 0, 1, 1);
    qelRectWidget rect;
    fillOnly(rect);
    rect.x = 100;
    rect.y = 50;
    // Here width and height hold the opposite corner, not an extent: x runs from 20 to 100 and y
    // from 10 to 50. Moved by (5, 7) this gives pixels 25..104 and 17..56, which is 80 * 40.
    rect.width = 20;
    rect.height = 10;
    rect.setRenderMode(qelRectWidget::Mode2DFlat);
    rect.setPosition(Vector3<float>(5, 7, 0));
    rect.render();
    const qeltest::PixelRegion r = pixelsUnlike({0, 0, 0});
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.bottom, 17);
    EXPECT_EQ(r.right, 104);
    EXPECT_EQ(r.top, 56);
    EXPECT_EQ(r.count, 80 * 40);
    EXPECT_EQ(qeltest::glMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(qeltest::glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(qeltest::glFloats<4>(GL_CURRENT_COLOR), (std::array<float, 4>{0, 0, 1, 1}));
}

TEST_F(RectWidgetGL, OutlineIsSolidWithoutDashLengthAndDashedWithIt)
{
    struct Case
    {
        int dashLength;
        int litOnTopEdge;
    };
    // The top edge of a 10..310 square runs over 300 pixels; 0xAAAA with
    // factor 4 lights every other run of four.
    for (const Case c : {Case{0, 300}, Case{4, 150}}) {
        glClear(GL_COLOR_BUFFER_BIT);
        qelRectWidget rect;
        rect.setEnabled(true);
        rect.setRenderMode(qelRectWidget::Mode2DFlat);
        // A fully transparent fill leaves only the outline to be counted.
        rect.setColor(Color4<float>(0, 0, 0, 0));
        rect.setBoundaryColor(Color4<float>(1, 1, 1, 1));
        rect.setBoundaryDashLength(c.dashLength);
        rect.render();
        // One row of pixels, y = 309, over the full width of the view: the top edge.
        const qeltest::PixelRegion edge = pixelsUnlike(0, 309, 320, 1, {0, 0, 0});
        EXPECT_NEAR(edge.count, c.litOnTopEdge, 8) << c.dashLength;
        EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    }
}

// The 64 x 64 view of sceneFeedback.
class RectWidgetSceneGL : public qeltest::GLContextFixture
{};

TEST_F(RectWidgetSceneGL, Mode3DTranslatesAndIgnoresTheAxisWithoutAngle)
{
    // Scene units are pixels: the rectangle 0..8 x 0..4 moved by (-10, 2).
    qelRectWidget rect;
    rect.setEnabled(true);
    rect.width = 8;
    rect.height = 4;
    rect.setRenderMode(qelRectWidget::Mode3D);
    rect.setPosition(Vector3<float>(-10, 2, 0));
    // The corners (lowest and highest) of what the quad sends down.
    auto span = [&] {
        const auto points = qeltest::sceneFeedback([&] { rect.render(); });
        // Starts inside out, so the first point replaces all four values. With no points at all
        // the huge numbers stay and the comparison fails.
        std::array<float, 4> s{1e9f, 1e9f, -1e9f, -1e9f};
        for (const auto& p : points)
            s = {std::min(s[0], p[0]), std::min(s[1], p[1]), std::max(s[2], p[0]), std::max(s[3], p[1])};
        return s;
    };
    EXPECT_EQ(span(), (std::array<float, 4>{-10, 2, -2, 6}));
    rect.setRotationAngle(90);
    rect.setRotationAxis(Vector3<float>(0, 0, 1));
    // The rotation comes before the move. A quarter turn takes 0..8 x 0..4 to -4..0 x 0..8, and
    // moving that by (-10, 2) gives -14..-10 x 2..10; in the other order the corners would land
    // elsewhere.
    EXPECT_EQ(span(), (std::array<float, 4>{-14, 2, -10, 10}));
}

}  // namespace
