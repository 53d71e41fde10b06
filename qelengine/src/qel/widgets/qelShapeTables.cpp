/*
 * Generates the sphere, cylinder, cone and circle tables and looks them up by level or count. The
 * Tables constructor fills one shared constant instance; the solids get their positions and
 * triangles first and pass through computeNormals last. The count arrays decide both which tables
 * are built and at which index a lookup finds them. A request that matches no table falls back to
 * a default one, so the lookups always return a valid reference.
 */
#include "qel/widgets/qelShapeTables.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace QVD {

namespace {

// Tables are stored in this order and indexOf returns positions in it. The fallback 18, and 36 for
// the circles, must stay in the lists.
constexpr std::array<int, 9> kSegmentCounts = {4, 6, 9, 18, 24, 36, 54, 72, 108};
constexpr std::array<int, 4> kCirclePoints = {18, 36, 72, 108};

// Needs the final positions and triangles, since it sizes the normals by the positions and indexes
// both through the triangles.
void computeNormals(qelShapeTable& table)
{
    table.normals.assign(table.positions.size(), Vector3<float>(0.0f, 0.0f, 0.0f));
    for (const Vector3<int>& t : table.triangles) {
        const Vector3<float>& a = table.positions[t.x];
        // The cross product points outwards for counter-clockwise triangles, and its length is
        // twice the area. It is normalised below so that large and small triangles count equally
        // in the sum.
        Vector3<float> n = (table.positions[t.y] - a).cross(table.positions[t.z] - a);
        const float length = n.length();
        // Zero-area triangles have no direction and would divide by zero; the negated test also
        // skips NaN. The cone has such triangles where corners meet in the apex.
        if (!(length > 0.0f))
            continue;
        n = n * (1.0f / length);
        table.normals[t.x] = table.normals[t.x] + n;
        table.normals[t.y] = table.normals[t.y] + n;
        table.normals[t.z] = table.normals[t.z] + n;
    }
    for (Vector3<float>& n : table.normals) {
        const float length = n.length();
        if (length > 0.0f)
            n = n * (1.0f / length);
    }
}

// Levels 1 to 5 of the subdivided octahedron.
std::array<qelShapeTable, 5> buildSpheres()
{
    // Puts the four equator points at distance 1 from the origin, since s * s + s * s = 1.
    const float s = std::sqrt(0.5f);
    std::vector<Vector3<float>> unit = {Vector3<float>(0, 0, 1),   Vector3<float>(s, -s, 0),
                                        Vector3<float>(s, s, 0),   Vector3<float>(-s, s, 0),
                                        Vector3<float>(-s, -s, 0), Vector3<float>(0, 0, -1)};
    std::vector<Vector3<int>> faces = {Vector3<int>(0, 1, 2), Vector3<int>(0, 2, 3), Vector3<int>(0, 3, 4),
                                       Vector3<int>(0, 4, 1), Vector3<int>(5, 2, 1), Vector3<int>(5, 3, 2),
                                       Vector3<int>(5, 4, 3), Vector3<int>(5, 1, 4)};
    std::array<qelShapeTable, 5> levels;
    // Each pass refines the result of the one before. The 8 faces become 32 at level 1, with 6 +
    // 12 = 18 vertices, and 8192 at level 5.
    for (qelShapeTable& level : levels) {
        // Midpoints numbered in the order their edges are first met.
        std::map<std::pair<int, int>, int> midpoints;
        std::vector<Vector3<float>> added;
        std::vector<Vector3<int>> mids;
        mids.reserve(faces.size());
        auto midpoint = [&](int a, int b) {
            // Neighbouring faces can run along a shared edge in opposite directions: the first
            // face asks for (2, 0), the second for (0, 2). Sorting the ends gives both the same
            // midpoint, so the vertex is shared and its normal is summed over both faces.
            const auto key = std::minmax(a, b);
            const auto found = midpoints.find(key);
            if (found != midpoints.end())
                return found->second;
            const int number = static_cast<int>(added.size());
            // The midpoint of a chord lies inside the sphere; normalising moves it out to radius
            // 1.
            added.push_back((unit[a] + unit[b]).getNormalize());
            midpoints.emplace(key, number);
            return number;
        };
        for (const Vector3<int>& f : faces) {
            const int ab = midpoint(f.x, f.y);
            const int bc = midpoint(f.y, f.z);
            const int ca = midpoint(f.z, f.x);
            mids.push_back(Vector3<int>(ab, bc, ca));
        }
        // The new midpoints come first in the next vertex list and the old vertices follow, so old
        // indices move up by the number of midpoints. In the first pass that is 12, and old vertex
        // 0 becomes 12.
        const int shift = static_cast<int>(added.size());
        std::vector<Vector3<int>> next;
        next.reserve(4 * faces.size());
        next.insert(next.end(), mids.begin(), mids.end());
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const Vector3<int>& f = faces[i];
            const Vector3<int>& m = mids[i];
            // The three corner triangles keep the winding of the face they are cut from, which the
            // normals and back-face culling depend on.
            next.push_back(Vector3<int>(f.x + shift, m.x, m.z));
            next.push_back(Vector3<int>(m.x, f.y + shift, m.y));
            next.push_back(Vector3<int>(m.y, f.z + shift, m.z));
        }
        // Must come after all midpoints are made, because midpoint reads unit and the shift counts
        // just the new vertices.
        added.insert(added.end(), unit.begin(), unit.end());
        unit = std::move(added);
        faces = std::move(next);

        // unit stays at radius 1 for the next pass; the stored copy alone is halved to radius 0.5.
        level.positions.reserve(unit.size());
        for (const Vector3<float>& u : unit)
            level.positions.push_back(u * 0.5f);
        level.triangles = faces;
        computeNormals(level);
    }
    return levels;
}

// Ring position k lies at the angle pi + 2 pi k / n. Vertex 0 is the top of
// position 0 and vertex 1 its bottom; from position 1 on, vertex 2k is the
// bottom and 2k + 1 the top; then the bottom centre and the top centre.
qelShapeTable buildRingSolid(int n, bool cone)
{
    qelShapeTable table;
    // Two vertices for each ring position plus the two centres: 38 for n = 18.
    table.positions.resize(static_cast<std::size_t>(2 * n + 2));
    auto top = [](int k) { return k == 0 ? 0 : 2 * k + 1; };
    auto bottom = [](int k) { return k == 0 ? 1 : 2 * k; };
    const double pi = 3.14159265358979323846;
    const Vector3<float> apex(0.0f, 0.0f, -1.0f);
    for (int k = 0; k < n; ++k) {
        const double phi = pi + 2.0 * pi * k / n;
        const auto x = static_cast<float>(0.5 * std::cos(phi));
        const auto y = static_cast<float>(0.5 * std::sin(phi));
        // The cone uses the cylinder's index layout with other coordinates: its top ring is the
        // base circle at z = 0, and its bottom ring is n copies of the apex. Separate copies let
        // each side face have its own normal at the tip.
        table.positions[top(k)] = Vector3<float>(x, y, cone ? 0.0f : 1.0f);
        table.positions[bottom(k)] = cone ? apex : Vector3<float>(x, y, 0.0f);
    }
    table.positions[2 * n] = cone ? apex : Vector3<float>(0.0f, 0.0f, 0.0f);
    table.positions[2 * n + 1] = Vector3<float>(0.0f, 0.0f, cone ? 0.0f : 1.0f);
    // The wrap closes the ring: for n = 18, b(18) is bottom(0), which is vertex 1.
    auto t = [&](int k) { return top(k % n); };
    auto b = [&](int k) { return bottom(k % n); };
    for (int k = 0; k < n; ++k) {
        // For the cone this triangle has two corners in the apex and so no area; the second one
        // forms the visible side.
        table.triangles.push_back(Vector3<int>(t(k), b(k), b(k + 1)));
        table.triangles.push_back(Vector3<int>(t(k + 1), t(k), b(k + 1)));
    }
    // The two caps run round the ring in opposite directions so that both face outwards. They
    // share the ring vertices with the side, so normals at the rim blend the two.
    for (int k = 0; k < n; ++k)
        table.triangles.push_back(Vector3<int>(2 * n, b(k + 1), b(k)));
    for (int k = 0; k < n; ++k)
        table.triangles.push_back(Vector3<int>(2 * n + 1, t(k), t(k + 1)));
    computeNormals(table);
    return table;
}

struct Tables
{
    std::array<qelShapeTable, 5> spheres = buildSpheres();
    std::array<qelShapeTable, kSegmentCounts.size()> cylinders;
    std::array<qelShapeTable, kSegmentCounts.size()> cones;
    std::array<std::vector<Vector3<float>>, kCirclePoints.size()> circles;

    Tables()
    {
        for (std::size_t i = 0; i < kSegmentCounts.size(); ++i) {
            cylinders[i] = buildRingSolid(kSegmentCounts[i], false);
            cones[i] = buildRingSolid(kSegmentCounts[i], true);
        }
        for (std::size_t i = 0; i < kCirclePoints.size(); ++i) {
            const int n = kCirclePoints[i];
            // The first point is not repeated at the end: with 36 points the last lies at 350
            // degrees, and a closed outline needs a line loop.
            for (int k = 0; k < n; ++k) {
                const double a = 2.0 * 3.14159265358979323846 * k / n;
                circles[i].push_back(
                    Vector3<float>(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f));
            }
        }
    }
};

// The function-local static is built at the first call, so a lookup made by another static
// initialiser still finds finished tables.
const Tables& tables()
{
    static const Tables built;
    return built;
}

// Built during static start-up, so that no draw ever builds them.
[[maybe_unused]] const Tables& startUpTables = tables();

// The index of value among the counts, or of the fallback, which is one of them.
template <std::size_t N>
std::size_t indexOf(const std::array<int, N>& counts, int value, int fallback)
{
    // An exact match returns at once; otherwise the fallback's index is used. Among the segment
    // counts 36 gives 5, while 20 is absent and gives 3, the place of 18.
    std::size_t found = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (counts[i] == value)
            return i;
        if (counts[i] == fallback)
            found = i;
    }
    return found;
}

}  // namespace

const qelShapeTable& qelShapeTables::sphere(int level)
{
    // Level 1 is stored at index 0. A level of 0 or 9 gives index 2, which is level 3.
    return tables().spheres[level >= 1 && level <= 5 ? level - 1 : 2];
}

const qelShapeTable& qelShapeTables::cylinder(int segments)
{
    return tables().cylinders[indexOf(kSegmentCounts, segments, 18)];
}

const qelShapeTable& qelShapeTables::cone(int segments)
{
    return tables().cones[indexOf(kSegmentCounts, segments, 18)];
}

const std::vector<Vector3<float>>& qelShapeTables::circle(int points)
{
    return tables().circles[indexOf(kCirclePoints, points, 36)];
}

}  // namespace QVD
