#pragma once
// The worker that takes a camera's frames from its frame buffer and processes them: image
// processing, the per-frame hook of the owner, the frame callback, snapshots and video.
#include "qel/capture/qelImageProcessing.h"
#include "qel/capture/qelThread.h"
#include "qel/capture/qelVideoWriter.h"

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace QVD {

class qelFrameBuffer;

class qelProcessingThread : public qelThread
{
public:
    using FrameCallback = std::function<void(cv::Mat&, const qelThreadStats&)>;

    // `id` is the device id shown in console messages. The frame buffer is not owned. The
    // worker never sleeps between frames: it runs at the pace of the capture thread.
    explicit qelProcessingThread(int id, qelFrameBuffer* frameBuffer = nullptr);
    // Stops the loop's next iteration and releases the video writer; joins nothing.
    ~qelProcessingThread() override;

    int getId() const { return m_id; }

    qelFrameBuffer* getFrameBuffer() const { return m_frameBuffer; }
    void setFrameBuffer(qelFrameBuffer* frameBuffer) { m_frameBuffer = frameBuffer; }

    // Called on this worker's thread with every processed frame; install before the loop runs.
    void setFrameCallback(FrameCallback callback) { m_frameCallback = std::move(callback); }

    qelImageProcessing& getImageProcessing() { return m_imageProcessing; }
    // Written with every processed frame while open; released when the camera disconnects.
    qelVideoWriter& getVideoWriter() { return m_videoWriter; }

    // The JPEG file of the next snapshot; empty means "saved_snapshot.jpg" in the user's
    // Pictures folder.
    void setSnapshotPath(const std::string& path);
    std::string getSnapshotPath() const;
    // The next processed frame is saved; requests made before it give one file.
    void requestSnapshot() { m_snapshotRequest.exchange(true); }

protected:
    void run() override;
    // The owner's per-frame step, after the image processing; nothing here.
    virtual void processFrame(cv::Mat& frame);

private:
    void writeSnapshot(const cv::Mat& frame);

    mutable std::mutex m_mutex;  // guards the snapshot path
    qelFrameBuffer* m_frameBuffer;
    FrameCallback m_frameCallback;
    qelImageProcessing m_imageProcessing;
    qelVideoWriter m_videoWriter;
    int m_id;
    std::string m_snapshotPath;
    std::atomic<bool> m_snapshotRequest{false};
};

}  // namespace QVD
