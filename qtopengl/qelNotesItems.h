#pragma once
#include "qelListedObject.h"
#include "qelQObjectTreeItem.h"

#include <memory>

namespace QVD {

class qelAnnotateList;
class qelAnnotateWidget;

// The project-tree row of a note of a view's renderer: eye and tick.
class qelNotesItems : public qelQObjectTreeItem
{
public:
    // The widget may be null; the list is the renderer's, which owns the widget.
    qelNotesItems(const std::shared_ptr<qelAnnotateList>& widgets, qelAnnotateWidget* widget);
    ~qelNotesItems() override;

    int kind() const override { return 64; }
    bool hasObject() const override;
    // The row's widget while the renderer's list still holds it, else null.
    qelAnnotateWidget* getWidget() const;

protected:
    bool isShown() const override;
    void setShown(bool shown) override;
    bool isSelected() const override;
    void setSelected(bool selected) override;

private:
    qelListedObject<qelAnnotateList, qelAnnotateWidget> widget;
};

}  // namespace QVD
