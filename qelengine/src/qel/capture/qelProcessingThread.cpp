/*
 * Each iteration takes one frame from the buffer and hands it by reference through image
 * processing, the subclass step and the callback. The snapshot and the video come last, so they
 * get whatever those steps changed. Another thread may set the snapshot path, kept under a mutex,
 * or raise the request flag, which is atomic.
 */
#include "qel/capture/qelProcessingThread.h"

#include "qel/capture/qelFrameBuffer.h"
#include "qelUserFolders.h"

#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace QVD {

qelProcessingThread::qelProcessingThread(int id, qelFrameBuffer* frameBuffer)
    : m_frameBuffer(frameBuffer), m_id(id)
{
    setInterval(0);
}

qelProcessingThread::~qelProcessingThread()
{
    if (!isStopped()) {
        stop();
        m_videoWriter.release();
    }
}

void qelProcessingThread::setSnapshotPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_snapshotPath = path;
}

std::string qelProcessingThread::getSnapshotPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_snapshotPath;
}

void qelProcessingThread::run()
{
    if (!m_frameBuffer)
        return;
    cv::Mat frame = m_frameBuffer->pop();
    // The wake-up of a disconnection.
    if (frame.empty())
        return;
    m_imageProcessing.process(frame);
    processFrame(frame);
    if (m_frameCallback)
        m_frameCallback(frame, stats());
    // The exchange reads and clears the flag in one step, so a request made while the file is
    // being written stays set for the next frame.
    if (m_snapshotRequest.exchange(false))
        writeSnapshot(frame);
    if (m_videoWriter.isOpened())
        m_videoWriter.write(frame);
}

void qelProcessingThread::processFrame(cv::Mat&) {}

void qelProcessingThread::writeSnapshot(const cv::Mat& frame)
{
    // The getter holds the lock only for the copy, so the file write does not block
    // setSnapshotPath().
    std::string path = getSnapshotPath();
    if (path.empty()) {
        const std::string pictures = qelUserFolders::getPicturesFolder();
        if (pictures.empty())
            return;
        path = (std::filesystem::path(pictures) / "saved_snapshot.jpg").string();
    }
    // A snapshot that cannot be written is lost without a word, like a dropped frame.
    try {
        cv::imwrite(path, frame, {cv::IMWRITE_JPEG_QUALITY, 98});
    } catch (const cv::Exception&) {
    }
}

}  // namespace QVD
