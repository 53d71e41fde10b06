/*
 * Draws with the fixed-function client arrays straight from the caller's pointers. Each public
 * function fills one ClientArrays, where a null pointer means that the attribute is not supplied,
 * and passes it to draw. That checks the input, enables the arrays, waits on the fence, draws and
 * disables the same arrays again. Nothing is kept between calls, so the caller's memory has to
 * stay valid only until the function returns.
 */
#include "qel/render/renderClientArrays.h"

#include <GL/glew.h>

#include <climits>

#include "qel/render/waitForGpuFence.h"

namespace QVD {

namespace {

struct ClientArrays
{
    const Vector3<float>* vertices = nullptr;
    const Vector3<float>* normals = nullptr;
    const Color4<float>* colors = nullptr;
    const Color4<float>* secondaryColors = nullptr;
    const Vector2<float>* texCoords = nullptr;
    const Vector3<float>* fogCoords = nullptr;
    const unsigned char* edgeFlags = nullptr;
};

void enableArrays(const ClientArrays& a)
{
    // While a buffer is bound, GL takes a pointer as a byte offset into it. The first unbinding is
    // for the gl...Pointer calls, the second for the indices in glDrawElements.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector3<float>), a.vertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (a.normals) {
        glNormalPointer(GL_FLOAT, sizeof(Vector3<float>), a.normals);
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    // After a draw with a colour array the current colour is undefined, so set it again before
    // drawing without one.
    if (a.colors) {
        glColorPointer(4, GL_FLOAT, sizeof(Color4<float>), a.colors);
        glEnableClientState(GL_COLOR_ARRAY);
    }
    if (a.secondaryColors) {
        glSecondaryColorPointer(4, GL_FLOAT, sizeof(Color4<float>), a.secondaryColors);
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    if (a.texCoords) {
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vector2<float>), a.texCoords);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (a.fogCoords) {
        glFogCoordPointer(GL_FLOAT, sizeof(Vector3<float>), a.fogCoords);
        glEnableClientState(GL_FOG_COORDINATE_ARRAY);
    }
    if (a.edgeFlags) {
        glEdgeFlagPointer(1, a.edgeFlags);
        glEnableClientState(GL_EDGE_FLAG_ARRAY);
    }
}

// Needs the same struct that enableArrays got: an array left enabled would make a later draw read
// through a stale pointer.
void disableArrays(const ClientArrays& a)
{
    glDisableClientState(GL_VERTEX_ARRAY);
    if (a.normals)
        glDisableClientState(GL_NORMAL_ARRAY);
    if (a.colors)
        glDisableClientState(GL_COLOR_ARRAY);
    if (a.secondaryColors)
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    if (a.texCoords)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (a.fogCoords)
        glDisableClientState(GL_FOG_COORDINATE_ARRAY);
    if (a.edgeFlags)
        glDisableClientState(GL_EDGE_FLAG_ARRAY);
}

// Indexed when indices are given and the primitive is not points.
void draw(const ClientArrays& a, const unsigned int* indices, int count, GLenum primitive)
{
    if (!a.vertices || count <= 0)
        return;
    // Points ignore the indices, and count then means vertices. For indexed draws the limit below
    // is 715827882 triangles, whose 2147483646 indices still fit an int; one more triangle would
    // overflow.
    const bool indexed = indices && primitive != GL_POINTS;
    // 3 x count must stay a GLsizei.
    if (indexed && count > INT_MAX / 3)
        return;
    enableArrays(a);
    waitForGpuFence();
    if (indexed)
        glDrawElements(primitive, 3 * count, GL_UNSIGNED_INT, indices);
    else
        glDrawArrays(primitive, 0, count);
    disableArrays(a);
}

}  // namespace

void renderClientArrays(const Vector3<float>* vertices, const Vector3<float>* normals,
                        const Color4<float>* colors, const Color4<float>* secondaryColors,
                        const Vector2<float>* texCoords, const Vector3<float>* fogCoords,
                        const unsigned char* edgeFlags, const unsigned int* indices, int count,
                        unsigned int primitive)
{
    // The braces fill ClientArrays by member order. Several members share a type, so reordering
    // them there would still compile and silently mix up the attributes.
    draw({vertices, normals, colors, secondaryColors, texCoords, fogCoords, edgeFlags}, indices, count,
         primitive);
}

void renderClientTriangles(const Vector3<float>* vertices, const unsigned int* indices, int count)
{
    // A count of 12 draws 12 triangles with indices but 4 without them.
    ClientArrays a;
    a.vertices = vertices;
    draw(a, indices, count, GL_TRIANGLES);
}

void renderClientTrianglesWithNormals(const Vector3<float>* vertices, const Vector3<float>* normals,
                                      const unsigned int* indices, int count)
{
    ClientArrays a;
    a.vertices = vertices;
    a.normals = normals;
    draw(a, indices, count, GL_TRIANGLES);
}

void renderClientVertices(const Vector3<float>* vertices, int count, unsigned int primitive)
{
    ClientArrays a;
    a.vertices = vertices;
    draw(a, nullptr, count, primitive);
}

void renderClientPoints(const Vector3<float>* vertices, const Color4<float>* colors, int count)
{
    ClientArrays a;
    a.vertices = vertices;
    a.colors = colors;
    draw(a, nullptr, count, GL_POINTS);
}

void renderClientArraysWithNormals(const Vector3<float>* vertices, const Vector3<float>* normals, int count,
                                   unsigned int primitive)
{
    ClientArrays a;
    a.vertices = vertices;
    a.normals = normals;
    draw(a, nullptr, count, primitive);
}

}  // namespace QVD
