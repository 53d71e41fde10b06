#pragma once
#include "qelListedObject.h"
#include "qelQObjectTreeItem.h"

#include <memory>

namespace QVD {

class qelAngleWidgetList;
class qelAngleWidget;

// The project-tree row of an angle measurement of a view's renderer: eye and tick.
class qelAnglesItems : public qelQObjectTreeItem
{
public:
    // The widget may be null; the list is the renderer's, which owns the widget.
    qelAnglesItems(const std::shared_ptr<qelAngleWidgetList>& widgets, qelAngleWidget* widget);
    ~qelAnglesItems() override;

    int kind() const override { return 32; }
    bool hasObject() const override;
    // The row's widget while the renderer's list still holds it, else null.
    qelAngleWidget* getWidget() const;

protected:
    bool isShown() const override;
    void setShown(bool shown) override;
    bool isSelected() const override;
    void setSelected(bool selected) override;

private:
    qelListedObject<qelAngleWidgetList, qelAngleWidget> widget;
};

}  // namespace QVD
