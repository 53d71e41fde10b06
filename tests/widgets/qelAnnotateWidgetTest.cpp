#include <gtest/gtest.h>

#include <memory>

#include "qel/widgets/qelAnnotateWidget.h"

using namespace QVD;

namespace {

TEST(AnnotateWidgetTest, DefaultsAndCloneOffset)
{
    qelAnnotateWidget note(4, "n");
    EXPECT_TRUE(note.isEnabled());
    EXPECT_FLOAT_EQ(note.getMarginX(), 8.0f);
    EXPECT_EQ(note.getTextWidget().getText(), "Id: ");
    EXPECT_EQ(note.getTextWidget().getFamily(), 1);
    EXPECT_EQ(note.getTextWidget().getFontSize(), 12);
    EXPECT_TRUE(note.getLineWidget().isDashModeEnabled());
    EXPECT_FLOAT_EQ(note.getLineWidget().getAlpha(), 0.8f);
    note.setPosition(1, 2, 0);
    note.setTranslation(5, 5, 0);
    std::unique_ptr<qelAnnotateWidget> clone(note.getClone());
    EXPECT_FLOAT_EQ(clone->getPosition().x, 11.0f);
}

}  // namespace
