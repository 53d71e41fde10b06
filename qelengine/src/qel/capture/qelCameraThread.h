#pragma once
// A worker that grabs one frame per iteration from its device, crops it to the region of
// interest and hands a copy to the camera's frame buffer. The device side is left to the
// derived classes.
#include "qel/capture/qelCameraThreadAbstract.h"
#include "qel/capture/qelThread.h"
#include "qel/math/qelRect.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace QVD {

class qelFrameBuffer;

class qelCameraThread : public qelThread, public qelCameraThreadAbstract
{
public:
    using FrameCallback = std::function<void(cv::Mat&, const qelThreadStats&)>;

    // A size of -1 leaves the device's own size. The frame buffer is not owned.
    qelCameraThread(int deviceId, int width, int height, qelFrameBuffer* frameBuffer = nullptr);
    // Stops, closes and joins nothing: the owner does.
    ~qelCameraThread() override;

    // Opens the stored device id.
    bool connect() override;
    cv::Mat getFrame() override;

    int getDeviceId() const { return m_deviceId; }
    void setDeviceId(int id) { m_deviceId = id; }
    // The requested size before opening, the device's size after.
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    qelFrameBuffer* getFrameBuffer() const { return m_frameBuffer; }
    void setFrameBuffer(qelFrameBuffer* frameBuffer) { m_frameBuffer = frameBuffer; }

    // Called on the capture thread with a copy of every pushed frame; install before the
    // loop runs.
    void setFrameCallback(FrameCallback callback) { m_frameCallback = std::move(callback); }

    void setBlockingPush(bool block) { m_blockingPush = block; }
    bool isBlockingPush() const { return m_blockingPush; }

    // In pixels of the grabbed frame; 10 x 10 at the origin until the camera sets it.
    void setRoi(const qelRect<int>& roi);
    qelRect<int> getRoi() const;

protected:
    void run() override;

    int m_deviceId;
    int m_width;
    int m_height;

private:
    qelFrameBuffer* m_frameBuffer;
    FrameCallback m_frameCallback;
    std::atomic<bool> m_blockingPush{false};
    mutable std::mutex m_roiMutex;
    qelRect<int> m_roi{0, 0, 10, 10};
};

}  // namespace QVD
