#pragma once
#include "qelQWidgetTreeItem.h"

#include "qel/widgets/qelLineWidgetList.h"

namespace QVD {

// The project-tree row of a distance measurement of a view's renderer.
class qelLinesItems : public qelQWidgetTreeItem<qelLineWidgetList, qelLineWidget, 16>
{
public:
    qelLinesItems(const std::shared_ptr<qelLineWidgetList>& widgets, qelLineWidget* widget);
    ~qelLinesItems() override;

protected:
    bool isSelected() const override;
    void setSelected(bool selected) override;
};

}  // namespace QVD
