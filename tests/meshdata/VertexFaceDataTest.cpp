/*
 * Checks the vertex and face stores that a mesh is built from. Faces are added by corner position:
 * the vertex store supplies or creates an index for each corner, and the face store records the
 * three indices. The tests then cover how optional arrays stay in step with the vertices, what a
 * clear or a selection reset leaves behind, and that clones share no arrays with their source.
 */
#include <gtest/gtest.h>

#include "qel/meshdata/FaceData.h"
#include "qel/meshdata/VertexData.h"

using namespace QVD;

namespace {

using V = Vector3<float>;
using C = Color4<float>;

void expectTriangle(const qelFaceIndices3<unsigned int>& t, unsigned a, unsigned b, unsigned c)
{
    EXPECT_EQ(t[0], a);
    EXPECT_EQ(t[1], b);
    EXPECT_EQ(t[2], c);
}

TEST(FaceDataTest, AddFaceReusesNewestCorners)
{
    VertexData vd;
    FaceData fd;
    const V a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    // With false as the last argument, a corner takes the index of a vertex already at that
    // position. The second face therefore finds c at 2 and b at 1, and only d is appended, as 3.
    fd.addFace(&vd, a, b, c, false);
    fd.addFace(&vd, c, b, d, false);
    ASSERT_EQ(vd.vertices.size(), 4u);
    ASSERT_EQ(fd.triangles.size(), 2u);
    expectTriangle(fd.triangles[0], 0, 1, 2);
    expectTriangle(fd.triangles[1], 2, 1, 3);
    EXPECT_TRUE(fd.faceNormals.empty());
    EXPECT_TRUE(fd.selectionFlags.empty());
}

TEST(FaceDataTest, SamePointThreeTimes)
{
    VertexData vd;
    FaceData fd;
    const V p(2, 3, 4);
    fd.addFace(&vd, p, p, p, false);
    EXPECT_EQ(vd.vertices.size(), 1u);
    expectTriangle(fd.triangles[0], 0, 0, 0);
    // With true the search is skipped: three new vertices, 1 to 3, are appended although vertex 0
    // has the same position.
    fd.addFace(&vd, p, p, p, true);
    EXPECT_EQ(vd.vertices.size(), 4u);
    expectTriangle(fd.triangles[1], 1, 2, 3);
}

TEST(FaceDataTest, ToleranceIsOneETenth)
{
    struct Case
    {
        float delta;
        std::size_t vertices;
    };
    // The two gaps bracket the tolerance: corners 1e-9 apart stay two vertices, corners 1e-11
    // apart become one.
    for (const Case& k : {Case{1e-9f, 2u}, Case{1e-11f, 1u}}) {
        VertexData vd;
        FaceData fd;
        fd.addFace(&vd, V(0, 0, 0), V(0, 0, 0), V(k.delta, 0, 0), false);
        EXPECT_EQ(vd.vertices.size(), k.vertices) << k.delta;
    }
}

TEST(FaceDataTest, ColouredAddFaceKeepsColoursInStepOnlyWhenInUse)
{
    VertexData plain;
    FaceData fd;
    const C red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    // A vertex store without colours stays without them, since three colours beside uncoloured
    // vertices could leave the arrays out of step.
    fd.addFace(&plain, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), red, green, blue, false);
    EXPECT_TRUE(plain.colors.empty());

    VertexData coloured;
    coloured.vertices.push_back(V(5, 5, 5));
    coloured.colors.push_back(C(0.5f, 0.5f, 0.5f, 1));
    fd.addFace(&coloured, V(5, 5, 5), V(1, 0, 0), V(0, 1, 0), red, green, blue, false);
    ASSERT_EQ(coloured.colors.size(), coloured.vertices.size());
    EXPECT_FLOAT_EQ(coloured.colors[0].r, 0.5f);  // reused corner keeps its colour
    EXPECT_FLOAT_EQ(coloured.colors[1].g, 1.0f);
    EXPECT_FLOAT_EQ(coloured.colors[2].b, 1.0f);
}

TEST(VertexDataTest, AddVertexPadsEveryAttributeInUse)
{
    VertexData vd;
    vd.vertices = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)};
    // One normal short on purpose: addVertex has to fill slot 2 as well as the new slot 3, and
    // both then read like the last normal given.
    vd.normals = {V(0, 0, 1), V(0, 1, 0)};
    vd.edgeFlags = {0, 1, 1};
    vd.addVertex(V(3, 0, 0));
    ASSERT_EQ(vd.vertices.size(), 4u);
    ASSERT_EQ(vd.normals.size(), 4u);
    EXPECT_FLOAT_EQ(vd.normals[2].y, 1.0f);
    EXPECT_FLOAT_EQ(vd.normals[3].y, 1.0f);
    EXPECT_EQ(vd.edgeFlags.size(), 4u);
    EXPECT_TRUE(vd.colors.empty());
    EXPECT_TRUE(vd.texCoords.empty());
}

TEST(VertexDataTest, ClearDataWithAndWithoutAttributes)
{
    VertexData vd;
    vd.vertices = {V(0, 0, 0)};
    vd.normals = {V(0, 0, 1)};
    vd.vertexNeighbors.resize(1);
    vd.boundaryLoops = {{V(0, 0, 0)}};
    vd.resetSelectionData();
    vd.selectionCount = 3;
    // With false only the derived data and the selection go; the vertices and their attributes
    // survive until the call with true.
    vd.clearData(false);
    EXPECT_EQ(vd.vertices.size(), 1u);
    EXPECT_EQ(vd.normals.size(), 1u);
    EXPECT_TRUE(vd.vertexNeighbors.empty());
    EXPECT_TRUE(vd.boundaryLoops.empty());
    EXPECT_TRUE(vd.selectionFlags.empty());
    EXPECT_EQ(vd.selectionCount, 0);
    vd.clearData(true);
    EXPECT_TRUE(vd.vertices.empty());
    EXPECT_TRUE(vd.normals.empty());
}

TEST(VertexDataTest, ResetSelectionFillsZeros)
{
    VertexData empty;
    empty.resetSelectionData();
    EXPECT_TRUE(empty.selectionFlags.empty());
    EXPECT_EQ(empty.selectionCount, 0);

    FaceData fd;
    fd.triangles.resize(2);  // default triangles are all-ones
    fd.resetSelectionData();
    ASSERT_EQ(fd.selectedTriangles.size(), 2u);
    expectTriangle(fd.selectedTriangles[1], 0, 0, 0);
    EXPECT_EQ(fd.selectionFlags, (std::vector<std::uint32_t>{0, 0}));
}

TEST(VertexDataTest, ClonesAreIndependent)
{
    VertexData vd;
    vd.vertices = {V(1, 2, 3)};
    std::shared_ptr<VertexData> clone = vd.getClone();
    clone->vertices[0].x = 9;
    EXPECT_FLOAT_EQ(vd.vertices[0].x, 1.0f);

    FaceData fd;
    fd.triangles.emplace_back(0u, 1u, 2u);
    std::shared_ptr<FaceData> faceClone = fd.getClone();
    faceClone->triangles.clear();
    EXPECT_EQ(fd.triangles.size(), 1u);
}

}  // namespace
