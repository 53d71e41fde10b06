/*
 * Copies vertex attributes and face indices from std::vector into GL buffer objects and feeds them
 * to the fixed-function pipeline. The typed gen and update methods forward to two templates, which
 * differ in whether they create a buffer or refill one. For a draw, the attribute and index
 * buffers are bound first, a draw method then reads from those bindings, and the unbind methods
 * switch the arrays off. The state lives in the GL context and in the caller's buffer names.
 * Arrays must be switched off before their buffer is deleted, because unbinding checks the name
 * first.
 */
#include "qel/render/qelGLBO.h"

#include <GL/glew.h>

#include <cstring>

namespace QVD {

namespace {

// From this many elements an update copies into mapped storage.
constexpr std::size_t kMapThreshold = 32000;

// An empty array leaves *name as it was, so the caller should start it at 0 if it is to be tested
// or deleted later.
template <class T>
void generate(GLenum target, unsigned int* name, const std::vector<T>& v, unsigned int usage)
{
    if (v.empty() || !name)
        return;
    glGenBuffers(1, name);
    // The first bind turns the generated name into a buffer object; until then glIsBuffer would
    // report false and the bind methods would skip it.
    glBindBuffer(target, *name);
    glBufferData(target, static_cast<GLsizeiptr>(v.size() * sizeof(T)), v.data(), usage);
    glBindBuffer(target, 0);
}

// The buffer takes the size of the new array, so the element count may change between updates.
template <class T>
void update(GLenum target, unsigned int* name, const std::vector<T>& v, unsigned int usage)
{
    if (v.empty() || !name)
        return;
    const auto bytes = static_cast<GLsizeiptr>(v.size() * sizeof(T));
    glBindBuffer(target, *name);
    // Null data gives the buffer fresh storage, so GL need not wait for draws that still read the
    // old contents.
    glBufferData(target, bytes, nullptr, usage);
    // The limit counts elements, not bytes: 32000 edge flags (32000 bytes) are mapped, while 31999
    // colours go through glBufferSubData.
    if (v.size() >= kMapThreshold) {
        if (void* dst = glMapBuffer(target, GL_READ_WRITE)) {
            std::memcpy(dst, v.data(), static_cast<std::size_t>(bytes));
            // The buffer has to be unmapped before GL may draw from it.
            glUnmapBuffer(target);
            return;
        }
    }
    // Also when the mapping failed: the storage is orphaned already.
    glBufferSubData(target, 0, bytes, v.data());
}

// Binds an attribute buffer; false (and nothing bound) for a name that is no buffer.
bool bindArray(const unsigned int* name)
{
    // Callers return on false before their gl...Pointer call, which would otherwise capture
    // whatever buffer happened to be bound.
    if (!name || !glIsBuffer(*name))
        return false;
    glBindBuffer(GL_ARRAY_BUFFER, *name);
    return true;
}

// After deleteBufferObject the name is 0 and fails this test, so the array would stay enabled;
// unbind first, then delete.
void disableIfBuffer(const unsigned int* name, GLenum state)
{
    if (name && glIsBuffer(*name))
        glDisableClientState(state);
}

}  // namespace

void qelGLBO::genVertices(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage)
{
    generate(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::genNormals(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage)
{
    generate(GL_ARRAY_BUFFER, name, v, usage);
}
// Whole Vector3 elements are uploaded although fog needs one float each; the stride in
// bindFogCoord skips the rest.
void qelGLBO::genFogCoord(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage)
{
    generate(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::genColors(unsigned int* name, const std::vector<Color4<float>>& v, unsigned int usage)
{
    generate(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::genSecColors(unsigned int* name, const std::vector<Color4<float>>& v, unsigned int usage)
{
    generate(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::genTexCoord(unsigned int* name, const std::vector<Vector2<float>>& v, unsigned int usage)
{
    generate(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::genEdgeFlag(unsigned int* name, const std::vector<unsigned char>& v, unsigned int usage)
{
    generate(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::genIndices(unsigned int* name, const std::vector<qelFaceIndices3<unsigned int>>& v,
                         unsigned int usage)
{
    generate(GL_ELEMENT_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::genIndices(unsigned int* name, const std::vector<qelFaceIndices4<unsigned int>>& v,
                         unsigned int usage)
{
    generate(GL_ELEMENT_ARRAY_BUFFER, name, v, usage);
}

void qelGLBO::updateVertices(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage)
{
    update(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::updateNormals(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage)
{
    update(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::updateFogCoord(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage)
{
    update(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::updateColors(unsigned int* name, const std::vector<Color4<float>>& v, unsigned int usage)
{
    update(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::updateSecColors(unsigned int* name, const std::vector<Color4<float>>& v, unsigned int usage)
{
    update(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::updateTexCoord(unsigned int* name, const std::vector<Vector2<float>>& v, unsigned int usage)
{
    update(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::updateEdgeFlag(unsigned int* name, const std::vector<unsigned char>& v, unsigned int usage)
{
    update(GL_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::updateIndices(unsigned int* name, const std::vector<qelFaceIndices3<unsigned int>>& v,
                            unsigned int usage)
{
    update(GL_ELEMENT_ARRAY_BUFFER, name, v, usage);
}
void qelGLBO::updateIndices(unsigned int* name, const std::vector<qelFaceIndices4<unsigned int>>& v,
                            unsigned int usage)
{
    update(GL_ELEMENT_ARRAY_BUFFER, name, v, usage);
}

// Storing 0 makes a second call harmless, since glIsBuffer(0) is false.
void qelGLBO::deleteBufferObject(unsigned int* name)
{
    if (!name || !glIsBuffer(*name))
        return;
    glDeleteBuffers(1, name);
    *name = 0;
}

void qelGLBO::bindVertices(unsigned int* name, int size)
{
    if (!bindArray(name))
        return;
    // The pointer call records the buffer bound to GL_ARRAY_BUFFER, with nullptr as byte offset 0.
    // Stride 0 means tightly packed: size 3 advances 12 bytes per vertex, so size must match the
    // floats in each uploaded element.
    glVertexPointer(size, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_VERTEX_ARRAY);
}
void qelGLBO::bindNormals(unsigned int* name)
{
    if (!bindArray(name))
        return;
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
}
void qelGLBO::bindColors(unsigned int* name, int size)
{
    if (!bindArray(name))
        return;
    glColorPointer(size, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_COLOR_ARRAY);
}
void qelGLBO::bindSecColors(unsigned int* name, int size)
{
    if (!bindArray(name))
        return;
    glSecondaryColorPointer(size, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
}
// Acts on the client texture unit selected by glClientActiveTexture; unbindTexCoord needs the same
// unit selected.
void qelGLBO::bindTexCoord(unsigned int* name, int size)
{
    if (!bindArray(name))
        return;
    glTexCoordPointer(size, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}
void qelGLBO::bindFogCoord(unsigned int* name)
{
    if (!bindArray(name))
        return;
    // One fog coordinate per Vector3.
    glFogCoordPointer(GL_FLOAT, sizeof(Vector3<float>), nullptr);
    glEnableClientState(GL_FOG_COORDINATE_ARRAY);
}
void qelGLBO::bindEdgeFlag(unsigned int* name)
{
    if (!bindArray(name))
        return;
    glEdgeFlagPointer(0, nullptr);
    glEnableClientState(GL_EDGE_FLAG_ARRAY);
}
// Indices have no client state to enable; the binding itself is what the indexed draws read, until
// unbindBuffers clears it.
void qelGLBO::bindIndices(unsigned int* name)
{
    if (name && glIsBuffer(*name))
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *name);
}

// The count is in indices, not faces: 100 separate triangles need 300. The nullptr is an offset
// into the bound index buffer, so bindIndices must come first.
void qelGLBO::drawElements(unsigned int primitive, int count)
{
    glDrawElements(primitive, count, GL_UNSIGNED_INT, nullptr);
}
// Every index drawn must lie within start to end, both inclusive.
void qelGLBO::drawRangeElements(unsigned int primitive, unsigned int start, unsigned int end, int count)
{
    glDrawRangeElements(primitive, start, end, count, GL_UNSIGNED_INT, nullptr);
}
void qelGLBO::drawArrays(unsigned int primitive, int count)
{
    glDrawArrays(primitive, 0, count);
}

void qelGLBO::unbindVertices(unsigned int* name)
{
    disableIfBuffer(name, GL_VERTEX_ARRAY);
}
void qelGLBO::unbindNormals(unsigned int* name)
{
    disableIfBuffer(name, GL_NORMAL_ARRAY);
}
void qelGLBO::unbindColors(unsigned int* name)
{
    disableIfBuffer(name, GL_COLOR_ARRAY);
}
void qelGLBO::unbindSecColors(unsigned int* name)
{
    disableIfBuffer(name, GL_SECONDARY_COLOR_ARRAY);
}
void qelGLBO::unbindTexCoord(unsigned int* name)
{
    disableIfBuffer(name, GL_TEXTURE_COORD_ARRAY);
}
void qelGLBO::unbindFogCoord(unsigned int* name)
{
    disableIfBuffer(name, GL_FOG_COORDINATE_ARRAY);
}
void qelGLBO::unbindEdgeFlag(unsigned int* name)
{
    disableIfBuffer(name, GL_EDGE_FLAG_ARRAY);
}

// With both targets at 0, later pointer arguments mean client memory again rather than buffer
// offsets. Arrays already set up keep the buffer they recorded.
void qelGLBO::unbindBuffers()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace QVD
