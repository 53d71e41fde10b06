#pragma once
// A real OpenGL compatibility-profile context for tests: GLX on an off-screen
// pbuffer of the X server named by DISPLAY (run the tests under xvfb-run),
// RGBA8 with a 24-bit depth and an 8-bit stencil buffer, GLEW initialised.
// A test that cannot get one fails; it is never skipped.
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qeltest {

class GLContext
{
public:
    GLContext() = default;
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;
    ~GLContext();

    // Creates the context and makes it current; returns an empty string on
    // success, otherwise what went wrong.
    std::string open(int width, int height);
    void close();
    bool isOpen() const { return m_open; }

private:
    struct Impl;
    Impl* m_impl = nullptr;
    bool m_open = false;
};

// Opens a width x height context before every test, with the viewport on the
// whole surface, and expects no pending GL error after it. Derived fixtures
// may change width and height in their constructor.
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
    // Depth (0..1) of one pixel.
    static float readDepth(int x, int y);
    // Every pending glGetError code as text, empty when there is none.
    static std::string glErrors();

    int width = 64;
    int height = 64;
    GLContext context;
};

// Pixel colour within a per-channel tolerance (alpha not compared).
::testing::AssertionResult pixelNear(const std::array<int, 4>& actual, const std::array<int, 3>& expected,
                                     int tolerance = 3);

}  // namespace qeltest
