#pragma once
// The seven attributes of one vertex, in the order of the per-vertex arrays
// of VertexData; used to gather, compact and re-index vertices.
#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"

namespace QVD {

struct PerVertexData
{
    PerVertexData() = default;
    explicit PerVertexData(const Vector3<float>& position) : vertex(position) {}

    Vector3<float> vertex;
    Vector3<float> normal;
    Color4<float> color;
    Color4<float> secondaryColor;
    Vector2<float> texCoord;
    Vector3<float> fogCoord;
    unsigned char edgeFlag = 0;
};

}  // namespace QVD
