/*
 * Runs a capture loop and a processing loop, each on its own standard thread, with frames passing
 * between them through a shared buffer. The device must be open before the loops can start:
 * connect opens it, start launches both loops, and disconnect ends capture, closes the device and
 * then ends processing, which may have to be woken from a wait on the buffer. A thread stays
 * joinable after its loop has returned, so each runner also carries a finished flag that tells the
 * two states apart.
 */
#include "qel/capture/qelCamera.h"

#include "qel/capture/qelCameraThreadOpenCV.h"
#include "qel/capture/qelFrameBuffer.h"

#include <chrono>
#include <future>
#include <iostream>

namespace QVD {

namespace {

// Time the capture loop gets to finish its current grab before it is joined.
constexpr std::chrono::milliseconds kCaptureStopDelay(200);

}  // namespace

qelCamera::qelCamera(std::unique_ptr<qelCameraThread> captureThread,
                     std::unique_ptr<qelProcessingThread> processingThread)
    : m_captureThread(std::move(captureThread)), m_processingThread(std::move(processingThread))
{
    // The capture thread's buffer is preferred, then the processing thread's; only when neither
    // has one does the camera create and own a buffer. A buffer that a worker already has is never
    // replaced.
    qelFrameBuffer* buffer = m_captureThread ? m_captureThread->getFrameBuffer() : nullptr;
    if (!buffer && m_processingThread)
        buffer = m_processingThread->getFrameBuffer();
    if (!buffer) {
        m_frameBuffer = std::make_unique<qelFrameBuffer>();
        buffer = m_frameBuffer.get();
    }
    // A thread without a buffer would leave the other waiting for ever.
    if (m_captureThread && !m_captureThread->getFrameBuffer())
        m_captureThread->setFrameBuffer(buffer);
    if (m_processingThread && !m_processingThread->getFrameBuffer())
        m_processingThread->setFrameBuffer(buffer);
}

qelCamera::~qelCamera()
{
    // The loops hold plain references to the workers, and a std::thread destroyed while joinable
    // ends the program, so everything is joined before the members go. With the device already
    // closed, disconnect returns early and the joins below do the work.
    disconnect();
    // Loops the disconnection did not end, e.g. of a device closed behind the camera's back.
    if (m_captureThread)
        join(m_captureRunner, *m_captureThread, {});
    if (m_processingThread)
        join(m_processingRunner, *m_processingThread, [this] { wakeProcessing(); });
}

bool qelCamera::connect()
{
    if (!m_captureThread)
        return false;
    if (m_captureThread->isOpened()) {
        printLine(getId(), "camera has been connected already.");
        return false;
    }
    const bool connected = m_captureThread->connect();
    // The size is read only now because opening may replace the requested size with the one the
    // device delivers.
    if (connected)
        m_captureThread->setRoi(
            qelRect<int>(0, 0, m_captureThread->getWidth(), m_captureThread->getHeight()));
    return connected;
}

bool qelCamera::start()
{
    if (!m_captureThread || !m_processingThread || !m_captureThread->isOpened())
        return false;
    // Replacing the handle of a running loop would end the program, and two loops would
    // share one device.
    if (isRunning(m_captureRunner) || isRunning(m_processingRunner)) {
        printLine(getId(), "camera has been started already.");
        return false;
    }
    // Both loops wait until both ids are recorded: a frame callback may ask for them.
    std::promise<void> idsRecorded;
    // Two threads wait on one promise, hence the shared future. Each thread keeps its own copy, so
    // the promise may go out of scope when this method returns.
    const std::shared_future<void> go = idsRecorded.get_future().share();
    m_captureThreadId = launch(m_captureRunner, *m_captureThread, go);
    m_processingThreadId = launch(m_processingRunner, *m_processingThread, go);
    idsRecorded.set_value();
    return true;
}

bool qelCamera::disconnect()
{
    if (m_captureThread) {
        if (!m_captureThread->isOpened()) {
            printLine(getId(), "device needs to be connected first!");
            return false;
        }
        // The capture loop is stopped and joined before the device is closed, so that no grab is
        // under way on it at that moment.
        if (!m_captureThread->isStopped())
            m_captureThread->stop();
        std::this_thread::sleep_for(kCaptureStopDelay);
        join(m_captureRunner, *m_captureThread, {});
        printLine(getId(), m_captureThread->close() ? "camera has been disconnected successfully."
                                                    : "camera has been disconnected already.");
    }
    // A processing thread that is stopped already is not joined here; the next launch or the
    // destructor does that.
    if (!m_processingThread || m_processingThread->isStopped())
        return true;
    // The stop request comes before the wake. In the other order the loop could wake, find no
    // request and go back to waiting for a frame that no longer comes.
    m_processingThread->stop();
    wakeProcessing();
    join(m_processingRunner, *m_processingThread, [this] { wakeProcessing(); });
    // Released after the join, when the processing loop can no longer be using the writer.
    if (m_processingThread->getVideoWriter().isOpened())
        m_processingThread->getVideoWriter().release();
    printLine(m_processingThread->getId(), "camera processing thread has been stopped successfully.");
    return true;
}

bool qelCamera::isOpened()
{
    return m_captureThread && m_captureThread->isOpened();
}

void qelCamera::setPaused(bool paused)
{
    if (m_captureThread)
        m_captureThread->setPaused(paused);
}

int qelCamera::getId() const
{
    return m_captureThread ? m_captureThread->getDeviceId() : 0;
}

Vector2<int> qelCamera::getSize() const
{
    if (!m_captureThread)
        return Vector2<int>(-1, -1);
    return Vector2<int>(m_captureThread->getWidth(), m_captureThread->getHeight());
}

void qelCamera::setFrameCallback(FrameCallback callback)
{
    if (m_processingThread)
        m_processingThread->setFrameCallback(std::move(callback));
}

void qelCamera::takeSnapshot()
{
    if (m_processingThread)
        m_processingThread->requestSnapshot();
}

void qelCamera::setSnapshotPath(const std::string& path)
{
    if (m_processingThread)
        m_processingThread->setSnapshotPath(path);
}

void qelCamera::showSettingsDialog()
{
    // The cast gives null for another kind of device and for a missing capture thread, and the
    // call then does nothing.
    if (auto* openCv = dynamic_cast<qelCameraThreadOpenCV*>(m_captureThread.get()))
        openCv->showSettingsDialog();
}

std::thread::id qelCamera::launch(Runner& runner, qelThread& worker, const std::shared_future<void>& go)
{
    // The loop of an earlier start has returned: its device was closed after a join.
    if (runner.thread.joinable())
        runner.thread.join();
    // Cleared here, not by the loop, so that a stop made before the loop begins is kept.
    worker.clearStop();
    // Each launch makes a new flag, so the result of an earlier run is not mistaken for this one.
    // The thread shares its ownership.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    runner.finished = finished;
    runner.thread = std::thread([&worker, finished, go] {
        go.wait();
        worker.loop();
        finished->store(true);
    });
    return runner.thread.get_id();
}

// Asks for a stop only when the loop is still running and nobody has asked yet, then waits in
// either case. An empty wake function means that there is nothing to wake.
void qelCamera::join(Runner& runner, qelThread& worker, const std::function<void()>& wake)
{
    if (!runner.thread.joinable())
        return;
    if (!runner.finished->load() && !worker.isStopped()) {
        worker.stop();
        if (wake)
            wake();
    }
    runner.thread.join();
}

bool qelCamera::isRunning(const Runner& runner)
{
    // The flag is null until the first launch; testing joinable first keeps it from being read
    // then.
    return runner.thread.joinable() && !runner.finished->load();
}

void qelCamera::wakeProcessing()
{
    // Callers have checked that there is a processing thread.
    if (qelFrameBuffer* buffer = m_processingThread->getFrameBuffer())
        buffer->releaseUsedSlot();
}

void qelCamera::printLine(int id, const std::string& text) const
{
    std::cout << "[" << id << "] " << text << std::endl;
}

}  // namespace QVD
