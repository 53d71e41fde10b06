#pragma once
#include "qelQTreeWidget.h"

#include <QList>
#include <QPair>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QMenu;
class QMdiSubWindow;

namespace QVD {

class qelGLRenderer;
struct qelQViewTreeItems;

// The project tree: one row per sub-window of the central area holding a 3D view, with the
// groups Shells, Points, Lines, Angles and Notes listing the view's meshes and measurement and
// note widgets. A row's eye shows or hides its object, its tick selects it, a mesh row's tool
// bar switches render features. A view's record and rows go with its sub-window or view.
class qelQProjectTree : public qelQTreeWidget
{
    Q_OBJECT

public:
    // Refresh kinds.
    enum Kind : int
    {
        All = 1,
        Shells = 2,
        Points = 8,
        Lines = 16,
        Angles = 32,
        Notes = 64
    };

    explicit qelQProjectTree(QWidget* parent = nullptr);
    ~qelQProjectTree() override;

    // All: rebuilds a record per sub-window. Any other kind refreshes that group of the current
    // sub-window's record, when every sub-window has its record.
    void refresh(int kind);
    void clearViews();
    // Removes every record whose view row reads `label`.
    void removeView(const std::string& label);
    // Hides the Points, Lines, Angles and Notes groups of every view.
    void hideMeasurementGroups();

    // The menu that a right click on a group of that kind runs, and on one of its rows pops up.
    void addContextMenu(int kind, QMenu* menu);
    int viewCount() const { return int(views.size()); }
    const qelQViewTreeItems* getView(int index) const;

public Q_SLOTS:
    void onClicked(QTreeWidgetItem* item, int column) override;
    void showContextMenu(const QPoint& position) override;

private:
    void appendView(QMdiSubWindow* subWindow);
    void deleteView(std::size_t index);
    void dropView(const qelQViewTreeItems* record);
    void refreshView(qelQViewTreeItems& record, int kind);
    void buildRows(qelQViewTreeItems& record, const qelGLRenderer& renderer);
    void refreshShells(qelQViewTreeItems& record, const qelGLRenderer& renderer);
    template <class Row, class List>
    void refreshWidgets(QTreeWidgetItem* group, const std::shared_ptr<List>& widgets);
    QTreeWidgetItem* group(const qelQViewTreeItems& record, int kind) const;
    qelQViewTreeItems* viewOf(QTreeWidgetItem* item) const;

    std::vector<std::unique_ptr<qelQViewTreeItems>> views;
    QList<QPair<int, QPointer<QMenu>>> contextMenus;
};

}  // namespace QVD
