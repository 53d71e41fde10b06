#pragma once
// The statistics a worker sends with every frame, and the counter that keeps them.
#include <deque>

namespace QVD {

struct qelThreadStats
{
    // Mean frame rate of the last completed window of samples.
    int averageFps = 0;
    // Loop iterations since the loop started; stops growing at the int maximum.
    int nFramesProcessed = 0;
};

// Fed with the length of every loop iteration. Each iteration of 1 ms or more adds the
// sample 1000 / length; every `window` samples give a new average, windows do not overlap.
class qelThreadStatsCounter
{
public:
    explicit qelThreadStatsCounter(int window = 16) : m_window(window) {}

    void addIteration(int periodMilliseconds);
    // Back to (0, 0) for a new loop; samples of an unfinished window are kept.
    void restart() { m_stats = qelThreadStats(); }
    void setFramesProcessed(int frames) { m_stats.nFramesProcessed = frames; }

    const qelThreadStats& getStats() const { return m_stats; }
    int getWindow() const { return m_window; }

private:
    std::deque<int> m_samples;
    qelThreadStats m_stats;
    int m_window;
    int m_sampleSum = 0;
    int m_sampleCount = 0;
};

}  // namespace QVD
