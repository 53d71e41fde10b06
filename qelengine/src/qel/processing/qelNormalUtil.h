#pragma once
// Normals turned into geological orientation angles or a colour, normally
// distributed random numbers, and per-corner tangents.
#include <vector>

#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

namespace QVD {

class qelNormalUtil
{
public:
    // mean + sigma * z, z drawn from the standard normal distribution (inverse
    // look-up in a table over [-3.1, 3.1]) with the library generator rand.
    double getRandomNormal(double mean, double sigma);
    // Degrees: strike = 180 - azimuth of (x, y); dip = angle from +z.
    static void convertNormalToStrikeAndDip(const Vector3<float>& n, double& strike, double& dip);
    // Degrees: dip 0 to 90 (the sign of z does not matter), dip direction 0 to
    // 360 clockwise from +y; both 0 for a vertical normal.
    static void convertNormalToDipAndDipDir(const Vector3<float>& n, double& dip, double& dipDirection);
    // Hue = degrees from +z, saturation = (180 - azimuth in degrees) / 90, value 1.
    static void convertNormalToHSV(const Vector3<float>& n, double& h, double& s, double& v);
    // One tangent and one bitangent per triangle corner (three equal entries per
    // triangle), not normalised; zero for triangles whose texture coordinates
    // span no area. Nothing for an index out of range.
    static void computeTangents(const std::vector<qelFaceIndices3<unsigned int>>& triangles,
                                const std::vector<Vector3<float>>& vertices,
                                const std::vector<Vector2<float>>& texCoords,
                                std::vector<Vector3<float>>& tangents,
                                std::vector<Vector3<float>>& bitangents);
};

}  // namespace QVD
