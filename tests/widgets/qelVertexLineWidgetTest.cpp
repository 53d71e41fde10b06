/*
 * Checks a line drawn straight from its two end points, first in scene coordinates through
 * feedback, then in window pixels with dashes, and last that a disabled line leaves the window
 * black.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "qel/widgets/qelVertexLineWidget.h"
#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

using namespace QVD;

namespace {

class VertexLineGL : public qeltest::GLContextFixture
{};

TEST_F(VertexLineGL, SceneAndWindowLinesAndTheStippleLeftOff)
{
    resetView();
    qelVertexLineWidget line;
    line.setPoint1(Vector3<float>(-3, 1, 0));
    line.setPoint2(Vector3<float>(7, 1, 0));
    const auto scene = qeltest::sceneFeedback([&] { line.render(); });
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(scene[0], (std::array<float, 3>{-3, 1, 0}));
    EXPECT_EQ(scene[1], (std::array<float, 3>{7, 1, 0}));

    // Window pixels, dashed: 0xAAAA by 4 lights half of a 40-pixel run.
    line.setRenderMode(qelVertexLineWidget::Mode2D);
    line.setDashModeEnabled();
    line.setWidth(1);
    line.setColor(Color4<float>(1, 1, 1, 1));
    // y = 20.5 is the centre of pixel row 20, so a line of width 1 lights that row.
    line.setPoint1(Vector3<float>(10, 20.5f, 0));
    line.setPoint2(Vector3<float>(50, 20.5f, 0));
    line.render();
    EXPECT_NEAR(pixelsUnlike({0, 0, 0}).count, 20, 2);
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).bottom, 20);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    // Index 1 is the far end of the depth range, which must be back at GL's default of 1.
    EXPECT_EQ(qeltest::glFloats<2>(GL_DEPTH_RANGE)[1], 1.0f);

    glClear(GL_COLOR_BUFFER_BIT);
    line.setDisabled();
    line.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0);
}

}  // namespace
