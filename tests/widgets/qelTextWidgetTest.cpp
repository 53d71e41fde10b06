/*
 * Checks the text widget from its settings to its pixels. The plain tests cover font choice,
 * sizes, copying and the clean-up of text to UTF-8. The TextWidgetGL tests render into a small
 * black window and measure the region of lit pixels, which shows where the text starts and what
 * was clipped. A widget needs a font before its size counts, and both a font and the enabled flag
 * before it draws.
 */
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
    // Names match only in certain spellings: "BOLD" and "Bold" both count, while the all-lowercase
    // row falls back to 0 for family, weight and style.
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
    // Numbers out of range go to the nearest valid index: 5 becomes 2, 7 becomes 1 and -1 becomes
    // 0.
    text.setFontFamily(5, 7, -1, qelTextWidget::PixmapFont);
    EXPECT_EQ(text.getFamily(), 2);
    EXPECT_EQ(text.getBold(), 1);
    EXPECT_EQ(text.getItalic(), 0);
}

TEST(TextWidgetTest, SizeNeedsAFontAndLineWidthTruncates)
{
    qelTextWidget text;
    // Without a font the call has no effect, and the size reads 0.
    text.setFontSize(24, 72);
    EXPECT_EQ(text.getFontSize(), 0);
    text.setFontFamily(1, 0, 0, qelTextWidget::PixmapFont);
    // A size of 1 is not taken over; the font reports 12 instead.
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
    // A box with a positive width shows that the copy can measure its text with its own font.
    EXPECT_GT(copy.getTextBBox().Upper().X(), 0.0);
}

}  // namespace

#include <GL/glew.h>

#include "qel/widgets/qelTextWidgetList.h"
#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

namespace {

class TextWidgetGL : public qeltest::GLContextFixture
{
protected:
    // Set in the constructor, which gtest runs before SetUp(). Pixel expectations such as the
    // view's middle at (64, 32) depend on this size.
    TextWidgetGL()
    {
        width = 128;
        height = 64;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
    }
    // A white bitmap Courier 14 text, enabled, in window space.
    static void setUpText(qelTextWidget& text, const std::string& s)
    {
        // The font has to come before the size, which is ignored while there is none.
        text.setFontFamily("COURIER", "NORMAL", "NORMAL", qelTextWidget::BitmapFont);
        text.setFontSize(14, 72);
        text.setText(s);
        text.setRenderMode(qelTextWidget::Mode2D);
        text.setEnabled(true);
    }
    qeltest::PixelRegion lit() const { return pixelsUnlike({0, 0, 0}); }
};

TEST_F(TextWidgetGL, NothingWithoutAFontOrWhileDisabled)
{
    qelTextWidget text;
    text.setText("HHH");
    text.setRenderMode(qelTextWidget::Mode2D);
    text.setPosition(10, 20, 0);
    text.setEnabled(true);
    text.render();
    EXPECT_EQ(lit().count, 0);
    // Now there is a font, and only the flag holds the text back. setUpText() enables the widget,
    // so setDisabled() must follow it.
    setUpText(text, "HHH");
    text.setDisabled();
    text.render();
    EXPECT_EQ(lit().count, 0);
}

TEST_F(TextWidgetGL, Mode2DStartsAtTheWindowPositionAndRestoresTheState)
{
    const auto projection = qeltest::glMatrix(GL_PROJECTION_MATRIX);
    glEnable(GL_DEPTH_TEST);
    // Blue differs from the white text, so a colour left behind by render() would be noticed
    // below.
    glColor4f(0, 0, 1, 1);
    for (auto kind : {qelTextWidget::BitmapFont, qelTextWidget::PixmapFont}) {
        glClear(GL_COLOR_BUFFER_BIT);
        qelTextWidget text;
        setUpText(text, "HHH");
        // Replaces the bitmap font chosen by setUpText() with the kind under test, so the size is
        // set again for the new font.
        text.setFontFamily(1, 0, 0, kind);
        text.setFontSize(14, 72);
        text.setPosition(10, 20, 0);
        text.render();
        const qeltest::PixelRegion r = lit();
        ASSERT_GT(r.count, 0) << kind;
        EXPECT_EQ(r.bottom, 20) << "H stands on the baseline";
        EXPECT_GE(r.left, 10);
        EXPECT_LE(r.left, 12) << "one bearing right of the pen";
    }
    EXPECT_EQ(qeltest::glMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(qeltest::glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(qeltest::glFloats<4>(GL_CURRENT_COLOR), (std::array<float, 4>{0, 0, 1, 1}));
}

TEST_F(TextWidgetGL, RasterTextStartingLeftOfOrBelowTheViewportKeepsItsVisiblePart)
{
    // A raster position outside the viewport would drop the whole string.
    for (const Vector3<float>& at :
         {Vector3<float>(-1, 20, 0), Vector3<float>(-9, 20, 0), Vector3<float>(10, -4, 0)}) {
        glClear(GL_COLOR_BUFFER_BIT);
        qelTextWidget text;
        setUpText(text, "HHHH");
        text.setPosition(at);
        text.render();
        const qeltest::PixelRegion r = lit();
        EXPECT_GT(r.count, 20) << at.toString();
        // For a start inside the window the expected value is r.left itself, so the left edge is
        // only tested when the text begins left of the window.
        EXPECT_EQ(r.left, at.x < 0 ? 0 : r.left) << at.toString();
        // Text starting at y = -4 is cut at row 0; otherwise the baseline stays at 20.
        EXPECT_EQ(r.bottom, at.y < 0 ? 0 : 20) << at.toString();
    }
}

TEST_F(TextWidgetGL, Mode3DProjectsTheWorldPointInPlace)
{
    // Identity matrices: the world origin is the middle of the 128 x 64 view.
    qelTextWidget text;
    setUpText(text, "H");
    text.setRenderMode(qelTextWidget::Mode3D);
    text.setPosition(0, 0, 0);
    text.render();
    // render() stores the projected point in the position: (0 + 1) / 2 * 128 = 64, (0 + 1) / 2 *
    // 64 = 32 and depth 0.5.
    EXPECT_EQ(text.getPosition(), Vector3<float>(64, 32, 0.5f));
    const qeltest::PixelRegion r = lit();
    EXPECT_EQ(r.bottom, 32);
    EXPECT_GE(r.left, 64);
    EXPECT_LE(r.left, 66);

    // Empty text in 3D: no projection and nothing drawn.
    qelTextWidget empty;
    setUpText(empty, "");
    empty.setRenderMode(qelTextWidget::Mode3D);
    empty.setPosition(0.5f, 0.5f, 0);
    empty.render();
    // An unchanged position is the evidence that the projection was skipped.
    EXPECT_EQ(empty.getPosition(), Vector3<float>(0.5f, 0.5f, 0));
}

TEST(TextWidgetTest, TextIsKeptAsValidUtf8)
{
    struct Case
    {
        std::string in, out;
    };
    // Valid sequences stay as they are, including the four-byte one. Any other byte is read as
    // Latin-1 and encoded by itself: B0 becomes C2 B0, and the cut-off E2 82 becomes two
    // characters. C0 AF is an overlong form, which UTF-8 forbids, so its bytes are converted one
    // by one too.
    const Case cases[] = {{"90.000\xC2\xB0", "90.000\xC2\xB0"},
                          {"90.000\xB0", "90.000\xC2\xB0"},
                          {"mesh_\xE9t\xE9", "mesh_\xC3\xA9t\xC3\xA9"},
                          {"cut \xC3", "cut \xC3\x83"},
                          {"\xE2\x82", "\xC3\xA2\xC2\x82"},
                          {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},
                          {"\xC0\xAF", "\xC3\x80\xC2\xAF"}};
    for (const Case& c : cases) {
        qelTextWidget text;
        text.setText(c.in);
        EXPECT_EQ(text.getText(), c.out) << c.in;
    }
}

TEST_F(TextWidgetGL, ListDrawsEnabledElementsOfBothModes)
{
    qelTextWidgetList list;
    qelTextWidget* a = list.add(0, "a");
    setUpText(*a, "H");
    a->setPosition(4, 4, 0);
    // This pointer is used again after further add() calls and after render(), so elements must
    // keep their address while the list grows.
    qelTextWidget* b = list.add(1, "b");
    setUpText(*b, "H");
    b->setRenderMode(qelTextWidget::Mode3D);
    b->setPosition(0.5f, 0.5f, 0);  // window (96, 48)
    qelTextWidget* off = list.add(2, "off");
    setUpText(*off, "H");
    off->setPosition(60, 4, 0);
    off->setDisabled();
    // Enabled but without a font: the list has to pass over it and still draw the others.
    list.add(3, "no font")->setEnabled(true);
    list.render();
    // The three regions do not overlap in x (0 to 39, 90 to 127, 50 to 89), so each check sees one
    // element only.
    EXPECT_EQ(pixelsUnlike(0, 0, 40, 32, {0, 0, 0}).bottom, 4);
    EXPECT_EQ(pixelsUnlike(90, 32, 38, 32, {0, 0, 0}).bottom, 48) << "the 3D element at its projection";
    EXPECT_EQ(b->getPosition().x, 96.0f);
    EXPECT_EQ(pixelsUnlike(50, 0, 40, 32, {0, 0, 0}).count, 0) << "the disabled one is not drawn";
}

}  // namespace
