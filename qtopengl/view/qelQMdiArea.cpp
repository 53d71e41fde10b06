/*
 * Sets up a tabbed document area and finds sub-windows for its callers, either the current one or
 * the one that a tree item belongs to. The second search goes by name: findSubWin offers each
 * sub-window to matchSubWin, which compares its object name with the item's text and then with
 * those of the item's parents. A match is activated through onClickActivation, so a lookup also
 * changes the current window.
 */
#include "qelQMdiArea.h"

#include <QAction>
#include <QDebug>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidgetItem>

namespace QVD {

qelQMdiArea::qelQMdiArea(QWidget* parent) : QMdiArea(parent)
{
    setObjectName("mdiArea");
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setViewMode(QMdiArea::TabbedView);
    setTabsClosable(true);
    setTabsMovable(true);
    setTabPosition(QTabWidget::South);
    setBackground(QBrush(QColor(160, 160, 160, 255), Qt::SolidPattern));
    setWindowFlags(Qt::WindowMinMaxButtonsHint);
    // QMdiArea creates its tab bar on entering the tabbed view, so this has to follow setViewMode.
    if (QTabBar* tabs = getTabBar()) {
        tabs->setExpanding(false);
        tabs->setTabsClosable(true);
        connect(tabs, &QTabBar::tabCloseRequested, this, &qelQMdiArea::onClickTabClose);
    }
    setStyleSheet("QTabBar::tab { width: 140px; }");
    connect(this, &QMdiArea::subWindowActivated, this, &qelQMdiArea::onClickActivation);
}

qelQMdiArea::~qelQMdiArea()
{
    // Sub-windows going away with the area must not reach the slots of a half-destroyed area.
    if (QTabBar* tabs = getTabBar())
        disconnect(tabs, &QTabBar::tabCloseRequested, this, &qelQMdiArea::onClickTabClose);
    disconnect(this, &QMdiArea::subWindowActivated, this, &qelQMdiArea::onClickActivation);
}

QTabBar* qelQMdiArea::getTabBar() const
{
    // Only direct children are searched, since a deeper search could return a tab bar from inside
    // a sub-window's widget.
    return findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
}

QMdiSubWindow* qelQMdiArea::addSubWin(QWidget* widget)
{
    if (!widget)
        return nullptr;
    auto* window = new QMdiSubWindow(viewport());
    window->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    window->setWidget(widget);
    QAction* closeAll = window->systemMenu()->addAction(tr("Close All..."));
    connect(closeAll, &QAction::triggered, this, &qelQMdiArea::closeAllSubWins);
    addSubWindow(window);
    return window;
}

QMdiSubWindow* qelQMdiArea::getCurrentSubWin() const
{
    const QList<QMdiSubWindow*> windows = subWindowList();
    // A lone sub-window counts as current even while activeSubWindow returns null.
    if (windows.size() == 1)
        return windows.first();
    return activeSubWindow();
}

QWidget* qelQMdiArea::getWidget(QMdiSubWindow* window) const
{
    return window ? window->widget() : nullptr;
}

QWidget* qelQMdiArea::getCurrentWidget() const
{
    return getWidget(getCurrentSubWin());
}

QMdiSubWindow* qelQMdiArea::matchSubWin(QMdiSubWindow* window, QTreeWidgetItem* item, int column)
{
    if (!window)
        return nullptr;
    // For a row "5 Wheel" under "Shells" under "View 1", a window named "View 1" matches at the
    // third step.
    for (; item; item = item->parent()) {
        if (item->text(column) == window->objectName()) {
            onClickActivation(window);
            return window;
        }
    }
    return nullptr;
}

QMdiSubWindow* qelQMdiArea::findSubWin(QTreeWidgetItem* item, int column)
{
    for (QMdiSubWindow* window : subWindowList()) {
        if (matchSubWin(window, item, column))
            return window;
    }
    return nullptr;
}

QWidget* qelQMdiArea::findSubWinWidget(QTreeWidgetItem* item, int column)
{
    return getWidget(findSubWin(item, column));
}

void qelQMdiArea::onClickActivation(QMdiSubWindow* window)
{
    // subWindowActivated passes null when no sub-window is active any more, and there is nothing
    // to raise then.
    if (!window)
        return;
    // Activation emits subWindowActivated, which leads back into this slot; Qt ignores a request
    // for the window that is already active, so the calls end there.
    setActiveSubWindow(window);
    window->raise();
}

void qelQMdiArea::onClickTabClose(int index)
{
    qDebug() << "onClickTabClose: " << index;
}

void qelQMdiArea::closeAllSubWins()
{
    closeAllSubWindows();
}

}  // namespace QVD
