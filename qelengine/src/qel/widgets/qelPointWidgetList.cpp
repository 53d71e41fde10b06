#include "qel/widgets/qelPointWidgetList.h"

namespace QVD {

void qelPointWidgetList::setEnabled(bool all)
{
    m_enabled = true;
    if (all)
        for (qelPointWidget* p : m_list)
            p->setEnabled(true);
}

void qelPointWidgetList::setDisabled(bool all)
{
    m_enabled = false;
    if (all)
        for (qelPointWidget* p : m_list)
            p->setEnabled(false);
}

void qelPointWidgetList::setPointType(qelPointWidget::PointType t)
{
    for (qelPointWidget* p : m_list)
        p->setPointType(t);
}

void qelPointWidgetList::setVertexPointSize(float s)
{
    for (qelPointWidget* p : m_list)
        p->setVertexPointSize(s);
}

void qelPointWidgetList::setSolidPointSize(float s)
{
    for (qelPointWidget* p : m_list)
        p->setSolidPointSize(s);
}

void qelPointWidgetList::setColor(const Color4<float>& c)
{
    for (qelPointWidget* p : m_list)
        p->setColor(c);
}

void qelPointWidgetList::setAlpha(float a)
{
    for (qelPointWidget* p : m_list)
        p->getMaterial().setAlpha(a);
}

void qelPointWidgetList::setPickedFlag(bool on)
{
    for (qelPointWidget* p : m_list)
        p->setPicked(on);
}

void qelPointWidgetList::setAnnotatePickedFlag(bool on)
{
    for (qelPointWidget* p : m_list) {
        p->getAnnotateWidget().getRectWidget().revertOriginalColor();
        p->getAnnotateWidget().setPicked(on);
    }
}

bool qelPointWidgetList::isPicked() const
{
    for (const qelPointWidget* p : m_list)
        if (p->isPicked())
            return true;
    return false;
}

}  // namespace QVD
