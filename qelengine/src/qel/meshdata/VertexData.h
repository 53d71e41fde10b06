#pragma once
// Per-vertex arrays of one triangle mesh, with the neighbour cache, the
// boundary loops and the vertex selection. Shared between meshes and
// algorithms through std::shared_ptr; readers and algorithms fill and change
// the public arrays directly (bulk construction never goes through addVertex).
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"

namespace QVD {

// Vertices sharing a triangle edge with one vertex, and the triangles using it.
struct VertexNeighbor
{
    std::set<unsigned int> vertices;
    std::set<unsigned int> faces;
};

class VertexData
{
public:
    VertexData() = default;
    VertexData(const VertexData&) = default;
    VertexData& operator=(const VertexData&) = default;
    ~VertexData() = default;

    // Empties the caches and the selection; with clearAttributes also the seven
    // attribute arrays.
    void clearData(bool clearAttributes);
    const std::shared_ptr<VertexData> getClone() const;
    // One zero flag and one zero position per vertex, count 0.
    void resetSelectionData();
    // Appends p and pads every non-empty attribute array to the vertex count
    // with copies of its last element.
    void addVertex(const Vector3<float>& p);

    // Attribute arrays, in the order of the GPU buffer slots 0 to 6; each is
    // empty or holds one element per vertex.
    std::vector<Vector3<float>> vertices;
    std::vector<Vector3<float>> normals;
    std::vector<Color4<float>> colors;
    std::vector<Color4<float>> secondaryColors;
    std::vector<Vector2<float>> texCoords;
    std::vector<Vector3<float>> fogCoords;
    // Edge-flag attribute; also the border flags (1 = vertex on an open edge).
    std::vector<unsigned char> edgeFlags;

    std::vector<VertexNeighbor> vertexNeighbors;
    std::vector<std::vector<Vector3<float>>> boundaryLoops;
    std::vector<std::uint32_t> selectionFlags;
    std::vector<Vector3<float>> selectedVertices;
    std::int32_t selectionCount = 0;
};

}  // namespace QVD
