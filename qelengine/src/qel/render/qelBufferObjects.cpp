/*
 * Keeps a mesh's vertex attributes and indices in separate GL buffers and draws them. Data enters
 * through create or update; from there it reaches shaders through the generic attribute switches,
 * or the fixed-function pipeline through render, which sets up the arrays and leaves the draw call
 * to draw. Slot numbers index the tables here as well as the list, so their order must agree. The
 * methods unbind what they bind, since a buffer left bound would change the meaning of later array
 * pointers.
 */
#include "qel/render/qelBufferObjects.h"

#include <GL/glew.h>

#include <cstring>

#include "qel/render/qelOverlayState.h"
#include "qel/render/waitForGpuFence.h"

namespace QVD {

namespace {

// The arguments of glVertexAttribPointer for one slot. With normalized set, an integer type is
// scaled to 0..1, so an edge flag byte of 255 reaches the shader as 1.0.
struct AttributeLayout
{
    GLuint location;
    GLint components;
    GLenum type;
    GLboolean normalized;
};

// Generic attribute of slots 0..6.
const AttributeLayout kAttributes[7] = {{0, 3, GL_FLOAT, GL_FALSE},        {2, 3, GL_FLOAT, GL_FALSE},
                                        {3, 4, GL_FLOAT, GL_FALSE},        {4, 4, GL_FLOAT, GL_FALSE},
                                        {8, 2, GL_FLOAT, GL_FALSE},        {5, 3, GL_FLOAT, GL_FALSE},
                                        {16, 1, GL_UNSIGNED_BYTE, GL_TRUE}};

const char* const kSlotLabels[8] = {"Vertex",   "Normal",   "Color",    "SecColor",
                                    "TexCoord", "FogCoord", "EdgeFlag", "Index"};

// Fixed-function client state of slots 0..6.
const GLenum kClientStates[7] = {GL_VERTEX_ARRAY,          GL_NORMAL_ARRAY,        GL_COLOR_ARRAY,
                                 GL_SECONDARY_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_FOG_COORDINATE_ARRAY,
                                 GL_EDGE_FLAG_ARRAY};

// The null pointers mean offset 0 in the buffer bound to GL_ARRAY_BUFFER at the time of the call,
// so the slot's buffer must be bound first.
void setClientPointer(int s)
{
    switch (s) {
    case GLModes::Vertex:
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        break;
    case GLModes::Normal:
        glNormalPointer(GL_FLOAT, 0, nullptr);
        break;
    case GLModes::Color:
        glColorPointer(4, GL_FLOAT, 0, nullptr);
        break;
    case GLModes::SecColor:
        glSecondaryColorPointer(4, GL_FLOAT, 0, nullptr);
        break;
    case GLModes::TexCoord:
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        break;
    // One float per vertex out of three.
    case GLModes::FogCoord:
        // The stride of 12 bytes steps over the two unused floats: vertex 2 reads its coordinate
        // at byte 24.
        glFogCoordPointer(GL_FLOAT, 12, nullptr);
        break;
    case GLModes::EdgeFlag:
        glEdgeFlagPointer(0, nullptr);
        break;
    default:
        break;
    }
}

}  // namespace

qelBufferObjects::qelBufferObjects()
{
    for (unsigned int s = 0; s < 8; ++s)
        add(s, kSlotLabels[s]);
    // Elements start out as array buffers, so the index slot is retargeted once the loop has added
    // it.
    m_list[GLModes::Index]->setBufferType(qelBufferObject::ElementArrayBuffer);
}

unsigned int qelBufferObjects::primitiveOf(int renderMode)
{
    static const unsigned int table[11] = {0xFFFF,        GL_POINTS,     GL_LINES,          GL_LINE_LOOP,
                                           GL_LINE_STRIP, GL_TRIANGLES,  GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,
                                           GL_QUADS,      GL_QUAD_STRIP, GL_POLYGON};
    // Mode 5 gives GL_TRIANGLES; a mode outside the table gives the same 0xFFFF as mode 0.
    return renderMode >= 0 && renderMode <= 10 ? table[renderMode] : 0xFFFF;
}

// An Index element is a whole triangle, three 4-byte indices, not a single index. The fallback of
// 1 for an unknown slot keeps heldElements from dividing by zero.
int qelBufferObjects::elementBytes(GLModes::BufferType s)
{
    static const int bytes[GLModes::BufferTypeCount] = {12, 12, 16, 16, 8, 12, 1, 12};
    return s >= 0 && s < GLModes::BufferTypeCount ? bytes[s] : 1;
}

long long qelBufferObjects::heldElements(GLModes::BufferType s) const
{
    const qelBufferObject& buffer = slot(s);
    // The division drops an incomplete last element: 1200 bytes are 100 vertices or 75 colours,
    // and 1210 bytes are still 100 vertices.
    return buffer.isCreated() ? buffer.getAllocatedSize() / elementBytes(s) : 0;
}

bool qelBufferObjects::holdsEveryVertex(GLModes::BufferType s) const
{
    // A shorter array would make the draw read past its end. With 1200 bytes of vertices, 100 in
    // all, texture coordinates need 800 bytes; 792 bytes hold only 99 and fail the test.
    return s == GLModes::Vertex || heldElements(s) >= heldElements(GLModes::Vertex);
}

void qelBufferObjects::create(const void* data, int size, GLModes::BufferType s)
{
    qelBufferObject& buffer = slot(s);
    // On failure the slot keeps its older buffer and contents, and the caller is not told.
    if (!buffer.create())
        return;
    buffer.bind();
    buffer.allocate(data, size);
    qelBufferObject::unbind(buffer.getBufferType());
}

void qelBufferObjects::update(const void* data, int size, GLModes::BufferType s)
{
    // Tested before the storage is replaced, so a null pointer leaves the old contents intact.
    if (!data)
        return;
    qelBufferObject& buffer = slot(s);
    if (!buffer.isCreated())
        return;
    const GLenum target = buffer.getBufferType();
    buffer.bind();
    // Fresh storage under the same name lets GL finish draws that still use the old contents
    // without making this upload wait.
    buffer.allocate(size);
    // The slot's access type must permit writing, because the mapped memory is filled by memcpy. A
    // size of 31999 skips the mapping, 32000 tries it.
    void* dst = size < 32000 ? nullptr : glMapBuffer(target, buffer.getAccessType());
    if (dst) {
        std::memcpy(dst, data, static_cast<std::size_t>(size));
        glUnmapBuffer(target);
    } else {
        // Small updates, and large ones GL refused to map: the storage is
        // orphaned already and must not stay undefined.
        glBufferSubData(target, 0, size, data);
    }
    glBindBuffer(target, 0);
}

// Takes slots 0..6 only; the index slot has no entry in kAttributes.
void qelBufferObjects::enableAttribute(GLModes::BufferType s, bool on)
{
    const AttributeLayout& a = kAttributes[s];
    // The edge flag's location 16 lies beyond the 16 locations that GL
    // guarantees; where it does not exist the attribute stays off, without
    // leaving GL an invalid call.
    GLint locations = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &locations);
    // With exactly 16 locations the valid ones are 0..15, so location 16 is turned away here.
    if (a.location >= static_cast<GLuint>(locations))
        return;
    // Switching off needs no buffer, so it works even after the slot's buffer was destroyed.
    if (!on) {
        glDisableVertexAttribArray(a.location);
        return;
    }
    qelBufferObject& buffer = slot(s);
    if (!buffer.isCreated())
        return;
    buffer.bind();
    // GL records the buffer bound now as the attribute's source, so unbinding it below does no
    // harm. After create has replaced the slot's buffer the attribute must be enabled again;
    // update keeps the name and needs no such step.
    glVertexAttribPointer(a.location, a.components, a.type, a.normalized, 0, nullptr);
    glEnableVertexAttribArray(a.location);
    glBindBuffer(buffer.getBufferType(), 0);
}

void qelBufferObjects::enableVertexAttribute(bool on)
{
    enableAttribute(GLModes::Vertex, on);
}
void qelBufferObjects::enableNormalAttribute(bool on)
{
    enableAttribute(GLModes::Normal, on);
}
void qelBufferObjects::enableColorAttribute(bool on)
{
    enableAttribute(GLModes::Color, on);
}
void qelBufferObjects::enableSecColorAttribute(bool on)
{
    enableAttribute(GLModes::SecColor, on);
}
void qelBufferObjects::enableMultiTexCoord0Attribute(bool on)
{
    enableAttribute(GLModes::TexCoord, on);
}
void qelBufferObjects::enableFogCoordAttribute(bool on)
{
    enableAttribute(GLModes::FogCoord, on);
}
void qelBufferObjects::enableIsOnEdgeAttribute(bool on)
{
    enableAttribute(GLModes::EdgeFlag, on);
}

// The index slot's enabled flag selects the path. For an indexed draw count is the number of
// indices, 300 for 100 triangles; otherwise it is the number of vertices.
void qelBufferObjects::draw(int renderMode, int count)
{
    if (count <= 0)
        return;
    const GLenum primitive = primitiveOf(renderMode);
    qelBufferObject& index = slot(GLModes::Index);
    if (index.isEnabled() && index.isCreated()) {
        index.bind();
        waitForGpuFence();
        // Points are drawn straight from the vertex arrays, once per vertex, rather than once for
        // each index that refers to them.
        if (renderMode != 1)
            glDrawElements(primitive, count, GL_UNSIGNED_INT, nullptr);
        else
            glDrawArrays(primitive, 0, count);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else if (index.isEnabled()) {
        waitForGpuFence();
        // Enabled but without a buffer: the vertices form the primitive in their stored order.
        glDrawArrays(primitive, 0, count);
    } else {
        waitForGpuFence();
        // A disabled index slot gives points whatever the render mode.
        glDrawArrays(GL_POINTS, 0, count);
    }
}

void qelBufferObjects::render(int renderMode, int count)
{
    if (count <= 0)
        return;
    // Remembers which arrays were switched on, so that the loop after the draw switches off just
    // those.
    bool used[7];
    for (int s = 0; s < 7; ++s) {
        qelBufferObject& buffer = *m_list[s];
        // The length is compared with slot 0, not with count, so the caller must keep count within
        // the vertices held.
        used[s] =
            buffer.isEnabled() && buffer.isCreated() && holdsEveryVertex(static_cast<GLModes::BufferType>(s));
        if (!used[s])
            continue;
        buffer.bind();
        setClientPointer(s);
        glEnableClientState(kClientStates[s]);
    }
    draw(renderMode, count);
    for (int s = 0; s < 7; ++s) {
        if (!used[s])
            continue;
        glBindBuffer(m_list[s]->getBufferType(), 0);
        glDisableClientState(kClientStates[s]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Takes a GL primitive, not a render mode, and draws only through the index buffer, whose enabled
// flag is not consulted. The colour must point to four floats.
void qelBufferObjects::renderFlatLines(unsigned int primitive, int count, const float* colour, float width)
{
    if (count <= 0)
        return;
    pushOverlayState();
    glColor4fv(colour);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The negative factor pulls the lines towards the viewer so that they do not flicker against
    // the surface they lie on. It multiplies the polygon's depth slope and grows with the line:
    // width 2 gives -4.
    glPolygonOffset(-2.0f * width, 0.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(width);
    qelBufferObject& vertices = slot(GLModes::Vertex);
    qelBufferObject& index = slot(GLModes::Index);
    if (vertices.isCreated()) {
        vertices.bind();
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    if (index.isCreated()) {
        index.bind();
        glDrawElements(primitive, count, GL_UNSIGNED_INT, nullptr);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glPolygonOffset(0.0f, 0.0f);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    popOverlayState();
}

// Here count is a number of vertices, since the index buffer takes no part.
void qelBufferObjects::renderPoints(int count, const float* colour, float width)
{
    if (count <= 0)
        return;
    pushOverlayState();
    glColor4fv(colour);
    glPointSize(width);
    qelBufferObject& vertices = slot(GLModes::Vertex);
    if (vertices.isCreated()) {
        vertices.bind();
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    glDrawArrays(GL_POINTS, 0, count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    popOverlayState();
}

std::shared_ptr<qelBufferObjects> qelBufferObjects::getClone() const
{
    // Contents, usage and enabled flags are not carried over; the caller fills the new set.
    return std::make_shared<qelBufferObjects>();
}

}  // namespace QVD
