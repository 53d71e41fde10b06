/*
 * Counts calls as frames and turns them into a rate text whenever more than a second has passed
 * since the last one. Times are seconds since a start point taken during static initialisation, so
 * the first interval includes the program's start-up.
 */
#include "qel/render/qelFPS.h"

#include <chrono>

#include "qel/util/qelStringUtil.h"

namespace QVD {

namespace {

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

// At most one conversion, and that one of a double.
bool isRateFormat(const std::string& format)
{
    std::string kinds;
    return qelStringUtil::getFormatConversions(format, kinds) && (kinds.empty() || kinds == "f");
}

}  // namespace

qelFPS::qelFPS(const std::string& format)
{
    setFormat(format);
}

double qelFPS::secondsSinceStart()
{
    const auto elapsed = std::chrono::steady_clock::now() - processStart;
    // The cast drops fractions of a millisecond: 1234.9 ms gives 1.234.
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) / 1000.0;
}

const std::string& qelFPS::getFps()
{
    return getFps(secondsSinceStart());
}

const std::string& qelFPS::getFps(double now)
{
    ++m_frameCount;
    m_currentTime = now;
    const double interval = now - m_lastUpdateTime;
    // At exactly 1.0 the old text stays. If frame 61 arrives at 1.016 s, the rate is 61 / 1.016,
    // about 60.0, and counting restarts.
    if (interval > 1.0) {
        m_text = qelStringUtil::getFormatedString(m_format, double(m_frameCount) / interval);
        m_lastUpdateTime = m_currentTime;
        m_frameCount = 0;
    }
    return m_text;
}

void qelFPS::setFormat(const std::string& format)
{
    if (isRateFormat(format))
        m_format = format;
}

const std::string& qelFPS::get()
{
    static qelFPS counter;
    return counter.getFps();
}

}  // namespace QVD
