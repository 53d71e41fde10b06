// The 3D view of the main window and the roads by which meshes reach it.
#include "qelMainWindow.h"

#include "qelQCenteralMdiArea.h"
#include "qelQDockWidgetManager.h"
#include "qelQGLWidget.h"
#include "qelQInputDialog.h"
#include "qelQLeftDockWidget.h"
#include "qelQProjectTree.h"

#include <QLayout>
#include <QMdiSubWindow>

namespace QVD {

QMdiSubWindow* qelMainWindow::create3DView()
{
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    auto* view = new qelQGLWidget(0, "3D-View");
    const QString label = QString::fromStdString(view->getLabel());
    view->setObjectName(label);
    view->setWindowTitle(label);
    view->setParent(area);
    view->readSettings();
    QMdiSubWindow* window = area->addSubWin(view);
    window->setObjectName(view->objectName());
    window->setWindowTitle(view->windowTitle());
    window->setWindowIcon(view->windowIcon());
    window->setWindowFlags(Qt::WindowTitleHint);
    // Maximised, it keeps its title to itself: merged into the menu bar it would rename the main
    // window "... - [3D-View]".
    window->setStyleSheet("QMdiSubWindow { mdi-fill-space-on-maximize: 1; }");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    return window;
}

qelQGLWidget* qelMainWindow::getActiveView() const
{
    return qobject_cast<qelQGLWidget*>(qelQCenteralMdiArea::getInstance()->getCurrentWidget());
}

QWidget* qelMainWindow::getProjectTreeWidget() const
{
    QWidget* panel = qelQDockWidgetManager::instance()->getWidget("Right Dock");
    if (!panel || !panel->layout())
        return nullptr;
    return qelQInputDialog::findWidget(panel->layout(), "project_tree");
}

void qelMainWindow::refreshProjectTree(int kind)
{
    auto* host = qobject_cast<qelQLeftDockWidget*>(getProjectTreeWidget());
    if (!host)
        return;
    host->getTree()->refresh(kind);
    // The application shows the meshes only.
    host->getTree()->hideMeasurementGroups();
}

}  // namespace QVD
