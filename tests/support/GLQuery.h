#pragma once
// GL state read back in tests: the one place for the glGet* calls with which
// tests check what the code under test left behind. Values GL does not write
// stay at the marker -9.
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace qeltest {

inline GLint glInteger(GLenum name)
{
    GLint v = -9;
    glGetIntegerv(name, &v);
    return v;
}

inline float glFloat(GLenum name)
{
    float v = -9.0f;
    glGetFloatv(name, &v);
    return v;
}

template <std::size_t N>
std::array<GLint, N> glIntegers(GLenum name)
{
    std::array<GLint, N> v;
    v.fill(-9);
    glGetIntegerv(name, v.data());
    return v;
}

template <std::size_t N>
std::array<float, N> glFloats(GLenum name)
{
    std::array<float, N> v;
    v.fill(-9.0f);
    glGetFloatv(name, v.data());
    return v;
}

// A 4 x 4 matrix such as GL_MODELVIEW_MATRIX, column-major.
inline std::array<float, 16> glMatrix(GLenum name)
{
    return glFloats<16>(name);
}

inline std::array<GLboolean, 4> glBooleans4(GLenum name)
{
    std::array<GLboolean, 4> v{};
    glGetBooleanv(name, v.data());
    return v;
}

inline GLint glTexParameter(GLenum target, GLenum name)
{
    GLint v = -9;
    glGetTexParameteriv(target, name, &v);
    return v;
}

inline GLint glTexEnvMode()
{
    GLint v = -9;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    return v;
}

inline GLint glVertexAttrib(GLuint location, GLenum name)
{
    GLint v = -9;
    glGetVertexAttribiv(location, name, &v);
    return v;
}

inline std::array<float, 4> glLight4(GLenum light, GLenum name)
{
    std::array<float, 4> v{-9.0f, -9.0f, -9.0f, -9.0f};
    glGetLightfv(light, name, v.data());
    return v;
}

inline float glLight1(GLenum light, GLenum name)
{
    float v = -9.0f;
    glGetLightfv(light, name, &v);
    return v;
}

inline std::array<float, 4> glMaterial4(GLenum face, GLenum name)
{
    std::array<float, 4> v{-9.0f, -9.0f, -9.0f, -9.0f};
    glGetMaterialfv(face, name, v.data());
    return v;
}

inline float glMaterial1(GLenum face, GLenum name)
{
    float v = -9.0f;
    glGetMaterialfv(face, name, &v);
    return v;
}

// Primitives that draw() sends down the pipeline (GL_PRIMITIVES_GENERATED):
// what a draw really issued, where Mesa neither fails nor crashes on reads
// past a buffer's end and sanitizers do not see it read client arrays.
template <class Draw>
GLuint primitivesGenerated(Draw&& draw)
{
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    std::forward<Draw>(draw)();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint count = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

// Window coordinates (x, y, depth) of every vertex that draw() sends to
// rasterisation, in order, read back in GL_FEEDBACK mode: where the geometry
// really went, whatever the pixels show. With pointsOnly, only the vertices
// of points (no lines, polygons or bitmaps such as text).
template <class Draw>
std::vector<std::array<float, 3>> feedbackVertices(Draw&& draw, int capacity = 1 << 18,
                                                   bool pointsOnly = false)
{
    std::vector<float> buffer(static_cast<std::size_t>(capacity));
    glFeedbackBuffer(capacity, GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    std::forward<Draw>(draw)();
    const GLint written = glRenderMode(GL_RENDER);
    std::vector<std::array<float, 3>> vertices;
    auto take = [&](GLint& i, int count, bool keep = true) {
        for (int k = 0; k < count && i + 2 < written; ++k, i += 3)
            if (keep || !pointsOnly)
                vertices.push_back(
                    {buffer[std::size_t(i)], buffer[std::size_t(i) + 1], buffer[std::size_t(i) + 2]});
    };
    for (GLint i = 0; i < written;) {
        const auto token = static_cast<GLint>(buffer[std::size_t(i++)]);
        if (token == GL_POLYGON_TOKEN) {
            const int n = i < written ? static_cast<int>(buffer[std::size_t(i++)]) : 0;
            take(i, n, false);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            take(i, 2, false);
        } else if (token == GL_POINT_TOKEN) {
            take(i, 1);
        } else if (token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            take(i, 1, false);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {
            break;
        }
    }
    return vertices;
}

// Scene coordinates (to 1e-3) of what draw() sends down, drawn under an
// orthographic projection of -32..32 on every axis: the 64 x 64 viewport of
// the GL fixture then maps scene units one to one onto pixels.
template <class Draw>
std::vector<std::array<float, 3>> sceneFeedback(Draw&& draw)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-32, 32, -32, 32, -32, 32);
    glMatrixMode(GL_MODELVIEW);
    std::vector<std::array<float, 3>> points = feedbackVertices(std::forward<Draw>(draw));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    auto round = [](float v) { return std::round(v * 1e3f) / 1e3f; };
    for (std::array<float, 3>& p : points)
        p = {round(p[0] - 32.0f), round(p[1] - 32.0f), round(32.0f * (1.0f - 2.0f * p[2]))};
    return points;
}

// The same points as the test's own point type, made from x, y and z.
template <class Point, class Draw>
std::vector<Point> scenePoints(Draw&& draw)
{
    std::vector<Point> out;
    for (const std::array<float, 3>& p : sceneFeedback(std::forward<Draw>(draw)))
        out.push_back(Point(p[0], p[1], p[2]));
    return out;
}

}  // namespace qeltest
