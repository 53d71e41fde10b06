/*
 * Keeps a count under one mutex: acquiring sleeps until it is positive, releasing raises it and
 * wakes a sleeper.
 */
#include "qel/capture/qelSemaphore.h"

namespace QVD {

void qelSemaphore::acquire()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is tested again after each wake-up, because tryAcquire() may have taken it first.
    m_condition.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

bool qelSemaphore::tryAcquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count <= 0)
        return false;
    --m_count;
    return true;
}

void qelSemaphore::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_count;
    m_condition.notify_one();
}

int qelSemaphore::getCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

}  // namespace QVD
