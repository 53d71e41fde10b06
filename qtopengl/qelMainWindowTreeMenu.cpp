// The project tree's menu of the meshes.
#include "qelMainWindow.h"

#include <QAction>
#include <QMenu>

namespace QVD {

QMenu* qelMainWindow::createProjectTreeMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName("right_click_menu");
    const auto add = [this, menu](const QString& text) {
        // The main window is the parent of the actions, and adding them to the menu does not
        // change that, so the member pointers below stay valid even if the menu is deleted first.
        auto* action = new QAction(QIcon(), text, this);
        // The mesh commands behind the entries enable them.
        action->setEnabled(false);
        menu->addAction(action);
        return action;
    };
    // Kept in members so that other code can enable the entry; a second call would point them at
    // new actions.
    selectAllMeshesAction = add(tr("Select All"));
    unselectAllMeshesAction = add(tr("Unselect All"));
    showAllMeshesAction = add(tr("Show All"));
    hideAllMeshesAction = add(tr("Hide All"));
    menu->addSeparator();
    gizmoAction = add(tr("3D Gizmo"));
    menu->addSeparator();
    translateCentroidAction = add(tr("Translate Centroid to Origin..."));
    menu->addSeparator();
    meshStatisticsAction = add(tr("Mesh Statistics..."));
    return menu;
}

}  // namespace QVD
