#pragma once
// Triangles of one mesh with their per-face arrays, the face-neighbour table
// and the face selection. Shared through std::shared_ptr like VertexData.
#include <cstdint>
#include <memory>
#include <vector>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "qel/meshdata/VertexData.h"

namespace QVD {

// Neighbouring triangle across the edges (V1,V2), (V2,V3), (V3,V1); -1 for none.
struct FaceNeighbor
{
    int faces[3] = {-1, -1, -1};
};

class FaceData
{
public:
    FaceData() = default;
    FaceData(const FaceData&) = default;
    FaceData& operator=(const FaceData&) = default;
    ~FaceData() = default;

    void clearData();
    const std::shared_ptr<FaceData> getClone() const;
    // One zero flag and one (0, 0, 0) triangle per face, count 0.
    void resetSelectionData();

    // Appends the triangle a, b, c. Unless addAlways, each corner reuses the
    // newest vertex within 1e-10 per component (a backwards linear search:
    // meant for building small meshes corner by corner; bulk builders fill the
    // arrays directly).
    void addFace(VertexData* vd, const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                 bool addAlways);
    // The same; a new corner also gets its colour when the colour array is in use.
    void addFace(VertexData* vd, const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                 const Color4<float>& ca, const Color4<float>& cb, const Color4<float>& cc, bool addAlways);

    std::vector<qelFaceIndices3<unsigned int>> triangles;
    std::vector<Vector3<float>> faceNormals;
    std::vector<Vector3<float>> faceTangents;
    std::vector<FaceNeighbor> faceNeighbors;
    std::vector<std::uint32_t> selectionFlags;
    std::vector<qelFaceIndices3<unsigned int>> selectedTriangles;
    std::int32_t selectionCount = 0;
};

}  // namespace QVD
