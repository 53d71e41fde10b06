#pragma once
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QThreadPool>

#include <functional>

class QWidget;

namespace QVD {

// Runs one long operation on a worker thread while a window-modal busy dialog over `window`
// shows the command and the elapsed seconds. The GUI thread waits in a local event loop, so
// views keep painting and the dialog's Cancel stays live. The work must only touch data that
// it owns (copies made by the caller); the caller applies the result on the GUI thread after
// run() returned true, so a cancelled or abandoned run leaves nothing behind.
class qelQBusyRunner : public QObject
{
    Q_OBJECT

public:
    explicit qelQBusyRunner(QWidget* window);
    // Waits for every worker still running, cancelled ones included.
    ~qelQBusyRunner() override;

    // True when the work finished; false when the user cancelled or the event loop was told
    // to quit before it finished. The work then runs under a raised stop request
    // (qelStopRequest): the engine's long operations give up within moments, and whatever
    // the work still returns is dropped.
    // A second call while a run is waiting returns false at once without running anything.
    bool run(const QString& command, std::function<void()> work);
    bool isBusy() const { return busyDialog != nullptr; }
    // The dialog of the run in progress, or null.
    QProgressDialog* getBusyDialog() const { return busyDialog; }
    // Blocks until the workers of earlier runs have ended.
    void waitForWorkers();

private:
    QWidget* window;
    QPointer<QProgressDialog> busyDialog;
    QThreadPool pool;
};

}  // namespace QVD
