/*
 * Checks the state of a new qelMainDoc and that a copy points to the same mesh list and skeleton
 * renderer as its source.
 */
#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/skeleton/qelSkeletonRenderer.h"

#include <gtest/gtest.h>

using namespace QVD;

namespace {

TEST(MainDoc, StartsWithEmptyListsAndIdZeroAndCopiesShareThem)
{
    qelMainDoc doc;
    ASSERT_NE(doc.getMeshes(), nullptr);
    ASSERT_NE(doc.getSkeletonRenderer(), nullptr);
    EXPECT_EQ(doc.getMeshes()->getSize(), 0u);
    EXPECT_FALSE(doc.getMeshes()->isPickerEnabled());
    EXPECT_EQ(doc.getMeshes()->getPickedObjectId(), -1);
    EXPECT_EQ(doc.getRunningId(), 0);
    EXPECT_FALSE(doc.getSkeletonRenderer()->isOn());

    const qelMainDoc copy(doc);
    EXPECT_EQ(copy.getMeshes(), doc.getMeshes());
    EXPECT_EQ(copy.getSkeletonRenderer(), doc.getSkeletonRenderer());

    auto other = std::make_shared<qelMeshList>();
    doc.setML(other);
    EXPECT_EQ(doc.getMeshes(), other);
    // setML() replaces the pointer in doc alone, so the copy still holds the list that both had
    // before.
    EXPECT_NE(copy.getMeshes(), other);
}

}  // namespace
