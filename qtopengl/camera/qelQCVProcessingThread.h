#pragma once
#include "qel/capture/qelProcessingThread.h"

#include <atomic>

namespace QVD {

// The processing thread of every camera the camera dialog connects. Once per processed frame,
// on the camera's processing thread, it hands a copy of the frame to the projector display's
// scan sequence, when its camera is the one that scans.
class qelQCVProcessingThread : public qelProcessingThread
{
public:
    explicit qelQCVProcessingThread(int id);

    // Any thread. Set by the 3D-scan command on the camera it scans with and cleared on the
    // others, so that the frames of one camera alone make the sequence.
    void setScanning(bool scanning) { m_scanning = scanning; }
    bool isScanning() const { return m_scanning; }

protected:
    void processFrame(cv::Mat& frame) override;

private:
    std::atomic<bool> m_scanning{false};
};

}  // namespace QVD
