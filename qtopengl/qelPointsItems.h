#pragma once
#include "qelListedObject.h"
#include "qelQObjectTreeItem.h"

#include <memory>

namespace QVD {

class qelPointWidgetList;
class qelPointWidget;

// The project-tree row of a point measurement of a view's renderer: eye and tick.
class qelPointsItems : public qelQObjectTreeItem
{
public:
    // The widget may be null; the list is the renderer's, which owns the widget.
    qelPointsItems(const std::shared_ptr<qelPointWidgetList>& widgets, qelPointWidget* widget);
    ~qelPointsItems() override;

    int kind() const override { return 8; }
    bool hasObject() const override;
    // The row's widget while the renderer's list still holds it, else null.
    qelPointWidget* getWidget() const;

protected:
    bool isShown() const override;
    void setShown(bool shown) override;
    bool isSelected() const override;
    void setSelected(bool selected) override;

private:
    qelListedObject<qelPointWidgetList, qelPointWidget> widget;
};

}  // namespace QVD
