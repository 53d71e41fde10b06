#pragma once
// The built-in meshes the shape drawers scale, place and draw: a sphere at
// five levels of detail, cylinders and cones at nine segment counts and unit
// circles at four point counts. Built once during static start-up and never
// changed; drawing reads them without computing or allocating.
#include <vector>

#include "qel/math/Vector3.h"

namespace QVD {

// Positions, unit vertex normals and counter-clockwise triangles (seen from
// outside). A vertex normal is the normalised sum of the unit normals of the
// triangles using it; a vertex of zero-area triangles only gets (0, 0, 0).
struct qelShapeTable
{
    std::vector<Vector3<float>> positions;
    std::vector<Vector3<float>> normals;
    std::vector<Vector3<int>> triangles;
};

class qelShapeTables
{
public:
    qelShapeTables() = delete;

    // Radius 0.5 about the origin: an octahedron subdivided level times, every
    // new vertex pushed onto the sphere. Levels 1 to 5; any other selects 3.
    static const qelShapeTable& sphere(int level);
    // Radius 0.5 around the z axis from z = 0 to 1, capped at both ends.
    // Segment counts 4, 6, 9, 18, 24, 36, 54, 72, 108; any other selects 18.
    static const qelShapeTable& cylinder(int segments);
    // Base circle of radius 0.5 at z = 0, apex at (0, 0, -1); counts as for the cylinder.
    static const qelShapeTable& cone(int segments);
    // Unit circle in the xy plane from angle 0. Point counts 18, 36, 72, 108;
    // any other selects 36.
    static const std::vector<Vector3<float>>& circle(int points);
};

}  // namespace QVD
