/*
 * Feeds the capture loop from one cv::VideoCapture, opened from a device index or from a file
 * path. connect() picks between them: an empty m_filePath means the device, otherwise the file.
 * Opening settles the frame size, and for a file also the loop interval; after that grab()
 * delivers at most one frame a call. The capture is used here only under m_captureMutex, which is
 * not recursive, so a method holding it must not call another one that locks it.
 */
#include "qel/capture/qelCameraThreadOpenCV.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace QVD {

namespace {

const int kDefaultInterval = 30;

}  // namespace

qelCameraThreadOpenCV::qelCameraThreadOpenCV(int deviceIndex, int width, int height)
    : qelCameraThread(deviceIndex, width, height), m_apiPreference(cv::CAP_V4L2)
{}

qelCameraThreadOpenCV::qelCameraThreadOpenCV(const std::string& videoFile, int width, int height)
    : qelCameraThread(0, width, height), m_apiPreference(cv::CAP_ANY), m_filePath(videoFile)
{}

qelCameraThreadOpenCV::~qelCameraThreadOpenCV()
{
    // Stopping comes first so that no new iteration begins; the lock below then waits for a grab
    // in progress.
    stop();
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (m_capture.isOpened())
        m_capture.release();
}

// Expects m_captureMutex to be held and the capture to be open. A back end may choose another size
// than the one asked for, so both members are read back afterwards.
void qelCameraThreadOpenCV::applyRequestedSize()
{
    if (m_width != -1)
        m_capture.set(cv::CAP_PROP_FRAME_WIDTH, m_width);
    if (m_height != -1)
        m_capture.set(cv::CAP_PROP_FRAME_HEIGHT, m_height);
    m_width = static_cast<int>(m_capture.get(cv::CAP_PROP_FRAME_WIDTH));
    m_height = static_cast<int>(m_capture.get(cv::CAP_PROP_FRAME_HEIGHT));
}

bool qelCameraThreadOpenCV::open(int deviceIndex)
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (!m_capture.open(deviceIndex, m_apiPreference))
        return false;
    applyRequestedSize();
    // A back end that reports no size is asked for 640 by 480, and this time the members are not
    // read back.
    if (m_width == 0 || m_height == 0) {
        m_width = 640;
        m_height = 480;
        m_capture.set(cv::CAP_PROP_FRAME_WIDTH, m_width);
        m_capture.set(cv::CAP_PROP_FRAME_HEIGHT, m_height);
    }
    m_deviceId = deviceIndex;
    return true;
}

int qelCameraThreadOpenCV::intervalForFrameRate(double fps)
{
    // Written as a negation so that NaN, which fails every comparison, also ends up here. A rate
    // of 25 gives 40 ms and 29.97 gives 33, the fraction being dropped.
    if (!(fps > 0.0))
        return kDefaultInterval;
    const double interval = 1000.0 / fps;
    // Converting a double beyond the range of int is undefined, so the limit is tested before the
    // cast.
    if (!(interval <= std::numeric_limits<int>::max()))
        return kDefaultInterval;
    return static_cast<int>(interval);
}

bool qelCameraThreadOpenCV::openFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (path.empty() || !m_capture.open(path, m_apiPreference))
        return false;
    applyRequestedSize();
    setInterval(intervalForFrameRate(m_capture.get(cv::CAP_PROP_FPS)));
    m_filePath = path;
    return true;
}

bool qelCameraThreadOpenCV::connect()
{
    if (m_filePath.empty())
        return open(m_deviceId);
    return openFile(m_filePath);
}

bool qelCameraThreadOpenCV::isOpened()
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    return m_capture.isOpened();
}

bool qelCameraThreadOpenCV::close()
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (!m_capture.isOpened())
        return false;
    m_capture.release();
    return true;
}

bool qelCameraThreadOpenCV::grab(cv::Mat& image)
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (!m_filePath.empty()) {
        // At the end of a looping file this call only rewinds and reports no frame; the next call
        // reads the first one.
        if (!m_capture.grab() && m_loop) {
            m_capture.set(cv::CAP_PROP_POS_FRAMES, 0);
            resetFramesProcessed();
            return false;
        }
    } else if (!m_capture.grab()) {
        return false;
    }
    return m_capture.retrieve(image, 0);
}

bool qelCameraThreadOpenCV::setProperty(int property, double value)
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    return m_capture.isOpened() && m_capture.set(property, value);
}

double qelCameraThreadOpenCV::getProperty(int property)
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    return m_capture.isOpened() ? m_capture.get(property) : 0.0;
}

bool qelCameraThreadOpenCV::showSettingsDialog()
{
    if (setProperty(cv::CAP_PROP_SETTINGS, 1.0))
        return true;
    std::cout << "[" << m_deviceId << "] the capture back end has no driver settings dialog." << std::endl;
    return false;
}

}  // namespace QVD
