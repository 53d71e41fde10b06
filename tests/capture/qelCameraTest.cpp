/*
 * Runs a camera made of a capture thread and a processing thread against simulated devices, a
 * scripted in-memory device and a video file. Frames go from the capture thread through a shared
 * buffer to the processing thread and end in a frame callback, where a counter lets the test
 * thread wait for progress. The working order is connect, start, disconnect, and the tests compare
 * both the results and the console text of these steps. The device simulator is global state, so
 * the fixture resets it before and after each test. A parameterized test replays whole lists of
 * steps on one camera.
 */
#include "qel/capture/qelCamera.h"
#include "qel/capture/qelCameraThreadMv.h"
#include "qel/capture/qelCameraThreadOpenCV.h"

#include "support/CaptureTestMedia.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

using namespace QVD;
using namespace std::chrono_literals;

namespace {

// Counts the frames that reach the frame callback.
class FrameCounter
{
public:
    // Called on the thread that runs the callback. The count changes under the mutex that
    // waitFor() holds while it tests its condition, so no wake-up gets lost between the test and
    // the wait.
    void add()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    // Waits for the total since the fixture was built, not for that many further frames. To wait
    // for new ones, add to an earlier count: after 7 frames, waitFor(10) returns at the third new
    // one. Returns at once when the total is already reached, and false when the timeout passes
    // first.
    bool waitFor(int count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_count >= count; });
    }

private:
    // Mutable so that the const count() can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// A device that is open or closed as the test says, and whose close may fail.
class ScriptedCapture : public qelCameraThread
{
public:
    // The 3 is the number that shows up in brackets in the console messages. The width of 32 and
    // height of 24 match the default image below, whose cv::Mat constructor takes the rows first.
    ScriptedCapture() : qelCameraThread(3, 32, 24) {}

    // The assignment yields the value it stored, so opening succeeds for whatever device number is
    // passed.
    bool open(int) override { return m_open = true; }
    bool isOpened() override { return m_open; }
    bool close() override
    {
        // The device ends up closed either way; only the reported result is scripted. With
        // closeSucceeds false, the caller sees what a device that was closed earlier would report.
        m_open = false;
        return closeSucceeds;
    }
    bool grab(cv::Mat& out) override
    {
        // A copy with its own pixels, so that drawing into a delivered frame cannot change the
        // image that the next grab hands out.
        out = image.clone();
        return true;
    }

    bool closeSucceeds = true;
    // Read by grab() without a lock, so a test that needs another image must set it before the
    // camera starts.
    cv::Mat image = cv::Mat(24, 32, CV_8UC3, cv::Scalar(1, 2, 3));

private:
    // Atomic because one thread may ask for the state while another opens or closes the device.
    std::atomic<bool> m_open{false};
};

class CameraTest : public ::testing::Test
{
protected:
    // Adds two devices that differ only in their serial and keeps the index of the second. With a
    // device that is not at index 0, a test notices when the index gets lost on the way. Frames
    // are 64 by 48 and come every 2 ms, which keeps waits for a few frames short.
    void SetUp() override
    {
        MvCameraSim::reset();
        MvCameraSim::DeviceConfig config;
        config.sensorWidth = 64;
        config.sensorHeight = 48;
        config.pixelFormat = MV_PIXEL_BGR8;
        config.frameIntervalMs = 2;
        config.serial = "A";
        MvCameraSim::addDevice(config);
        config.serial = "B";
        m_device = MvCameraSim::addDevice(config);
    }
    void TearDown() override { MvCameraSim::reset(); }

    // The camera dialog's way: both intervals 0, blocking push, the callback installed.
    std::unique_ptr<qelCamera> makeCamera(int processingId = 1)
    {
        // No size is asked for here; once connected, the camera reports the 64 by 48 of the
        // simulated sensor.
        auto capture = std::make_unique<qelCameraThreadMv>(m_device, -1, -1);
        capture->setInterval(0);
        capture->setBlockingPush(true);
        auto processing = std::make_unique<qelProcessingThread>(processingId);
        auto camera = std::make_unique<qelCamera>(std::move(capture), std::move(processing));
        // The callback holds a pointer to the fixture. That works because each test keeps its
        // camera in a local variable, which is destroyed before the fixture and its counter.
        camera->setFrameCallback([this](cv::Mat&, const qelThreadStats&) { m_frames.add(); });
        return camera;
    }

    // Runs the action and returns what it printed to standard output. GoogleTest allows one
    // capture at a time, so calls must not be nested. An ASSERT inside the action leaves only the
    // lambda, not the test: the failure is recorded, but the lines after the call still run.
    static std::string quietly(const std::function<void()>& action)
    {
        ::testing::internal::CaptureStdout();
        action();
        return ::testing::internal::GetCapturedStdout();
    }

    // Index that the simulator gave to the second device.
    int m_device = 0;
    FrameCounter m_frames;
};

TEST_F(CameraTest, PrintsItsLifecycleOnTheConsole)
{
    // The processing id 5 differs from the device index 1, so the prefix of each message tells
    // which of the two threads it is about.
    auto camera = makeCamera(5);
    bool result = false;
    EXPECT_EQ(quietly([&] { result = camera->disconnect(); }), "[1] device needs to be connected first!\n");
    EXPECT_FALSE(result);

    // Connecting lists every device found, not just the one that gets opened, hence two lines for
    // a camera on device 1.
    EXPECT_EQ(quietly([&] { result = camera->connect(); }),
              "0: [0]UsbV3: Sim MV-SIM (A)\n1: [1]UsbV3: Sim MV-SIM (B)\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(quietly([&] { result = camera->connect(); }), "[1] camera has been connected already.\n");
    EXPECT_FALSE(result);

    EXPECT_TRUE(camera->start());
    // The refused second start must leave the running loops alone; the frames awaited below show
    // that it does.
    EXPECT_EQ(quietly([&] { result = camera->start(); }), "[1] camera has been started already.\n");
    EXPECT_FALSE(result);
    ASSERT_TRUE(m_frames.waitFor(3));

    EXPECT_EQ(quietly([&] { result = camera->disconnect(); }),
              "[1] camera has been disconnected successfully.\n"
              "[5] camera processing thread has been stopped successfully.\n");
    EXPECT_TRUE(result);
    // A second disconnect meets the same state as the very first one above and gives the same
    // message.
    EXPECT_EQ(quietly([&] { result = camera->disconnect(); }), "[1] device needs to be connected first!\n");
    EXPECT_FALSE(result);
}

TEST_F(CameraTest, SaysSoWhenTheDeviceWasClosedAlready)
{
    auto capture = std::make_unique<ScriptedCapture>();
    // Taken before the move. The camera owns the device from then on, so the pointer is good for
    // as long as the camera lives.
    ScriptedCapture* device = capture.get();
    qelCamera camera(std::move(capture), std::make_unique<qelProcessingThread>(3));
    ASSERT_TRUE(camera.connect());
    // Set after connecting, so that only the close inside disconnect() fails. The processing
    // thread must be stopped all the same, as the second message shows.
    device->closeSucceeds = false;
    EXPECT_EQ(quietly([&] { camera.disconnect(); }),
              "[3] camera has been disconnected already.\n"
              "[3] camera processing thread has been stopped successfully.\n");
}

TEST_F(CameraTest, ConnectingSetsTheRegionOfInterestToTheWholeFrame)
{
    auto camera = makeCamera();
    // Before connecting, the region has a width that is unrelated to the sensor; connect()
    // replaces it with the full 64 by 48 starting at 0, 0.
    EXPECT_EQ(camera->getCaptureThread()->getRoi().width, 10);
    quietly([&] { ASSERT_TRUE(camera->connect()); });
    const qelRect<int> roi = camera->getCaptureThread()->getRoi();
    EXPECT_EQ(roi.x, 0);
    EXPECT_EQ(roi.y, 0);
    EXPECT_EQ(roi.width, 64);
    EXPECT_EQ(roi.height, 48);
    EXPECT_EQ(camera->getSize(), Vector2<int>(64, 48));
    EXPECT_EQ(camera->getId(), 1);
}

TEST_F(CameraTest, WithoutThreadsEveryOperationIsRefused)
{
    qelCamera camera(nullptr, nullptr);
    EXPECT_EQ(camera.getSize(), Vector2<int>(-1, -1));
    EXPECT_EQ(camera.getId(), 0);
    EXPECT_FALSE(camera.connect());
    EXPECT_FALSE(camera.start());
    EXPECT_FALSE(camera.isOpened());
    // Here disconnect() reports true, whereas a camera that has its threads but is not connected
    // reports false.
    EXPECT_TRUE(camera.disconnect());
    // These calls return nothing to compare; the test passes when they come back without touching
    // the missing threads.
    camera.setPaused(true);
    camera.takeSnapshot();
    camera.setSnapshotPath("x.jpg");
    camera.showSettingsDialog();
}

TEST_F(CameraTest, ThreadsShareOneFrameBuffer)
{
    auto capture = std::make_unique<qelCameraThreadMv>(0, -1, -1);
    auto processing = std::make_unique<qelProcessingThread>(0);
    // The unique pointers are empty after the move below, so plain pointers are kept to look at
    // both threads afterwards.
    qelCameraThreadMv* c = capture.get();
    qelProcessingThread* p = processing.get();
    qelCamera camera(std::move(capture), std::move(processing));
    // Checked first because two null buffers would also compare equal. The sharing is set up by
    // the camera's constructor, as nothing has been connected yet.
    ASSERT_NE(c->getFrameBuffer(), nullptr);
    EXPECT_EQ(c->getFrameBuffer(), p->getFrameBuffer());
}

// ----- lifecycle in every order a user can click ------------------------------------------

enum class Step
{
    Connect,
    Start,
    Pause,
    Resume,
    Disconnect,
    // Three more frames must arrive, counted from the moment this step begins.
    Frames,
    // The frame count must stand still for a while.
    NoFrames
};

struct Click
{
    Step step;
    bool result;  // of connect, start and disconnect
};

struct Sequence
{
    const char* name;
    std::vector<Click> clicks;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const Sequence& c, std::ostream* out)
{
    *out << c.name;
}

class CameraLifecycle : public CameraTest, public ::testing::WithParamInterface<Sequence>
{};

// Plays the clicks of one sequence in order on a single camera and compares the result of each. A
// sequence must leave the camera disconnected, since the checks after the loop expect a closed
// device. The camera is then destroyed, which must not open the device again.
TEST_P(CameraLifecycle, EndsWithTheDeviceClosedAndTheLoopsJoined)
{
    auto camera = makeCamera();
    int index = 0;
    for (const Click& click : GetParam().clicks) {
        // Names the failing click by its position from 0, so "click 2" is the third entry of the
        // sequence.
        SCOPED_TRACE("click " + std::to_string(index++));
        // Starts as the expected value, so steps that have no result of their own pass the
        // comparison at the end of the loop. Only connect, start and disconnect overwrite it.
        bool result = click.result;
        switch (click.step) {
        case Step::Connect:
            quietly([&] { result = camera->connect(); });
            break;
        case Step::Start:
            quietly([&] { result = camera->start(); });
            break;
        case Step::Pause:
            camera->setPaused(true);
            break;
        case Step::Resume:
            camera->setPaused(false);
            break;
        case Step::Disconnect:
            quietly([&] { result = camera->disconnect(); });
            break;
        case Step::Frames: {
            // The counter runs on over the whole sequence, so the wait is relative: with 7 frames
            // so far it waits for 10. A fixed number could be met by frames from before a pause or
            // reconnect.
            const int before = m_frames.count();
            EXPECT_TRUE(m_frames.waitFor(before + 3));
            break;
        }
        case Step::NoFrames: {
            // Frames already on their way when the pause came may still arrive; a
            // loaded machine can hold one back for a while.
            std::this_thread::sleep_for(500ms);
            // Counted only after the settling time above. A loop that was still running at one
            // frame every 2 ms would have time for about 150 more in the next 300 ms, so a pause
            // that does not hold shows up clearly.
            const int before = m_frames.count();
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(m_frames.count(), before);
            break;
        }
        }
        EXPECT_EQ(result, click.result);
    }
    EXPECT_FALSE(camera->isOpened());
    EXPECT_FALSE(MvCameraSim::isOpen(m_device));
    // Destroys the camera while the fixture is still there, with its output captured.
    quietly([&] { camera.reset(); });
    EXPECT_FALSE(MvCameraSim::isOpen(m_device));
}

using S = Step;
// Each entry is one order of clicks with the result expected of each. A refused step must not
// spoil the ones after it: StartFirst fails to start, then connects and runs as usual.
// PausedBeforeStart and PauseOutlivesReconnect require the pause to be kept across connecting and
// disconnecting until it is lifted. StartAndDisconnectAtOnce stops twice without waiting for a
// frame, so that the stop can meet threads that have barely begun.
INSTANTIATE_TEST_SUITE_P(Orders, CameraLifecycle,
                         ::testing::Values(Sequence{"DisconnectFirst", {{S::Disconnect, false}}},
                                           Sequence{"StartFirst",
                                                    {{S::Start, false},
                                                     {S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true}}},
                                           Sequence{"ConnectTwice",
                                                    {{S::Connect, true},
                                                     {S::Connect, false},
                                                     {S::Start, true},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true},
                                                     {S::Disconnect, false}}},
                                           Sequence{"StartTwice",
                                                    {{S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Start, false},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true}}},
                                           Sequence{"PauseAndResume",
                                                    {{S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Frames, true},
                                                     {S::Pause, true},
                                                     {S::NoFrames, true},
                                                     {S::Resume, true},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true}}},
                                           Sequence{"DisconnectWhilePaused",
                                                    {{S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Pause, true},
                                                     {S::Disconnect, true},
                                                     {S::Start, false}}},
                                           Sequence{"PausedBeforeStart",
                                                    {{S::Pause, true},
                                                     {S::Connect, true},
                                                     {S::Start, true},
                                                     {S::NoFrames, true},
                                                     {S::Resume, true},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true}}},
                                           Sequence{"ConnectWithoutStart",
                                                    {{S::Connect, true},
                                                     {S::Disconnect, true},
                                                     {S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true}}},
                                           Sequence{"ReconnectAfterDisconnect",
                                                    {{S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true},
                                                     {S::Start, false},
                                                     {S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true}}},
                                           Sequence{"StartAndDisconnectAtOnce",
                                                    {{S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Disconnect, true},
                                                     {S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Disconnect, true},
                                                     {S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true}}},
                                           Sequence{"PauseOutlivesReconnect",
                                                    {{S::Connect, true},
                                                     {S::Start, true},
                                                     {S::Pause, true},
                                                     {S::Disconnect, true},
                                                     {S::Connect, true},
                                                     {S::Start, true},
                                                     {S::NoFrames, true},
                                                     {S::Resume, true},
                                                     {S::Frames, true},
                                                     {S::Disconnect, true}}}),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                             // The name becomes the last part of the test's name, so it must be
                             // unique and made of letters, digits or underscores. Without this
                             // function the tests would just be numbered.
                             return std::string(info.param.name);
                         });

TEST_F(CameraTest, DisconnectEndsAProcessingThreadThatWaitsForAFrame)
{
    // Far more timeouts than the test can use up, so no frame ever reaches the buffer and the
    // processing thread has nothing but waiting to do.
    MvCameraSim::injectTimeouts(m_device, 1000000);
    auto camera = makeCamera();
    quietly([&] { ASSERT_TRUE(camera->connect()); });
    ASSERT_TRUE(camera->start());
    // Gives the processing thread time to enter its wait; a disconnect right after the start could
    // come before it and test something else.
    std::this_thread::sleep_for(50ms);
    bool result = false;
    EXPECT_EQ(quietly([&] { result = camera->disconnect(); }),
              "[1] camera has been disconnected successfully.\n"
              "[1] camera processing thread has been stopped successfully.\n");
    EXPECT_TRUE(result);
    // Waking the thread for the stop must not pass an empty frame on to the callback.
    EXPECT_EQ(m_frames.count(), 0);
}

TEST_F(CameraTest, DestroyingARunningCameraStopsItFirst)
{
    // Taken before the camera exists, so the comparison at the end shows whether the camera gave
    // back each handle it created.
    const int handles = MvCameraSim::liveHandleCount();
    auto camera = makeCamera();
    quietly([&] { ASSERT_TRUE(camera->connect()); });
    ASSERT_TRUE(camera->start());
    ASSERT_TRUE(m_frames.waitFor(2));
    // Nobody calls disconnect() here: the same messages must come out of the destructor.
    const std::string said = quietly([&] { camera.reset(); });
    EXPECT_EQ(said, "[1] camera has been disconnected successfully.\n"
                    "[1] camera processing thread has been stopped successfully.\n");
    EXPECT_FALSE(MvCameraSim::isOpen(m_device));
    EXPECT_EQ(MvCameraSim::liveHandleCount(), handles);
    // The counter belongs to the fixture and outlives the camera, so a callback from a loop that
    // was still running would raise it during the wait below.
    const int frames = m_frames.count();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_frames.count(), frames);
}

TEST_F(CameraTest, RunsAVideoFileThroughTheSameRoad)
{
    // A directory of its own for the clip that this test writes and then plays back.
    const std::string dir = qeltest::makeTempDir();
    std::vector<cv::Mat> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(captest::makeFrame(i));
    ASSERT_TRUE(captest::writeVideo(dir + "/clip.avi", frames, 25.0));

    auto capture = std::make_unique<qelCameraThreadOpenCV>(dir + "/clip.avi", -1, -1);
    // The test wants every frame of the clip in order, so the capture side must not drop one when
    // the processing side is slower.
    capture->setBlockingPush(true);
    qelCamera camera(std::move(capture), std::make_unique<qelProcessingThread>(0));
    std::mutex mutex;
    std::vector<int> seen;
    camera.setFrameCallback([&](cv::Mat& frame, const qelThreadStats&) {
        std::lock_guard<std::mutex> lock(mutex);
        // Stores which of the written frames this one matches, so the list shows order, gaps and
        // repeats.
        seen.push_back(captest::findFrame(frame, frames));
        // Comes after the push: once the counter reaches 5, the list is sure to hold five entries.
        m_frames.add();
    });
    quietly([&] { ASSERT_TRUE(camera.connect()); });
    EXPECT_EQ(camera.getSize(), Vector2<int>(64, 48));
    // The clip was written at 25 frames per second, and 1000 ms / 25 = 40 ms per frame.
    EXPECT_EQ(camera.getCaptureThread()->getInterval(), 40);
    // Takes the 40 ms pacing off again so that the clip runs through without delays.
    camera.getCaptureThread()->setInterval(0);
    ASSERT_TRUE(camera.start());
    ASSERT_TRUE(m_frames.waitFor(5));
    EXPECT_EQ(quietly([&] { camera.disconnect(); }),
              "[0] camera has been disconnected successfully.\n"
              "[0] camera processing thread has been stopped successfully.\n");
    std::lock_guard<std::mutex> lock(mutex);
    // Only the first five entries are compared; the test makes no claim about any that follow.
    // Taking begin() + 5 relies on the wait above having succeeded.
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 5), (std::vector<int>{0, 1, 2, 3, 4}));
}

// ----- processing ------------------------------------------------------------------------

// The application's subclass in small: records what its hook saw and in which order.
class RecordingProcessing : public qelProcessingThread
{
public:
    using qelProcessingThread::qelProcessingThread;

    // Returns a copy made under the lock, so the caller can go through it while recording
    // continues.
    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // Keeps the first 20 events and drops later ones, so a fast device cannot grow the list
    // without limit. With two events for each frame, that covers the first ten frames.
    void record(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_events.size() < 20)
            m_events.push_back(event);
    }

protected:
    // The channel count shows in which state the frame arrives: 1 once it has been turned to gray,
    // 3 as the device delivers it.
    void processFrame(cv::Mat& frame) override { record("hook " + std::to_string(frame.channels())); }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

TEST_F(CameraTest, EachFrameIsProcessedThenHookedThenCalledBackOnTheProcessingThread)
{
    auto capture = std::make_unique<qelCameraThreadMv>(m_device, -1, -1);
    capture->setInterval(0);
    capture->setBlockingPush(true);
    auto processing = std::make_unique<RecordingProcessing>(1);
    // The camera takes over the processing thread below; this pointer stays valid until the camera
    // is destroyed at the end of the test.
    RecordingProcessing* recorder = processing.get();
    // Makes the processing step visible. The device delivers three channels, so a hook that sees
    // one channel must have run after the conversion.
    recorder->getImageProcessing().setGrayscale(true);
    qelCamera camera(std::move(capture), std::move(processing));
    // Starts true and is only ever cleared, so a single callback on the wrong thread is enough to
    // fail the test.
    std::atomic<bool> onProcessingThread{true};
    camera.setFrameCallback([&](cv::Mat& frame, const qelThreadStats& stats) {
        if (std::this_thread::get_id() != camera.getProcessingThreadId())
            onProcessingThread = false;
        // For the first frame this gives "callback 1 0": one channel, and no frames processed
        // before it.
        recorder->record("callback " + std::to_string(frame.channels()) + " " +
                         std::to_string(stats.nFramesProcessed));
        m_frames.add();
    });
    quietly([&] { ASSERT_TRUE(camera.connect()); });
    ASSERT_TRUE(camera.start());
    ASSERT_TRUE(m_frames.waitFor(3));
    quietly([&] { camera.disconnect(); });

    EXPECT_TRUE(onProcessingThread);
    EXPECT_NE(camera.getProcessingThreadId(), camera.getCaptureThreadId());
    const std::vector<std::string> events = recorder->events();
    // Three frames leave at least six events, a hook and a callback each. The assertion also
    // guards the begin() + 6 below.
    ASSERT_GE(events.size(), 6u);
    // The statistics are those of the iterations before the frame's own.
    const std::vector<std::string> expected = {"hook 1",       "callback 1 0", "hook 1",
                                               "callback 1 1", "hook 1",       "callback 1 2"};
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 6), expected);
}

TEST_F(CameraTest, FrameCallbacksOfBothThreadsSeeTheThreadIdsFromTheFirstFrame)
{
    auto camera = makeCamera();
    std::atomic<int> captureFrames{0};
    std::atomic<bool> captureIdsKnown{true}, processingIdsKnown{true};
    // Runs on the capture thread, which must find its own id already set and the other thread's id
    // known too. A default-constructed id stands for no thread, so meeting one means that the
    // first frame came before both ids were stored.
    camera->getCaptureThread()->setFrameCallback([&](cv::Mat&, const qelThreadStats&) {
        if (std::this_thread::get_id() != camera->getCaptureThreadId() ||
            camera->getProcessingThreadId() == std::thread::id())
            captureIdsKnown = false;
        ++captureFrames;
    });
    // Replaces the callback that makeCamera() installed, so this one has to feed the counter
    // itself.
    camera->setFrameCallback([&](cv::Mat&, const qelThreadStats&) {
        if (std::this_thread::get_id() != camera->getProcessingThreadId() ||
            camera->getCaptureThreadId() == std::thread::id())
            processingIdsKnown = false;
        m_frames.add();
    });
    quietly([&] { ASSERT_TRUE(camera->connect()); });
    ASSERT_TRUE(camera->start());
    ASSERT_TRUE(m_frames.waitFor(2));
    quietly([&] { camera->disconnect(); });
    EXPECT_GE(captureFrames.load(), 2);
    EXPECT_TRUE(captureIdsKnown);
    EXPECT_TRUE(processingIdsKnown);
}

TEST_F(CameraTest, TheCaptureCallbackKeepsItsFrameWhileTheProcessingThreadDrawsFaces)
{
    const std::string cascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml";
    // Face tracking needs the cascade file that comes with OpenCV, so the test ends here when it
    // is not installed.
    ASSERT_TRUE(qeltest::requireFile(cascade));
    const cv::Mat scene = captest::faceScene(cv::Size(640, 480), {{{320, 240}, 100}});
    auto capture = std::make_unique<ScriptedCapture>();
    ScriptedCapture* device = capture.get();
    // The device gets its own copy, which leaves the scene untouched as the reference for the
    // comparisons below.
    device->image = scene.clone();
    device->setInterval(0);
    device->setBlockingPush(true);
    auto processing = std::make_unique<qelProcessingThread>(3);
    ASSERT_TRUE(processing->getImageProcessing().loadFaceCascade(cascade));
    qelImageProcessing::Settings settings;
    settings.faceTracking = true;
    processing->getImageProcessing().setSettings(settings);
    qelCamera camera(std::move(capture), std::move(processing));

    // The tracked face's box is drawn from the 7th processed frame on.
    std::atomic<int> boxesDrawn{0};
    camera.setFrameCallback([&](cv::Mat& frame, const qelThreadStats&) {
        // The scene is the only candidate, so any result but 0 means that the frame no longer
        // looks like it because something was drawn.
        if (captest::findFrame(frame, {scene}) != 0)
            ++boxesDrawn;
        m_frames.add();
    });
    // Each capture-side frame is looked at once the processing thread is done with the
    // frame pushed beside it.
    int pushed = 0;
    std::atomic<int> looked{0}, changed{0};
    device->setFrameCallback([&](cv::Mat& frame, const qelThreadStats&) {
        // Holds the capture thread until as many frames have been processed as were captured, so
        // drawing into shared pixels would already have happened. This relies on the frame being
        // pushed before the callback runs; otherwise the wait would hold back the very frame it
        // waits for. The plain int is enough, as only this thread uses it. After a timeout the
        // frame is not counted as looked at.
        if (!m_frames.waitFor(++pushed))
            return;
        if (captest::findFrame(frame, {scene}) != 0)
            ++changed;
        ++looked;
    });
    quietly([&] { ASSERT_TRUE(camera.connect()); });
    // The scripted device was built as 32 by 24 but now delivers 640 by 480, so the region is
    // widened to keep the whole face. It must come after connect(), which sets the region itself.
    camera.getCaptureThread()->setRoi(qelRect<int>(0, 0, 640, 480));
    ASSERT_TRUE(camera.start());
    // With boxes from the 7th frame on, twelve frames leave six that can carry one, twice the
    // three required below.
    ASSERT_TRUE(m_frames.waitFor(12));
    quietly([&] { camera.disconnect(); });
    // Without this check the test would also pass when no face was found and nothing was drawn at
    // all.
    EXPECT_GE(boxesDrawn.load(), 3) << "the processing thread drew into its frames";
    EXPECT_GE(looked.load(), 10);
    EXPECT_EQ(changed.load(), 0);
}

TEST_F(CameraTest, DisconnectReleasesTheVideoWriter)
{
    const std::string dir = qeltest::makeTempDir();
    auto camera = makeCamera();
    // The writer lives inside the processing thread, so the reference is good only while the
    // camera exists.
    qelVideoWriter& writer = camera->getProcessingThread()->getVideoWriter();
    writer.setFileName(dir + "/out.avi");
    writer.setCodec("FFV1");
    // Has to match the 64 by 48 frames of the simulated sensor, since OpenCV's writer expects
    // frames of the size it was opened with.
    writer.setSize(64, 48);
    ASSERT_TRUE(writer.open());
    quietly([&] { ASSERT_TRUE(camera->connect()); });
    ASSERT_TRUE(camera->start());
    ASSERT_TRUE(m_frames.waitFor(4));
    quietly([&] { ASSERT_TRUE(camera->disconnect()); });
    // The file must be closed before it is read back, because a video container is completed only
    // when its writer is released.
    EXPECT_FALSE(writer.isOpened());

    cv::VideoCapture video(dir + "/out.avi");
    ASSERT_TRUE(video.isOpened());
    // At least three, one fewer than the four frames waited for; there is no upper bound, as the
    // camera ran on until the disconnect.
    EXPECT_GE(video.get(cv::CAP_PROP_FRAME_COUNT), 3.0);
    cv::Mat first;
    ASSERT_TRUE(video.read(first));
    EXPECT_EQ(first.size(), cv::Size(64, 48));
}

}  // namespace
