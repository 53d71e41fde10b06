/*
 * Converts normal vectors to angles in degrees, draws bell-curve random numbers by inverting a
 * distribution table, and solves for tangent vectors from texture coordinates. The functions don't
 * call one another and keep no state of their own, though the random draw advances the library's
 * rand sequence. The angle formulas use ratios of components, so apart from the near-vertical
 * cut-off a normal need not have unit length.
 */
#include "qel/processing/qelNormalUtil.h"

#include <cmath>
#include <cstdlib>

#include "qel/meshdata/qelMeshData.h"

namespace QVD {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// The standard normal distribution function at z = (k - 31) / 10, four
// decimals, with the ends pinned to 0 and 1.
constexpr double kPhi[63] = {
    0.0000, 0.0013, 0.0019, 0.0026, 0.0035, 0.0047, 0.0062, 0.0082, 0.0107, 0.0139, 0.0179, 0.0228, 0.0287,
    0.0359, 0.0446, 0.0548, 0.0668, 0.0808, 0.0968, 0.1151, 0.1357, 0.1587, 0.1841, 0.2119, 0.2420, 0.2743,
    0.3085, 0.3446, 0.3821, 0.4207, 0.4602, 0.5000, 0.5398, 0.5793, 0.6179, 0.6554, 0.6915, 0.7257, 0.7580,
    0.7881, 0.8159, 0.8413, 0.8643, 0.8849, 0.9032, 0.9192, 0.9332, 0.9452, 0.9554, 0.9641, 0.9713, 0.9772,
    0.9821, 0.9861, 0.9893, 0.9918, 0.9938, 0.9953, 0.9965, 0.9974, 0.9981, 0.9987, 1.0000};

}  // namespace

double qelNormalUtil::getRandomNormal(double mean, double sigma)
{
    // RAND_MAX is far above 32767 here: scale by it so that u stays in [0, 1].
    const double u = std::rand() / static_cast<double>(RAND_MAX);
    int lo = 0, hi = 62;
    // The bisection keeps kPhi[lo] <= u and stops when lo and hi are neighbours. The two ends are
    // never probed, so u = 1 stays in the last interval and gives z = 3.1. For u = 0.52, lo = 31
    // and hi = 32, and interpolation gives z = (0.02 / 0.0398 + 0) / 10, about 0.05.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (u < kPhi[mid])
            hi = mid;
        else
            lo = mid;
    }
    const double z = ((u - kPhi[lo]) / (kPhi[hi] - kPhi[lo]) + (lo - 31)) / 10.0;
    return z * sigma + mean;
}

void qelNormalUtil::convertNormalToStrikeAndDip(const Vector3<float>& n, double& strike, double& dip)
{
    strike = 180.0 - std::atan2(double(n.y), double(n.x)) * kDegPerRad;
    dip = std::atan2(std::sqrt(double(n.x) * n.x + double(n.y) * n.y), double(n.z)) * kDegPerRad;
}

void qelNormalUtil::convertNormalToDipAndDipDir(const Vector3<float>& n, double& dip, double& dipDirection)
{
    const float horizontal = n.x * n.x + n.y * n.y;
    // This bounds the squared length, so a horizontal part shorter than 1e-4 counts as vertical;
    // it also keeps the division by its root below away from zero.
    if (horizontal < 1e-8f) {
        dip = 0.0;
        dipDirection = 0.0;
        return;
    }
    // Passing x before y measures clockwise from +y: (1, 0, 0) gives 90 degrees, and (-1, 0, 0)
    // gives -90, wrapped to 270.
    float azimuth = std::atan2(n.x, n.y);
    if (azimuth < 0.0f)
        azimuth += 6.2831855f;
    dipDirection = azimuth * kDegPerRad;
    dip = (1.5707964f - std::atan(std::abs(n.z) / std::sqrt(horizontal))) * kDegPerRad;
}

void qelNormalUtil::convertNormalToHSV(const Vector3<float>& n, double& h, double& s, double& v)
{
    h = std::atan2(std::sqrt(double(n.x) * n.x + double(n.y) * n.y), double(n.z)) * kDegPerRad;
    if (h == 360.0)
        h = 0.0;
    s = (180.0 - std::atan2(double(n.y), double(n.x)) * kDegPerRad) / 90.0;
    v = 1.0;
}

void qelNormalUtil::computeTangents(const std::vector<qelFaceIndices3<unsigned int>>& triangles,
                                    const std::vector<Vector3<float>>& vertices,
                                    const std::vector<Vector2<float>>& texCoords,
                                    std::vector<Vector3<float>>& tangents,
                                    std::vector<Vector3<float>>& bitangents)
{
    tangents.clear();
    bitangents.clear();
    if (texCoords.size() != vertices.size() || !qelMeshData::hasValidIndices(triangles, vertices.size()))
        return;
    tangents.reserve(3 * triangles.size());
    bitangents.reserve(3 * triangles.size());
    for (const auto& t : triangles) {
        const Vector3<float>& p1 = vertices[t[0]];
        const Vector3<float> e1 = vertices[t[1]] - p1, e2 = vertices[t[2]] - p1;
        const Vector2<float>&w1 = texCoords[t[0]], &w2 = texCoords[t[1]], &w3 = texCoords[t[2]];
        const float s1 = w2.x - w1.x, s2 = w3.x - w1.x, t1 = w2.y - w1.y, t2 = w3.y - w1.y;
        const float det = s1 * t2 - s2 * t1;
        Vector3<float> tangent, bitangent;
        if (det != 0.0f) {
            const float r = 1.0f / det;
            // Solves e1 = s1 * tangent + t1 * bitangent and e2 = s2 * tangent + t2 * bitangent.
            // Texture corners (0,0), (1,0), (0,1) give det = 1, tangent = e1 and bitangent = e2.
            tangent = (e1 * t2 - e2 * t1) * r;
            bitangent = (e2 * s1 - e1 * s2) * r;
        }
        tangents.insert(tangents.end(), 3, tangent);
        bitangents.insert(bitangents.end(), 3, bitangent);
    }
}

}  // namespace QVD
