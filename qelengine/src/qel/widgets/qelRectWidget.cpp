#include "qel/widgets/qelRectWidget.h"

namespace QVD {

qelRectWidget::qelRectWidget(unsigned int id, const std::string& label)
    : qelRect<float>(0.0f, 0.0f, 300.0f, 300.0f), m_id(id), m_label(label)
{}

qelRectWidget* qelRectWidget::getClone() const
{
    auto* clone = new qelRectWidget(m_id, m_label);
    clone->m_enabled = m_enabled;
    clone->m_boundaryEnabled = m_boundaryEnabled;
    clone->m_position = m_position;
    clone->width = width;
    clone->height = height;
    clone->m_colour = m_colour;
    clone->m_originalColour = m_colour;
    clone->m_boundaryColour = m_boundaryColour;
    clone->m_boundaryWidth = m_boundaryWidth;
    clone->m_renderMode = m_renderMode;
    clone->m_dashLength = m_dashLength;
    clone->m_dashPattern = m_dashPattern;
    return clone;
}

void qelRectWidget::copyFrom(const qelRectWidget& other)
{
    const qelRectWidget* clone = other.getClone();
    *this = *clone;
    delete clone;
}

void qelRectWidget::setPickedColor(const Color4<float>& c)
{
    m_colour.r = c.r;
    m_colour.g = c.g;
    m_colour.b = c.b;
}

}  // namespace QVD
