/*
 * Fills a panel widget with one project tree, through a grid layout without spacing or margins.
 */
#include "qelQLeftDockWidget.h"

#include "qelQProjectTree.h"

#include <QGridLayout>

namespace QVD {

qelQLeftDockWidget::qelQLeftDockWidget(QWidget* parent) : QWidget(parent), tree(new qelQProjectTree(this))
{
    auto* layout = new QGridLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    tree->setObjectName("left_tree");
    tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(tree);
}

qelQLeftDockWidget::~qelQLeftDockWidget()
{
    // Deleting a child takes it off its parent's list, so QWidget's destructor does not delete it
    // again.
    delete tree;
}

}  // namespace QVD
