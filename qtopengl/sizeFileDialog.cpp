#include "sizeFileDialog.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace QVD {

void sizeFileDialog(QFileDialog& dialog)
{
    const QWidget* anchor = dialog.parentWidget() ? dialog.parentWidget() : &dialog;
    QScreen* screen = QGuiApplication::screenAt(anchor->mapToGlobal(anchor->rect().center()));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QSize size(960, 600);
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog.resize(size);
    // Qt's own dialog gives every column a fixed start width; the name takes what the others
    // leave once they show their contents whole.
    if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

}  // namespace QVD
