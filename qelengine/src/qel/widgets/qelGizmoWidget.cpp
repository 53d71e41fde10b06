/*
 * Gives the gizmo its starting look, and resets and copies it. The constructor sets up the info
 * label, then fills the colour table through setDefaultColors, which reset runs again later. The
 * alpha field links these steps: setAlpha stores it, so a reset rebuilds the nine colours other
 * than the sphere's with the last alpha set.
 */
#include "qel/widgets/qelGizmoWidget.h"

#include <memory>

namespace QVD {

// The format takes nine floating-point values in this order: translation, angles, scale. The \xB0
// is the degree sign as a single Latin-1 byte.
qelGizmoWidget::qelGizmoWidget()
    : m_info(0, ""), m_format("3D Gizmo Info:\nTranslated Distance (mm): %.3f, %.3f, %.4f\n"
                              "Rotated Angle: %.3f\xB0, %.3f\xB0, %.3f\xB0\n"
                              "Scale Factor: %.3f, %.3f, %.3f")
{
    m_info.setEnabled(true);
    m_info.setMarkerLineLength(0.0f);
    m_info.setMarginX(40.0f);
    m_info.setMarginY(20.0f);
    m_info.setPosition(20.0f, -90.0f, 0.0f);
    setDefaultColors();
}

void qelGizmoWidget::setDefaultColors()
{
    const float a = m_alpha;
    m_colours[Sphere] = Color4<float>(0.0f, 0.7f, 1.0f, 0.1f);
    m_colours[ArrowX] = Color4<float>(0.8f, 0.0f, 0.0f, a);
    m_colours[ArrowY] = Color4<float>(0.0f, 0.8f, 0.0f, a);
    m_colours[ArrowZ] = Color4<float>(0.0f, 0.7f, 1.0f, a);
    m_colours[CircleZ] = Color4<float>(0.4f, 0.4f, 0.85f, a);
    m_colours[CircleY] = Color4<float>(0.4f, 0.85f, 0.4f, a);
    m_colours[CircleX] = Color4<float>(0.85f, 0.4f, 0.4f, a);
    m_colours[CubeX] = Color4<float>(0.8f, 0.0f, 0.0f, a);
    m_colours[CubeY] = Color4<float>(0.0f, 0.8f, 0.0f, a);
    m_colours[CubeZ] = Color4<float>(0.0f, 0.7f, 1.0f, a);
}

void qelGizmoWidget::setAlpha(float a)
{
    // Sphere is handle 9, so the loop covers 0 to 8.
    for (int h = 0; h < Sphere; ++h)
        m_colours[h].a = a;
    m_alpha = a;
}

void qelGizmoWidget::reset()
{
    m_flags.fill(false);
    setDefaultColors();
}

qelGizmoWidget* qelGizmoWidget::getClone() const
{
    auto* clone = new qelGizmoWidget();
    clone->m_enabled = m_enabled;
    clone->m_infoEnabled = m_infoEnabled;
    clone->m_length = m_length;
    clone->m_radius = m_radius;
    clone->m_displayPosition = m_displayPosition;
    clone->m_position = m_position;
    clone->m_angles = m_angles;
    clone->m_scale = m_scale;
    clone->m_pickedMeshId = m_pickedMeshId;
    clone->m_translationSpeed = m_translationSpeed;
    clone->m_scaleSpeed = m_scaleSpeed;
    clone->m_rotationSpeed = m_rotationSpeed;
    clone->m_colours = m_colours;
    return clone;
}

void qelGizmoWidget::copyFrom(const qelGizmoWidget& other)
{
    // The clone is complete before the assignment, so copying a gizmo onto itself works. Fields
    // getClone does not carry, such as the drag flags and the label, return to their constructed
    // values.
    const std::unique_ptr<qelGizmoWidget> clone(other.getClone());
    *this = *clone;
}

}  // namespace QVD
