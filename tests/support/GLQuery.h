#pragma once
// GL state read back in tests: the one place for the glGet* calls with which
// tests check what the code under test left behind. Values GL does not write
// stay at the marker -9.
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <utility>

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

}  // namespace qeltest
