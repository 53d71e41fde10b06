/*
 * Turns plain vertex and triangle arrays into derived data such as texture coordinates, edge
 * lists, colours, tangents and corrected winding. No state is kept between calls; results go into
 * arrays the caller owns or come back by value. Routines that index vertices through triangles and
 * write results first check the array sizes and indices, and return before writing anything if
 * these do not fit. Winding repair is layered: the signed XY area gives the order, and the order
 * decides which triangles are reversed.
 */
#include "qel/processing/qelMeshAlgorithms.h"

#include <algorithm>
#include <cmath>

#include "qel/meshdata/qelMeshData.h"

namespace QVD {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// The extent of the box along one axis, 1 where it has none.
float extentOrOne(float lo, float hi)
{
    // The result is used as a divisor. On a flat axis a coordinate equal to the minimum then gives
    // 0 / 1 = 0 instead of 0 / 0.
    const float d = hi - lo;
    return d == 0.0f ? 1.0f : d;
}

float srgbEncode(float c)
{
    // The sRGB transfer curve with exponent 1 / 2.4. Negative input takes the linear branch, so
    // pow is not given a negative base.
    return c > 0.0031308f ? 1.055f * std::pow(c, 0.41666666f) - 0.055f : 12.92f * c;
}

}  // namespace

void qelMeshAlgorithms::computeUVcoordinates(const Vector3<float>& minimum, const Vector3<float>& maximum,
                                             const Positions& vertices, const Triangles& triangles,
                                             std::vector<Vector2<float>>& texCoords)
{
    // The output must already have one entry per vertex, since it is written by index and not
    // resized here.
    if (texCoords.size() != vertices.size() || !qelMeshData::hasValidIndices(triangles, vertices.size()))
        return;
    const float du = extentOrOne(minimum.x, maximum.x);
    const float dv = extentOrOne(minimum.y, maximum.y);
    // Walking triangles rather than vertices leaves the entries of unreferenced vertices as they
    // were. A shared corner is rewritten with the same value. With x from 2 to 6, a corner at x =
    // 3 gets 0.25.
    for (const auto& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            const Vector3<float>& p = vertices[t[k]];
            texCoords[t[k]] = Vector2<float>((p.x - minimum.x) / du, (p.y - minimum.y) / dv);
        }
    }
}

std::vector<qelFaceEdge<unsigned int>> qelMeshAlgorithms::getSortedEdges(const Triangles& triangles)
{
    std::vector<qelFaceEdge<unsigned int>> edges;
    edges.reserve(3 * triangles.size());
    auto add = [&edges](unsigned int a, unsigned int b) {
        // Ordering the two ends makes an edge compare equal whichever way its triangles run.
        // Triangle (5, 2, 7) gives (2, 5), (2, 7), (5, 7), and an edge shared by two triangles
        // appears twice.
        edges.emplace_back(std::min(a, b), std::max(a, b));
    };
    for (const auto& t : triangles) {
        add(t[0], t[1]);
        add(t[1], t[2]);
        add(t[0], t[2]);
    }
    return edges;
}

float qelMeshAlgorithms::computeLargestRadius(const Positions& vertices, const Vector3<float>& centre)
{
    // Squared lengths are compared so that a single square root at the end is enough.
    float largest = 0.0f;
    for (const Vector3<float>& v : vertices)
        largest = std::max(largest, (v - centre).lengthSquared());
    return std::sqrt(largest);
}

void qelMeshAlgorithms::generateGradient(int type, const Positions& vertices, const Vector3<float>& minimum,
                                         const Vector3<float>& maximum, const Color4<float>& colour1,
                                         const Color4<float>& colour2, std::vector<Color4<float>>& colours)
{
    if (vertices.empty() || colours.size() != vertices.size())
        return;
    const Vector3<float> extent(extentOrOne(minimum.x, maximum.x), extentOrOne(minimum.y, maximum.y),
                                extentOrOne(minimum.z, maximum.z));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // Position relative to the box, 0 at the minimum and 1 at the maximum on each axis that
        // has extent. Vertices outside the box fall outside 0 to 1.
        const Vector3<float> p = (vertices[i] - minimum) / extent;
        Color4<float>& c = colours[i];
        // Copies three channels only, so the alpha already in the colour array survives.
        auto setRgb = [&c](const Color4<float>& from) {
            c.r = from.r;
            c.g = from.g;
            c.b = from.b;
        };
        switch (type) {
        case 0:
            setRgb(Color4<float>(p.x, p.y, p.z));
            break;
        case 1: {
            // Treats the position as CIE XYZ and converts it to sRGB: a matrix to linear RGB, then
            // the transfer curve.
            float r = srgbEncode(3.2406f * p.x - 1.5372f * p.y - 0.4986f * p.z);
            float g = srgbEncode(-0.9689f * p.x + 1.8758f * p.y + 0.0415f * p.z);
            float b = srgbEncode(0.0557f * p.x - 0.2040f * p.y + 1.0570f * p.z);
            const float largest = std::max({r, g, b});
            // Scaling by the largest channel keeps the ratios between channels, which clipping
            // each one would not. The corner (1, 1, 1) gives a red of about 1.085, so all three
            // are divided by that.
            if (largest > 1.0f) {
                r /= largest;
                g /= largest;
                b /= largest;
            }
            setRgb(Color4<float>(std::max(r, 0.0f), std::max(g, 0.0f), std::max(b, 0.0f)));
            break;
        }
        case 2:
        case 3:
        case 4:
            // Types 2, 3 and 4 pick the x, y and z axis; the groups starting at 5 and 8 use the
            // same offset scheme.
            setRgb(Color4<float>::GetGradient(p[type - 2]));
            break;
        case 5:
        case 6:
        case 7: {
            // Blends from colour2 at the minimum of the axis to colour1 at the maximum; clamping
            // holds vertices outside the box at the end colours.
            const float t = std::clamp(p[type - 5], 0.0f, 1.0f);
            setRgb(Color4<float>(t * colour1.r + (1 - t) * colour2.r, t * colour1.g + (1 - t) * colour2.g,
                                 t * colour1.b + (1 - t) * colour2.b));
            break;
        }
        case 8:
        case 9:
        case 10:
            setRgb(Color4<float>::GetRainbow(p[type - 8]));
            break;
        default:
            // An unknown type leaves on the first vertex, before any colour has been written.
            return;
        }
    }
}

void qelMeshAlgorithms::generateFeatureMap(const Positions& vectors, std::vector<Color4<float>>& colours)
{
    if (vectors.empty() || colours.size() != vectors.size())
        return;
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        const Vector3<float>& v = vectors[i];
        // Angle from the +z axis in degrees: 0 along +z, 90 in the XY plane, 180 along -z. It
        // serves as the hue, so 90 falls in sector 1 with f = 0.5.
        const double h =
            std::atan2(std::sqrt(double(v.x) * v.x + double(v.y) * v.y), double(v.z)) * kDegPerRad;
        const double s = (180.0 - std::atan2(double(v.y), double(v.x)) * kDegPerRad) / 90.0;
        const double sector = std::floor(h / 60.0);
        const double f = h / 60.0 - sector;
        const double p = 1 - s, q = 1 - s * f, t = 1 - s * (1 - f);
        double rgb[3];
        // The double remainder keeps the result in 0 to 5 even for a negative sector.
        switch ((static_cast<int>(sector) % 6 + 6) % 6) {
        case 0:
            rgb[0] = 1;
            rgb[1] = t;
            rgb[2] = p;
            break;
        case 1:
            rgb[0] = q;
            rgb[1] = 1;
            rgb[2] = p;
            break;
        case 2:
            rgb[0] = p;
            rgb[1] = 1;
            rgb[2] = t;
            break;
        case 3:
            rgb[0] = p;
            rgb[1] = q;
            rgb[2] = 1;
            break;
        case 4:
            rgb[0] = t;
            rgb[1] = p;
            rgb[2] = 1;
            break;
        default:
            rgb[0] = 1;
            rgb[1] = p;
            rgb[2] = q;
            break;
        }
        colours[i] = Color4<float>(float(rgb[0]), float(rgb[1]), float(rgb[2]), 1.0f);
    }
}

void qelMeshAlgorithms::generateNormalsMap(const Positions& normals, std::vector<Color4<float>>& colours)
{
    if (normals.empty() || colours.size() != normals.size())
        return;
    for (std::size_t i = 0; i < normals.size(); ++i) {
        const Vector3<float>& n = normals[i];
        colours[i] = Color4<float>(n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f, 1.0f);
    }
}

void qelMeshAlgorithms::getTriangleBoundingSphere(const Vector3<float>& a, const Vector3<float>& b,
                                                  const Vector3<float>& c, float& radius)
{
    // Each dot product has the sign of the cosine at its corner, so a value of 0 or less marks a
    // right or obtuse angle. The longest side is then the diameter: a 3-4-5 triangle gives 2.5.
    const float dA = (b - a).dot(c - a), dB = (a - b).dot(c - b), dC = (a - c).dot(b - c);
    if (dA <= 0.0f) {
        radius = (b - c).length() / 2.0f;
    } else if (dB <= 0.0f) {
        radius = (c - a).length() / 2.0f;
    } else if (dC <= 0.0f) {
        radius = (a - b).length() / 2.0f;
    } else {
        // For an acute triangle the circumradius applies. The pairwise sums of the dot products
        // are the squared side lengths, and t is four times the squared area. An equilateral
        // triangle of side 1 has 0.5 at each corner, t = 0.75 and radius 0.577.
        const float t = dA * dB + dA * dC + dB * dC;
        radius = t == 0.0f ? 0.0f : std::sqrt((dA + dB) * (dB + dC) * (dC + dA) / t) / 2.0f;
    }
}

void qelMeshAlgorithms::generateTangents(const Positions& vertices, const Positions& normals,
                                         const Triangles& triangles,
                                         const std::vector<Vector2<float>>& texCoords,
                                         std::vector<Vector4<float>>& tangents)
{
    if (vertices.empty() || triangles.empty())
        return;
    if (normals.size() != vertices.size() || texCoords.size() != vertices.size() ||
        !qelMeshData::hasValidIndices(triangles, vertices.size()))
        return;
    // Sums per vertex of the directions in which the first and second texture coordinate grow.
    Positions tan1(vertices.size()), tan2(vertices.size());
    for (const auto& t : triangles) {
        const Vector3<float>&p1 = vertices[t[0]], &p2 = vertices[t[1]], &p3 = vertices[t[2]];
        const Vector2<float>&w1 = texCoords[t[0]], &w2 = texCoords[t[1]], &w3 = texCoords[t[2]];
        const Vector3<float> e1 = p2 - p1, e2 = p3 - p1;
        const float s1 = w2.x - w1.x, s2 = w3.x - w1.x, t1 = w2.y - w1.y, t2 = w3.y - w1.y;
        // Solves e1 = s1 * S + t1 * T and e2 = s2 * S + t2 * T for S and T; a determinant of 0 has
        // no unique solution.
        const float det = s1 * t2 - s2 * t1;
        if (det == 0.0f)
            continue;
        const float r = 1.0f / det;
        const Vector3<float> sdir = (e1 * t2 - e2 * t1) * r;
        const Vector3<float> tdir = (e2 * s1 - e1 * s2) * r;
        for (int k = 0; k < 3; ++k) {
            tan1[t[k]] += sdir;
            tan2[t[k]] += tdir;
        }
    }
    tangents.assign(vertices.size(), Vector4<float>(0.0f, 0.0f, 0.0f, 1.0f));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vector3<float>& n = normals[i];
        // Removes the part of the summed tangent along the normal, which is exact only for a unit
        // normal.
        const Vector3<float> t = (tan1[i] - n * n.dot(tan1[i])).getNormalize();
        // Mirrored texture coordinates make the second direction oppose n x t and give -1; a
        // vertex without contributions gets 1.
        const float w = n.cross(tan1[i]).dot(tan2[i]) < 0.0f ? -1.0f : 1.0f;
        tangents[i] = Vector4<float>(t.x, t.y, t.z, w);
    }
}

float qelMeshAlgorithms::computeSignedArea(const Vector3<float>& a, const Vector3<float>& b,
                                           const Vector3<float>& c)
{
    // Shoelace formula; z is ignored. (0, 0), (1, 0), (0, 1) gives 0.5.
    return 0.5f * ((a.x * b.y - b.x * a.y) + (b.x * c.y - c.x * b.y) + (c.x * a.y - a.x * c.y));
}

int qelMeshAlgorithms::getWindingOrder(const Vector3<float>& a, const Vector3<float>& b,
                                       const Vector3<float>& c)
{
    const float area = computeSignedArea(a, b, c);
    // The sign is the opposite of the area's: negative area means clockwise and returns 1.
    if (area < 0.0f)
        return 1;
    if (area > 0.0f)
        return -1;
    return 0;
}

void qelMeshAlgorithms::fixFaceWindingUsingSignedArea(const Positions& vertices, Triangles& triangles)
{
    if (vertices.empty() || triangles.empty() || !qelMeshData::hasValidIndices(triangles, vertices.size()))
        return;
    for (auto& t : triangles) {
        // Triangles with zero projected area, such as those standing upright on the XY plane, keep
        // their order.
        if (getWindingOrder(vertices[t[0]], vertices[t[1]], vertices[t[2]]) == 1)
            t.reverseEdge3();
    }
}

}  // namespace QVD
