/*
 * Tests the bounding box widget in its plain, cornered, stippled and quoted forms, and the small
 * 2D box that turns near a window corner. After a check of defaults and cloning, most drawing
 * tests use a 128 x 128 view where one scene unit is one pixel and the scene origin falls on pixel
 * 64. Rendering uses the current modelview matrix, so a test turns the view before it calls
 * render. Results are judged by lit pixels or by vertices taken from GL feedback.
 */
#include <gtest/gtest.h>

#include <memory>

#include "qel/widgets/qelBoudingBoxWidget.h"

using namespace QVD;

namespace {

TEST(BoundingBoxWidgetTest, DefaultsAndClone)
{
    qelBoudingBoxWidget box(2, "b");
    EXPECT_FALSE(box.isEnabled());
    EXPECT_TRUE(box.isWireFrameEnabled());
    EXPECT_FLOAT_EQ(box.getTickDistance(), -1.0f);
    EXPECT_FALSE(box.getAnnotateWidget().isEnabled());
    EXPECT_EQ(box.getAnnotateWidget().getTextWidget().getFontSize(), 14);
    box.minPoint = Vector3<float>(0, 0, 0);
    box.maxPoint = Vector3<float>(10, 20, 30);
    box.setBoxType(qelBoudingBoxWidget::Corners);
    std::unique_ptr<qelBoudingBoxWidget> clone(box.getClone());
    EXPECT_FLOAT_EQ(clone->maxPoint.y, 20.0f);
    EXPECT_EQ(clone->getBoxType(), qelBoudingBoxWidget::Corners);
    EXPECT_EQ(clone->getId(), 2u);
}

}  // namespace

#include <GL/glew.h>

#include <vector>

#include "qel/render/qelGLCamera.h"
#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

namespace {

using V = Vector3<float>;

// Scene units one to one onto the pixels of a 128 x 128 view about its centre.
class BoundingBoxGL : public qeltest::GLContextFixture
{
protected:
    BoundingBoxGL()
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
        glMatrixMode(GL_PROJECTION);
        glOrtho(-64, 64, -64, 64, -64, 64);
        // Left in modelview mode because the tests call glRotatef and glTranslatef directly; these
        // would otherwise change the projection.
        glMatrixMode(GL_MODELVIEW);
    }
    static qelBoudingBoxWidget box(const V& minimum, const V& maximum)
    {
        qelBoudingBoxWidget b(1, "box");
        b.minPoint = minimum;
        b.maxPoint = maximum;
        b.setColor(Color4<float>(1, 1, 1, 1));
        // Boxes start disabled and would draw nothing without this.
        b.setEnabled();
        return b;
    }
    std::vector<unsigned char> pixels() const
    {
        // Four bytes per pixel keep each row a multiple of GL's default pack alignment of 4, so
        // the rows carry no padding.
        std::vector<unsigned char> rgba(std::size_t(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
};

TEST_F(BoundingBoxGL, ExtentLabelsSitAtTheEdgeMiddles)
{
    qelBoudingBoxWidget b = box(V(0, 0, 0), V(10, 20, 30));
    b.getAnnotateWidget().setEnabled();
    b.setBoxType(static_cast<qelBoudingBoxWidget::BoxType>(7));  // no box: the labels alone
    // Seen straight along z, the z edge would shrink to a point. Turned by -30 degrees, its middle
    // at z = 15 moves to x = -7.5 and its label gets a place of its own.
    glRotatef(-30, 0, 1, 0);
    b.render();
    const std::vector<unsigned char> drawn = pixels();
    EXPECT_GT(pixelsUnlike({0, 0, 0}).count, 30);

    // The same note drawn by hand at the window points of the edge middles.
    glClear(GL_COLOR_BUFFER_BIT);
    // Copying the box's note keeps its font, margins and colours, which the byte-for-byte
    // comparison below depends on.
    qelAnnotateWidget note = b.getAnnotateWidget();
    const V anchors[3] = {V(5, 0, 0), V(0, 10, 0), V(0, 0, 15)};
    const char* texts[3] = {"10.000", "20.000", "30.000"};
    for (int i = 0; i < 3; ++i) {
        float window[3];
        // Projects with the matrices now in GL, so the rotation made before render must still be
        // in place here.
        qelGLCamera::getWorldToViewCoord(anchors[i].ptr(), window);
        note.setPosition(window[0], window[1], window[2]);
        note.getTextWidget().setText(texts[i]);
        note.render();
    }
    EXPECT_EQ(pixels(), drawn);
}

TEST_F(BoundingBoxGL, ZeroAndNullBoxesDrawNothing)
{
    struct Case
    {
        V minimum, maximum;
        bool drawn;
    };
    // A box is drawn when no extent is negative and at least one is above zero. A single negative
    // extent, y from 0 to -1, suppresses it, while an extent of 1 along z alone is enough.
    const Case cases[] = {
        {V(0, 0, 0), V(0, 0, 0), false},         {V(1, 1, 1), V(-1, -1, -1), false},  // the default, null box
        {V(0, 0, 0), V(10, -1, 10), false},      {V(0, 0, 0), V(0, 0, 1), true},
        {V(-10, -10, -10), V(10, 10, 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum.toString() << " " << c.maximum.toString());
        glClear(GL_COLOR_BUFFER_BIT);
        qelBoudingBoxWidget b = box(c.minimum, c.maximum);
        // With the labels on, the empty cases also show that no label appears for such a box.
        b.getAnnotateWidget().setEnabled();
        // Keeps the rotation from adding up over the cases.
        glPushMatrix();
        glRotatef(20, 1, 1, 0);
        b.render();
        glPopMatrix();
        EXPECT_EQ(pixelsUnlike({0, 0, 0}).count > 0, c.drawn);
    }
}

TEST_F(BoundingBoxGL, WireframeCornersAndStipple)
{
    glTranslatef(0.5f, 0.5f, 0.0f);  // lines through pixel centres
    qelBoudingBoxWidget b = box(V(-20, -20, 0), V(20, 20, 10));
    b.setLineWidth(1);
    b.render();
    // Looking along z, the wireframe shows the square's outline only.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(64 - 20, 64), {255, 255, 255}));
    // The centre stays black in wireframe and turns white below, once the faces are filled.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(64, 64), {0, 0, 0}));
    glClear(GL_COLOR_BUFFER_BIT);
    b.setWireFrameDisabled();
    b.render();
    EXPECT_TRUE(qeltest::pixelNear(readPixel(64, 64), {255, 255, 255}));

    // Corner marks a fifth of the 40-unit edges long: 8 pixels from each corner.
    glClear(GL_COLOR_BUFFER_BIT);
    b.setBoxType(qelBoudingBoxWidget::Corners);
    b.render();
    const qeltest::PixelRegion corner = pixelsUnlike(40, 40, 20, 20, {0, 0, 0});
    // The square's lower left corner: 64 - 20 = 44.
    EXPECT_EQ(corner.left, 44);
    EXPECT_EQ(corner.bottom, 44);
    EXPECT_NEAR(corner.right, 44 + 8, 1);
    // The marks on the bottom edge end near x = 52 and begin again near 76, so its middle at 64 is
    // empty.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(64, 44), {0, 0, 0}));

    // Stippled (factor 3, 0xAAAA) the outline has gaps; the edges of several
    // faces overlap on it, each with its own stipple phase.
    glClear(GL_COLOR_BUFFER_BIT);
    b.setBoxType(qelBoudingBoxWidget::Box);
    b.setWireFrameEnabled();
    b.setLineStippleEnabled();
    b.render();
    // The bottom edge covers the 41 pixels from 44 to 84; fewer than 38 lit means real gaps.
    const int lit = pixelsUnlike(44, 44, 41, 1, {0, 0, 0}).count;
    EXPECT_GT(lit, 10);
    EXPECT_LT(lit, 38);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

// The rulers of a quoted box without tick distance step by a fifth of their
// axis's extent; an axis without extent shows its end points only.
TEST_F(BoundingBoxGL, QuotedBoxRulersStepByAFifthOfTheirAxis)
{
    struct Case
    {
        V maximum;
        int axis;
        float firstTicks[4];
    };
    const Case cases[] = {
        {V(10, 0, 0), 0, {2, 4, 6, 8}}, {V(0, 20, 0), 1, {4, 8, 12, 16}}, {V(0, 0, 30), 2, {6, 12, 18, 24}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        qelBoudingBoxWidget b = box(V(0, 0, 0), c.maximum);
        b.setBoxType(qelBoudingBoxWidget::QuotedBox);
        const auto points = qeltest::feedbackVertices([&] { b.render(); }, 1 << 18, true);
        // The fifth is worked out for drawing only; the stored distance keeps its unset value of
        // -1.
        EXPECT_FLOAT_EQ(b.getTickDistance(), -1.0f);
        // The two empty axes add their two end points each.
        ASSERT_GT(points.size(), 4u + 2u + 4u);
        auto value = [&](const std::array<float, 3>& p) {
            // Feedback gives window coordinates. For x and y the scene value is the pixel minus
            // 64; for z the depth range 0 to 1 maps back to 64 down to -64, so z = 6 arrives as
            // 0.453125.
            return c.axis == 2 ? 64.0f * (1.0f - 2.0f * p[2]) : p[std::size_t(c.axis)] - 64.0f;
        };
        // Points come in x, y, z order and each empty axis before the tested one adds two, so the
        // z ticks begin at index 4.
        const std::size_t first = c.axis == 0 ? 0 : 2 * std::size_t(c.axis);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(value(points[first + i]), c.firstTicks[i], 1e-3f) << i;
    }
}

class BoundingBox2DGL : public qeltest::GLContextFixture
{
protected:
    BoundingBox2DGL()
    {
        width = 800;
        height = 600;
    }
};

TEST_F(BoundingBox2DGL, SitsNearTheLowerRightCornerAndTurns)
{
    // This fixture has no SetUp of its own, so the view is reset in the test.
    resetView();
    qelBoudingBoxWidget2D b;
    EXPECT_EQ(b.getLabel(), "2d bounding box widget");
    b.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0) << "disabled";
    b.setEnabled();
    // Solid faces give a filled shape whose bounds can be measured.
    b.setWireFrameDisabled();
    b.render();
    const qeltest::PixelRegion drawn = pixelsUnlike({0, 0, 0});
    // The +1 makes up for the inclusive bounds. The centre lies 35 pixels from the right edge of
    // the 800 and 45 from the bottom.
    EXPECT_EQ((drawn.left + drawn.right + 1) / 2, 765);
    EXPECT_EQ((drawn.bottom + drawn.top + 1) / 2, 45);
    EXPECT_EQ(drawn.right - drawn.left + 1, 30);
    EXPECT_EQ(qeltest::glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(qeltest::glMatrix(GL_PROJECTION_MATRIX)[0], 1.0f) << "the projection is restored";

    b.setSize(10);
    // The size is the full edge length, so the box reaches 5 to each side of its centre.
    EXPECT_EQ(b.minPoint, V(-5, -5, -5));
    b.setRotationAngle(359.9f);
    b.idle();
    // One idle step adds 0.2 degrees and wraps at a full turn: 359.9 + 0.2 - 360 = 0.1. A disabled
    // box, checked below, does not turn.
    EXPECT_NEAR(b.getRotationAngle(), 0.1f, 1e-3f);
    b.setDisabled();
    b.idle();
    EXPECT_NEAR(b.getRotationAngle(), 0.1f, 1e-3f);
}

}  // namespace
