/*
 * Checks the filters that select faces by view angle, by corner angle and by adjacency. Each test
 * builds a small mesh, runs a filter that writes flags and counts into the shared face and vertex
 * data, and reads them back. Later calls in a test reuse the same mesh, so each run has to replace
 * the selection of the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/processing/qelMeshFilters.h"
#include "support/MeshFixtures.h"

namespace {

using qeltest::MeshFixture;
using qeltest::Tri;
using qeltest::V3;
using QVD::qelMeshFilters;

// Builds a mesh of one triangle. The face normal is always +z whatever the corners are, so callers
// should pass points in the xy plane, counter-clockwise.
MeshFixture triangle(const V3& a, const V3& b, const V3& c)
{
    MeshFixture m;
    m.vd->vertices = {a, b, c};
    m.fd->triangles = {Tri(0, 1, 2)};
    m.fd->faceNormals = {V3(0, 0, 1)};
    return m;
}

TEST(MeshFilters, ViewAngleOnAFlatMesh)
{
    MeshFixture m = qeltest::makeGrid(2, 2);
    m.fd->faceNormals.assign(m.fd->triangles.size(), V3(0, 0, 1));
    qelMeshFilters::getFacesBasedOnAngleBetweenNormalAndView(m.vd, m.fd, 10.0f, V3(0, 0, 1));
    // The normals point along the view, an angle of 0, which is below the limit of 10. With a
    // limit of 0 the same faces are all selected.
    EXPECT_EQ(m.fd->selectionCount, 0);
    EXPECT_EQ(m.fd->selectionFlags.size(), m.fd->triangles.size());
    qelMeshFilters::getFacesBasedOnAngleBetweenNormalAndView(m.vd, m.fd, 0.0f, V3(0, 0, 1));
    EXPECT_EQ(m.fd->selectionCount, 8);
    // The vertex data receives the number of selected faces: a 2 x 2 grid has 8 triangles but 9
    // vertices.
    EXPECT_EQ(m.vd->selectionCount, 8);
    // Seen edge-on, every face is selected from 80 degrees.
    qelMeshFilters::getFacesBasedOnAngleBetweenNormalAndView(m.vd, m.fd, 80.0f, V3(1, 0, 0));
    EXPECT_EQ(m.fd->selectionCount, 8);
    qelMeshFilters::getFacesBasedOnAngleBetweenNormalAndView(m.vd, m.fd, 90.0f, V3(1, 0, 0));
    // The faces are at exactly 90 degrees here, and a limit of 90 does not select them, unlike the
    // limit of 0 met exactly above.
    EXPECT_EQ(m.fd->selectionCount, 0);

    // Too few face normals: the selection stays as it was.
    m.fd->faceNormals.pop_back();
    // 5 is a count that no run on these 8 equal faces gives, so it survives only if the call
    // returns before writing.
    m.fd->selectionCount = 5;
    qelMeshFilters::getFacesBasedOnAngleBetweenNormalAndView(m.vd, m.fd, 0.0f, V3(0, 0, 1));
    EXPECT_EQ(m.fd->selectionCount, 5);
}

TEST(MeshFilters, CornerAngleOfFiftyDegrees)
{
    MeshFixture right = triangle(V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0));  // 90, 45, 45
    qelMeshFilters::getFacesBasedOnAnglesAndAdjacents(right.vd, right.fd, 50.0f, 0);
    // A corner below the limit selects the face: 45 < 50. An adjacency limit of 0 can select
    // nothing, as no count is below 0.
    EXPECT_EQ(right.fd->selectionFlags, std::vector<std::uint32_t>({1}));
    EXPECT_EQ(right.vd->selectionFlags, std::vector<std::uint32_t>({1, 1, 1}));

    MeshFixture equilateral = triangle(V3(0, 0, 0), V3(1, 0, 0), V3(0.5f, std::sqrt(3.0f) / 2, 0));
    qelMeshFilters::getFacesBasedOnAnglesAndAdjacents(equilateral.vd, equilateral.fd, 50.0f, 0);
    // All corners are 60 degrees, above the limit.
    EXPECT_EQ(equilateral.fd->selectionFlags, std::vector<std::uint32_t>({0}));
    // An isolated triangle has three corners in all: below an adjacency of 4.
    qelMeshFilters::getFacesBasedOnAnglesAndAdjacents(equilateral.vd, equilateral.fd, 50.0f, 4);
    EXPECT_EQ(equilateral.fd->selectionFlags, std::vector<std::uint32_t>({1}));
    // Beyond 90 degrees the cosine is negative and only the adjacency counts.
    qelMeshFilters::getFacesBasedOnAnglesAndAdjacents(right.vd, right.fd, 100.0f, 0);
    EXPECT_EQ(right.fd->selectionCount, 0);
}

TEST(MeshFilters, CountsAdjacencyPerCorner)
{
    MeshFixture m;
    m.vd->vertices = {V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(1, 1, 0)};
    m.fd->triangles = {Tri(0, 1, 2), Tri(2, 1, 3), Tri(3, 3, 1)};
    // Every corner counts, repeats included: vertex 3 has one from the second triangle and two
    // from (3, 3, 1).
    EXPECT_EQ(qelMeshFilters::getNumberOfAdjacentVertices(m.vd, m.fd), std::vector<int>({1, 3, 2, 3}));
    // Two selected triangles sharing two vertices: four flags, count 2.
    qelMeshFilters::getFacesBasedOnAnglesAndAdjacents(m.vd, m.fd, 100.0f, 100);
    EXPECT_EQ(m.vd->selectionCount, 3);
    m.fd->triangles.pop_back();
    qelMeshFilters::getFacesBasedOnAnglesAndAdjacents(m.vd, m.fd, 100.0f, 100);
    EXPECT_EQ(m.vd->selectionCount, 2);
    EXPECT_EQ(m.vd->selectionFlags, std::vector<std::uint32_t>({1, 1, 1, 1}));

    m.fd->triangles.emplace_back(0, 1, 8);
    // Index 8 is past the four vertices. The answer is an empty list, not a partial count.
    EXPECT_TRUE(qelMeshFilters::getNumberOfAdjacentVertices(m.vd, m.fd).empty());
    EXPECT_TRUE(qelMeshFilters::getNumberOfAdjacentVertices(nullptr, m.fd).empty());
}

}  // namespace
