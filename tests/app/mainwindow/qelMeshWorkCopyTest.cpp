/*
 * Edits copies of meshes and checks that the originals stay as they were until writeBack carries
 * the result over. The tests put cubes into a qelMeshList, build a qelMeshWorkCopy from its mesh
 * pointers, move a copy and compare it with its original. writeBack is given the list again,
 * because a mesh that has left it in the meantime must be refused.
 */
#include "qelMeshWorkCopy.h"

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

using namespace QVD;

namespace {

qelMesh* addCube(qelMeshList& list, unsigned int id, float side)
{
    qelMesh* mesh = list.add(id, "cube" + std::to_string(id));
    const qeltest::MeshFixture cube = qeltest::makeCube(side);
    mesh->setVertexData(cube.vd);
    mesh->setFaceData(cube.fd);
    mesh->accumulateProperties();
    mesh->computeBoundingBox();
    return mesh;
}

}  // namespace

TEST(qelMeshWorkCopyTest, copiesChangeWithoutTouchingTheOriginalsUntilWrittenBack)
{
    qelMeshList list;
    qelMesh* first = addCube(list, 4, 1.0f);
    qelMesh* second = addCube(list, 9, 2.0f);
    second->setPicked(false);
    first->setEnabled(false);
    first->meshChanged(0);
    first->getVertexData()->normals.clear();

    // The null pointer is skipped, so second is found at index 1 and not at 2.
    qelMeshWorkCopy work({first, nullptr, second});
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(work.copies().getSize(), 2u);
    EXPECT_EQ(work.original(1), second);
    qelMesh* copy = work.copy(0);
    EXPECT_EQ(copy->getId(), 4u);
    EXPECT_EQ(copy->getLabel(), "cube4");
    EXPECT_FALSE(work.copy(1)->isPicked());
    EXPECT_NE(copy->getVertexData(), first->getVertexData());
    EXPECT_EQ(copy->getBBox()->getMaxPoint(), Vector3<float>(1, 1, 1));
    EXPECT_FLOAT_EQ(copy->getSurfaceArea(), 6.0f);

    copy->translate(Vector3<float>(10, 0, 0));
    copy->computeFacesNormals(true);
    copy->computeVerticesNormals(true);
    copy->accumulateProperties();
    EXPECT_EQ(first->getVertexData()->vertices[0], Vector3<float>(0, 0, 0));
    EXPECT_EQ(first->getBBox()->getMinPoint(), Vector3<float>(0, 0, 0));

    ASSERT_TRUE(work.writeBack(0, list));
    EXPECT_EQ(first->getVertexData()->vertices[0], Vector3<float>(10, 0, 0));
    EXPECT_EQ(first->getBBox()->getMinPoint(), Vector3<float>(10, 0, 0));
    // The unit cube has its centre at 0.5 on each axis; the move by 10 in x makes that 10.5.
    EXPECT_EQ(first->getCenterOfMass(), Vector3<float>(10.5f, 0.5f, 0.5f));
    EXPECT_TRUE(first->isNormalsEnabled());
    EXPECT_TRUE(first->isBuffersUpdateNeeded());
    EXPECT_EQ(first->getUpdateMask(), 507);
    // The display switches stay the original's own.
    EXPECT_FALSE(first->isEnabled());
}

TEST(qelMeshWorkCopyTest, aMeshRemovedFromItsListMeanwhileIsNotWrittenBack)
{
    qelMeshList list;
    qelMesh* first = addCube(list, 1, 1.0f);
    addCube(list, 2, 1.0f);
    qelMeshWorkCopy work(list.getList());
    work.copy(0)->translate(Vector3<float>(5, 5, 5));
    // The picked flags decide what deletePicked takes out: mesh 1 leaves the list and mesh 2
    // stays. Index 0 is then refused, while index 1 still finds its original.
    first->setPicked(true);
    list.getList()[1]->setPicked(false);
    list.deletePicked();
    EXPECT_FALSE(work.writeBack(0, list));
    EXPECT_TRUE(work.writeBack(1, list));
}
