#pragma once
// Capture thread over OpenCV's capture class: a capture device opened by index through
// Video4Linux, or a video file.
#include "qel/capture/qelCameraThread.h"

#include <opencv2/videoio.hpp>

#include <atomic>
#include <mutex>
#include <string>

namespace QVD {

class qelCameraThreadOpenCV : public qelCameraThread
{
public:
    // A capture device; a size of -1 leaves the device's own size.
    qelCameraThreadOpenCV(int deviceIndex, int width, int height);
    // A video file, opened by any back end; device id 0.
    qelCameraThreadOpenCV(const std::string& videoFile, int width, int height);
    // Stops the loop's next iteration and releases the capture; joins nothing.
    ~qelCameraThreadOpenCV() override;

    bool open(int deviceIndex) override;
    // Opens a video file and paces the worker at the file's frame rate.
    virtual bool openFile(const std::string& path);
    bool connect() override;
    bool isOpened() override;
    bool close() override;
    bool grab(cv::Mat& image) override;

    // Asks the back end for the driver's own settings dialog; says so on the standard
    // output when the back end has none (Video4Linux has none).
    bool showSettingsDialog();

    // A capture property (cv::CAP_PROP_*), read or set between two grabs of a running loop:
    // the capture object is never used by two threads at once. Setting waits for a grab in
    // progress.
    bool setProperty(int property, double value);
    double getProperty(int property);

    // Only while the loop does not run.
    cv::VideoCapture& getCapture() { return m_capture; }

    // The back end the next open asks for (cv::CAP_*).
    int getApiPreference() const { return m_apiPreference; }
    void setApiPreference(int api) { m_apiPreference = api; }
    const std::string& getFilePath() const { return m_filePath; }
    // A video file that reaches its end starts again from its first frame.
    void setLoop(bool loop) { m_loop = loop; }
    bool isLoop() const { return m_loop; }

    // The worker interval for a file of the given frame rate. A rate that gives no usable
    // interval (0, negative, not a number, or too small to fit) keeps the default 30 ms.
    static int intervalForFrameRate(double fps);

private:
    void applyRequestedSize();

    std::mutex m_captureMutex;  // the capture object between the loop and its owner
    cv::VideoCapture m_capture;
    int m_apiPreference;
    std::string m_filePath;
    std::atomic<bool> m_loop{true};
};

}  // namespace QVD
