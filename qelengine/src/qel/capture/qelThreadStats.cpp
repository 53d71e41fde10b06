/*
 * Turns iteration lengths into a frame rate averaged over separate windows, and counts the
 * iterations.
 */
#include "qel/capture/qelThreadStats.h"

#include <limits>

namespace QVD {

void qelThreadStatsCounter::addIteration(int periodMilliseconds)
{
    // Iterations shorter than 1 ms carry no usable rate.
    if (periodMilliseconds > 0) {
        // Whole-number division: 33 ms gives 30, and anything above 1000 ms gives 0.
        m_samples.push_back(1000 / periodMilliseconds);
        ++m_sampleCount;
    }
    if (static_cast<int>(m_samples.size()) > m_window)
        m_samples.pop_front();
    if (static_cast<int>(m_samples.size()) == m_window && m_sampleCount == m_window) {
        while (!m_samples.empty()) {
            m_sampleSum += m_samples.front();
            m_samples.pop_front();
        }
        // Sixteen samples of 30 sum to 480 and give 30.
        m_stats.averageFps = m_sampleSum / m_window;
        m_sampleSum = 0;
        m_sampleCount = 0;
    }
    if (m_stats.nFramesProcessed != std::numeric_limits<int>::max())
        ++m_stats.nFramesProcessed;
}

}  // namespace QVD
