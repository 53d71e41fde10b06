#pragma once
// The GL test fixture over a real context (GLContext). A test that cannot get
// one fails; it is never skipped.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/GLContext.h"

namespace qeltest {

// Where pixels of some kind lie: the inclusive bounding box in GL window
// coordinates and their number (0, with an empty box, when there are none).
struct PixelRegion
{
    int left = 0, bottom = 0, right = -1, top = -1;
    int count = 0;
};

// Opens a width x height context before every test, with the viewport on the
// whole surface, and expects no pending GL error after it. Derived fixtures
// may change width, height and double buffering in their constructor.
class GLContextFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Identity projection and model-view matrices (model-view current), and
    // colour and depth cleared to opaque black and 1.
    static void resetView();
    // RGBA of one pixel of the current read buffer, GL window coordinates.
    static std::array<int, 4> readPixel(int x, int y);
    // The pixels of the whole surface whose colour differs from the background
    // by more than the tolerance in some channel (alpha not compared).
    PixelRegion pixelsUnlike(const std::array<int, 3>& background, int tolerance = 3) const;
    // The same within the w x h window rectangle whose lower-left pixel is (x, y).
    static PixelRegion pixelsUnlike(int x, int y, int w, int h, const std::array<int, 3>& background,
                                    int tolerance = 3);
    // Depth (0..1) of one pixel.
    static float readDepth(int x, int y);
    // Every pending glGetError code as text, empty when there is none.
    static std::string glErrors();

    int width = 64;
    int height = 64;
    bool doubleBuffered = false;
    GLContext context;
};

// Pixel colour within a per-channel tolerance (alpha not compared).
::testing::AssertionResult pixelNear(const std::array<int, 4>& actual, const std::array<int, 3>& expected,
                                     int tolerance = 3);

}  // namespace qeltest
