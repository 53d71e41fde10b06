#include "qel/skeleton/qelSkeletonRenderer.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace QVD;

namespace {

static_assert(!std::is_copy_constructible_v<qelSkeletonRenderer> &&
                  !std::is_copy_assignable_v<qelSkeletonRenderer>,
              "the renderer owns its lists");

TEST(SkeletonRenderer, StartsOffWithShadowsOnAndEmptyLists)
{
    qelSkeletonRenderer r;
    EXPECT_FALSE(r.isOn());
    EXPECT_TRUE(r.isShadowOn());
    EXPECT_EQ(r.getShadowLightDirection().y, 1.0f);
    EXPECT_EQ(r.getShadowLightDirection().w, 0.0f);
    EXPECT_EQ(r.getShadowHeight(), 0.0f);
    ASSERT_NE(r.getSL(), nullptr);
    ASSERT_NE(r.getML(), nullptr);
    EXPECT_EQ(r.getSL()->getSize(), 0u);
    EXPECT_EQ(r.getML()->getSize(), 0u);
}

TEST(SkeletonRenderer, ClearKeepsEmptyListsAndSwitchesOff)
{
    qelSkeletonRenderer r;
    r.getSL()->add(3, "a");
    r.getML()->add(4, "a");
    r.setOn();
    r.clear();
    ASSERT_NE(r.getSL(), nullptr);
    ASSERT_NE(r.getML(), nullptr);
    EXPECT_EQ(r.getSL()->getSize(), 0u);
    EXPECT_EQ(r.getML()->getSize(), 0u);
    EXPECT_FALSE(r.isOn());
    EXPECT_FALSE(r.isShadowOn());

    r.setSL(nullptr);
    r.setML(nullptr);
    EXPECT_NE(r.getSL(), nullptr);
    EXPECT_NE(r.getML(), nullptr);
}

}  // namespace
