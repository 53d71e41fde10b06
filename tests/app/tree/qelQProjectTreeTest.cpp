/*
 * Checks the project tree's structure and its bookkeeping of sub-windows, without drawing a 3D
 * view. A full refresh makes one record for each sub-window of the central area, with rows only
 * where the sub-window holds a 3D view; a refresh of one group updates the current view's record
 * and is skipped while the numbers of records and sub-windows differ. The central area is shared
 * by the whole process, so a test that adds sub-windows has to delete them again. The main window
 * tests look at where the tree is placed and at the mesh menu.
 */
#include "qelQProjectTree.h"

#include "AppTestSupport.h"
#include "qelMainWindow.h"
#include "qelQCenteralMdiArea.h"
#include "qelQDockWidgetManager.h"
#include "qelQGLWidget.h"
#include "qelQInputDialog.h"
#include "qelQLeftDockWidget.h"
#include "qelQViewTreeItems.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMeshList.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

using namespace QVD;

TEST(qelQProjectTreeTest, isAHeaderlessThreeColumnTreeWithoutRowsBeforeARefresh)
{
    qelQProjectTree tree;
    EXPECT_EQ(tree.columnCount(), 3);
    EXPECT_TRUE(tree.isHeaderHidden());
    EXPECT_EQ(tree.headerItem()->text(0), "Attributes");
    EXPECT_EQ(tree.headerItem()->text(1), "Names");
    EXPECT_EQ(tree.headerItem()->text(2), "Render");
    EXPECT_EQ(tree.indentation(), 12);
    EXPECT_TRUE(tree.alternatingRowColors());
    // A stretched last section would override the fixed width of column 2; with it off, the names
    // in column 1 take the space left over.
    EXPECT_FALSE(tree.header()->stretchLastSection());
    EXPECT_EQ(tree.header()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(tree.header()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(tree.header()->sectionResizeMode(2), QHeaderView::Fixed);
    EXPECT_EQ(tree.contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(tree.viewCount(), 0);
}

TEST(qelQProjectTreeTest, subWindowsWithoutA3DViewKeepEmptyRecordsThatGoWithTheirSubWindows)
{
    qelQMdiArea* area = qelQCenteralMdiArea::getInstance();
    // Sub-windows left by another test would shift the record counts and indices used below.
    ASSERT_TRUE(area->subWindowList().isEmpty());
    QMdiSubWindow* first = area->addSubWin(new QLabel("first"));
    QMdiSubWindow* second = area->addSubWin(new QLabel("second"));
    qelQProjectTree tree;
    tree.refresh(qelQProjectTree::All);
    ASSERT_EQ(tree.viewCount(), 2);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    // A QLabel is no 3D view: the record exists and knows its sub-window, but has no row.
    EXPECT_EQ(tree.getView(0)->root, nullptr);
    EXPECT_EQ(tree.getView(1)->subWindow, second);
    // Kinds that are none of the tree's change nothing, nor does a group refresh without rows.
    for (int kind : {int(qelQProjectTree::Shells), 4, 0, -1})
        tree.refresh(kind);
    EXPECT_EQ(tree.viewCount(), 2);

    // No refresh is called here: the record goes with the deletion itself.
    delete first;
    ASSERT_EQ(tree.viewCount(), 1);
    EXPECT_EQ(tree.getView(0)->subWindow, second);
    // Deleting only the content is enough to drop the record, even while the sub-window still
    // exists; deleting that one next must find nothing left to remove.
    delete second->widget();
    EXPECT_EQ(tree.viewCount(), 0);
    delete second;
    // An index without a record gives null.
    EXPECT_EQ(tree.getView(0), nullptr);
}

TEST(qelQProjectTreeTest, theMainWindowsPointCloudPanelHoldsTheTreeUnderItsNames)
{
    qelMainWindow window;
    QWidget* panel = qelQDockWidgetManager::instance()->getWidget("Right Dock");
    ASSERT_NE(panel, nullptr);
    auto* host =
        qobject_cast<qelQLeftDockWidget*>(qelQInputDialog::findWidget(panel->layout(), "project_tree"));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->windowTitle(), "Project");
    ASSERT_NE(host->getTree(), nullptr);
    EXPECT_EQ(host->getTree()->objectName(), "left_tree");
    EXPECT_EQ(host->getTree()->parent(), host);
    EXPECT_EQ(host->getTree()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(host->getTree()->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    auto* layout = qobject_cast<QGridLayout*>(host->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->spacing(), 0);
    EXPECT_EQ(layout->contentsMargins(), QMargins());
    // Between the header and the button bar.
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->itemAtPosition(1, 0)->widget(), host);
}

TEST(qelQProjectTreeTest, theMainWindowsMeshMenuListsItsSevenEntriesEnabled)
{
    qelMainWindow window;
    auto* menu = window.findChild<QMenu*>("right_click_menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), &window);
    const char* const entries[] = {
        "Select All", "Unselect All",       "Show All", "Hide All",
        "",           "3D Gizmo",           "",         "Translate Centroid to Origin...",
        "",           "Mesh Statistics...",
    };
    const QList<QAction*> actions = menu->actions();
    // Ten actions in this order: the seven entries and three separators between their groups.
    ASSERT_EQ(actions.size(), int(std::size(entries)));
    for (int i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(entries[i]);
        const bool separator = *entries[i] == '\0';
        EXPECT_EQ(actions[i]->isSeparator(), separator);
        if (separator)
            continue;
        EXPECT_EQ(actions[i]->text(), entries[i]);
        EXPECT_TRUE(actions[i]->icon().isNull());
        // The actions belong to the window, not to the menu that lists them.
        EXPECT_EQ(actions[i]->parent(), &window);
        EXPECT_TRUE(actions[i]->isEnabled());
    }
}

TEST(qelQProjectTreeTest, removeViewTakesEveryRecordOfTheLabelAndAGroupRefreshNeedsARecordPerSubWindow)
{
    qelQMdiArea* area = qelQCenteralMdiArea::getInstance();
    ASSERT_TRUE(area->subWindowList().isEmpty());
    std::vector<qelQGLWidget*> views;
    // Two views share a label, so removing by label must not stop at the first match.
    for (const char* label : {"Twin", "Twin", "Other"}) {
        views.push_back(new qelQGLWidget(0, label));
        QMdiSubWindow* window = area->addSubWin(views.back());
        window->setObjectName(label);
    }
    qelQProjectTree tree;
    tree.refresh(qelQProjectTree::All);
    ASSERT_EQ(tree.topLevelItemCount(), 3);

    // Two of the three records go, but the sub-windows stay open, which leaves the numbers unequal
    // for the refresh below.
    tree.removeView("Twin");
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Other");
    // Three sub-windows, one record: the current view's meshes are not listed.
    area->setActiveSubWindow(area->subWindowList().last());
    views.back()->getMainDoc()->getMeshes()->add(1, "unlisted");
    tree.refresh(qelQProjectTree::Shells);
    EXPECT_EQ(tree.getView(0)->shells->childCount(), 0);
    // A rebuild lists them.
    tree.refresh(qelQProjectTree::All);
    ASSERT_EQ(tree.viewCount(), 3);
    // Records follow the order of the sub-windows, so index 2 is the view that got the mesh.
    EXPECT_EQ(tree.getView(2)->shells->childCount(), 1);
    // Leaves the shared area empty for the tests that follow; the records go along with the
    // sub-windows.
    qDeleteAll(area->subWindowList());
    EXPECT_EQ(tree.viewCount(), 0);
}
