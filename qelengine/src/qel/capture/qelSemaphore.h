#pragma once
// Counting semaphore on a mutex and a condition variable.
#include <condition_variable>
#include <mutex>

namespace QVD {

class qelSemaphore
{
public:
    explicit qelSemaphore(int count = 0) : m_count(count) {}
    qelSemaphore(const qelSemaphore&) = delete;
    qelSemaphore& operator=(const qelSemaphore&) = delete;

    // Waits while the count is 0 or less, then takes one.
    void acquire();
    // Takes one when the count is above 0; never waits.
    bool tryAcquire();
    // Gives one back and wakes one waiter.
    void release();
    int getCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_count;
};

}  // namespace QVD
