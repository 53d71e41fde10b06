/*
 * Ties a project tree row to one annotation widget and passes the row's shown and selected state
 * straight to it, keeping no copy. The state methods use the widget untested, so hasObject() must
 * hold first.
 */
#include "qelNotesItems.h"

#include "qelTreeHighlight.h"

#include "qel/widgets/qelAnnotateList.h"

namespace QVD {

qelNotesItems::qelNotesItems(const std::shared_ptr<qelAnnotateList>& widgets, qelAnnotateWidget* widget)
    : qelQObjectTreeItem(rowText(widget), "note"), widget(widgets, widget)
{}

qelNotesItems::~qelNotesItems() = default;

bool qelNotesItems::hasObject() const
{
    return getWidget() != nullptr;
}

qelAnnotateWidget* qelNotesItems::getWidget() const
{
    return widget.get();
}

bool qelNotesItems::isShown() const
{
    return getWidget()->isEnabled();
}

void qelNotesItems::setShown(bool shown)
{
    getWidget()->setEnabled(shown);
}

bool qelNotesItems::isSelected() const
{
    return getWidget()->getPicked();
}

void qelNotesItems::setSelected(bool selected)
{
    qelAnnotateWidget* note = getWidget();
    // Highlight and picked flag change together, so the note's colour agrees with what
    // isSelected() reports.
    if (selected)
        note->getRectWidget().setPickedColor(treeHighlightColor());
    else
        note->getRectWidget().revertOriginalColor();
    note->setPicked(selected);
}

}  // namespace QVD
