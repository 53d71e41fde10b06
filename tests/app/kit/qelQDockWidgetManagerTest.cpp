/*
 * Covers a manager that wraps widgets into docks, attaches them to a main window it finds by
 * itself, and looks the widgets up by dock name. All tests share the one instance, so it has to
 * forget docks as they are destroyed. Deletion is checked from both ends: losing the inner widget
 * removes the dock later, and losing the main window removes docks and widgets together.
 */
#include "qelQDockWidgetManager.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <gtest/gtest.h>

using namespace QVD;

namespace {

qelQDockWidgetManager* manager()
{
    return qelQDockWidgetManager::instance();
}

}  // namespace

TEST(qelQDockWidgetManagerTest, wrapsAWidgetIntoAHiddenDockOfTheMainWindowFoundByTheDockName)
{
    // The window is not handed to the manager, so it must exist before addDockWidget() is called.
    QMainWindow window;
    auto* panel = new QLabel("panel");
    QDockWidget* dock = manager()->addDockWidget("Right Dock", panel, Qt::RightDockWidgetArea,
                                                 Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(qelQDockWidgetManager::instance(), manager());
    EXPECT_EQ(manager()->objectName(), "qelQDockWidgetManager");
    EXPECT_EQ(dock->parent(), &window);
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock->isHidden());
    EXPECT_EQ(dock->widget(), panel);
    EXPECT_EQ(panel->parent(), dock);
    EXPECT_EQ(dock->objectName(), "Right Dock");
    EXPECT_EQ(dock->windowTitle(), "Right Dock");
    EXPECT_EQ(dock->minimumSize(), QSize(10, 10));
    EXPECT_EQ(dock->maximumSize(), QSize(0x7FFFF, 0x7FFFF));
    EXPECT_EQ(dock->features(), QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                                    QDockWidget::DockWidgetFloatable);
    EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    EXPECT_TRUE(manager()->getDocks().contains(dock));

    EXPECT_EQ(manager()->getWidget("Right Dock"), panel);
    EXPECT_EQ(manager()->getWidget("Nowhere"), nullptr);

    // Registered names are remembered but never searched.
    QLabel registered("registered");
    // Shown first, so that the isHidden() check proves that registering hides the widget.
    registered.show();
    EXPECT_TRUE(manager()->registerWidget("right_dock_widget", &registered));
    EXPECT_TRUE(registered.isHidden());
    // A name that is already taken and a null widget are both refused.
    EXPECT_FALSE(manager()->registerWidget("right_dock_widget", &registered));
    EXPECT_FALSE(manager()->registerWidget("no_widget", nullptr));
    EXPECT_EQ(manager()->getWidget("right_dock_widget"), nullptr);
}

TEST(qelQDockWidgetManagerTest, aDockForMoreThanOneAreaOrWithoutMainWindowIsNotPlaced)
{
    {
        QMainWindow window;
        // In Qt's enum 3 is left (1) plus right (2), which names no single place. The dock becomes
        // a child of the window but stays out of its dock layout.
        QDockWidget* dock =
            manager()->addDockWidget("Both Sides", new QLabel, Qt::DockWidgetArea(3), Qt::AllDockWidgetAreas);
        EXPECT_EQ(dock->parent(), &window);
        EXPECT_EQ(window.dockWidgetArea(dock), Qt::NoDockWidgetArea);
        EXPECT_TRUE(dock->isHidden());
    }
    // The window is gone with the block above, so the dock gets no parent and the test has to
    // delete it itself.
    QDockWidget* orphan =
        manager()->addDockWidget("Orphan", new QLabel, Qt::LeftDockWidgetArea, Qt::AllDockWidgetAreas);
    EXPECT_EQ(orphan->parent(), nullptr);
    delete orphan;
    EXPECT_FALSE(manager()->getDocks().contains(orphan));
}

TEST(qelQDockWidgetManagerTest, deletingADocksWidgetDeletesTheDockLater)
{
    QMainWindow window;
    auto* panel = new QLabel("panel");
    // QPointer turns null when the dock is destroyed, which makes the moment of deletion visible.
    QPointer<QDockWidget> dock =
        manager()->addDockWidget("Left Dock", panel, Qt::LeftDockWidgetArea, Qt::AllDockWidgetAreas);
    delete panel;
    // The dock outlives its widget until the deferred deletion is delivered, but a lookup by its
    // name already returns null.
    ASSERT_FALSE(dock.isNull());
    EXPECT_EQ(manager()->getWidget("Left Dock"), nullptr);

    // No event loop is running, so the pending deletions have to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dock.isNull());
    EXPECT_FALSE(manager()->getDocks().contains(dock.data()));
}

TEST(qelQDockWidgetManagerTest, deletingTheMainWindowForgetsItsDocksWithoutDeletingThemTwice)
{
    auto* window = new QMainWindow;
    QDockWidget* left =
        manager()->addDockWidget("Left", new QLabel, Qt::LeftDockWidgetArea, Qt::AllDockWidgetAreas);
    QDockWidget* right =
        manager()->addDockWidget("Right", new QLabel, Qt::RightDockWidgetArea, Qt::AllDockWidgetAreas);
    // The window deletes its child docks, and these delete their widgets, so here a widget's end
    // must not lead to another deletion of its dock. From now on left and right dangle and may
    // only be compared, never dereferenced.
    delete window;
    EXPECT_FALSE(manager()->getDocks().contains(left));
    EXPECT_FALSE(manager()->getDocks().contains(right));
    // A second deletion would happen here (AddressSanitizer reports it).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(manager()->getWidget("Left"), nullptr);
}
