/*
 * Measures whole frames of several drawing methods in turns, so that a change in the machine's
 * load falls on all of them alike. A method is a pair of callbacks: one draws a finished frame,
 * the other reads it back for the pixel count and the optional picture. openOffScreen has to
 * succeed before our own methods draw, because it leaves the frame buffer bound that they draw
 * into and readGLPixels reads. The times gather in the method's list until runInterleaved prints
 * their medians.
 */
#include "GLFrames.h"
#include "QuietStdout.h"

#include "support/GLContext.h"

#include <GL/glew.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qelbench {

namespace {

long coveredPixels(const FramePixels& p)
{
    long n = 0;
    // The bound i + 2 copes with an empty buffer. Each test yields 0 or 1, so a pixel counts once
    // however many of its channels are lit.
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        n += p.rgb[i] || p.rgb[i + 1] || p.rgb[i + 2];
    return n;
}

// The method name with every run of other characters than letters and digits
// turned into one underscore.
std::string fileNameOf(const std::string& name)
{
    // "VTK (8 threads)" becomes "vtk_8_threads.png": the space and the bracket share one
    // underscore, and the one from the last bracket is stripped.
    std::string out;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        else if (!out.empty() && out.back() != '_')
            out.push_back('_');
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out + ".png";
}

bool writePng(const FramePixels& p, const std::string& path)
{
    // The Mat borrows the packed rows without copying; the conversion writes to bgr, so the const
    // pixels stay as they are.
    cv::Mat rgb(p.height, p.width, CV_8UC3, const_cast<unsigned char*>(p.rgb.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    // GL's bottom row comes first, a PNG's top row does.
    cv::flip(bgr, bgr, 0);
    return cv::imwrite(path, bgr);
}

void bindOffScreenTarget(int width, int height)
{
    GLuint buffers[2] = {0, 0}, framebuffer = 0;
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
}

}  // namespace

int framesPerMethod(int fallback)
{
    // Text that is no number reads as 0 and is raised to 1, since a median needs a value.
    const char* rounds = std::getenv("ROUNDS");
    return rounds ? std::max(1, std::atoi(rounds)) : fallback;
}

bool openOffScreen(qeltest::GLContext& context, int width, int height)
{
    const std::string error = context.open(width, height);
    if (!error.empty()) {
        std::fprintf(stderr, "no OpenGL context: %s (run under xvfb-run)\n", error.c_str());
        return false;
    }
    std::printf("GL: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    bindOffScreenTarget(width, height);
    return true;
}

void openVtkOffScreen(vtkRenderWindow& window, vtkRenderer& renderer, int width, int height)
{
    window.SetOffScreenRendering(1);
    window.SetMultiSamples(0);
    window.SetSize(width, height);
    window.AddRenderer(&renderer);
}

void renderVtkFrame(vtkRenderWindow& window)
{
    window.Render();
    // Render may return while the GPU still works; without the wait the clock would stop too
    // early.
    window.WaitForCompletion();
}

Method vtkMethod(std::string name, vtkRenderWindow& window)
{
    // The callbacks hold a reference, so the window must outlive the method.
    return {std::move(name),
            [&window] { renderVtkFrame(window); },
            [&window] { return readVtkPixels(window); },
            {}};
}

FramePixels readGLPixels(int width, int height)
{
    FramePixels p{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    // The default alignment of 4 would pad rows: 101 pixels take 303 bytes, padded to 304, and
    // overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

FramePixels readVtkPixels(vtkRenderWindow& window)
{
    const int* size = window.GetSize();
    FramePixels p{size[0], size[1], {}};
    // The corners are inclusive, hence the - 1. The array belongs to the caller.
    unsigned char* rgb = window.GetPixelData(0, 0, p.width - 1, p.height - 1, 1);
    p.rgb.assign(rgb, rgb + std::size_t(p.width) * p.height * 3);
    delete[] rgb;
    return p;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Of four values this takes the third smallest; an empty list is not allowed.
    return v[v.size() / 2];
}

void runInterleaved(std::vector<Method>& methods, int rounds)
{
    const char* shots = std::getenv("SHOTS");
    for (Method& m : methods) {
        {
            QuietStdout quiet;
            m.frame();
        }
        const FramePixels pixels = m.pixels();
        std::printf("  %-48s covers %ld pixels\n", m.name.c_str(), coveredPixels(pixels));
        if (shots && *shots) {
            const std::string path = std::string(shots) + "/" + fileNameOf(m.name);
            if (!writePng(pixels, path))
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
        }
    }
    using Clock = std::chrono::steady_clock;
    {
        // What a frame prints (the picker reports every click) would break up the table; it is
        // still written, to nowhere, inside the timed frames.
        QuietStdout quiet;
        // Rounds must be at least 1. Times are appended, so a second call would add to the first
        // one's.
        for (int round = 0; round < rounds; ++round) {
            for (Method& m : methods) {
                const auto start = Clock::now();
                m.frame();
                m.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        }
    }
    for (const Method& m : methods)
        std::printf("  %-48s median %8.2f ms  (min %8.2f)\n", m.name.c_str(), median(m.ms),
                    *std::min_element(m.ms.begin(), m.ms.end()));
}

}  // namespace qelbench
