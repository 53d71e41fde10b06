/*
 * Draws through the client-array functions on a live GL context and judges each call by what it
 * leaves behind: primitives generated, buffer bindings, client states, GL errors and, in the last
 * test, pixels. The first test is a table whose rows pair a draw with its expected primitive count
 * and whether it should reach GL at all. One loop runs the rows, binding a sentinel buffer before
 * each so that a call that returned early can be told from one that drew. Both tests read the
 * fixture's constant arrays.
 */
#include "qel/render/renderClientArrays.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace QVD;
using qeltest::glInteger;
using qeltest::primitivesGenerated;

namespace {

using V = Vector3<float>;
using C = Color4<float>;

class ClientArraysGL : public qeltest::GLContextFixture
{
protected:
    // A unit quad as two triangles, with one of every attribute per vertex.
    const std::vector<V> vertices{V(-0.5f, -0.5f, 0), V(0.5f, -0.5f, 0), V(0.5f, 0.5f, 0), V(-0.5f, 0.5f, 0)};
    const std::vector<V> normals{4, V(0, 0, 1)};
    const std::vector<C> colors{4, C(1, 0, 0, 1)};
    const std::vector<Vector2<float>> texCoords{4, Vector2<float>(0.5f, 0.5f)};
    // Written out because {4, 1} would make a list of two flags, 4 and 1, not four flags of 1.
    const std::vector<unsigned char> edgeFlags{1, 1, 1, 1};
    // Both triangles share the diagonal from 0 to 2. A draw of 2 triangles reads all six entries;
    // GL_POINTS with count 4 reads only 0, 1, 2, 2 and still generates four points.
    const std::vector<unsigned int> indices{0, 1, 2, 2, 3, 0};
};

TEST_F(ClientArraysGL, DrawWhatTheirCountsAndPrimitivesSayAndLeaveNoArrayOn)
{
    const V* v = vertices.data();
    const V* n = normals.data();
    const C* c = colors.data();
    const unsigned int* i = indices.data();
    struct Case
    {
        const char* what;
        std::function<void()> draw;
        GLuint primitives;
        // False for the rows that must return before touching GL, which the binding check in the
        // loop relies on.
        bool callsGL;
    };
    // The unit of the count changes with the indices: 2 triangles with them read 6 indices, while
    // without them 3 is the number of vertices and gives 1 triangle. Four vertices make 2 separate
    // lines but 4 segments as a loop, since the loop also joins the last to the first.
    const Case cases[] = {
        {"GL_POINTS with indices draws count points",
         [&] { renderClientArrays(v, n, c, c, texCoords.data(), n, edgeFlags.data(), i, 4, GL_POINTS); }, 4,
         true},
        {"triangles with indices draw 3 x count indices",
         [&] { renderClientArrays(v, n, c, nullptr, nullptr, nullptr, nullptr, i, 2, GL_TRIANGLES); }, 2,
         true},
        {"lines without indices draw count vertices",
         [&] {
             renderClientArrays(v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4,
                                GL_LINES);
         },
         2, true},
        {"null vertices",
         [&] { renderClientArrays(nullptr, n, c, c, nullptr, n, nullptr, i, 2, GL_TRIANGLES); }, 0, false},
        {"count 0", [&] { renderClientArrays(v, n, c, c, nullptr, n, nullptr, i, 0, GL_TRIANGLES); }, 0,
         false},
        {"negative count", [&] { renderClientTriangles(v, i, -1); }, 0, false},
        {"triangles by index", [&] { renderClientTriangles(v, i, 2); }, 2, true},
        {"triangles by array", [&] { renderClientTriangles(v, nullptr, 3); }, 1, true},
        {"triangles with normals", [&] { renderClientTrianglesWithNormals(v, n, i, 2); }, 2, true},
        {"triangles with normals, null vertices", [&] { renderClientTrianglesWithNormals(nullptr, n, i, 2); },
         0, false},
        {"vertices as a line loop", [&] { renderClientVertices(v, 4, GL_LINE_LOOP); }, 4, true},
        {"vertices, count 0", [&] { renderClientVertices(v, 0, GL_POINTS); }, 0, false},
        {"points with colours", [&] { renderClientPoints(v, c, 4); }, 4, true},
        {"points, null vertices", [&] { renderClientPoints(nullptr, c, 4); }, 0, false},
        {"arrays with normals", [&] { renderClientArraysWithNormals(v, n, 3, GL_TRIANGLES); }, 1, true},
    };
    // While a buffer is bound, GL takes array pointers as offsets into it, so a draw from client
    // memory has to unbind both targets first.
    GLuint sentinel = 0;
    glGenBuffers(1, &sentinel);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        glBindBuffer(GL_ARRAY_BUFFER, sentinel);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sentinel);
        EXPECT_EQ(primitivesGenerated(k.draw), k.primitives);
        // Any call unbinds both targets first; no call leaves the sentinel.
        const GLint expectedBinding = k.callsGL ? 0 : GLint(sentinel);
        EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), expectedBinding);
        EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), expectedBinding);
        // An array left on would make a later draw read through this row's pointer, possibly after
        // its memory is gone.
        for (GLenum state : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY,
                             GL_TEXTURE_COORD_ARRAY, GL_FOG_COORDINATE_ARRAY, GL_EDGE_FLAG_ARRAY})
            EXPECT_FALSE(glIsEnabled(state)) << "client state 0x" << std::hex << state;
        EXPECT_EQ(glErrors(), "");
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &sentinel);
}

TEST_F(ClientArraysGL, PerVertexColoursReplaceTheCurrentColour)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // A draw that ignored the colour array would come out blue, so red at the centre can only come
    // from the array.
    glColor4f(0, 0, 1, 1);
    renderClientArrays(vertices.data(), nullptr, colors.data(), nullptr, nullptr, nullptr, nullptr,
                       indices.data(), 2, GL_TRIANGLES);
    EXPECT_TRUE(qeltest::pixelNear(readPixel(32, 32), {255, 0, 0}));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(4, 4), {0, 0, 0}));
}

}  // namespace
