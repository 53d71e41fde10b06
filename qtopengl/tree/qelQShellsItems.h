#pragma once
#include "qelListedObject.h"
#include "qelQObjectTreeItem.h"

#include <QObject>
#include <QPointer>
#include <QToolBar>

#include <memory>

class QAction;

namespace QVD {

class qelMesh;
class qelMeshList;

// The project-tree row of a mesh: eye, tick and, for the render column, a tool bar of five
// checkable render features (bounding box, wireframe, flat lines, points, per-vertex colour).
class qelQShellsItems : public QObject, public qelQObjectTreeItem
{
    Q_OBJECT

public:
    static constexpr int renderColumn = 2;

    // The mesh may be null; the list is the document's, which owns the mesh.
    qelQShellsItems(const std::shared_ptr<qelMeshList>& meshes, qelMesh* mesh);
    ~qelQShellsItems() override;

    int kind() const override { return 2; }
    bool hasObject() const override;
    // The row's mesh while the document still holds it, else null.
    qelMesh* getMesh() const;
    // Owned by the row until the tree installs it in the render column.
    QToolBar* getToolBar() const { return toolBar; }

public Q_SLOTS:
    void p_wireframe_action_cb(bool on);
    void p_flatlines_action_cb(bool on);
    void p_points_action_cb(bool on);
    void p_bbox_action_cb(bool on);
    void p_texture_action_cb(bool on);
    void p_pervertexcolor_action_cb(bool on);

protected:
    bool isShown() const override;
    void setShown(bool shown) override;
    bool isSelected() const override;
    void setSelected(bool selected) override;

private:
    QAction* addFeature(const char* icon, const QString& text, const QString& toolTip, bool checked,
                        void (qelQShellsItems::*slot)(bool));

    qelListedObject<qelMeshList, qelMesh> mesh;
    QPointer<QToolBar> toolBar;
};

}  // namespace QVD
