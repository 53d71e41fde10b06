#include "qel/widgets/qelQuotedLineWidget.h"

#include <cmath>
#include <cstdlib>

namespace QVD {

qelQuotedLineWidget::qelQuotedLineWidget(unsigned int id, const std::string& label) : m_id(id), m_label(label)
{}

qelPointWidget* qelQuotedLineWidget::getEndPoint() const
{
    return m_end >= 1 ? m_points.get(static_cast<std::size_t>(m_end - 1)) : nullptr;
}

void qelQuotedLineWidget::execute(const Vector3<float>& p1, const Vector3<float>& p2, int start, int end,
                                  float gap)
{
    m_point1 = p1;
    m_point2 = p2;
    m_start = start;
    m_end = end;
    m_gap = gap;
    m_points.clear();
    for (int i = 0; i < end; ++i)
        m_points.add(static_cast<unsigned int>(i), "DotedLine")->setPosition(p2);
    m_points.setEnabled(false);
    for (qelPointWidget* p : m_points.getList()) {
        p->setEnabled(true);
        p->setVertexPointSize(3.0f);
        p->setSolidPointSize(0.4f);
        p->setPointType(qelPointWidget::SolidSphere);
        p->setColor(Color4<float>(0.0f, 0.7f, 1.0f, 1.0f));
    }
    for (qelPointWidget* p : {getFirstPoint(), getEndPoint()}) {
        if (!p)
            continue;
        p->setVertexPointSize(6.0f);
        p->setSolidPointSize(0.8f);
        p->getMaterial().setType(qelMaterial::Emerald, true);
        p->getMaterial().setEmerald(false);
        p->setColor(Color4<float>(1.0f, 1.0f, 0.0f, 1.0f));
    }
}

void qelQuotedLineWidget::update()
{
    const float s = static_cast<float>(m_start);
    const float e = static_cast<float>(m_end);
    if (m_gap <= 0.0f)
        m_gap = (s + e) / 5.0f;
    const float g = m_gap;
    float c;
    if (s > 0.0f)
        c = s - std::fmod(s, g) + g;
    else if (s < 0.0f)
        c = s + std::fmod(std::fabs(s), g);
    else
        c = g;
    if (c - s < g * 0.25f)
        c += g;
    if (g <= 0.0f)
        return;
    for (float l = c; l < e; l += g) {
        if (l < 0.0f)
            continue;
        qelPointWidget* p = m_points.get(static_cast<std::size_t>(std::trunc(l)));
        if (p)
            p->setPosition(m_point1 + (m_point2 - m_point1) * ((l - s) / (e - s)));
    }
}

}  // namespace QVD
