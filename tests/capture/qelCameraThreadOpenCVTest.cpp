/*
 * Tests qelCameraThreadOpenCV with small video files written on the spot, whose numbered frames
 * can be recognised again after decoding. In most tests the capture loop runs on a second thread
 * and pushes into a qelFrameBuffer, while the test pops frames and checks which ones arrive.
 * Blocking pushes are used where no frame may be lost, non-blocking ones where dropping is the
 * point. A helper object owns the second thread and must be destroyed before the capture, the
 * buffer and the callback log it works with.
 */
#include "qel/capture/qelCameraThreadOpenCV.h"
#include "qel/capture/qelFrameBuffer.h"

#include "support/CaptureTestMedia.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>

using namespace QVD;
using namespace std::chrono_literals;

namespace {

// The position in the vector is the frame's number, which captest::findFrame gives back for a
// decoded frame, or a negative value if none matches.
std::vector<cv::Mat> makeFrames(int count, cv::Size size = cv::Size(64, 48))
{
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(captest::makeFrame(i, size));
    return frames;
}

// Runs the capture loop on its own thread for the lifetime of the object.
class RunningCapture
{
public:
    RunningCapture(qelCameraThread& capture, qelFrameBuffer& buffer) : m_capture(capture), m_buffer(buffer)
    {
        // Started in the body, after the references are bound, because the loop may use them at
        // once.
        m_thread = std::thread([this] { m_capture.loop(); });
    }
    ~RunningCapture()
    {
        // Must come before the pop below: a worker freed from its push would otherwise go round
        // again and could block on the next one.
        m_capture.stop();
        // A push blocked on the taken slot needs one pop; a pop with nothing queued returns
        // at once thanks to the extra used slot.
        m_buffer.releaseUsedSlot();
        m_buffer.pop();
        m_thread.join();
    }

private:
    // Held by reference, so both must be declared before this object in a test and thus outlive
    // it.
    qelCameraThread& m_capture;
    qelFrameBuffer& m_buffer;
    std::thread m_thread;
};

// What the capture thread's frame callback saw, in order.
struct PushLog
{
    // The callback runs on the capture thread while the test reads from its own.
    std::mutex mutex;
    std::vector<int> frameCounts;  // nFramesProcessed at every push

    // The returned function keeps a pointer to this log, so the log must stay alive and in place
    // for as long as the loop runs.
    qelCameraThread::FrameCallback callback()
    {
        return [this](cv::Mat&, const qelThreadStats& stats) {
            std::lock_guard<std::mutex> lock(mutex);
            frameCounts.push_back(stats.nFramesProcessed);
        };
    }
    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frameCounts.size();
    }
};

// Tests the condition before the deadline, so one that already holds succeeds even with a timeout
// of zero. It returns false instead of hanging when the time is up.
template <class Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds timeout = 10s)
{
    // The steady clock is not moved by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class OpenCvCapture : public ::testing::Test
{
protected:
    std::string videoFile(const std::vector<cv::Mat>& frames, double fps, const std::string& ext = ".avi")
    {
        // The counter keeps several clips of one test apart: clip0.avi, clip1.avi and so on.
        const std::string path = m_dir + "/clip" + std::to_string(m_files++) + ext;
        captest::writeVideo(path, frames, fps);
        return path;
    }

    // Opens the file, gives it the buffer and the full frame as region, as a camera does.
    void connect(qelCameraThreadOpenCV& capture)
    {
        // A failing ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(capture.connect());
        capture.setFrameBuffer(&buffer);
        // Needed because the default region is just 10 x 10. The size is known only once the
        // source is open.
        capture.setRoi(qelRect<int>(0, 0, capture.getWidth(), capture.getHeight()));
    }

    // Holds one frame at a time: while it is taken, a blocking push waits and a non-blocking one
    // drops its frame.
    qelFrameBuffer buffer;

private:
    std::string m_dir = qeltest::makeTempDir();
    int m_files = 0;
};

}  // namespace

// Pins the state before anything is opened. A device number selects the V4L2 back end, while a
// file name leaves the choice to OpenCV.
TEST_F(OpenCvCapture, Defaults)
{
    qelCameraThreadOpenCV device(2, 800, 600);
    EXPECT_EQ(device.getDeviceId(), 2);
    EXPECT_EQ(device.getWidth(), 800);
    EXPECT_EQ(device.getHeight(), 600);
    EXPECT_EQ(device.getApiPreference(), cv::CAP_V4L2);
    EXPECT_TRUE(device.getFilePath().empty());
    EXPECT_TRUE(device.isLoop());
    EXPECT_FALSE(device.isBlockingPush());
    EXPECT_EQ(device.getInterval(), 30);
    EXPECT_EQ(device.getFrameBuffer(), nullptr);
    const qelRect<int> roi = device.getRoi();
    EXPECT_EQ(roi.x, 0);
    EXPECT_EQ(roi.y, 0);
    EXPECT_EQ(roi.width, 10);
    EXPECT_EQ(roi.height, 10);

    qelCameraThreadOpenCV file("clip.avi", -1, -1);
    EXPECT_EQ(file.getDeviceId(), 0);
    EXPECT_EQ(file.getApiPreference(), cv::CAP_ANY);
    EXPECT_EQ(file.getFilePath(), "clip.avi");
    EXPECT_FALSE(file.isOpened());
}

TEST_F(OpenCvCapture, OpeningWhatIsNotThereFails)
{
    qelCameraThreadOpenCV device(63, -1, -1);  // no /dev/video63 here
    EXPECT_FALSE(device.connect());
    EXPECT_FALSE(device.isOpened());
    EXPECT_FALSE(device.close()) << "nothing was open";

    qelCameraThreadOpenCV missing("/nonexistent/clip.avi", -1, -1);
    EXPECT_FALSE(missing.connect());
    EXPECT_FALSE(missing.openFile(""));
    EXPECT_FALSE(missing.isOpened());
}

class OpenCvCaptureContainers : public OpenCvCapture, public ::testing::WithParamInterface<const char*>
{};

// The parameter is the file extension and so picks the container. The clips must be stored without
// loss, as each decoded frame has to be recognised.
TEST_P(OpenCvCaptureContainers, FramesArriveInOrderAndUnchanged)
{
    const auto frames = makeFrames(6);
    qelCameraThreadOpenCV capture(videoFile(frames, 25.0, GetParam()), -1, -1);
    connect(capture);
    EXPECT_EQ(capture.getWidth(), 64);
    EXPECT_EQ(capture.getHeight(), 48);
    // With blocking pushes each frame waits for its pop, and without looping the clip runs once,
    // so exactly 0 to 5 arrive.
    capture.setBlockingPush(true);
    capture.setLoop(false);
    {
        // The scope ends the loop before close() is called, so nothing is grabbing from the source
        // by then.
        RunningCapture running(capture, buffer);
        for (int i = 0; i < 6; ++i) {
            const cv::Mat frame = buffer.pop();
            EXPECT_EQ(captest::findFrame(frame, frames), i);
        }
    }
    EXPECT_TRUE(capture.close());
    EXPECT_FALSE(capture.isOpened());
    EXPECT_FALSE(capture.close());
}

INSTANTIATE_TEST_SUITE_P(Ffv1, OpenCvCaptureContainers, ::testing::Values(".avi", ".mkv"));

// The interval is 1000 / fps in whole milliseconds, cut and not rounded: 30 fps gives 33.3 and so
// 33, 60 fps gives 16.7 and so 16.
TEST_F(OpenCvCapture, IntervalFollowsTheFileFrameRate)
{
    const struct
    {
        double fps;
        int interval;
    } cases[] = {{25.0, 40}, {30.0, 33}, {10.0, 100}, {60.0, 16}};
    for (const auto& c : cases) {
        qelCameraThreadOpenCV capture(videoFile(makeFrames(2), c.fps), -1, -1);
        ASSERT_TRUE(capture.connect());
        EXPECT_EQ(capture.getInterval(), c.interval) << c.fps << " fps";
    }
}

TEST_F(OpenCvCapture, FrameRatesWithoutAUsableIntervalKeepTheDefault)
{
    // None of these gives a usable wait: zero, negatives and NaN have no period, and 1000 / 1e-300
    // is far beyond the range of an int.
    const double rates[] = {0.0, -25.0, std::nan(""), 1e-300, -std::numeric_limits<double>::infinity()};
    for (double fps : rates)
        EXPECT_EQ(qelCameraThreadOpenCV::intervalForFrameRate(fps), 30) << fps;
    EXPECT_EQ(qelCameraThreadOpenCV::intervalForFrameRate(0.5), 2000);
    // 1000 / 5000 = 0.2 is cut to 0, which is accepted as no wait and not replaced by the default.
    EXPECT_EQ(qelCameraThreadOpenCV::intervalForFrameRate(5000.0), 0);
}

TEST_F(OpenCvCapture, FileWhoseFrameRateReadsZeroStillPlays)
{
    // OpenCV's own MJPEG reader takes the rate from the AVI header; a header rate of 0 is
    // what some broken files carry.
    const std::string path = qeltest::makeTempDir() + "/zero-rate.avi";
    {
        // The scope destroys the writer, which finishes the file before its bytes are read back.
        cv::VideoWriter writer(path, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 5.0,
                               cv::Size(64, 48));
        ASSERT_TRUE(writer.isOpened());
        for (const cv::Mat& frame : makeFrames(3))
            writer.write(frame);
    }
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t streamHeader = bytes.find("strh");
    const std::size_t mainHeader = bytes.find("avih");
    ASSERT_NE(streamHeader, std::string::npos);
    ASSERT_NE(mainHeader, std::string::npos);
    const std::uint32_t zero = 0;
    // Offsets count from the chunk's tag: 4 bytes of tag and 4 of size, then the fields. The rate
    // lies 24 bytes into the stream header, hence 32; the frame time is the main header's first
    // field, hence 8.
    std::memcpy(&bytes[streamHeader + 32], &zero, 4);  // dwRate
    std::memcpy(&bytes[mainHeader + 8], &zero, 4);     // dwMicroSecPerFrame
    // The temporary stream is closed at the end of this statement, so the patched file is complete
    // before it is opened below.
    std::ofstream(path, std::ios::binary) << bytes;

    qelCameraThreadOpenCV capture(path, -1, -1);
    // Set before connecting, since the choice of reader takes effect when the file is opened.
    capture.setApiPreference(cv::CAP_OPENCV_MJPEG);
    connect(capture);
    // Makes sure the patch took effect; otherwise the check of the default interval would prove
    // nothing.
    ASSERT_EQ(capture.getCapture().get(cv::CAP_PROP_FPS), 0.0);
    EXPECT_EQ(capture.getInterval(), 30);

    RunningCapture running(capture, buffer);
    EXPECT_FALSE(buffer.pop().empty());
    EXPECT_FALSE(buffer.pop().empty()) << "the worker goes on after its interval";
}

TEST_F(OpenCvCapture, LoopingRewindsAndRestartsTheFrameCount)
{
    const auto frames = makeFrames(3);
    qelCameraThreadOpenCV capture(videoFile(frames, 25.0), -1, -1);
    connect(capture);
    capture.setInterval(0);
    capture.setBlockingPush(true);
    PushLog log;
    capture.setFrameCallback(log.callback());
    {
        RunningCapture running(capture, buffer);
        // Seven frames of a three-frame clip pass the end twice, so the rewind has to work more
        // than once.
        const int expected[] = {0, 1, 2, 0, 1, 2, 0};
        for (int index : expected)
            EXPECT_EQ(captest::findFrame(buffer.pop(), frames), index);
    }
    // The pushes carry the counts 0, 1, 2, and then 1: the failed grab sets the count to 0 and
    // itself adds one before the next frame is pushed.
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_GE(log.frameCounts.size(), 4u);
    EXPECT_EQ(log.frameCounts[2], 2);
    // The failed grab at the end rewinds and restarts the count; it counts as one iteration.
    EXPECT_EQ(log.frameCounts[3], 1);
}

// At the end of the file the loop keeps turning without delivering. Failed grabs still count as
// iterations, so the count reaches 20 with a clip of 3 frames, while the callback runs just 3
// times.
TEST_F(OpenCvCapture, WithoutLoopingFramesStopAtTheEnd)
{
    const auto frames = makeFrames(3);
    qelCameraThreadOpenCV capture(videoFile(frames, 25.0), -1, -1);
    connect(capture);
    capture.setInterval(0);
    capture.setLoop(false);
    capture.setBlockingPush(true);
    PushLog log;
    capture.setFrameCallback(log.callback());
    // Declared after the log, so it is destroyed first and the loop has ended before the log goes.
    RunningCapture running(capture, buffer);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(captest::findFrame(buffer.pop(), frames), i);
    EXPECT_TRUE(waitUntil([&] { return capture.getStats().nFramesProcessed >= 20; }))
        << "the worker keeps iterating";
    EXPECT_EQ(log.size(), 3u);
}

// The size request is only a wish to the source; the getters must report the 64 x 48 that the file
// really has, because regions are set from them.
TEST_F(OpenCvCapture, RequestedSizeThatTheSourceIgnoresGivesItsOwnSize)
{
    qelCameraThreadOpenCV capture(videoFile(makeFrames(2), 25.0), 320, 240);
    ASSERT_TRUE(capture.connect());
    EXPECT_EQ(capture.getWidth(), 64);
    EXPECT_EQ(capture.getHeight(), 48);
}

TEST_F(OpenCvCapture, RegionOfInterestCropsTheFrame)
{
    const auto frames = makeFrames(4);
    qelCameraThreadOpenCV capture(videoFile(frames, 25.0), -1, -1);
    connect(capture);
    capture.setInterval(0);
    capture.setLoop(false);
    capture.setBlockingPush(true);
    const cv::Rect roi(4, 6, 20, 10);
    capture.setRoi(qelRect<int>(roi.x, roi.y, roi.width, roi.height));
    RunningCapture running(capture, buffer);
    for (int i = 0; i < 4; ++i) {
        const cv::Mat frame = buffer.pop();
        ASSERT_EQ(frame.size(), roi.size());
        // The infinity norm is the largest difference of any channel, so 0 means the crop equals
        // the source region exactly. Pixel (0, 0) of the crop is (4, 6) of the frame.
        EXPECT_EQ(cv::norm(frame, frames[i](roi), cv::NORM_INF), 0) << i;
        EXPECT_TRUE(frame.isContinuous()) << "a copy, not a view into the grabbed frame";
    }
}

// A region one pixel wide is refused, and the frame is dropped before the callback. Looping stays
// on, so frames are still coming when the region is restored; which one arrives first is open,
// hence the check for any known frame.
TEST_F(OpenCvCapture, RegionThatDoesNotFitDropsFramesUntilRestored)
{
    const auto frames = makeFrames(3);
    qelCameraThreadOpenCV capture(videoFile(frames, 25.0), -1, -1);
    connect(capture);
    capture.setInterval(0);
    capture.setRoi(qelRect<int>(0, 0, 1, 48));
    PushLog log;
    capture.setFrameCallback(log.callback());
    RunningCapture running(capture, buffer);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(log.size(), 0u) << "no frame, no callback";
    capture.setRoi(qelRect<int>(0, 0, 64, 48));
    EXPECT_GE(captest::findFrame(buffer.pop(), frames), 0);
}

// The region must be at least 2 x 2 and lie wholly inside the frame: 62 + 2 = 64 just fits, 55 +
// 10 = 65 does not. The case at the largest int would overflow if x and width were simply added as
// ints.
TEST_F(OpenCvCapture, GetFrameAppliesTheRegionTest)
{
    const cv::Mat frame = captest::makeFrame(0);  // 64 x 48
    const struct
    {
        qelRect<int> roi;
        bool fits;
    } cases[] = {
        {{0, 0, 64, 48}, true},   {{0, 0, 2, 2}, true},
        {{62, 46, 2, 2}, true},   {{0, 0, 1, 5}, false},
        {{0, 0, 5, 1}, false},    {{-1, 0, 10, 10}, false},
        {{0, -1, 10, 10}, false}, {{55, 0, 10, 10}, false},
        {{0, 40, 10, 10}, false}, {{std::numeric_limits<int>::max(), 0, 10, 10}, false},
    };
    // Never opened: getFrame() takes its image from the buffer, so no source is needed.
    qelCameraThreadOpenCV capture(0, -1, -1);
    capture.setFrameBuffer(&buffer);
    for (const auto& c : cases) {
        capture.setRoi(c.roi);
        // Success in each round also shows that the previous getFrame() emptied the buffer, even
        // when its region was refused.
        ASSERT_TRUE(buffer.push(frame, false));
        const cv::Mat got = capture.getFrame();
        const std::string which = std::to_string(c.roi.x) + "," + std::to_string(c.roi.y) + " " +
                                  std::to_string(c.roi.width) + "x" + std::to_string(c.roi.height);
        ASSERT_EQ(got.empty(), !c.fits) << which;
        if (c.fits) {
            const cv::Rect r(c.roi.x, c.roi.y, c.roi.width, c.roi.height);
            EXPECT_EQ(cv::norm(got, frame(r), cv::NORM_INF), 0) << which;
            EXPECT_NE(got.data, frame.data) << "a copy";
        }
    }
    buffer.releaseUsedSlot();
    EXPECT_TRUE(capture.getFrame().empty()) << "the wake-up gives an empty frame";
}

// The first frame fills the buffer and nobody takes it, so the later ones find no room. The
// callback still runs for a dropped frame.
TEST_F(OpenCvCapture, NonBlockingPushDropsFramesForASlowConsumer)
{
    const auto frames = makeFrames(12);
    qelCameraThreadOpenCV capture(videoFile(frames, 25.0), -1, -1);
    connect(capture);
    capture.setInterval(0);
    capture.setLoop(false);
    PushLog log;
    capture.setFrameCallback(log.callback());
    RunningCapture running(capture, buffer);
    // Nobody takes the first frame while the capture runs through the file.
    ASSERT_TRUE(waitUntil([&] { return capture.getStats().nFramesProcessed >= 20; }));
    EXPECT_EQ(log.size(), 12u) << "every frame was grabbed and offered";
    EXPECT_EQ(captest::findFrame(buffer.pop(), frames), 0);
    // A non-blocking push succeeds only if the buffer is empty, so this shows that nothing else
    // was waiting behind frame 0.
    EXPECT_TRUE(buffer.push(captest::makeFrame(99), false)) << "the other 11 were dropped, not queued";
}

TEST_F(OpenCvCapture, SettingsDialogIsNotAvailableHere)
{
    qelCameraThreadOpenCV capture(videoFile(makeFrames(2), 25.0), -1, -1);
    ASSERT_TRUE(capture.connect());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(capture.showSettingsDialog());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[0] the capture back end has no driver settings dialog.\n");
}

TEST_F(OpenCvCapture, PropertiesSetWhileTheLoopGrabsTakeTurnsWithTheGrabs)
{
    // Seeking rewinds the decoder; done in the middle of a grab it would tear the frame.
    const auto frames = makeFrames(8);
    qelCameraThreadOpenCV capture(videoFile(frames, 25.0), -1, -1);
    connect(capture);
    capture.setInterval(0);
    capture.setBlockingPush(true);
    RunningCapture running(capture, buffer);
    std::atomic<bool> done{false};
    // Rewinds without pause, so that many seeks fall close to a grab. The frame order is then
    // arbitrary, and the test asks only that each popped frame is a whole, known one.
    std::thread seeker([&] {
        while (!done.load())
            capture.setProperty(cv::CAP_PROP_POS_FRAMES, 0);
    });
    int found = 0;
    for (int i = 0; i < 40; ++i)
        found += captest::findFrame(buffer.pop(), frames) >= 0 ? 1 : 0;
    // The seeker is stopped and joined while the capture is still alive, as it calls into it.
    done = true;
    seeker.join();
    EXPECT_EQ(found, 40);
    EXPECT_EQ(capture.getProperty(cv::CAP_PROP_FPS), 25.0);

    // On a capture that was never opened, setting reports false and reading gives 0, without an
    // exception.
    qelCameraThreadOpenCV closed(0, -1, -1);
    EXPECT_FALSE(closed.setProperty(cv::CAP_PROP_FPS, 30.0));
    EXPECT_EQ(closed.getProperty(cv::CAP_PROP_FPS), 0.0);
}
