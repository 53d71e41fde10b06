/*
 * Turns mouse events into a rubber-band selection over the image. A left press starts the band,
 * moves stretch it while selecting is set, and the left release sends it to the owner as a copy of
 * mouseData; meanwhile paintEvent draws it on top of the image. The context menu is only built and
 * opened here, on a right release with no drag under way; its actions have no handlers of their
 * own.
 */
#include "qelQCVImageBox.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace QVD {

qelQCVImageBox::qelQCVImageBox(QWidget* parent) : qelQCVBasicImageBox(parent)
{
    qRegisterMetaType<qelQCVImageBoxMouseData>("QVD::qelQCVImageBoxMouseData");
    setObjectName("qelQCVImageBox");
}

void qelQCVImageBox::createContextMenu()
{
    contextMenu = new QMenu(this);
    const auto addEntry = [this](QMenu* menu, const char* text, bool checkable) {
        QAction* action = menu->addAction(tr(text));
        // addAction made the menu the parent; with the box as parent, entries of the submenu and
        // the main menu are found alike among the box's children.
        action->setParent(this);
        action->setCheckable(checkable);
        return action;
    };
    addEntry(contextMenu, "Reset ROI", false);
    addEntry(contextMenu, "Stretch", true);
    contextMenu->addSeparator();
    addEntry(contextMenu, "Pause", true);
    addEntry(contextMenu, "Disconnect", true);
    contextMenu->addSeparator();
    addEntry(contextMenu, "Save Snapshot", false);
    contextMenu->addSeparator();

    QMenu* processing = contextMenu->addMenu("Frame Processing");
    addEntry(processing, "Grayscale", true);
    processing->addSeparator();
    // Each call makes its own group, so one smoothing entry and one flip entry are checked at the
    // same time. Checking the first entry by code does not emit triggered.
    const auto addExclusive = [&](std::initializer_list<const char*> texts) {
        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        for (const char* text : texts)
            group->addAction(addEntry(processing, text, true));
        group->actions().first()->setChecked(true);
    };
    addExclusive({"No Smooth", "Gaussian Smooth - 3x3", "Gaussian Smooth - 5x5", "Gaussian Smooth - 7x7",
                  "Gaussian Smooth - 9x9"});
    processing->addSeparator();
    addExclusive({"No Flip", "Flip Horizontal", "Flip Vertical", "Flip Both"});
    contextMenu->addSeparator();
    addEntry(contextMenu, "Configuration Dialog...", false);
}

void qelQCVImageBox::mousePressEvent(QMouseEvent* event)
{
    currentPoint = event->pos();
    if (event->button() != Qt::LeftButton)
        return;
    startPoint = event->pos();
    band = QRect(startPoint, QSize(0, 0));
    selecting = true;
}

void qelQCVImageBox::mouseMoveEvent(QMouseEvent* event)
{
    currentPoint = event->pos();
    if (selecting) {
        // Measured from the press point, so the size has a sign: a drag from (200, 150) to (120,
        // 190) gives width -80 and height 40.
        band.setWidth(currentPoint.x() - startPoint.x());
        band.setHeight(currentPoint.y() - startPoint.y());
    }
    Q_EMIT onMouseMoveEvent();
}

void qelQCVImageBox::mouseReleaseEvent(QMouseEvent* event)
{
    currentPoint = event->pos();
    if (event->button() == Qt::LeftButton) {
        if (selecting) {
            selecting = false;
            // Before the first image there is nothing to select in, and owners map the band
            // through the shown image's size.
            const QPixmap shown = pixmap(Qt::ReturnByValue);
            if (shown.width() > 0 && shown.height() > 0) {
                // setX and setY move one edge and leave the opposite one, which alters the size,
                // so width and height must be set last.
                mouseData.selectionBox.setX(band.left());
                mouseData.selectionBox.setY(band.top());
                mouseData.selectionBox.setWidth(band.width());
                mouseData.selectionBox.setHeight(band.height());
                mouseData.leftButtonReleased = true;
                Q_EMIT updateMouseData(mouseData);
            }
        }
        band = QRect(0, 0, 0, 0);
        // The flag is true only while the signal is sent; afterwards getMouseData reports false
        // again.
        mouseData.leftButtonReleased = false;
    } else if (event->button() == Qt::RightButton) {
        // With selecting cleared, the left release that follows sends nothing.
        if (selecting)
            selecting = false;
        else if (contextMenu)
            contextMenu->exec(event->globalPos());
    }
}

void qelQCVImageBox::paintEvent(QPaintEvent* event)
{
    qelQCVBasicImageBox::paintEvent(event);
    if (!selecting)
        return;
    QPainter painter(this);
    painter.setPen(Qt::darkMagenta);
    painter.drawRect(band);
}

}  // namespace QVD
