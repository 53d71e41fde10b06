// qelMath: geometric tests and measures, and the table of solid volumes.
#include <algorithm>
#include <cmath>

#include "qel/math/Vector3.h"
#include "qel/math/qelMath.h"

namespace QVD {

// The bit trick in the first test also lets 0 through; other values have their top bit copied into
// every lower place. For example, 100 becomes 127, and (127 + 1) >> 1 gives 64.
unsigned int qelMath::getPowerOf2(unsigned int a)
{
    if ((a & (a - 1)) == 0)
        return a;
    a |= a >> 1;
    a |= a >> 2;
    a |= a >> 4;
    a |= a >> 8;
    a |= a >> 16;
    return (a + 1) >> 1;
}

// The tetrahedron's centroid is (a + b + c) / 4, so out is 24 times centroid times volume. Over a
// closed mesh, the sum of out divided by 24 times the summed volume gives the centre of mass. The
// sign follows the winding seen from the origin, which lets outside parts cancel.
float qelMath::getCenterOfMass(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                               Vector3<float>& out)
{
    const float det = a.dot(b.cross(c));
    out = (a + b + c) * det;
    return det / 6.0f;
}

float qelMath::getTriangleArea(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c)
{
    return 0.5f * (b - a).cross(c - a).length();
}

float qelMath::ConvertTriToPlane(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                                 Vector3<float>& normal)
{
    // The corners must not be collinear, since their cross product would then have no direction. A
    // triangle in the plane z = 5, counterclockwise seen from +z, gives normal (0, 0, 1) and
    // returns -5.
    normal = (b - a).cross(c - a);
    normal.normalize();
    return -normal.dot(a);
}

double qelMath::getCircumcircleRadius(double a, double b, double c)
{
    const double s = (a + b + c) / 2.0;
    // As a + b + c = 2s, a + b - s equals s - c, and likewise for the other factors. Sides 3, 4, 5
    // give s = 6, area 6 and radius 60 / 24 = 2.5.
    return a * b * c / (4.0 * std::sqrt((a + b - s) * s * (a + c - s) * (b + c - s)));
}

double qelMath::getIncircleRadius(double a, double b, double c, double area)
{
    return std::abs(area) / ((a + b + c) / 2.0);
}

bool qelMath::isPointSameSide(const Vector3<float>& p1, const Vector3<float>& p2, const Vector3<float>& a,
                              const Vector3<float>& b)
{
    const Vector3<float> ab = b - a;
    return ab.cross(p1 - a).dot(ab.cross(p2 - a)) >= 0.0f;
}

bool qelMath::isPointInTriangle(const Vector3<float>& p, const Vector3<float>& a, const Vector3<float>& b,
                                const Vector3<float>& c)
{
    // Height above the plane does not affect the result, so p is judged by its projection. The
    // corners must span an area: with collinear ones each test compares against a zero vector and
    // passes.
    return isPointSameSide(p, a, b, c) && isPointSameSide(p, b, a, c) && isPointSameSide(p, c, a, b);
}

bool qelMath::checkLineTriIntersection(const Vector3<float>& a, const Vector3<float>& b,
                                       const Vector3<float>& c, const Vector3<float>& p1,
                                       const Vector3<float>& p2, Vector3<float>& out, bool inside)
{
    Vector3<float> n = (b - a).cross(c - a);
    n.normalize();
    const float e = n.dot(p1 - a);
    const float d = n.dot(p2 - a);
    // Points on opposite sides give a negative product. Equal distances mean a parallel segment
    // and would divide by zero below.
    if (d * e >= 1e-4f || d == e)
        return false;
    // Distances e = 3 and d = -1 give t = 0.75, three quarters of the way from p1.
    const float t = e / (e - d);
    const Vector3<float> q = p1 + (p2 - p1) * t;
    // Each cross product points inward from its edge, so the dot product is the distance from that
    // edge times the edge's length.
    if (inside && (n.cross(b - a).dot(q - a) < 1e-4f || n.cross(c - b).dot(q - b) < 1e-4f ||
                   n.cross(a - c).dot(q - a) < 1e-4f))
        return false;
    out = q;
    return true;
}

bool qelMath::solveQuadraticEquation(float a, float b, float c, float upper, float* root)
{
    auto accept = [upper, root](float r) {
        if (!(r > 0.0f && r < upper))
            return false;
        *root = r;
        return true;
    };
    // Without a quadratic term the formula below would divide by zero.
    if (a == 0.0f)
        return b != 0.0f && accept(-c / b);
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return false;
    const float sq = std::sqrt(disc);
    float r1 = (-b - sq) / (2.0f * a);
    float r2 = (-b + sq) / (2.0f * a);
    // A negative a reverses the order: -x^2 + 3x - 2 yields 2 before 1. Sorting makes the smaller
    // root the first one tried.
    if (r1 > r2)
        std::swap(r1, r2);
    return accept(r1) || accept(r2);
}

float qelMath::getAngleBetweenVectors(const Vector3<float>& u, const Vector3<float>& v)
{
    return std::acos(std::clamp(u.dot(v), -1.0f, 1.0f));
}

float qelMath::getAngleBetweenVectors2(const Vector3<float>& u, const Vector3<float>& v)
{
    const float lengths = u.length() * v.length();
    if (!(lengths > 0.0f))
        return 0.0f;
    return std::acos(u.dot(v) / lengths);
}

float qelMath::getAngleBetweenTwoEdges(const Vector3<float>& a, const Vector3<float>& b,
                                       const Vector3<float>& c, const Vector3<float>& d)
{
    const Vector3<float> e1 = a - b, e2 = c - d;
    const float l1 = e1.length(), l2 = e2.length();
    if (!(l1 * l2 > 0.0f))
        return 0.0f;
    return std::acos(std::clamp((e1 / l1).dot(e2 / l2), -1.0f, 1.0f));
}

bool qelMath::isCollision(float a, float b, float c, float d)
{
    // For a positive d this accepts a strictly between b - c - d and b + c + d. With b = 10, c = 2
    // and d = 0.5, 12.4 passes and 12.5 fails.
    return (d > std::abs(a - (b + c)) || a < b + c) && (d > std::abs(a - (b - c)) || a > b - c);
}

float qelMath::computeVolumeOfCube(float a)
{
    return a * a * a;
}
float qelMath::computeVolumeOfParallelipede(float a, float b, float c)
{
    return a * b * c;
}
float qelMath::computeVolumeOfTetrahedra1(float a, float b)
{
    return (a * a * 0.5f) * b / 3.0f;
}
float qelMath::computeVolumeOfPyramid(float baseArea, float height)
{
    return baseArea * height / 3.0f;
}
float qelMath::computeVolumeOfTetrahedra(float baseArea, float height)
{
    return computeVolumeOfPyramid(baseArea, height);
}
float qelMath::computeVolumeOfSphere(float r)
{
    return 4.1887903f * r * r * r;
}

float qelMath::computeVolumeOfSphericalSegment(float a, float b, float h)
{
    // Here a and b are the areas of the two parallel faces, not their radii.
    return 0.5235988f * h * h * h + (a + b) * 0.5f * h;
}

float qelMath::computeVolumeOfSphericalRing(float chord, float h)
{
    return 0.5235988f * chord * chord * h;
}
float qelMath::computeVolumeOfSphericalSector(float r, float h)
{
    return 2.0943952f * r * r * h;
}

float qelMath::computeVolumeOfGoldBrick(float a, float b, float c, float d, float h)
{
    // Side a pairs with c on one face and b with d on the other. Equal faces reduce this to a * c
    // * h.
    return ((2.0f * a + b) * c + (2.0f * b + a) * d) * h / 6.0f;
}

float qelMath::computeVolumeOfWineBarrel(float h, float endDiameter, float middleDiameter)
{
    // The barrel is treated as a cylinder whose radius lies two thirds of the way from end to
    // middle: diameters 6 and 9 give 4.
    const float m = endDiameter * 0.5f + (middleDiameter * 0.5f - endDiameter * 0.5f) * 0.6666667f;
    return PI() * h * m * m;
}

float qelMath::computeVolumeOfTruncatedPrism(float baseArea, float b, float c, float d)
{
    return (b + c + d) * baseArea / 3.0f;
}

float qelMath::computeVolumeOfTruncatedPyramid(float a, float b, float h)
{
    // Both a and b are face areas; 4 and 1 with height 3 give 7.
    return (std::sqrt(a * b) + a + b) * h / 3.0f;
}

float qelMath::computeVolumeOfCone(float r, float h)
{
    return PI() * r * r * h / 3.0f;
}
float qelMath::computeVolumeOfCylinder(float r, float h)
{
    return PI() * r * r * h;
}
float qelMath::computeVolumeOfTorus(float tubeRadius, float centreRadius)
{
    return 19.739208f * tubeRadius * tubeRadius * centreRadius;
}

}  // namespace QVD
