/*
 * Exercises the widgets' plain state: defaults, setters, computed values and clones. Nothing here
 * renders or sets up a GL context. Each test builds its own widgets on the stack, changes them
 * through setters and reads the result back through getters, so the tests share no state and may
 * run in any order. Clones arrive as raw pointers that the caller owns, hence the unique_ptr
 * around each getClone call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "qel/widgets/qelAnnotateWidget.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/widgets/qelGizmoWidget.h"
#include "qel/widgets/qelQuotedLineWidget.h"
#include "qel/widgets/qelTextWidget.h"

#include <FTGL/ftgl.h>

using namespace QVD;

namespace {

// Name matching depends on case: "COURIER" with "BOLD" gives family 1 and bold 1, while "courier",
// "bold", "italic" falls back to 0, 0, 0. "Bold" and "BOLD" both count, as do "Italic" and
// "ITALIC".
TEST(TextWidgetTest, FontFamilyNamesAndClamping)
{
  struct Case { const char* family; const char* weight; const char* style; int f, b, i; };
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
    // FTGL reports 0 when the face loaded. The assertion above must stay fatal, since this line
    // dereferences the font.
    EXPECT_EQ(text.getFont()->Error(), 0) << "compiled-in font unreadable";
  }
  qelTextWidget text;
  // The integer overload clamps each argument to its own range: 5 becomes 2, 7 becomes 1 and -1
  // becomes 0.
  text.setFontFamily(5, 7, -1, qelTextWidget::PixmapFont);
  EXPECT_EQ(text.getFamily(), 2);
  EXPECT_EQ(text.getBold(), 1);
  EXPECT_EQ(text.getItalic(), 0);
}

TEST(TextWidgetTest, SizeNeedsAFontAndLineWidthTruncates)
{
  qelTextWidget text;
  // Without a font the size request has no effect and the getter answers 0, so setFontFamily has
  // to come before setFontSize.
  text.setFontSize(24, 72);
  EXPECT_EQ(text.getFontSize(), 0);
  text.setFontFamily(1, 0, 0, qelTextWidget::PixmapFont);
  // A request for size 1 leaves the getter at 12, while 24 is taken as given.
  text.setFontSize(1, 72);
  EXPECT_EQ(text.getFontSize(), 12);
  text.setFontSize(24, 72);
  EXPECT_EQ(text.getFontSize(), 24);
  // The fraction is cut off, not rounded: 2000.7 gives 2000 where rounding would give 2001.
  text.setLineWidth(2000.7f);
  EXPECT_EQ(text.getLineWidth(), 2000);
  text.setText("abc");
  qelTextWidget copy(text);  // its own font, same face size
  EXPECT_NE(copy.getFont(), text.getFont());
  EXPECT_EQ(copy.getFontSize(), 24);
  EXPECT_EQ(copy.getText(), "abc");
  EXPECT_GT(copy.getTextBBox().Upper().X(), 0.0);
}

TEST(RectWidgetTest, PickedColourAndRevert)
{
  qelRectWidget rect;
  // Only red, green and blue come from the argument. Its alpha of 1 is dropped and the box stays
  // at 0.3, so picking does not make it opaque.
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
  // The clone reads 1 + 5 + 5 = 11: the position plus the translation counted twice, which sets a
  // clone apart from its source.
  EXPECT_FLOAT_EQ(clone->getPosition().x, 11.0f);
}

TEST(BoundingBoxWidgetTest, DefaultsAndClone)
{
  qelBoudingBoxWidget box(2, "b");
  EXPECT_FALSE(box.isEnabled());
  EXPECT_TRUE(box.isWireFrameEnabled());
  EXPECT_FLOAT_EQ(box.getTickDistance(), -1.0f);
  EXPECT_FALSE(box.getAnnotateWidget().isEnabled());
  // The box's own note uses size 14, not the 12 that a note made on its own starts with.
  EXPECT_EQ(box.getAnnotateWidget().getTextWidget().getFontSize(), 14);
  box.minPoint = Vector3<float>(0, 0, 0);
  box.maxPoint = Vector3<float>(10, 20, 30);
  box.setBoxType(qelBoudingBoxWidget::Corners);
  std::unique_ptr<qelBoudingBoxWidget> clone(box.getClone());
  EXPECT_FLOAT_EQ(clone->maxPoint.y, 20.0f);
  EXPECT_EQ(clone->getBoxType(), qelBoudingBoxWidget::Corners);
  EXPECT_EQ(clone->getId(), 2u);
}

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
  // Changed on the child line, not through the axes, so the clone check below shows that settings
  // of the children are carried over too.
  axes.getLineX()->setLineType(qelLineWidget::VertexLine);
  std::unique_ptr<qelAxesWidget> clone(axes.getClone());
  EXPECT_FLOAT_EQ(clone->getLength(), 30.0f);
  EXPECT_EQ(clone->getLineX()->getLineType(), qelLineWidget::VertexLine);
  // Different pointers mean the clone has lines of its own, so editing one set of axes leaves the
  // other alone.
  EXPECT_NE(clone->getLineX(), axes.getLineX());
}

TEST(SolidLineTest, ComputeAxis)
{
  qelSolidLineWidget line(0, "");
  // Only the second point is set; the length of 5 below therefore relies on the first point
  // starting at the origin.
  line.setPoint2(Vector3<float>(0, 0, 5));
  EXPECT_FLOAT_EQ(line.computeAxis(), 5.0f);
  EXPECT_FLOAT_EQ(line.getAngle(), 0.0f);
  line.setPoint2(Vector3<float>(5, 0, 0));
  line.computeAxis();
  // The angle is measured from +z: a line along z gives 0, one along x gives 90, and one along -z
  // gives -180 with the sign kept.
  EXPECT_NEAR(line.getAngle(), 90.0f, 1e-4);
  // The axis is not normalised. With a tolerance of 1e-12 around 5e-8, a unit axis would fail
  // here.
  EXPECT_NEAR(line.getAxis().y, 5e-8f, 1e-12);
  line.setPoint2(Vector3<float>(0, 0, -5));
  line.computeAxis();
  EXPECT_NEAR(line.getAngle(), -180.0f, 1e-3);
}

TEST(QuotedLineTest, ExecuteMakesSpheres)
{
  qelQuotedLineWidget line(0, "");
  line.execute(Vector3<float>(0, 0, 0), Vector3<float>(10, 0, 0), 0, 5, 0.2f);
  // Fatal, because get(2) below needs at least three points. The end point has full red, the
  // middle one full blue.
  ASSERT_EQ(line.getPoints().getSize(), 5u);
  EXPECT_EQ(line.getPoints().get(2)->getLabel(), "DotedLine");
  EXPECT_FLOAT_EQ(line.getEndPoint()->getColor()[0], 1.0f);
  EXPECT_FLOAT_EQ(line.getPoints().get(2)->getColor()[2], 1.0f);
}

TEST(GizmoWidgetTest, DefaultsAlphaResetAndClone)
{
  qelGizmoWidget gizmo;
  EXPECT_FALSE(gizmo.isEnabled());
  EXPECT_FLOAT_EQ(gizmo.getPosition().x, -1000000.0f);
  EXPECT_EQ(gizmo.getPickedMeshId(), -1);
  // Pins only the length of the default format string, so an edit that changes its length must
  // update this number.
  EXPECT_EQ(gizmo.getAnnotateFormat().size(), 123u);
  EXPECT_FLOAT_EQ(gizmo.getSphereColor().a, 0.1f);
  // The new alpha reaches the cube colour but not the sphere, which keeps its own 0.1.
  gizmo.setAlpha(0.9f);
  EXPECT_FLOAT_EQ(gizmo.getCubeZColor().a, 0.9f);
  EXPECT_FLOAT_EQ(gizmo.getSphereColor().a, 0.1f);
  gizmo.setArrowXColor(Color4<float>(0.95f, 0.95f, 0, 1));
  // Reset brings back the default red of 0.8 but not a default alpha: the arrow ends with the 0.9
  // given to setAlpha, not the 1 passed with its colour.
  gizmo.reset();
  EXPECT_FLOAT_EQ(gizmo.getArrowXColor().r, 0.8f);
  EXPECT_FLOAT_EQ(gizmo.getArrowXColor().a, 0.9f);
  gizmo.setEnabled(true);
  gizmo.setLength(6.0f);
  std::unique_ptr<qelGizmoWidget> clone(gizmo.getClone());
  EXPECT_TRUE(clone->isEnabled());
  EXPECT_FLOAT_EQ(clone->getLength(), 6.0f);
  EXPECT_FLOAT_EQ(clone->getAlpha(), 0.9f);  // the colours, not the alpha field
}

}  // namespace
