#include "qel/widgets/qelLineWidget.h"

#include "qel/widgets/qelAxesWidget.h"

namespace QVD {

void qelLineWidget::AxesDeleter::operator()(qelAxesWidget* axes) const
{
    if (!axes)
        return;
    axes->setDisabled();
    delete axes;
}

qelLineWidget::qelLineWidget(unsigned int id, const std::string& label)
    : m_solidLine(std::make_unique<qelSolidLineWidget>(id, label)),
      m_vertexLine(std::make_unique<qelVertexLineWidget>(id, label)),
      m_quotedLine(std::make_unique<qelQuotedLineWidget>(id, label)),
      m_endPoints(std::make_unique<qelPointWidgetList>()), m_annotate(0, ""), m_id(id), m_label(label)
{
    m_solidLine->getMaterial().setColor(1.0f, 1.0f, 0.0f, 1.0f);
    m_vertexLine->setRenderMode(qelVertexLineWidget::Mode3D);
    m_vertexLine->setColor(Color4<float>(1.0f, 1.0f, 0.0f, 1.0f));
    m_vertexLine->setWidth(1.5f);
    m_endPoints->setEnabled(false);
    m_endPoints->setDragType(qelPointWidgetList::DragXY);
    m_annotate.setDisabled();
}

qelLineWidget::~qelLineWidget() = default;

void qelLineWidget::setAxesWidget(qelAxesWidget* axes)
{
    m_axes.reset(axes);
}

void qelLineWidget::setColor(const Color4<float>& c)
{
    switch (m_lineType) {
    case SolidLine:
        if (m_solidLine)
            m_solidLine->getMaterial().setColor(c.r, c.g, c.b);
        break;
    case VertexLine:
        if (m_vertexLine)
            m_vertexLine->setColor(c);
        break;
    case QuotedLine:
        if (m_quotedLine)
            m_quotedLine->getPoints().setColor(c);
        break;
    default:
        break;
    }
}

Color4<float> qelLineWidget::getColor() const
{
    switch (m_lineType) {
    case SolidLine:
        if (m_solidLine)
            return Color4<float>(m_solidLine->getMaterial().getColor());
        break;
    case VertexLine:
        if (m_vertexLine)
            return m_vertexLine->getColor();
        break;
    case QuotedLine:
        if (m_quotedLine && m_quotedLine->getFirstPoint())
            return Color4<float>(m_quotedLine->getFirstPoint()->getColor());
        break;
    default:
        break;
    }
    return Color4<float>(0.0f, 0.0f, 0.0f, 1.0f);
}

void qelLineWidget::setAlpha(float a)
{
    if (m_solidLine)
        m_solidLine->getMaterial().setAlpha(a);
    if (m_vertexLine)
        m_vertexLine->setAlpha(a);
    if (m_quotedLine)
        m_quotedLine->getPoints().setAlpha(a);
}

void qelLineWidget::setAxesOn()
{
    if (m_axes)
        return;
    m_axes.reset(new qelAxesWidget(m_id, m_label));
    m_axes->setRenderMode(qelAxesWidget::Mode3D);
    const float r1 = m_solidLine ? m_solidLine->getPoint1Radius() : 0.0f;
    const float r2 = m_solidLine ? m_solidLine->getPoint2Radius() : 0.0f;
    for (qelLineWidget* line : m_axes->getLines()->getList()) {
        line->getSolidLine()->setPoint1Radius(0.7f * r1);
        line->getSolidLine()->setPoint2Radius(0.7f * r2);
    }
    m_axes->getOriginPoint()->setSolidPointSize(0.7f * r1);
    m_axes->setEnabled(true);
}

void qelLineWidget::setAxesOff()
{
    m_axes.reset();
}

}  // namespace QVD
