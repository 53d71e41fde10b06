#include "qel/capture/qelCameraThread.h"

#include "qel/capture/qelFrameBuffer.h"

namespace QVD {

namespace {

bool roiFits(const qelRect<int>& roi, const cv::Mat& frame)
{
    return roi.x >= 0 && roi.y >= 0 && roi.width >= 2 && roi.height >= 2 && roi.x <= frame.cols - roi.width &&
           roi.y <= frame.rows - roi.height;
}

cv::Rect toCv(const qelRect<int>& roi)
{
    return cv::Rect(roi.x, roi.y, roi.width, roi.height);
}

}  // namespace

qelCameraThread::qelCameraThread(int deviceId, int width, int height, qelFrameBuffer* frameBuffer)
    : m_deviceId(deviceId), m_width(width), m_height(height), m_frameBuffer(frameBuffer)
{
    setInterval(30);
}

qelCameraThread::~qelCameraThread() = default;

bool qelCameraThread::connect()
{
    return open(m_deviceId);
}

cv::Mat qelCameraThread::getFrame()
{
    if (!m_frameBuffer)
        return cv::Mat();
    const cv::Mat frame = m_frameBuffer->pop();
    const qelRect<int> roi = getRoi();
    if (frame.empty() || !roiFits(roi, frame))
        return cv::Mat();
    return frame(toCv(roi)).clone();
}

void qelCameraThread::setRoi(const qelRect<int>& roi)
{
    std::lock_guard<std::mutex> lock(m_roiMutex);
    m_roi = roi;
}

qelRect<int> qelCameraThread::getRoi() const
{
    std::lock_guard<std::mutex> lock(m_roiMutex);
    return m_roi;
}

void qelCameraThread::run()
{
    if (!m_frameBuffer)
        return;
    cv::Mat frame;
    if (!grab(frame))
        return;
    const qelRect<int> roi = getRoi();
    // A region that does not fit, e.g. after the device changed its size, drops the frame.
    if (!roiFits(roi, frame))
        return;
    cv::Mat crop = frame(toCv(roi)).clone();
    // Once pushed, the frame belongs to the processing thread, which draws into it (face
    // tracking): the callback gets a copy of its own, taken before the push.
    cv::Mat own = m_frameCallback ? crop.clone() : cv::Mat();
    m_frameBuffer->push(crop, m_blockingPush);
    if (m_frameCallback)
        m_frameCallback(own, stats());
}

}  // namespace QVD
