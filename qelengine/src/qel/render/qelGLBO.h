#pragma once
// Static buffer-object helpers for one vertex attribute at a time, straight
// from the engine's arrays; the caller keeps each GL buffer name. Generating
// and updating do nothing for an empty array; binding, unbinding and deleting
// do nothing for a name that is no GL buffer. Nothing here waits on a fence.
#include <vector>

#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

namespace QVD {

class qelGLBO
{
public:
    qelGLBO() = default;
    qelGLBO(const qelGLBO&) = default;
    qelGLBO& operator=(const qelGLBO&) { return *this; }
    qelGLBO& operator=(qelGLBO&&) { return *this; }

    // A new buffer name into *name (an older one is not deleted), filled with
    // the array; both targets are left unbound.
    static void genVertices(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage);
    static void genNormals(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage);
    static void genFogCoord(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage);
    static void genColors(unsigned int* name, const std::vector<Color4<float>>& v, unsigned int usage);
    static void genSecColors(unsigned int* name, const std::vector<Color4<float>>& v, unsigned int usage);
    static void genTexCoord(unsigned int* name, const std::vector<Vector2<float>>& v, unsigned int usage);
    static void genEdgeFlag(unsigned int* name, const std::vector<unsigned char>& v, unsigned int usage);
    static void genIndices(unsigned int* name, const std::vector<qelFaceIndices3<unsigned int>>& v,
                           unsigned int usage);
    static void genIndices(unsigned int* name, const std::vector<qelFaceIndices4<unsigned int>>& v,
                           unsigned int usage);

    // Orphans the storage and uploads again: glBufferSubData below 32000
    // elements, a mapped copy from there (glBufferSubData when GL refuses the
    // mapping). The buffer stays bound.
    static void updateVertices(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage);
    static void updateNormals(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage);
    static void updateFogCoord(unsigned int* name, const std::vector<Vector3<float>>& v, unsigned int usage);
    static void updateColors(unsigned int* name, const std::vector<Color4<float>>& v, unsigned int usage);
    static void updateSecColors(unsigned int* name, const std::vector<Color4<float>>& v, unsigned int usage);
    static void updateTexCoord(unsigned int* name, const std::vector<Vector2<float>>& v, unsigned int usage);
    static void updateEdgeFlag(unsigned int* name, const std::vector<unsigned char>& v, unsigned int usage);
    static void updateIndices(unsigned int* name, const std::vector<qelFaceIndices3<unsigned int>>& v,
                              unsigned int usage);
    static void updateIndices(unsigned int* name, const std::vector<qelFaceIndices4<unsigned int>>& v,
                              unsigned int usage);

    // Deletes the buffer and stores 0.
    static void deleteBufferObject(unsigned int* name);

    // Binds the buffer and points the fixed-function array at it (size floats per element).
    static void bindVertices(unsigned int* name, int size);
    static void bindNormals(unsigned int* name);
    static void bindColors(unsigned int* name, int size);
    static void bindSecColors(unsigned int* name, int size);
    static void bindTexCoord(unsigned int* name, int size);
    static void bindFogCoord(unsigned int* name);
    static void bindEdgeFlag(unsigned int* name);
    static void bindIndices(unsigned int* name);

    static void drawElements(unsigned int primitive, int count);
    static void drawRangeElements(unsigned int primitive, unsigned int start, unsigned int end, int count);
    static void drawArrays(unsigned int primitive, int count);

    // Switch the array off; the buffer bindings stay.
    static void unbindVertices(unsigned int* name);
    static void unbindNormals(unsigned int* name);
    static void unbindColors(unsigned int* name);
    static void unbindSecColors(unsigned int* name);
    static void unbindTexCoord(unsigned int* name);
    static void unbindFogCoord(unsigned int* name);
    static void unbindEdgeFlag(unsigned int* name);
    // Both buffer targets to 0.
    static void unbindBuffers();
};

}  // namespace QVD
