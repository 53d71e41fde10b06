/*
 * Holds a clip plane's equation under a sign that can be flipped, and wraps GL's clip-plane
 * switches.
 */
#include "qel/widgets/qelClipPlaneWidget.h"

#include <GL/glew.h>

namespace QVD {

qelClipPlaneWidget::qelClipPlaneWidget(unsigned int id, const std::string& label) : qelRectWidget(id, label)
{
    setWidth(10.0f);
    setHeight(20.0f);
    setDisabled();
    setRenderMode(Mode3D);
}

void qelClipPlaneWidget::setEquation(double a, double b, double c, double d)
{
    // The sign starts at -1: (1, 0, 0, -2) is stored as (-1, 0, 0, 2) and keeps x <= 2.
    m_equation[0] = a * m_sign;
    m_equation[1] = b * m_sign;
    m_equation[2] = c * m_sign;
    m_equation[3] = d * m_sign;
}

void qelClipPlaneWidget::reverseEquation()
{
    for (double& e : m_equation)
        e = -e;
    m_sign = -m_sign;
}

void qelClipPlaneWidget::enableClippingPlane(int index, const double* equation)
{
    // GL transforms the equation by the modelview matrix current at this call.
    glEnable(GL_CLIP_PLANE0 + index);
    glClipPlane(GL_CLIP_PLANE0 + index, equation);
}

void qelClipPlaneWidget::disableClippingPlane(int index)
{
    glDisable(GL_CLIP_PLANE0 + index);
}

}  // namespace QVD
