/*
 * Ties a point measurement to its tree row: the eye follows the widget's enabled state and the
 * tick its picked state. The state methods work on the live widget, so hasObject() must be true
 * before they are called.
 */
#include "qelPointsItems.h"

#include "qel/widgets/qelPointWidgetList.h"

namespace QVD {

qelPointsItems::qelPointsItems(const std::shared_ptr<qelPointWidgetList>& widgets, qelPointWidget* widget)
    : qelQObjectTreeItem(rowText(widget), "shell"), widget(widgets, widget)
{}

qelPointsItems::~qelPointsItems() = default;

bool qelPointsItems::hasObject() const
{
    return getWidget() != nullptr;
}

qelPointWidget* qelPointsItems::getWidget() const
{
    return widget.get();
}

bool qelPointsItems::isShown() const
{
    return getWidget()->isEnabled();
}

void qelPointsItems::setShown(bool shown)
{
    getWidget()->setEnabled(shown);
}

bool qelPointsItems::isSelected() const
{
    return getWidget()->isPicked();
}

void qelPointsItems::setSelected(bool selected)
{
    qelPointWidget* point = getWidget();
    // Unpicking also gives the annotation's rectangle its colour back and clears the annotation's
    // own pick.
    if (!selected) {
        point->getAnnotateWidget().getRectWidget().revertOriginalColor();
        point->getAnnotateWidget().setPicked(false);
    }
    point->setPicked(selected);
}

}  // namespace QVD
