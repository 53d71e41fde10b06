#include <gtest/gtest.h>

#include <memory>

#include "qel/widgets/qelBoudingBoxWidget.h"

using namespace QVD;

namespace {

TEST(BoundingBoxWidgetTest, DefaultsAndClone)
{
    qelBoudingBoxWidget box(2, "b");
    EXPECT_FALSE(box.isEnabled());
    EXPECT_TRUE(box.isWireFrameEnabled());
    EXPECT_FLOAT_EQ(box.getTickDistance(), -1.0f);
    EXPECT_FALSE(box.getAnnotateWidget().isEnabled());
    EXPECT_EQ(box.getAnnotateWidget().getTextWidget().getFontSize(), 14);
    box.minPoint = Vector3<float>(0, 0, 0);
    box.maxPoint = Vector3<float>(10, 20, 30);
    box.setBoxType(qelBoudingBoxWidget::Corners);
    std::unique_ptr<qelBoudingBoxWidget> clone(box.getClone());
    EXPECT_FLOAT_EQ(clone->maxPoint.y, 20.0f);
    EXPECT_EQ(clone->getBoxType(), qelBoudingBoxWidget::Corners);
    EXPECT_EQ(clone->getId(), 2u);
}

}  // namespace
