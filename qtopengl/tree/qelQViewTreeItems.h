#pragma once
#include <QMetaObject>
#include <QPointer>

class QMdiSubWindow;
class QTreeWidgetItem;
class QWidget;

namespace QVD {

// The project tree's record of one sub-window of the central area: the view's row and its five
// groups (all null while the sub-window holds no 3D view), and what the record watches so that
// it goes when its sub-window or view does.
struct qelQViewTreeItems
{
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* shells = nullptr;
    QTreeWidgetItem* points = nullptr;
    QTreeWidgetItem* lines = nullptr;
    QTreeWidgetItem* angles = nullptr;
    QTreeWidgetItem* notes = nullptr;

    QPointer<QMdiSubWindow> subWindow;
    QPointer<QWidget> view;
    QMetaObject::Connection subWindowGone;
    QMetaObject::Connection viewGone;
};

}  // namespace QVD
