#include "qelMainWindow.h"

#include "AppTestSupport.h"
#include "qelQCenteralMdiArea.h"
#include "qelQGLWidget.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace QVD;

namespace {

class qelMainWindowViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<qelMainWindow>();
        ASSERT_TRUE(apptest::showAndWait(window.get()));
    }

    std::unique_ptr<qelMainWindow> window;
};

TEST_F(qelMainWindowViewTest, HoldsOneMaximisedViewNamed3DViewThatGoesWhenItsWindowCloses)
{
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    ASSERT_EQ(area->subWindowList().size(), 1);
    QMdiSubWindow* sub = area->subWindowList().first();
    QPointer<qelQGLWidget> view = window->getActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(sub->widget(), view.data());
    EXPECT_EQ(view->getId(), 0u);
    EXPECT_EQ(view->getLabel(), "3D-View");
    for (QObject* named : {static_cast<QObject*>(view.data()), static_cast<QObject*>(sub)})
        EXPECT_EQ(named->objectName(), "3D-View");
    EXPECT_EQ(view->windowTitle(), "3D-View");
    EXPECT_EQ(sub->windowTitle(), "3D-View");
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(window->windowTitle(), "Orlix Scanner V3");
    EXPECT_TRUE(sub->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(sub->windowFlags() & ~Qt::WindowType_Mask, Qt::WindowTitleHint);
    EXPECT_SOON_EQ(view->isGLInitialized(), true);
    EXPECT_EQ(view->size(), sub->contentsRect().size());

    // Its background colours are kept under its name when it goes.
    sub->close();
    EXPECT_SOON_EQ(view.isNull(), true);
    EXPECT_EQ(window->getActiveView(), nullptr);
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    EXPECT_TRUE(settings.contains("3D-View/TopColor"));
    EXPECT_TRUE(settings.contains("3D-View/BottomColor"));
}

}  // namespace
