#pragma once
// The one-frame hand-over between a camera's capture thread (the only pusher) and its
// processing thread (the only popper).
#include "qel/capture/qelSemaphore.h"

#include <opencv2/core/mat.hpp>

#include <deque>
#include <mutex>

namespace QVD {

class qelFrameBuffer
{
public:
    qelFrameBuffer() = default;
    qelFrameBuffer(const qelFrameBuffer&) = delete;
    qelFrameBuffer& operator=(const qelFrameBuffer&) = delete;

    // Stores a shallow copy of the frame. Blocking waits for the slot to be free;
    // otherwise a frame that finds the slot taken is dropped (false).
    bool push(const cv::Mat& frame, bool block);
    // Waits for a frame. Returns an empty image when woken by releaseUsedSlot() with
    // nothing queued.
    cv::Mat pop();
    // Wakes a waiting pop(); used when the processing thread is being stopped.
    void releaseUsedSlot();

private:
    std::mutex m_queueMutex;
    qelSemaphore m_freeSlots{1};
    qelSemaphore m_usedSlots{0};
    std::deque<cv::Mat> m_queue;
};

}  // namespace QVD
