#pragma once
// The playback time of a motion clip. A tick adds speed x 0.0001 s at speeds of
// 2 and more, whatever the real time; otherwise the time since the previous
// tick by the clock source, at most 0.0333 s. The source reads milliseconds of
// std::chrono::steady_clock unless a test gives its own.
#include <functional>

namespace QVD {

class qelPlaybackClock
{
public:
    using Source = std::function<double()>;

    static constexpr double MaxStep = 0.0333;

    qelPlaybackClock();

    // Null restores the steady clock.
    void setSource(Source source);
    static double steadyMilliseconds();

    // Adds one tick's time and returns it (never negative).
    double tick(int speed);
    void restart() { m_elapsed = 0.0; }
    double getElapsedTime() const { return m_elapsed; }

    // truncate(elapsed / frameDuration) modulo frames; -1 without frames or a positive duration.
    int frameAt(double frameDuration, int frames) const;

private:
    Source m_source;
    double m_lastClock = 0.0;
    double m_elapsed = 0.0;
};

}  // namespace QVD
