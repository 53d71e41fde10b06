/*
 * Checks that qelShader looks up uniforms once, sends values to its program, and deletes the
 * program together with its shaders. The fixture swaps two GLEW function pointers for counting
 * versions, which forward to the real functions, so a test can tell a cached answer from a new GL
 * query. linkInto() builds a real program and hands it to the holder. After that the tests ask GL
 * itself what was stored, drawn or deleted. One test runs without the fixture to show that an
 * empty holder works with no context.
 */
#include "qel/render/qelShader.h"

#include "support/GLContextFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

using QVD::Matrix4x4;
using QVD::qelShader;

namespace {

// The first column of normalMatrix becomes the colour, which makes that matrix visible in a pixel.
const char* kVertexShader = R"(#version 120
uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
uniform mat4 normalMatrix;
void main()
{
    gl_Position = projectionMatrix * modelViewMatrix * gl_Vertex;
    gl_FrontColor = vec4(normalMatrix[0].xyz, 1.0);
}
)";

// No test sets texWeight, and linking initialises uniforms to 0, so mix() returns gl_Color and the
// sampler has no effect on the picture.
const char* kFragmentShader = R"(#version 120
uniform sampler2D tex;
uniform float texWeight;
void main()
{
    gl_FragColor = mix(gl_Color, texture2D(tex, vec2(0.5)), texWeight);
}
)";

// Counts the calls that reach GL through GLEW's entry points.
int gUniformLocationCalls = 0;
int gAttachedShadersCalls = 0;
// The real entry points, kept while the counting versions are installed. Null means that nothing
// has been replaced, which TearDown() relies on.
PFNGLGETUNIFORMLOCATIONPROC gRealGetUniformLocation = nullptr;
PFNGLGETATTACHEDSHADERSPROC gRealGetAttachedShaders = nullptr;

// GLAPIENTRY gives the function the calling convention GLEW's pointer type expects; without it the
// assignment in SetUp() would not fit on platforms where the conventions differ.
GLint GLAPIENTRY countingGetUniformLocation(GLuint program, const GLchar* name)
{
    ++gUniformLocationCalls;
    return gRealGetUniformLocation(program, name);
}

void GLAPIENTRY countingGetAttachedShaders(GLuint program, GLsizei max, GLsizei* count, GLuint* shaders)
{
    ++gAttachedShadersCalls;
    gRealGetAttachedShaders(program, max, count, shaders);
}

GLuint compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A failed compile is recorded but does not stop the test here; the link check in linkInto()
    // does that.
    EXPECT_EQ(ok, GL_TRUE);
    return shader;
}

class qelShaderGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The counters are globals and outlive a test, so each fixture run starts them from zero.
        gUniformLocationCalls = 0;
        gAttachedShadersCalls = 0;
        // Save first, replace second. The GL names are GLEW macros that read these same pointers,
        // so in the other order the counting functions would save and then call themselves.
        gRealGetUniformLocation = glGetUniformLocation;
        gRealGetAttachedShaders = glGetAttachedShaders;
        __glewGetUniformLocation = countingGetUniformLocation;
        __glewGetAttachedShaders = countingGetAttachedShaders;
    }

    void TearDown() override
    {
        // SetUp() may have returned before anything was saved, and a null must not be written over
        // GLEW's pointer. The real functions are back before the base class tears down.
        if (gRealGetUniformLocation)
            __glewGetUniformLocation = gRealGetUniformLocation;
        if (gRealGetAttachedShaders)
            __glewGetAttachedShaders = gRealGetAttachedShaders;
        qeltest::GLContextFixture::TearDown();
    }

    // A linked program with both shaders attached, recorded in the holder.
    void linkInto(qelShader& holder)
    {
        const GLuint program = glCreateProgram();
        vertex = compile(GL_VERTEX_SHADER, kVertexShader);
        fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        ASSERT_EQ(ok, GL_TRUE);
        // The holder receives the ids only after a successful link. The shaders stay attached, so
        // they can disappear from GL only once the program lets go of them.
        holder.setProgram(program);
        holder.addAttachedShader(vertex);
        holder.addAttachedShader(fragment);
    }

    // Copies of the shader ids, so a test can ask GL about them after the holder has forgotten
    // them.
    GLuint vertex = 0;
    GLuint fragment = 0;
};

}  // namespace

TEST(qelShader, HolderWithoutProgramNeedsNoContext)
{
    // No GL context exists here: an empty holder must not reach GL at all.
    qelShader holder("mesh");
    EXPECT_EQ(holder.getLabel(), "mesh");
    EXPECT_EQ(holder.getProgram(), 0u);
    EXPECT_FALSE(holder.deleteProgram());
    EXPECT_EQ(holder.getUniformLocation("modelViewMatrix"), -1);
    holder.setUniformMatrix4("modelViewMatrix", Matrix4x4<float>());
    holder.setUniformInt("tex", 0);
    // A lookup without a program is not cached, so the -1 above cannot stick to a program that is
    // set later.
    EXPECT_TRUE(holder.getUniformLocations().empty());
}

TEST_F(qelShaderGL, UnknownProgramIdDoesNothing)
{
    qelShader holder("mesh");
    holder.setProgram(12345);
    EXPECT_FALSE(holder.deleteProgram());
    EXPECT_EQ(holder.getProgram(), 12345u);
    EXPECT_EQ(holder.getUniformLocation("tex"), -1);
    // The unknown id is noticed before any location is requested from GL.
    EXPECT_EQ(gUniformLocationCalls, 0);
    // Drops the made-up id before the holder is destroyed.
    holder.setProgram(0);
}

TEST_F(qelShaderGL, UniformLocationsAreAskedOnce)
{
    qelShader holder("mesh");
    linkInto(holder);
    glUseProgram(holder.getProgram());
    Matrix4x4<float> m;
    // Elements 12 and 13 hold the translation in GL's column order. Reading them back at the same
    // indices shows that the array is sent without transposing.
    m[12] = 3.f;
    holder.setUniformMatrix4("modelViewMatrix", m);
    m[13] = 4.f;
    holder.setUniformMatrix4("modelViewMatrix", m);
    EXPECT_EQ(gUniformLocationCalls, 1);

    const GLint location = holder.getUniformLocation("modelViewMatrix");
    ASSERT_GE(location, 0);
    std::array<float, 16> read{};
    glGetUniformfv(holder.getProgram(), location, read.data());
    EXPECT_EQ(read[12], 3.f);
    EXPECT_EQ(read[13], 4.f);
    // Element 0 was never assigned, so a default Matrix4x4 starts with 1 there.
    EXPECT_EQ(read[0], 1.f);

    EXPECT_EQ(holder.getUniformLocation("noSuchUniform"), -1);
    EXPECT_EQ(holder.getUniformLocation("noSuchUniform"), -1);
    holder.setUniformMatrix4("noSuchUniform", m);
    // Two queries in total: one for modelViewMatrix and one for noSuchUniform. The -1 is
    // remembered like any other location.
    EXPECT_EQ(gUniformLocationCalls, 2);
    EXPECT_EQ(holder.getUniformLocations().at("noSuchUniform"), -1);
    glUseProgram(0);
}

TEST_F(qelShaderGL, IntUniformIsSetWithoutMakingTheProgramCurrent)
{
    qelShader holder("mesh");
    linkInto(holder);
    // A sampler uniform starts at 0 after linking, so reading 3 proves the write.
    holder.setUniformInt("tex", 3);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    GLint value = -1;
    glGetUniformiv(holder.getProgram(), holder.getUniformLocation("tex"), &value);
    EXPECT_EQ(value, 3);
}

TEST_F(qelShaderGL, DeleteProgramDeletesItsShaders)
{
    qelShader holder("mesh");
    linkInto(holder);
    // Copied first, because deleteProgram() sets the holder's id to 0.
    const GLuint program = holder.getProgram();
    EXPECT_TRUE(holder.deleteProgram());
    EXPECT_EQ(holder.getProgram(), 0u);
    EXPECT_TRUE(holder.getAttachedShaders().empty());
    EXPECT_FALSE(glIsProgram(program));
    // GL keeps a deleted shader alive while it is attached, so false here means that the shader
    // was both released by the program and deleted.
    EXPECT_FALSE(glIsShader(vertex));
    EXPECT_FALSE(glIsShader(fragment));
    EXPECT_FALSE(holder.deleteProgram());
}

TEST_F(qelShaderGL, ProgramWithoutShadersIsDeletedWithoutAskingForThem)
{
    qelShader holder("mesh");
    const GLuint program = glCreateProgram();
    holder.setProgram(program);
    EXPECT_TRUE(holder.deleteProgram());
    // With no shader recorded in the holder, deletion skips the query for attached shaders.
    EXPECT_EQ(gAttachedShadersCalls, 0);
    EXPECT_FALSE(glIsProgram(program));
}

TEST_F(qelShaderGL, DestructorReleasesTheProgram)
{
    GLuint program = 0;
    {
        qelShader holder("mesh");
        linkInto(holder);
        program = holder.getProgram();
        // Fills the location cache, so the holder is destroyed in a used state.
        holder.getUniformLocation("tex");
    }
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsShader(vertex));
}

TEST_F(qelShaderGL, MatricesSentByTheHolderPlaceTheGeometry)
{
    qelShader holder("mesh");
    linkInto(holder);
    glUseProgram(holder.getProgram());
    Matrix4x4<float> modelView;
    modelView[12] = 0.5f;  // move the quad into the right half
    Matrix4x4<float> projection;
    Matrix4x4<float> normal;
    normal[0] = 0.f;
    normal[1] = 1.f;  // the vertex shader turns the first column into the colour
    holder.setUniformMatrix4("modelViewMatrix", modelView);
    holder.setUniformMatrix4("projectionMatrix", projection);
    holder.setUniformMatrix4("normalMatrix", normal);
    holder.setUniformInt("tex", 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    // A program that is still current is only marked for deletion, so it is released before the
    // holder goes out of scope.
    glUseProgram(0);
    EXPECT_TRUE(qeltest::pixelNear(readPixel(48, 32), {0, 255, 0}));
    // Without the shift the quad would span x = 16 to 48 and cover pixel 20; moved by 0.5 it spans
    // 32 to 64.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(20, 32), {0, 0, 0}));
}
