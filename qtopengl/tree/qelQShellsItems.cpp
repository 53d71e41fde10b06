/*
 * Builds a mesh's row with its tool bar and passes the switches on to the mesh. The constructor
 * reads each feature's present state into a checkable action; from then on a toggle goes from
 * action to callback to mesh, and nothing here moves a button when the mesh changes by other
 * means. Each callback fetches the mesh anew and does nothing once it has left its list. The
 * visibility and selection hooks omit that test and rely on the base class having called
 * hasObject.
 */
#include "qelQShellsItems.h"

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelGLProperty.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTexture2D.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

#include <QAction>

namespace QVD {

qelQShellsItems::qelQShellsItems(const std::shared_ptr<qelMeshList>& meshes, qelMesh* mesh)
    : qelQObjectTreeItem(rowText(mesh), "shell"), mesh(meshes, mesh), toolBar(new QToolBar)
{
    setToolTip(renderColumn, "Toggle rendering features of this shell " + rowText(mesh));
    // The captured mesh is the constructor's plain pointer, which hides the member of the same
    // name. When it is null the readers are not run and the features start unchecked.
    const auto state = [mesh](auto read) { return mesh && read(*mesh); };
    toolBar->addAction(addFeature(":/images/images/cube_icon.png", tr("Bounding Box"), tr("Bounding Box"),
                                  state([](qelMesh& m) { return m.getBBox() && m.getBBox()->isEnabled(); }),
                                  &qelQShellsItems::p_bbox_action_cb));
    toolBar->addAction(addFeature(
        ":/images/images/wireframe_icon.png", tr("Wireframe"), tr("Wireframe"), state([](qelMesh& m) {
            return m.getGLProperty().getPolygonModeFront() == qelGLProperty::PolygonHiddenLine;
        }),
        &qelQShellsItems::p_wireframe_action_cb));
    toolBar->addAction(addFeature(":/images/images/flat_icon.png", tr("Flat Lines"), tr("Flat Lines"),
                                  state([](qelMesh& m) { return m.isFlatLinesEnabled(); }),
                                  &qelQShellsItems::p_flatlines_action_cb));
    toolBar->addAction(addFeature(
        ":/images/images/points_icon.png", tr("Points"), tr("Points"),
        state([](qelMesh& m) { return m.getGLProperty().getRenderMode() == qelGLProperty::RenderPoints; }),
        &qelQShellsItems::p_points_action_cb));
    toolBar->addAction(addFeature(
        ":/images/images/colors_icon.png", tr("Vertex Color"), tr("Per-Vertex Color / Material Color"),
        state([](qelMesh& m) { return m.getMaterial() && m.getMaterial()->isPerVertexColorEnabled(); }),
        &qelQShellsItems::p_pervertexcolor_action_cb));
    toolBar->setIconSize(QSize(14, 14));
}

// The tool bar is created without a parent, so a missing parent means that the row still owns it.
// The QPointer becomes null if the view has already deleted the bar, which rules out a second
// delete.
qelQShellsItems::~qelQShellsItems()
{
    // Once installed, the tree view deletes the tool bar with the row's index widget.
    if (toolBar && !toolBar->parent())
        delete toolBar;
}

bool qelQShellsItems::hasObject() const
{
    return getMesh() != nullptr;
}

// The pointer is looked up in the list on each call. Use the result at once and do not store it,
// since the list may drop the mesh later.
qelMesh* qelQShellsItems::getMesh() const
{
    return mesh.get();
}

QAction* qelQShellsItems::addFeature(const char* icon, const QString& text, const QString& toolTip,
                                     bool checked, void (qelQShellsItems::*slot)(bool))
{
    // The row is the parent because QToolBar::addAction takes no ownership; the action goes with
    // the row even if the bar is deleted earlier.
    auto* action = new QAction(QIcon(icon), text, this);
    action->setToolTip(toolTip);
    action->setCheckable(true);
    action->setChecked(checked);
    // Connected after setChecked, because toggled also fires for changes made in code and would
    // write the state just read back to the mesh.
    connect(action, &QAction::toggled, this, slot);
    return action;
}

// Switching off sets PolygonFill, not whichever mode was in force before. The points switch
// returns to RenderTriangles in the same way.
void qelQShellsItems::p_wireframe_action_cb(bool on)
{
    if (qelMesh* m = getMesh())
        m->getGLProperty().setPolygonModeFront(on ? qelGLProperty::PolygonHiddenLine
                                                  : qelGLProperty::PolygonFill);
}

void qelQShellsItems::p_flatlines_action_cb(bool on)
{
    if (qelMesh* m = getMesh())
        m->setFlatLinesEnabled(on);
}

void qelQShellsItems::p_points_action_cb(bool on)
{
    if (qelMesh* m = getMesh())
        m->getGLProperty().setRenderMode(on ? qelGLProperty::RenderPoints : qelGLProperty::RenderTriangles);
}

void qelQShellsItems::p_bbox_action_cb(bool on)
{
    qelMesh* m = getMesh();
    if (m && m->getBBox())
        m->getBBox()->setEnabled(on);
}

void qelQShellsItems::p_texture_action_cb(bool on)
{
    qelMesh* m = getMesh();
    if (qelTexture2D* texture = m ? m->getTexture2D() : nullptr)
        texture->setEnabled(on);
}

void qelQShellsItems::p_pervertexcolor_action_cb(bool on)
{
    qelMesh* m = getMesh();
    if (m && m->getMaterial())
        m->getMaterial()->setPerVertexColor(on);
}

bool qelQShellsItems::isShown() const
{
    return getMesh()->isEnabled();
}

void qelQShellsItems::setShown(bool shown)
{
    getMesh()->setEnabled(shown);
}

bool qelQShellsItems::isSelected() const
{
    return getMesh()->isPicked();
}

void qelQShellsItems::setSelected(bool selected)
{
    getMesh()->setPicked(selected);
}

}  // namespace QVD
