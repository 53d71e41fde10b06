#include "qel/widgets/qelBoudingBoxWidget.h"

#include <memory>

namespace QVD {

qelBoudingBoxWidget::qelBoudingBoxWidget(unsigned int id, const std::string& label)
    : m_note(0, ""), m_id(id), m_label(label)
{
    m_note.setMarginX(15.0f);
    m_note.setMarginY(15.0f);
    m_note.getRectWidget().setDisabled();
    m_note.setMarkerLineLength(0.0f);
    m_note.getLineWidget().setDisabled();
    m_note.getTextWidget().setFontSize(14, 72);
    m_note.setDisabled();
}

qelBoudingBoxWidget* qelBoudingBoxWidget::getClone() const
{
    auto* clone = new qelBoudingBoxWidget(m_id, m_label);
    clone->m_enabled = m_enabled;
    clone->m_wireframe = m_wireframe;
    clone->m_lineStipple = m_lineStipple;
    clone->m_colour = m_colour;
    clone->m_lineWidth = m_lineWidth;
    clone->m_boxType = m_boxType;
    clone->m_cornerSize = m_cornerSize;
    clone->m_skew = m_skew;
    clone->minPoint = minPoint;
    clone->maxPoint = maxPoint;
    clone->m_tickDistance = m_tickDistance;
    clone->m_offset = m_offset;
    const std::unique_ptr<qelAnnotateWidget> note(m_note.getClone());
    clone->m_note = *note;
    return clone;
}

void qelBoudingBoxWidget::copyFrom(const qelBoudingBoxWidget& other)
{
    const std::unique_ptr<qelBoudingBoxWidget> clone(other.getClone());
    *this = *clone;
}

}  // namespace QVD
