/*
 * Tests a list of notes that are added by clicks, picked by their boxes and dragged. Adding and
 * picking are separate modes that start off, and turning the picker on stops clicks from adding
 * notes. The drawing tests use a 300 x 200 window, where clicks and read pixels share the same
 * coordinates, with y counted from the bottom. The colour test needs no rendering and so runs
 * without the GL fixture.
 */
#include <GL/glew.h>
#include <FTGL/ftgl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qel/widgets/qelAnnotateList.h"
#include "support/GLContextFixture.h"

using namespace QVD;

namespace {

class AnnotateListGL : public qeltest::GLContextFixture
{
protected:
    AnnotateListGL()
    {
        width = 300;
        height = 200;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // A fatal failure inside the base SetUp only leaves that function, so it is checked here
        // before any GL call is made.
        if (HasFatalFailure())
            return;
        resetView();
    }
};

TEST_F(AnnotateListGL, ClicksAddNumberedNotesWhoseBoxStartsAtTheClick)
{
    qelAnnotateList notes;
    EXPECT_FALSE(notes.addOnClick(10, 10)) << "adding starts off";
    notes.setAddOnClickEnabled(true);
    ASSERT_TRUE(notes.addOnClick(40, 30));
    ASSERT_TRUE(notes.addOnClick(150, 120));
    const qelAnnotateWidget& first = *notes.get(0);
    EXPECT_EQ(first.getLabel(), "-Note");
    EXPECT_EQ(first.getTextWidget().getText(), "Note # 0");
    EXPECT_EQ(notes.get(1)->getTextWidget().getText(), "Note # 1");
    EXPECT_EQ(first.getTextWidget().getFamily(), 2);
    EXPECT_EQ(first.getTextWidget().getBold(), 1);
    EXPECT_EQ(first.getTextWidget().getFontSize(), 14);
    EXPECT_EQ(first.getTextWidget().getFontype(), qelTextWidget::PixmapFont);
    const Color4<float> defaultBox(0.776f, 0.576f, 0.8f, 0.3f);
    EXPECT_EQ(first.getRectWidget().getColor(), defaultBox);
    EXPECT_FALSE(notes.get(1)->getRectWidget().getColor() == defaultBox) << "a random colour";

    notes.render();
    const qelRectWidget& box = first.getRectWidget();
    const FTBBox text = first.getTextWidget().getTextBBox();
    // The 20 is the whole margin across both sides, not 20 on each side.
    EXPECT_FLOAT_EQ(box.width, float(text.Upper().X() - text.Lower().X()) + 20);
    EXPECT_FLOAT_EQ(box.height, float(text.Upper().Y() - text.Lower().Y()) + 20);
    // The fill starts at the click; the outline on its edges may take the
    // pixel row and column before it.
    const qeltest::PixelRegion drawn = pixelsUnlike(0, 0, 120, 100, {0, 0, 0});
    EXPECT_NEAR(drawn.left, 40, 1);
    EXPECT_NEAR(drawn.bottom, 30, 1);
    EXPECT_NEAR(drawn.right - 40, box.width, 1);
    EXPECT_NEAR(drawn.top - 30, box.height, 1);
    // The default box colour blended over black at alpha 0.3: 0.776 * 0.3 * 255 is about 59, 0.576
    // gives 44 and 0.8 gives 61. The pixel lies just inside the corner, clear of the text.
    EXPECT_TRUE(qeltest::pixelNear(readPixel(41, 31), {59, 44, 61}));
}

TEST(qelAnnotateList, NotesAfterTheFirstTakeRandomLightColoursOfTheirOwn)
{
    qelAnnotateList notes;
    notes.setAddOnClickEnabled(true);
    // Makes eight notes, x from 10 to 80; the first keeps the default colour and the other seven
    // are checked.
    for (int x = 10; x < 90; x += 10)
        ASSERT_TRUE(notes.addOnClick(x, 20));
    const Color4<float> defaultBox = notes.get(0)->getRectWidget().getColor();
    std::vector<Color4<float>> later;
    for (std::size_t i = 1; i < notes.getSize(); ++i) {
        const qelRectWidget& box = notes.get(i)->getRectWidget();
        const Color4<float> colour = box.getColor();
        EXPECT_FLOAT_EQ(colour.a, 0.3f) << i;
        EXPECT_GE(std::min({colour.r, colour.g, colour.b}), 0.5f) << i;
        EXPECT_LE(std::max({colour.r, colour.g, colour.b}), 1.0f) << i;
        EXPECT_FALSE(colour == defaultBox) << i;
        // The random colour must also be stored as the original, or unpicking a note would turn it
        // back to some other colour.
        EXPECT_EQ(box.getOriginalColor(), colour) << i;
        later.push_back(colour);
    }
    // One differing box is enough, since two random colours could be equal by chance.
    EXPECT_TRUE(std::any_of(later.begin(), later.end(), [&](const Color4<float>& c) {
        return !(c == later[0]);
    })) << "the boxes share one colour";
}

TEST_F(AnnotateListGL, PickingByTheLastBoxAndDraggingCentresIt)
{
    qelAnnotateList notes;
    notes.setAddOnClickEnabled(true);
    notes.addOnClick(40, 30);
    notes.addOnClick(150, 120);
    notes.render();
    const qelRectWidget& box = notes.get(1)->getRectWidget();
    EXPECT_FALSE(notes.runPicker(155, 125)) << "picking starts off";
    notes.setPickerEnabled();
    EXPECT_FALSE(notes.addOnClick(5, 5)) << "no notes while picking";
    EXPECT_EQ(notes.getSize(), 2u);
    // The second box starts at x = 150 and the test is strict, so a click exactly on its left edge
    // misses.
    EXPECT_FALSE(notes.runPicker(150, 125)) << "the box edge is outside";
    ASSERT_TRUE(notes.runPicker(155, 125));
    EXPECT_TRUE(notes.get(1)->getPicked());
    EXPECT_FALSE(notes.get(0)->getPicked());
    // The picked colour replaces red, green and blue but leaves the alpha at 0.3.
    EXPECT_FLOAT_EQ(box.getColor().r, 0.01f);
    EXPECT_FLOAT_EQ(box.getColor().a, 0.3f);

    notes.dragPoints(200, 100);
    // Dragging puts the box's centre, not its corner, under the cursor, so the position is the
    // cursor minus half the box size.
    EXPECT_FLOAT_EQ(notes.get(1)->getPosition().x, 200 - box.width * 0.5f);
    EXPECT_FLOAT_EQ(notes.get(1)->getPosition().y, 100 - box.height * 0.5f);

    // Clearing the flag also gives the box its original colour back.
    notes.setPickedFlag(false);
    EXPECT_FALSE(notes.get(1)->getPicked());
    EXPECT_EQ(box.getColor(), box.getOriginalColor());
    EXPECT_FALSE(notes.runPicker(290, 190));
}

}  // namespace
