#include <GL/glew.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "qel/render/qelTexture2D.h"
#include "qel/widgets/qelWinBackgroundWidget.h"
#include "qel/widgets/qelWinBorderWidget.h"
#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

using namespace QVD;
using qeltest::pixelNear;

namespace {

class BackgroundGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
    }
    // Red outside (colour 1), blue inside (colour 2).
    static void redAndBlue(qelWinBackgroundWidget& b)
    {
        b.setColor1(1, 0, 0, 1);
        b.setColor2(0, 0, 1, 1);
        b.setEnabled();
    }
};

TEST_F(BackgroundGL, DrawsNothingUntilEnabledThenTheRadialLayout)
{
    qelWinBackgroundWidget b;
    EXPECT_FLOAT_EQ(b.getColor2()[0], 138.0f / 255.0f);
    b.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0);
    b.setEnabled();
    b.render();
    EXPECT_TRUE(pixelNear(readPixel(32, 32), {138, 148, 163}, 4)) << "colour 2 at the centre";
    // The rim (colour 1) lies outside the window: the corners are in between.
    const auto corner = readPixel(0, 0);
    EXPECT_LT(corner[0], 138);
    EXPECT_GT(corner[0], 38);
}

TEST_F(BackgroundGL, EachLayoutPutsItsColoursAtTheCornersAndCentre)
{
    struct Case
    {
        const char* name;
        void (qelWinBackgroundWidget::*layout)();
        std::array<int, 3> lowerLeft, upperLeft, lowerRight, centre;
    };
    const std::array<int, 3> red{255, 0, 0}, blue{0, 0, 255}, purple{128, 0, 128};
    const Case cases[] = {
        {"centred", &qelWinBackgroundWidget::setCenteredGradient, red, red, red, blue},
        {"horizontal", &qelWinBackgroundWidget::setHorizontalGradient, blue, red, blue, purple},
        {"vertical", &qelWinBackgroundWidget::setVerticalGradient, red, red, blue, purple},
        {"radial", &qelWinBackgroundWidget::setRadialGradient, purple, purple, purple, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qelWinBackgroundWidget b;
        redAndBlue(b);
        (b.*c.layout)();
        b.render();
        // A pixel's distance from the corner vertex shifts it a little; the
        // radial corners lie 70 % of the way to the rim.
        const int near = c.layout == &qelWinBackgroundWidget::setRadialGradient ? 90 : 12;
        EXPECT_TRUE(pixelNear(readPixel(0, 0), c.lowerLeft, near));
        EXPECT_TRUE(pixelNear(readPixel(0, 63), c.upperLeft, near));
        EXPECT_TRUE(pixelNear(readPixel(63, 0), c.lowerRight, near));
        EXPECT_TRUE(pixelNear(readPixel(32, 32), c.centre, 12));
    }
}

TEST_F(BackgroundGL, ImagesFitTheViewWithTheirFirstRowOnTop)
{
    qelWinBackgroundWidget b;
    b.setEnabled();
    b.setToImage();
    b.render();
    EXPECT_TRUE(pixelNear(readPixel(32, 32), {138, 148, 163}, 4)) << "no image: still radial";
    EXPECT_FALSE(b.unloadImage());

    // 2:1, its first rows green and its last rows white.
    cv::Mat image(64, 128, CV_8UC3, cv::Scalar(255, 255, 255));
    image.rowRange(0, 32).setTo(cv::Scalar(0, 255, 0));
    ASSERT_TRUE(b.setImage(image));
    ASSERT_NE(b.getTexture(), nullptr);
    EXPECT_TRUE(b.getImagePath().empty());
    b.setFitToView(true);
    glClear(GL_COLOR_BUFFER_BIT);
    b.render();
    // The image spans the width and rows 16 to 47, centred.
    EXPECT_TRUE(pixelNear(readPixel(32, 40), {0, 255, 0}, 8)) << "first rows on top";
    EXPECT_TRUE(pixelNear(readPixel(32, 20), {255, 255, 255}, 8));
    EXPECT_TRUE(pixelNear(readPixel(0, 20), {255, 255, 255}, 8));
    EXPECT_TRUE(pixelNear(readPixel(32, 10), {0, 0, 0}));
    EXPECT_TRUE(pixelNear(readPixel(32, 53), {0, 0, 0}));

    // A gradient while the texture is held: the colour quad in the same rectangle.
    redAndBlue(b);
    b.setHorizontalGradient();
    glClear(GL_COLOR_BUFFER_BIT);
    b.render();
    EXPECT_TRUE(pixelNear(readPixel(32, 17), {0, 0, 255}, 12));
    EXPECT_TRUE(pixelNear(readPixel(32, 10), {0, 0, 0}));
    b.setToImage();
    glClear(GL_COLOR_BUFFER_BIT);
    b.render();
    EXPECT_TRUE(pixelNear(readPixel(32, 40), {0, 255, 0}, 8)) << "the same image again";

    EXPECT_TRUE(b.unloadImage());
    EXPECT_FALSE(b.unloadImage());
    EXPECT_EQ(b.getTexture(), nullptr);
}

TEST_F(BackgroundGL, LoadsImageFilesAndKeepsTheLayoutWhenAFileFails)
{
    qelWinBackgroundWidget b;
    b.setEnabled();
    EXPECT_FALSE(b.loadImage(""));
    EXPECT_FALSE(b.loadImage("/nonexistent/background.png"));
    EXPECT_TRUE(b.getImagePath().empty());
    EXPECT_EQ(b.getTexture(), nullptr) << "no empty texture left behind";
    b.render();
    EXPECT_TRUE(pixelNear(readPixel(32, 32), {138, 148, 163}, 4)) << "still radial";

    const std::string path = ::testing::TempDir() + "background_test.png";
    ASSERT_TRUE(cv::imwrite(path, cv::Mat(32, 32, CV_8UC3, cv::Scalar(0, 255, 0))));
    ASSERT_TRUE(b.loadImage(path));
    EXPECT_EQ(b.getImagePath(), path);
    EXPECT_TRUE(b.getTexture()->isEnabled());
    b.render();
    EXPECT_TRUE(pixelNear(readPixel(32, 32), {0, 255, 0}, 8));
    std::remove(path.c_str());
}

// A white border at alpha 0.5 over black: each pass adds half of what is
// left, so the value of a pixel tells how many lines cover it.
class BorderGL : public BackgroundGL
{
protected:
    // Passes covering each of the first four columns of the middle row (with
    // right, of the last four, outermost first).
    std::array<int, 4> passes(float width, bool right = false)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        qelWinBorderWidget border;
        border.setColor(1, 1, 1, 0.5f);
        border.setLineWidth(width);
        border.setEnabled();
        border.render();
        std::array<int, 4> n{};
        for (int x = 0; x < 4; ++x) {
            const int v = readPixel(right ? 63 - x : x, 32)[0];
            n[std::size_t(x)] = v > 210 ? 3 : v > 170 ? 2 : v > 100 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(BorderGL, DrawsNestedPassesTwoPixelsNarrowerEachTime)
{
    qelWinBorderWidget border;
    EXPECT_FLOAT_EQ(border.getLineWidth(), 6.0f);
    EXPECT_FLOAT_EQ(border.getAlpha(), 0.3f);
    border.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0) << "disabled";

    // Widths 6, 4, 2 half inside the window: 3, 2 and 1 columns.
    EXPECT_EQ(passes(6), (std::array<int, 4>{3, 2, 1, 0}));
    EXPECT_EQ(passes(6, true), (std::array<int, 4>{3, 2, 1, 0}));
    // Widths 5, 3, 1: a line of width 1 along a pixel edge lights the pixels
    // on one side of it, so three passes reach one of the two edges.
    const std::array<int, 4> left = passes(5), right = passes(5, true);
    EXPECT_EQ(std::max(left[0], right[0]), 3);
    EXPECT_EQ(std::min(left[0], right[0]), 2);
    EXPECT_EQ(left[3] + right[3], 0);
    EXPECT_EQ(passes(0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(passes(-3), (std::array<int, 4>{0, 0, 0, 0}));
    // An infinite width starts at GL's widest line and ends.
    EXPECT_EQ(passes(std::numeric_limits<float>::infinity())[0], 3);
    EXPECT_EQ(qeltest::glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

}  // namespace
