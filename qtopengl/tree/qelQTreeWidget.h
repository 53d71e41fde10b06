#pragma once
#include <QTreeWidget>

namespace QVD {

// The application's tree widget: item clicks, expansions, collapses and context-menu requests
// (the menu is the subclass's own) arrive at four virtual slots, empty here.
class qelQTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit qelQTreeWidget(QWidget* parent = nullptr);
    ~qelQTreeWidget() override;

public Q_SLOTS:
    virtual void onClicked(QTreeWidgetItem* item, int column);
    virtual void itemsExpand(QTreeWidgetItem* item);
    virtual void itemsCollapse(QTreeWidgetItem* item);
    virtual void showContextMenu(const QPoint& position);
};

}  // namespace QVD
