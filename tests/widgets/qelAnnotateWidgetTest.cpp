/*
 * Tests a single note, a text on a box with an optional leader line. The first part checks
 * defaults and cloning without GL; the second draws into a 200 x 100 window and measures the lit
 * pixels. The box is sized from the text's bounding box plus margins and placed at the anchor,
 * moved on by the translation and the marker line length. The leader joins the anchor to the moved
 * box.
 */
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
    // Translation enters twice, 1 + 5 + 5 = 11, so the clone does not cover the note it came from.
    EXPECT_FLOAT_EQ(clone->getPosition().x, 11.0f);
}

}  // namespace

#include <FTGL/ftgl.h>
#include <GL/glew.h>

#include "support/GLContextFixture.h"

namespace {

class AnnotateWidgetGL : public qeltest::GLContextFixture
{
protected:
    AnnotateWidgetGL()
    {
        width = 200;
        height = 100;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
    }
    // An opaque blue box without outline behind white text.
    static void opaqueBox(qelAnnotateWidget& note)
    {
        note.getRectWidget().setColor(Color4<float>(0, 0, 1, 1));
        // An outline could light pixels beyond the fill, and the exact left and bottom edges
        // checked below would no longer hold.
        note.getRectWidget().setBoundaryDisabled();
    }
};

TEST_F(AnnotateWidgetGL, BoxIsTheTextBoxPlusMarginsAtTheAnchorWithTheTextInside)
{
    qelAnnotateWidget note(0, "n");
    opaqueBox(note);
    note.setMarginX(20);
    note.setMarginY(20);
    note.getTextWidget().setText("Note # 0");
    note.setPosition(30, 20, 0);
    note.render();
    const FTBBox text = note.getTextWidget().getTextBBox();
    // The cast drops the fraction of the text width, which is one reason why the pixel comparisons
    // allow a difference of 1.
    const int w = static_cast<int>(text.Upper().X() - text.Lower().X()) + 20;
    const int h = static_cast<int>(text.Upper().Y() - text.Lower().Y()) + 20;
    EXPECT_FLOAT_EQ(note.getRectWidget().width, float(text.Upper().X() - text.Lower().X()) + 20);
    const qeltest::PixelRegion box = pixelsUnlike({0, 0, 0});
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.bottom, 20);
    // Both region bounds are lit pixels, so the width is right - left + 1.
    EXPECT_NEAR(box.right - box.left + 1, w, 1);
    EXPECT_NEAR(box.top - box.bottom + 1, h, 1);
    // Looks for pixels that differ clearly from the blue fill; the tolerance of 60 skips those
    // that are still nearly blue.
    const qeltest::PixelRegion white = pixelsUnlike(box.left, box.bottom, w, h, {0, 0, 255}, 60);
    EXPECT_GT(white.count, 0);
    EXPECT_GT(white.left, box.left + 2) << "the text lies inside the box";
    EXPECT_LT(white.right, box.right - 2);
    EXPECT_GT(white.bottom, box.bottom + 2);
    EXPECT_LT(white.top, box.top - 2);
    EXPECT_TRUE(note.isInsideBox(31, 21));
    EXPECT_FALSE(note.isInsideBox(30, 21)) << "edges are outside";

    // Without this clear the box drawn earlier would still be counted after the note is disabled.
    glClear(GL_COLOR_BUFFER_BIT);
    note.setDisabled();
    note.render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0);
}

TEST_F(AnnotateWidgetGL, MarkerLineLengthMovesTheBoxAndDrawsADashedLeader)
{
    qelAnnotateWidget note(0, "n");
    opaqueBox(note);
    note.getLineWidget().setColor(Color4<float>(1, 0, 0, 1));
    note.setPosition(20, 10, 0);
    note.setTranslation(30, 20, 0);
    // The length is added on both axes: the box starts at x = 20 + 30 + 10 = 60 and y = 10 + 20 +
    // 10 = 40.
    note.setMarkerLineLength(10);
    note.render();
    const qeltest::PixelRegion box = pixelsUnlike(0, 0, 200, 100, {0, 0, 0}, 3);
    EXPECT_GE(box.left, 20) << "the leader starts at the anchor (0xAAAA begins with a gap)";
    EXPECT_LE(box.left, 24);
    EXPECT_TRUE(qeltest::pixelNear(readPixel(61, 41), {0, 0, 255})) << "the box at 20 + 30 + 10";
    EXPECT_TRUE(qeltest::pixelNear(readPixel(58, 45), {0, 0, 0}));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(62, 38), {0, 0, 0}));
    // The leader from (20, 10) to (60, 40): dashed, so part of it is lit.
    const qeltest::PixelRegion leader = pixelsUnlike(20, 10, 35, 28, {0, 0, 0});
    // The region ends at x = 55 and y = 38, before the box at (60, 40), so only leader pixels are
    // counted.
    EXPECT_GT(leader.count, 10);
    EXPECT_LT(leader.count, 40);
    // Drawing the dashed leader must not leave stippling on for whatever is drawn next.
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));

    // A clone is drawn one translation further out.
    glClear(GL_COLOR_BUFFER_BIT);
    std::unique_ptr<qelAnnotateWidget> clone(note.getClone());
    // With no marker length the left edge is the anchor plus two translations, 20 + 30 + 30 = 80.
    clone->setMarkerLineLength(0);
    clone->render();
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).left, 80);
}

}  // namespace
