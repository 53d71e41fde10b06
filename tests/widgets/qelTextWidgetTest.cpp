#include <gtest/gtest.h>

#include <memory>

#include "qel/widgets/qelTextWidget.h"

#include <FTGL/ftgl.h>

using namespace QVD;

namespace {

TEST(TextWidgetTest, FontFamilyNamesAndClamping)
{
    struct Case
    {
        const char* family;
        const char* weight;
        const char* style;
        int f, b, i;
    };
    const Case cases[] = {{"COURIER", "BOLD", "NORMAL", 1, 1, 0},
                          {"ARIAL", "Bold", "Italic", 0, 1, 1},
                          {"courier", "bold", "italic", 0, 0, 0},
                          {"Times", "Normal", "ITALIC", 2, 0, 1}};
    for (const Case& c : cases) {
        qelTextWidget text;
        text.setFontFamily(c.family, c.weight, c.style, qelTextWidget::PixmapFont);
        EXPECT_EQ(text.getFamily(), c.f) << c.family;
        EXPECT_EQ(text.getBold(), c.b) << c.family;
        EXPECT_EQ(text.getItalic(), c.i) << c.family;
        ASSERT_NE(text.getFont(), nullptr);
        EXPECT_EQ(text.getFont()->Error(), 0) << "compiled-in font unreadable";
    }
    qelTextWidget text;
    text.setFontFamily(5, 7, -1, qelTextWidget::PixmapFont);
    EXPECT_EQ(text.getFamily(), 2);
    EXPECT_EQ(text.getBold(), 1);
    EXPECT_EQ(text.getItalic(), 0);
}

TEST(TextWidgetTest, SizeNeedsAFontAndLineWidthTruncates)
{
    qelTextWidget text;
    text.setFontSize(24, 72);
    EXPECT_EQ(text.getFontSize(), 0);
    text.setFontFamily(1, 0, 0, qelTextWidget::PixmapFont);
    text.setFontSize(1, 72);
    EXPECT_EQ(text.getFontSize(), 12);
    text.setFontSize(24, 72);
    EXPECT_EQ(text.getFontSize(), 24);
    text.setLineWidth(2000.7f);
    EXPECT_EQ(text.getLineWidth(), 2000);
    text.setText("abc");
    qelTextWidget copy(text);  // its own font, same face size
    EXPECT_NE(copy.getFont(), text.getFont());
    EXPECT_EQ(copy.getFontSize(), 24);
    EXPECT_EQ(copy.getText(), "abc");
    EXPECT_GT(copy.getTextBBox().Upper().X(), 0.0);
}

}  // namespace
