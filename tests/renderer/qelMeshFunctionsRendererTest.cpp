/*
 * Runs the mesh operations through a renderer and checks that they act on the picked meshes of
 * that renderer's document. One test uses a small hand-counted mesh. The other walks a table of
 * operations and runs each twice, once on a view and once on a bare mesh list, both filled by the
 * same shape builder. Snapshots of the meshes are then compared: the picked mesh must match the
 * one in the list, and the unpicked one must match a mesh no operation has touched. A null view
 * must give a zero result.
 */
#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshFunctions.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelMaterial.h"
#include "qel/renderer/qelGLRenderer.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

using namespace QVD;
using qeltest::MeshFixture;
using qeltest::Tri;
using qeltest::V3;

namespace {

using F = qelMeshFunctions;

// A concrete renderer whose overridden hooks are all empty, so an operation that makes the context
// current or reports a change through them has no effect here. The tests need it only for the
// document it carries.
class View : public qelGLRenderer
{
public:
    View() : qelGLRenderer(0, "view", 10, 10) {}
    void glUpdate() override {}
    void glMakeCurrent() override {}
    void onMeshPicked(bool) override {}
    void onPointsWidgetChanged() override {}
    void onLinesWidgetChanged() override {}
    void onAnglesWidgetChanged() override {}
    void onNotesWidgetChanged() override {}
};

// A mesh in which every operation finds work: a 5 x 5 grid with noisy heights and a hole, one
// reversed triangle, a repeated triangle, a vertex close to its neighbour and an unused copy of a
// vertex.
MeshFixture busyShape()
{
    MeshFixture m = qeltest::makeNoisyGrid(5, 5, 0.4f, 11);
    auto& t = m.fd->triangles;
    // With two triangles per cell and five cells per row, cell (2, 2) starts at 2 * (2 * 5 + 2) =
    // 24. The end of the erased range is exclusive, so triangles 24 and 25 go.
    t.erase(t.begin() + 24, t.begin() + 26);  // cell (2, 2)
    // Indices 7 here and 3 below lie before the erased range, so the erase does not shift them.
    // Exchanging two corners reverses the winding but keeps the same vertices.
    std::swap(t[7][0], t[7][2]);
    t.push_back(t[3]);
    // The gap of 0.05 is below the 0.1 that the welding row passes, so that row has a pair to
    // merge, while the two positions still differ.
    m.vd->vertices[8] = m.vd->vertices[9] - V3(0.05f, 0.0f, 0.0f);
    // No triangle refers to the appended index, so this vertex counts both as a duplicate of
    // vertex 0 and as unused.
    m.vd->vertices.push_back(m.vd->vertices[0]);
    return m;
}

// Adds a busy shape to the list and returns the mesh for later inspection. Separate calls must
// produce identical meshes, because snapshots from different calls are compared with each other.
qelMesh* addShape(qelMeshList& list, unsigned int id, bool picked)
{
    // The fixture is local, so its contents are assigned into the mesh's own data objects below
    // rather than shared with them.
    const MeshFixture shape = busyShape();
    qelMesh* mesh = list.add(id, "busy");
    *mesh->getVertexData() = *shape.vd;
    *mesh->getFaceData() = *shape.fd;
    // The box and normals are derived from the geometry, so they have to follow the copy. They
    // also belong in the starting state, where a later change to a normal shows up in a snapshot.
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->setPicked(picked);
    return mesh;
}

// What the operations change on a mesh.
struct State
{
    // These are copies, so a snapshot keeps its values when the mesh is modified afterwards.
    std::vector<V3> vertices, normals, faceNormals;
    std::vector<Tri> triangles;
    std::vector<std::vector<V3>> loops;
    std::vector<float> material;
    bool blending;
    int mask;
    bool flagged;

    // The mesh must have vertex data, face data and a material, since all three are dereferenced
    // unchecked.
    explicit State(const qelMesh& mesh)
        : vertices(mesh.getVertexData()->vertices), normals(mesh.getVertexData()->normals),
          faceNormals(mesh.getFaceData()->faceNormals), triangles(mesh.getFaceData()->triangles),
          loops(mesh.getVertexData()->boundaryLoops), blending(mesh.getGLProperty().isAlphaBlendingEnabled()),
          mask(mesh.getUpdateMask()), flagged(mesh.isBuffersUpdateNeeded())
    {
        // Flattens the material into one vector in a fixed order: eight colours of four floats,
        // then two shininess values, 34 floats in all. Front and back are both kept, so a change
        // to the wrong side is noticed.
        const qelMaterial& m = *mesh.getMaterial();
        for (const float* colour : {m.getAmbientColor(), m.getDiffuseColor(), m.getSpecularColor(),
                                    m.getEmissionColor(), m.getBackAmbientColor(), m.getBackDiffuseColor(),
                                    m.getBackSpecularColor(), m.getBackEmissionColor()})
            material.insert(material.end(), colour, colour + 4);
        material.push_back(m.getShininess());
        material.push_back(m.getBackShininess());
    }
    // Vectors compare element by element, so the same triangles in another order count as
    // different. The update mask and the buffer flag take part too, which means both routes must
    // also request the same refresh.
    bool operator==(const State& o) const
    {
        return vertices == o.vertices && normals == o.normals && faceNormals == o.faceNormals &&
               triangles == o.triangles && loops == o.loops && material == o.material &&
               blending == o.blending && mask == o.mask && flagged == o.flagged;
    }
};

TEST(qelMeshFunctionsOnAView, ActOnThePickedMeshesOfItsDocumentAndOnNothingWithoutAView)
{
    View view;
    // The picked mesh is added first, so it is expected at index 0 and the unpicked one at index
    // 1.
    for (bool picked : {true, false}) {
        auto* mesh = new qelMesh(picked ? 1 : 2, "twice");
        // Two triangles over the same three positions, the second with its own copies.
        mesh->getVertexData()->vertices = {Vector3<float>(0, 0, 0), Vector3<float>(1, 0, 0),
                                           Vector3<float>(0, 1, 0), Vector3<float>(0, 0, 0),
                                           Vector3<float>(1, 0, 0), Vector3<float>(0, 1, 0)};
        // Each triangle uses its own three vertices, so all six are referenced before the call.
        mesh->getFaceData()->triangles = {qelFaceIndices3<unsigned int>(0u, 1u, 2u),
                                          qelFaceIndices3<unsigned int>(3u, 4u, 5u)};
        mesh->setPicked(picked);
        view.getMainDoc()->getMeshes()->add(mesh);
    }
    // A typed null pointer selects the renderer overload; a bare nullptr would fit the mesh list
    // overload equally well.
    const qelGLRenderer* none = nullptr;
    EXPECT_EQ(qelMeshFunctions::deleteDuplicatedVertex(none), 0);
    EXPECT_FALSE(qelMeshFunctions::weldNearbyVertices(none, 1.0f));
    // Six vertices share three positions, so 6 - 3 = 3 are removed from the picked mesh. Counting
    // the unpicked mesh as well would give 6.
    EXPECT_EQ(qelMeshFunctions::deleteDuplicatedVertex(&view), 3);
    EXPECT_EQ(view.getMeshList()[0]->getVertexData()->vertices.size(), 3u);
    EXPECT_EQ(view.getMeshList()[1]->getVertexData()->vertices.size(), 6u) << "not picked";
}

TEST(qelMeshFunctionsOnAView, EachOperationDoesToThePickedMeshOfTheDocumentWhatItDoesOnAList)
{
    const Color4<float> colour(0.2f, 0.4f, 0.6f, 0.8f);
    const V3 up(0, 0, 1);
    // One row of the table: the same operation with the same arguments for both overloads. Results
    // are widened to double so that counts and booleans fit one signature.
    struct Op
    {
        const char* name;
        std::function<double(const qelGLRenderer*)> onView;
        std::function<double(qelMeshList*)> onList;
    };
    // The material rows use the comma operator to drop the setter's result and yield 0.0, so for
    // them the snapshots carry the comparison. Arguments must be identical in both lambdas of a
    // row, or the two routes would differ for that reason alone. Capturing by reference is fine
    // because the table does not outlive the captured locals.
    const Op ops[] = {
        {"ambient, front", [&](auto* v) { return F::setMeshMaterialAmbient(v, colour, true), 0.0; },
         [&](auto* l) { return F::setMeshMaterialAmbient(l, colour, true), 0.0; }},
        {"diffuse, back", [&](auto* v) { return F::setMeshMaterialDiffuse(v, colour, false), 0.0; },
         [&](auto* l) { return F::setMeshMaterialDiffuse(l, colour, false), 0.0; }},
        {"emission, front", [&](auto* v) { return F::setMeshMaterialEmission(v, colour, true), 0.0; },
         [&](auto* l) { return F::setMeshMaterialEmission(l, colour, true), 0.0; }},
        {"specular, back", [&](auto* v) { return F::setMeshMaterialSpecular(v, colour, false), 0.0; },
         [&](auto* l) { return F::setMeshMaterialSpecular(l, colour, false), 0.0; }},
        {"shininess, back", [](auto* v) { return F::setMeshMaterialShininess(v, 21.0f, false), 0.0; },
         [](auto* l) { return F::setMeshMaterialShininess(l, 21.0f, false), 0.0; }},
        {"alpha", [](auto* v) { return F::setMeshMaterialAlpha(v, 0.5f), 0.0; },
         [](auto* l) { return F::setMeshMaterialAlpha(l, 0.5f), 0.0; }},
        {"duplicated vertices", [](auto* v) { return F::deleteDuplicatedVertex(v); },
         [](auto* l) { return F::deleteDuplicatedVertex(l); }},
        {"unused vertices", [](auto* v) { return F::deleteUnusedVertex(v); },
         [](auto* l) { return F::deleteUnusedVertex(l); }},
        {"duplicated and unused vertices", [](auto* v) { return F::deleteDuplicatedAndUnusedVertices(v); },
         [](auto* l) { return F::deleteDuplicatedAndUnusedVertices(l); }},
        {"duplicated faces", [](auto* v) { return F::deleteDuplicatedFace(v); },
         [](auto* l) { return F::deleteDuplicatedFace(l); }},
        {"faces against the view",
         [&](auto* v) { return F::deleteFacesBasedOnNormalAngleDeviation(v, 20, up); },
         [&](auto* l) { return F::deleteFacesBasedOnNormalAngleDeviation(l, 20, up); }},
        {"sharp faces", [](auto* v) { return F::deleteFacesBasedOnEdgeAngleAndAdjacents(v, 50, 2); },
         [](auto* l) { return F::deleteFacesBasedOnEdgeAngleAndAdjacents(l, 50, 2); }},
        {"Laplacian", [](auto* v) { return F::basicLaplacianSmoothing(v, 2, true); },
         [](auto* l) { return F::basicLaplacianSmoothing(l, 2, true); }},
        {"Taubin", [](auto* v) { return F::taubinSmoothing(v, 2, 0.6f, -0.3f, false); },
         [](auto* l) { return F::taubinSmoothing(l, 2, 0.6f, -0.3f, false); }},
        {"Fujiwara", [](auto* v) { return F::fujiwaraSmoothing(v, 2, 0.3f, true); },
         [](auto* l) { return F::fujiwaraSmoothing(l, 2, 0.3f, true); }},
        {"Alexander-Belyaev", [](auto* v) { return F::alexanderBelyaevSmoothing(v, 2, 3, 2, 40.0f, false); },
         [](auto* l) { return F::alexanderBelyaevSmoothing(l, 2, 3, 2, 40.0f, false); }},
        {"normals by fit plane", [](auto* v) { return F::computeVerticesNormalsUsingFitPlane(v); },
         [](auto* l) { return F::computeVerticesNormalsUsingFitPlane(l); }},
        {"normals by angle", [](auto* v) { return F::computeVerticesNormalsUsingAngle(v, 35.0f); },
         [](auto* l) { return F::computeVerticesNormalsUsingAngle(l, 35.0f); }},
        {"face normals by angle", [](auto* v) { return F::computeVerticesNormalsUsingAngleF(v, 3, 35.0f); },
         [](auto* l) { return F::computeVerticesNormalsUsingAngleF(l, 3, 35.0f); }},
        {"winding by signed area", [](auto* v) { return F::fixFaceWindingUsingSignedArea(v); },
         [](auto* l) { return F::fixFaceWindingUsingSignedArea(l); }},
        {"winding by normals", [](auto* v) { return F::fixFaceWindingUsingVertexAndFaceNormals(v, 2); },
         [](auto* l) { return F::fixFaceWindingUsingVertexAndFaceNormals(l, 2); }},
        {"winding order", [](auto* v) { return F::fixWindingOrder(v); },
         [](auto* l) { return F::fixWindingOrder(l); }},
        {"welding", [](auto* v) { return F::weldNearbyVertices(v, 0.1f); },
         [](auto* l) { return F::weldNearbyVertices(l, 0.1f); }},
        {"holes", [](auto* v) { return F::detectHoles(v, 100.0f); },
         [](auto* l) { return F::detectHoles(l, 100.0f); }},
    };
    qelMeshList fresh;
    // The baseline comes from a separate list that no operation receives.
    const State untouched(*addShape(fresh, 1, true));
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        // A new view and list for each row keep the effects of one operation from reaching the
        // next.
        View view;
        qelMeshList& document = *view.getMainDoc()->getMeshes();
        qelMesh* picked = addShape(document, 1, true);
        qelMesh* other = addShape(document, 2, false);
        qelMeshList list;
        qelMesh* alone = addShape(list, 1, true);
        // Both routes run here, so the snapshots below have to come after this line.
        EXPECT_EQ(op.onView(&view), op.onList(&list));
        const State done(*alone);
        // Without this check, a row whose operation changed nothing would pass, since two
        // unchanged meshes also match.
        EXPECT_FALSE(done == untouched) << "the operation found nothing to do";
        EXPECT_TRUE(State(*picked) == done);
        EXPECT_TRUE(State(*other) == untouched) << "not picked";
        // The std::function signature turns nullptr into a renderer pointer before the generic
        // lambda deduces its parameter, so the right overload is chosen.
        EXPECT_EQ(op.onView(nullptr), 0.0);
    }
}

}  // namespace
