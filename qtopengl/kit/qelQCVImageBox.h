#pragma once
#include "qelQCVBasicImageBox.h"
#include "qelQCVImageBoxMouseData.h"

#include <QPoint>
#include <QRect>

class QMenu;

namespace QVD {

// An image box with a left-button rubber band (drawn from the next repaint on), a signal for
// every mouse move, the finished selection as a signal, and a right-button context menu whose
// actions the owner handles. A right click during a drag abandons the band; a selection made
// before the box shows any image is dropped, since it selects nothing.
class qelQCVImageBox : public qelQCVBasicImageBox
{
    Q_OBJECT

public:
    explicit qelQCVImageBox(QWidget* parent = nullptr);

    // The menu's entries, with the box as their parent; the owner connects triggered(QAction*).
    void createContextMenu();
    QMenu* getContextMenu() const { return contextMenu; }
    // The last position seen by a press, move or release, in box pixels.
    QPoint getCurrentPoint() const { return currentPoint; }
    qelQCVImageBoxMouseData getMouseData() const { return mouseData; }
    bool isSelecting() const { return selecting; }

Q_SIGNALS:
    void updateMouseData(QVD::qelQCVImageBoxMouseData data);
    void onMouseMoveEvent();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qelQCVImageBoxMouseData mouseData;
    bool selecting = false;
    QPoint startPoint;
    QPoint currentPoint;
    QRect band{0, 0, 640, 480};
    QMenu* contextMenu = nullptr;
};

}  // namespace QVD
