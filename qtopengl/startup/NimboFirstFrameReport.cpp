#include "NimboFirstFrameReport.h"

#include "qelQGLWidget.h"

#include "qel/mesh/qelMesh.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdio>

namespace NIMBOWARE_NAMESPACE {

bool NimboFirstFrameReport::isRequested()
{
    return qEnvironmentVariableIsSet("ORLIX_FIRST_FRAME_REPORT");
}

NimboFirstFrameReport::NimboFirstFrameReport(QVD::qelQGLWidget* view, const QElapsedTimer& started,
                                             qint64 startMs, qint64 openMs)
    : view(view), started(started), startMs(startMs), openMs(openMs)
{
    if (view)
        view->installEventFilter(this);
}

bool NimboFirstFrameReport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view || event->type() != QEvent::Paint || reported || painting)
        return QObject::eventFilter(watched, event);
    // The frame is on screen once the paint event, which swaps the buffers, is over: the view
    // paints it here and the frame is checked at once. A check queued for later would often run
    // after the next frame, counting the first frame as late as the second.
    painting = true;
    QCoreApplication::sendEvent(view, event);
    painting = false;
    afterPaint();
    return true;
}

void NimboFirstFrameReport::afterPaint()
{
    if (!view || reported || !view->isGLInitialized())
        return;
    std::size_t vertices = 0, triangles = 0;
    bool landed = true;
    const std::vector<QVD::qelMesh*>& meshes = view->getMeshList();
    for (const QVD::qelMesh* mesh : meshes) {
        if (!mesh)
            continue;
        vertices += mesh->getVertexData()->vertices.size();
        triangles += mesh->getFaceData()->triangles.size();
        landed = landed && !mesh->getAnimation().isTranslationEnabled();
    }
    const qint64 now = started.elapsed();
    QElapsedTimer clock;
    clock.start();
    if (!meshes.empty() && shownMs < 0)
        shownMs = now;
    if (!landed)
        return;
    reported = true;
    std::printf("first frame: start %lld ms, open %lld ms, shown %lld ms, landed %lld ms, view %dx%d, "
                "clock %lld ms, meshes %zu, vertices %zu, triangles %zu\n",
                static_cast<long long>(startMs), static_cast<long long>(openMs),
                static_cast<long long>(shownMs < 0 ? now : shownMs), static_cast<long long>(now),
                view->width(), view->height(), static_cast<long long>(clock.msecsSinceReference()),
                meshes.size(), vertices, triangles);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

}  // namespace NIMBOWARE_NAMESPACE
