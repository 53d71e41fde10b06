#include <gtest/gtest.h>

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
