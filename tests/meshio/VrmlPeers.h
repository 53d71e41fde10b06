#pragma once
// Two independent VRML readers as peers of ours: VTK's importer (VRML 2.0)
// and Coin (VRML 1.0, Inventor and VRML 2.0).
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace qeltest {

using Point = std::array<double, 3>;

struct VtkVrmlActor
{
    // The actor's points under its matrix.
    std::vector<Point> points;
    // Its polygons fanned into triangles: the count and their corners.
    std::size_t triangles = 0;
    std::vector<Point> corners;
};

// One entry per actor of vtkVRMLImporter's renderer, in its order.
std::vector<VtkVrmlActor> readVrmlWithVtk(const std::string& path);

// Every triangle Coin's callback action generates, three world-space corners
// each, in traversal order; false when Coin cannot read the file.
bool readTrianglesWithCoin(const std::string& path, std::vector<Point>& corners);

}  // namespace qeltest
