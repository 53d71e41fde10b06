// The project tree in the running main window, driven with real mouse clicks and checked in the
// 3D view's pixels.
#include "qelQProjectTree.h"

#include "AppTestSupport.h"
#include "qelMainWindow.h"
#include "qelQCenteralMdiArea.h"
#include "qelQGLWidget.h"
#include "qelQLeftDockWidget.h"
#include "qelQShellsItems.h"
#include "qelQViewTreeItems.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelGLProperty.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelAngleWidgetList.h"
#include "qel/widgets/qelAnnotateList.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "qel/widgets/qelPointWidgetList.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace QVD;

namespace {

// Opens a real main window for each test and offers the steps the tests share: add a mesh, find
// its row, click in the tree and grab a frame. Clicks go to the tree's viewport at points computed
// from the header and the row, so they take the same way as a user's.
class qelQProjectTreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<qelMainWindow>();
        // The window has to be shown before the view can set up its GL context, which the wait
        // below needs. A failed assertion in SetUp keeps the test body from running with null
        // pointers.
        ASSERT_TRUE(apptest::showActive(window.get()));
        view = window->getActiveView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isGLInitialized(); }, 5000));
        auto* host = qobject_cast<qelQLeftDockWidget*>(window->getProjectTreeWidget());
        ASSERT_NE(host, nullptr);
        tree = host->getTree();
    }

    // A box of id 3 and label part.stl over the middle of the view.
    qelMesh* addBox()
    {
        // createBuffers makes GL buffers, which needs this view's context to be current.
        view->makeCurrent();
        qelMesh* mesh = qelMainDoc::getBox("part.stl", 3, 1, 1, 1);
        // Without per-vertex colours the faces are drawn in the material's colour, and the Vertex
        // Color switch starts from off.
        mesh->getMaterial()->setPerVertexColor(false);
        mesh->createBuffers();
        // From here on the list holds the mesh; a test removes it through the list and does not
        // delete it itself.
        view->getMainDoc()->getMeshes()->add(mesh);
        view->updateCameraView();
        // Adding to the list makes no row; this refresh does.
        window->refreshProjectTree(qelQProjectTree::Shells);
        return mesh;
    }

    // The record of the first view. It must exist, so this may not be called once the view has
    // been closed.
    const qelQViewTreeItems& record() const { return *tree->getView(0); }

    qelQShellsItems* meshRow(int index = 0) const
    {
        // Null when there is no group, no child at the index or a child of another type. Tests ask
        // for the row anew at each use, since a refresh can replace it.
        return record().shells ? dynamic_cast<qelQShellsItems*>(record().shells->child(index)) : nullptr;
    }

    // A fresh frame of the view.
    QImage frame()
    {
        // Draws at once, so the grabbed picture holds the changes made just before.
        view->updateGL();
        return view->grabFrameBuffer();
    }

    QPoint rowPoint(QTreeWidgetItem* item, int column, int fromLeft) const
    {
        // The x comes from the header's section, which has its position even while the header is
        // hidden, and the y from the middle of the row. If column 1 starts at x = 60, an offset of
        // 10 gives 70 and one of -4 gives 56, still in column 0.
        return QPoint(tree->header()->sectionViewportPosition(column) + fromLeft,
                      tree->visualItemRect(item).center().y());
    }

    void click(QTreeWidgetItem* item, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        // In the eye column away from the branch lines; in the check column on the check box.
        const QPoint at = column == 0 ? rowPoint(item, 1, -4) : rowPoint(item, column, 10);
        QTest::mouseClick(tree->viewport(), button, Qt::NoModifier, at);
    }

    // Takes a plain point instead of a row, so it can also aim at empty space or at a place where
    // a row used to be.
    void rightClick(QPoint at)
    {
        apptest::press(tree->viewport(), Qt::RightButton, at);
        apptest::release(tree->viewport(), Qt::RightButton, at);
    }

    // Clicks the tool bar button whose action has the given text. The assertions and FAIL leave
    // only this helper, so the calling test goes on after a failure.
    void clickFeature(qelQShellsItems* row, const QString& text)
    {
        for (QAction* action : row->getToolBar()->actions()) {
            if (action->text() == text) {
                QWidget* button = row->getToolBar()->widgetForAction(action);
                ASSERT_NE(button, nullptr);
                ASSERT_TRUE(button->isVisible()) << text.toStdString();
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no feature " << text.toStdString();
    }

    // Owns everything the two plain pointers below refer to. The view can go earlier, when its
    // sub-window is closed; the tree stays as long as the window.
    std::unique_ptr<qelMainWindow> window;
    qelQGLWidget* view = nullptr;
    qelQProjectTree* tree = nullptr;
};

// Inside the box's face near the view's centre; the centre itself always shows the origin axes.
QPoint sample(const QImage& image)
{
    // In a picture of 400 by 300 pixels this is (212, 159), just right of and below the centre.
    return QPoint(image.width() / 2 + 12, image.height() / 2 + 9);
}

}  // namespace

TEST_F(qelQProjectTreeViewTest, theViewsRowHasFiveEmptyCollapsedGroupsOfWhichOnlyShellsShows)
{
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_EQ(tree->viewCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root, record().root);
    EXPECT_EQ(root->text(0), "3D-View");
    EXPECT_TRUE(root->isExpanded());
    // Enabled and nothing else: the view's row cannot be selected, dragged or ticked.
    EXPECT_EQ(root->flags(), Qt::ItemIsEnabled);
    const char* const groups[] = {"Shells", "Points", "Lines", "Angles", "Notes"};
    ASSERT_EQ(root->childCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(groups[i]);
        QTreeWidgetItem* group = root->child(i);
        EXPECT_EQ(group->text(0), groups[i]);
        EXPECT_FALSE(group->icon(0).isNull());
        EXPECT_EQ(group->childCount(), 0);
        EXPECT_FALSE(group->isExpanded());
        // Only the first group, Shells, is visible.
        EXPECT_EQ(group->isHidden(), i != 0);
    }
}

TEST_F(qelQProjectTreeViewTest, aMeshRowShowsIdAndLabelWithItsToolTipsAndItsToolBarInTheRenderColumn)
{
    addBox();
    EXPECT_TRUE(record().shells->isExpanded());
    ASSERT_EQ(record().shells->childCount(), 1);
    qelQShellsItems* row = meshRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), "3 part.stl");
    EXPECT_EQ(row->toolTip(0), "Toggle visibility of this shell 3 part.stl");
    EXPECT_EQ(row->toolTip(1), "Toggle selection of this shell 3 part.stl");
    EXPECT_EQ(row->toolTip(2), "Toggle rendering features of this shell 3 part.stl");
    EXPECT_EQ(tree->itemWidget(row, 2), row->getToolBar());
    EXPECT_TRUE(row->getToolBar()->styleSheet().startsWith("background-color: rgba(255, 255, 255, 255);"));
    // The measurement groups stay hidden, also once they hold rows.
    view->getPointsWidget()->add(1, "P1");
    // The hook fills the group; adding the point alone does not.
    view->onPointsWidgetChanged();
    EXPECT_EQ(record().points->childCount(), 1);
    EXPECT_TRUE(record().points->isHidden());
}

TEST_F(qelQProjectTreeViewTest, theEyeHidesAndShowsTheMeshInTheView)
{
    // Taken before the box is added, so the sample point still shows the background here.
    const QImage empty = frame();
    qelMesh* mesh = addBox();
    const QColor background = empty.pixelColor(sample(empty));
    EXPECT_NE(frame().pixelColor(sample(empty)), background);

    // Each click flips the visibility, and the frame after it must agree with the flag.
    click(meshRow(), 0);
    EXPECT_FALSE(mesh->isEnabled());
    EXPECT_EQ(frame().pixelColor(sample(empty)), background);
    click(meshRow(), 0);
    EXPECT_TRUE(mesh->isEnabled());
    EXPECT_NE(frame().pixelColor(sample(empty)), background);
}

TEST_F(qelQProjectTreeViewTest, theTickSetsThePickedFlag)
{
    qelMesh* mesh = addBox();
    // Start from a known state and refresh, so that the row shows it before the first click.
    mesh->setPicked(false);
    window->refreshProjectTree(qelQProjectTree::Shells);
    EXPECT_EQ(meshRow()->checkState(1), Qt::Unchecked);
    click(meshRow(), 1);
    EXPECT_EQ(meshRow()->checkState(1), Qt::Checked);
    EXPECT_TRUE(mesh->isPicked());
    click(meshRow(), 1);
    EXPECT_FALSE(mesh->isPicked());
}

TEST_F(qelQProjectTreeViewTest, theRowToolBarSwitchesPointsAndWireframeInTheViewAndTheBoxAndVertexColours)
{
    // The order matters: the empty frame gives the background, and the one with the box gives the
    // face colour that must come back after each switch.
    const QImage empty = frame();
    qelMesh* mesh = addBox();
    const QImage filled = frame();
    const QColor background = empty.pixelColor(sample(empty));
    const QColor face = filled.pixelColor(sample(empty));
    ASSERT_NE(face, background);
    // What a drawing of the box puts where the empty view shows background.
    const auto drawn = [&](const QImage& image) {
        // Counts the pixels that differ from the empty frame at the same place, so the background
        // need not be one even colour.
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != empty.pixel(x, y);
        }
        return count;
    };
    const int solid = drawn(filled);

    struct Feature
    {
        const char* text;
        std::function<bool()> on;
    };
    const Feature features[] = {
        {"Points", [&] { return mesh->getGLProperty().getRenderMode() == qelGLProperty::RenderPoints; }},
        {"Wireframe",
         [&] { return mesh->getGLProperty().getPolygonModeFront() == qelGLProperty::PolygonHiddenLine; }},
    };
    for (const Feature& feature : features) {
        SCOPED_TRACE(feature.text);
        clickFeature(meshRow(), feature.text);
        EXPECT_TRUE(feature.on());
        const QImage image = frame();
        // The face's inside shows the background; the box is still drawn, thinly.
        EXPECT_EQ(image.pixelColor(sample(empty)), background);
        EXPECT_GT(drawn(image), 0);
        // Points and edges cover few pixels: if the solid box changes 40000, fewer than 10000 may
        // differ now.
        EXPECT_LT(drawn(image), solid / 4);
        // A second click switches back, and the very same face colour must return at the sample
        // point.
        clickFeature(meshRow(), feature.text);
        EXPECT_FALSE(feature.on());
        EXPECT_EQ(frame().pixelColor(sample(empty)), face);
    }
    EXPECT_EQ(mesh->getGLProperty().getRenderMode(), qelGLProperty::RenderTriangles);
    EXPECT_EQ(mesh->getGLProperty().getPolygonModeFront(), qelGLProperty::PolygonFill);

    const std::pair<const char*, std::function<bool()>> flags[] = {
        {"Bounding Box", [&] { return mesh->getBBox()->isEnabled(); }},
        {"Vertex Color", [&] { return mesh->getMaterial()->isPerVertexColorEnabled(); }},
    };
    for (const auto& [text, read] : flags) {
        SCOPED_TRACE(text);
        // The state before the click is read, so the check holds whichever way the flag starts.
        const bool before = read();
        clickFeature(meshRow(), text);
        EXPECT_EQ(read(), !before);
        clickFeature(meshRow(), text);
        EXPECT_EQ(read(), before);
    }
}

TEST_F(qelQProjectTreeViewTest, aRightClickRunsTheMeshMenuOnShellsPopsItUpOnAMeshRowAndElsewhereShowsNothing)
{
    addBox();
    auto* menu = window->findChild<QMenu*>("right_click_menu");
    ASSERT_NE(menu, nullptr);

    // On Shells the menu runs inside the click.
    bool inClick = true;
    bool ranInside = false;
    // The callback runs while the menu is up. It has to close the menu, since a menu that runs
    // inside the click keeps rightClick from returning until it is closed.
    auto seen = apptest::onPopup([&](QWidget* popup) {
        ranInside = inClick && popup == menu;
        popup->close();
    });
    rightClick(rowPoint(record().shells, 0, 30));
    // A menu that opened only after the click would find this false, and ranInside would stay
    // false.
    inClick = false;
    EXPECT_TRUE(*seen);
    EXPECT_TRUE(ranInside);

    // On a mesh row it stays open once the click is over.
    rightClick(rowPoint(meshRow(), 1, 30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == menu; }, 2000));
    // This menu does not block the click, so the test closes it before trying other places.
    menu->close();

    // The view's own row, and a point 5 pixels above the lower edge of the tree, below the last
    // row.
    for (QPoint elsewhere : {rowPoint(record().root, 0, 30), QPoint(20, tree->viewport()->height() - 5)}) {
        rightClick(elsewhere);
        // Gives a menu that opens late the time to appear before its absence is checked.
        QTest::qWait(150);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(menu->isVisible());
    }
}

TEST_F(qelQProjectTreeViewTest, theViewsHooksRefreshTheirGroups)
{
    qelMesh* mesh = addBox();
    view->getPointsWidget()->add(1, "P1");
    view->getLinesWidget()->add(2, "L2");
    view->getAnglesWidget()->add(3, "A3");
    view->getNotesWidget()->add(4, "N4");
    const std::pair<std::function<void()>, QTreeWidgetItem*> hooks[] = {
        {[&] { view->onPointsWidgetChanged(); }, record().points},
        {[&] { view->onLinesWidgetChanged(); }, record().lines},
        {[&] { view->onAnglesWidgetChanged(); }, record().angles},
        {[&] { view->onNotesWidgetChanged(); }, record().notes},
    };
    for (const auto& [hook, group] : hooks) {
        // Still empty after the hooks of the groups before it have run, so a hook fills its own
        // group and not the later ones.
        EXPECT_EQ(group->childCount(), 0);
        hook();
        EXPECT_EQ(group->childCount(), 1) << group->text(0).toStdString();
    }
    // The mesh row's switches all stay in sight.
    QTest::qWait(50);
    for (QAction* action : meshRow()->getToolBar()->actions())
        EXPECT_TRUE(meshRow()->getToolBar()->widgetForAction(action)->isVisible())
            << action->text().toStdString();

    // A click on the mesh in the view picks it, and the tick follows.
    view->getMainDoc()->getMeshes()->setPickerEnabled(true);
    mesh->setSelectableEnabled(true);
    mesh->setPicked(false);
    window->refreshProjectTree(qelQProjectTree::Shells);
    EXPECT_EQ(meshRow()->checkState(1), Qt::Unchecked);
    // The same offset from the centre as in sample(), in the view's own coordinates: on the box's
    // face.
    const QPoint centre(view->width() / 2 + 12, view->height() / 2 + 9);
    // Picking reads the camera of the last frame.
    frame();
    apptest::press(view, Qt::LeftButton, centre);
    apptest::release(view, Qt::LeftButton, centre);
    // The row is fetched again at each look and may be missing for a moment, as the refresh after
    // a pick can rebuild the group.
    EXPECT_SOON_EQ(meshRow() && meshRow()->checkState(1) == Qt::Checked, true);
    EXPECT_TRUE(mesh->isPicked());
}

TEST_F(qelQProjectTreeViewTest, rowsOfMeshesThatARoadRemovedAreInertAndGoAtTheNextClick)
{
    // Run under the address sanitizer: any use of the freed mesh fails the test.
    qelMesh* mesh = addBox();
    // Turns null once the tool bar is deleted, which shows that the bar goes together with its
    // row.
    QPointer<QToolBar> bar = meshRow()->getToolBar();
    QTreeWidgetItem* stale = meshRow();
    // Removes the mesh without a refresh, so its row stays behind with no mesh.
    view->getMainDoc()->getMeshes()->removeAndDelete(mesh);

    // Clicks on the switches leave the stale row in place; each pass finds it again.
    for (const char* text : {"Points", "Wireframe", "Bounding Box", "Vertex Color"})
        clickFeature(meshRow(), text);
    click(stale, 1);
    // Uses the same row as the click before, so the row must not be deleted inside that click; the
    // removal has to come later, which is why the checks below wait for it.
    click(stale, 0);
    EXPECT_SOON_EQ(record().shells->childCount(), 0);
    EXPECT_SOON_EQ(bar.isNull(), true);
    frame();
}

TEST_F(qelQProjectTreeViewTest, closingTheViewTakesItsRowsAndLaterClicksRefreshesAndMenusTouchNothing)
{
    // Run under the address sanitizer: any use of the view's freed meshes fails the test.
    addBox();
    // Both points are computed now, because the rows they are taken from are gone after the close.
    const QPoint shells = rowPoint(record().shells, 0, 30);
    const QPoint row = rowPoint(meshRow(), 1, 10);
    // value(0) gives null for an empty list, and the QPointer turns null when the closed
    // sub-window is deleted, which may happen some time after close().
    QPointer<QMdiSubWindow> sub = qelQCenteralMdiArea::getInstance()->subWindowList().value(0);
    ASSERT_NE(sub, nullptr);
    sub->close();
    EXPECT_SOON_EQ(sub.isNull(), true);
    EXPECT_EQ(tree->viewCount(), 0);
    EXPECT_EQ(tree->topLevelItemCount(), 0);

    // From here the clicks hit places where rows used to be; with no record left they must find
    // nothing to act on.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    rightClick(shells);
    rightClick(row);
    QTest::qWait(150);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Each kind is refreshed on its own with no view open. The 4 is left out because it is none of
    // the tree's kinds.
    for (int kind : {1, 2, 8, 16, 32, 64})
        window->refreshProjectTree(kind);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}
