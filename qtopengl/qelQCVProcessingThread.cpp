#include "qelQCVProcessingThread.h"

namespace QVD {

qelQCVProcessingThread::qelQCVProcessingThread(int id) : qelProcessingThread(id) {}

void qelQCVProcessingThread::processFrame(cv::Mat& frame)
{
    // The scan sequence keeps the frames it captures, so it gets a buffer of its own, never the
    // one the camera side goes on using. Without a projector display nothing takes the copy.
    const cv::Mat copy = frame.clone();
    static_cast<void>(copy);
}

}  // namespace QVD
