#pragma once
// The eight GL buffers of a mesh, one per vertex attribute plus the triangle
// indices, addressed by GLModes::BufferType. Copies share the buffer objects.
#include <memory>

#include "qel/util/qelSmartList.h"
#include "qel/render/GLModes.h"
#include "qel/render/qelBufferObject.h"

namespace QVD {

class qelBufferObjects : public qelSmartList<qelBufferObject>
{
public:
    // Slots 0..7 labelled "Vertex" .. "Index"; slot 7 targets the element array.
    qelBufferObjects();

    // Creates the slot's GL buffer (replacing an older one) and uploads size bytes.
    void create(const void* data, int size, GLModes::BufferType slot);
    // Re-uploads into the slot's existing buffer: orphans its storage, then
    // glBufferSubData below 32000 bytes, a mapped copy from 32000 bytes on
    // (glBufferSubData when GL refuses the mapping).
    void update(const void* data, int size, GLModes::BufferType slot);

    // Generic vertex attributes of slots 0..6 (locations 0, 2, 3, 4, 8, 5, 16).
    void enableVertexAttribute(bool on);
    void enableNormalAttribute(bool on);
    void enableColorAttribute(bool on);
    void enableSecColorAttribute(bool on);
    void enableMultiTexCoord0Attribute(bool on);
    void enableFogCoordAttribute(bool on);
    void enableIsOnEdgeAttribute(bool on);
    void enableTangentAttribute(bool) {}
    void enableBiTangentAttribute(bool) {}

    // Issues the draw call only (renderMode 0..10, see qelGLProperty::RenderMode).
    void draw(int renderMode, int count);
    // Fixed-function arrays of the enabled, created buffers that hold every
    // vertex of slot 0; draw; reset.
    void render(int renderMode, int count);
    void renderFlatLines(unsigned int primitive, int count, const float* colour, float width);
    void renderPoints(int count, const float* colour, float width);

    // A fresh set of eight empty buffers.
    std::shared_ptr<qelBufferObjects> getClone() const;

    qelBufferObject& slot(GLModes::BufferType s) { return *m_list[s]; }
    const qelBufferObject& slot(GLModes::BufferType s) const { return *m_list[s]; }

    // GL primitive of a render mode; 0xFFFF (none) for mode 0.
    static unsigned int primitiveOf(int renderMode);
    // Bytes per element of a slot (three floats, four floats, ... one index triple).
    static int elementBytes(GLModes::BufferType s);
    // Elements the slot's buffer holds since its last upload (0 when not created).
    long long heldElements(GLModes::BufferType s) const;
    // Whether an attribute slot's buffer holds at least one element for every
    // vertex held by slot 0; a slot whose array is shorter must not be drawn.
    bool holdsEveryVertex(GLModes::BufferType s) const;

private:
    void enableAttribute(GLModes::BufferType s, bool on);
};

}  // namespace QVD
