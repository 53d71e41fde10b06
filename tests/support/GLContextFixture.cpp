/*
 * Surrounds each test with a fresh GLContext and offers helpers that read back what was drawn.
 * SetUp() opens the context; TearDown() collects leftover errors and then closes it. The static
 * helpers act on whichever context is current.
 */
#include "support/GLContextFixture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace qeltest {

void GLContextFixture::SetUp()
{
    const std::string error = context.open(width, height, doubleBuffered);
    ASSERT_TRUE(error.empty()) << "no OpenGL context: " << error;
}

void GLContextFixture::TearDown()
{
    // TearDown() runs even when the assertion in SetUp() failed, and then there is no context to
    // ask for errors.
    if (context.isOpen()) {
        EXPECT_EQ(glErrors(), "") << "GL errors left by the test";
    }
    context.close();
}

void GLContextFixture::resetView()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    // glClear obeys the scissor box and the write masks, so a test that narrowed them gets a
    // partial clear.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::array<int, 4> GLContextFixture::readPixel(int x, int y)
{
    unsigned char rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

PixelRegion GLContextFixture::pixelsUnlike(const std::array<int, 3>& background, int tolerance) const
{
    return pixelsUnlike(0, 0, width, height, background, tolerance);
}

PixelRegion GLContextFixture::pixelsUnlike(int x0, int y0, int w, int h, const std::array<int, 3>& background,
                                           int tolerance)
{
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // Keeps rows tightly packed, as the indexing below expects; an alignment of 8 would pad the 12
    // bytes of a 3-pixel row to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    PixelRegion region;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const unsigned char* p = &rgba[(static_cast<std::size_t>(row) * w + col) * 4];
            const int x = x0 + col, y = y0 + row;
            bool unlike = false;
            for (int c = 0; c < 3; ++c)
                unlike = unlike || std::abs(p[c] - background[c]) > tolerance;
            if (!unlike)
                continue;
            // The first hit sets all four edges, since std::min could never raise the default left
            // of 0. Hits at (10, 5) and (7, 6) give left 7, right 10, bottom 5 and top 6.
            if (region.count++ == 0) {
                region.left = region.right = x;
                region.bottom = region.top = y;
            }
            region.left = std::min(region.left, x);
            region.right = std::max(region.right, x);
            region.bottom = std::min(region.bottom, y);
            region.top = std::max(region.top, y);
        }
    return region;
}

float GLContextFixture::readDepth(int x, int y)
{
    // Lies outside 0..1, so a read that failed and wrote nothing can be told apart.
    float depth = -1.f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

std::string GLContextFixture::glErrors()
{
    std::ostringstream out;
    // Bounded: a lost context could report errors forever.
    for (int i = 0; i < 32; ++i) {
        // Each call also clears the code it returns, so errors a test fetches here no longer reach
        // the check in TearDown().
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR)
            break;
        out << "0x" << std::hex << e << ' ';
    }
    return out.str();
}

::testing::AssertionResult pixelNear(const std::array<int, 4>& actual, const std::array<int, 3>& expected,
                                     int tolerance)
{
    // The limit is inclusive: with tolerance 3 and 255 expected, 252 passes and 251 fails.
    for (int i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") is not within "
                   << tolerance << " of (" << expected[0] << ", " << expected[1] << ", " << expected[2]
                   << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace qeltest
