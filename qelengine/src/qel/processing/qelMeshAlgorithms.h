#pragma once
// Static routines over plain vertex and triangle arrays: planar texture
// coordinates, edge lists, colour maps, tangents and winding by signed area.
// Per-vertex arrays must hold one entry per vertex and triangle indices must
// lie below the vertex count; inputs that do not are left unchanged.
#include <vector>

#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/Vector4.h"
#include "qel/math/qelFaceIndices.h"

namespace QVD {

class qelMeshAlgorithms
{
public:
    using Positions = std::vector<Vector3<float>>;
    using Triangles = std::vector<qelFaceIndices3<unsigned int>>;

    // Projects the corners on the XY plane, mapping the box to the unit square
    // (an extent of exactly 0 counts as 1).
    static void computeUVcoordinates(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                     const Positions& vertices, const Triangles& triangles,
                                     std::vector<Vector2<float>>& texCoords);
    // (V1, V2), (V2, V3), (V1, V3) per triangle, smaller index first; neither
    // sorted nor de-duplicated.
    static std::vector<qelFaceEdge<unsigned int>> getSortedEdges(const Triangles& triangles);
    // Largest distance from the centre to a vertex; 0 without vertices.
    static float computeLargestRadius(const Positions& vertices, const Vector3<float>& centre);
    // Colours each vertex by its place in the box (types 0 to 10); an axis
    // on which the box has no extent gives the coordinate 0.
    static void generateGradient(int type, const Positions& vertices, const Vector3<float>& minimum,
                                 const Vector3<float>& maximum, const Color4<float>& colour1,
                                 const Color4<float>& colour2, std::vector<Color4<float>>& colours);
    // Colours each vector by its direction (hue from +z, saturation from the azimuth).
    static void generateFeatureMap(const Positions& vectors, std::vector<Color4<float>>& colours);
    // n * 0.5 + 0.5 per component.
    static void generateNormalsMap(const Positions& normals, std::vector<Color4<float>>& colours);
    // Radius of the smallest sphere enclosing the triangle.
    static void getTriangleBoundingSphere(const Vector3<float>& a, const Vector3<float>& b,
                                          const Vector3<float>& c, float& radius);
    // One tangent per vertex with its handedness in w; triangles whose texture
    // coordinates span no area add nothing.
    static void generateTangents(const Positions& vertices, const Positions& normals,
                                 const Triangles& triangles, const std::vector<Vector2<float>>& texCoords,
                                 std::vector<Vector4<float>>& tangents);
    // Signed area of the triangle projected on XY, positive counter-clockwise.
    static float computeSignedArea(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c);
    // 1 clockwise, -1 counter-clockwise, 0 degenerate (XY projection).
    static int getWindingOrder(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c);
    // Reverses every triangle that runs clockwise in the XY projection.
    static void fixFaceWindingUsingSignedArea(const Positions& vertices, Triangles& triangles);
};

}  // namespace QVD
