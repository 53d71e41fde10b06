/*
 * Ties the tick of a line measurement's row to the picked state of the line, its end points and
 * its label. The base row's showObjectState reads through isSelected and its click writes through
 * setSelected. Both check hasObject first, which matters because the methods here use getWidget's
 * result untested.
 */
#include "qelLinesItems.h"

#include "qelTreeHighlight.h"

#include "qel/mesh/qelMesh.h"
#include "qel/widgets/qelPointWidgetList.h"

namespace QVD {

qelLinesItems::qelLinesItems(const std::shared_ptr<qelLineWidgetList>& widgets, qelLineWidget* widget)
    : qelQWidgetTreeItem(widgets, widget, "shell")
{}

qelLinesItems::~qelLinesItems() = default;

bool qelLinesItems::isSelected() const
{
    const qelLineWidget* line = getWidget();
    const qelPointWidget* end1 = line->getEndPoint1();
    const qelPointWidget* end2 = line->getEndPoint2();
    return line->isPicked() || (end1 && end1->isPicked()) || (end2 && end2->isPicked());
}

void qelLinesItems::setSelected(bool selected)
{
    qelLineWidget* line = getWidget();
    qelRectWidget& box = line->getAnnotateWidget().getRectWidget();
    if (selected) {
        // A line measured on a mesh selects that mesh with it.
        if (line->getMesh() && line->getLineType() == qelLineWidget::MeshLine)
            line->getMesh()->setPicked(true);
        box.setPickedColor(treeHighlightColor());
    } else {
        // An end point left picked would keep isSelected true, and the tick would return at the
        // next showObjectState.
        line->getEndPoints()->setPickedFlag(false);
        line->getEndPoints()->setAnnotatePickedFlag(false);
        box.revertOriginalColor();
        line->getAnnotateWidget().setPicked(false);
    }
    line->setPicked(selected);
}

}  // namespace QVD
