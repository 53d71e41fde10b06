/*
 * Lets the tick of a note's row pick the note and recolour its box. Both methods need hasObject to
 * have been true just before, as they use getWidget's result untested.
 */
#include "qelNotesItems.h"

#include "qelTreeHighlight.h"

namespace QVD {

qelNotesItems::qelNotesItems(const std::shared_ptr<qelAnnotateList>& widgets, qelAnnotateWidget* widget)
    : qelQWidgetTreeItem(widgets, widget, "note")
{}

qelNotesItems::~qelNotesItems() = default;

bool qelNotesItems::isSelected() const
{
    return getWidget()->getPicked();
}

void qelNotesItems::setSelected(bool selected)
{
    qelAnnotateWidget* note = getWidget();
    if (selected)
        note->getRectWidget().setPickedColor(treeHighlightColor());
    else
        note->getRectWidget().revertOriginalColor();
    note->setPicked(selected);
}

}  // namespace QVD
