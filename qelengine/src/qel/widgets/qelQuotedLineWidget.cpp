#include "qel/widgets/qelQuotedLineWidget.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>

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
    const int count = std::min(end, kMaxSpheres);
    for (int i = 0; i < count; ++i)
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
    if (!(g > 0.0f))
        return;
    float c;
    if (s > 0.0f)
        c = s - std::fmod(s, g) + g;
    else if (s < 0.0f)
        c = s + std::fmod(std::fabs(s), g);
    else
        c = g;
    if (c - s < g * 0.25f)
        c += g;
    const int spheres = static_cast<int>(m_points.getSize());
    // The sphere of the index at the fraction of the way from point 1.
    auto place = [&](double index, float fraction) {
        if (index >= 0.0 && index < spheres)
            m_points.get(static_cast<std::size_t>(index))
                ->setPosition(m_point1 + (m_point2 - m_point1) * fraction);
    };
    // The graduations c, c + g, ... below e: stepped one by one while there
    // are few (each sphere ends at the last one that truncates to its index);
    // with many (a gap far below one unit, which single-precision steps could
    // not even advance), each sphere goes straight to that last graduation.
    const double graduations = (static_cast<double>(e) - c) / g;
    if (graduations <= 65536.0) {
        float l = c;
        for (int k = 0; k <= static_cast<int>(graduations) + 1 && l < e; ++k, l += g)
            if (l >= 0.0f)
                place(std::trunc(static_cast<double>(l)), (l - s) / (e - s));
        return;
    }
    for (int i = 0; i < spheres; ++i) {
        const double bound = std::min(static_cast<double>(i) + 1.0, static_cast<double>(e));
        double k = std::ceil((bound - c) / g) - 1.0;
        if (k < 0.0)
            continue;
        const double l = c + k * g;
        if (l >= i && l < bound)
            place(i, static_cast<float>((l - s) / (e - s)));
    }
}

void qelQuotedLineWidget::render()
{
    if (!m_enabled || m_points.getSize() < 2)
        return;
    update();
    m_points.render();
}

}  // namespace QVD
