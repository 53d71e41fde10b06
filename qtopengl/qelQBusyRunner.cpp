#include "qelQBusyRunner.h"

#include "qel/util/qelStopRequest.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <memory>

namespace QVD {

qelQBusyRunner::qelQBusyRunner(QWidget* window) : window(window)
{
    // A cancelled run may still be computing when the next one starts.
    pool.setMaxThreadCount(QThread::idealThreadCount());
}

qelQBusyRunner::~qelQBusyRunner()
{
    waitForWorkers();
}

void qelQBusyRunner::waitForWorkers()
{
    pool.waitForDone();
}

bool qelQBusyRunner::run(const QString& command, std::function<void()> work)
{
    if (busyDialog)
        return false;

    struct Progress
    {
        std::atomic<bool> finished{false};
    };
    const auto progress = std::make_shared<Progress>();
    // Raised when the run is given up: the engine's long loops and VTK's filters then stop.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    // The destructor waits for the pool, so this object outlives every worker.
    pool.start([this, progress, stop, work = std::move(work), waiting] {
        {
            const qelStopRequest::Scope scope(stop);
            work();
        }
        progress->finished = true;
        // Queued to the GUI thread; ignored there when the waiting run has gone.
        QMetaObject::invokeMethod(
            this,
            [waiting] {
                if (waiting)
                    waiting->quit();
            },
            Qt::QueuedConnection);
    });

    // Shown at once: a (0, 0) dialog would otherwise wait for its minimum duration.
    QProgressDialog dialog(command, tr("Cancel"), 0, 0, window);
    dialog.setWindowTitle(command);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    busyDialog = &dialog;
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    const auto showElapsed = [&] {
        dialog.setLabelText(tr("%1\nElapsed: %2 sec").arg(command).arg(clock.elapsed() / 1000));
    };
    connect(&ticker, &QTimer::timeout, &dialog, showElapsed);
    showElapsed();
    ticker.start(250);
    connect(&dialog, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    dialog.show();
    if (!progress->finished)
        loop.exec();
    busyDialog = nullptr;
    ticker.stop();
    dialog.hide();
    const bool done = progress->finished && !dialog.wasCanceled();
    if (!done)
        *stop = true;
    return done;
}

}  // namespace QVD
