// The project tree's menu of the meshes.
#include "qelMainWindow.h"

#include <QAction>
#include <QMenu>

namespace QVD {

// The actions are children of the window and the menu merely lists them, so deleting the menu
// leaves the stored action pointers valid. The window owns the menu too.
QMenu* qelMainWindow::createProjectTreeMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName("right_click_menu");
    // Makes one action, connects it and appends it, so the order of the calls below is the order
    // of the entries. The slot type takes no argument, so the checked flag that triggered carries
    // is dropped.
    const auto add = [this, menu](const QString& text, void (qelMainWindow::*slot)()) {
        auto* action = new QAction(QIcon(), text, this);
        connect(action, &QAction::triggered, this, slot);
        menu->addAction(action);
        return action;
    };
    selectAllMeshesAction = add(tr("Select All"), &qelMainWindow::selectAllMeshes_cb);
    unselectAllMeshesAction = add(tr("Unselect All"), &qelMainWindow::unselectAllMeshes_cb);
    showAllMeshesAction = add(tr("Show All"), &qelMainWindow::showAllMeshes_cb);
    hideAllMeshesAction = add(tr("Hide All"), &qelMainWindow::hideAllMeshes_cb);
    menu->addSeparator();
    gizmoAction = add(tr("3D Gizmo"), &qelMainWindow::gizmoWidget_cb);
    menu->addSeparator();
    translateCentroidAction =
        add(tr("Translate Centroid to Origin..."), &qelMainWindow::mesh_translate_centroid_cb);
    menu->addSeparator();
    meshStatisticsAction = add(tr("Mesh Statistics..."), &qelMainWindow::mesh_properties_cb);
    return menu;
}

}  // namespace QVD
