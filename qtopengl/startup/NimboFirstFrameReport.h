#pragma once
// For measuring start-up: when the environment variable ORLIX_FIRST_FRAME_REPORT is set, the
// program prints how long it took to show the opened model and quits.
#include "NimboNamespace.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

namespace QVD {
class qelQGLWidget;
}

namespace NIMBOWARE_NAMESPACE {

// Watches the view's paints. After the first frame in which every mesh has landed (the fly-in
// of a new mesh is over; an empty scene lands at once) it prints one line to the standard output
//   first frame: start <ms> ms, open <ms> ms, shown <ms> ms, landed <ms> ms, view <w>x<h>,
//   clock <ms> ms, meshes <n>, vertices <n>, triangles <n>
// (start: from `started` to the open step; open: the open step; shown: to the end of the first
// paint whose frame held a mesh; landed: to the reported frame; clock: the monotonic clock at the
// report, so that the caller can tell the time since it started the process) and ends the event
// loop with 0.
class NimboFirstFrameReport : public QObject
{
    Q_OBJECT

public:
    static bool isRequested();

    NimboFirstFrameReport(QVD::qelQGLWidget* view, const QElapsedTimer& started, qint64 startMs,
                          qint64 openMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void afterPaint();

    QPointer<QVD::qelQGLWidget> view;
    QElapsedTimer started;
    qint64 startMs;
    qint64 openMs;
    qint64 shownMs = -1;
    bool reported = false;
    // While the view paints the event this filter holds back.
    bool painting = false;
};

}  // namespace NIMBOWARE_NAMESPACE
