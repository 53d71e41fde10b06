#include "qelQCVProcessingThread.h"

#include "qelAppShell.h"
#include "qelQcvProjectorDisplay.h"

namespace QVD {

qelQCVProcessingThread::qelQCVProcessingThread(int id) : qelProcessingThread(id) {}

void qelQCVProcessingThread::processFrame(cv::Mat& frame)
{
    if (!m_scanning)
        return;
    qelAppShell* shell = qelAppShell::getInstance();
    auto* display =
        shell ? static_cast<qelQcvProjectorDisplay*>(shell->getProjectorDisplayWidget()) : nullptr;
    if (!display || !display->isDisplayed())
        return;
    // The sequence keeps the frames it captures, so it gets a buffer of its own, never the one
    // the camera side goes on using.
    display->captureStep(frame.clone());
}

}  // namespace QVD
