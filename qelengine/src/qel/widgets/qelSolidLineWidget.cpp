#include "qel/widgets/qelSolidLineWidget.h"

#include <cmath>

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
    if (dz == 0.0f)
        dz = 1e-8f;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    m_angle = std::acos(dz / length) * 57.29578f;
    if (dz < 0.0f)
        m_angle = -m_angle;
    m_axis = Vector3<float>(-dy * dz, dx * dz, 0.0f);
    return length;
}

}  // namespace QVD
