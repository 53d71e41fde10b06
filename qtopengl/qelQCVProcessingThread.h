#pragma once
#include "qel/capture/qelProcessingThread.h"

namespace QVD {

// The processing thread of every camera the camera dialog connects. Once per processed frame,
// on the camera's processing thread, it takes a copy of the frame for the scan sequence.
class qelQCVProcessingThread : public qelProcessingThread
{
public:
    explicit qelQCVProcessingThread(int id);

protected:
    void processFrame(cv::Mat& frame) override;
};

}  // namespace QVD
