#pragma once
// Frame-rate counter: counts frames and rewrites its text, the mean rate since
// the last rewrite, at most once per second.
#include <string>

namespace QVD {

class qelFPS
{
public:
    // The format is printf-style with one floating-point conversion of the
    // rate; any other conversion would read an argument that is not there, so
    // such a format is not taken (the default stays).
    explicit qelFPS(const std::string& format = "FPS: %4.1f");

    // Counts one frame at the process clock and returns the text.
    const std::string& getFps();
    // The same at `now`, in seconds since process start.
    const std::string& getFps(double now);

    // The text as last rewritten, without counting a frame.
    const std::string& getText() const { return m_text; }

    // Keeps the current format when the new one is not taken (see above).
    void setFormat(const std::string& format);
    const std::string& getFormat() const { return m_format; }

    // One process-wide counter with the default format.
    static const std::string& get();

    // Wall-clock seconds since process start, with millisecond resolution.
    static double secondsSinceStart();

private:
    double m_currentTime = 0.0;
    double m_lastUpdateTime = 0.0;
    int m_frameCount = 0;
    std::string m_text = "FPS: 300.8";
    std::string m_format = "FPS: %4.1f";
};

}  // namespace QVD
