/*
 * Keeps a tree row and its object in step. showObjectState copies the object's state to the eye
 * and the check box, and click carries the user's change to the object. Both work through the
 * subclass's hooks, which they call only after hasObject has confirmed the object.
 */
#include "qelQObjectTreeItem.h"

namespace QVD {

namespace {

QIcon eyeIcon(const char* path)
{
    QIcon icon;
    icon.addFile(path, QSize(16, 16), QIcon::Normal, QIcon::Off);
    return icon;
}

}  // namespace

qelQObjectTreeItem::qelQObjectTreeItem(const QString& text, const QString& noun)
    : QTreeWidgetItem(0), openEye(eyeIcon(":/images/images/eye_open.png")),
      closedEye(eyeIcon(":/images/images/eye_close.png"))
{
    setToolTip(eyeColumn, "Toggle visibility of this " + noun + " " + text);
    setToolTip(checkColumn, "Toggle selection of this " + noun + " " + text);
    setCheckState(checkColumn, Qt::Unchecked);
    setText(checkColumn, text);
    setExpanded(false);
}

qelQObjectTreeItem::~qelQObjectTreeItem() = default;

void qelQObjectTreeItem::showObjectState()
{
    if (!hasObject())
        return;
    setIcon(eyeColumn, isShown() ? openEye : closedEye);
    setCheckState(checkColumn, isSelected() ? Qt::Checked : Qt::Unchecked);
}

bool qelQObjectTreeItem::click(int column)
{
    if (!hasObject())
        return false;
    if (column == eyeColumn) {
        const bool shown = !isShown();
        setIcon(eyeColumn, shown ? openEye : closedEye);
        setShown(shown);
    } else if (column == checkColumn && checkState(checkColumn) != Qt::PartiallyChecked) {
        // Qt flips the box before it reports the click, so the state is applied as it stands,
        // while the eye has to be inverted by hand.
        setSelected(checkState(checkColumn) == Qt::Checked);
    }
    return true;
}

}  // namespace QVD
