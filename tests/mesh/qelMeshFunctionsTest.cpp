/*
 * Checks the operations that work on the picked meshes of a qelMeshList: clean-up, smoothing,
 * normals, winding, holes, welding, face filters and material settings. OneMesh wraps a shape in a
 * list with its box and normals ready, a test runs an operation on that list, then reads back the
 * geometry, the return value and the update mask that tells which buffers are out of date.
 * Expected values come from shapes small enough to trace by hand, from helpers that rebuild
 * neighbours, borders and normals out of the triangles, or from the lower-level algorithms run on
 * copies of the arrays.
 */
#include "qel/mesh/qelMeshFunctions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qel/mesh/qelMeshList.h"
#include "qel/meshdata/qelMeshData.h"
#include "qel/processing/qelMeshAlgorithms.h"
#include "qel/processing/qelSmoothingAlgorithms.h"
#include "qel/render/GLModes.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "support/MeshFixtures.h"

using namespace QVD;
using qeltest::MeshFixture;
using qeltest::Tri;
using qeltest::V3;

namespace {

using F = qelMeshFunctions;
using S = qelSmoothingAlgorithms;

// A list holding the shape as one mesh (picked unless told otherwise), with
// its box and normals computed.
struct OneMesh
{
    // Must stay declared before mesh: members are initialised in declaration order, and mesh comes
    // from list.add.
    qelMeshList list;
    qelMesh* mesh;

    // The contents of the shape are assigned into the mesh's own data, so one fixture can serve
    // several OneMesh objects without an operation on one reaching the next.
    explicit OneMesh(const MeshFixture& shape, bool picked = true) : mesh(list.add(7, "mesh"))
    {
        *mesh->getVertexData() = *shape.vd;
        *mesh->getFaceData() = *shape.fd;
        mesh->computeBoundingBox();
        // Face normals come before vertex normals, which are built from them.
        mesh->computeFacesNormals(true);
        mesh->computeVerticesNormals(true);
        mesh->setPicked(picked);
    }
};

// Runs detectHoles and returns what it printed.
std::string detect(qelMeshList* list, float size, int& found)
{
    std::ostringstream out;
    // Sends std::cout into a local stream for the length of the call.
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    found = F::detectHoles(list, size);
    // The old buffer has to go back before out is destroyed, or std::cout would be left writing to
    // a dead buffer.
    std::cout.rdbuf(old);
    return out.str();
}

// A grid of n x n cells with the triangle pair of cell (i, j) removed.
MeshFixture gridWithHole(unsigned int n, unsigned int i, unsigned int j)
{
    MeshFixture m = qeltest::makeGrid(n, n);
    auto& t = m.fd->triangles;
    // Cells are stored row by row with two triangles each. Cell (2, 1) of a 5 x 5 grid starts at 2
    // * (1 * 5 + 2) = 14, so triangles 14 and 15 go. The vertices all stay.
    const std::size_t cell = 2 * (std::size_t(j) * n + i);
    t.erase(t.begin() + std::ptrdiff_t(cell), t.begin() + std::ptrdiff_t(cell) + 2);
    return m;
}

// The neighbour sets of the triangles, built here from their definition: the vertices sharing a
// triangle with each vertex, and the triangles using it.
std::vector<VertexNeighbor> neighbourSets(const std::vector<Tri>& triangles, std::size_t vertexCount)
{
    std::vector<VertexNeighbor> sets(vertexCount);
    for (unsigned int j = 0; j < triangles.size(); ++j)
        for (int k = 0; k < 3; ++k) {
            // For triangle (4, 7, 9) vertex 4 receives the face and the neighbours 7 and 9. An
            // inner edge is met once from each of its two triangles, but the set keeps the
            // neighbour once. A vertex that no triangle uses keeps empty sets.
            VertexNeighbor& corner = sets[triangles[j][k]];
            corner.faces.insert(j);
            corner.vertices.insert(triangles[j][(k + 1) % 3]);
            corner.vertices.insert(triangles[j][(k + 2) % 3]);
        }
    return sets;
}

// 1 for both ends of every edge that only one triangle uses.
std::vector<unsigned char> borderFlags(const std::vector<Tri>& triangles, std::size_t vertexCount)
{
    // The smaller index comes first in the key, so that edge 2-5 of one triangle and 5-2 of its
    // neighbour are counted together.
    std::map<std::pair<unsigned int, unsigned int>, int> uses;
    for (const Tri& t : triangles)
        for (int k = 0; k < 3; ++k)
            ++uses[std::minmax(t[k], t[(k + 1) % 3])];
    std::vector<unsigned char> flags(vertexCount, 0);
    // An edge used once has a triangle on one side only, which makes it border; inner edges reach
    // 2.
    for (const auto& [edge, count] : uses)
        if (count == 1)
            flags[edge.first] = flags[edge.second] = 1;
    return flags;
}

// The unit normal of each triangle from its corners, counter-clockwise.
std::vector<V3> faceNormalsOf(const std::vector<V3>& p, const std::vector<Tri>& triangles)
{
    std::vector<V3> normals;
    for (const Tri& t : triangles)
        normals.push_back((p[t[1]] - p[t[0]]).cross(p[t[2]] - p[t[0]]).getNormalize());
    return normals;
}

TEST(qelMeshFunctionsTest, NothingPickedChangesNothing)
{
    // The grid has a hole well within the size of 100 given to detectHoles, so an operation that
    // ignored the picked state would find something to do.
    const MeshFixture grid = gridWithHole(4, 1, 1);
    OneMesh one(grid, false);
    const auto before = one.mesh->getVertexData()->vertices;
    const auto trianglesBefore = one.mesh->getFaceData()->triangles;
    qelMeshList* l = &one.list;
    // The operations return either a count or a bool; both are brought to int, so that 0 stands
    // for nothing removed as well as for nothing done.
    const std::vector<std::function<int(qelMeshList*)>> ops = {
        [](qelMeshList* x) { return F::deleteDuplicatedVertex(x); },
        [](qelMeshList* x) { return F::deleteUnusedVertex(x); },
        [](qelMeshList* x) { return F::deleteDuplicatedAndUnusedVertices(x); },
        [](qelMeshList* x) { return F::deleteDuplicatedFace(x); },
        [](qelMeshList* x) { return F::deleteFacesBasedOnNormalAngleDeviation(x, 10, V3(0, 0, 1)); },
        [](qelMeshList* x) { return F::deleteFacesBasedOnEdgeAngleAndAdjacents(x, 10, 3); },
        [](qelMeshList* x) { return int(F::basicLaplacianSmoothing(x, 1, true)); },
        [](qelMeshList* x) { return int(F::taubinSmoothing(x, 1, 0.5f, -0.53f, true)); },
        [](qelMeshList* x) { return int(F::fujiwaraSmoothing(x, 1, 0.5f, true)); },
        [](qelMeshList* x) { return int(F::alexanderBelyaevSmoothing(x, 1, 1, 1, 30, true)); },
        [](qelMeshList* x) { return int(F::computeVerticesNormalsUsingFitPlane(x)); },
        [](qelMeshList* x) { return int(F::computeVerticesNormalsUsingAngle(x, 30)); },
        [](qelMeshList* x) { return int(F::computeVerticesNormalsUsingAngleF(x, 2, 30)); },
        [](qelMeshList* x) { return int(F::fixFaceWindingUsingSignedArea(x)); },
        [](qelMeshList* x) { return int(F::fixFaceWindingUsingVertexAndFaceNormals(x, 5)); },
        [](qelMeshList* x) { return int(F::fixWindingOrder(x)); },
        [](qelMeshList* x) { return int(F::weldNearbyVertices(x, 10)); },
        [](qelMeshList* x) { return F::detectHoles(x, 100); },
    };
    for (std::size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(ops[i](l), 0) << "operation " << i;
        // A null list is accepted and gives the same 0.
        EXPECT_EQ(ops[i](nullptr), 0) << "operation " << i;
    }
    EXPECT_EQ(one.mesh->getVertexData()->vertices, before);
    EXPECT_EQ(one.mesh->getFaceData()->triangles, trianglesBefore);
    EXPECT_FALSE(one.mesh->isBuffersUpdateNeeded());
    EXPECT_TRUE(one.mesh->getVertexData()->boundaryLoops.empty());
    // This setter returns nothing, so its effect is looked for in the material itself.
    F::setMeshMaterialAlpha(l, 0.5f);
    EXPECT_EQ(one.mesh->getMaterial()->getAlpha(), 1.0f);
}

TEST(qelMeshFunctionsTest, LaplacianKeepsTheBorderAndMovesTheInside)
{
    const MeshFixture grid = qeltest::makeNoisyGrid(6, 6, 0.5f, 3);
    OneMesh one(grid);
    one.mesh->setEnabled(true);
    const auto before = one.mesh->getVertexData()->vertices;
    // Zero passes count as nothing done and return false.
    EXPECT_FALSE(F::basicLaplacianSmoothing(&one.list, 0, true));
    ASSERT_TRUE(F::basicLaplacianSmoothing(&one.list, 1, true));
    const auto& after = one.mesh->getVertexData()->vertices;
    for (unsigned int j = 0; j <= 6; ++j) {
        for (unsigned int i = 0; i <= 6; ++i) {
            // Seven vertices to a row: (2, 3) is vertex 3 * 7 + 2 = 23.
            const unsigned int v = j * 7 + i;
            if (i == 0 || j == 0 || i == 6 || j == 6) {
                // Compared exactly, because a kept border vertex must not be touched at all, not
                // even by rounding.
                EXPECT_EQ(after[v], before[v]) << v;
                continue;
            }
            // The mean of the vertices sharing an edge with it, as they were.
            std::set<unsigned int> around;
            for (const Tri& t : grid.fd->triangles)
                for (int k = 0; k < 3; ++k)
                    if (t[k] == v) {
                        around.insert(t[(k + 1) % 3]);
                        around.insert(t[(k + 2) % 3]);
                    }
            V3 sum(0, 0, 0);
            for (unsigned int u : around)
                sum = sum + before[u];
            qeltest::expectNear(after[v], sum / float(around.size()));
        }
    }
    EXPECT_EQ(one.mesh->getUpdateMask(), 507);
    EXPECT_TRUE(one.mesh->isEnabled());
    EXPECT_EQ(one.mesh->getVertexData()->normals.size(), after.size());
    // The box has to follow the smoothed vertices, so its top is compared with the highest of
    // them.
    float top = -1;
    for (const V3& p : after)
        top = std::max(top, p.z);
    EXPECT_FLOAT_EQ(one.mesh->getBBox()->getMaxPoint().z, top);
}

TEST(qelMeshFunctionsTest, WindingRepairTurnsBackAReversedTriangle)
{
    MeshFixture grid = qeltest::makeGrid(4, 4);
    // Swapping the first and third corner reverses the winding. It happens before OneMesh computes
    // the normals, so the vertex normals around triangle 10 already include its wrong direction,
    // and the repair has to succeed in spite of that.
    std::swap(grid.fd->triangles[10][0], grid.fd->triangles[10][2]);
    OneMesh one(grid);
    ASSERT_TRUE(F::fixFaceWindingUsingVertexAndFaceNormals(&one.list, 5));
    // Equality of the index triples is stricter than equal orientation: the repair must swap the
    // same two corners back, not just produce some counter-clockwise order.
    EXPECT_EQ(one.mesh->getFaceData()->triangles, qeltest::makeGrid(4, 4).fd->triangles);
    EXPECT_EQ(one.mesh->getUpdateMask(), 507);
    for (const V3& n : one.mesh->getFaceData()->faceNormals)
        EXPECT_FLOAT_EQ(n.z, 1.0f);

    // No passes: flagged all the same.
    OneMesh none(qeltest::makeGrid(2, 2));
    EXPECT_TRUE(F::fixFaceWindingUsingVertexAndFaceNormals(&none.list, 0));
    EXPECT_TRUE(none.mesh->isBuffersUpdateNeeded());

    // A vertex without a normal direction turns nothing.
    OneMesh zero(qeltest::makeGrid(2, 2));
    // Vertex 4 is the centre of the 3 x 3 vertices. With a zero normal there is no direction to
    // compare its triangles with, and they must keep their winding instead of being turned on a
    // meaningless result.
    zero.mesh->getVertexData()->normals[4] = V3(0, 0, 0);
    const auto triangles = zero.mesh->getFaceData()->triangles;
    for (int pass = 1; pass <= 2; ++pass) {
        EXPECT_TRUE(F::fixFaceWindingUsingVertexAndFaceNormals(&zero.list, pass));
        EXPECT_EQ(zero.mesh->getFaceData()->triangles, triangles) << pass;
    }

    // Normal arrays that do not fit the mesh: left as it is.
    OneMesh odd(grid);
    // One normal fewer than vertices. The function has to notice this before it looks normals up
    // by vertex index, and reports it with false and no update flag, unlike the run with zero
    // passes above.
    odd.mesh->getVertexData()->normals.pop_back();
    const auto oddTriangles = odd.mesh->getFaceData()->triangles;
    EXPECT_FALSE(F::fixFaceWindingUsingVertexAndFaceNormals(&odd.list, 5));
    EXPECT_EQ(odd.mesh->getFaceData()->triangles, oddTriangles);
    EXPECT_FALSE(odd.mesh->isBuffersUpdateNeeded());
}

TEST(qelMeshFunctionsTest, HolesAreTheSmallLoops)
{
    struct Case
    {
        float size;
        int stored;
    };
    // The hole at cell (2, 1) of a 5 x 5 grid: its box diagonal is sqrt(2).
    for (const Case& c : {Case{1.5f, 1}, Case{1.4f, 0}, Case{100.0f, 1}}) {
        OneMesh one(gridWithHole(5, 2, 1));
        int found = 0;
        EXPECT_EQ(detect(&one.list, c.size, found), "Removed duplicates: 0\n");
        EXPECT_EQ(found, c.stored) << c.size;
        const auto& loops = one.mesh->getVertexData()->boundaryLoops;
        ASSERT_EQ(loops.size(), std::size_t(c.stored));
        if (c.stored == 0)
            continue;
        // From vertex 8 (2, 1), against the windings of the triangles
        // around the hole (which run 9 -> 8 -> 14 -> 15): 8, 9, 15, 14.
        const std::vector<V3> expected = {V3(2, 1, 0), V3(3, 1, 0), V3(3, 2, 0), V3(2, 2, 0)};
        EXPECT_EQ(loops[0], expected);
        // Loops are stored beside the geometry and no vertex was merged, so the buffers are still
        // right.
        EXPECT_FALSE(one.mesh->isBuffersUpdateNeeded());
    }
    // Twice: the same holes appended again.
    OneMesh twice(gridWithHole(5, 2, 1));
    int found = 0;
    // Loops from an earlier call are not cleared, so a caller that wants a fresh result has to
    // empty boundaryLoops first.
    detect(&twice.list, 10, found);
    detect(&twice.list, 10, found);
    EXPECT_EQ(twice.mesh->getVertexData()->boundaryLoops.size(), 2u);
    // A closed mesh has no border.
    OneMesh cube(qeltest::makeCube(1));
    // The printed 0 also shows that the cube's faces share their corners; found still holds 1 from
    // the grid above and must be set to 0.
    EXPECT_EQ(detect(&cube.list, 10, found), "Removed duplicates: 0\n");
    EXPECT_EQ(found, 0);
}

TEST(qelMeshFunctionsTest, HolesOfASoupAreFoundAfterMerging)
{
    // Every triangle with its own three vertices, as an STL file gives them.
    const MeshFixture grid = gridWithHole(5, 2, 1);
    MeshFixture soup;
    for (const Tri& t : grid.fd->triangles) {
        // Taken before the three pushes, so that it is the index of the first of them.
        const unsigned int base = unsigned(soup.vd->vertices.size());
        for (int k = 0; k < 3; ++k)
            soup.vd->vertices.push_back(grid.vd->vertices[t[k]]);
        soup.fd->triangles.emplace_back(base, base + 1, base + 2);
    }
    // While no vertex is shared, every edge belongs to a single triangle and each triangle would
    // be a loop of its own. Merging equal positions first is what leaves the real hole.
    OneMesh one(soup);
    int found = 0;
    const std::string printed = detect(&one.list, 10, found);
    // 50 - 2 = 48 triangles give 144 vertices. They merge to the 6 x 6 = 36 of the grid, since the
    // corners of the hole are still used by the cells around it, and 108 are reported as removed.
    EXPECT_EQ(printed, "Removed duplicates: " + std::to_string(soup.vd->vertices.size() - 36) + "\n");
    EXPECT_EQ(found, 1);
    EXPECT_EQ(one.mesh->nbVertices(), 36u);
    // The buffers hold the old numbering.
    EXPECT_EQ(one.mesh->getUpdateMask(), 507);
}

TEST(qelMeshFunctionsTest, ALongBorderIsWalkedWithoutRecursion)
{
    // A strip of 1997 x 1 cells: its border has 3996 vertices, as that of a
    // 1000 x 1000-vertex grid; an unused far vertex makes the mesh box
    // larger than the border's.
    MeshFixture grid = qeltest::makeGrid(1997, 1);
    // Without this vertex the border would span the whole mesh box and be passed over as the outer
    // edge, leaving nothing to check.
    grid.vd->vertices.emplace_back(5000.0f, 5000.0f, 0.0f);
    OneMesh one(grid);
    int found = 0;
    // The limit lies far above the strip's diagonal of about 1997, so size is no reason to drop
    // the loop.
    detect(&one.list, 1e6f, found);
    ASSERT_EQ(found, 1);
    const auto& loop = one.mesh->getVertexData()->boundaryLoops[0];
    ASSERT_EQ(loop.size(), 3996u);
    EXPECT_EQ(loop[0], V3(0, 0, 0));
    EXPECT_EQ(loop[1], V3(0, 1, 0));  // against the counter-clockwise windings
    EXPECT_EQ(loop[2], V3(1, 1, 0));
}

TEST(qelMeshFunctionsTest, TangledBordersGiveEachLoopOnce)
{
    // Two triangles meeting at one vertex: a border vertex with four border
    // edges. Each triangle's border is one loop.
    MeshFixture bow;
    // Vertex 0 is the shared tip. The edges 0-1, 0-2, 0-3 and 0-4 all end there, so a walk
    // arriving at it has more than one way to go on and must not cross into the other triangle.
    for (const V3& p : {V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0), V3(-1, 0, 0), V3(0, -1, 0)})
        bow.vd->vertices.push_back(p);
    bow.fd->triangles = {Tri(0, 1, 2), Tri(0, 3, 4)};
    // Widens the mesh box, so that neither loop can be mistaken for the outer edge.
    bow.vd->vertices.emplace_back(10.0f, 10.0f, 0.0f);
    OneMesh one(bow);
    int found = 0;
    detect(&one.list, 100, found);
    ASSERT_EQ(found, 2);
    const auto& loops = one.mesh->getVertexData()->boundaryLoops;
    // Against the winding, Tri(0, 1, 2) is walked as 0, 2, 1, which gives (0, 0), (0, 1), (1, 0).
    // The second loop starts again at vertex 0, so a vertex may belong to more than one loop.
    EXPECT_EQ(loops[0], (std::vector<V3>{V3(0, 0, 0), V3(0, 1, 0), V3(1, 0, 0)}));
    EXPECT_EQ(loops[1], (std::vector<V3>{V3(0, 0, 0), V3(0, -1, 0), V3(-1, 0, 0)}));
}

TEST(qelMeshFunctionsTest, MaterialSettersTouchOnlyTheirColour)
{
    OneMesh one(qeltest::makeGrid(1, 1));
    qelMaterial& m = *one.mesh->getMaterial();
    // The colour set next carries alpha 0, which must not replace this value: the colour setters
    // write red, green and blue and leave transparency to setMeshMaterialAlpha.
    const float alpha = m.getAmbientColor()[3];
    F::setMeshMaterialAmbient(&one.list, Color4<float>(0.1f, 0.2f, 0.3f, 0.0f), true);
    EXPECT_EQ(m.getAmbientColor()[0], 0.1f);
    EXPECT_EQ(m.getAmbientColor()[3], alpha);
    // The last argument picks the side of the surface: true is the front, as for the ambient
    // colour above, and false the back.
    F::setMeshMaterialSpecular(&one.list, Color4<float>(0.4f, 0.5f, 0.6f, 0.0f), false);
    EXPECT_EQ(m.getBackSpecularColor()[2], 0.6f);
    F::setMeshMaterialShininess(&one.list, 17.0f, false);
    EXPECT_EQ(m.getBackShininess(), 17.0f);
    struct Case
    {
        float alpha;
        bool blending;
    };
    // Blending is switched on below 1 and off again at 1. The opaque row stands in the middle to
    // show both changes, and the final 0.99 is the value the material must still have further
    // down.
    for (const Case& c : {Case{0.5f, true}, Case{1.0f, false}, Case{0.99f, true}}) {
        F::setMeshMaterialAlpha(&one.list, c.alpha);
        EXPECT_EQ(one.mesh->getGLProperty().isAlphaBlendingEnabled(), c.blending) << c.alpha;
        EXPECT_EQ(m.getAlpha(), c.alpha);
        EXPECT_EQ(m.getBackDiffuseColor()[3], c.alpha);
    }
    // Per-vertex colours take the alpha themselves.
    one.mesh->getVertexData()->colors.assign(4, Color4<float>(1, 0, 0, 1));
    m.setPerVertexColorEnabled();
    // With per-vertex colours on, the alpha goes into the colour array and the material keeps its
    // 0.99.
    F::setMeshMaterialAlpha(&one.list, 0.25f);
    EXPECT_EQ(one.mesh->getVertexData()->colors[3].a, 0.25f);
    EXPECT_EQ(m.getAlpha(), 0.99f);
    // A direction of length 1e-8 is too short to define an angle, so no face is judged by it and
    // the count is 0.
    EXPECT_FALSE(F::deleteFacesBasedOnNormalAngleDeviation(&one.list, 10, V3(0, 1e-8f, 0)));
}

TEST(qelMeshFunctionsTest, CleanUpCountsWhatItRemoved)
{
    // The grid has 6 vertices and 4 triangles; the lines below add vertices 6 and 7 and triangle
    // 4.
    MeshFixture m = qeltest::makeGrid(2, 1);
    m.vd->vertices.push_back(m.vd->vertices[0]);    // a duplicate, unused
    m.vd->vertices.emplace_back(9.0f, 9.0f, 9.0f);  // unused
    m.fd->triangles.push_back(m.fd->triangles[0]);  // a repeated triangle
    struct Case
    {
        const char* name;
        int (*run)(qelMeshList*);
        int removed;
    };
    // Merging finds the copy of vertex 0 and leaves the lone vertex 7. The unused search finds
    // both 6 and 7. The combined call gives 2 and not 3, because vertex 6 is a duplicate and
    // unused at once but can be removed just once.
    const Case cases[] = {
        {"duplicated vertices", F::deleteDuplicatedVertex, 1},
        {"unused vertices", F::deleteUnusedVertex, 2},
        {"both", F::deleteDuplicatedAndUnusedVertices, 2},
        {"duplicated faces", F::deleteDuplicatedFace, 1},
    };
    for (const Case& c : cases) {
        OneMesh one(m);
        EXPECT_EQ(c.run(&one.list), c.removed) << c.name;
        EXPECT_EQ(one.mesh->getUpdateMask(), 507) << c.name;
        // A second run on the cleaned mesh must find nothing, which shows that the first removed
        // everything it was after.
        EXPECT_EQ(c.run(&one.list), 0) << c.name;
    }
}

TEST(qelMeshFunctionsTest, SmoothingsOfAPickedMeshPrepareTheirNeighboursAndKeepTheBorderWhenAsked)
{
    using Oracle =
        std::function<void(std::vector<V3>&, const std::vector<Tri>&, const std::vector<VertexNeighbor>&,
                           const std::vector<unsigned char>&, std::vector<V3>&, bool)>;
    struct Case
    {
        // run goes through the mesh list, as a caller would; pass calls the algorithm underneath
        // with neighbours and border flags built in this test. Agreement means that the list
        // function prepared the same inputs.
        const char* name;
        std::function<bool(qelMeshList*, int, bool)> run;
        // One pass of the method on arrays prepared here.
        Oracle pass;
    };
    // The strengths and angles are written twice, once in run and once in pass, and have to be
    // changed together. Each pass lambda takes the full set of arrays and uses those its algorithm
    // needs, so that one signature fits all four.
    const Case cases[] = {
        {"Laplacian", [](qelMeshList* l, int n, bool keep) { return F::basicLaplacianSmoothing(l, n, keep); },
         [](auto& p, const auto& t, const auto& sets, const auto& flags, auto&, bool keep) {
             S::basicLaplacianSmoothing(p, t, sets, flags, keep);
         }},
        {"Taubin",
         [](qelMeshList* l, int n, bool keep) { return F::taubinSmoothing(l, n, 0.5f, -0.53f, keep); },
         [](auto& p, const auto&, const auto& sets, const auto& flags, auto&, bool keep) {
             S::taubinSmoothing(sets, flags, p, 0.5f, -0.53f, keep);
         }},
        {"Fujiwara", [](qelMeshList* l, int n, bool keep) { return F::fujiwaraSmoothing(l, n, 0.4f, keep); },
         [](auto& p, const auto& t, const auto&, const auto& flags, auto&, bool keep) {
             S::fujiwaraSmoothing(t, flags, p, 0.4f, keep);
         }},
        {"Alexander-Belyaev",
         [](qelMeshList* l, int n, bool keep) {
             return F::alexanderBelyaevSmoothing(l, n, 2, 1, 30.0f, keep);
         },
         [](auto& p, const auto& t, const auto& sets, const auto& flags, auto& faceNormals, bool keep) {
             S::alexanderBelyaevSmoothing(t, sets, flags, p, faceNormals, 2, 1, 30.0f, keep);
         }},
    };
    const MeshFixture grid = qeltest::makeNoisyGrid(6, 6, 0.5f, 3);
    const std::vector<Tri>& triangles = grid.fd->triangles;
    const std::size_t count = grid.vd->vertices.size();
    const std::vector<unsigned char> border = borderFlags(triangles, count);
    for (const Case& c : cases) {
        for (bool keep : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (keep ? ", border kept" : ", border free"));
            OneMesh one(grid);
            one.mesh->setEnabled(true);
            const std::vector<V3> before = one.mesh->getVertexData()->vertices;
            // The zero-pass call runs on the same mesh as the real one, so it must leave both
            // positions and update flag untouched.
            EXPECT_FALSE(c.run(&one.list, 0, keep));
            EXPECT_EQ(one.mesh->getVertexData()->vertices, before);
            EXPECT_FALSE(one.mesh->isBuffersUpdateNeeded());

            std::vector<V3> expected = before;
            // A copy, because the last method takes the face normals by reference and could change
            // them.
            std::vector<V3> faceNormals = one.mesh->getFaceData()->faceNormals;
            // With a free border the flags are passed empty, so the algorithm must not read them
            // when keep is false.
            c.pass(expected, triangles, neighbourSets(triangles, count),
                   keep ? border : std::vector<unsigned char>(), faceNormals, keep);
            ASSERT_TRUE(c.run(&one.list, 1, keep));
            const std::vector<V3>& after = one.mesh->getVertexData()->vertices;
            ASSERT_EQ(after.size(), count);
            bool borderMoved = false;
            for (std::size_t v = 0; v < count; ++v) {
                qeltest::expectNear(after[v], expected[v]);
                // Collects whether any border vertex moved by comparing exactly. When the border
                // is kept not one may differ; when it is free at least one has to, which shows
                // that the argument reaches the algorithm.
                borderMoved = borderMoved || (border[v] && !(after[v] == before[v]));
            }
            EXPECT_EQ(borderMoved, !keep);
            EXPECT_NE(after, before);
            // Box, normals and every buffer follow the new positions.
            float top = -1;
            for (const V3& p : after)
                top = std::max(top, p.z);
            EXPECT_FLOAT_EQ(one.mesh->getBBox()->getMaxPoint().z, top);
            // Rebuilt from the moved corners, so normals left over from before the smoothing would
            // show up here.
            const std::vector<V3> normals = faceNormalsOf(after, triangles);
            for (std::size_t j = 0; j < triangles.size(); ++j)
                qeltest::expectNear(one.mesh->getFaceData()->faceNormals[j], normals[j], 1e-4f);
            EXPECT_EQ(one.mesh->getVertexData()->normals.size(), count);
            EXPECT_EQ(one.mesh->getUpdateMask(), GLModes::AllBuffers);
            EXPECT_TRUE(one.mesh->isEnabled());
        }
    }
}

TEST(qelMeshFunctionsTest, NormalOperationsRewriteOnlyTheNormalsOfAPickedMesh)
{
    // A plane tilted about the y axis, with vertex and face normals off its true normal.
    MeshFixture plane = qeltest::makeGrid(4, 4);
    for (V3& p : plane.vd->vertices)
        p.z = 0.5f * p.x;
    // The plane z = 0.5x rises along x, so its upward normal leans back: (-0.5, 0, 1), scaled to
    // length 1.
    const V3 up = V3(-0.5f, 0.0f, 1.0f).getNormalize();
    const std::vector<Tri>& triangles = plane.fd->triangles;
    const std::size_t count = plane.vd->vertices.size();
    // Starts from the true normal, shakes each component and scales back to unit length. Different
    // seeds give the vertex and the face normals different errors.
    const auto askew = [&](std::size_t n, unsigned int seed) {
        std::vector<V3> normals(n, up);
        qeltest::jitter(normals, 0.6f, seed);
        for (V3& v : normals)
            v.normalize();
        return normals;
    };
    // The algorithms underneath take the cosine of the limit, while the list functions take
    // degrees. 0.017453292 is pi / 180, so the limits become 0.5 and about 0.866.
    const float cos60 = std::cos(60.0f * 0.017453292f), cos30 = std::cos(30.0f * 0.017453292f);

    {
        SCOPED_TRACE("fit plane");
        OneMesh one(plane);
        // The old normals are overwritten with a direction far from the true one, so a function
        // that left them alone would fail.
        one.mesh->getVertexData()->normals.assign(count, V3(1, 0, 0));
        ASSERT_TRUE(F::computeVerticesNormalsUsingFitPlane(&one.list));
        // A plane fitted through points has no front or back, so a normal pointing either way
        // passes: the absolute value of the dot product must be 1.
        for (const V3& n : one.mesh->getVertexData()->normals)
            EXPECT_NEAR(std::fabs(n.dot(up)), 1.0f, 1e-4f);
        // Positions and triangles have not changed, so the normals are the one buffer to send
        // again.
        EXPECT_EQ(one.mesh->getUpdateMask(), GLModes::NormalBit);
        EXPECT_EQ(one.mesh->getVertexData()->vertices, plane.vd->vertices);
    }
    {
        SCOPED_TRACE("angle");
        OneMesh one(plane);
        one.mesh->getVertexData()->normals = askew(count, 5);
        std::vector<V3> expected = one.mesh->getVertexData()->normals;
        const std::vector<VertexNeighbor> sets = neighbourSets(triangles, count);
        // The list function takes no pass count; the result has to match twenty passes, each
        // starting from the normals the last one left.
        for (int pass = 0; pass < 20; ++pass)
            qelMeshData::computeVerticesNormalsUsingAngle(cos60, sets, expected);
        ASSERT_TRUE(F::computeVerticesNormalsUsingAngle(&one.list, 60.0f));
        for (std::size_t v = 0; v < count; ++v)
            qeltest::expectNear(one.mesh->getVertexData()->normals[v], expected[v]);
        EXPECT_EQ(one.mesh->getUpdateMask(), GLModes::NormalBit);
    }
    {
        SCOPED_TRACE("face normals by angle");
        OneMesh one(plane);
        one.mesh->setEnabled(true);
        one.mesh->getFaceData()->faceNormals = askew(triangles.size(), 9);
        std::vector<V3> expected = one.mesh->getFaceData()->faceNormals;
        const std::vector<VertexNeighbor> sets = neighbourSets(triangles, count);
        for (int pass = 0; pass < 3; ++pass)
            S::computeFaceNormalByAngleThreshold(triangles, sets, expected, cos30);
        // A second mesh is given the expected face normals and derives its vertex normals from
        // them. The tested function must arrive at the same vertex normals from its own filtered
        // faces, and they are compared exactly.
        OneMesh copy(plane);
        copy.mesh->getFaceData()->faceNormals = expected;
        copy.mesh->recomputeVerticesNormals(true);
        ASSERT_TRUE(F::computeVerticesNormalsUsingAngleF(&one.list, 3, 30.0f));
        for (std::size_t j = 0; j < triangles.size(); ++j)
            qeltest::expectNear(one.mesh->getFaceData()->faceNormals[j], expected[j]);
        EXPECT_EQ(one.mesh->getVertexData()->normals, copy.mesh->getVertexData()->normals);
        EXPECT_EQ(one.mesh->getUpdateMask(), GLModes::NormalBit);
        EXPECT_TRUE(one.mesh->isEnabled());
        EXPECT_EQ(one.mesh->getVertexData()->vertices, plane.vd->vertices);
    }
}

TEST(qelMeshFunctionsTest, WindingRepairsTurnReversedTrianglesOfAPickedMeshBack)
{
    const std::vector<Tri> straight = qeltest::makeGrid(3, 3).fd->triangles;
    MeshFixture grid = qeltest::makeGrid(3, 3);
    // One swap of two corners reverses a triangle; 4 and 11 lie in different cells of the
    // 18-triangle grid.
    for (std::size_t j : {4u, 11u})
        std::swap(grid.fd->triangles[j][0], grid.fd->triangles[j][2]);
    // Judges the winding from the corner positions, with -1 for counter-clockwise, so it does not
    // depend on normals that might be stale.
    const auto allCounterClockwise = [](const qelMesh& mesh) {
        const auto& p = mesh.getVertexData()->vertices;
        for (const Tri& t : mesh.getFaceData()->triangles)
            if (qelMeshAlgorithms::getWindingOrder(p[t[0]], p[t[1]], p[t[2]]) != -1)
                return false;
        return true;
    };
    struct Repair
    {
        const char* name;
        bool (*run)(qelMeshList*);
    };
    for (const Repair& c : {Repair{"signed area", F::fixFaceWindingUsingSignedArea},
                            Repair{"winding order", F::fixWindingOrder}}) {
        SCOPED_TRACE(c.name);
        OneMesh one(grid);
        one.mesh->setEnabled(true);
        // Makes sure that the mesh is wrong to begin with, or the check after the repair would
        // prove nothing.
        ASSERT_FALSE(allCounterClockwise(*one.mesh));
        ASSERT_TRUE(c.run(&one.list));
        EXPECT_TRUE(allCounterClockwise(*one.mesh));
        // Both kinds of normals were computed while two triangles faced down, so all of them
        // pointing to +z shows that they were computed again after the repair.
        for (const V3& n : one.mesh->getFaceData()->faceNormals)
            qeltest::expectNear(n, V3(0, 0, 1));
        for (const V3& n : one.mesh->getVertexData()->normals)
            qeltest::expectNear(n, V3(0, 0, 1));
        EXPECT_EQ(one.mesh->getUpdateMask(), GLModes::AllBuffers);
        EXPECT_TRUE(one.mesh->isEnabled());

        // A mesh that needs no repair is left as it is, but reported and flagged all the same.
        OneMesh fine(qeltest::makeGrid(3, 3));
        EXPECT_TRUE(c.run(&fine.list));
        EXPECT_EQ(fine.mesh->getFaceData()->triangles, straight);
        EXPECT_EQ(fine.mesh->getUpdateMask(), GLModes::AllBuffers);
    }
}

TEST(qelMeshFunctionsTest, WeldingMergesTheEndsOfAShortEdgeOfAPickedMesh)
{
    // Vertex 5, (1, 1), moved next to vertex 6, (2, 1): the edge between them is 0.001 long.
    MeshFixture grid = qeltest::makeGrid(3, 3);
    // Four vertices to a row: vertex 5 is at (1, 1) and vertex 6 at (2, 1). The gap is 2 - 1.999 =
    // 0.001, while every other edge is still close to 1 or longer.
    grid.vd->vertices[5] = V3(1.999f, 1.0f, 0.0f);
    {
        // Below the distance nothing welds, but the mesh is rewritten and flagged all the same.
        OneMesh apart(grid);
        // 0.0001 is less than the gap of 0.001, so the counts stay at 16 vertices and 3 * 3 * 2 =
        // 18 triangles.
        EXPECT_TRUE(F::weldNearbyVertices(&apart.list, 1e-4f));
        EXPECT_EQ(apart.mesh->nbVertices(), 16u);
        EXPECT_EQ(apart.mesh->nbFaces(), 18u);
        EXPECT_EQ(apart.mesh->getUpdateMask(), GLModes::AllBuffers);
    }
    OneMesh one(grid);
    one.mesh->setEnabled(true);
    // 0.01 is more than the gap but far less than any other edge, so exactly one pair merges and
    // 16 vertices become 15.
    ASSERT_TRUE(F::weldNearbyVertices(&one.list, 0.01f));
    EXPECT_EQ(one.mesh->nbVertices(), 15u);
    EXPECT_EQ(one.mesh->nbFaces(), 16u) << "the two triangles along the edge collapse";
    // The normal arrays must shrink with the mesh, because they are looked up by the same indices
    // as the faces and vertices.
    EXPECT_EQ(one.mesh->getFaceData()->faceNormals.size(), 16u);
    EXPECT_EQ(one.mesh->getVertexData()->normals.size(), 15u);
    EXPECT_EQ(one.mesh->getUpdateMask(), GLModes::AllBuffers);
    EXPECT_TRUE(one.mesh->isEnabled());
}

TEST(qelMeshFunctionsTest, FaceFiltersDeleteWhatTheySelectFromAPickedMesh)
{
    // A flat 2 x 2 grid (8 right triangles facing +z), a triangle standing upright in the XZ plane
    // and a far needle whose corners no other triangle uses.
    MeshFixture scene = qeltest::makeGrid(2, 2);
    auto& p = scene.vd->vertices;
    auto& t = scene.fd->triangles;
    // The vertex count before the insertion is the index of the first new corner, here 9; the
    // needle starts at 12 in the same way.
    const unsigned int upright = unsigned(p.size());
    p.insert(p.end(), {V3(0, 0, 1), V3(1, 0, 1), V3(0, 0, 2)});
    t.emplace_back(upright, upright + 1, upright + 2);
    const unsigned int needle = unsigned(p.size());
    p.insert(p.end(), {V3(5, 0, 0), V3(6, 0, 0), V3(5.5f, 0.01f, 0)});
    t.emplace_back(needle, needle + 1, needle + 2);

    struct Case
    {
        const char* name;
        std::function<int(qelMeshList*)> run;
        int removed;
        // A corner of a triangle that must be gone, or -1.
        int gone;
    };
    // The upright triangle's normal is at 90 degrees to +z: a limit of 60 removes it and a limit
    // of 90 keeps it, while a limit of 0 removes even the faces looking straight along +z. The
    // needle's base corners measure about 1.1 degrees, below 10. The other nine triangles have
    // corners of 45 degrees, so a limit of 50 takes all ten. An adjacency of 0 leaves that test
    // out.
    const Case cases[] = {
        {"upright from above, 60 degrees",
         [](qelMeshList* l) { return F::deleteFacesBasedOnNormalAngleDeviation(l, 60, V3(0, 0, 1)); }, 1,
         int(upright + 2)},
        {"everything at 0 degrees",
         [](qelMeshList* l) { return F::deleteFacesBasedOnNormalAngleDeviation(l, 0, V3(0, 0, 1)); }, 10, -1},
        {"nothing at 90 degrees",
         [](qelMeshList* l) { return F::deleteFacesBasedOnNormalAngleDeviation(l, 90, V3(0, 0, 1)); }, 0, -1},
        {"the needle's sharp corners",
         [](qelMeshList* l) { return F::deleteFacesBasedOnEdgeAngleAndAdjacents(l, 10, 0); }, 1,
         int(needle + 2)},
        {"right angles at 50 degrees",
         [](qelMeshList* l) { return F::deleteFacesBasedOnEdgeAngleAndAdjacents(l, 50, 0); }, 10, -1},
        // Beyond 90 degrees the angle test is off (at exactly 90 its cosine is a hair above 0).
        {"corners used fewer than 4 times",
         [](qelMeshList* l) { return F::deleteFacesBasedOnEdgeAngleAndAdjacents(l, 120, 4); }, 2,
         int(needle + 2)},
        {"no angle and no adjacency",
         [](qelMeshList* l) { return F::deleteFacesBasedOnEdgeAngleAndAdjacents(l, 120, 0); }, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the full scene of ten triangles, so the removed counts do not
        // depend on the order of the rows.
        OneMesh one(scene);
        one.mesh->setEnabled(true);
        // Looked up by position, because deleting vertices renumbers the ones that remain.
        const V3 corner = c.gone >= 0 ? p[std::size_t(c.gone)] : V3();
        EXPECT_EQ(c.run(&one.list), c.removed);
        EXPECT_EQ(one.mesh->nbFaces(), t.size() - std::size_t(c.removed));
        // Unlike welding and the winding repairs, a filter that removes nothing leaves the mesh
        // unflagged.
        EXPECT_EQ(one.mesh->isBuffersUpdateNeeded(), c.removed > 0);
        if (c.removed > 0) {
            EXPECT_EQ(one.mesh->getUpdateMask(), GLModes::AllBuffers);
        }
        EXPECT_TRUE(one.mesh->isEnabled());
        // The corners of a deleted triangle that nothing else uses must go as well. The chosen
        // corner, (0, 0, 2) or (5.5, 0.01, 0), belongs to that one triangle, so finding it would
        // mean that an orphan was left behind.
        for (const V3& q : one.mesh->getVertexData()->vertices) {
            EXPECT_FALSE(c.gone >= 0 && q == corner);
        }
    }
}

}  // namespace
