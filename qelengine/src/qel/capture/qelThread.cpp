/*
 * Repeats a task, or run(), on the calling thread until the stop flag is set. Each pass waits out
 * a pause, works with neither mutex held, then records its length and sleeps. The pause has its
 * own mutex, while the interval and the statistics share one that is held during the sleep;
 * pausing and stopping therefore do not wait for a sleep to end, but reading statistics may.
 */
#include "qel/capture/qelThread.h"

#include "qel/util/qelLogger.h"

#include <chrono>
#include <exception>
#include <limits>
#include <thread>

namespace QVD {

namespace {

using Clock = std::chrono::steady_clock;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// A monotonic clock, so that setting the wall clock neither stalls nor skews the loop.
std::int64_t nowTicks()
{
    return std::chrono::duration_cast<Ticks>(Clock::now().time_since_epoch()).count();
}

}  // namespace

qelThread::qelThread() : m_lastTimeStamp(nowTicks()) {}

qelThread::~qelThread() = default;

void qelThread::loop(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        m_counter.restart();
    }

    while (!m_stop.load()) {
        {
            std::unique_lock<std::mutex> lock(m_pauseMutex);
            m_pauseCondition.wait(lock, [this] { return !m_paused || m_stop.load(); });
        }
        // A stop also ends the wait above; without this test a paused worker would run one more
        // iteration.
        if (m_stop.load())
            break;

        // The loop is the thread's outermost frame: nothing may escape it.
        try {
            if (task)
                task();
            else
                run();
        } catch (const std::exception& e) {
            reportFailure(e.what());
        } catch (...) {
            reportFailure("unknown exception");
        }

        std::lock_guard<std::mutex> lock(m_runMutex);
        updateStats();
        if (m_interval > 0)
            std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(m_interval));
        else
            std::this_thread::yield();
    }

    m_stop.exchange(false);
    task = nullptr;
}

void qelThread::stop()
{
    m_stop.exchange(true);
    // A waiter holds this mutex from testing the flag until it sleeps, so taking it here keeps the
    // notification from falling between the two and being lost.
    std::lock_guard<std::mutex> lock(m_pauseMutex);
    m_pauseCondition.notify_all();
}

bool qelThread::isStopped() const
{
    return m_stop.load();
}

void qelThread::clearStop()
{
    m_stop.exchange(false);
}

void qelThread::setPaused(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        m_paused = paused;
    }
    m_pauseCondition.notify_one();
}

bool qelThread::isPaused() const
{
    std::lock_guard<std::mutex> lock(m_pauseMutex);
    return m_paused;
}

void qelThread::setInterval(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_runMutex);
    m_interval = milliseconds > 0 ? milliseconds : 0;
}

int qelThread::getInterval() const
{
    std::lock_guard<std::mutex> lock(m_runMutex);
    return m_interval;
}

qelThreadStats qelThread::getStats() const
{
    std::lock_guard<std::mutex> lock(m_runMutex);
    return m_counter.getStats();
}

void qelThread::resetFramesProcessed()
{
    // Can be called from within run(), because the loop does not hold this mutex during the work.
    std::lock_guard<std::mutex> lock(m_runMutex);
    m_counter.setFramesProcessed(0);
}

void qelThread::updateStats()
{
    // Measured from the previous call, so the sleep after that iteration and any pause count too.
    // 10000 ticks make a millisecond: 333333 ticks give 33.
    const std::int64_t period = (nowTicks() - m_lastTimeStamp) / 10000;
    m_lastPeriod =
        period > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(period);
    m_lastTimeStamp = nowTicks();
    m_counter.addIteration(m_lastPeriod);
}

void qelThread::reportFailure(const std::string& what) const
{
    qelLogger().error("thread") << m_name + ": iteration failed: " + what;
}

}  // namespace QVD
