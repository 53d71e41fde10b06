#pragma once
#include "qelQWidgetTreeItem.h"

#include "qel/widgets/qelAnnotateList.h"

namespace QVD {

// The project-tree row of a note of a view's renderer.
class qelNotesItems : public qelQWidgetTreeItem<qelAnnotateList, qelAnnotateWidget, 64>
{
public:
    qelNotesItems(const std::shared_ptr<qelAnnotateList>& widgets, qelAnnotateWidget* widget);
    ~qelNotesItems() override;

protected:
    bool isSelected() const override;
    void setSelected(bool selected) override;
};

}  // namespace QVD
