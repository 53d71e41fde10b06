#pragma once
// Single-precision constants and small numeric helpers, geometric tests and
// measures on points, triangles and segments (qelMathGeometry.cpp), a table
// of solid volumes, plus the fixed-point number-to-text functions used for
// labels, statistics and file numbering.
#include <string>

namespace QVD {

// Declared only: Vector3.h builds on this header.
template <typename T>
class Vector3;

class qelMath
{
public:
    // Each constant is the nearest float to the exact value.
    static constexpr float _E() { return 2.71828182845904524f; }
    static constexpr float PI() { return 3.14159265358979324f; }
    static constexpr float TWO_PI() { return 6.28318530717958648f; }
    static constexpr float Inv_PI() { return 0.318309886183790672f; }
    static constexpr float Inv_TWO_PI() { return 0.159154943091895336f; }
    static constexpr float PI_over_2() { return 1.57079632679489662f; }
    static constexpr float PI_over_4() { return 0.785398163397448310f; }
    static constexpr float Deg_per_Rad() { return 57.2957795130823209f; }
    static constexpr float Rad_per_Deg() { return 0.0174532925199432958f; }
    static constexpr float Sqrt2() { return 1.41421356237309505f; }
    static constexpr float Sqrt3() { return 1.73205080756887729f; }
    static constexpr float Sqrt5() { return 2.23606797749978970f; }
    static constexpr float Sqrt6() { return 2.44948974278317810f; }

    static constexpr float Square(float x) { return x * x; }
    static constexpr float Deg2Rad(float x) { return x * Rad_per_Deg(); }
    static constexpr float Rad2Deg(float x) { return x * Deg_per_Rad(); }

    // The lower bound is tested first, so it wins on equality and when lo > hi.
    static constexpr float clamp(float x, float lo, float hi) { return lo >= x ? lo : (x >= hi ? hi : x); }

    // Nearest int, halves rounded away from zero.
    int roundInt(float x) const { return x > 0.0f ? static_cast<int>(x + 0.5f) : static_cast<int>(x - 0.5f); }

    // a when it is 0 or a power of two, else the largest power of two below
    // a (0 above 2^31).
    static unsigned int getPowerOf2(unsigned int a);
    // Signed volume of the tetrahedron (origin, a, b, c); out = (a + b + c) * 6 * volume.
    static float getCenterOfMass(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                                 Vector3<float>& out);
    static float getTriangleArea(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c);
    // Unit normal of the triangle's plane; returns d with normal . x + d = 0 on it.
    static float ConvertTriToPlane(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                                   Vector3<float>& normal);
    // From the side lengths (Heron's area).
    static double getCircumcircleRadius(double a, double b, double c);
    static double getIncircleRadius(double a, double b, double c, double area);
    // p1 and p2 on the same side of line ab (or on it).
    static bool isPointSameSide(const Vector3<float>& p1, const Vector3<float>& p2, const Vector3<float>& a,
                                const Vector3<float>& b);
    // Edges and corners count as inside.
    static bool isPointInTriangle(const Vector3<float>& p, const Vector3<float>& a, const Vector3<float>& b,
                                  const Vector3<float>& c);
    // Where segment p1p2 crosses the triangle's plane (with inside: strictly
    // within the triangle by a margin of 1e-4); out written only on success.
    static bool checkLineTriIntersection(const Vector3<float>& a, const Vector3<float>& b,
                                         const Vector3<float>& c, const Vector3<float>& p1,
                                         const Vector3<float>& p2, Vector3<float>& out, bool inside);
    // Smallest root of a x^2 + b x + c in (0, upper); a = 0 solves b x + c = 0.
    bool solveQuadraticEquation(float a, float b, float c, float upper, float* root);
    // Radians between unit vectors (cosine clamped).
    static float getAngleBetweenVectors(const Vector3<float>& u, const Vector3<float>& v);
    // Radians between any vectors (cosine not clamped); 0 with a zero vector.
    static float getAngleBetweenVectors2(const Vector3<float>& u, const Vector3<float>& v);
    // Radians between a - b and c - d; 0 with a zero-length edge.
    static float getAngleBetweenTwoEdges(const Vector3<float>& a, const Vector3<float>& b,
                                         const Vector3<float>& c, const Vector3<float>& d);
    static bool isCollision(float a, float b, float c, float d);

    static float computeVolumeOfCube(float a);
    static float computeVolumeOfParallelipede(float a, float b, float c);
    static float computeVolumeOfTetrahedra1(float a, float b);
    static float computeVolumeOfPyramid(float baseArea, float height);
    static float computeVolumeOfTetrahedra(float baseArea, float height);
    static float computeVolumeOfSphere(float r);
    static float computeVolumeOfSphericalSegment(float a, float b, float h);
    static float computeVolumeOfSphericalRing(float chord, float h);
    static float computeVolumeOfSphericalSector(float r, float h);
    static float computeVolumeOfGoldBrick(float a, float b, float c, float d, float h);
    static float computeVolumeOfWineBarrel(float h, float endDiameter, float middleDiameter);
    static float computeVolumeOfTruncatedPrism(float baseArea, float b, float c, float d);
    static float computeVolumeOfTruncatedPyramid(float a, float b, float h);
    static float computeVolumeOfCone(float r, float h);
    static float computeVolumeOfCylinder(float r, float h);
    static float computeVolumeOfTorus(float tubeRadius, float centreRadius);
};

// Fixed-point text with three decimals; integers come out as plain decimals
// (the precision argument is accepted for symmetry and does not change them).
std::string toStringWithPrecision(int value, int precision);
std::string toStringWithPrecision(unsigned int value);
std::string toStringWithPrecision(float value);
std::string toStringWithPrecision(double value);

}  // namespace QVD
