/*
 * Runs the buffer-object helpers against a live GL context and judges them by reading GL state and
 * buffer contents back. While a test runs, GLEW's pointers for mapping and sub-data uploads lead
 * to counting wrappers, so a test can tell which path an update took. The wrappers share one
 * tally, which has to be cleared just before the call being measured. One table-driven test takes
 * several element types through generate, update, read back and delete; the others cover empty
 * input, unknown names and drawing from bound buffers.
 */
#include "qel/render/qelGLBO.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace QVD;
using qeltest::glInteger;
using qeltest::primitivesGenerated;

namespace {

// Counts the real GL's buffer uploads while a test runs, and can make
// glMapBuffer fail the way a driver may.
struct UploadCalls
{
    int maps = 0;
    int subData = 0;
    bool refuseMapping = false;
};
UploadCalls calls;
// Filled by SetUp and null until then, so the wrappers can only forward calls while the fixture is
// active.
PFNGLMAPBUFFERPROC realMapBuffer = nullptr;
PFNGLBUFFERSUBDATAPROC realBufferSubData = nullptr;

void* GLAPIENTRY countedMapBuffer(GLenum target, GLenum access)
{
    // Refused attempts are counted too, so a refused update shows one map and one sub-data call.
    ++calls.maps;
    // Null is how glMapBuffer reports failure. The real function is not called in that case, so
    // the buffer stays unmapped and a following glBufferSubData is legal.
    return calls.refuseMapping ? nullptr : realMapBuffer(target, access);
}

void GLAPIENTRY countedBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    ++calls.subData;
    realBufferSubData(target, offset, size, data);
}

class GLBO : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: GLEW's pointers can be loaded only once a context
        // exists, and copying them earlier could save null.
        qeltest::GLContextFixture::SetUp();
        realMapBuffer = __glewMapBuffer;
        realBufferSubData = __glewBufferSubData;
        // GLEW defines glMapBuffer as a macro that reads this global, so the swap also catches the
        // calls made inside qelGLBO.
        __glewMapBuffer = countedMapBuffer;
        __glewBufferSubData = countedBufferSubData;
        calls = UploadCalls();
    }
    void TearDown() override
    {
        // If the wrappers stayed installed, the next SetUp could save a wrapper as the real
        // function, and its first call would then recurse without end.
        __glewMapBuffer = realMapBuffer;
        __glewBufferSubData = realBufferSubData;
        qeltest::GLContextFixture::TearDown();
    }

    // The bytes of the buffer bound to target.
    static std::vector<unsigned char> bound(GLenum target, std::size_t bytes)
    {
        // The caller must have the buffer bound and ask for no more bytes than it holds; otherwise
        // GL raises an error and the result stays all zero.
        std::vector<unsigned char> out(bytes);
        glGetBufferSubData(target, 0, GLsizeiptr(bytes), out.data());
        return out;
    }
};

// Copies the raw object bytes, so T must be trivially copyable, and any padding would take part in
// the comparison.
template <class T>
std::vector<unsigned char> bytesOf(const std::vector<T>& v)
{
    std::vector<unsigned char> out(v.size() * sizeof(T));
    std::memcpy(out.data(), v.data(), out.size());
    return out;
}

// Arrays of n elements whose contents depend on the seed.
std::vector<unsigned char> flags(int n, int seed)
{
    std::vector<unsigned char> v(static_cast<std::size_t>(n));
    // Values wrap at 256. Seed 1 starts at 31 and seed 2 at 62, so every byte differs between the
    // generated and the updated array.
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = static_cast<unsigned char>(seed * 31 + i);
    return v;
}
std::vector<Vector3<float>> positions(int n, int seed)
{
    std::vector<Vector3<float>> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = Vector3<float>(float(seed + i), -float(i), float(seed));
    return v;
}
std::vector<Color4<float>> colours(int n, int seed)
{
    return std::vector<Color4<float>>(std::size_t(n), Color4<float>(0.1f * seed, 0, 1, 1));
}
// Seed 1 gives (1, 1, 2) and seed 2 gives (2, 1, 2). These are compared as bytes and never drawn.
std::vector<qelFaceIndices3<unsigned int>> triangles(int n, int seed)
{
    return std::vector<qelFaceIndices3<unsigned int>>(std::size_t(n),
                                                      qelFaceIndices3<unsigned int>(unsigned(seed), 1u, 2u));
}

// The threshold counts elements, not bytes: 31999 positions of 12 bytes each still go through sub
// data, while 32000 one-byte flags are mapped.
TEST_F(GLBO, UpdatesMapFrom32000ElementsAndFallBackToSubDataWhenMappingFails)
{
    // upload(name, seed, generate) generates or updates and returns the bytes it sent.
    using Upload = std::function<std::vector<unsigned char>(unsigned int*, int, bool)>;
    struct Case
    {
        const char* what;
        GLenum target;
        // True when a mapping is attempted, even if it is then refused.
        bool mapped;
        bool refuseMapping;
        Upload upload;
    };
    auto array = [](int n, auto make, auto gen, auto update) -> Upload {
        // Captures by value because the closure is stored in the table and runs after array() has
        // returned.
        return [=](unsigned int* name, int seed, bool generate) {
            const auto a = make(n, seed);
            generate ? gen(name, a, GL_STATIC_DRAW) : update(name, a, GL_STATIC_DRAW);
            return bytesOf(a);
        };
    };
    using P = std::vector<Vector3<float>>;
    using F = std::vector<unsigned char>;
    const auto genP = [](unsigned int* n, const P& a, unsigned u) { qelGLBO::genVertices(n, a, u); };
    const auto updP = [](unsigned int* n, const P& a, unsigned u) { qelGLBO::updateVertices(n, a, u); };
    const auto genF = [](unsigned int* n, const F& a, unsigned u) { qelGLBO::genEdgeFlag(n, a, u); };
    const auto updF = [](unsigned int* n, const F& a, unsigned u) { qelGLBO::updateEdgeFlag(n, a, u); };
    const auto genC = [](unsigned int* n, const std::vector<Color4<float>>& a, unsigned u) {
        qelGLBO::genColors(n, a, u);
    };
    const auto updC = [](unsigned int* n, const std::vector<Color4<float>>& a, unsigned u) {
        qelGLBO::updateColors(n, a, u);
    };
    const auto genT = [](unsigned int* n, const std::vector<qelFaceIndices3<unsigned int>>& a, unsigned u) {
        qelGLBO::genIndices(n, a, u);
    };
    const auto updT = [](unsigned int* n, const std::vector<qelFaceIndices3<unsigned int>>& a, unsigned u) {
        qelGLBO::updateIndices(n, a, u);
    };
    const Case cases[] = {
        {"31999 edge flags: sub data", GL_ARRAY_BUFFER, false, false, array(31999, flags, genF, updF)},
        {"32000 edge flags: mapped", GL_ARRAY_BUFFER, true, false, array(32000, flags, genF, updF)},
        {"31999 positions (383988 bytes): sub data", GL_ARRAY_BUFFER, false, false,
         array(31999, positions, genP, updP)},
        {"32000 positions: mapped", GL_ARRAY_BUFFER, true, false, array(32000, positions, genP, updP)},
        {"40000 colours, mapping refused: sub data", GL_ARRAY_BUFFER, true, true,
         array(40000, colours, genC, updC)},
        {"100 triangles: the element buffer", GL_ELEMENT_ARRAY_BUFFER, false, false,
         array(100, triangles, genT, updT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned int name = 0;
        c.upload(&name, 1, true);
        ASSERT_NE(name, 0u);
        // Generating leaves both targets unbound, unlike an update, which is checked further down.
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
        // Cleared after generating, so only the update is counted and only the update can meet a
        // refused mapping.
        calls = UploadCalls();
        calls.refuseMapping = c.refuseMapping;
        const std::vector<unsigned char> sent = c.upload(&name, 2, false);
        EXPECT_EQ(calls.maps, c.mapped ? 1 : 0);
        // 31999 flags expect 0 maps and 1 sub-data call, 32000 flags 1 and 0, and the refused
        // 40000 colours 1 and 1.
        EXPECT_EQ(calls.subData, c.mapped && !c.refuseMapping ? 0 : 1);
        const GLenum binding =
            c.target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
        EXPECT_EQ(glInteger(binding), GLint(name)) << "an update leaves its buffer bound";
        // Must run before unbindBuffers, since it reads whatever the update left bound. Matching
        // the seed 2 bytes shows that the seed 1 contents were replaced.
        EXPECT_EQ(bound(c.target, sent.size()), sent);
        qelGLBO::unbindBuffers();
        qelGLBO::deleteBufferObject(&name);
        EXPECT_EQ(name, 0u);
    }
}

TEST_F(GLBO, EmptyArraysAndDeadNamesChangeNothing)
{
    unsigned int name = 12345;
    qelGLBO::genVertices(&name, {}, GL_STATIC_DRAW);
    qelGLBO::updateVertices(&name, {}, GL_STATIC_DRAW);
    // An empty array neither creates a buffer nor resets the name to 0.
    EXPECT_EQ(name, 12345u);
    qelGLBO::deleteBufferObject(&name);
    EXPECT_EQ(name, 12345u) << "no GL buffer has that name";
    qelGLBO::bindVertices(&name, 3);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(GLBO, BoundBuffersDrawThroughTheFixedFunctionArrays)
{
    const std::vector<Vector3<float>> positions{Vector3<float>(-1, -1, 0), Vector3<float>(1, -1, 0),
                                                Vector3<float>(1, 1, 0), Vector3<float>(-1, 1, 0)};
    const std::vector<Vector3<float>> normals(4, Vector3<float>(0, 0, 1));
    const std::vector<qelFaceIndices3<unsigned int>> triangles{{0u, 1u, 2u}, {2u, 3u, 0u}};
    unsigned int vertices = 0, normalBuffer = 0, indices = 0;
    qelGLBO::genVertices(&vertices, positions, GL_STATIC_DRAW);
    qelGLBO::genNormals(&normalBuffer, normals, GL_STATIC_DRAW);
    qelGLBO::genIndices(&indices, triangles, GL_STATIC_DRAW);
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    // The vertex array remembers the buffer bound when its pointer was set, so binding the normals
    // afterwards does not disturb it.
    qelGLBO::bindVertices(&vertices, 3);
    qelGLBO::bindNormals(&normalBuffer);
    qelGLBO::bindIndices(&indices);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(indices));
    // Six indices make two triangles; the range call below uses three of them for one triangle,
    // and drawArrays takes the four vertices without the indices.
    EXPECT_EQ(primitivesGenerated([] { qelGLBO::drawElements(GL_TRIANGLES, 6); }), 2u);
    EXPECT_EQ(primitivesGenerated([] { qelGLBO::drawRangeElements(GL_TRIANGLES, 0, 3, 3); }), 1u);
    EXPECT_EQ(primitivesGenerated([] { qelGLBO::drawArrays(GL_POINTS, 4); }), 4u);

    qelGLBO::unbindVertices(&vertices);
    qelGLBO::unbindNormals(&normalBuffer);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    // Unbinding only disables the client arrays. The normal buffer was the last one bound to this
    // target, so it remains until unbindBuffers.
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), GLint(normalBuffer)) << "unbinding keeps the binding";
    qelGLBO::unbindBuffers();
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    for (unsigned int* name : {&vertices, &normalBuffer, &indices}) {
        qelGLBO::deleteBufferObject(name);
        EXPECT_EQ(*name, 0u);
    }
}

}  // namespace
