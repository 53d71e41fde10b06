#include "qel/widgets/qelGLUtil.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

using namespace QVD;
using qeltest::glFloat;
using qeltest::glInteger;
using qeltest::pixelNear;
using qeltest::primitivesGenerated;

namespace {

using V = Vector3<float>;
using C = Color4<float>;

class GLUtilGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
    }
};

TEST_F(GLUtilGL, LinesAndPointsDrawUnlitInTheirColourAndRestoreTheState)
{
    // Pixel centres of a square around the middle of the 64 x 64 view.
    const float p = 15.5f / 32.0f;
    const std::vector<V> corners{V(-p, -p, 0), V(p, -p, 0), V(p, p, 0), V(-p, p, 0)};
    glEnable(GL_LIGHTING);
    glColor4f(0, 0, 1, 1);
    glLineWidth(3);
    glPointSize(7);
    EXPECT_EQ(primitivesGenerated(
                  [&] { qelGLUtil::renderLines(corners.data(), 4, C(1, 0, 0, 1), 1.0f, GL_LINE_LOOP); }),
              4u);
    EXPECT_TRUE(pixelNear(readPixel(32, 16), {255, 0, 0}));
    EXPECT_TRUE(pixelNear(readPixel(32, 32), {0, 0, 0}));

    // Points lie over what is nearer (a depth buffer cleared to 0): the
    // depth test is off for them.
    glClearDepth(0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    EXPECT_EQ(primitivesGenerated([&] { qelGLUtil::renderPoints(corners.data(), 4, C(0, 1, 0, 1), 3.0f); }),
              4u);
    EXPECT_TRUE(pixelNear(readPixel(47, 47), {0, 255, 0}));
    EXPECT_TRUE(pixelNear(readPixel(48, 48), {0, 255, 0})) << "three pixels wide";
    EXPECT_TRUE(pixelNear(readPixel(50, 50), {0, 0, 0}));

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 3.0f);
    EXPECT_EQ(glFloat(GL_POINT_SIZE), 7.0f);
    EXPECT_EQ(qeltest::glFloats<4>(GL_CURRENT_COLOR), (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(primitivesGenerated([&] { qelGLUtil::renderLines(nullptr, 4, C(1, 0, 0, 1), 1, GL_LINES); }),
              0u);
    EXPECT_EQ(primitivesGenerated([&] { qelGLUtil::renderPoints(corners.data(), 0, C(1, 0, 0, 1), 1); }), 0u);
}

}  // namespace
