/*
 * Routes four tree signals to virtual slots, so a subclass reacts by overriding a slot. The
 * constructor makes the connections for the subclass too; connecting the same signal again there
 * would run the override twice.
 */
#include "qelQTreeWidget.h"

namespace QVD {

qelQTreeWidget::qelQTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    // Needed for customContextMenuRequested: under the default policy Qt calls contextMenuEvent
    // instead and the signal is not emitted.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &qelQTreeWidget::showContextMenu);
    connect(this, &QTreeWidget::itemClicked, this, &qelQTreeWidget::onClicked);
    connect(this, &QTreeWidget::itemExpanded, this, &qelQTreeWidget::itemsExpand);
    connect(this, &QTreeWidget::itemCollapsed, this, &qelQTreeWidget::itemsCollapse);
}

qelQTreeWidget::~qelQTreeWidget()
{
    // The items deleted by the base must not reach the slots of a half-destroyed subclass.
    disconnect(this, &QWidget::customContextMenuRequested, this, &qelQTreeWidget::showContextMenu);
    disconnect(this, &QTreeWidget::itemClicked, this, &qelQTreeWidget::onClicked);
    disconnect(this, &QTreeWidget::itemExpanded, this, &qelQTreeWidget::itemsExpand);
    disconnect(this, &QTreeWidget::itemCollapsed, this, &qelQTreeWidget::itemsCollapse);
}

void qelQTreeWidget::onClicked(QTreeWidgetItem*, int) {}

void qelQTreeWidget::itemsExpand(QTreeWidgetItem*) {}

void qelQTreeWidget::itemsCollapse(QTreeWidgetItem*) {}

void qelQTreeWidget::showContextMenu(const QPoint&) {}

}  // namespace QVD
