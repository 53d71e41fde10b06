#include "qel/widgets/qelAnnotateWidget.h"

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

qelAnnotateWidget* qelAnnotateWidget::getClone() const
{
    auto* clone = new qelAnnotateWidget(*this);
    clone->m_position = m_position + m_translation;
    return clone;
}

void qelAnnotateWidget::copyFrom(const qelAnnotateWidget& other)
{
    const std::unique_ptr<qelAnnotateWidget> clone(other.getClone());
    *this = *clone;
}

}  // namespace QVD
