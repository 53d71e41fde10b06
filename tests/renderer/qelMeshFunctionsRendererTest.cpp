#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshFunctions.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/renderer/qelGLRenderer.h"

#include <gtest/gtest.h>

using namespace QVD;

namespace {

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

TEST(qelMeshFunctionsOnAView, ActOnThePickedMeshesOfItsDocumentAndOnNothingWithoutAView)
{
    View view;
    for (bool picked : {true, false}) {
        auto* mesh = new qelMesh(picked ? 1 : 2, "twice");
        // Two triangles over the same three positions, the second with its own copies.
        mesh->getVertexData()->vertices = {Vector3<float>(0, 0, 0), Vector3<float>(1, 0, 0),
                                           Vector3<float>(0, 1, 0), Vector3<float>(0, 0, 0),
                                           Vector3<float>(1, 0, 0), Vector3<float>(0, 1, 0)};
        mesh->getFaceData()->triangles = {qelFaceIndices3<unsigned int>(0u, 1u, 2u),
                                          qelFaceIndices3<unsigned int>(3u, 4u, 5u)};
        mesh->setPicked(picked);
        view.getMainDoc()->getMeshes()->add(mesh);
    }
    const qelGLRenderer* none = nullptr;
    EXPECT_EQ(qelMeshFunctions::deleteDuplicatedVertex(none), 0);
    EXPECT_FALSE(qelMeshFunctions::weldNearbyVertices(none, 1.0f));
    EXPECT_EQ(qelMeshFunctions::deleteDuplicatedVertex(&view), 3);
    EXPECT_EQ(view.getMeshList()[0]->getVertexData()->vertices.size(), 3u);
    EXPECT_EQ(view.getMeshList()[1]->getVertexData()->vertices.size(), 6u) << "not picked";
}

}  // namespace
