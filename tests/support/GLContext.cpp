/*
 * Builds an off-screen GLX context for a test and tears it down again. open() goes from display to
 * framebuffer configuration, pbuffer, context and GLEW, returns a message at the first step that
 * fails, and sets m_open only once all of them have passed. Handles gained before a failure stay
 * in the Impl until close() releases them, which the destructor and the next open() both call. All
 * contexts share one X connection, which close() leaves open.
 */
#include "support/GLContext.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace qeltest {
namespace {

// One connection for the whole process. Xvfb resets itself when its last
// client leaves and refuses connections meanwhile, so a test process that
// starts right after another one ended may have to wait for it.
Display* sharedDisplay()
{
    // The initialiser runs once, so a null result is kept as well and later calls do not retry.
    static Display* display = []() -> Display* {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            return nullptr;
        Display* d = nullptr;
        // 50 tries with 100 ms after each failure wait about 5 seconds in all before giving up.
        for (int attempt = 0; attempt < 50 && !d; ++attempt) {
            d = XOpenDisplay(nullptr);
            if (!d)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return d;
    }();
    return display;
}

}  // namespace

struct GLContext::Impl
{
    Display* display = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
};

GLContext::~GLContext()
{
    close();
}

void GLContext::close()
{
    m_open = false;
    if (!m_impl)
        return;
    if (m_impl->display) {
        // GLX puts off destroying a context that is still current, so it is unbound first. This
        // unbinds whatever context the calling thread has current, even that of another GLContext.
        glXMakeContextCurrent(m_impl->display, None, None, nullptr);
        if (m_impl->context)
            glXDestroyContext(m_impl->display, m_impl->context);
        if (m_impl->pbuffer)
            glXDestroyPbuffer(m_impl->display, m_impl->pbuffer);
    }
    delete m_impl;
    m_impl = nullptr;
}

bool GLContext::makeCurrent()
{
    // m_open is true only while m_impl holds all three handles, so testing it first keeps a closed
    // object from dereferencing null.
    return m_open &&
           glXMakeContextCurrent(m_impl->display, m_impl->pbuffer, m_impl->pbuffer, m_impl->context) == True;
}

void GLContext::releaseCurrent()
{
    // Tests the display rather than m_open, so it also works after an open() that failed part way.
    if (m_impl && m_impl->display)
        glXMakeContextCurrent(m_impl->display, None, None, nullptr);
}

void GLContext::swapBuffers()
{
    if (m_open)
        glXSwapBuffers(m_impl->display, m_impl->pbuffer);
}

std::string GLContext::open(int width, int height, bool doubleBuffered)
{
    close();
    m_impl = new Impl;

    const char* displayName = std::getenv("DISPLAY");
    m_impl->display = sharedDisplay();
    if (!m_impl->display)
        return std::string("cannot open X display '") + (displayName ? displayName : "") +
               "' (run the GL tests under xvfb-run)";

    // The colour, depth and stencil sizes are minimums, while GLX_DOUBLEBUFFER has to match
    // exactly.
    const int fbAttributes[] = {GLX_DRAWABLE_TYPE,
                                GLX_PBUFFER_BIT,
                                GLX_RENDER_TYPE,
                                GLX_RGBA_BIT,
                                GLX_RED_SIZE,
                                8,
                                GLX_GREEN_SIZE,
                                8,
                                GLX_BLUE_SIZE,
                                8,
                                GLX_DEPTH_SIZE,
                                24,
                                GLX_STENCIL_SIZE,
                                8,
                                GLX_DOUBLEBUFFER,
                                doubleBuffered ? True : False,
                                None};
    int count = 0;
    GLXFBConfig* configs =
        glXChooseFBConfig(m_impl->display, DefaultScreen(m_impl->display), fbAttributes, &count);
    if (!configs || count < 1)
        return "no GLX pbuffer configuration with 24-bit depth and 8-bit stencil";
    // XFree releases only the returned array; the handle copied out of it stays valid for the
    // calls below.
    const GLXFBConfig config = configs[0];
    XFree(configs);

    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    m_impl->pbuffer = glXCreatePbuffer(m_impl->display, config, pbufferAttributes);
    if (!m_impl->pbuffer)
        return "glXCreatePbuffer failed";

    // A context made without profile attributes is Mesa's compatibility profile.
    m_impl->context = glXCreateNewContext(m_impl->display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!m_impl->context)
        return "glXCreateNewContext failed";
    if (!glXMakeContextCurrent(m_impl->display, m_impl->pbuffer, m_impl->pbuffer, m_impl->context))
        return "glXMakeContextCurrent failed";

    // Makes GLEW look up entry points even for extensions the driver does not list. glewInit needs
    // a current context, so it has to come after glXMakeContextCurrent.
    glewExperimental = GL_TRUE;
    const GLenum rc = glewInit();
    // Under EGL GLEW reports no GLX display but may still have loaded everything.
    const bool entryPoints = glUseProgram && glBlendEquation && glActiveTexture && glProgramUniform1i &&
                             glGenBuffers && glFenceSync && glBindVertexArray;
    if (rc != GLEW_OK && !(rc == GLEW_ERROR_NO_GLX_DISPLAY && entryPoints))
        return std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(rc));
    if (!entryPoints)
        return "GLEW did not load the OpenGL entry points";
    // glewInit's own probing may leave an error behind.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }

    GLint profile = 0;
    // A GL older than 3.2 rejects this query and leaves profile at 0, which passes the test below;
    // the glGetError after it removes the error so that no test inherits it.
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetError();
    if (profile & GL_CONTEXT_CORE_PROFILE_BIT)
        return std::string("got a core profile context: ") +
               reinterpret_cast<const char*>(glGetString(GL_VERSION));

    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (depthBits < 24 || stencilBits < 8) {
        std::ostringstream out;
        out << "framebuffer has depth " << depthBits << " and stencil " << stencilBits;
        return out.str();
    }
    glViewport(0, 0, width, height);
    m_open = true;
    return {};
}

}  // namespace qeltest
