/*
 * Lets the tick of a point's row pick or release the point. Only a release touches the label: its
 * box gets its original colour back and its own picked state is cleared.
 */
#include "qelPointsItems.h"

namespace QVD {

qelPointsItems::qelPointsItems(const std::shared_ptr<qelPointWidgetList>& widgets, qelPointWidget* widget)
    : qelQWidgetTreeItem(widgets, widget, "shell")
{}

qelPointsItems::~qelPointsItems() = default;

bool qelPointsItems::isSelected() const
{
    return getWidget()->isPicked();
}

void qelPointsItems::setSelected(bool selected)
{
    qelPointWidget* point = getWidget();
    if (!selected) {
        point->getAnnotateWidget().getRectWidget().revertOriginalColor();
        point->getAnnotateWidget().setPicked(false);
    }
    point->setPicked(selected);
}

}  // namespace QVD
