#pragma once
// A real OpenGL compatibility-profile context: GLX on an off-screen pbuffer of
// the X server named by DISPLAY (run under xvfb-run), RGBA8 with a 24-bit depth
// and an 8-bit stencil buffer, GLEW initialised. Used by the GL tests and the
// drawing benchmarks.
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
    // success, otherwise what went wrong. Double-buffered, frames go to the
    // back buffer and reach the front one with swapBuffers.
    std::string open(int width, int height, bool doubleBuffered = false);
    // Makes the context current again after another one was (false when closed).
    bool makeCurrent();
    // Leaves the thread with no current context.
    void releaseCurrent();
    void swapBuffers();
    void close();
    bool isOpen() const { return m_open; }

private:
    struct Impl;
    Impl* m_impl = nullptr;
    bool m_open = false;
};

}  // namespace qeltest
