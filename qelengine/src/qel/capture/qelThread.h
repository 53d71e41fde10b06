#pragma once
// Worker loop shared by the capture and processing threads of a camera. Not a thread
// itself: a standard thread runs loop(), other threads pause, stop and pace it.
#include "qel/capture/qelThreadStats.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace QVD {

class qelThread
{
public:
    qelThread();
    qelThread(const qelThread&) = delete;
    qelThread& operator=(const qelThread&) = delete;
    // Does not stop a running loop: the owner stops and joins it first.
    virtual ~qelThread();

    // Thread body: calls the task, or run() when there is none, until stop() is called.
    // An exception thrown by one iteration is reported and the loop goes on. A stop
    // requested before the loop begins ends it at once; the loop clears the request when
    // it returns.
    void loop(std::function<void()> task = {});

    // Any thread. Also ends a pause, so that a paused worker can be joined.
    void stop();
    bool isStopped() const;
    // Forgets a stop request left from before. Whoever starts a thread on loop() calls it
    // first, so that a stop made between the start and the loop's first step is kept.
    void clearStop();

    // Takes effect at the top of the next iteration.
    void setPaused(bool paused);
    bool isPaused() const;

    // Sleep after every iteration, in milliseconds; 0 only yields. Waits until a sleep in
    // progress has ended. A negative value counts as 0.
    void setInterval(int milliseconds);
    int getInterval() const;

    // A copy, consistent with the last completed iteration.
    qelThreadStats getStats() const;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

protected:
    // One unit of work; nothing in the base class.
    virtual void run() {}

    // The loop's own record, for callbacks made on the loop's thread within an iteration.
    const qelThreadStats& stats() const { return m_counter.getStats(); }
    // Restarts the frame count, as a video file does when it rewinds.
    void resetFramesProcessed();

private:
    void updateStats();
    void reportFailure(const std::string& what) const;

    std::int64_t m_lastTimeStamp;  // 100 ns ticks
    std::string m_name = "Process ";
    int m_lastPeriod = 0;  // milliseconds
    qelThreadStatsCounter m_counter;

    mutable std::mutex m_runMutex;
    mutable std::mutex m_pauseMutex;
    std::condition_variable m_pauseCondition;
    std::atomic<bool> m_stop{false};
    bool m_paused = false;
    int m_interval = 30;
};

}  // namespace QVD
