#pragma once
#include "qelQWidgetTreeItem.h"

#include "qel/widgets/qelPointWidgetList.h"

namespace QVD {

// The project-tree row of a point measurement of a view's renderer.
class qelPointsItems : public qelQWidgetTreeItem<qelPointWidgetList, qelPointWidget, 8>
{
public:
    qelPointsItems(const std::shared_ptr<qelPointWidgetList>& widgets, qelPointWidget* widget);
    ~qelPointsItems() override;

protected:
    bool isSelected() const override;
    void setSelected(bool selected) override;
};

}  // namespace QVD
