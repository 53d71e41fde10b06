#pragma once
// An axis-aligned box as six quads: what the cube map draws its sky box with
// and the GL helpers draw boxes with.
#include "qel/math/Vector3.h"

namespace QVD {

// The 24 corners of the box minimum..maximum, four per face, faces in the
// order +Z, +X, +Y, -X, -Y, -Z.
void getBoxFaceVertices(const Vector3<float>& minimum, const Vector3<float>& maximum, Vector3<float> out[24]);

// Six GL_QUADS from 24 vertices in that order, with each face's normal and,
// per vertex, its corner's sign pattern (+1 maximum, -1 minimum) as a
// three-component texture coordinate, so that a cube map can texture it.
// Colour, material and state are the caller's.
void renderBoxFaces(const Vector3<float>* vertices);

}  // namespace QVD
