/*
 * Holds the single central area and carries its sub-window changes over to the view borders and
 * the project tree. Each override runs the base class's step first, then updates what depends on
 * it.
 */
#include "qelQCenteralMdiArea.h"

#include "qelMainWindow.h"
#include "qelQGLWidget.h"
#include "qelQLeftDockWidget.h"
#include "qelQProjectTree.h"

#include "qel/widgets/qelWinBorderWidget.h"

#include <QMdiSubWindow>

namespace QVD {

namespace {

qelQCenteralMdiArea* instance = nullptr;

}  // namespace

qelQCenteralMdiArea* qelQCenteralMdiArea::getInstance()
{
    if (!instance)
        instance = new qelQCenteralMdiArea;
    return instance;
}

qelQCenteralMdiArea::~qelQCenteralMdiArea()
{
    // Clearing the pointer lets the next getInstance() build a new area instead of returning a
    // deleted one.
    instance = nullptr;
}

void qelQCenteralMdiArea::onClickActivation(QMdiSubWindow* window)
{
    if (!window)
        return;
    qelQMdiArea::onClickActivation(window);
    // The views' idle timer repaints them, so the borders need no repaint here.
    for (QMdiSubWindow* sub : subWindowList())
        if (auto* view = qobject_cast<qelQGLWidget*>(getWidget(sub))) {
            qelWinBorderWidget& border = *view->getWinBorderWidget();
            if (sub == window)
                border.setEnabled();
            else
                border.setDisabled();
        }
}

void qelQCenteralMdiArea::closeAllSubWins()
{
    qelQMdiArea::closeAllSubWins();
    qelMainWindow* mainWindow = qelMainWindow::getInstance();
    if (!mainWindow)
        return;
    // The cast gives null for a missing or different dock widget, and the tree is then left alone.
    if (auto* host = qobject_cast<qelQLeftDockWidget*>(mainWindow->getProjectTreeWidget()))
        host->getTree()->clearViews();
}

}  // namespace QVD
