/*
 * Draws small meshes into a GL context and checks them by the bytes read back from their buffers,
 * the number of primitives GL generates and the colours of pixels. A test builds a mesh with a
 * fixture helper, changes its CPU arrays or switches, uploads, draws and compares. Several tests
 * repeat their steps for client arrays, buffer objects and vertex arrays, because these paths
 * should agree. A program set on a mesh is taken off again before the test deletes it. The second
 * half checks the overlays: numbers, labels, box, axes, and lines that carry a mesh.
 */
#include "qel/mesh/qelMesh.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/render/qelBufferObjects.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelShader.h"
#include "qel/render/qelTexture2D.h"
#include "qel/render/qelVertexArray.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"
#include "support/MeshFixtures.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace QVD;
using qeltest::glInteger;
using qeltest::pixelNear;
using qeltest::primitivesGenerated;

namespace {

using V = Vector3<float>;
using C = Color4<float>;
using T = qelFaceIndices3<unsigned int>;

// Copies the elements as raw memory, so it suits only trivially copyable types, and padding would
// be compared too. Equality of two results is exact, with no tolerance for floats.
template <class A>
std::vector<unsigned char> bytesOf(const std::vector<A>& v)
{
    std::vector<unsigned char> out(v.size() * sizeof(A));
    std::memcpy(out.data(), v.data(), out.size());
    return out;
}

// What a slot's GL buffer holds.
std::vector<unsigned char> held(const qelMesh& mesh, GLModes::BufferType slot)
{
    // A slot that cannot be bound gives an empty vector, the same result as a buffer of size zero.
    // Tests that need to tell the two apart ask isCreated() instead.
    const qelBufferObject& buffer = mesh.getVbo()->slot(slot);
    if (!buffer.bind())
        return {};
    std::vector<unsigned char> out(static_cast<std::size_t>(buffer.getBufferSize()));
    buffer.read(out.data(), 0, static_cast<int>(out.size()));
    buffer.unbind();
    return out;
}

// A program that takes position, normal and colour from generic attributes
// 0, 2 and 3: it shows the colour scaled by the normal's z.
unsigned int attributeProgram()
{
    // With normals of (0, 0, 1), as the square has, the factor is 1 and the colours come out
    // unchanged. A normal array that did not reach attribute 2 with z = 1 would alter the picture,
    // so the comparison covers that attribute as well.
    const char* vertex = "#version 130\n"
                         "in vec3 position; in vec3 normal; in vec4 colour;\n"
                         "uniform mat4 modelViewMatrix; uniform mat4 projectionMatrix;\n"
                         "out vec4 shade;\n"
                         "void main() {\n"
                         "  shade = vec4(colour.rgb * normal.z, colour.a);\n"
                         "  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);\n"
                         "}\n";
    const char* fragment = "#version 130\n"
                           "in vec4 shade; out vec4 colourOut;\n"
                           "void main() { colourOut = shade; }\n";
    const GLuint program = glCreateProgram();
    // Compile status is not queried here. A shader that fails to compile also makes the link fail,
    // so the check of the link status below catches both.
    for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only flagged for deletion; GL frees it together with the program,
        // so the caller has a single object to delete.
        glDeleteShader(shader);
    }
    // Attribute locations take effect at the next link, so these calls must come before
    // glLinkProgram. Bound later, the linker's own numbering would stay in force and the mesh's
    // arrays could feed the wrong inputs.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 2, "normal");
    glBindAttribLocation(program, 3, "colour");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // EXPECT does not leave the function, so the program is returned even after a failed link. The
    // caller owns it and deletes it.
    EXPECT_EQ(linked, 1);
    return program;
}

class MeshGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the GL calls in resetView() would run although the setup had failed.
        if (HasFatalFailure())
            return;
        resetView();
    }

    static void clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The square (-h, -h)..(h, h) at z = 0 as two triangles facing +z, with a
    // colour per corner, normals, texture coordinates and edge flags; unlit,
    // not picked (no centre mark), buffers made.
    static std::unique_ptr<qelMesh> square(float h = 0.75f, bool buffers = true)
    {
        // Pass buffers = false to alter the arrays before their first upload; the caller then
        // calls createBuffers() itself.
        auto mesh = std::make_unique<qelMesh>(1, "square");
        VertexData& v = *mesh->getVertexData();
        v.vertices = {V(-h, -h, 0), V(h, -h, 0), V(h, h, 0), V(-h, h, 0)};
        v.normals.assign(4, V(0, 0, 1));
        v.colors = {C(1, 0, 0, 1), C(0, 1, 0, 1), C(0, 0, 1, 1), C(1, 1, 1, 1)};
        v.texCoords = {Vector2<float>(0, 0), Vector2<float>(1, 0), Vector2<float>(1, 1),
                       Vector2<float>(0, 1)};
        v.edgeFlags.assign(4, 1);
        // Both triangles run counter-clockwise seen from +z and share the diagonal from corner 0
        // to corner 2.
        mesh->getFaceData()->triangles = {T(0u, 1u, 2u), T(2u, 3u, 0u)};
        mesh->computeBoundingBox();
        mesh->setPicked(false);
        mesh->getGLProperty().setLightingEnabled(false);
        mesh->getMaterial()->setPerVertexColor(true);
        // The switches follow the arrays that are filled at the time of the call, so this has to
        // come after the assignments above.
        mesh->setAttributesEnabled(true);
        if (buffers)
            mesh->createBuffers();
        return mesh;
    }

    std::vector<std::array<int, 4>> pixels()
    {
        // Samples the view on a grid of 8 pixels, starting 4 in from the edge; a view of 64 x 64
        // gives 64 samples. Rows come in a fixed order, so two pictures can be compared element by
        // element.
        std::vector<std::array<int, 4>> out;
        for (int y = 4; y < height; y += 8)
            for (int x = 4; x < width; x += 8)
                out.push_back(readPixel(x, y));
        return out;
    }
};

TEST_F(MeshGL, TheMaskChoosesTheBuffersThatAreUploadedAgain)
{
    auto mesh = square();
    VertexData& v = *mesh->getVertexData();
    // The square fills neither of these two arrays. Their slots must stay without a GL buffer,
    // both after the first upload and after an update that asks for everything.
    const GLModes::BufferType empty[] = {GLModes::SecColor, GLModes::FogCoord};
    for (GLModes::BufferType slot : empty)
        EXPECT_FALSE(mesh->getVbo()->slot(slot).isCreated()) << "slot " << slot;
    const auto before = bytesOf(v.vertices);

    // Each array the square uploaded gets new contents, so a slot that the full update missed
    // would still hold its old bytes and fail the comparison below.
    for (V& p : v.vertices)
        p = p * 0.5f;
    v.normals.assign(4, V(0, 1, 0));
    v.colors.assign(4, C(0.5f, 0.5f, 0.5f, 1));
    v.texCoords.assign(4, Vector2<float>(0.25f, 0.75f));
    v.edgeFlags.assign(4, 0);
    mesh->getFaceData()->triangles = {T(3u, 2u, 1u), T(1u, 0u, 3u)};
    mesh->updateBuffers(4);
    EXPECT_EQ(held(*mesh, GLModes::Vertex), before) << "bit 0x4 selects nothing";

    mesh->updateBuffers(GLModes::AllBuffers);
    EXPECT_EQ(held(*mesh, GLModes::Vertex), bytesOf(v.vertices));
    EXPECT_EQ(held(*mesh, GLModes::Normal), bytesOf(v.normals));
    EXPECT_EQ(held(*mesh, GLModes::Color), bytesOf(v.colors));
    EXPECT_EQ(held(*mesh, GLModes::TexCoord), bytesOf(v.texCoords));
    EXPECT_EQ(held(*mesh, GLModes::EdgeFlag), bytesOf(v.edgeFlags));
    EXPECT_EQ(held(*mesh, GLModes::Index), bytesOf(mesh->getFaceData()->triangles));
    for (GLModes::BufferType slot : empty)
        EXPECT_FALSE(mesh->getVbo()->slot(slot).isCreated()) << "slot " << slot;

    // Only the colours change and only their bit is passed. The normal buffer must survive that at
    // full size: 4 normals of 3 floats of 4 bytes are 48 bytes.
    mesh->getVertexData()->colors.assign(4, C(1, 0, 1, 1));
    mesh->updateBuffers(GLModes::ColorBit);
    EXPECT_EQ(held(*mesh, GLModes::Color), bytesOf(v.colors));
    EXPECT_EQ(held(*mesh, GLModes::Normal).size(), 48u);
}

TEST_F(MeshGL, TheIndexBufferHoldsOnlyTrianglesOfUploadedVertices)
{
    auto mesh = square(0.75f, false);
    std::vector<T>& triangles = mesh->getFaceData()->triangles;
    // Index 99 lies beyond the four vertices, so the upload must drop the whole triangle and keep
    // the other two in their order.
    triangles.push_back(T(0u, 1u, 99u));
    mesh->createBuffers();
    EXPECT_EQ(held(*mesh, GLModes::Index), bytesOf(std::vector<T>{T(0u, 1u, 2u), T(2u, 3u, 0u)}));

    // Fewer vertices re-check the indices even when only positions go up.
    mesh->getVertexData()->vertices.resize(3);
    // With three vertices left, valid indices are 0 to 2: (0, 1, 2) stays and (2, 3, 0) goes
    // because of its 3. The mask names only positions, yet the index buffer has to shrink, or a
    // draw would read past the vertex buffer.
    mesh->updateBuffers(GLModes::VertexBit);
    EXPECT_EQ(held(*mesh, GLModes::Index), bytesOf(std::vector<T>{T(0u, 1u, 2u)}));
    mesh->getVertexData()->vertices.resize(1);
    mesh->updateBuffers(GLModes::VertexBit);
    // One vertex cannot serve either triangle. The index slot then reads back as empty, and
    // drawing must cope with that by generating nothing.
    EXPECT_TRUE(held(*mesh, GLModes::Index).empty());
    EXPECT_EQ(primitivesGenerated([&] { mesh->render2(); }), 0u);
}

TEST_F(MeshGL, AttributeArraysShorterThanThePositionsAreLeftOut)
{
    for (qelMesh::PrimitiveRenderingType type : {qelMesh::BufferObjects, qelMesh::ClientArrays}) {
        SCOPED_TRACE(type);
        clear();
        auto mesh = square(0.75f, false);
        mesh->setPrimitiveRenderingType(type);
        // The colour switch was turned on in square() while there were four colours. Now there are
        // three for four positions, so upload and draw must notice the shortage themselves;
        // otherwise corner 3 would read past the end of the array.
        mesh->getVertexData()->colors.resize(3);
        mesh->getMaterial()->setPerVertexColor(false);
        mesh->getGLProperty().setLightingEnabled(false);
        mesh->createBuffers();
        EXPECT_FALSE(mesh->getVbo()->slot(GLModes::Color).isCreated());
        // Sets the colour GL uses when no colour array is active. Cyan is none of the corner
        // colours, so finding it at the centre shows that the array was left out.
        glColor4f(0, 1, 1, 1);
        EXPECT_EQ(primitivesGenerated([&] { mesh->render2(); }), 2u);
        EXPECT_TRUE(pixelNear(readPixel(32, 32), {0, 255, 255})) << "drawn in the current colour";
    }

    // Vertices that grew on the GPU outrun the colours uploaded before.
    clear();
    auto mesh = square();
    VertexData& v = *mesh->getVertexData();
    // Eight positions now face four uploaded colours. The triangles still use only vertices 0 to
    // 3, but the rule compares the counts, not the indices in use, so the colour buffer is left
    // out as a whole.
    v.vertices.insert(v.vertices.end(), {V(-1, -1, 0), V(1, -1, 0), V(1, 1, 0), V(-1, 1, 0)});
    mesh->updateBuffers(GLModes::VertexBit);
    EXPECT_FALSE(mesh->getVbo()->holdsEveryVertex(GLModes::Color));
    glColor4f(0, 1, 1, 1);
    mesh->render2();
    EXPECT_TRUE(pixelNear(readPixel(32, 32), {0, 255, 255}));
}

TEST_F(MeshGL, TheThreeWaysOfDrawingGiveTheSamePicture)
{
    // Lit, with per-vertex colours through the colour material.
    glEnable(GL_LIGHT0);
    // Draws a new square in one way and returns its samples. A vertex array is created only when a
    // program is given, so the call with VertexArrayObject and program 0 exercises the fallback to
    // buffer objects.
    auto draw = [&](qelMesh::PrimitiveRenderingType type, unsigned int program, bool lit) {
        clear();
        auto mesh = square();
        mesh->getGLProperty().setLightingEnabled(lit);
        mesh->setPrimitiveRenderingType(type);
        if (program != 0) {
            mesh->getVao()->create();
            mesh->getShader()->setProgram(program);
        }
        mesh->render();
        mesh->getShader()->setProgram(0);  // the test deletes it
        return pixels();
    };
    const auto buffers = draw(qelMesh::BufferObjects, 0, true);
    int lit = 0;
    // Counts samples that are bright enough and not grey: {0, 0, 0} fails the sum, {90, 90, 90}
    // fails the colour test, {200, 40, 10} counts. Without this, three equally blank or white
    // pictures would pass as the same.
    for (const auto& p : buffers)
        lit += p[0] + p[1] + p[2] > 60 && !(p[0] == p[1] && p[1] == p[2]);
    EXPECT_GT(lit, 10) << "the picture shows the corner colours";
    EXPECT_EQ(draw(qelMesh::ClientArrays, 0, true), buffers);
    EXPECT_EQ(draw(qelMesh::VertexArrayObject, 0, true), buffers) << "without a program: as buffer objects";

    const unsigned int program = attributeProgram();
    // The program knows nothing of lights, so its picture is compared with an unlit one. Fixed
    // function and shader may round differently, hence the tolerance of 2 per channel where the
    // lit pictures must match exactly.
    const auto unlit = draw(qelMesh::BufferObjects, 0, false);
    const auto generic = draw(qelMesh::VertexArrayObject, program, false);
    // Must be fatal: the loop below indexes both vectors by the size of one.
    ASSERT_EQ(generic.size(), unlit.size());
    for (std::size_t i = 0; i < unlit.size(); ++i)
        EXPECT_TRUE(pixelNear(generic[i], {unlit[i][0], unlit[i][1], unlit[i][2]}, 2)) << "sample " << i;
    // Drawing with a program must leave none bound, or the next fixed-function draw would go
    // through it.
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), 0);
    glDeleteProgram(program);
}

TEST_F(MeshGL, RenderModesDrawTheirPrimitivesAndNoIndexBeyondTheVertices)
{
    const unsigned int program = attributeProgram();
    struct Case
    {
        int mode;
        GLuint primitives;
    };
    // Three triangles, one of them out of range: four points, two triangles,
    // six line segments; quads take the six indices there are: one quad.
    const Case cases[] = {{0, 0}, {1, 4}, {2, 3}, {5, 2}, {8, 1}, {9, 2}, {10, 1}, {11, 0}};
    for (qelMesh::PrimitiveRenderingType type :
         {qelMesh::VertexArrayObject, qelMesh::BufferObjects, qelMesh::ClientArrays}) {
        auto mesh = square(0.75f, false);
        mesh->getFaceData()->triangles.push_back(T(1u, 2u, 4u));
        mesh->createBuffers();
        mesh->setPrimitiveRenderingType(type);
        // This way of drawing needs both a program and a created vertex array. Without the program
        // it draws as buffer objects do, and without the array it draws nothing.
        if (type == qelMesh::VertexArrayObject) {
            mesh->getVao()->create();
            mesh->getShader()->setProgram(program);
        }
        for (const Case& c : cases) {
            mesh->getGLProperty().setRenderMode(static_cast<qelGLProperty::RenderMode>(c.mode));
            EXPECT_EQ(primitivesGenerated([&] { mesh->render2(); }), c.primitives)
                << "type " << type << ", mode " << c.mode;
        }
        // Taken off before the mesh goes out of scope, because the program is shared by later
        // passes and belongs to the test.
        mesh->getShader()->setProgram(0);
    }
    glDeleteProgram(program);
}

TEST_F(MeshGL, PendingUploadsWaitForADrawnMesh)
{
    const unsigned int program = attributeProgram();
    auto mesh = square();
    const auto original = held(*mesh, GLModes::Vertex);
    mesh->getVertexData()->vertices[0] = V(-0.25f, -0.25f, 0);
    // Only records that positions are waiting; the buffer keeps its old bytes until a draw uploads
    // them.
    mesh->meshChanged(GLModes::VertexBit);

    mesh->setDisabled();
    // The shadow is switched on inside the block so that renderShadow() is held back by the
    // disabled mesh and not by its own switch. None of these calls may upload or clear the pending
    // mark, or the change would be lost once the mesh is enabled again.
    EXPECT_EQ(primitivesGenerated([&] {
                  mesh->render();
                  mesh->render2();
                  mesh->renderPrimitivesWithShaderAndTexture();
                  mesh->setShadowEnabled();
                  mesh->renderShadow();
              }),
              0u);
    EXPECT_EQ(held(*mesh, GLModes::Vertex), original);
    EXPECT_TRUE(mesh->isBuffersUpdateNeeded());

    // A vertex-array mesh with a program but no vertex array draws nothing,
    // and still uploads.
    mesh->setEnabled();
    mesh->setPrimitiveRenderingType(qelMesh::VertexArrayObject);
    mesh->getShader()->setProgram(program);
    // The upload comes before the decision whether anything can be drawn, so the new positions
    // arrive and the pending mark is cleared even though no primitive results.
    EXPECT_EQ(primitivesGenerated([&] { mesh->render2(); }), 0u);
    EXPECT_EQ(held(*mesh, GLModes::Vertex), bytesOf(mesh->getVertexData()->vertices));
    EXPECT_FALSE(mesh->isBuffersUpdateNeeded());
    mesh->getShader()->setProgram(0);
    glDeleteProgram(program);

    // Realtime updating uploads at every draw.
    mesh->setPrimitiveRenderingType(qelMesh::BufferObjects);
    // No meshChanged() follows the edit below. The realtime bit alone has to bring the new
    // position to the buffer.
    mesh->setRealtimeBufferUpdatingEnabled(GLModes::VertexBit, true);
    mesh->getVertexData()->vertices[0] = V(-0.5f, -0.5f, 0);
    mesh->render2();
    EXPECT_EQ(held(*mesh, GLModes::Vertex), bytesOf(mesh->getVertexData()->vertices));
}

TEST_F(MeshGL, OverlaysDrawOnlyWhatTheirSwitchesAndIndicesAllow)
{
    for (qelMesh::PrimitiveRenderingType type :
         {qelMesh::VertexArrayObject, qelMesh::BufferObjects, qelMesh::ClientArrays}) {
        SCOPED_TRACE(type);
        auto mesh = square();
        mesh->setPrimitiveRenderingType(type);
        mesh->getVao()->create();
        // The mesh's own primitives are off, so the counts that follow come from the overlays
        // alone.
        mesh->getGLProperty().setRenderMode(qelGLProperty::RenderNone);
        EXPECT_EQ(primitivesGenerated([&] { mesh->render(); }), 0u);

        mesh->setFlatLinesEnabled();
        EXPECT_EQ(primitivesGenerated([&] { mesh->render(); }), 2u);
        // One triangle is left but still four vertices. The flat lines must vanish, while the dots
        // below still count 4 vertices x 2 points = 8, because they depend on the vertices and not
        // on the triangles.
        mesh->getFaceData()->triangles.resize(1);
        mesh->updateAllBuffers();
        EXPECT_EQ(primitivesGenerated([&] { mesh->render(); }), 0u) << "flat lines need two triangles";
        mesh->setFlatLinesDisabled();

        mesh->setDotsRenderingEnabled();
        EXPECT_EQ(primitivesGenerated([&] { mesh->render(); }), 8u) << "rim and dot per vertex";
        mesh->setDotsRenderingDisabled();

        mesh->setPicked(true);
        EXPECT_EQ(primitivesGenerated([&] { mesh->render(); }), 1u) << "the centre of a picked mesh";
        mesh->setPicked(false);
    }

    // Selections: stale entries past the vertices are not drawn.
    auto mesh = square();
    mesh->getGLProperty().setRenderMode(qelGLProperty::RenderNone);
    VertexData& v = *mesh->getVertexData();
    FaceData& f = *mesh->getFaceData();
    // Six selected positions for a mesh of four vertices: four are drawn. The selection count of 1
    // does not limit the number drawn; it only says that there is a selection, as the last check
    // with 0 shows.
    v.selectedVertices.assign(6, V(0, 0, 0));
    v.selectionCount = 1;
    // The first two have indices below 4 and are drawn; (0, 0, 0) has no area but still counts as
    // a generated primitive. (3, 2, 7) names a vertex that does not exist and is dropped, which
    // leaves 2.
    f.selectedTriangles = {T(0u, 1u, 2u), T(0u, 0u, 0u), T(3u, 2u, 7u)};
    f.selectionCount = 1;
    mesh->setSelectedPointsEnabled(true);
    EXPECT_EQ(primitivesGenerated([&] { mesh->render(); }), 4u);
    mesh->setSelectedPointsEnabled(false);
    mesh->setSelectedTrianglesEnabled(true);
    EXPECT_EQ(primitivesGenerated([&] { mesh->render(); }), 2u);
    f.selectionCount = 0;
    EXPECT_EQ(primitivesGenerated([&] { mesh->render(); }), 0u);
}

class MeshDotsGL : public MeshGL
{
protected:
    // The size is set in the constructor because it runs before SetUp(). The view has to be wider
    // than the 255 pixels of the largest rim, so that background remains on both sides.
    MeshDotsGL()
    {
        width = 320;
        height = 320;
    }
};

TEST_F(MeshDotsGL, DotsAreClampedToHalfTheLargestPointSize)
{
    float range[2] = {0, 0};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    ASSERT_EQ(range[1], 255.0f) << "the test assumes point sizes up to 255";
    auto mesh = square();
    // The four dots fall on one another at the centre, so the middle row crosses a single rim and
    // a single dot.
    mesh->getVertexData()->vertices.assign(4, V(0, 0, 0));
    mesh->updateAllBuffers();
    mesh->getGLProperty().setRenderMode(qelGLProperty::RenderNone);
    mesh->setDotsRenderingEnabled();
    // Asks for more than half the largest size: 255 / 2 = 127.5. The rim is drawn at twice the
    // dot's size, so an unclamped 200 would need a rim of 400, which GL cannot draw, and the ratio
    // of rim to dot would be lost.
    mesh->setDotSize(200.0f);
    mesh->setDotColor(C(1, 1, 0, 1));
    // Blue keeps the background apart from the black rim, which is counted below.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    mesh->render();
    // Along the middle row: blue, the black rim of 255 pixels, yellow inside.
    auto spanOf = [&](std::array<int, 3> colour) {
        int n = 0;
        for (int x = 0; x < width; ++x)
            n += pixelNear(readPixel(x, height / 2), colour);
        return n;
    };
    EXPECT_NEAR(spanOf({255, 255, 0}), 127.5, 1.0);
    EXPECT_NEAR(spanOf({0, 0, 0}) + spanOf({255, 255, 0}), 255, 1.0);
}

TEST_F(MeshGL, TheShadowFallsAlongTheLightOntoThePlane)
{
    auto mesh = square();
    // One point at (x, y, z) = (0.1, 0.4, 0): its shadow lands on (0.5, 0, 0).
    mesh->getVertexData()->vertices.assign(4, V(0.1f, 0.4f, 0));
    mesh->updateAllBuffers();
    mesh->setColorsEnabled(false);  // vertex colours would replace the shadow colour
    mesh->getGLProperty().setRenderMode(qelGLProperty::RenderPoints);
    mesh->setShadowEnabled();
    mesh->setShadowColor(C(0, 1, 0, 1));
    // Five pixels across, so that a probe one pixel off the exact landing point still hits the
    // shadow.
    glPointSize(5);
    mesh->renderShadow();
    // The point drops 0.4 to the plane y = 0 and moves 0.4 to the right on its way: x = 0.1 + 0.4
    // = 0.5, and (0.5 + 1) * 32 = 48. The row is (0 + 1) * 32 = 32.
    EXPECT_TRUE(pixelNear(readPixel(48, 32), {0, 255, 0}));
    EXPECT_TRUE(pixelNear(readPixel(35, 44), {0, 0, 0})) << "nothing where the point itself is";

    clear();
    // The position shifts the landing point: (0.5 - 0.5, 0 + 0.25) = (0, 0.25), which is pixel
    // (32, 40).
    mesh->setShadowPosition(V(-0.5f, 0.25f, 0));
    mesh->renderShadow();
    EXPECT_TRUE(pixelNear(readPixel(32, 40), {0, 255, 0}));
    // renderShadow() has to leave smooth shading and lighting off behind it, so that a later draw
    // does not inherit the shadow's state.
    EXPECT_EQ(glInteger(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(MeshGL, ATexturedSquareShowsItsTexels)
{
    // 2 x 2 BGR texels: red, green (bottom row), blue, white (top row).
    cv::Mat image(2, 2, CV_8UC3);
    image.at<cv::Vec3b>(0, 0) = {0, 0, 255};
    image.at<cv::Vec3b>(0, 1) = {0, 255, 0};
    image.at<cv::Vec3b>(1, 0) = {255, 0, 0};
    image.at<cv::Vec3b>(1, 1) = {255, 255, 255};
    for (qelMesh::PrimitiveRenderingType type : {qelMesh::BufferObjects, qelMesh::ClientArrays}) {
        SCOPED_TRACE(type);
        clear();
        auto mesh = square(1.0f);
        mesh->setPrimitiveRenderingType(type);
        auto texture = std::make_shared<qelTexture2D>(1, "texels");
        ASSERT_TRUE(texture->setImage(image, false));
        // Without filtering a texel fills a whole quarter of the view, and with EnvReplace the
        // corner colours do not mix in. The probes at 16 and 48, the middles of the quarters,
        // therefore see pure texel colours.
        texture->setLinearFilteringEnabled(false);
        texture->setTextureEnvMode(qelTextureAbstract::EnvReplace);
        ASSERT_TRUE(texture->createTexture2D());
        texture->setEnabled(true);
        mesh->setTexture(texture);
        mesh->render();
        EXPECT_TRUE(pixelNear(readPixel(16, 16), {255, 0, 0}));
        EXPECT_TRUE(pixelNear(readPixel(48, 16), {0, 255, 0}));
        EXPECT_TRUE(pixelNear(readPixel(16, 48), {0, 0, 255}));
        EXPECT_TRUE(pixelNear(readPixel(48, 48), {255, 255, 255}));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        texture->deleteTexture();
    }
}

}  // namespace

#include "qel/widgets/qelAnnotateWidget.h"
#include "qel/widgets/qelLineWidget.h"
#include "qel/widgets/qelLineWidgetList.h"

namespace {

// A 128 x 128 view for the number and label overlays.
class MeshOverlayGL : public qeltest::GLContextFixture
{
protected:
    MeshOverlayGL()
    {
        width = 128;
        height = 128;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
    }
    // An unlit mesh of one colour, its buffers made.
    static std::unique_ptr<qelMesh> unlit(unsigned int id, const std::string& label, std::vector<V> vertices,
                                          std::vector<T> triangles, const C& colour)
    {
        auto mesh = std::make_unique<qelMesh>(id, label);
        // The colours are sized from the vertices before the next line moves these away; in the
        // other order the mesh would get no colours.
        mesh->getVertexData()->colors.assign(vertices.size(), colour);
        mesh->getVertexData()->vertices = std::move(vertices);
        mesh->getFaceData()->triangles = std::move(triangles);
        mesh->computeBoundingBox();
        // A picked mesh draws a mark at its centre, which would spoil the pixel counts of the
        // overlay tests.
        mesh->setPicked(false);
        mesh->getGLProperty().setLightingEnabled(false);
        mesh->getMaterial()->setPerVertexColor(true);
        mesh->createBuffers();
        mesh->setAttributesEnabled(true);
        return mesh;
    }
    // A black triangle in the middle of the view.
    static std::unique_ptr<qelMesh> triangle()
    {
        return unlit(1, "t", {V(-0.5f, -0.5f, 0), V(0.5f, -0.5f, 0), V(0, 0.5f, 0)}, {T(0u, 1u, 2u)},
                     C(0, 0, 0, 1));
    }
    // A white bar from the origin along +z, `length` long and `thickness` across.
    static std::unique_ptr<qelMesh> bar(float length, float thickness)
    {
        // The unit cube spans -0.5 to 0.5 in x and y and 0 to 1 in z. Scaling x and y by the
        // thickness keeps it centred on the axis, and scaling z by the length keeps its start at
        // the origin.
        const qeltest::MeshFixture cube = qeltest::makeCube(1.0f, V(-0.5f, -0.5f, 0));
        std::vector<V> vertices;
        for (const V& v : cube.vd->vertices)
            vertices.push_back(V(v.x * thickness, v.y * thickness, v.z * length));
        return unlit(2, "bar", std::move(vertices), cube.fd->triangles, C(1, 1, 1, 1));
    }
};

TEST_F(MeshOverlayGL, FaceAndVertexNumbersAndTheLabelDrawAtTheirPlaces)
{
    std::unique_ptr<qelMesh> mesh = triangle();
    mesh->render();
    // The mesh is black on black, so pixels that differ from black later on belong to an overlay.
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0);
    mesh->setFacesIdsEnabled(true);
    mesh->render();
    // "0" in yellow, starting at the centroid (64, 53.3).
    const qeltest::PixelRegion face = pixelsUnlike({0, 0, 0});
    ASSERT_GT(face.count, 0);
    EXPECT_NEAR(face.left, 64, 2);
    EXPECT_EQ(face.bottom, 53);
    // The glyph's edge may be blended with the background and its stroke may start one column
    // later, hence the wide tolerance and the second column.
    EXPECT_TRUE(pixelNear(readPixel(face.left, face.bottom + 2), {255, 255, 0}, 80) ||
                pixelNear(readPixel(face.left + 1, face.bottom + 2), {255, 255, 0}, 80));

    resetView();
    mesh->setFacesIdsEnabled(false);
    mesh->setVerticesIdsEnabled(true);
    mesh->render();
    // The regions are given as x, y, width and height. The lower left quarter holds only the
    // number of vertex 0, the upper right only that of vertex 2; vertex 1 lies at (96, 32),
    // outside both.
    EXPECT_EQ(pixelsUnlike(0, 0, 64, 64, {0, 0, 0}).bottom, 32) << "vertex 0 at (32, 32)";
    EXPECT_EQ(pixelsUnlike(64, 64, 64, 64, {0, 0, 0}).bottom, 96) << "vertex 2 at (64, 96)";

    resetView();
    mesh->setVerticesIdsEnabled(false);
    mesh->getAnnotateWidget()->setEnabled(true);
    mesh->render();
    EXPECT_EQ(mesh->getAnnotateWidget()->getPosition(), V(64, 64, 0.5f)) << "the box centre's window point";
    EXPECT_GT(pixelsUnlike({0, 0, 0}).count, 0);
}

TEST_F(MeshOverlayGL, TheAxesAtTheBoxCentreAndTheBoxDrawWithTheMesh)
{
    std::unique_ptr<qelMesh> mesh = triangle();
    mesh->getBBox()->setEnabled();
    mesh->getBBox()->setColor(C(1, 1, 1, 1));
    mesh->render();
    // The box outline from (-0.5, -0.5) to (0.5, 0.5): pixels 32 to 96.
    const qeltest::PixelRegion box = pixelsUnlike({0, 0, 0});
    EXPECT_NEAR(box.left, 32, 1);
    EXPECT_NEAR(box.right, 96, 1);
    EXPECT_NEAR(box.top, 96, 1);
    EXPECT_TRUE(pixelNear(readPixel(64, 64), {0, 0, 0})) << "a wireframe";

    resetView();
    mesh->getBBox()->setDisabled();
    mesh->getAxesWidget()->setEnabled();
    mesh->getAxesWidget()->setLength(0.3f);
    // Thin shafts without labels, and no origin point below, leave only the arrows themselves.
    // Otherwise these extras would reach left of the centre and break the check for an empty left
    // side.
    for (qelLineWidget* line : mesh->getAxesWidget()->getLines()->getList()) {
        line->getSolidLine()->setPoint1Radius(0.02f);
        line->getSolidLine()->setPoint2Radius(0.02f);
        line->getAnnotateWidget().setDisabled();
    }
    mesh->getAxesWidget()->getOriginPoint()->setDisabled();
    mesh->render();
    EXPECT_EQ(mesh->getAxesWidget()->getPosition(), V(0, 0, 0)) << "the box centre";
    // The X arrow runs right from the centre, 0.3 long (19 pixels); nothing lies left of it.
    EXPECT_GT(pixelsUnlike(64, 60, 24, 9, {0, 0, 0}).count, 0);
    EXPECT_EQ(pixelsUnlike(0, 0, 60, 128, {0, 0, 0}).count, 0);
    // The arrow ends near 64 + 19 = 83, so columns 90 to 127 must stay black.
    EXPECT_EQ(pixelsUnlike(90, 0, 38, 128, {0, 0, 0}).count, 0);
}

TEST_F(MeshOverlayGL, ALineCarriesItsMeshAtPoint1AlongTheSegment)
{
    qelLineWidget line(0, "l");
    // release() gives up the test's ownership, so the unique_ptr no longer frees the mesh that the
    // line now carries.
    line.setMesh(triangle().release());
    ASSERT_NE(line.getMesh(), nullptr);
    line.setLineType(qelLineWidget::MeshLine);
    line.setPoint1(V(0.25f, 0, 0));
    line.setPoint2(V(0.25f, 0, 2));
    line.render();
    // The matrix is column-major: elements 12 and 13 are the x and y translation, and element 10
    // is the z part of the turned z axis, which is 0 once +z points along +y.
    EXPECT_FLOAT_EQ(line.getMesh()->getAbsMatrix().ptr()[12], 0.25f);
    line.setPoint2AsMeshOrigin(true);
    line.setPoint2(V(0.25f, 0.5f, 0));
    line.render();
    const float* m = line.getMesh()->getAbsMatrix().ptr();
    EXPECT_FLOAT_EQ(m[13], 0.5f) << "placed at point 2";
    EXPECT_NEAR(m[10], 0.0f, 1e-6) << "turned a quarter onto the segment";

    line.setColor(C(0, 1, 0, 1));
    EXPECT_EQ(line.getColor(), C(0, 1, 0, 1));
    line.setAlpha(0.5f);
    EXPECT_FLOAT_EQ(line.getAlpha(0), 0.5f);
    line.getLineMesh()->setPicked(true);
    EXPECT_TRUE(line.getMesh()->isPicked());
    line.setMesh(nullptr);
    EXPECT_EQ(line.getMesh(), nullptr);
    // Without a mesh the line reports opaque black, not the green that was set before.
    EXPECT_EQ(line.getColor(), C(0, 0, 0, 1));
}

// Off the z axis the line turns its mesh onto the segment: the mesh's +z runs from point 1
// to point 2, and the bar is drawn over the segment's pixels, not as a dot at point 1.
TEST_F(MeshOverlayGL, ALineTurnsItsMeshOntoASegmentOffTheZAxis)
{
    struct Case
    {
        const char* what;
        V point1, point2;
    };
    const Case cases[] = {
        {"along +x", V(-0.6f, 0.1f, 0), V(0.6f, 0.1f, 0)},
        {"along -y", V(0.2f, 0.6f, 0), V(0.2f, -0.6f, 0)},
        {"along a diagonal of the view", V(-0.5f, -0.4f, 0), V(0.5f, 0.4f, 0)},
        {"along a diagonal towards the eye", V(-0.4f, 0.5f, -0.3f), V(0.4f, -0.5f, 0.3f)},
        {"along a diagonal away from the eye", V(0.5f, 0.4f, 0.3f), V(-0.3f, -0.5f, -0.3f)},
    };
    // About 4 pixels across (0.06 * 64 = 3.84), wide enough that pixels on the segment are
    // covered.
    const float thickness = 0.06f;
    // Window pixel of a point of the identity view, 64 pixels a unit from the centre.
    const auto pixel = [](float u) { return static_cast<int>(std::floor((u + 1.0f) * 64.0f)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The extent of the drawing is measured below, so nothing of the previous case may remain
        // in the view.
        resetView();
        const float length = (c.point2 - c.point1).length();
        qelLineWidget line(0, "l");
        line.setMesh(bar(length, thickness).release());
        line.setLineType(qelLineWidget::MeshLine);
        line.setPoint1(c.point1);
        line.setPoint2(c.point2);
        line.render();

        // The bar runs from (0, 0, 0) to (0, 0, length) in its own space. Mapping both ends onto
        // the two points proves position, direction and unchanged length at once.
        const Matrix4x4<float>& placed = line.getMesh()->getAbsMatrix();
        for (const auto& [end, expected] :
             {std::pair(V(0, 0, 0), c.point1), std::pair(V(0, 0, length), c.point2)})
            qeltest::expectNear(placed * end, expected);

        for (float t : {0.1f, 0.5f, 0.9f}) {
            const V p = c.point1 + (c.point2 - c.point1) * t;
            EXPECT_TRUE(pixelNear(readPixel(pixel(p.x), pixel(p.y)), {255, 255, 255})) << t << " of the way";
        }
        // The bar reaches half its thickness (times the square root of 2 at its edges) past the segment.
        const int margin = static_cast<int>(std::ceil(thickness * 64.0f)) + 1;
        const qeltest::PixelRegion drawn = pixelsUnlike({0, 0, 0});
        EXPECT_GE(drawn.left, pixel(std::min(c.point1.x, c.point2.x)) - margin);
        EXPECT_LE(drawn.right, pixel(std::max(c.point1.x, c.point2.x)) + margin);
        EXPECT_GE(drawn.bottom, pixel(std::min(c.point1.y, c.point2.y)) - margin);
        EXPECT_LE(drawn.top, pixel(std::max(c.point1.y, c.point2.y)) + margin);
    }
}

}  // namespace
