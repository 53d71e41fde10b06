#pragma once
#include "qelListedObject.h"
#include "qelQObjectTreeItem.h"

#include <memory>

namespace QVD {

class qelLineWidgetList;
class qelLineWidget;

// The project-tree row of a distance measurement of a view's renderer: eye and tick.
class qelLinesItems : public qelQObjectTreeItem
{
public:
    // The widget may be null; the list is the renderer's, which owns the widget.
    qelLinesItems(const std::shared_ptr<qelLineWidgetList>& widgets, qelLineWidget* widget);
    ~qelLinesItems() override;

    int kind() const override { return 16; }
    bool hasObject() const override;
    // The row's widget while the renderer's list still holds it, else null.
    qelLineWidget* getWidget() const;

protected:
    bool isShown() const override;
    void setShown(bool shown) override;
    bool isSelected() const override;
    void setSelected(bool selected) override;

private:
    qelListedObject<qelLineWidgetList, qelLineWidget> widget;
};

}  // namespace QVD
