#include "qel/widgets/qelLineWidgetList.h"

#include <memory>

namespace QVD {

qelLineWidget* qelLineWidgetList::add(unsigned int id, const std::string& label)
{
    auto line = std::make_unique<qelLineWidget>(id, label);
    line->getEndPoints()->add(1, "Point1");
    line->getEndPoints()->add(2, "Point2");
    m_list.push_back(line.get());
    return line.release();
}

void qelLineWidgetList::setEnabled(bool all)
{
    m_enabled = true;
    if (all)
        for (qelLineWidget* l : m_list)
            l->setEnabled(true);
}

void qelLineWidgetList::setDisabled(bool all)
{
    m_enabled = false;
    if (all)
        for (qelLineWidget* l : m_list)
            l->setEnabled(false);
}

}  // namespace QVD
