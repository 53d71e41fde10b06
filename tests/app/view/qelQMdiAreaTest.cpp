/*
 * Drives a tabbed MDI area through real Qt widgets: its look, adding sub-windows, finding the
 * current one, picking one from a tree item, closing them all, and the single central instance.
 * The area takes ownership of the sub-windows added to it, so only the parentless central area is
 * deleted by hand. Where a test activates a sub-window, it shows the area and waits first.
 */
#include "qelQMdiArea.h"

#include "AppTestSupport.h"
#include "qelQCenteralMdiArea.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using namespace QVD;

namespace {

// The name serves both as label text and as object name of the sub-window. The returned pointer is
// borrowed: the window belongs to the area, and the label to the window.
QMdiSubWindow* addNamed(qelQMdiArea& area, const QString& name)
{
    QMdiSubWindow* window = area.addSubWin(new QLabel(name));
    window->setObjectName(name);
    window->show();
    return window;
}

}  // namespace

TEST(qelQMdiAreaTest, showsClosableMovableTabsAtTheBottom140PixelsWide)
{
    qelQMdiArea area;
    area.resize(600, 400);
    EXPECT_EQ(area.objectName(), "mdiArea");
    EXPECT_EQ(area.viewMode(), QMdiArea::TabbedView);
    EXPECT_EQ(area.tabPosition(), QTabWidget::South);
    EXPECT_TRUE(area.tabsClosable());
    EXPECT_TRUE(area.tabsMovable());
    EXPECT_EQ(area.activationOrder(), QMdiArea::ActivationHistoryOrder);
    EXPECT_EQ(area.background().color(), QColor(160, 160, 160));
    addNamed(area, "first");
    addNamed(area, "second");
    ASSERT_TRUE(apptest::showAndWait(&area));

    // Searching direct children only keeps out any tab bar nested deeper inside a sub-window.
    auto* tabs = area.findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    // An expanding tab bar may stretch its tabs to fill the row, and the fixed width checked below
    // would not hold.
    EXPECT_FALSE(tabs->expanding());
    EXPECT_GT(tabs->geometry().top(), area.height() / 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tabs->tabRect(i).width(), 140) << i;
        EXPECT_NE(tabs->tabButton(i, QTabBar::RightSide), nullptr) << i;
    }
}

TEST(qelQMdiAreaTest, addsSubWindowsAndTellsTheCurrentOne)
{
    qelQMdiArea area;
    area.setViewMode(QMdiArea::SubWindowView);
    EXPECT_EQ(area.addSubWin(nullptr), nullptr);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(area.getCurrentSubWin(), nullptr);
    EXPECT_EQ(area.getWidget(nullptr), nullptr);
    EXPECT_EQ(area.getCurrentWidget(), nullptr);

    auto* label = new QLabel("view");
    QMdiSubWindow* first = area.addSubWin(label);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->widget(), label);
    EXPECT_EQ(first->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(label->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The only sub-window is the current one even when nothing is active.
    EXPECT_EQ(area.activeSubWindow(), nullptr);
    EXPECT_EQ(area.getCurrentSubWin(), first);
    EXPECT_EQ(area.getCurrentWidget(), label);

    QMdiSubWindow* second = addNamed(area, "second");
    first->show();
    ASSERT_TRUE(apptest::showAndWait(&area));
    // With two sub-windows and none active there is no fallback, unlike the single window above.
    area.setActiveSubWindow(nullptr);
    EXPECT_EQ(area.getCurrentSubWin(), nullptr);
    area.setActiveSubWindow(second);
    EXPECT_EQ(area.getCurrentSubWin(), second);
    EXPECT_EQ(area.getCurrentWidget(), second->widget());
}

TEST(qelQMdiAreaTest, findsAndActivatesTheSubWindowNamedByATreeItemOrItsParents)
{
    qelQMdiArea area;
    area.setViewMode(QMdiArea::SubWindowView);
    QMdiSubWindow* view = addNamed(area, "3D-View");
    QMdiSubWindow* other = addNamed(area, "Other");
    ASSERT_TRUE(apptest::showAndWait(&area));
    // Start from the other window, so that a later change to the view can only come from the
    // lookup.
    area.setActiveSubWindow(other);

    // The tree is 3D-View > Shells > bunny.ply, so the mesh item reaches a window's name two
    // levels up. The top item sits on the stack and deletes its children.
    QTreeWidgetItem top(QStringList{"3D-View"});
    auto* shells = new QTreeWidgetItem(&top, QStringList{"Shells"});
    auto* mesh = new QTreeWidgetItem(shells, QStringList{"bunny.ply"});
    QTreeWidgetItem unrelated(QStringList{"Elsewhere"});

    EXPECT_EQ(area.findSubWin(nullptr, 0), nullptr);
    EXPECT_EQ(area.findSubWin(&unrelated, 0), nullptr);
    // These items have text in column 0 only, so column 1 matches nothing.
    EXPECT_EQ(area.findSubWin(mesh, 1), nullptr);
    EXPECT_EQ(area.activeSubWindow(), other);

    EXPECT_EQ(area.findSubWin(mesh, 0), view);
    EXPECT_EQ(area.activeSubWindow(), view);
    // Move activation away again, otherwise the next check would pass without the lookup
    // activating anything.
    area.setActiveSubWindow(other);
    EXPECT_EQ(area.findSubWinWidget(shells, 0), view->widget());
    EXPECT_EQ(area.activeSubWindow(), view);
    EXPECT_EQ(area.matchSubWin(nullptr, mesh, 0), nullptr);
}

TEST(qelQMdiAreaTest, closeAllInASubWindowsSystemMenuClosesEverySubWindow)
{
    qelQMdiArea area;
    area.setViewMode(QMdiArea::SubWindowView);
    QMdiSubWindow* first = addNamed(area, "first");
    QMdiSubWindow* second = addNamed(area, "second");
    // As the application's view: deleted when closed.
    for (QMdiSubWindow* window : {first, second})
        window->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(apptest::showAndWait(&area));

    QAction* closeAll = nullptr;
    for (QAction* action : first->systemMenu()->actions()) {
        if (action->text() == "Close All...")
            closeAll = action;
    }
    ASSERT_NE(closeAll, nullptr);
    closeAll->trigger();
    // Qt deletes a WA_DeleteOnClose window later, from the event loop, so the list empties only
    // after events have run.
    EXPECT_SOON_EQ(area.subWindowList().size(), 0);
}

TEST(qelQMdiAreaTest, theCentralAreaIsOneInstanceUntilItIsDestroyed)
{
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(qelQCenteralMdiArea::getInstance(), area);
    EXPECT_EQ(area->parent(), nullptr);
    EXPECT_EQ(area->objectName(), "mdiArea");
    area->addSubWin(new QLabel("view"));
    delete area;

    qelQCenteralMdiArea* fresh = qelQCenteralMdiArea::getInstance();
    ASSERT_NE(fresh, nullptr);
    // A new object may get the old address, so the empty list, not the pointer, shows that this is
    // a new area.
    EXPECT_TRUE(fresh->subWindowList().isEmpty());
    delete fresh;
}
