/*
 * Builds meshes through the static factories of qelMainDoc and through qelCylinder and qel2DGrid
 * directly, then checks their counts, positions and indices. The factory test is one table: a row
 * pairs a call with the vertex and triangle counts it must give, and a single loop makes the mesh,
 * runs the shared checks and then the row's own check. A row with 0 vertices expects a null
 * result. The table runs in a GL fixture because the loop asks whether the vertex buffer was
 * created; the two builder tests use plain arrays and need no context.
 */
#include "qel/document/qel2DGrid.h"
#include "qel/document/qelCylinder.h"
#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/render/qelBufferObjects.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

#include "support/GLContextFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace QVD;

namespace {

using V = Vector3<float>;
using T = qelFaceIndices3<unsigned int>;
using Mesh = std::unique_ptr<qelMesh>;

class MainDocShapes : public qeltest::GLContextFixture
{};

// Compares by component, so that a failure names the axis that is off. The tolerance absorbs the
// rounding of computed ring and pole positions.
void expectNear(const V& actual, const V& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(MainDocShapes, FactoriesBuildTheirShapesOrNothing)
{
    struct Case
    {
        const char* what;
        // Hands out a raw pointer that the loop takes over in a unique_ptr, so a call must return
        // a mesh nobody else owns.
        std::function<qelMesh*()> make;
        std::size_t vertices;  // 0: the factory refuses
        std::size_t triangles;
        // Set for surfaces without a border. The enclosed volume then has a meaningful sign, and
        // the loop requires it to be positive.
        bool closed;
        // May be empty. The loop tests it first, since calling an empty std::function throws.
        std::function<void(const qelMesh&)> check;
    };
    // The inner lambda copies r, because the argument of the outer one is gone by the time the
    // loop runs the check. The tolerance grows with the radius: 3e-5 for radius 3.
    const auto onRadius = [](float r) {
        return [r](const qelMesh& m) {
            for (const V& p : m.getVertexData()->vertices)
                ASSERT_NEAR(p.length(), r, 1e-5f * r);
        };
    };
    // The counts follow from the tessellation. A cylinder of n sides with both caps has two rings
    // and two centres, 2n + 2 vertices and 4n triangles: 10 and 16 for n = 4, 18 and 32 for n = 8.
    // An icosphere of k iterations has 10 * 4^k + 2 vertices and 20 * 4^k triangles, so 42 and 80
    // for k = 1. A torus of n rings has (n + 1)^2 vertices and 2n^2 triangles, 16 and 18 for n =
    // 3, as its seams hold their vertices twice.
    const Case cases[] = {
        {"cylinder of 3 sides",
         [] { return qelMainDoc::getCylinder("c", 1, 3, 2, 1, 1, 1); },
         0,
         0,
         false,
         {}},
        {"cylinder of no height",
         [] { return qelMainDoc::getCylinder("c", 1, 8, 0, 1, 1, 1); },
         0,
         0,
         false,
         {}},
        {"cylinder of 4 sides, both caps", [] { return qelMainDoc::getCylinder("c", 1, 4, 2, 1, 1, 1); }, 10,
         16, true,
         [](const qelMesh& m) {
             // The rings of 4 fill indices 0 to 7, so index 9 is the second of the two cap
             // centres, on the axis at z = minus the height.
             expectNear(m.getVertexData()->vertices[0], V(0, 1, 0));
             expectNear(m.getVertexData()->vertices[9], V(0, 0, -2));
         }},
        {"cone frustum of 4 sides, open",
         [] { return qelMainDoc::getCylinder("c", 1, 4, 2, 1, 0.5f, 3); },
         8,
         8,
         false,
         {}},
        {"negative parameters count as positive",
         [] { return qelMainDoc::getCylinder("c", 1, -8, -2, -1, -1, 1); }, 18, 32, true,
         [](const qelMesh& m) {
             // Equal counts would not reveal a mirrored or inverted shape, so the whole arrays are
             // compared with those of the positive call.
             const Mesh same(qelMainDoc::getCylinder("c", 1, 8, 2, 1, 1, 1));
             EXPECT_EQ(m.getVertexData()->vertices, same->getVertexData()->vertices);
             EXPECT_EQ(m.getFaceData()->triangles, same->getFaceData()->triangles);
         }},
        {"box", [] { return qelMainDoc::getBox("b", 2, 2, 4, 6); }, 8, 12, true,
         [](const qelMesh& m) {
             // The box is centred on the origin: sides 2, 4 and 6 put its corners at 1, 2 and 3
             // from it. Faces share their corners, hence 8 vertices and 8 texture coordinates.
             EXPECT_EQ(m.getVertexData()->vertices[0], V(1, 2, -3));
             EXPECT_EQ(m.getVertexData()->texCoords.size(), 8u);
         }},
        {"circle of 7 faces", [] { return qelMainDoc::getCircle("o", 3, 1, 7); }, 7, 5, false, {}},
        {"centred circle of 7 faces", [] { return qelMainDoc::getCenterPointBasedCircle("o", 3, 1, 7); }, 8,
         7, false, [](const qelMesh& m) { EXPECT_EQ(m.getFaceData()->triangles.back(), T(0u, 7u, 1u)); }},
        {"circle of 2 faces", [] { return qelMainDoc::getCircle("o", 3, 1, 2); }, 0, 0, false, {}},
        {"centred circle of 2 faces",
         [] { return qelMainDoc::getCenterPointBasedCircle("o", 3, 1, 2); },
         0,
         0,
         false,
         {}},
        {"UV sphere 3 x 4", [] { return qelMainDoc::getUVSphere("s", 4, 2, 3, 4); }, 12, 12, true,
         [](const qelMesh& m) {
             // A pole is a full row of 4 coincident vertices: indices 0 to 3 lie at y = -2 and 8
             // to 11 at y = 2.
             const auto& p = m.getVertexData()->vertices;
             for (int j = 0; j < 4; ++j) {
                 expectNear(p[std::size_t(j)], V(0, -2, 0));
                 expectNear(p[std::size_t(8 + j)], V(0, 2, 0));
             }
             // Vertex 4 opens the middle row, the equator, where a radial normal has no y
             // component.
             EXPECT_NEAR(m.getVertexData()->normals[4].y, 0.0f, 1e-6f) << "the builder's normals stay";
         }},
        {"UV sphere of 1 row", [] { return qelMainDoc::getUVSphere("s", 4, 2, 1, 4); }, 0, 0, false, {}},
        {"UV sphere of 1 column", [] { return qelMainDoc::getUVSphere("s", 4, 2, 3, 1); }, 0, 0, false, {}},
        {"icosphere of 0 iterations", [] { return qelMainDoc::getIcoSphere("i", 5, 1, 0); }, 0, 0, false, {}},
        {"icosphere of 7 iterations", [] { return qelMainDoc::getIcoSphere("i", 5, 1, 7); }, 0, 0, false, {}},
        {"icosphere of 1 iteration", [] { return qelMainDoc::getIcoSphere("i", 5, 2, 1); }, 42, 80, true,
         onRadius(2)},
        {"icosphere of 3 iterations", [] { return qelMainDoc::getIcoSphere("i", 5, 3, 3); }, 642, 1280, true,
         onRadius(3)},
        {"plane 2 x 1", [] { return qelMainDoc::getPlane("p", 6, 2, 1); }, 4, 2, false,
         [](const qelMesh& m) {
             // Corner 2 is the one at positive x and y, half of 2 and half of 1 from the centre,
             // and takes the far end of the texture range.
             EXPECT_EQ(m.getVertexData()->vertices[2], V(1, 0.5f, 0));
             EXPECT_EQ(m.getVertexData()->texCoords[2], Vector2<float>(1, 1));
             for (const V& n : m.getFaceData()->faceNormals)
                 EXPECT_EQ(n, V(0, 0, 1));
         }},
        {"plane of three corners",
         [] {
             return qelMainDoc::getPlane("p", 6, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)});
         },
         0,
         0,
         false,
         {}},
        {"torus of 2 rings", [] { return qelMainDoc::getTorus("t", 7, 2, 0.5f, 2); }, 0, 0, false, {}},
        {"torus of 3 rings", [] { return qelMainDoc::getTorus("t", 7, 2, 0.5f, 3); }, 16, 18, true, {}},
        {"torus of 24 rings", [] { return qelMainDoc::getTorus("t", 7, 2, 0.5f, 24); }, 625, 1152, true, {}},
        {"grid 10 x 10, every third", [] { return qelMainDoc::get2DGrid("g", 8, 10, 10, 1, 3); }, 16, 18,
         false,
         [](const qelMesh& m) {
             // Ten points at spacing 1 span 9 units, -4.5 to 4.5. Every third index is 0, 3, 6 and
             // 9, so the last point is kept and the box reaches both ends.
             const AABB<float>& box = *m.getBBox();
             EXPECT_EQ(box.getMinPoint(), V(-4.5f, -4.5f, 0));
             EXPECT_EQ(box.getMaxPoint(), V(4.5f, 4.5f, 0));
             // With 4 vertices to a row, the first cell has corners 0, 1, 4 and 5, and its two
             // triangles share the diagonal 0-5. Triangles 16 and 17 fill the ninth and last cell,
             // with corners 10, 11, 14 and 15.
             EXPECT_EQ(m.getFaceData()->triangles[0], T(5u, 0u, 1u));
             EXPECT_EQ(m.getFaceData()->triangles[1], T(4u, 0u, 5u));
             EXPECT_EQ(m.getFaceData()->triangles[16], T(15u, 10u, 11u));
             EXPECT_EQ(m.getFaceData()->triangles[17], T(14u, 10u, 15u));
         }},
        {"grid 10 x 7, every third", [] { return qelMainDoc::get2DGrid("g", 8, 10, 7, 2, 3); }, 12, 12, false,
         [](const qelMesh& m) { EXPECT_EQ(m.getFaceData()->triangles[10], T(11u, 6u, 7u)); }},
        {"grid as dense as it is wide",
         [] { return qelMainDoc::get2DGrid("g", 8, 10, 20, 1, 10); },
         0,
         0,
         false,
         {}},
        {"random cloud",
         [] { return qelMainDoc::getRandomVertices("r", 9, AABB<float>(V(-1, -1, -1), V(1, 1, 1)), 100); },
         100, 0, false,
         [](const qelMesh& m) {
             // The average of 100 random points would hardly come this close to the centre of the
             // box by chance.
             expectNear(m.getBaryCenter(), V(0, 0, 0));
             EXPECT_EQ(m.getGLProperty().getRenderMode(), qelGLProperty::RenderPoints);
             EXPECT_EQ(m.getGLProperty().getPointSize(), 2.0f);
             EXPECT_TRUE(m.getVertexData()->normals.empty());
             // The colour may differ from run to run, so the test fixes its range and only the
             // alpha exactly.
             const float* c = m.getMaterial()->getColor();
             for (int i = 0; i < 3; ++i) {
                 EXPECT_GE(c[i], 0.5f);
                 EXPECT_LE(c[i], 1.0f);
             }
             EXPECT_EQ(c[3], 1.0f);
         }},
        {"random cloud of no point",
         [] { return qelMainDoc::getRandomVertices("r", 9, AABB<float>(V(-1, -1, -1), V(1, 1, 1)), 0); },
         0,
         0,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mesh mesh(c.make());
        if (c.vertices == 0) {
            EXPECT_EQ(mesh, nullptr);
            // There is no mesh to look at, and the checks below would dereference null.
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->nbVertices(), c.vertices);
        EXPECT_EQ(mesh->nbFaces(), c.triangles);
        EXPECT_TRUE(mesh->isEnabled());
        EXPECT_TRUE(mesh->getVbo()->slot(GLModes::Vertex).isCreated());
        EXPECT_FALSE(mesh->getBBox()->isNull());
        // The point cloud has no faces and carries no normals, so the counts of normals are
        // compared for meshes with triangles.
        if (c.triangles > 0) {
            EXPECT_EQ(mesh->getVertexData()->normals.size(), c.vertices);
            EXPECT_EQ(mesh->getFaceData()->faceNormals.size(), c.triangles);
        }
        if (c.closed) {
            // The volume is signed, and triangles wound inward would make it negative.
            EXPECT_GT(mesh->getSurfaceVolume(), 0.0f) << "wound outward";
        }
        if (c.check)
            c.check(*mesh);
    }
}

TEST(qelCylinder, RadiusAccessorsAddressTheirRingsAndBuildsAppend)
{
    qelCylinder cylinder(4, 2, 1, 1, 0);
    cylinder.setTopRadius(3);
    cylinder.setBottomRadius(0.5f);
    EXPECT_EQ(cylinder.getTopRadius(), 3.0f);
    EXPECT_EQ(cylinder.getBottomRadius(), 0.5f);
    ASSERT_TRUE(cylinder.build());
    // The rings are interleaved, top vertex before bottom vertex, so indices 0 and 1 show both
    // radii at once.
    EXPECT_EQ(cylinder.getPositions()[0], V(0, 3, 0));
    EXPECT_EQ(cylinder.getPositions()[1], V(0, 0.5f, -2));
    // A second build without clear() appends. One build gives 9 vertices, two rings of 4 and one
    // cap centre, and 12 triangles, so triangle 12 is the first of the second part, with its
    // indices shifted by 9.
    ASSERT_TRUE(cylinder.build());
    ASSERT_EQ(cylinder.getPositions().size(), 18u);
    for (const T& t : cylinder.getTriangles())
        EXPECT_LT(t.getMax(), 18u);
    EXPECT_EQ(cylinder.getTriangles()[12], T(10u, 9u, 11u)) << "the second part's indices follow the first's";
    cylinder.clear();
    EXPECT_TRUE(cylinder.getPositions().empty());
}

TEST(qel2DGrid, RefusesGridsWithoutCells)
{
    // A step as large as a side leaves a single sample along it and so no cell: width 5 with step
    // 5 keeps index 0 alone. The first entry names std::tuple, which fixes the element type for
    // the braced ones.
    for (auto [w, h, d] :
         {std::tuple{0, 10, 1}, {10, 0, 1}, {10, 10, 0}, {10, 10, -2}, {5, 10, 5}, {10, 5, 5}}) {
        qel2DGrid grid(w, h, 1.0f, d);
        EXPECT_FALSE(grid.build()) << w << " x " << h << " every " << d;
    }
}

}  // namespace
