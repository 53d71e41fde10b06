#include "qelAppShell.h"

#include "AppTestSupport.h"
#include "qelMainWindow.h"
#include "qelQGLWidget.h"
#include "qelQcvProjectorDisplay.h"

#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace QVD;

// The widgets below the main window reach it only through the shell: while the window exists
// the shell is that window and hands out its parts; before and after, there is none.
TEST(qelAppShellTest, isTheMainWindowWhileItExistsAndHandsOutItsParts)
{
    ASSERT_EQ(qelAppShell::getInstance(), nullptr);
    auto window = std::make_unique<qelMainWindow>();
    ASSERT_TRUE(apptest::showActive(window.get()));

    qelAppShell* shell = qelAppShell::getInstance();
    ASSERT_EQ(shell, static_cast<qelAppShell*>(window.get()));
    EXPECT_EQ(shell->getShellWidget(), window.get());
    ASSERT_NE(window->getActiveView(), nullptr);
    EXPECT_EQ(shell->getActiveViewWidget(), window->getActiveView());
    ASSERT_NE(window->getProjectorDisplay(), nullptr);
    EXPECT_EQ(shell->getProjectorDisplayWidget(), window->getProjectorDisplay());
    EXPECT_NE(shell->getProjectTreeWidget(), nullptr);
    EXPECT_EQ(shell->getProjectTreeWidget(), window->getProjectTreeWidget());

    // A status text posted through the shell from a worker shows in the window's status bar.
    std::thread worker([shell] { shell->showStatusMessage("Captured images have been saved.", 5000); });
    worker.join();
    EXPECT_SOON_EQ(window->statusBar()->currentMessage(), QString("Captured images have been saved."));

    window.reset();
    EXPECT_EQ(qelAppShell::getInstance(), nullptr);
}
