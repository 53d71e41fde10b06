/*
 * Checks the shared vertex and triangle tables for spheres, cylinders, cones and circles. Spheres
 * are tested twice over: sampled rows and vertices pin the exact numbering, and a walk over whole
 * tables proves that the mesh is closed, wound one way and round. The other shapes are checked by
 * size, a few known points and their facing. A level or segment count that has no table gets a
 * default one, which the tests recognise by its address.
 */
#include "qel/widgets/qelShapeTables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace QVD;

namespace {

using V = Vector3<float>;
using I = Vector3<int>;

void expectNear(const V& actual, const V& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(qelShapeTables, SphereLevelsMatchTheirCheckRows)
{
    struct Row
    {
        int level, row;
        I triangle;
    };
    // The samples include the last row of a level and the row just after its first quarter. Level
    // 3, for example, has 512 triangles and is sampled at rows 127, 128 and 511, where the
    // numbering changes its pattern or ends.
    const Row rows[] = {
        {1, 0, I(0, 1, 2)},
        {1, 1, I(2, 3, 4)},
        {1, 2, I(4, 5, 6)},
        {1, 3, I(6, 7, 0)},
        {1, 4, I(8, 1, 9)},
        {1, 7, I(9, 7, 11)},
        {1, 8, I(12, 0, 2)},
        {1, 9, I(0, 13, 1)},
        {1, 10, I(1, 14, 2)},
        {1, 11, I(12, 2, 4)},
        {1, 31, I(7, 16, 11)},
        {2, 0, I(0, 1, 2)},
        {2, 1, I(3, 4, 5)},
        {2, 31, I(38, 47, 22)},
        {2, 32, I(48, 0, 2)},
        {2, 33, I(0, 49, 1)},
        {2, 34, I(1, 50, 2)},
        {2, 35, I(50, 3, 5)},
        {2, 127, I(47, 59, 22)},
        {3, 0, I(0, 1, 2)},
        {3, 1, I(3, 4, 5)},
        {3, 127, I(190, 142, 94)},
        {3, 128, I(192, 0, 2)},
        {3, 129, I(0, 193, 1)},
        {3, 130, I(1, 194, 2)},
        {3, 131, I(195, 3, 5)},
        {3, 511, I(142, 214, 94)},
        {4, 511, I(668, 574, 382)},
        {4, 512, I(768, 0, 2)},
        {4, 513, I(0, 769, 1)},
        {4, 515, I(771, 3, 5)},
        {4, 2047, I(574, 862, 382)},
        {5, 512, I(1536, 2, 1537)},
        {5, 2047, I(2684, 2302, 1534)},
        {5, 2048, I(3072, 0, 2)},
        {5, 2049, I(0, 3073, 1)},
        {5, 2050, I(1, 3074, 2)},
        {5, 2051, I(3075, 3, 5)},
        {5, 8189, I(3646, 2684, 1534)},
        {5, 8190, I(2684, 3934, 2302)},
        {5, 8191, I(2302, 3454, 1534)},
    };
    for (const Row& r : rows) {
        const std::vector<I>& triangles = qelShapeTables::sphere(r.level).triangles;
        // Stops before a table that is too short would be read past its end.
        ASSERT_LT(std::size_t(r.row), triangles.size());
        EXPECT_EQ(triangles[std::size_t(r.row)], r.triangle) << "level " << r.level << ", row " << r.row;
    }
    const std::vector<I>& level5 = qelShapeTables::sphere(5).triangles;
    // The first 512 triangles share no vertices and use up 0 to 1535; row 512 in the table above
    // goes on with 1536.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(level5[std::size_t(i)], I(3 * i, 3 * i + 1, 3 * i + 2)) << "row " << i;
}

TEST(qelShapeTables, SphereVerticesAndNormalsMatchTheirCheckValues)
{
    struct Vertex
    {
        int level, index;
        V position, normal;
    };
    // Normals need values of their own, as they are not just the directions of the positions: at
    // level 2, vertex 0 doubled would have x = 0.866026, but its normal has 0.864732. Vertex 4092
    // of level 5 is the top pole, the first of the last six vertices.
    const Vertex vertices[] = {
        {1, 0, V(0.25f, -0.25f, 0.353553f), V(0.5f, -0.5f, 0.707107f)},
        {1, 1, V(0.5f, 0, 0), V(1, 0, 0)},
        {1, 13, V(0.353553f, -0.353553f, 0), V(0.707107f, -0.707107f, 0)},
        {2, 0, V(0.433013f, -0.144338f, 0.204124f), V(0.864732f, -0.243630f, 0.439185f)},
        {2, 2, V(0.288675f, 0, 0.408248f), V(0.621102f, 0, 0.783730f)},
        {3, 0, V(0.452267f, 0, 0.213201f), V(0.899884f, 0, 0.436130f)},
        {3, 1, V(0.376889f, 0.075378f, 0.319801f), V(0.758332f, 0.141552f, 0.636314f)},
        {4, 1, V(0.381246f, 0, 0.323498f), V(0.763532f, 0, 0.645769f)},
        {5, 0, V(0.401478f, 0.019118f, 0.297406f), V(0.803024f, 0.038053f, 0.594731f)},
        {5, 2, V(0.420595f, 0, 0.270369f), V(0.841076f, 0, 0.540916f)},
        {5, 4092, V(0, 0, 0.5f), V(0, 0, 1)},
    };
    for (const Vertex& v : vertices) {
        // A failure inside expectNear is reported at the helper's own lines, so the trace has to
        // name the vertex.
        SCOPED_TRACE(testing::Message() << "level " << v.level << ", vertex " << v.index);
        const qelShapeTable& table = qelShapeTables::sphere(v.level);
        expectNear(table.positions[std::size_t(v.index)], v.position, 2e-6f);
        expectNear(table.normals[std::size_t(v.index)], v.normal, 2e-6f);
    }
}

TEST(qelShapeTables, EverySphereLevelIsAClosedConsistentlyWoundSphere)
{
    // This is 0.5 / sqrt(2), which puts the four middle corners at 45 degrees and at distance 0.5
    // from the centre.
    const float c = 0.353553f;
    const V octahedron[6] = {V(0, 0, 0.5f), V(c, -c, 0),  V(c, c, 0),
                             V(-c, c, 0),   V(-c, -c, 0), V(0, 0, -0.5f)};
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const qelShapeTable& table = qelShapeTables::sphere(level);
        // 4^(level + 1) + 2 vertices and 8 * 4^level triangles: 18 and 32 at level 1, 4098 and
        // 8192 at level 5.
        const std::size_t v = (std::size_t(1) << (2 * level + 2)) + 2;
        const std::size_t t = 8 * (std::size_t(1) << (2 * level));
        ASSERT_EQ(table.positions.size(), v);
        ASSERT_EQ(table.normals.size(), v);
        ASSERT_EQ(table.triangles.size(), t);
        std::set<int> used;
        std::map<std::pair<int, int>, int> directedEdges;
        for (const I& tri : table.triangles) {
            const int corners[3] = {tri.x, tri.y, tri.z};
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(corners[k], 0);
                ASSERT_LT(std::size_t(corners[k]), v);
                used.insert(corners[k]);
                // Edges are counted with their direction. On a closed surface wound one way, two
                // neighbouring triangles run along their common edge in opposite directions, so a
                // direction seen twice means a flipped triangle and a missing reverse means a
                // hole.
                ++directedEdges[{corners[k], corners[(k + 1) % 3]}];
            }
            const V& a = table.positions[std::size_t(tri.x)];
            const V n =
                (table.positions[std::size_t(tri.y)] - a).cross(table.positions[std::size_t(tri.z)] - a);
            // The sphere is centred on the origin, so the corner a itself serves as the outward
            // direction.
            ASSERT_GT(n.dot(a), 0.0f) << "faces point away from the centre";
        }
        // No vertex is left unused by the triangles.
        EXPECT_EQ(used.size(), v);
        for (const auto& [edge, count] : directedEdges) {
            ASSERT_EQ(count, 1) << "each direction once";
            ASSERT_EQ(directedEdges.count({edge.second, edge.first}), 1u)
                << "the neighbour runs the other way";
        }
        // An edge is stored once per direction, hence the half. At level 1 this is 18 - 48 + 32 =
        // 2, the value for a surface without holes or handles.
        EXPECT_EQ(long(v) - long(directedEdges.size() / 2) + long(t), 2) << "Euler characteristic";
        for (std::size_t i = 0; i < v; ++i) {
            ASSERT_NEAR(table.positions[i].length(), 0.5f, 1e-6f);
            ASSERT_NEAR(table.normals[i].length(), 1.0f, 1e-5f);
        }
        for (int k = 0; k < 6; ++k) {
            // The corners of the starting octahedron stand at the very end of the table, in the
            // same order at the five levels.
            expectNear(table.positions[v - 6 + std::size_t(k)], octahedron[k], 1e-6f);
            expectNear(table.normals[v - 6 + std::size_t(k)], octahedron[k] * 2.0f, 1e-5f);
        }
    }
    // Levels outside 1 to 5 get the table of level 3 itself, not a copy, which is why addresses
    // are compared.
    for (int level : {0, 6, -1})
        EXPECT_EQ(&qelShapeTables::sphere(level), &qelShapeTables::sphere(3)) << "level " << level;
    EXPECT_EQ(qelShapeTables::sphere(2).triangles.size(), 128u);
}

TEST(qelShapeTables, CylinderAndConeTablesShareTheirTrianglesPerSegmentCount)
{
    // With four segments, vertices 0 to 7 form the two rims, 8 is the bottom centre and 9 the top
    // centre. The first eight triangles are the side, the next four the bottom fan around 8 and
    // the last four the top fan around 9.
    const std::vector<I> four = {I(0, 1, 2), I(3, 0, 2), I(3, 2, 4), I(5, 3, 4), I(5, 4, 6), I(7, 5, 6),
                                 I(7, 6, 1), I(0, 7, 1), I(8, 2, 1), I(8, 4, 2), I(8, 6, 4), I(8, 1, 6),
                                 I(9, 0, 3), I(9, 3, 5), I(9, 5, 7), I(9, 7, 0)};
    EXPECT_EQ(qelShapeTables::cylinder(4).triangles, four);
    // Vertex 0 lies on the top rim at z = 1 and vertex 4 on the bottom rim at z = 0; the radius is
    // 0.5.
    expectNear(qelShapeTables::cylinder(4).positions[0], V(-0.5f, 0, 1), 1e-6f);
    expectNear(qelShapeTables::cylinder(4).positions[4], V(0.5f, 0, 0), 1e-6f);
    for (int n : {4, 6, 9, 18, 24, 36, 54, 72, 108}) {
        SCOPED_TRACE(n);
        const qelShapeTable& cylinder = qelShapeTables::cylinder(n);
        const qelShapeTable& cone = qelShapeTables::cone(n);
        // Two rims of n vertices and two centres; the triangles are 2n for the side and n for each
        // end. For n = 4 that is 10 and 16.
        EXPECT_EQ(cylinder.positions.size(), std::size_t(2 * n + 2));
        EXPECT_EQ(cylinder.triangles.size(), std::size_t(4 * n));
        EXPECT_EQ(cone.triangles, cylinder.triangles);
        expectNear(cone.positions[std::size_t(2 * n)], V(0, 0, -1), 0);
        // Only zero-area triangles use the cone's bottom centre.
        expectNear(cone.normals[std::size_t(2 * n)], V(0, 0, 0), 0);
        expectNear(cylinder.normals[std::size_t(2 * n + 1)], V(0, 0, 1), 1e-6f);
        // A side face of the cylinder looks outward.
        const I& side = cylinder.triangles[0];
        const V& a = cylinder.positions[std::size_t(side.x)];
        const V normal =
            (cylinder.positions[std::size_t(side.y)] - a).cross(cylinder.positions[std::size_t(side.z)] - a);
        // Leaving out z gives the direction from the axis to the corner, which the face normal
        // must agree with.
        EXPECT_GT(normal.dot(V(a.x, a.y, 0)), 0.0f);
    }
    // Segment counts without a table of their own, such as 5 or 100, fall back to the table for
    // 18.
    EXPECT_EQ(&qelShapeTables::cylinder(5), &qelShapeTables::cylinder(18));
    EXPECT_EQ(&qelShapeTables::cone(100), &qelShapeTables::cone(18));
    EXPECT_EQ(qelShapeTables::cylinder(108).triangles.size(), 432u);
}

TEST(qelShapeTables, CirclesAreUnitPointRings)
{
    for (int n : {18, 36, 72, 108}) {
        const std::vector<V>& points = qelShapeTables::circle(n);
        ASSERT_EQ(points.size(), std::size_t(n));
        expectNear(points[0], V(1, 0, 0), 0);
        // The counts are even, so point n / 2 lies exactly half a turn from the first.
        expectNear(points[std::size_t(n / 2)], V(-1, 0, 0), 1e-6f);
    }
    // Circles fall back to 36 points, not to 18 as cylinders and cones do.
    EXPECT_EQ(&qelShapeTables::circle(50), &qelShapeTables::circle(36));
}

}  // namespace
