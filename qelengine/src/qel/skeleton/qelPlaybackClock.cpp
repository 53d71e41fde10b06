#include "qel/skeleton/qelPlaybackClock.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace QVD {

qelPlaybackClock::qelPlaybackClock() : m_source(steadyMilliseconds) {}

void qelPlaybackClock::setSource(Source source)
{
    m_source = source ? std::move(source) : Source(steadyMilliseconds);
}

double qelPlaybackClock::steadyMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double qelPlaybackClock::tick(int speed)
{
    double dt;
    if (speed >= 2) {
        dt = speed * 0.0001;
    } else {
        const double now = m_source();
        dt = (now - m_lastClock) * 0.001;
        m_lastClock = now;
        // A clock that stands or steps back adds nothing.
        if (!(dt > 0.0))
            dt = 0.0;
        if (dt > MaxStep)
            dt = MaxStep;
    }
    m_elapsed += dt;
    return dt;
}

int qelPlaybackClock::frameAt(double frameDuration, int frames) const
{
    if (frames <= 0 || !(frameDuration > 0.0))
        return -1;
    // In double precision throughout: hours of playback at a short frame time
    // exceed the range of an int before the modulo.
    const double whole = std::floor(m_elapsed / frameDuration);
    if (!std::isfinite(whole))
        return 0;
    return static_cast<int>(std::fmod(whole, static_cast<double>(frames)));
}

}  // namespace QVD
