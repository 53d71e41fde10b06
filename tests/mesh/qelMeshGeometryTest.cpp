/*
 * Checks qelMesh geometry on small meshes whose results can be worked out by hand, from areas and
 * normals through transforms, fitting and mirroring to smoothing and clean-up. A mesh works on the
 * arrays of the fixture it is built from, so a test that keeps its fixture reads the results
 * there. Derived values are stored, which makes the order of calls matter: the box comes before a
 * step that pivots on its centre, and face normals come before the vertex normals averaged from
 * them. Where input is refused, the tests expect untouched arrays or properties set to zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "qel/math/Matrix4x4.h"
#include "qel/mesh/qelMesh.h"
#include "qel/meshdata/qelMeshData.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "support/MeshFixtures.h"

namespace {

using qeltest::expectNear;
using qeltest::Tri;
using qeltest::V3;
using QVD::qelMesh;
using QVD::qelMeshData;

// The fixture is const, but the arrays behind its pointers are not: the smoothing test changes
// vertices through the mesh and sees the change in its fixture.
std::unique_ptr<qelMesh> makeMesh(const qeltest::MeshFixture& f)
{
    auto mesh = std::make_unique<qelMesh>(1, "mesh");
    mesh->setVertexData(f.vd);
    mesh->setFaceData(f.fd);
    return mesh;
}

// Leaving out the triangles gives a plain point cloud. The local fixture is gone after the return,
// so the mesh has to keep the arrays alive itself.
std::unique_ptr<qelMesh> makeMesh(std::vector<V3> vertices, std::vector<Tri> triangles = {})
{
    qeltest::MeshFixture f;
    f.vd->vertices = std::move(vertices);
    f.fd->triangles = std::move(triangles);
    return makeMesh(f);
}

// Reads the stored box without recomputing it, so calling this after a move also checks that the
// move kept the box up to date.
void expectBox(const qelMesh& m, const V3& lo, const V3& hi)
{
    expectNear(m.getBBox()->getMinPoint(), lo);
    expectNear(m.getBBox()->getMaxPoint(), hi);
}

TEST(MeshGeometry, PropertiesOfASingleTriangle)
{
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), and half its length is
    // the area 0.5. The plane passes through the origin, so the signed volume towards the origin
    // is 0.
    auto m = makeMesh({V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)}, {Tri(0, 1, 2)});
    m->accumulateProperties();
    EXPECT_FLOAT_EQ(m->getSurfaceArea(), 0.5f);
    EXPECT_FLOAT_EQ(m->getSurfaceVolume(), 0.0f);
    EXPECT_EQ(m->nbE(), 3u);
    // No volume: the centre of mass is the centroid of the surface.
    expectNear(m->getCenterOfMass(), V3(1.0f / 3, 1.0f / 3, 0));

    m->computeFacesNormals(false);
    EXPECT_EQ(m->getFaceData()->faceNormals, std::vector<V3>({V3(0, 0, 1)}));
    m->computeFacesNormalsCW(false);
    EXPECT_EQ(m->getFaceData()->faceNormals, std::vector<V3>({V3(0, 0, -1)}));
}

TEST(MeshGeometry, UnitNormalsOfATriangleWhoseEdgesSquareBeyondTheFloatRange)
{
    // The edges from vertex 0 are (2e19, 0, 0) and (1e19, 2e19, 0). Their cross product has z =
    // 4e38, above the largest float of about 3.4e38; in plain float arithmetic it would become
    // infinite, and dividing it by its length would give NaN.
    auto m = makeMesh({V3(-1e19f, -1e19f, 0), V3(1e19f, -1e19f, 0), V3(0, 1e19f, 0)}, {Tri(0, 1, 2)});
    m->computeFacesNormals(true);
    m->computeVerticesNormals(true);
    EXPECT_EQ(m->getFaceData()->faceNormals, std::vector<V3>({V3(0, 0, 1)}));
    EXPECT_EQ(m->getVertexData()->normals, std::vector<V3>(3, V3(0, 0, 1)));
}

TEST(MeshGeometry, PropertiesOfAClosedCube)
{
    auto m = makeMesh(qeltest::makeCube(2.0f));
    m->accumulateProperties();
    EXPECT_FLOAT_EQ(m->getSurfaceArea(), 24.0f);
    EXPECT_FLOAT_EQ(m->getSurfaceVolume(), 8.0f);
    // 12 triangles have 36 sides, and two triangles share each edge: 36 / 2 = 18, the cube's own
    // 12 edges plus 6 face diagonals.
    EXPECT_EQ(m->nbE(), 18u);
    EXPECT_EQ(m->nbFaces(), 12u);
    expectNear(m->getCenterOfMass(), V3(1, 1, 1));

    // The volume is signed by the winding: turning the triangles round keeps its size 8 and flips
    // the sign.
    m->reverseMeshFaces();
    m->accumulateProperties();
    EXPECT_FLOAT_EQ(m->getSurfaceVolume(), -8.0f);

    // Without triangles only the edge count is written.
    auto cloud = makeMesh({V3(1, 1, 1)});
    // Non-zero values set beforehand tell a property that is left alone from one that is reset to
    // 0.
    cloud->setSurfaceArea(7.0f);
    cloud->nbE(5);
    cloud->accumulateProperties();
    EXPECT_EQ(cloud->getSurfaceArea(), 7.0f);
    EXPECT_EQ(cloud->nbE(), 0u);
}

TEST(MeshGeometry, VertexNormalsAverageTheFaces)
{
    // Triangles at 90 degrees along the edge 0-1; vertex 4 unused.
    auto m = makeMesh({V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1), V3(5, 5, 5)},
                      {Tri(0, 1, 2), Tri(1, 0, 3)});
    m->computeFacesNormals(true);
    m->computeVerticesNormals(true);
    // Refers to the mesh's own normals, so the checks further down see what later calls write
    // without fetching them again.
    const auto& n = m->getVertexData()->normals;
    ASSERT_EQ(n.size(), 5u);
    // Face normals (0, 0, 1) and (0, 1, 0).
    expectNear(n[0], V3(0, 1, 1).getNormalize());
    // Vertices 0 and 1 belong to both triangles, so their normal is the sum (0, 1, 1) brought to
    // unit length. Vertices 2 and 3 take the normal of their single triangle.
    expectNear(n[1], V3(0, 1, 1).getNormalize());
    expectNear(n[2], V3(0, 0, 1));
    expectNear(n[3], V3(0, 1, 0));
    // With no triangle the sum stays zero; dividing it by its length would give NaN.
    EXPECT_EQ(n[4], V3(0, 0, 0));

    // In place; refused when there is not one face normal per triangle.
    m->getFaceData()->faceNormals[0] = V3(0, 0, 3);
    // Vertex 2 belongs to the first triangle alone and false keeps the length, so (0, 0, 3)
    // arrives unscaled.
    m->recomputeVerticesNormals(false);
    expectNear(n[2], V3(0, 0, 3));
    // Leaves one face normal for two triangles. The old length 3 shows that the next call wrote
    // nothing, since true would have made it 1.
    m->getFaceData()->faceNormals.pop_back();
    m->computeVerticesNormals(true);
    expectNear(n[2], V3(0, 0, 3));
}

TEST(MeshGeometry, IndicesBeyondTheVerticesAreRefused)
{
    // Index 9 is out of range for three vertices. One bad triangle refuses the whole mesh: the
    // valid first one gets no normal and does not add its area of 0.5.
    auto m = makeMesh({V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)}, {Tri(0, 1, 2), Tri(0, 1, 9)});
    m->computeFacesNormals(true);
    EXPECT_TRUE(m->getFaceData()->faceNormals.empty());
    m->accumulateProperties();
    EXPECT_EQ(m->getSurfaceArea(), 0.0f);
    EXPECT_EQ(m->getSurfaceVolume(), 0.0f);
    EXPECT_EQ(m->nbE(), 0u) << "no edge count for a refused mesh either";

    // Properties of the mesh before its triangles went bad do not survive.
    auto cube = makeMesh(qeltest::makeCube(2.0f));
    cube->accumulateProperties();
    ASSERT_EQ(cube->nbE(), 18u);
    // The cube has vertices 0 to 7, so 8 is the first index out of range.
    cube->getFaceData()->triangles.emplace_back(0, 1, 8);
    cube->accumulateProperties();
    EXPECT_EQ(cube->getSurfaceArea(), 0.0f);
    EXPECT_EQ(cube->getSurfaceVolume(), 0.0f);
    EXPECT_EQ(cube->getCenterOfMass(), V3(0, 0, 0));
    EXPECT_EQ(cube->nbE(), 0u);
}

TEST(MeshGeometry, SmallTrianglesBesideALargeOneStillCount)
{
    // One triangle of area 2^24, then 20000 of area 0.5, all in the plane z = 1
    // facing +z: each adds area / 3 to the volume. A float sum would round every
    // small term away.
    std::vector<V3> p{V3(0, 0, 1), V3(4096, 0, 1), V3(0, 8192, 1)};
    std::vector<Tri> t{Tri(0, 1, 2)};
    for (unsigned int i = 0; i < 20000; ++i) {
        // Rows of 200 put x between 0 and 398 and y between -300 and -102, below the large
        // triangle, which starts at y = 0.
        const float x = float(i % 200) * 2.0f, y = float(i / 200) * 2.0f - 300.0f;
        const unsigned int base = static_cast<unsigned int>(p.size());
        p.insert(p.end(), {V3(x, y, 1), V3(x + 1, y, 1), V3(x, y + 1, 1)});
        t.emplace_back(base, base + 1, base + 2);
    }
    auto m = makeMesh(std::move(p), std::move(t));
    m->accumulateProperties();
    const double area = 16777216.0 + 20000 * 0.5;
    // The tolerance is about 17, while losing the small triangles would cost 20000 * 0.5 = 10000.
    EXPECT_NEAR(m->getSurfaceArea(), area, area * 1e-6);
    EXPECT_NEAR(m->getSurfaceVolume(), area / 3.0, area / 3.0 * 1e-6);
}

TEST(MeshGeometry, TranslateScaleAndRotate)
{
    auto m = makeMesh({V3(0, 0, 0), V3(2, 2, 2)});
    m->computeBoundingBox();
    m->translate(V3(5e-8f, 0, 0));
    EXPECT_EQ(m->getVertexData()->vertices[0], V3(0, 0, 0));
    // Scaling pivots on the box centre (1, 1, 1), not on the origin: 0 becomes 1 + 2 * (0 - 1) =
    // -1 and 2 becomes 3.
    m->scale(V3(2, 2, 2));
    expectBox(*m, V3(-1, -1, -1), V3(3, 3, 3));
    m->translateX(1.0f);
    expectBox(*m, V3(0, -1, -1), V3(4, 3, 3));

    auto r = makeMesh({V3(2, 1, 0), V3(0, 1, 0)});
    r->getVertexData()->normals = {V3(1, 0, 0), V3(1, 0, 0)};
    // The rotation turns about the centre of this box, (1, 1, 0): vertex 0 lies at offset (1, 0,
    // 0), which turns into (0, 1, 0) and lands on (1, 2, 0).
    r->computeBoundingBox();
    r->rotateZ(90.0f, false);
    expectNear(r->getVertexData()->vertices[0], V3(1, 2, 0));
    EXPECT_EQ(r->getVertexData()->normals[0], V3(1, 0, 0));
    r->rotateZ(90.0f, true);
    expectNear(r->getVertexData()->normals[0], V3(0, 1, 0));
}

TEST(MeshGeometry, MatrixWithAndWithoutTranslation)
{
    QVD::Matrix4x4<float> m;
    m[0] = 2.0f;    // scale x by 2
    m[12] = 10.0f;  // move x by 10
    auto a = makeMesh({V3(1, 1, 1)});
    a->getVertexData()->normals = {V3(1, 1, 0)};
    // Uses the matrix without its translation: x becomes 1 * 2 = 2 and the move by 10 is left out.
    // The normal is not brought back to unit length.
    a->rotate(m, true);
    EXPECT_EQ(a->getVertexData()->vertices[0], V3(2, 1, 1));
    // Normals go through the inverse transpose: x scaled by 1/2.
    expectNear(a->getVertexData()->normals[0], V3(0.5f, 1, 0));
    // Here the translation counts: 2 * 2 + 10 = 14. The box checked below was not computed by this
    // test, so the mesh has to refresh it itself.
    a->transform(m, false);
    EXPECT_EQ(a->getVertexData()->vertices[0], V3(14, 1, 1));
    expectBox(*a, V3(14, 1, 1), V3(14, 1, 1));
}

TEST(MeshGeometry, NormalizeAndRevert)
{
    auto m = makeMesh({V3(0, 0, 0), V3(4, 2, 1)});
    m->computeBoundingBox();
    // The longest side, 4, is fitted to length 2 about the unchanged centre (2, 1, 0.5). All axes
    // shrink by 2 / 4, so y runs from 1 - 0.5 to 1 + 0.5.
    EXPECT_TRUE(m->normalize());
    EXPECT_EQ(m->getNormalizedScaleFactor(), 4.0f);
    expectBox(*m, V3(1, 0.5f, 0.25f), V3(3, 1.5f, 0.75f));
    m->revertNormalizedMesh();
    expectBox(*m, V3(0, 0, 0), V3(4, 2, 1));
}

TEST(MeshGeometry, NormalizeRefusesANonFinitePosition)
{
    qeltest::MeshFixture grid = qeltest::makeGrid(10, 10);
    // Vertex 60 is in the middle of the 121, so a loop that stopped on reaching it would already
    // have moved the earlier ones.
    grid.vd->vertices[60].x = std::numeric_limits<float>::infinity();
    auto m = makeMesh(grid);
    m->computeBoundingBox();
    const std::vector<V3> before = grid.vd->vertices;
    EXPECT_FALSE(m->normalize());
    // Bit for bit: the infinite component compares unequal to itself within a tolerance.
    ASSERT_EQ(grid.vd->vertices.size(), before.size());
    EXPECT_EQ(std::memcmp(grid.vd->vertices.data(), before.data(), before.size() * sizeof(V3)), 0);
    EXPECT_EQ(m->getNormalizedScaleFactor(), 1.0f);

    // The same for a NaN, which the box does not see.
    grid.vd->vertices[60].x = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so the box stays finite and normalize has to look at the
    // positions themselves.
    m->computeBoundingBox();
    EXPECT_FALSE(m->normalize());
    EXPECT_EQ(grid.vd->vertices[0], V3(0, 0, 0));
    EXPECT_EQ(grid.vd->vertices[120], V3(10, 10, 0));
}

TEST(MeshGeometry, ZeroExtentAndEmptyMeshesStayUnchanged)
{
    auto point = makeMesh({V3(1, 2, 3), V3(1, 2, 3)});
    point->computeBoundingBox();
    EXPECT_FALSE(point->normalize());
    EXPECT_EQ(point->getVertexData()->vertices[0], V3(1, 2, 3));
    EXPECT_EQ(point->getNormalizedScaleFactor(), 1.0f);
    // A box that was never computed is null: nothing to fit either.
    auto unboxed = makeMesh({V3(0, 0, 0), V3(1, 1, 1)});
    unboxed->normalize();
    EXPECT_EQ(unboxed->getVertexData()->vertices[1], V3(1, 1, 1));

    auto flat = makeMesh({V3(0, 0, 0), V3(2, 4, 0)});
    // The box comes from the arguments, not from the mesh. Its z side is 0 and cannot be divided
    // by, so the other axes are left alone too.
    flat->translateToOriginCentroid(V3(0, 0, 0), V3(2, 4, 0));
    EXPECT_EQ(flat->getVertexData()->vertices[1], V3(2, 4, 0));
    // Each axis is centred and divided by its own side: with centre (1, 2, 0) and sides 2, 4, 2,
    // the vertex (2, 4, 0) goes to (1 / 2, 2 / 4, 0). Proportions are not kept.
    flat->translateToOriginCentroid(V3(0, 0, -1), V3(2, 4, 1));
    expectNear(flat->getVertexData()->vertices[1], V3(0.5f, 0.5f, 0.0f));
    expectNear(flat->getVertexData()->vertices[0], V3(-0.5f, -0.5f, 0.0f));

    // The vector type is spelled out because a bare {} could also stand for a MeshFixture.
    auto empty = makeMesh(std::vector<V3>());
    EXPECT_EQ(empty->getBaryCenter(), V3(0, 0, 0));
    empty->normalize();
    empty->translateToOriginCentroid(V3(0, 0, 0), V3(1, 1, 1));
    EXPECT_TRUE(empty->getVertexData()->vertices.empty());
    EXPECT_EQ(makeMesh({V3(1, 0, 0), V3(3, 4, 0)})->getBaryCenter(), V3(2, 2, 0));
}

TEST(MeshGeometry, MirrorKeepsTheSurfaceRightSideOut)
{
    auto p = makeMesh({V3(1, 3, 0), V3(-1, -1, 0)});
    p->computeBoundingBox();  // centre (0, 1, 0)
    // Mirrors y about the box centre, not about the origin: 2 * 1 - 3 = -1.
    p->mirror(qelMesh::XZ);
    EXPECT_EQ(p->getVertexData()->vertices[0], V3(1, -1, 0));

    auto cube = makeMesh(qeltest::makeCube(2.0f));
    cube->computeBoundingBox();
    cube->computeFacesNormals(true);
    cube->computeVerticesNormals(true);
    const V3 normalBefore = cube->getVertexData()->normals[7];
    // A reflection alone would turn the cube inside out and its volume to -8, so mirror also has
    // to reverse the windings.
    cube->mirror(qelMesh::YZ);
    cube->accumulateProperties();
    EXPECT_FLOAT_EQ(cube->getSurfaceVolume(), 8.0f);
    // Mirrored normals equal those computed afresh from the new windings.
    const std::vector<V3> mirroredFaceNormals = cube->getFaceData()->faceNormals;
    const std::vector<V3> mirroredNormals = cube->getVertexData()->normals;
    cube->computeFacesNormals(true);
    cube->computeVerticesNormals(true);
    for (std::size_t i = 0; i < mirroredFaceNormals.size(); ++i)
        expectNear(mirroredFaceNormals[i], cube->getFaceData()->faceNormals[i]);
    for (std::size_t i = 0; i < mirroredNormals.size(); ++i)
        expectNear(mirroredNormals[i], cube->getVertexData()->normals[i]);
    expectNear(mirroredNormals[7], V3(-normalBefore.x, normalBefore.y, normalBefore.z));
}

TEST(MeshGeometry, FaceTangents)
{
    auto m = makeMesh({V3(0, 0, 0), V3(2, 0, 0), V3(0, 2, 0)}, {Tri(0, 1, 2)});
    m->computeFaceTangents();
    EXPECT_TRUE(m->getFaceData()->faceTangents.empty());  // no texture coordinates
    m->getVertexData()->texCoords = {QVD::Vector2<float>(0, 0), QVD::Vector2<float>(1, 0),
                                     QVD::Vector2<float>(0, 1)};
    // The texture edges are (1, 0) and (0, 1), so the tangent along u is the first edge itself,
    // (2, 0, 0), not scaled to unit length.
    m->computeFaceTangents();
    EXPECT_EQ(m->getFaceData()->faceTangents, std::vector<V3>({V3(2, 0, 0)}));
}

TEST(MeshGeometry, SmoothingRunsOnTheMeshArrays)
{
    qeltest::MeshFixture grid = qeltest::makeGrid(4, 4);
    grid.vd->vertices[12].z = 1.0f;
    auto m = makeMesh(grid);
    // The smoothers work from these neighbour lists; a result of 0 means success.
    ASSERT_TRUE(qelMeshData::accumulateVertexNeighbors(grid.fd, grid.vd, true, true) == 0);
    EXPECT_TRUE(m->basicLaplacianSmoothing(0, false));
    EXPECT_EQ(grid.vd->vertices[12].z, 1.0f);
    // The raised vertex 12 is the centre of the 5 by 5 grid. One pass replaces it by the mean of
    // its neighbours, which all have z = 0.
    EXPECT_TRUE(m->basicLaplacianSmoothing(1, false));
    EXPECT_EQ(grid.vd->vertices[12].z, 0.0f);
    EXPECT_TRUE(m->taubinSmoothing(2, 0.5f, -0.53f, false));
    EXPECT_TRUE(m->fujiwaraSmoothing(1, 0.5f, false));
    m->computeFacesNormals(true);
    EXPECT_TRUE(m->alexanderBelyaevSmoothing(1, 1, 1, 30.0f, false));

    auto cloud = makeMesh({V3(0, 0, 0), V3(1, 0, 0)});
    EXPECT_FALSE(cloud->basicLaplacianSmoothing(1, false));
    EXPECT_FALSE(cloud->taubinSmoothing(1, 0.5f, -0.5f, false));
    EXPECT_FALSE(cloud->fujiwaraSmoothing(1, 0.5f, false));
    EXPECT_FALSE(cloud->alexanderBelyaevSmoothing(1, 1, 1, 30.0f, false));
}

TEST(MeshGeometry, CleanUpGoesThroughMeshData)
{
    auto m = makeMesh({V3(0, 0, 0), V3(1, 0, 0), V3(0, 0, 0), V3(0, 1, 0), V3(7, 7, 7)},
                      {Tri(0, 1, 3), Tri(2, 3, 1), Tri(0, 1, 3)});
    // Triangles are compared by index: the third repeats the first, while the second uses vertex
    // 2, a copy of vertex 0, and stays. Merging the copy leaves 4 vertices, and dropping the
    // unused (7, 7, 7) leaves 3.
    m->removeDuplicateFaces();
    EXPECT_EQ(m->nbFaces(), 2u);
    m->removeDuplicateVertices();
    EXPECT_EQ(m->nbVertices(), 4u);
    m->removeUnusedVertices();
    EXPECT_EQ(m->nbVertices(), 3u);

    // The vertex count has changed, so the flags are set up afresh before one is indexed.
    m->getVertexData()->resetSelectionData();
    m->getVertexData()->selectionFlags[0] = 1;
    m->deleteSelectedVertices();  // a mesh with triangles keeps its vertices
    EXPECT_EQ(m->nbVertices(), 3u);

    m->getFaceData()->resetSelectionData();
    m->getFaceData()->selectionFlags[1] = 1;
    m->deleteSelectedFaces();
    EXPECT_EQ(m->nbFaces(), 1u);

    auto cloud = makeMesh({V3(0, 0, 0), V3(1, 0, 0)});
    cloud->getVertexData()->resetSelectionData();
    cloud->getVertexData()->selectionFlags[0] = 1;
    cloud->deleteSelectedVertices();
    EXPECT_EQ(cloud->getVertexData()->vertices, std::vector<V3>({V3(1, 0, 0)}));
}

}  // namespace
