/*
 * Passes frames through two semaphores: push() turns a free slot into a used one and pop() turns
 * it back.
 */
#include "qel/capture/qelFrameBuffer.h"

namespace QVD {

bool qelFrameBuffer::push(const cv::Mat& frame, bool block)
{
    if (block)
        m_freeSlots.acquire();
    else if (!m_freeSlots.tryAcquire())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(frame);
    }
    m_usedSlots.release();
    return true;
}

cv::Mat qelFrameBuffer::pop()
{
    m_usedSlots.acquire();
    cv::Mat frame;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // A wake-up without a frame took no slot from the pusher, so m_freeSlots is not released.
        if (m_queue.empty())
            return frame;
        frame = m_queue.front();
        m_queue.pop_front();
    }
    m_freeSlots.release();
    return frame;
}

void qelFrameBuffer::releaseUsedSlot()
{
    m_usedSlots.release();
}

}  // namespace QVD
