#pragma once
// A connected camera: a capture thread and a processing thread joined by a one-frame
// buffer, each worker loop on its own standard thread. Every operation is called from one
// thread (the GUI thread); frames reach the owner through the frame callback, on the
// processing thread.
#include "qel/capture/qelCameraAbstract.h"
#include "qel/capture/qelCameraThread.h"
#include "qel/capture/qelProcessingThread.h"
#include "qel/math/Vector2.h"

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace QVD {

class qelFrameBuffer;

class qelCamera : public qelCameraAbstract
{
public:
    using FrameCallback = qelProcessingThread::FrameCallback;

    // Gives both threads one new frame buffer when neither has one yet; a buffer one of them
    // already has is shared with the other.
    qelCamera(std::unique_ptr<qelCameraThread> captureThread,
              std::unique_ptr<qelProcessingThread> processingThread);
    qelCamera(const qelCamera&) = delete;
    qelCamera& operator=(const qelCamera&) = delete;
    // Disconnects; both loops have ended before anything is freed.
    ~qelCamera() override;

    // Opens the device and sets the region of interest to the whole frame it delivers.
    // Refused, with a console line, when the device is open already.
    bool connect();
    // Runs both worker loops. False when the device is not open, and refused, with a console
    // line, while the loops of an earlier start are still running.
    bool start();
    // Ends both loops, closes the device and releases the video writer. Refused, with a
    // console line, when the device is not open.
    bool disconnect();
    bool isOpened();

    // Pauses the capture thread; the processing thread waits for its frames meanwhile.
    void setPaused(bool paused);

    // The device id, 0 without a capture thread.
    int getId() const;
    // The size of the delivered frames; (-1, -1) without a capture thread.
    Vector2<int> getSize() const;

    // Install before start().
    void setFrameCallback(FrameCallback callback);
    // The next processed frame is saved as a JPEG file.
    void takeSnapshot();
    void setSnapshotPath(const std::string& path);

    void showSettingsDialog() override;

    qelCameraThread* getCaptureThread() const { return m_captureThread.get(); }
    qelProcessingThread* getProcessingThread() const { return m_processingThread.get(); }
    // Ids of the standard threads of the last start, recorded before either loop begins.
    std::thread::id getCaptureThreadId() const { return m_captureThreadId; }
    std::thread::id getProcessingThreadId() const { return m_processingThreadId; }

private:
    // A standard thread running a worker loop, and whether that loop has returned.
    struct Runner
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    // Starts a thread whose loop begins once `go` is ready.
    static std::thread::id launch(Runner& runner, qelThread& worker, const std::shared_future<void>& go);
    // Stops a loop that has not returned yet (woken with `wake`) and waits for it.
    static void join(Runner& runner, qelThread& worker, const std::function<void()>& wake);
    static bool isRunning(const Runner& runner);
    void wakeProcessing();
    void printLine(int id, const std::string& text) const;

    // Destroyed in reverse order: the runners (joined by then), the processing thread, the
    // capture thread, then the frame buffer.
    std::unique_ptr<qelFrameBuffer> m_frameBuffer;
    std::unique_ptr<qelCameraThread> m_captureThread;
    std::unique_ptr<qelProcessingThread> m_processingThread;
    Runner m_captureRunner;
    Runner m_processingRunner;
    std::thread::id m_captureThreadId;
    std::thread::id m_processingThreadId;
};

}  // namespace QVD
