#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "qel/meshdata/qelMeshData.h"
#include "support/MeshFixtures.h"

namespace {

using qeltest::expectNear;
using qeltest::MeshFixture;
using qeltest::Tri;
using qeltest::V3;
using QVD::qelMeshData;

TEST(MeshDataWeld, CloseVerticesWeldOnlyAlongEdges)
{
    // Vertices 1 and 3 lie 0.001 apart but no edge joins them.
    MeshFixture m;
    m.vd->vertices = {V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(1.001f, 0, 0), V3(2, 0, 0), V3(1, 1, 0)};
    m.fd->triangles = {Tri(0, 1, 2), Tri(3, 4, 5)};
    m.fd->faceNormals.assign(2, V3(0, 0, 1));
    m.vd->resetSelectionData();
    const std::vector<V3> before = m.vd->vertices;
    EXPECT_TRUE(qelMeshData::weldNearbyVertices(m.vd, m.fd, 0.01f));
    EXPECT_EQ(m.vd->vertices, before);
    EXPECT_EQ(m.fd->triangles, std::vector<Tri>({Tri(0, 1, 2), Tri(3, 4, 5)}));
    EXPECT_TRUE(m.fd->faceNormals.empty());
    EXPECT_TRUE(m.vd->selectionFlags.empty());
}

TEST(MeshDataWeld, ShortEdgeCollapsesToItsMidpoint)
{
    MeshFixture m;
    m.vd->vertices = {V3(0, 0, 0), V3(0.001f, 0, 0), V3(0, 1, 0)};
    m.vd->normals = {V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1)};
    m.fd->triangles = {Tri(0, 1, 2)};
    EXPECT_TRUE(qelMeshData::weldNearbyVertices(m.vd, m.fd, 0.01f));
    ASSERT_EQ(m.vd->vertices.size(), 2u);
    expectNear(m.vd->vertices[0], V3(0.0005f, 0, 0), 1e-6f);
    EXPECT_EQ(m.vd->normals[0], V3(1, 0, 0));  // the root's attributes
    EXPECT_EQ(m.vd->vertices[1], V3(0, 1, 0));
    EXPECT_TRUE(m.fd->triangles.empty());
}

TEST(MeshDataWeld, ThresholdIsStrictAndClustersAverageByWeight)
{
    // A strip whose top row is 0.25 above the bottom row; a threshold of
    // exactly 0.25 welds nothing, 0.3 welds every vertical and diagonal edge
    // below 0.3 (only the verticals).
    MeshFixture m;
    m.vd->vertices = {V3(0, 0, 0),     V3(1, 0, 0),     V3(2, 0, 0),
                      V3(0, 0.25f, 0), V3(1, 0.25f, 0), V3(2, 0.25f, 0)};
    m.fd->triangles = {Tri(0, 1, 4), Tri(0, 4, 3), Tri(1, 2, 5), Tri(1, 5, 4)};
    MeshFixture copy{m.vd->getClone(), m.fd->getClone()};
    EXPECT_TRUE(qelMeshData::weldNearbyVertices(m.vd, m.fd, 0.25f));
    EXPECT_EQ(m.vd->vertices.size(), 6u);
    EXPECT_EQ(m.fd->triangles.size(), 4u);

    EXPECT_TRUE(qelMeshData::weldNearbyVertices(copy.vd, copy.fd, 0.3f));
    // Roots in index order: 1 (with 4), 2 (with 5), 3 (with 0).
    ASSERT_EQ(copy.vd->vertices.size(), 3u);
    expectNear(copy.vd->vertices[0], V3(1, 0.125f, 0), 1e-6f);
    expectNear(copy.vd->vertices[1], V3(2, 0.125f, 0), 1e-6f);
    expectNear(copy.vd->vertices[2], V3(0, 0.125f, 0), 1e-6f);
    EXPECT_TRUE(copy.fd->triangles.empty());
}

TEST(MeshDataWeld, ChainsMeasureBetweenCurrentMeans)
{
    // 0-1 weld first (mean 0.0005); vertex 2 lies 0.0094 from vertex 1 but
    // 0.0099 from the mean, so it stays apart.
    MeshFixture m;
    m.vd->vertices = {V3(0, 0, 0), V3(0.001f, 0, 0), V3(0.0104f, 0, 0), V3(0, 5, 0)};
    m.fd->triangles = {Tri(0, 1, 3), Tri(1, 2, 3)};
    MeshFixture closer{m.vd->getClone(), m.fd->getClone()};
    EXPECT_TRUE(qelMeshData::weldNearbyVertices(m.vd, m.fd, 0.0096f));
    ASSERT_EQ(m.vd->vertices.size(), 3u);
    expectNear(m.vd->vertices[0], V3(0.0005f, 0, 0), 1e-6f);
    EXPECT_EQ(m.fd->triangles, std::vector<Tri>({Tri(0, 1, 2)}));

    // Within reach of the mean it joins with weight 1 against 2.
    EXPECT_TRUE(qelMeshData::weldNearbyVertices(closer.vd, closer.fd, 0.01f));
    ASSERT_EQ(closer.vd->vertices.size(), 2u);
    expectNear(closer.vd->vertices[0], V3(0.0114f / 3.0f, 0, 0), 1e-6f);
}

TEST(MeshDataWeld, RefusesSmallOrInconsistentMeshes)
{
    MeshFixture two;
    two.vd->vertices = {V3(0, 0, 0), V3(0.001f, 0, 0)};
    two.fd->triangles = {Tri(0, 1, 1)};
    EXPECT_FALSE(qelMeshData::weldNearbyVertices(two.vd, two.fd, 1.0f));
    EXPECT_EQ(two.vd->vertices.size(), 2u);

    MeshFixture bad;
    bad.vd->vertices = {V3(0, 0, 0), V3(0.001f, 0, 0), V3(0, 1, 0)};
    bad.fd->triangles = {Tri(0, 1, 3)};
    EXPECT_FALSE(qelMeshData::weldNearbyVertices(bad.vd, bad.fd, 1.0f));
    bad.fd->triangles = {Tri(0, 1, 2)};
    bad.vd->colors.resize(2);
    EXPECT_FALSE(qelMeshData::weldNearbyVertices(bad.vd, bad.fd, 1.0f));
    EXPECT_EQ(bad.vd->vertices.size(), 3u);
    EXPECT_FALSE(qelMeshData::weldNearbyVertices(nullptr, bad.fd, 1.0f));
}

TEST(MeshDataDuplicateFaces, KeepsTheFirstOfEachInInputOrder)
{
    auto fd = std::make_shared<QVD::FaceData>();
    fd->triangles = {Tri(0, 1, 2), Tri(0, 1, 2), Tri(1, 2, 0), Tri(3, 4, 5), Tri(1, 2, 0)};
    fd->faceNormals = {V3(1, 0, 0), V3(2, 0, 0), V3(3, 0, 0), V3(4, 0, 0), V3(5, 0, 0)};
    fd->faceNeighbors.resize(5);
    EXPECT_EQ(qelMeshData::deleteDuplicatedFace(fd), 2);
    EXPECT_EQ(fd->triangles, std::vector<Tri>({Tri(0, 1, 2), Tri(1, 2, 0), Tri(3, 4, 5)}));
    EXPECT_EQ(fd->faceNormals, std::vector<V3>({V3(1, 0, 0), V3(3, 0, 0), V3(4, 0, 0)}));
    EXPECT_TRUE(fd->faceNeighbors.empty());
    EXPECT_EQ(fd->selectionFlags.size(), 3u);
    EXPECT_EQ(qelMeshData::deleteDuplicatedFace(fd), 0);
    EXPECT_EQ(qelMeshData::deleteDuplicatedFace(nullptr), 0);
}

TEST(MeshDataSelectedVertices, DeleteAndCopySelectedVertices)
{
    auto vd = std::make_shared<QVD::VertexData>();
    vd->vertices = {V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0)};
    vd->colors = {QVD::Color4<float>(0, 0, 0), QVD::Color4<float>(1, 0, 0), QVD::Color4<float>(0, 1, 0)};
    vd->resetSelectionData();
    vd->selectionFlags[1] = 1;

    auto copy = std::make_shared<QVD::VertexData>();
    copy->vertices = {V3(9, 9, 9)};
    qelMeshData::createNewFromSelectedVertices(vd, copy);
    EXPECT_EQ(copy->vertices, std::vector<V3>({V3(9, 9, 9), V3(1, 0, 0)}));
    ASSERT_EQ(copy->colors.size(), 1u);
    EXPECT_EQ(copy->colors[0].r, 1.0f);
    EXPECT_EQ(vd->vertices.size(), 3u);

    auto none = vd->getClone();
    none->resetSelectionData();
    qelMeshData::deleteVertices(none);
    EXPECT_EQ(none->vertices.size(), 3u);

    qelMeshData::deleteVertices(vd);
    EXPECT_EQ(vd->vertices, std::vector<V3>({V3(0, 0, 0), V3(2, 0, 0)}));
    EXPECT_EQ(vd->colors[1].g, 1.0f);
    EXPECT_EQ(vd->selectionFlags, std::vector<std::uint32_t>({0, 0}));

    auto all = std::make_shared<QVD::VertexData>();
    all->vertices = {V3(0, 0, 0), V3(1, 0, 0)};
    all->colors.resize(2);
    all->resetSelectionData();
    all->selectionFlags = {1, 1};
    qelMeshData::deleteVertices(all);
    EXPECT_TRUE(all->vertices.empty());
    EXPECT_TRUE(all->colors.empty());

    // Flags out of step with the vertices are refused.
    auto odd = std::make_shared<QVD::VertexData>();
    odd->vertices = {V3(0, 0, 0), V3(1, 0, 0)};
    odd->selectionFlags = {1};
    odd->selectedVertices = {V3(0, 0, 0)};
    qelMeshData::deleteVertices(odd);
    EXPECT_EQ(odd->vertices.size(), 2u);
}

}  // namespace

namespace {

// A triangle soup as an STL file holds it: three vertices of its own per
// triangle and the facet's normal.
struct Soup
{
    MeshFixture m;

    void add(const V3& a, const V3& b, const V3& c, const V3& normal)
    {
        const auto first = static_cast<unsigned int>(m.vd->vertices.size());
        m.vd->vertices.insert(m.vd->vertices.end(), {a, b, c});
        m.fd->triangles.emplace_back(first, first + 1, first + 2);
        m.fd->faceNormals.push_back(normal);
    }
    void quad(const V3& a, const V3& b, const V3& c, const V3& d, const V3& normal)
    {
        add(a, b, c, normal);
        add(a, c, d, normal);
    }
};

Soup cubeSoup()
{
    Soup s;
    const V3 p[8] = {V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0), V3(0, 1, 0),
                     V3(0, 0, 1), V3(1, 0, 1), V3(1, 1, 1), V3(0, 1, 1)};
    s.quad(p[0], p[3], p[2], p[1], V3(0, 0, -1));
    s.quad(p[4], p[5], p[6], p[7], V3(0, 0, 1));
    s.quad(p[0], p[1], p[5], p[4], V3(0, -1, 0));
    s.quad(p[2], p[3], p[7], p[6], V3(0, 1, 0));
    s.quad(p[1], p[2], p[6], p[5], V3(1, 0, 0));
    s.quad(p[0], p[4], p[7], p[3], V3(-1, 0, 0));
    return s;
}

// The triangles using each vertex.
std::vector<std::vector<std::size_t>> trianglesOf(const MeshFixture& m)
{
    std::vector<std::vector<std::size_t>> users(m.vd->vertices.size());
    for (std::size_t t = 0; t < m.fd->triangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            users[m.fd->triangles[t][k]].push_back(t);
    return users;
}

}  // namespace

TEST(MeshDataSmoothCorners, ACubeKeepsItsSixFacesApart)
{
    for (const bool fileNormals : {true, false}) {
        Soup cube = cubeSoup();
        if (!fileNormals)
            cube.m.fd->faceNormals.clear();
        EXPECT_EQ(qelMeshData::weldSmoothCorners(*cube.m.vd, *cube.m.fd, 30.0f), 36 - 24) << fileNormals;
        ASSERT_EQ(cube.m.vd->vertices.size(), 24u);
        // Every vertex belongs to the two triangles of one face, and to no other face.
        for (const auto& users : trianglesOf(cube.m)) {
            ASSERT_FALSE(users.empty());
            for (std::size_t t : users)
                EXPECT_EQ(t / 2, users.front() / 2) << "a vertex shared across a crease";
        }
        EXPECT_TRUE(qelMeshData::hasValidIndices(cube.m.fd->triangles, 24));
    }
    // With an angle wider than the cube's, the cube is one piece of eight corners.
    Soup round = cubeSoup();
    qelMeshData::weldSmoothCorners(*round.m.vd, *round.m.fd, 91.0f);
    EXPECT_EQ(round.m.vd->vertices.size(), 8u);
}

TEST(MeshDataSmoothCorners, SmoothSurfacesBecomeOnePieceWithTheirCreasesAndFlippedFacetsApart)
{
    // A prism of 16 sides (22.5 degrees apart) closed by two fans.
    Soup prism;
    const int sides = 16;
    const auto rim = [](int i, float z) {
        const float a = 6.2831853f * static_cast<float>(i % sides) / sides;
        return V3(std::cos(a), std::sin(a), z);
    };
    for (int i = 0; i < sides; ++i) {
        const float a = 6.2831853f * (static_cast<float>(i) + 0.5f) / sides;
        prism.quad(rim(i, 0), rim(i + 1, 0), rim(i + 1, 1), rim(i, 1), V3(std::cos(a), std::sin(a), 0));
        prism.add(V3(0, 0, 1), rim(i, 1), rim(i + 1, 1), V3(0, 0, 1));
        prism.add(V3(0, 0, 0), rim(i + 1, 0), rim(i, 0), V3(0, 0, -1));
    }
    qelMeshData::weldSmoothCorners(*prism.m.vd, *prism.m.fd, 30.0f);
    // The side's two rims, and each cap's rim and centre.
    EXPECT_EQ(prism.m.vd->vertices.size(), std::size_t(2 * sides + 2 * (sides + 1)));

    // A strip in the plane x = z, of the kind that piles up in Vector3's own
    // hash, is one piece; a facet whose file normal points the other way is not part of it.
    Soup strip;
    const int cells = 500;
    for (int i = 0; i < cells; ++i) {
        const float s = 0.01f * static_cast<float>(i), t = 0.01f * static_cast<float>(i + 1);
        strip.quad(V3(s, 0, s), V3(t, 0, t), V3(t, 1, t), V3(s, 1, s), V3(0.7071068f, 0, -0.7071068f));
    }
    strip.m.fd->faceNormals[2 * cells - 1] *= -1.0f;
    qelMeshData::weldSmoothCorners(*strip.m.vd, *strip.m.fd, 30.0f);
    // The flipped triangle is the only link of the last quad's other triangle to
    // the strip (they meet at a corner, not along an edge): that corner and the
    // three of the flipped triangle stand apart.
    EXPECT_EQ(strip.m.vd->vertices.size(), std::size_t(2 * (cells + 1) + 4));
}

TEST(MeshDataSmoothCorners, EachVertexKeepsTheAttributesOfItsFirstCornerAndRefusesBrokenInput)
{
    Soup two;
    two.quad(V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0), V3(0, 1, 0), V3(0, 0, 1));
    for (std::size_t i = 0; i < 6; ++i)
        two.m.vd->colors.emplace_back(static_cast<float>(i) / 10.0f, 0.0f, 0.0f, 1.0f);
    qelMeshData::weldSmoothCorners(*two.m.vd, *two.m.fd, 30.0f);
    ASSERT_EQ(two.m.vd->vertices.size(), 4u);
    ASSERT_EQ(two.m.vd->colors.size(), 4u);
    // First use: corners 0, 1, 2 of the first triangle, then its corner 3 (the file's 6th vertex).
    EXPECT_FLOAT_EQ(two.m.vd->colors[2].r, 0.2f);
    EXPECT_FLOAT_EQ(two.m.vd->colors[3].r, 0.5f);
    EXPECT_EQ(two.m.vd->vertices[3], V3(0, 1, 0));

    Soup bad;
    bad.add(V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1));
    bad.m.fd->triangles[0] = Tri(0, 1, 7);
    EXPECT_EQ(qelMeshData::weldSmoothCorners(*bad.m.vd, *bad.m.fd, 30.0f), 0);
    EXPECT_EQ(bad.m.vd->vertices.size(), 3u);
}

TEST(MeshDataNonFinite, VerticesThatAreNotFiniteGoWithTheirTrianglesAndAttributes)
{
    MeshFixture m = qeltest::makeGrid(2, 1);  // vertices 0..5, four triangles
    const float inf = std::numeric_limits<float>::infinity();
    m.vd->vertices[1].y = std::nanf("");
    m.vd->vertices[5].z = -inf;
    for (std::size_t i = 0; i < 6; ++i)
        m.vd->colors.emplace_back(static_cast<float>(i), 0.0f, 0.0f, 1.0f);
    for (std::size_t t = 0; t < 4; ++t)
        m.fd->faceNormals.emplace_back(static_cast<float>(t), 0.0f, 1.0f);
    std::size_t triangles = 0, first = 0;
    EXPECT_EQ(qelMeshData::deleteNonFiniteVertices(*m.vd, *m.fd, triangles, first), 2u);
    EXPECT_EQ(first, 1u);
    // Triangles (0 1 4), (0 4 3), (1 2 5), (1 5 4): only (0 4 3) is left, renumbered.
    EXPECT_EQ(triangles, 3u);
    ASSERT_EQ(m.fd->triangles.size(), 1u);
    EXPECT_EQ(m.fd->triangles[0], Tri(0, 3, 2));
    EXPECT_EQ(m.fd->faceNormals, std::vector<V3>({V3(1, 0, 1)}));
    EXPECT_EQ(m.vd->vertices, std::vector<V3>({V3(0, 0, 0), V3(2, 0, 0), V3(0, 1, 0), V3(1, 1, 0)}));
    ASSERT_EQ(m.vd->colors.size(), 4u);
    EXPECT_EQ(m.vd->colors[3].r, 4.0f);

    MeshFixture fine = qeltest::makeGrid(1, 1);
    EXPECT_EQ(qelMeshData::deleteNonFiniteVertices(*fine.vd, *fine.fd, triangles, first), 0u);
    EXPECT_EQ(fine.vd->vertices.size(), 4u);
}
