#include <gtest/gtest.h>

#include <memory>

#include "qel/widgets/qelAxesWidget.h"

using namespace QVD;

namespace {

TEST(AxesWidgetTest, LinesOriginAndClone)
{
    qelAxesWidget axes(1, "a");
    ASSERT_NE(axes.getLineZ(), nullptr);
    EXPECT_EQ(axes.getLineX()->getLabel(), "X");
    EXPECT_FLOAT_EQ(axes.getLineY()->getPoint2().y, 1.0f);
    EXPECT_TRUE(axes.getLineZ()->getSolidLine()->isArrow2Enabled());
    EXPECT_EQ(axes.getLineZ()->getEndPoints()->getSize(), 2u);
    EXPECT_FLOAT_EQ(axes.getOriginPoint()->getSolidPointSize(), 2.0f);
    EXPECT_EQ(axes.getOriginPoint()->getMaterial().getType(), qelMaterial::Gold);
    axes.setLength(30.0f);
    axes.getLineX()->setLineType(qelLineWidget::VertexLine);
    std::unique_ptr<qelAxesWidget> clone(axes.getClone());
    EXPECT_FLOAT_EQ(clone->getLength(), 30.0f);
    EXPECT_EQ(clone->getLineX()->getLineType(), qelLineWidget::VertexLine);
    EXPECT_NE(clone->getLineX(), axes.getLineX());
}

}  // namespace
