#pragma once
#include "qelQWidgetTreeItem.h"

#include "qel/widgets/qelAngleWidgetList.h"

namespace QVD {

// The project-tree row of an angle measurement of a view's renderer.
class qelAnglesItems : public qelQWidgetTreeItem<qelAngleWidgetList, qelAngleWidget, 32>
{
public:
    qelAnglesItems(const std::shared_ptr<qelAngleWidgetList>& widgets, qelAngleWidget* widget);
    ~qelAnglesItems() override;

protected:
    bool isSelected() const override;
    void setSelected(bool selected) override;
};

}  // namespace QVD
