/*
 * Checks the operations that renumber a mesh: merging coincident vertices, dropping unused ones,
 * deleting or extracting faces, and reading or writing whole vertex records. Each changes the
 * vertex arrays and the triangle indices together, so the tests compare both sides after a call.
 * Input whose arrays disagree in length, or whose triangles point past the vertices, has to come
 * back unchanged. Attribute values are chosen so that they reveal which of several coincident
 * vertices supplied the surviving data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

#include "qel/meshdata/qelMeshData.h"
#include "support/MeshFixtures.h"

namespace {

using qeltest::MeshFixture;
using qeltest::Tri;
using qeltest::V3;
using QVD::Color4;
using QVD::PerVertexData;
using QVD::qelMeshData;
using C4 = Color4<float>;

// Vertices A, B, A', C (A' at the position of A) with a colour and a normal
// each telling them apart, triangles (0, 1, 3) and (2, 3, 1); D is unused.
struct Duplicates : ::testing::Test
{
    MeshFixture m;
    const V3 A{0, 0, 0}, B{1, 0, 0}, C{0, 1, 0}, D{5, 5, 5};

    void SetUp() override
    {
        m.vd->vertices = {A, B, A, C};
        m.vd->normals = {V3(1, 0, 0), V3(2, 0, 0), V3(3, 0, 0), V3(4, 0, 0)};
        m.vd->colors = {C4(0.1f, 0, 0), C4(0.2f, 0, 0), C4(0.3f, 0, 0), C4(0.4f, 0, 0)};
        m.fd->triangles = {Tri(0, 1, 3), Tri(2, 3, 1)};
    }
    // Extends each attribute array by one entry along with the vertices, because the removals
    // refuse arrays of unequal length.
    void addD()
    {
        m.vd->vertices.push_back(D);
        m.vd->normals.emplace_back(5, 0, 0);
        m.vd->colors.emplace_back(0.5f, 0, 0);
    }
};

TEST_F(Duplicates, DeleteDuplicatedVertexKeepsTheLastCornerAttributes)
{
    // Old indices 0, 1, 2, 3 map to 0, 1, 0, 2, so triangle (2, 3, 1) becomes (0, 2, 1). The
    // return value is the number of vertices removed.
    EXPECT_EQ(qelMeshData::deleteDuplicatedVertex(m.fd, m.vd), 1);
    EXPECT_EQ(m.vd->vertices, std::vector<V3>({A, B, C}));
    EXPECT_EQ(m.fd->triangles, std::vector<Tri>({Tri(0, 1, 2), Tri(0, 2, 1)}));
    EXPECT_EQ(m.vd->normals[0], V3(3, 0, 0));  // A', the last corner mapped to 0
    EXPECT_FLOAT_EQ(m.vd->colors[0].r, 0.3f);
    EXPECT_EQ(m.vd->normals[2], V3(4, 0, 0));
}

TEST_F(Duplicates, UnusedVertexKeptOrDroppedByEachRemoval)
{
    addD();
    // The removals rewrite their arguments in place, so each variant needs its own deep copy taken
    // before the first call.
    MeshFixture copy{m.vd->getClone(), m.fd->getClone()};
    MeshFixture copy2{m.vd->getClone(), m.fd->getClone()};

    // Only A' goes. D belongs to no triangle but keeps its place behind the others, with its own
    // normal.
    EXPECT_EQ(qelMeshData::deleteDuplicatedVertex(m.fd, m.vd), 1);
    ASSERT_EQ(m.vd->vertices.size(), 4u);
    EXPECT_EQ(m.vd->vertices[3], D);
    EXPECT_EQ(m.vd->normals[3], V3(5, 0, 0));

    // Both A' and D go here, five vertices becoming three.
    EXPECT_EQ(qelMeshData::deleteDuplicatedAndUnusedVertices(copy.fd, copy.vd), 2);
    EXPECT_EQ(copy.vd->vertices, std::vector<V3>({A, B, C}));
    EXPECT_EQ(copy.fd->triangles, std::vector<Tri>({Tri(0, 1, 2), Tri(0, 2, 1)}));

    // This removal also merges A' into A, hence 2 and not 1. It differs from the first one in the
    // attributes that survive the merge.
    EXPECT_EQ(qelMeshData::deleteUnusedVertex(copy2.fd, copy2.vd), 2);
    EXPECT_EQ(copy2.vd->vertices, std::vector<V3>({A, B, C}));
    EXPECT_EQ(copy2.vd->normals[0], V3(1, 0, 0));  // A, the first used vertex there
    EXPECT_EQ(copy2.fd->triangles, std::vector<Tri>({Tri(0, 1, 2), Tri(0, 2, 1)}));
}

TEST(MeshDataMerge, CleanMeshIsLeftAloneWhateverTheOrderOfUse)
{
    // The second order uses vertex 3 first. Numbering by corner order would move it to index 0, so
    // this case shows that a mesh with nothing to remove isn't renumbered.
    const std::vector<std::vector<Tri>> orders{{Tri(0, 1, 2), Tri(2, 1, 3)}, {Tri(3, 1, 2), Tri(2, 1, 0)}};
    for (const auto& tris : orders) {
        MeshFixture m;
        m.vd->vertices = {V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(1, 1, 0)};
        m.fd->triangles = tris;
        EXPECT_EQ(qelMeshData::deleteDuplicatedVertex(m.fd, m.vd), 0);
        EXPECT_EQ(qelMeshData::deleteUnusedVertex(m.fd, m.vd), 0);
        EXPECT_EQ(qelMeshData::deleteDuplicatedAndUnusedVertices(m.fd, m.vd), 0);
        EXPECT_EQ(m.fd->triangles, tris);
        EXPECT_EQ(m.vd->vertices[3], V3(1, 1, 0));
    }
}

TEST(MeshDataMerge, SignedZerosMergeAndNeighbouringFloatsDoNot)
{
    MeshFixture m;
    // The smallest float above 0.5, so a merge with any tolerance, or one that rounds its keys,
    // would join the two vertices and fail the test.
    const float nextAfterHalf = std::nextafter(0.5f, 1.0f);
    m.vd->vertices = {V3(0, -0.0f, 0), V3(0, 0, 0), V3(0.5f, 0, 0), V3(nextAfterHalf, 0, 0), V3(0, 1, 0)};
    m.fd->triangles = {Tri(0, 2, 4), Tri(1, 3, 4)};
    // Only bit-identical positions (both zeros alike) merge: the result never
    // depends on where a hash table puts its keys.
    EXPECT_EQ(qelMeshData::deleteDuplicatedVertex(m.fd, m.vd), 1);
    // The two zeros share index 0 and the later vertices move down by one: old 2, 3, 4 become 1,
    // 2, 3.
    EXPECT_EQ(m.vd->vertices.size(), 4u);
    EXPECT_EQ(m.fd->triangles, std::vector<Tri>({Tri(0, 1, 3), Tri(0, 2, 3)}));
}

TEST(MeshDataMerge, NaNPositionsStayApartAndKeepTheirCorners)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MeshFixture m;
    m.vd->vertices = {V3(0, 0, 0), V3(nan, 1, 0), V3(0, 0, 0), V3(nan, 2, 0), V3(1, 1, 1), V3(nan, 3, 0)};
    m.fd->triangles = {Tri(0, 1, 4), Tri(2, 3, 4)};
    MeshFixture copy{m.vd->getClone(), m.fd->getClone()};

    // Only vertices 0 and 2 merge. Old indices 0 to 5 map to 0, 1, 0, 2, 3, 4, so each triangle
    // still refers to its own NaN vertex.
    EXPECT_EQ(qelMeshData::deleteDuplicatedVertex(m.fd, m.vd), 1);
    ASSERT_EQ(m.vd->vertices.size(), 5u);
    EXPECT_EQ(m.fd->triangles, std::vector<Tri>({Tri(0, 1, 3), Tri(0, 2, 3)}));
    // The y values identify the NaN vertices, because a NaN compares unequal even to itself and a
    // comparison of whole positions couldn't succeed.
    EXPECT_EQ(m.vd->vertices[1].y, 1.0f);
    EXPECT_EQ(m.vd->vertices[2].y, 2.0f);
    EXPECT_EQ(m.vd->vertices[4].y, 3.0f);  // unused, kept by this removal

    // The unused NaN vertex goes; the used ones keep their own corners.
    EXPECT_EQ(qelMeshData::deleteUnusedVertex(copy.fd, copy.vd), 2);
    // Six vertices lose the duplicate at 2 and the unused one at 5.
    ASSERT_EQ(copy.vd->vertices.size(), 4u);
    EXPECT_EQ(copy.fd->triangles, std::vector<Tri>({Tri(0, 1, 3), Tri(0, 2, 3)}));
    EXPECT_EQ(copy.vd->vertices[1].y, 1.0f);
    EXPECT_EQ(copy.vd->vertices[2].y, 2.0f);
}

// The merge equals a reference built with an ordered map, on a mesh with many
// coincident vertices: the ranks follow first use, never the table layout.
TEST(MeshDataMerge, LargeMergeMatchesAnOrderedReference)
{
    // The grid's 7200 triangles turn into 21600 separate corners, enough for a hash table to grow
    // and collide many times.
    MeshFixture m = qeltest::makeGrid(60, 60);
    // Every triangle gets its own three corners, as in an STL soup.
    std::vector<V3> soup;
    std::vector<Tri> tris;
    for (const Tri& t : m.fd->triangles) {
        const unsigned int base = static_cast<unsigned int>(soup.size());
        for (int k = 0; k < 3; ++k)
            soup.push_back(m.vd->vertices[t[k]]);
        tris.emplace_back(base, base + 1, base + 2);
    }
    std::map<std::tuple<float, float, float>, unsigned int> rank;
    std::vector<unsigned int> expectedIndex;
    std::vector<V3> expectedVertices;
    for (const V3& v : soup) {
        // The size is read before the insertion, so a new position gets the next free rank, while
        // a known one keeps the rank it already has.
        auto it = rank.emplace(std::make_tuple(v.x, v.y, v.z), static_cast<unsigned int>(rank.size())).first;
        // True only for a position just inserted, as earlier ranks are all below the number of
        // vertices collected so far.
        if (it->second == expectedVertices.size())
            expectedVertices.push_back(v);
        expectedIndex.push_back(it->second);
    }
    m.vd->vertices = soup;
    m.fd->triangles = tris;
    EXPECT_EQ(qelMeshData::deleteDuplicatedVertex(m.fd, m.vd),
              static_cast<int>(soup.size() - expectedVertices.size()));
    EXPECT_EQ(m.vd->vertices, expectedVertices);
    // Corner k of triangle j was pushed at 3 * j + k, so the expected indices can be read back by
    // that formula. The assertion stops at the first mismatch instead of reporting thousands.
    for (std::size_t j = 0; j < tris.size(); ++j) {
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(m.fd->triangles[j][k], expectedIndex[3 * j + k]);
    }
}

TEST_F(Duplicates, MismatchedArraysAreRefused)
{
    // Three normals for four vertices. Every rewriting call below reports 0, and the positions
    // have to be the same afterwards.
    m.vd->normals.pop_back();
    const std::vector<V3> before = m.vd->vertices;
    EXPECT_EQ(qelMeshData::deleteDuplicatedVertex(m.fd, m.vd), 0);
    EXPECT_EQ(qelMeshData::deleteUnusedVertex(m.fd, m.vd), 0);
    EXPECT_EQ(qelMeshData::deleteDuplicatedAndUnusedVertices(m.fd, m.vd), 0);
    EXPECT_EQ(qelMeshData::accumulateVertexNeighbors(m.fd, m.vd, true, true), 0);
    EXPECT_EQ(m.vd->vertices, before);

    // Restores equal array lengths, so that the next refusals can only come from the triangle
    // index 40, which is beyond the four vertices.
    SetUp();
    m.fd->triangles.emplace_back(0, 1, 40);
    EXPECT_EQ(qelMeshData::deleteDuplicatedVertex(m.fd, m.vd), 0);
    std::vector<unsigned int> flags;
    EXPECT_FALSE(qelMeshData::accumulateUnusedVertices(m.vd->vertices, m.fd->triangles, flags));
    // One flag for each of the three triangles, so the flag count can't be the reason deleteFaces
    // leaves the mesh alone.
    m.fd->selectionFlags.assign(3, 0);
    qelMeshData::deleteFaces(m.fd, m.vd);
    EXPECT_EQ(m.vd->vertices.size(), 4u);
    EXPECT_EQ(m.fd->triangles.size(), 3u);
}

TEST_F(Duplicates, DeleteFacesKeepsUsedVerticesInOrderOfFirstUse)
{
    addD();
    m.fd->faceNormals = {V3(0, 0, 1), V3(0, 0, -1)};
    m.fd->resetSelectionData();
    MeshFixture all{m.vd->getClone(), m.fd->getClone()};

    // Even with an empty selection the vertices are compacted: A' merges into A and D disappears,
    // while both faces stay.
    qelMeshData::deleteFaces(m.fd, m.vd);  // nothing selected
    EXPECT_EQ(m.vd->vertices, std::vector<V3>({A, B, C}));
    EXPECT_EQ(m.fd->triangles, std::vector<Tri>({Tri(0, 1, 2), Tri(0, 2, 1)}));
    EXPECT_EQ(m.fd->faceNormals, std::vector<V3>({V3(0, 0, 1), V3(0, 0, -1)}));

    // Delete the first triangle only: its normal goes with it.
    MeshFixture one{all.vd->getClone(), all.fd->getClone()};
    one.fd->selectionFlags[0] = 1;
    one.fd->selectionCount = 1;
    qelMeshData::deleteFaces(one.fd, one.vd);
    // The remaining triangle (2, 3, 1) visits A', C and B in that order, which makes it (0, 1, 2)
    // over the new vertices.
    EXPECT_EQ(one.vd->vertices, std::vector<V3>({A, C, B}));
    EXPECT_EQ(one.fd->triangles, std::vector<Tri>({Tri(0, 1, 2)}));
    EXPECT_EQ(one.fd->faceNormals, std::vector<V3>({V3(0, 0, -1)}));
    // The selection now matches the new data and selects nothing.
    EXPECT_EQ(one.fd->selectionFlags, std::vector<std::uint32_t>({0}));
    EXPECT_EQ(one.fd->selectionCount, 0);
    EXPECT_EQ(one.vd->selectionFlags.size(), 3u);

    // The count is still 0 here; the flags alone decide which faces go. With no face left, no
    // vertex is used and all arrays end up empty.
    all.fd->selectionFlags.assign(2, 1);
    qelMeshData::deleteFaces(all.fd, all.vd);
    EXPECT_TRUE(all.fd->triangles.empty());
    EXPECT_TRUE(all.vd->vertices.empty());
    EXPECT_TRUE(all.vd->normals.empty());
}

TEST_F(Duplicates, CreateNewFromSelectedFacesCopiesIntoAnEmptyPair)
{
    m.fd->faceNormals = {V3(0, 0, 1), V3(0, 0, -1)};
    m.fd->resetSelectionData();
    // Only the flag is set, not the count, and that is enough to select the face.
    m.fd->selectionFlags[1] = 1;
    auto newVd = std::make_shared<QVD::VertexData>();
    auto newFd = std::make_shared<QVD::FaceData>();
    qelMeshData::createNewFromSelectedFaces(m.vd, m.fd, newVd, newFd);
    EXPECT_EQ(newFd->triangles, std::vector<Tri>({Tri(0, 1, 2)}));
    EXPECT_EQ(newVd->vertices, std::vector<V3>({A, C, B}));
    // The selected triangle's corners are old vertices 2, 3 and 1, so their normals arrive as 3,
    // 4, 2. The first is that of A', not that of A.
    EXPECT_EQ(newVd->normals, std::vector<V3>({V3(3, 0, 0), V3(4, 0, 0), V3(2, 0, 0)}));
    EXPECT_EQ(newFd->faceNormals, std::vector<V3>({V3(0, 0, -1)}));
    EXPECT_EQ(m.vd->vertices.size(), 4u);

    // A target that already holds triangles is refused.
    qelMeshData::createNewFromSelectedFaces(m.vd, m.fd, newVd, newFd);
    EXPECT_EQ(newFd->triangles.size(), 1u);
}

TEST_F(Duplicates, MergingNeighbourBuildRewritesAndFillsTheCache)
{
    // A stale cache of the wrong length; the build has to replace it with one entry for each
    // vertex left after the merge.
    m.vd->vertexNeighbors.resize(1);
    EXPECT_EQ(qelMeshData::accumulateVertexNeighbors(m.fd, m.vd, true, true), 1);
    ASSERT_EQ(m.vd->vertexNeighbors.size(), 3u);
    // Both triangles join A to B and C, whose indices after the merge are 1 and 2. Before it, each
    // copy of A would have known only one of the two faces.
    EXPECT_EQ(m.vd->vertexNeighbors[0].vertices, std::set<unsigned int>({1, 2}));
    EXPECT_EQ(m.vd->vertexNeighbors[0].faces, std::set<unsigned int>({0, 1}));
    // Nothing left to merge: 0, and the cache is rebuilt all the same.
    m.vd->vertexNeighbors.clear();
    EXPECT_EQ(qelMeshData::accumulateVertexNeighbors(m.fd, m.vd, true, false), 0);
    EXPECT_EQ(m.vd->vertexNeighbors.size(), 3u);
    // The last argument was false, so the entries exist but hold no face sets.
    EXPECT_TRUE(m.vd->vertexNeighbors[0].faces.empty());
}

TEST(MeshDataRecords, GatherWriteResizeAndCopy)
{
    auto vd = std::make_shared<QVD::VertexData>();
    vd->vertices = {V3(1, 2, 3), V3(4, 5, 6)};
    vd->texCoords = {QVD::Vector2<float>(0.5f, 0.25f), QVD::Vector2<float>(1, 1)};
    std::vector<PerVertexData> r;
    qelMeshData::getPerVertexData(vd, r);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].texCoord.x, 0.5f);
    EXPECT_EQ(r[1].color.a, 1.0f);  // default of an absent array

    // A nonzero entry leaves its vertex out, so only vertex 1 is gathered.
    std::vector<unsigned int> skip{1, 0};
    std::vector<PerVertexData> some;
    qelMeshData::getPerVertexData(vd, some, &skip);
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].vertex, V3(4, 5, 6));

    // Growing gives default entries; arrays that were empty stay empty.
    qelMeshData::resizePerVertexData(vd, vd, 3);
    EXPECT_EQ(vd->vertices.size(), 3u);
    EXPECT_EQ(vd->texCoords.size(), 3u);
    EXPECT_TRUE(vd->colors.empty());
    PerVertexData p(V3(7, 7, 7));
    p.color = C4(1, 0, 0);
    // The record carries a colour, but the target has no colour array and writing one slot must
    // not create it.
    qelMeshData::setPerVertexData(p, vd, 2);
    EXPECT_EQ(vd->vertices[2], V3(7, 7, 7));
    EXPECT_TRUE(vd->colors.empty());
    qelMeshData::setPerVertexData(p, vd, 9);  // no such slot: nothing written
    EXPECT_EQ(vd->vertices.size(), 3u);

    vd->selectionFlags = {1, 0, 0};
    vd->selectionCount = 1;
    // The records were gathered before the resize, so three vertices shrink back to two. The three
    // old selection flags would no longer match and are dropped with the count.
    qelMeshData::copyPerVertexData(r, vd);
    EXPECT_EQ(vd->vertices, std::vector<V3>({V3(1, 2, 3), V3(4, 5, 6)}));
    EXPECT_TRUE(vd->selectionFlags.empty());
    EXPECT_EQ(vd->selectionCount, 0);
}

TEST(MeshDataRecords, UnusedAndUsedVertices)
{
    // Vertex 3 is not used but shares the position of vertex 0: it counts as used.
    const std::vector<V3> p{V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 0), V3(9, 9, 9)};
    std::vector<unsigned int> flags;
    ASSERT_TRUE(qelMeshData::accumulateUnusedVertices(p, {Tri(0, 1, 2)}, flags));
    EXPECT_EQ(flags, std::vector<unsigned int>({0, 0, 0, 0, 1}));
    // Without triangles the call fails instead of flagging every vertex as unused.
    EXPECT_FALSE(qelMeshData::accumulateUnusedVertices(p, {}, flags));

    std::vector<PerVertexData> records(p.size()), corners;
    for (std::size_t i = 0; i < p.size(); ++i)
        records[i].vertex = p[i];
    // One record is written per triangle corner, in corner order, so vertex 4 comes first.
    ASSERT_TRUE(qelMeshData::accumulateUsedVertices(records, {Tri(4, 1, 2)}, corners));
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[0].vertex, V3(9, 9, 9));
}

}  // namespace
