/*
 * Draws a text label in window coordinates, with a box fitted to the text and a dashed leader when
 * a marker length is set. An enabled render measures the text and stores the box size, which
 * isInsideBox later reads, so a new text or margin changes the hit area only after the next draw.
 * Anchor, translation and marker length are combined at draw and test time and stay separate in
 * the fields.
 */
#include "qel/widgets/qelAnnotateWidget.h"

#include <GL/glew.h>
#include <FTGL/ftgl.h>

#include <memory>

namespace QVD {

qelAnnotateWidget::qelAnnotateWidget(unsigned int id, const std::string& label)
    : m_id(id), m_label(label), m_box(0, ""), m_text(0, ""), m_leaderLine(0, "")
{
    m_box.setRenderMode(qelRectWidget::Mode2D);
    m_box.setEnabled(true);

    m_text.setFontFamily("COURIER", "BOLD", "NORMAL", qelTextWidget::PixmapFont);
    m_text.setFontSize(12, 72);
    m_text.setLineWidth(2000.0f);
    m_text.setColor(Color4<float>(1.0f, 1.0f, 1.0f, 1.0f));
    m_text.setText("Id: ");
    m_text.setEnabled(true);
    m_text.setRenderMode(qelTextWidget::Mode2D);

    // Taken once at construction; a later change of the box colour does not reach the leader.
    Color4<float> leader = m_box.getColor();
    leader.a = 0.8f;
    m_leaderLine.setRenderMode(qelVertexLineWidget::Mode2D);
    m_leaderLine.setWidth(1.0f);
    m_leaderLine.setColor(leader);
    m_leaderLine.setEnabled(true);
    m_leaderLine.setDashModeEnabled(true);
    m_leaderLine.setDashLength(4);
    m_leaderLine.setDashPattern(0xAAAA);
}

void qelAnnotateWidget::render()
{
    if (!m_enabled)
        return;
    const float x0 = m_markerLineLength + m_position.x + m_translation.x;
    const float y0 = m_markerLineLength + m_position.y + m_translation.y;
    const float z0 = m_position.z + m_translation.z;
    glPushMatrix();
    const FTBBox bounds = m_text.getTextBBox();
    m_box.width = static_cast<float>(bounds.Upper().X() - bounds.Lower().X()) + m_marginX;
    m_box.height = static_cast<float>(bounds.Upper().Y() - bounds.Lower().Y()) + m_marginY;
    m_box.setPosition(Vector3<float>(x0, y0, z0));
    m_box.render();
    const FTFont* font = m_text.getFont();
    const float lineHeight = font ? font->LineHeight() : 0.0f;
    // Starts a quarter margin in from the left and half a line below the inner top. With margin 8,
    // box height 28 and line height 16, y is y0 + 28 - 4 - 8 = y0 + 16. Without a font the line
    // height counts as 0.
    m_text.setPosition(x0 + m_marginX * 0.25f, y0 + m_box.height - m_marginY * 0.5f - lineHeight * 0.5f, z0);
    m_text.render();
    if (m_markerLineLength > 0.0f) {
        // The leader starts at the untranslated anchor, so a translation stretches it instead of
        // moving it along.
        m_leaderLine.setPoint1(m_position);
        m_leaderLine.setPoint2(Vector3<float>(x0, y0, z0));
        m_leaderLine.render();
    }
    glPopMatrix();
}

// Uses the current anchor with the stored box size. Points on an edge do not count, so a box of
// zero size cannot be hit.
bool qelAnnotateWidget::isInsideBox(float x, float y) const
{
    const float left = m_position.x + m_translation.x + m_markerLineLength;
    const float bottom = m_position.y + m_translation.y + m_markerLineLength;
    return left < x && x < left + m_box.width && bottom < y && y < bottom + m_box.height;
}

qelAnnotateWidget* qelAnnotateWidget::getClone() const
{
    auto* clone = new qelAnnotateWidget(*this);
    // The translation was copied too, so it counts twice in the clone: anchor 10 and translation 5
    // give a clone anchor of 15 and a getPosition of 20.
    clone->m_position = m_position + m_translation;
    return clone;
}

void qelAnnotateWidget::copyFrom(const qelAnnotateWidget& other)
{
    const std::unique_ptr<qelAnnotateWidget> clone(other.getClone());
    *this = *clone;
}

}  // namespace QVD
