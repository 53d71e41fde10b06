#include "qel/widgets/qelPointWidget.h"

namespace QVD {

qelPointWidget::qelPointWidget(unsigned int id, const std::string& label)
    : m_annotate(0, ""), m_material(id, label), m_id(id), m_label(label)
{
    m_annotate.setDisabled();
    m_annotate.setMarginX(15.0f);
    m_annotate.setMarginY(15.0f);
    m_material.setType(qelMaterial::Emerald, true);
    m_material.setEmerald(false);
    m_material.setColor(1.0f, 0.4f, 0.5f, 1.0f);
}

}  // namespace QVD
