/*
 * Keeps three points as the master copy of an angle and derives the rest from them. Each enabled
 * render copies the points into the two legs, draws these, then writes the angle into the label
 * and places it at the vertex. A leg moved on its own therefore lasts only if its new position is
 * also stored in the points.
 */
#include "qel/widgets/qelAngleWidget.h"

#include <GL/glew.h>

#include "qel/render/qelGLCamera.h"
#include "qel/util/qelStringUtil.h"

namespace QVD {

namespace {

// The label text is filled with a single double, so a format may hold one f conversion or none.
bool isAngleFormat(const std::string& format)
{
    std::string kinds;
    return qelStringUtil::getFormatConversions(format, kinds) && (kinds.empty() || kinds == "f");
}

void placeLeg(qelLineWidget* leg, const Vector3<float>& a, const Vector3<float>& b)
{
    if (!leg)
        return;
    leg->setPoint1(a);
    leg->setPoint2(b);
    if (qelPointWidget* p = leg->getEndPoint1())
        p->setPosition(a);
    if (qelPointWidget* p = leg->getEndPoint2())
        p->setPosition(b);
}

}  // namespace

qelAngleWidget::qelAngleWidget(unsigned int id, const std::string& label)
    : m_id(id), m_label(label), m_legs(std::make_unique<qelLineWidgetList>()), m_annotate(0, "")
{
    // The order of adding fixes the roles, since getLine1 and getLine2 look the legs up by index 0
    // and 1.
    m_legs->add(1, "Line1");
    m_legs->add(2, "Line2");
    m_legs->setDragType(qelLineWidgetList::DragXY);
    placeLeg(getLine1(), m_point1, m_point2);
    placeLeg(getLine2(), m_point2, m_point3);
    m_annotate.setEnabled(true);
    m_annotate.setMarkerLineLength(0.0f);
    m_annotate.setMarginX(15.0f);
    m_annotate.setMarginY(15.0f);
    m_annotate.setTranslation(-85.0f, -12.0f, 0.0f);
    m_annotate.getRectWidget().setEnabled(true);
}

void qelAngleWidget::setAnnotationFormat(const std::string& f)
{
    if (isAngleFormat(f))
        m_labelFormat = f;
}

float qelAngleWidget::getAngle() const
{
    // Both vectors run from an outer point to the vertex; reversing both leaves the angle
    // unchanged. Points (1,0,0), (0,0,0), (0,1,0) give (-1,0,0) and (0,-1,0), which is 90 degrees.
    const Vector3<float> u = m_point2 - m_point1;
    const Vector3<float> w = m_point2 - m_point3;
    return u.getAngle(w) * 57.29578f;
}

void qelAngleWidget::render()
{
    if (!m_enabled)
        return;
    if (qelLineWidget* leg = getLine1()) {
        leg->setPoint1(m_point1);
        leg->setPoint2(m_point2);
    }
    if (qelLineWidget* leg = getLine2()) {
        leg->setPoint1(m_point2);
        leg->setPoint2(m_point3);
    }
    m_legs->render();
    if (!m_annotate.isEnabled())
        return;
    // With an empty format the label keeps the text it already has.
    if (!m_labelFormat.empty() && isAngleFormat(m_labelFormat))
        m_annotate.getTextWidget().setText(
            qelStringUtil::getFormatedString(m_labelFormat, static_cast<double>(getAngle())));
    // The conversion overwrites its argument, so it works on a copy and m_point2 stays in world
    // coordinates.
    Vector3<float> vertex = m_point2;
    qelGLCamera::getWorldToViewCoord(vertex.ptr(), vertex.ptr());
    m_annotate.setPosition(vertex);
    m_annotate.render();
}

}  // namespace QVD
