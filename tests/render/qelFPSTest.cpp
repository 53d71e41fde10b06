#include "qel/render/qelFPS.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

using QVD::qelFPS;

namespace {

// Calls getFps `frames` times, evenly spread up to and including `end`.
std::string countFrames(qelFPS& fps, int frames, double start, double end)
{
    std::string text;
    for (int i = 1; i <= frames; ++i)
        text = fps.getFps(start + (end - start) * i / frames);
    return text;
}

TEST(qelFPS, StartsWithTheFixedTextAndTheDefaultFormat)
{
    const qelFPS fps;
    EXPECT_EQ(fps.getFormat(), "FPS: %4.1f");
    qelFPS custom("%.0f fps");
    EXPECT_EQ(custom.getFormat(), "%.0f fps");
    EXPECT_EQ(custom.getFps(0.5), "FPS: 300.8");
}

TEST(qelFPS, RewritesTheMeanRateOncePastOneSecond)
{
    struct Case
    {
        int frames;
        double end;
        const char* text;
    };
    // The last update time starts at 0, the process start.
    const Case cases[] = {
        {118, 2.0, "FPS: 59.0"},
        {10, 2.0, "FPS:  5.0"},  // width 4: one blank before the 5
        {3, 1.001, "FPS:  3.0"},
        {2000, 1.6, "FPS: 1250.0"},
    };
    for (const Case& c : cases) {
        qelFPS fps;
        EXPECT_EQ(countFrames(fps, c.frames, 0.0, c.end), c.text) << c.frames << " frames up to " << c.end;
    }
}

TEST(qelFPS, KeepsTheTextUntilMoreThanOneSecondHasPassed)
{
    qelFPS fps;
    EXPECT_EQ(countFrames(fps, 50, 0.0, 1.0), "FPS: 300.8") << "exactly one second is not enough";
    EXPECT_EQ(fps.getFps(1.25), "FPS: 40.8");  // 51 frames in 1.25 s
    // The next interval counts from the rewrite, including the frame that rewrites.
    EXPECT_EQ(countFrames(fps, 59, 1.25, 2.25), "FPS: 40.8");
    EXPECT_EQ(fps.getFps(2.75), "FPS: 40.0");  // 60 frames in 1.5 s
}

TEST(qelFPS, CopiesContinueFromTheSameState)
{
    qelFPS fps("%.2f");
    countFrames(fps, 30, 0.0, 0.9);
    qelFPS copy(fps);
    qelFPS assigned;
    assigned = fps;
    EXPECT_EQ(copy.getFps(1.5), "20.67");  // 31 frames in 1.5 s
    EXPECT_EQ(assigned.getFps(1.5), "20.67");
    EXPECT_EQ(assigned.getFormat(), "%.2f");
    EXPECT_EQ(fps.getFps(0.95), "FPS: 300.8") << "the original was not advanced by its copies";
}

TEST(qelFPS, TakesAnyFormatWithOneRateConversionHoweverLong)
{
    qelFPS fps;
    fps.setFormat("%400.1f");
    EXPECT_EQ(fps.getFormat(), "%400.1f");
    const std::string text = countFrames(fps, 4, 0.0, 2.0);
    ASSERT_EQ(text.size(), 400u);
    EXPECT_EQ(text.substr(396), " 2.0");

    fps.setFormat("rate %+08.3e%% done");
    EXPECT_EQ(countFrames(fps, 3, 2.0, 3.5), "rate +2.000e+00% done");
    fps.setFormat("no number");
    EXPECT_EQ(countFrames(fps, 3, 3.5, 5.0), "no number");
}

TEST(qelFPS, RefusesFormatsThatWouldReadAMissingArgument)
{
    const char* bad[] = {"%s", "%d fps", "%f and %f", "%*f", "%.*f", "%Lf", "%lf%n", "FPS: %", "%4.1"};
    for (const char* format : bad) {
        qelFPS fps;
        fps.setFormat(format);
        EXPECT_EQ(fps.getFormat(), "FPS: %4.1f") << format;
        EXPECT_EQ(qelFPS(format).getFormat(), "FPS: %4.1f") << format;
        EXPECT_EQ(countFrames(fps, 118, 0.0, 2.0), "FPS: 59.0") << format;
    }
}

TEST(qelFPS, TheProcessClockCountsMillisecondsFromProcessStart)
{
    // Wait until the process is more than one second old, so that a fresh
    // counter rewrites its text on its very first frame.
    while (qelFPS::secondsSinceStart() <= 1.05)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double before = qelFPS::secondsSinceStart();
    EXPECT_DOUBLE_EQ(before * 1000.0, std::round(before * 1000.0));

    qelFPS fps;
    const std::string text = fps.getFps();
    const double after = qelFPS::secondsSinceStart();
    ASSERT_EQ(text.rfind("FPS: ", 0), 0u) << text;
    // One frame over the whole life of the process.
    const double rate = std::atof(text.c_str() + 5);
    EXPECT_LE(rate, 1.0 / before + 0.05);
    EXPECT_GE(rate, 1.0 / after - 0.05);

    const std::string shared = qelFPS::get();
    ASSERT_EQ(shared.rfind("FPS: ", 0), 0u) << shared;
    EXPECT_LE(std::atof(shared.c_str() + 5), 1.0);
    EXPECT_EQ(&qelFPS::get(), &qelFPS::get()) << "one process-wide counter";
}

}  // namespace
