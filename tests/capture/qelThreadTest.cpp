/*
 * Exercises the loop of qelThread and the frame rate counter behind its statistics. Worker
 * overrides run() to call a replaceable body and count the iterations that returned, and the tests
 * wait on that count instead of guessing at timing. Gate holds a worker inside one iteration where
 * a test must act at that exact moment. Tests with a thread of their own call stop() and then join
 * it before they finish, while a few run loop() directly and let the body or task stop it. The
 * counter tests pass durations in directly and need no thread.
 */
#include "qel/capture/qelThread.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

using namespace QVD;
using namespace std::chrono_literals;

namespace {

// Runs a callable per iteration and lets the test wait for a number of iterations.
class Worker : public qelThread
{
public:
    // Must be set before the loop starts, because run() reads it without the lock.
    std::function<void(int)> body;  // gets the number of the iteration, from 1

    // Iterations whose body returned.
    int iterations() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iterations;
    }
    bool waitFor(int count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The count is a total over the worker's life, not a number of further iterations, and
        // false means the timeout ran out.
        return m_changed.wait_for(lock, timeout, [&] { return m_iterations >= count; });
    }
    qelThreadStats statsSeen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stats;
    }

protected:
    void run() override
    {
        int n;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted before the body runs, while m_iterations follows after it. An iteration that
            // throws therefore uses up a number without counting as completed.
            n = ++m_started;
        }
        if (body)
            body(n);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iterations;
        m_stats = stats();
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    int m_iterations = 0;
    qelThreadStats m_stats;
};

// Blocks the worker inside an iteration until the test opens it.
class Gate
{
public:
    void waitInside()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_inside = true;
        m_changed.notify_all();
        // Entry and opening are kept as flags, so neither side misses the other whichever comes
        // first. Once open, the gate stays open.
        m_changed.wait(lock, [&] { return m_open; });
    }
    void waitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_inside; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_inside = false;
    bool m_open = false;
};

}  // namespace

TEST(qelThread, Defaults)
{
    Worker worker;
    EXPECT_EQ(worker.getInterval(), 30);
    EXPECT_FALSE(worker.isPaused());
    EXPECT_FALSE(worker.isStopped());
    EXPECT_EQ(worker.getName(), "Process ");
    EXPECT_EQ(worker.getStats().averageFps, 0);
    EXPECT_EQ(worker.getStats().nFramesProcessed, 0);
}

TEST(qelThread, StopEndsTheLoopAndALaterLoopStartsAfresh)
{
    Worker worker;
    worker.setInterval(0);
    std::thread first([&] { worker.loop(); });
    ASSERT_TRUE(worker.waitFor(5));
    worker.stop();
    first.join();
    EXPECT_FALSE(worker.isStopped()) << "the loop clears its stop flag when it ends";
    // Read after the join, when no iteration can change it any more.
    const int afterFirst = worker.iterations();
    EXPECT_EQ(worker.getStats().nFramesProcessed, afterFirst);

    std::thread second([&] { worker.loop(); });
    // The iteration count runs on across both loops, unlike the statistics, so the target is
    // relative to the first loop's total.
    ASSERT_TRUE(worker.waitFor(afterFirst + 3));
    worker.stop();
    second.join();
    EXPECT_EQ(worker.getStats().nFramesProcessed, worker.iterations() - afterFirst)
        << "the statistics record restarts with every loop";
}

TEST(qelThread, AStopBeforeTheLoopBeginsIsKept)
{
    Worker worker;
    worker.setInterval(0);
    worker.body = [&](int n) {
        // Ends the second loop() below, which runs on the test's own thread where nobody else
        // could stop it.
        if (n % 3 == 0)
            worker.stop();
    };
    worker.stop();
    worker.loop();
    EXPECT_EQ(worker.iterations(), 0);
    EXPECT_FALSE(worker.isStopped()) << "the loop clears the request when it returns";

    // A starter forgets a request left from before.
    worker.stop();
    worker.clearStop();
    worker.loop();
    EXPECT_EQ(worker.iterations(), 3);
}

TEST(qelThread, TaskReplacesRun)
{
    Worker worker;
    worker.setInterval(0);
    int calls = 0;
    // Given a task, the loop calls it in place of run(), so the worker's own count stays at zero.
    worker.loop([&] {
        if (++calls == 4)
            worker.stop();
    });
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(worker.iterations(), 0);
}

TEST(qelThread, PauseWaitsForTheIterationInProgressThenHolds)
{
    Worker worker;
    worker.setInterval(0);
    Gate gate;
    worker.body = [&](int n) {
        if (n == 3)
            gate.waitInside();
    };
    std::thread thread([&] { worker.loop(); });
    // Makes certain that the pause arrives in the middle of iteration 3 and not between two
    // iterations.
    gate.waitUntilEntered();
    // Returns while the iteration is still blocked. If it waited for the iteration, the test would
    // hang, as the gate opens only afterwards.
    worker.setPaused(true);
    EXPECT_TRUE(worker.isPaused());
    gate.open();
    ASSERT_TRUE(worker.waitFor(3)) << "the iteration in progress finishes";
    // With an interval of 0, this is time for many iterations if the pause didn't hold.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(worker.iterations(), 3) << "no iteration starts while paused";

    worker.setPaused(false);
    EXPECT_TRUE(worker.waitFor(6));
    worker.stop();
    thread.join();
}

TEST(qelThread, StopEndsAPause)
{
    Worker worker;
    worker.setInterval(0);
    worker.setPaused(true);
    std::thread thread([&] { worker.loop(); });
    // Whether or not the loop has begun its pause wait yet, the stop ends it.
    worker.stop();
    thread.join();  // would hang if the pause kept the loop
    EXPECT_EQ(worker.iterations(), 0);
    EXPECT_TRUE(worker.isPaused()) << "stopping does not resume";
}

TEST(qelThread, SetIntervalWaitsForTheSleepInProgress)
{
    Worker worker;
    worker.setInterval(1000);
    // Only the first iteration's end counts: once the sleep is over the loop may run the
    // next body before this thread reads the clock.
    std::chrono::steady_clock::time_point finished;
    worker.body = [&](int n) {
        if (n == 1)
            finished = std::chrono::steady_clock::now();
    };
    std::thread thread([&] { worker.loop(); });
    ASSERT_TRUE(worker.waitFor(1));
    // Lands well inside the one second sleep, so setInterval() has to block for roughly the
    // remaining 800 ms.
    std::this_thread::sleep_for(200ms);
    worker.setInterval(0);
    // The worker wrote the time before it took the mutex that waitFor() also takes, so it is
    // visible here without a lock of its own.
    const auto waited = std::chrono::steady_clock::now() - finished;
    EXPECT_GE(waited, 1000ms);
    EXPECT_TRUE(worker.waitFor(20)) << "the new interval applies once the sleep has ended";
    worker.stop();
    thread.join();
}

TEST(qelThread, NegativeIntervalMeansNoSleep)
{
    Worker worker;
    worker.setInterval(-5);
    // A negative interval is stored as 0, not kept as given.
    EXPECT_EQ(worker.getInterval(), 0);
    std::thread thread([&] { worker.loop(); });
    EXPECT_TRUE(worker.waitFor(50));
    worker.stop();
    thread.join();
}

TEST(qelThread, IntervalOf30GivesAbout33FramesPerSecond)
{
    Worker worker;
    worker.setInterval(30);
    std::thread thread([&] { worker.loop(); });
    // The first sample is measured from construction, so the second window is the one
    // made of full iterations only.
    ASSERT_TRUE(worker.waitFor(33));
    worker.stop();
    thread.join();
    // Each iteration sleeps at least 30 ms, so no sample exceeds 1000 / 30.
    EXPECT_LE(worker.statsSeen().averageFps, 33);
    // The lower bound is loose, allowing about 66 ms per iteration on a busy machine.
    EXPECT_GE(worker.statsSeen().averageFps, 15);
}

TEST(qelThread, ExceptionOfAnIterationIsReportedAndTheLoopGoesOn)
{
    Worker worker;
    worker.setInterval(0);
    worker.setName("Capture");
    worker.body = [](int n) {
        if (n == 1) {
            cv::Mat grey;
            cv::cvtColor(cv::Mat(), grey, cv::COLOR_BGR2GRAY);  // OpenCV throws on an empty image
        }
        // An int is not derived from std::exception, so it has no message and is reported as
        // unknown.
        if (n == 2)
            throw 42;
    };
    // The capture surrounds the thread's whole life, so the output is complete and nobody writes
    // while it is switched.
    testing::internal::CaptureStdout();
    std::thread thread([&] { worker.loop(); });
    // Iterations 1 and 2 throw and are never counted, so a count of 2 proves that the loop
    // survived both kinds.
    const bool continued = worker.waitFor(2);  // iterations 3 and 4
    worker.stop();
    thread.join();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(continued);
    EXPECT_NE(out.find("Capture: iteration failed:"), std::string::npos) << out;
    EXPECT_NE(out.find("_src.empty()"), std::string::npos) << out;
    EXPECT_NE(out.find("unknown exception"), std::string::npos) << out;
}

TEST(qelThreadStatsCounter, SamplesAndWindows)
{
    qelThreadStatsCounter counter;
    for (int i = 0; i < 15; ++i)
        counter.addIteration(30);
    EXPECT_EQ(counter.getStats().averageFps, 0) << "no average before a full window";
    counter.addIteration(30);
    // The sample is 1000 / 30 in whole numbers, which is 33.
    EXPECT_EQ(counter.getStats().averageFps, 33);
    EXPECT_EQ(counter.getStats().nFramesProcessed, 16);

    // Windows do not overlap: the average stays until 16 new samples are in.
    for (int i = 0; i < 15; ++i)
        counter.addIteration(10);
    EXPECT_EQ(counter.getStats().averageFps, 33);
    counter.addIteration(10);
    // Only the 16 new samples of 1000 / 10 = 100 count. A running average would still contain some
    // of the 33s.
    EXPECT_EQ(counter.getStats().averageFps, 100);
}

TEST(qelThreadStatsCounter, IterationsUnderOneMillisecondAddNoSample)
{
    qelThreadStatsCounter counter;
    for (int i = 0; i < 1000; ++i)
        counter.addIteration(0);
    EXPECT_EQ(counter.getStats().averageFps, 0);
    EXPECT_EQ(counter.getStats().nFramesProcessed, 1000);

    for (int i = 0; i < 15; ++i)
        counter.addIteration(i % 2 ? 0 : 20);  // 8 samples of 50
    for (int i = 0; i < 8; ++i)
        counter.addIteration(25);  // 8 samples of 40
    // The full window averages (8 * 50 + 8 * 40) / 16 = 45.
    EXPECT_EQ(counter.getStats().averageFps, 45);
}

TEST(qelThreadStatsCounter, FrameCountStopsAtTheIntMaximum)
{
    qelThreadStatsCounter counter;
    counter.setFramesProcessed(std::numeric_limits<int>::max() - 1);
    counter.addIteration(5);
    // The first call reaches the maximum and the second must leave it there, as a signed overflow
    // would be undefined behaviour.
    counter.addIteration(5);
    EXPECT_EQ(counter.getStats().nFramesProcessed, std::numeric_limits<int>::max());
}

TEST(qelThreadStatsCounter, RestartKeepsTheUnfinishedWindow)
{
    qelThreadStatsCounter counter;
    for (int i = 0; i < 10; ++i)
        counter.addIteration(10);
    // Clears the frame count but not the 10 samples collected so far, so 6 more complete the
    // window.
    counter.restart();
    EXPECT_EQ(counter.getStats().nFramesProcessed, 0);
    for (int i = 0; i < 6; ++i)
        counter.addIteration(20);
    // Integer division turns (1000 + 300) / 16 = 81.25 into 81.
    EXPECT_EQ(counter.getStats().averageFps, (10 * 100 + 6 * 50) / 16);
}
