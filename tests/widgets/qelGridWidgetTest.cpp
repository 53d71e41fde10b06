/*
 * Renders the checkerboard, the 3D lattice and the pivot rings and compares pixels, primitive
 * counts and points with values worked out by hand. GridGL maps one scene unit to one pixel with
 * the origin at (32, 32), so expected pixels follow from the widgets' sizes. A test configures a
 * widget, enables it and calls render; a disabled widget must draw nothing. Transforms a test puts
 * on the model view add up until it resets them.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <climits>

#include "qel/widgets/qel3DGridWidget.h"
#include "qel/widgets/qelGridWidget.h"
#include "qel/widgets/qelPivotWidget.h"
#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

using namespace QVD;
using qeltest::pixelNear;

namespace {

// Scene units one to one onto the 64 x 64 pixels about the centre.
class GridGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
        glMatrixMode(GL_PROJECTION);
        // glOrtho multiplies onto the current matrix, so it has to come after resetView. The mode
        // then goes back to GL_MODELVIEW because the tests call glRotatef and glTranslatef
        // directly.
        glOrtho(-32, 32, -32, 32, -100, 100);
        glMatrixMode(GL_MODELVIEW);
    }
};

TEST_F(GridGL, CheckerboardCellsAlternateTheTwoColours)
{
    qelGridWidget grid;
    // Two cells of 20 each way make a board from -20 to 20. Cell (0, 0) has its centre at world
    // (-10, -10), which is pixel (22, 42).
    grid.setResolutionX(2);
    grid.setResolutionZ(2);
    grid.setSize(20);
    grid.setBox1Color(Color4<float>(1, 0, 0, 1));
    grid.setBox2Color(Color4<float>(0, 0, 1, 1));
    grid.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0) << "disabled";
    grid.setEnabled();
    // Looking down on the XZ plane: world (x, z) at pixel (x + 32, 32 - z).
    glRotatef(90, 1, 0, 0);
    grid.render();
    // Cells whose indices add up to an even number take the second colour, the others the first.
    EXPECT_TRUE(pixelNear(readPixel(22, 42), {0, 0, 255})) << "cell (0, 0)";
    EXPECT_TRUE(pixelNear(readPixel(42, 22), {0, 0, 255})) << "cell (1, 1)";
    EXPECT_TRUE(pixelNear(readPixel(42, 42), {255, 0, 0})) << "cell (1, 0)";
    EXPECT_TRUE(pixelNear(readPixel(22, 22), {255, 0, 0})) << "cell (0, 1)";
    EXPECT_TRUE(pixelNear(readPixel(5, 32), {0, 0, 0})) << "the board is 40 wide";

    // The earlier board must be wiped, or its pixels would pass for the output of the next type.
    glClear(GL_COLOR_BUFFER_BIT);
    grid.setGridType(qelGridWidget::Flat);
    grid.render();
    // Cell (0, 0) was blue on the checkerboard; a flat board shows the first colour there.
    EXPECT_TRUE(pixelNear(readPixel(22, 42), {255, 0, 0}));
    glClear(GL_COLOR_BUFFER_BIT);
    grid.setGridType(qelGridWidget::Wireframe);
    grid.render();
    EXPECT_TRUE(pixelNear(readPixel(22, 42), {0, 0, 0})) << "outlines only";
    EXPECT_GT(pixelsUnlike({0, 0, 0}).count, 0);
    EXPECT_EQ(qeltest::glIntegers<2>(GL_POLYGON_MODE)[0], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

TEST_F(GridGL, EmptyAndOversizedBoardsDrawNothing)
{
    // 100000 x 100000 is 10^10, beyond a 32-bit int, and two negative counts have a positive
    // product. A check of a plain int product would therefore miss some of these sizes.
    const int sizes[][2] = {{0, 25}, {25, -1}, {100000, 100000}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        qelGridWidget grid;
        grid.setEnabled();
        grid.setResolutionX(size[0]);
        grid.setResolutionZ(size[1]);
        grid.setSize(0.001f);
        glRotatef(90, 1, 0, 0);
        EXPECT_EQ(qeltest::primitivesGenerated([&] { grid.render(); }), 0u);
        // glRotatef adds to the current matrix, so without this the next size would be seen from
        // another angle.
        glLoadIdentity();
    }
}

TEST_F(GridGL, TheLatticeIsOneStripOfSliceOutlines)
{
    qel3DGridWidget grid;
    grid.setResolutionX(1);
    grid.setResolutionY(1);
    grid.setResolutionZ(1);
    // Two z slices, two x slices and one y slice of five points each.
    const std::vector<Vector3<float>> points = grid.buildPoints();
    // Five slices of five points, each outline returning to its start. Index 5 therefore begins
    // the second z slice, and index 24 closes the y slice.
    ASSERT_EQ(points.size(), 25u);
    EXPECT_EQ(points[0], Vector3<float>(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(points[5], Vector3<float>(-0.5f, -0.5f, 0.5f));
    EXPECT_EQ(points[24], Vector3<float>(0.5f, -0.5f, 0.5f));
    grid.setEnabled();
    // One strip through 25 points has 24 segments.
    EXPECT_EQ(qeltest::primitivesGenerated([&] { grid.render(); }), 24u);
    // Scaled by the size plus the expansion.
    grid.expand(5);
    // The size was 10 before the expansion of 5. The first point, at -0.5 on the unit lattice, is
    // then drawn at -0.5 x 15 = -7.5.
    EXPECT_FLOAT_EQ(grid.getSize(), 15.0f);
    const auto drawn = qeltest::sceneFeedback([&] { grid.render(); });
    ASSERT_FALSE(drawn.empty());
    EXPECT_FLOAT_EQ(drawn.front()[0], -7.5f);
    // Resolutions beyond the point limit draw nothing.
    grid.setResolutionY(INT_MAX);
    EXPECT_TRUE(grid.buildPoints().empty());
    EXPECT_EQ(qeltest::primitivesGenerated([&] { grid.render(); }), 0u);
}

TEST_F(GridGL, PivotRingsSitInEyeSpaceAtTheirPosition)
{
    qelPivotWidget pivot;
    pivot.setDisabled();
    pivot.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0);
    pivot.setEnabled();
    pivot.setPosition(Vector3<float>(0, 0, -50));
    pivot.setSize(10);
    pivot.setLineWidth(1);
    glTranslatef(20, 0, 0);  // the caller's view transform is dropped
    pivot.render();
    // A circle of radius 10 about the centre; the other two rings edge-on through it.
    const qeltest::PixelRegion drawn = pixelsUnlike({0, 0, 0});
    // Centre 32 and radius 10 give 22 to 42. Had the caller's shift of 20 been kept, the ring
    // would start at 42.
    EXPECT_NEAR(drawn.left, 22, 1);
    EXPECT_NEAR(drawn.right, 42, 1);
    EXPECT_NEAR(drawn.bottom, 22, 1);
    EXPECT_NEAR(drawn.top, 42, 1);
    EXPECT_GT(pixelsUnlike(30, 30, 5, 5, {0, 0, 0}).count, 0) << "the edge-on rings";
    // This pixel is about 7.8 from the centre, inside the circle and off both edge-on rings, so it
    // shows that the ring is not filled.
    EXPECT_TRUE(pixelNear(readPixel(26, 26), {0, 0, 0}));
    // The shift is ignored for the drawing but must still be on the caller's matrix afterwards.
    EXPECT_EQ(qeltest::glMatrix(GL_MODELVIEW_MATRIX)[12], 20.0f);
    pivot.setAlpha(0.5f);
    EXPECT_FLOAT_EQ(pivot.getAlpha(), 0.5f);
    // setAlpha has to reach the colours of the rings as well as the value it returns.
    EXPECT_FLOAT_EQ(pivot.getColorZ().a, 0.5f);
}

}  // namespace
