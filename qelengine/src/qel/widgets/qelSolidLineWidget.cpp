/*
 * Draws the segment between two points as a lit cylinder or arrow. The shape drawers build along
 * +z, so computeAxis first derives the length and the rotation from the points, and renderLine
 * passes them on with point 1 as the origin. GL state is saved around the drawing and restored
 * after it.
 */
#include "qel/widgets/qelSolidLineWidget.h"

#include <GL/glew.h>

#include <cmath>

#include "qel/widgets/qelShapeWidgets.h"

namespace QVD {

qelSolidLineWidget::qelSolidLineWidget(unsigned int id, const std::string& label)
    : m_material(id, label), m_id(id), m_label(label)
{
    m_material.setType(qelMaterial::Default, true);
}

float qelSolidLineWidget::getLength() const
{
    return (m_point2 - m_point1).length();
}

float qelSolidLineWidget::computeAxis()
{
    const float dx = m_point2.x - m_point1.x;
    const float dy = m_point2.y - m_point1.y;
    float dz = m_point2.z - m_point1.z;
    // With dz = 0 both axis components below would vanish. The tiny value keeps a direction: (3,
    // 0, 0) gives about 90 degrees about +y. It also keeps the length above 0 when the points
    // coincide.
    if (dz == 0.0f)
        dz = 1e-8f;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    m_angle = std::acos(dz / length) * 57.29578f;
    // The axis below carries the factor dz and flips when dz is negative; negating the angle
    // cancels that. For (3, 0, -4) it is -143.13 degrees about -y, the same turn as 143.13 about
    // +y.
    if (dz < 0.0f)
        m_angle = -m_angle;
    m_axis = Vector3<float>(-dy * dz, dx * dz, 0.0f);
    return length;
}

void qelSolidLineWidget::render()
{
    if (m_enabled)
        renderLine();
}

void qelSolidLineWidget::renderLine()
{
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With colour material on, glColor would override the material set next.
    glDisable(GL_COLOR_MATERIAL);
    m_material.render();
    glPushMatrix();
    // Must run before the draw calls, which read the m_angle and m_axis it stores.
    const float length = computeAxis();
    const float d = 2.0f * m_point1Radius;
    const Vector3<float>& p = m_point1;
    if (m_arrow1 && m_arrow2)
        qelLeftRightArrowWidget::Render(d, length, m_angle, m_axis.x, m_axis.y, 0.0f, p.x, p.y, p.z,
                                        m_resolution);
    else if (m_arrow1 || m_arrow2)
        qelArrowWidget::Render(d, length, m_arrow2, m_angle, m_axis.x, m_axis.y, 0.0f, p.x, p.y, p.z,
                               m_resolution);
    else
        qelCylinderWidget::Render(d, length, m_angle, m_axis.x, m_axis.y, 0.0f, p.x, p.y, p.z, m_resolution);
    glPopMatrix();
    qelMaterial::reset();
    glPopAttrib();
    glPopClientAttrib();
}

}  // namespace QVD
