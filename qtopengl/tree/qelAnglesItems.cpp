/*
 * Ties a tree row's selection to the picked state of an angle measurement. isSelected() reads that
 * state from the angle and its lines' end points, while setSelected() writes it to the lines, the
 * annotation and the angle together.
 */
#include "qelAnglesItems.h"

#include "qelTreeHighlight.h"

#include "qel/widgets/qelLineWidgetList.h"
#include "qel/widgets/qelPointWidgetList.h"

namespace QVD {

namespace {

// A missing line or end point counts as not picked.
bool anyEndPointPicked(const qelLineWidget* line)
{
    if (!line)
        return false;
    const qelPointWidget* end1 = line->getEndPoint1();
    const qelPointWidget* end2 = line->getEndPoint2();
    return (end1 && end1->isPicked()) || (end2 && end2->isPicked());
}

}  // namespace

qelAnglesItems::qelAnglesItems(const std::shared_ptr<qelAngleWidgetList>& widgets, qelAngleWidget* widget)
    : qelQWidgetTreeItem(widgets, widget, "shell")
{}

qelAnglesItems::~qelAnglesItems() = default;

bool qelAnglesItems::isSelected() const
{
    const qelAngleWidget* angle = getWidget();
    // One picked part is enough: with only end point 2 of the second line picked, the row still
    // counts as selected.
    return angle->getPicked() || anyEndPointPicked(angle->getLine1()) || anyEndPointPicked(angle->getLine2());
}

void qelAnglesItems::setSelected(bool selected)
{
    qelAngleWidget* angle = getWidget();
    angle->getLines()->setPickedFlag(selected);
    qelRectWidget& box = angle->getAnnotateWidget().getRectWidget();
    if (selected)
        box.setPickedColor(treeHighlightColor());
    else
        box.revertOriginalColor();
    angle->getAnnotateWidget().setPicked(selected);
    angle->setPicked(selected);
}

}  // namespace QVD
