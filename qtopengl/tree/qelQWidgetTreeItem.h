#pragma once
#include "qelListedObject.h"
#include "qelQObjectTreeItem.h"

#include <memory>

namespace QVD {

// The project-tree row of a measurement or note widget of a view's renderer, found in the
// renderer's list `List` and listed in the group of refresh kind `Kind`. Its eye switches the
// widget's enabled flag; what its tick does is the subclass's.
template <class List, class T, int Kind>
class qelQWidgetTreeItem : public qelQObjectTreeItem
{
public:
    int kind() const override { return Kind; }
    bool hasObject() const override { return getWidget() != nullptr; }
    // The row's widget while the renderer's list still holds it, else null.
    T* getWidget() const { return widget.get(); }

protected:
    // The widget may be null; the list owns it. `noun` names it in the tool tips.
    qelQWidgetTreeItem(const std::shared_ptr<List>& widgets, T* object, const QString& noun)
        : qelQObjectTreeItem(rowText(object), noun), widget(widgets, object)
    {}

    bool isShown() const override { return getWidget()->isEnabled(); }
    void setShown(bool shown) override { getWidget()->setEnabled(shown); }

private:
    qelListedObject<List, T> widget;
};

}  // namespace QVD
