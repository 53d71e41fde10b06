/*
 * Clears, copies and extends the per-vertex arrays of a mesh, treating an empty attribute array as
 * one not in use, which appending a vertex leaves empty.
 */
#include "qel/meshdata/VertexData.h"

namespace QVD {

namespace {

template <class V>
void padToSize(V& array, std::size_t n)
{
    // With 3 vertices and 2 normals, the third normal becomes a copy of the second. The empty test
    // also guards back(), which needs an element.
    if (!array.empty() && array.size() < n)
        array.resize(n, array.back());
}

}  // namespace

void VertexData::clearData(bool clearAttributes)
{
    if (clearAttributes) {
        vertices.clear();
        normals.clear();
        colors.clear();
        secondaryColors.clear();
        texCoords.clear();
        fogCoords.clear();
        edgeFlags.clear();
    }
    // Dropped even when the attributes stay, so resetSelectionData must run before the selection
    // flags can be indexed again.
    vertexNeighbors.clear();
    selectionFlags.clear();
    selectedVertices.clear();
    selectionCount = 0;
    boundaryLoops.clear();
}

const std::shared_ptr<VertexData> VertexData::getClone() const
{
    return std::make_shared<VertexData>(*this);
}

void VertexData::resetSelectionData()
{
    selectionCount = 0;
    selectionFlags.assign(vertices.size(), 0u);
    selectedVertices.assign(vertices.size(), Vector3<float>(0.f, 0.f, 0.f));
}

void VertexData::addVertex(const Vector3<float>& p)
{
    vertices.push_back(p);
    const std::size_t n = vertices.size();
    padToSize(normals, n);
    padToSize(colors, n);
    padToSize(secondaryColors, n);
    padToSize(texCoords, n);
    padToSize(fogCoords, n);
    // Edge flags are padded too, so the one-per-vertex invariant holds for every
    // attribute that GL reads per vertex.
    padToSize(edgeFlags, n);
}

}  // namespace QVD
