#pragma once
#include <QMdiArea>

class QMdiSubWindow;
class QTabBar;
class QTreeWidgetItem;

namespace QVD {

// The kit's document area: tabbed (tabs at the bottom, closable, movable, 140 pixels wide) on a
// grey background; its sub-windows offer "Close All..." in their system menu. Looks up a
// sub-window's widget, and the sub-window named like a project-tree item or one of its parents.
class qelQMdiArea : public QMdiArea
{
    Q_OBJECT

public:
    explicit qelQMdiArea(QWidget* parent = nullptr);
    ~qelQMdiArea() override;

    // A new sub-window holding the widget, or null for a null widget. The caller names, titles
    // and shows it.
    QMdiSubWindow* addSubWin(QWidget* widget);
    // The only sub-window when there is exactly one, else the active one (null when none is).
    QMdiSubWindow* getCurrentSubWin() const;
    QWidget* getWidget(QMdiSubWindow* window) const;
    QWidget* getCurrentWidget() const;
    // The sub-window when the item, or one of its parents, carries its object name in the
    // column; the sub-window is activated. Null otherwise.
    QMdiSubWindow* matchSubWin(QMdiSubWindow* window, QTreeWidgetItem* item, int column);
    // The first sub-window, in creation order, that matchSubWin accepts (and so activates).
    QMdiSubWindow* findSubWin(QTreeWidgetItem* item, int column);
    QWidget* findSubWinWidget(QTreeWidgetItem* item, int column);

public Q_SLOTS:
    virtual void onClickActivation(QMdiSubWindow* window);
    virtual void onClickTabClose(int index);
    virtual void closeAllSubWins();

private:
    QTabBar* getTabBar() const;
};

}  // namespace QVD
