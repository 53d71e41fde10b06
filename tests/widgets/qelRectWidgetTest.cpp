#include <gtest/gtest.h>

#include <memory>

#include "qel/widgets/qelRectWidget.h"

using namespace QVD;

namespace {

TEST(RectWidgetTest, PickedColourAndRevert)
{
    qelRectWidget rect;
    rect.setPickedColor(Color4<float>(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(rect.getColor().r, 1.0f);
    EXPECT_FLOAT_EQ(rect.getColor().a, 0.3f);
    rect.revertOriginalColor();
    EXPECT_FLOAT_EQ(rect.getColor().r, 0.776f);
    rect.setPickedColor(Color4<float>(0, 1, 0, 1));
    std::unique_ptr<qelRectWidget> clone(rect.getClone());
    clone->revertOriginalColor();  // a clone's original is the current colour
    EXPECT_FLOAT_EQ(clone->getColor().g, 1.0f);
}

}  // namespace
