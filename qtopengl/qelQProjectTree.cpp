/*
 * Shows the central area's sub-windows as top rows, each 3D view with groups for shells, points,
 * lines, angles and notes. A full refresh rebuilds the records in sub-window order, while a
 * partial one refills a single group of the current view and relies on records and sub-windows
 * matching by position. A record and its rows go when the sub-window or its widget is destroyed.
 * Clicks are handed to the object row that was hit, and context menus are chosen by the kind of
 * the row or group under the pointer.
 */
#include "qelQProjectTree.h"

#include "qelAnglesItems.h"
#include "qelLinesItems.h"
#include "qelNotesItems.h"
#include "qelPointsItems.h"
#include "qelQCenteralMdiArea.h"
#include "qelQShellsItems.h"
#include "qelQViewTreeItems.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/renderer/qelGLRenderer.h"
#include "qel/widgets/qelAngleWidgetList.h"
#include "qel/widgets/qelAnnotateList.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "qel/widgets/qelPointWidgetList.h"

#include <QHeaderView>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>

#include <algorithm>

namespace QVD {

namespace {

const qelGLRenderer* rendererOf(QWidget* view)
{
    // The widget and renderer bases are unrelated, so only a dynamic cast can cross between them.
    // It gives null for a widget that is no renderer, and for null.
    return dynamic_cast<const qelGLRenderer*>(view);
}

}  // namespace

qelQProjectTree::qelQProjectTree(QWidget* parent) : qelQTreeWidget(parent)
{
    setAlternatingRowColors(true);
    setHeaderLabels({"Attributes", "Names", "Render"});
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
    header()->setSectionResizeMode(1, QHeaderView::Stretch);
    header()->setSectionResizeMode(2, QHeaderView::Fixed);
    setHeaderHidden(true);
    setIndentation(12);
    setColumnCount(3);
}

qelQProjectTree::~qelQProjectTree()
{
    // Done while the tree's members still exist; deleteView() also cuts the connections that would
    // call back into dropView().
    clearViews();
}

const qelQViewTreeItems* qelQProjectTree::getView(int index) const
{
    return index >= 0 && index < viewCount() ? views[std::size_t(index)].get() : nullptr;
}

void qelQProjectTree::addContextMenu(int kind, QMenu* menu)
{
    // showContextMenu tries the entries in the order they were added and stops at the first match.
    contextMenus.append({kind, menu});
}

void qelQProjectTree::refresh(int kind)
{
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    if (kind == All) {
        clearViews();
        for (QMdiSubWindow* window : windows) {
            appendView(window);
            refreshView(*views.back(), All);
        }
        return;
    }
    // Records are found by their sub-window's position, so a partial refresh is skipped when the
    // counts differ. A refresh with All brings the two back in step.
    if (views.size() != std::size_t(windows.size()))
        return;
    const int index = windows.indexOf(area->getCurrentSubWin());
    if (index >= 0)
        refreshView(*views[std::size_t(index)], kind);
}

void qelQProjectTree::clearViews()
{
    while (!views.empty())
        deleteView(views.size() - 1);
}

void qelQProjectTree::removeView(const std::string& label)
{
    const QString text = QString::fromStdString(label);
    // Counting down keeps the indexes still to visit valid after an erase: with three views i
    // takes 2, 1 and 0. The loop goes on after a match, so every view with this label is removed.
    for (std::size_t i = views.size(); i-- > 0;) {
        if (views[i]->root && views[i]->root->text(0) == text)
            deleteView(i);
    }
}

void qelQProjectTree::hideMeasurementGroups()
{
    for (const auto& record : views) {
        for (QTreeWidgetItem* item : {record->points, record->lines, record->angles, record->notes}) {
            // The groups are null in a record whose rows were not built, such as that of a widget
            // that is no renderer.
            if (item)
                item->setHidden(true);
        }
    }
}

void qelQProjectTree::appendView(QMdiSubWindow* subWindow)
{
    auto record = std::make_unique<qelQViewTreeItems>();
    // The handlers keep the record's address as a key, since an index would go stale when an
    // earlier view is erased. Moving the unique_ptr into the vector does not change that address.
    const qelQViewTreeItems* key = record.get();
    record->subWindow = subWindow;
    record->view = subWindow->widget();
    // The rows point into the view's document and renderer: they go with the view.
    record->subWindowGone = connect(subWindow, &QObject::destroyed, this, [this, key] { dropView(key); });
    if (record->view)
        record->viewGone = connect(record->view, &QObject::destroyed, this, [this, key] { dropView(key); });
    views.push_back(std::move(record));
}

void qelQProjectTree::deleteView(std::size_t index)
{
    qelQViewTreeItems& record = *views[index];
    // Cut first, so that a later destroyed signal cannot arrive with the key of a deleted record.
    disconnect(record.subWindowGone);
    disconnect(record.viewGone);
    // Takes the groups and object rows below it along and removes them from the tree; a null root
    // is harmless.
    delete record.root;
    views.erase(views.begin() + std::ptrdiff_t(index));
}

void qelQProjectTree::dropView(const qelQViewTreeItems* record)
{
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (views[i].get() == record) {
            deleteView(i);
            return;
        }
    }
}

void qelQProjectTree::refreshView(qelQViewTreeItems& record, int kind)
{
    const qelGLRenderer* renderer = rendererOf(record.view);
    // Such a record stays in the list without rows, which keeps its position in step with the
    // sub-windows.
    if (!renderer)
        return;
    switch (kind) {
    case All:
        if (!record.root)
            buildRows(record, *renderer);
        // Calls this method again once for each group. The rows must have been built before,
        // because a missing group is not filled.
        for (int part : {Shells, Points, Lines, Angles, Notes})
            refreshView(record, part);
        break;
    case Shells:
        refreshShells(record, *renderer);
        break;
    case Points:
        refreshWidgets<qelPointsItems>(record.points, renderer->getPointsWidget());
        break;
    case Lines:
        refreshWidgets<qelLinesItems>(record.lines, renderer->getLinesWidget());
        break;
    case Angles:
        refreshWidgets<qelAnglesItems>(record.angles, renderer->getAnglesWidget());
        break;
    case Notes:
        refreshWidgets<qelNotesItems>(record.notes, renderer->getNotesWidget());
        break;
    default:
        break;
    }
}

void qelQProjectTree::buildRows(qelQViewTreeItems& record, const qelGLRenderer& renderer)
{
    record.root = new QTreeWidgetItem(this);
    record.root->setText(0, QString::fromStdString(renderer.getLabel()));
    record.root->setExpanded(true);
    // Enabled but not selectable, so a click on the view's name does not highlight it.
    record.root->setFlags(Qt::ItemIsEnabled);
    // The view and group names span the row, so that the eye column stays narrow and the
    // mesh names get the width.
    record.root->setFirstColumnSpanned(true);
    const auto addGroup = [&record](const char* icon, const char* text) {
        auto* item = new QTreeWidgetItem(record.root);
        item->setIcon(0, QIcon(icon));
        item->setText(0, text);
        item->setFirstColumnSpanned(true);
        return item;
    };
    record.shells = addGroup(":/images/images/shells_icon.png", "Shells");
    record.points = addGroup(":/images/images/points_icon.png", "Points");
    record.lines = addGroup(":/images/images/lines_icon.png", "Lines");
    record.angles = addGroup(":/images/images/angles_icon.png", "Angles");
    record.notes = addGroup(":/images/images/notes_icon.png", "Notes");
}

void qelQProjectTree::refreshShells(qelQViewTreeItems& record, const qelGLRenderer& renderer)
{
    if (!record.shells || !renderer.getMainDoc())
        return;
    // Rows are made anew and not matched with the old ones, so a pointer to an object row is dead
    // after a refresh.
    qDeleteAll(record.shells->takeChildren());
    const std::shared_ptr<qelMeshList>& meshes = renderer.getMainDoc()->getMeshes();
    if (!meshes)
        return;
    int toolBarWidth = 0;
    for (qelMesh* mesh : meshes->getList()) {
        if (!mesh)
            continue;
        auto* row = new qelQShellsItems(meshes, mesh);
        row->showObjectState();
        record.shells->addChild(row);
        row->getToolBar()->setStyleSheet(
            "background-color: rgba(255, 255, 255, 255); color: black; font-size: "
            "12px; font-family: Roboto; font-weight: normal;");
        // Follows addChild(), because the tree can give a widget only to an item it already holds.
        setItemWidget(row, qelQShellsItems::renderColumn, row->getToolBar());
        toolBarWidth = std::max(toolBarWidth, row->getToolBar()->sizeHint().width());
    }
    if (meshes->getSize() > 0) {
        record.shells->setExpanded(true);
        resizeColumnToContents(0);
        resizeColumnToContents(1);
        // The eye of an object row, two levels deep; the spanned group names need no more.
        constexpr int eyeWidth = 16;
        // With the constructor's indentation of 12 this is 3 * 12 + 16 + 4 = 56 pixels, replacing
        // the width just fitted to the contents.
        header()->resizeSection(0, 3 * indentation() + eyeWidth + 4);
        // All five switches in sight, none behind an extension button.
        header()->resizeSection(qelQShellsItems::renderColumn, toolBarWidth);
    }
}

// Serves the four measurement groups: Row is built from the list and one widget, and List supplies
// getList() and getSize(). A missing group or list leaves the old rows alone; an empty list
// removes them and keeps the column widths.
template <class Row, class List>
void qelQProjectTree::refreshWidgets(QTreeWidgetItem* group, const std::shared_ptr<List>& widgets)
{
    if (!group || !widgets)
        return;
    qDeleteAll(group->takeChildren());
    for (auto* widget : widgets->getList()) {
        if (!widget)
            continue;
        auto* row = new Row(widgets, widget);
        row->showObjectState();
        group->addChild(row);
    }
    if (widgets->getSize() > 0) {
        group->setExpanded(true);
        for (int column = 0; column < columnCount(); ++column)
            resizeColumnToContents(column);
    }
}

QTreeWidgetItem* qelQProjectTree::group(const qelQViewTreeItems& record, int kind) const
{
    switch (kind) {
    case Shells:
        return record.shells;
    case Points:
        return record.points;
    case Lines:
        return record.lines;
    case Angles:
        return record.angles;
    case Notes:
        return record.notes;
    default:
        // showContextMenu compares the result with an item that is not null, so null matches no
        // row.
        return nullptr;
    }
}

qelQViewTreeItems* qelQProjectTree::viewOf(QTreeWidgetItem* item) const
{
    // Climbs from an object or group row to its view's top row, the only one a record can be found
    // by.
    while (item && item->parent())
        item = item->parent();
    for (const auto& record : views) {
        if (item && record->root == item)
            return record.get();
    }
    return nullptr;
}

void qelQProjectTree::onClicked(QTreeWidgetItem* item, int column)
{
    if (!item)
        return;
    qelQCenteralMdiArea::getInstance()->findSubWinWidget(item, column);
    auto* row = dynamic_cast<qelQObjectTreeItem*>(item);
    if (!row || row->click(column))
        return;
    // The row outlived its object: its group is rebuilt once the click is over.
    const qelQViewTreeItems* record = viewOf(item);
    const int kind = row->kind();
    // Queued because the refresh deletes the clicked row, which the tree is still handling. The
    // record may be gone by then too, so its address is only compared with the live records and
    // never followed.
    QMetaObject::invokeMethod(
        this,
        [this, record, kind] {
            for (const auto& view : views) {
                if (view.get() == record)
                    refreshView(*view, kind);
            }
        },
        Qt::QueuedConnection);
}

void qelQProjectTree::showContextMenu(const QPoint& position)
{
    // Works only as a slot of the tree's own signal; a direct call or another sender does nothing.
    if (sender() != this)
        return;
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    for (const auto& [kind, menu] : contextMenus) {
        QTreeWidgetItem* item = itemAt(position);
        if (!menu || !item)
            continue;
        QMdiSubWindow* window = area->findSubWin(item, 0);
        const QList<QMdiSubWindow*> windows = area->subWindowList();
        const int index = windows.indexOf(window);
        // The index found among the sub-windows also picks the record, so both lists must have the
        // same length, as in refresh().
        if (!window || index < 0 || views.size() != std::size_t(windows.size()))
            continue;
        // The position is the viewport's.
        const QPoint global = viewport()->mapToGlobal(position);
        auto* row = dynamic_cast<qelQObjectTreeItem*>(item);
        // One menu per request: whatever it runs may rebuild the tree.
        if (item == group(*views[std::size_t(index)], kind)) {
            // exec() returns after the menu has closed, when its action may already have deleted
            // the item, so nothing here touches the item again.
            menu->exec(global);
            return;
        }
        if (row && row->kind() == kind) {
            menu->popup(global);
            return;
        }
    }
}

}  // namespace QVD
