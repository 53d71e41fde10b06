#pragma once
// Drawing straight from client memory: no buffer object is bound while these
// draw, and every draw call waits on the GPU fence first. Each returns without
// a GL call when the vertices are null or the count is not positive. Counts are
// vertices for array draws and triangles (three indices each) for indexed ones;
// the arrays must hold what the draw reads.
#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"

namespace QVD {

// Every pointer but the vertices may be null. Fog coordinates are the first
// float of each Vector3. With indices and a primitive other than GL_POINTS,
// 3 x count indices are drawn; otherwise count vertices.
void renderClientArrays(const Vector3<float>* vertices, const Vector3<float>* normals,
                        const Color4<float>* colors, const Color4<float>* secondaryColors,
                        const Vector2<float>* texCoords, const Vector3<float>* fogCoords,
                        const unsigned char* edgeFlags, const unsigned int* indices, int count,
                        unsigned int primitive);
// GL_TRIANGLES: count triangles through the indices, or count vertices without.
void renderClientTriangles(const Vector3<float>* vertices, const unsigned int* indices, int count);
void renderClientTrianglesWithNormals(const Vector3<float>* vertices, const Vector3<float>* normals,
                                      const unsigned int* indices, int count);
void renderClientVertices(const Vector3<float>* vertices, int count, unsigned int primitive);
// GL_POINTS; per-vertex colours replace the current colour when given.
void renderClientPoints(const Vector3<float>* vertices, const Color4<float>* colors, int count);
void renderClientArraysWithNormals(const Vector3<float>* vertices, const Vector3<float>* normals, int count,
                                   unsigned int primitive);

}  // namespace QVD
