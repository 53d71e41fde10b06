/*
 * Tests qelCameraThreadMv against the simulated cameras of MvCameraSim, so no hardware is needed.
 * A test adds a device with a sensor size and pixel format, opens a capture thread on its index,
 * grabs a frame and compares it with the simulator's own scene at the matching sensor position.
 * The simulator is static state shared by all tests, so the fixture resets it before and after
 * each one. Tables of cases cover sizes, pixel types and Bayer layouts, and the last test runs the
 * real loop into a frame buffer.
 */
#include "qel/capture/qelCameraThreadMv.h"
#include "qel/capture/qelFrameBuffer.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace QVD;

namespace {

// A scene of moderate colours that differ from pixel to pixel, so that every channel order
// and every window of the sensor is told apart, and no colour space clips it.
std::vector<std::uint8_t> moderateScene(int width, int height)
{
    // The cast comes before the multiplication, so the byte count is worked out in size_t and not
    // in int.
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
            // Blue depends on the column alone and stays within 40 to 185; it repeats every 30
            // columns, so a shift by 128 columns is seen (128 % 30 = 8).
            p[0] = static_cast<std::uint8_t>(40 + (x * 5) % 150);
            // Green depends on the row alone, from 60 to 193, and repeats every 20 rows.
            p[1] = static_cast<std::uint8_t>(60 + (y * 7) % 140);
            // Red depends on the diagonal, from 50 to 209, so it also tells a shift where blue or
            // green happens to repeat.
            p[2] = static_cast<std::uint8_t>(50 + ((x + y) * 3) % 160);
        }
    return bgr;
}

// Fills three bytes a pixel in the order blue, green, red. With one colour throughout,
// interpolation between neighbours cannot change a value, which the Bayer tests rely on.
std::vector<std::uint8_t> uniformScene(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = b;
        bgr[i + 1] = g;
        bgr[i + 2] = r;
    }
    return bgr;
}

// Gives the expected pixel in sensor coordinates. A caller with a cropped frame must add the
// crop's offset to x and y first.
cv::Vec3b scene(int device, int x, int y)
{
    std::uint8_t bgr[3] = {0, 0, 0};
    MvCameraSim::scenePixel(device, x, y, bgr);
    return cv::Vec3b(bgr[0], bgr[1], bgr[2]);
}

// Grey value with the usual 0.299, 0.587 and 0.114 weights for red, green and blue, rounded to
// nearest. The vector is in BGR order, hence index 2 for red. For (40, 100, 220): 65.78 + 58.7 +
// 4.56 = 129.04, so 129.
int luma(const cv::Vec3b& bgr)
{
    return static_cast<int>(std::lround(0.299 * bgr[2] + 0.587 * bgr[1] + 0.114 * bgr[0]));
}

class CameraThreadMvTest : public ::testing::Test
{
protected:
    // Clearing on both sides keeps devices of one test out of the next. The first camera a test
    // adds is then index 0 with serial S0, which the expected device list depends on.
    void SetUp() override { MvCameraSim::reset(); }
    void TearDown() override { MvCameraSim::reset(); }

    // Returns the index of the new device, which is what both the thread and the simulator's
    // queries take.
    static int addCamera(int sensorWidth, int sensorHeight, unsigned int pixelFormat = MV_PIXEL_BGR8)
    {
        MvCameraSim::DeviceConfig config;
        // The count is read before the device is added, so the serial number matches the index:
        // S0, then S1.
        config.serial = "S" + std::to_string(MvCameraSim::deviceCount());
        config.sensorWidth = sensorWidth;
        config.sensorHeight = sensorHeight;
        config.pixelFormat = pixelFormat;
        // A short frame interval keeps the waits in grab() brief.
        config.frameIntervalMs = 1;
        return MvCameraSim::addDevice(config);
    }

    // Opens quietly: the device list goes to the standard output.
    static bool open(qelCameraThreadMv& thread, int index)
    {
        ::testing::internal::CaptureStdout();
        // The result is kept first so that the capture ends on failure too. GoogleTest allows one
        // stdout capture at a time, and one left running would abort the next CaptureStdout().
        const bool opened = thread.open(index);
        ::testing::internal::GetCapturedStdout();
        return opened;
    }
};

TEST_F(CameraThreadMvTest, OpeningPrintsTheDeviceList)
{
    addCamera(64, 48);
    addCamera(64, 48);
    // The two cameras are otherwise alike, so picking index 1 shows that the constructor's id
    // decides which one connect() opens, not the first in the list.
    qelCameraThreadMv thread(1, -1, -1);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(thread.connect());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "0: [0]UsbV3: Sim MV-SIM (S0)\n1: [1]UsbV3: Sim MV-SIM (S1)\n");
    // Opening also starts the grabbing; no separate call is made for it here.
    EXPECT_EQ(thread.getDeviceId(), 1);
    EXPECT_TRUE(MvCameraSim::isOpen(1));
    EXPECT_TRUE(MvCameraSim::isGrabbing(1));
}

// The spare sensor area is split evenly on both sides: (1280 - 1024) / 2 = 128 columns and (1024 -
// 768) / 2 = 128 rows.
TEST_F(CameraThreadMvTest, CentresTheRequestedSizeOnTheSensor)
{
    const int device = addCamera(1280, 1024);
    // A scene of the full sensor size makes the checks below sensitive to where the window lies,
    // not just to how large it is.
    ASSERT_TRUE(MvCameraSim::setScene(device, 1280, 1024, moderateScene(1280, 1024)));
    qelCameraThreadMv thread(device, 1024, 768);
    ASSERT_TRUE(open(thread, device));

    EXPECT_EQ(thread.getWidth(), 1024);
    EXPECT_EQ(thread.getHeight(), 768);
    EXPECT_EQ(MvCameraSim::featureValue(device, "OffsetX"), 128);
    EXPECT_EQ(MvCameraSim::featureValue(device, "OffsetY"), 128);

    cv::Mat frame;
    ASSERT_TRUE(thread.grab(frame));
    ASSERT_EQ(frame.size(), cv::Size(1024, 768));
    ASSERT_EQ(frame.type(), CV_8UC3);
    // Two opposite corners and an inner point. The far corner (1023, 767) must show sensor pixel
    // (1151, 895), so a wrong offset or row stride shows up at one of them.
    for (const cv::Point p : {cv::Point(0, 0), cv::Point(1023, 767), cv::Point(517, 301)})
        EXPECT_EQ(frame.at<cv::Vec3b>(p), scene(device, p.x + 128, p.y + 128)) << p;
}

// One row of the size table: what is asked for, and what the camera must then report and deliver.
struct SizeCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // -1 leaves the size as the camera has it.
    int requestedWidth, requestedHeight;
    int width, height;  // delivered
    int offsetX, offsetY;
};

// GoogleTest finds this overload through the argument's namespace. Without it a failing case would
// be printed as the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.name;
}

class CameraThreadMvSize : public CameraThreadMvTest, public ::testing::WithParamInterface<SizeCase>
{};

// Each dimension is handled on its own: one beyond the sensor is cut to the sensor size with
// offset 0, while the other is still centred. For 4000 x 512 that gives 1280 x 512 at (0, 256).
TEST_P(CameraThreadMvSize, DeliversTheSizeTheCameraTook)
{
    const SizeCase& c = GetParam();
    const int device = addCamera(1280, 1024);
    qelCameraThreadMv thread(device, c.requestedWidth, c.requestedHeight);
    ASSERT_TRUE(open(thread, device));
    EXPECT_EQ(thread.getWidth(), c.width);
    EXPECT_EQ(thread.getHeight(), c.height);
    // Odd remainders are rounded up: for a width of 1001, (1280 - 1001) / 2 = 139.5 gives 140, and
    // for a height of 767, 128.5 gives 129.
    EXPECT_EQ(MvCameraSim::featureValue(device, "OffsetX"), c.offsetX);
    EXPECT_EQ(MvCameraSim::featureValue(device, "OffsetY"), c.offsetY);
    cv::Mat frame;
    ASSERT_TRUE(thread.grab(frame));
    // The grabbed frame is checked as well as the getters, so the reported size and the image
    // cannot drift apart.
    EXPECT_EQ(frame.size(), cv::Size(c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraThreadMvSize,
                         ::testing::Values(SizeCase{"LargerThanSensor", 2000, 1500, 1280, 1024, 0, 0},
                                           SizeCase{"WiderOnly", 4000, 512, 1280, 512, 0, 256},
                                           SizeCase{"OddSize", 1001, 767, 1001, 767, 140, 129},
                                           SizeCase{"CameraOwnSize", -1, -1, 1280, 1024, 0, 0}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.name);
                         });

// The size and offsets live in the camera and outlast the thread that set them. A later thread
// with -1 must read them back: 640 x 480 at (320, 272), not the sensor's 1280 x 1024.
TEST_F(CameraThreadMvTest, AMinusOneSizeKeepsWhatTheCameraHasFromBefore)
{
    const int device = addCamera(1280, 1024);
    {
        // The inner scope destroys the first thread, which closes the camera before the second one
        // opens it.
        qelCameraThreadMv earlier(device, 640, 480);
        ASSERT_TRUE(open(earlier, device));
    }
    qelCameraThreadMv thread(device, -1, -1);
    ASSERT_TRUE(open(thread, device));
    EXPECT_EQ(thread.getWidth(), 640);
    EXPECT_EQ(thread.getHeight(), 480);
    EXPECT_EQ(MvCameraSim::featureValue(device, "OffsetX"), 320);
    EXPECT_EQ(MvCameraSim::featureValue(device, "OffsetY"), 272);
}

TEST_F(CameraThreadMvTest, AFullSizeAfterACentredSmallerOneIsTaken)
{
    // The camera keeps its offsets of the earlier session, beside which the full width does
    // not fit.
    const int device = addCamera(1280, 1024);
    qelCameraThreadMv thread(device, 1024, 768);
    ASSERT_TRUE(open(thread, device));
    // The camera now holds OffsetX 128, and 128 + 1280 = 1408 exceeds the sensor's 1280 columns.
    // The second opening therefore succeeds only if the old offsets give way before the full size
    // is set.
    ASSERT_TRUE(thread.close());

    qelCameraThreadMv full(device, 1280, 1024);
    ASSERT_TRUE(open(full, device));
    EXPECT_EQ(full.getWidth(), 1280);
    EXPECT_EQ(full.getHeight(), 1024);
    EXPECT_EQ(MvCameraSim::featureValue(device, "OffsetX"), 0);
    EXPECT_EQ(MvCameraSim::featureValue(device, "OffsetY"), 0);
}

// Compares the complete list of writes in order, so a feature that is added, dropped, repeated or
// moved fails the test. A change to the defaults must be made here too.
TEST_F(CameraThreadMvTest, SetsTheFeatureDefaultsAfterTheSize)
{
    const int device = addCamera(1280, 1024);
    qelCameraThreadMv thread(device, 1024, 768);
    ASSERT_TRUE(open(thread, device));
    std::vector<std::string> names;
    for (const MvCameraSim::FeatureWrite& w : MvCameraSim::featureWrites(device))
        names.push_back(w.name);
    const std::vector<std::string> expected = {"Width",
                                               "Height",
                                               "OffsetX",
                                               "OffsetY",
                                               "USBSpeedMode",
                                               "TriggerMode",
                                               "AcquisitionMode",
                                               "AcquisitionFrameRateEnable",
                                               "AcquisitionFrameRate",
                                               "ExposureAuto",
                                               "ExposureTime",
                                               "GainAuto",
                                               "Gain",
                                               "SharpnessAuto",
                                               "SharpnessEnable",
                                               "Sharpness",
                                               "GammaEnable",
                                               "Gamma",
                                               "DigitalShiftEnable",
                                               "BlackLevelEnable",
                                               "BalanceWhiteAuto"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(MvCameraSim::featureValue(device, "ExposureTime"), 50000.0);
}

// Covers two failures: an empty device list, and an index past its end (3 with a single camera).
// Neither may leave the thread opened.
TEST_F(CameraThreadMvTest, OpenFailsWithoutDevicesAndForABadIndex)
{
    qelCameraThreadMv none(0, -1, -1);
    EXPECT_FALSE(none.connect());
    EXPECT_FALSE(none.isOpened());

    addCamera(64, 48);
    qelCameraThreadMv thread(3, -1, -1);
    ::testing::internal::CaptureStderr();
    // The helper captures stdout only, so stderr can be captured around it at the same time.
    EXPECT_FALSE(open(thread, 3));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Invalid device index!\n");
    EXPECT_EQ(thread.getDeviceId(), 3);
    EXPECT_FALSE(thread.isOpened());
}

// close() returns true only when it closed an open camera. Called before opening, it returns false
// and must not mark the thread as stopped either.
TEST_F(CameraThreadMvTest, CloseStopsTheWorkerAndTheDevice)
{
    const int device = addCamera(64, 48);
    qelCameraThreadMv thread(device, -1, -1);
    EXPECT_FALSE(thread.close());
    EXPECT_FALSE(thread.isStopped());

    ASSERT_TRUE(open(thread, device));
    EXPECT_TRUE(thread.close());
    EXPECT_TRUE(thread.isStopped());
    EXPECT_FALSE(thread.isOpened());
    EXPECT_FALSE(MvCameraSim::isOpen(device));
    EXPECT_FALSE(MvCameraSim::isGrabbing(device));
    cv::Mat frame;
    // After closing, grab() has to fail by its return value, and a second close() reports that
    // nothing was open.
    EXPECT_FALSE(thread.grab(frame));
    EXPECT_FALSE(thread.close());
}

TEST_F(CameraThreadMvTest, DestructionClosesTheCamera)
{
    const int device = addCamera(64, 48);
    // Taken before the thread exists, so the comparison after the scope shows that its destructor
    // gave back whatever handle it created.
    const int handles = MvCameraSim::liveHandleCount();
    {
        qelCameraThreadMv thread(device, -1, -1);
        ASSERT_TRUE(open(thread, device));
    }
    EXPECT_FALSE(MvCameraSim::isOpen(device));
    EXPECT_EQ(MvCameraSim::liveHandleCount(), handles);
}

TEST_F(CameraThreadMvTest, ATimedOutFrameIsNotDelivered)
{
    const int device = addCamera(64, 48);
    qelCameraThreadMv thread(device, -1, -1);
    ASSERT_TRUE(open(thread, device));
    // Injected after opening, so the single timeout falls on the first grab. The next grab must
    // succeed without reopening.
    MvCameraSim::injectTimeouts(device, 1);
    cv::Mat frame;
    EXPECT_FALSE(thread.grab(frame));
    EXPECT_TRUE(frame.empty());
    EXPECT_TRUE(thread.grab(frame));
    EXPECT_EQ(frame.size(), cv::Size(64, 48));
}

TEST_F(CameraThreadMvTest, AFrameLargerThanThePayloadIsDropped)
{
    const int device = addCamera(64, 48);
    qelCameraThreadMv thread(device, -1, -1);
    ASSERT_TRUE(open(thread, device));

    // Claims 64 x 60 x 3 = 11520 bytes, while the payload for 64 x 48 is 9216. Reading by the
    // claimed size would run past the buffer, so the frame has to be refused.
    MvCameraSim::setReportedFrameSize(device, 64, 60);
    cv::Mat frame;
    EXPECT_FALSE(thread.grab(frame));
    EXPECT_TRUE(frame.empty());

    // A record that claims less than the payload is read within it.
    MvCameraSim::setReportedFrameSize(device, 32, 48);
    ASSERT_TRUE(thread.grab(frame));
    EXPECT_EQ(frame.size(), cv::Size(32, 48));

    // With 0 x 0 set as the reported size, the frame still arrives in the full 64 x 48.
    MvCameraSim::setReportedFrameSize(device, 0, 0);
    ASSERT_TRUE(thread.grab(frame));
    EXPECT_EQ(frame.size(), cv::Size(64, 48));
}

TEST_F(CameraThreadMvTest, DecodingRefusesEmptyAndShortFrames)
{
    // 100 bytes are exactly enough for a 10 x 10 Mono8 image and too few for the others: RGB8 at
    // 10 x 10 needs 300, BGRA8 at 8 x 8 needs 256.
    const std::vector<unsigned char> data(100, 7);
    cv::Mat image;
    EXPECT_FALSE(qelCameraThreadMv::decodeFrame(data.data(), data.size(), 0, 10, MV_PIXEL_MONO8, image));
    EXPECT_FALSE(qelCameraThreadMv::decodeFrame(nullptr, data.size(), 10, 10, MV_PIXEL_MONO8, image));
    EXPECT_FALSE(qelCameraThreadMv::decodeFrame(data.data(), data.size(), 10, 10, MV_PIXEL_RGB8, image));
    EXPECT_FALSE(qelCameraThreadMv::decodeFrame(data.data(), data.size(), 8, 8, MV_PIXEL_BGRA8, image));
    ASSERT_TRUE(qelCameraThreadMv::decodeFrame(data.data(), data.size(), 10, 10, MV_PIXEL_MONO8, image));
    EXPECT_EQ(image.size(), cv::Size(10, 10));
    // The mask is nonzero wherever a pixel is not 7, so a count of 0 means that all 100 bytes came
    // through unchanged.
    EXPECT_EQ(cv::countNonZero(image != 7), 0);
}

// ----- pixel types ----------------------------------------------------------------------

enum class Expect
{
    // One byte a pixel, equal to the luma of the scene.
    Grey,
    Bgr,
    // Two bytes a pixel, holding more than 8 bits of grey.
    Deep,
    // One byte a pixel; the test checks the type and size but no values.
    Single
};

struct PixelCase
{
    const char* name;
    unsigned int type;
    Expect expect;
    // Zero and unread for Grey and Single.
    int tolerance;  // for Bgr: per channel; for Deep: significant bits
};

void PrintTo(const PixelCase& c, std::ostream* out)
{
    *out << c.name;
}

class CameraThreadMvPixel : public CameraThreadMvTest, public ::testing::WithParamInterface<PixelCase>
{};

// Runs one camera per pixel type over the same scene, so the expected values come from the scene
// and not from a second decoder.
TEST_P(CameraThreadMvPixel, BecomesTheRightImage)
{
    const PixelCase& c = GetParam();
    const int w = 40, h = 30;
    const int device = addCamera(w, h, c.type);
    ASSERT_TRUE(MvCameraSim::setScene(device, w, h, moderateScene(w, h)));
    qelCameraThreadMv thread(device, -1, -1);
    ASSERT_TRUE(open(thread, device));
    cv::Mat frame;
    ASSERT_TRUE(thread.grab(frame));
    ASSERT_EQ(frame.size(), cv::Size(w, h));

    switch (c.expect) {
    case Expect::Grey:
        ASSERT_EQ(frame.type(), CV_8UC1);
        // ASSERT stops at the first wrong pixel; EXPECT could print up to 1200 messages for one
        // fault.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(frame.at<std::uint8_t>(y, x), luma(scene(device, x, y))) << x << "," << y;
        break;
    case Expect::Bgr:
        ASSERT_EQ(frame.type(), CV_8UC3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const cv::Vec3b got = frame.at<cv::Vec3b>(y, x), want = scene(device, x, y);
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(got[ch], want[ch], c.tolerance) << x << "," << y << " channel " << ch;
            }
        break;
    case Expect::Deep:
        // Two bytes a pixel, little-endian, the value in the significant bits.
        ASSERT_EQ(frame.type(), CV_8UC2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const cv::Vec2b got = frame.at<cv::Vec2b>(y, x);
                // Both bytes are promoted to int before the shift, so the high one is not lost.
                // Bytes 16 and 8 give 16 + 8 * 256 = 2064.
                const int value = got[0] | (got[1] << 8);
                // Drops the bits beyond the top 8 significant ones. At 12 bits the shift is 4, so
                // 2064 becomes 129.
                ASSERT_EQ(value >> (c.tolerance - 8), luma(scene(device, x, y))) << x << "," << y;
            }
        break;
    case Expect::Single:
        EXPECT_EQ(frame.type(), CV_8UC1);
        break;
    }
}

// The byte layouts that only reorder channels must match exactly. The YUV and YCbCr ones may be
// off by 3 a channel, since converting there and back rounds.
INSTANTIATE_TEST_SUITE_P(
    Types, CameraThreadMvPixel,
    ::testing::Values(PixelCase{"Mono8", MV_PIXEL_MONO8, Expect::Grey, 0},
                      PixelCase{"Mono8Signed", MV_PIXEL_MONO8_SIGNED, Expect::Grey, 0},
                      PixelCase{"Mono10", MV_PIXEL_MONO10, Expect::Deep, 10},
                      PixelCase{"Mono12", MV_PIXEL_MONO12, Expect::Deep, 12},
                      PixelCase{"Mono14", MV_PIXEL_MONO14, Expect::Deep, 14},
                      PixelCase{"Mono16", MV_PIXEL_MONO16, Expect::Deep, 16},
                      PixelCase{"RGB8", MV_PIXEL_RGB8, Expect::Bgr, 0},
                      PixelCase{"RGB8Planar", MV_PIXEL_RGB8_PLANAR, Expect::Bgr, 0},
                      PixelCase{"RGB8Custom", MV_PIXEL_RGB8_CUSTOM, Expect::Bgr, 0},
                      PixelCase{"BGR8", MV_PIXEL_BGR8, Expect::Bgr, 0},
                      PixelCase{"RGBA8", MV_PIXEL_RGBA8, Expect::Bgr, 0},
                      PixelCase{"Packed32A", MV_PIXEL_PACKED32_A, Expect::Bgr, 0},
                      PixelCase{"Packed32B", MV_PIXEL_PACKED32_B, Expect::Bgr, 0},
                      PixelCase{"BGRA8", MV_PIXEL_BGRA8, Expect::Bgr, 0},
                      PixelCase{"YUV444UYV", MV_PIXEL_YUV444_UYV8, Expect::Bgr, 3},
                      PixelCase{"CbYCr", MV_PIXEL_YCBCR8_CBYCR, Expect::Bgr, 3},
                      PixelCase{"CbYCr601", MV_PIXEL_YCBCR601_8_CBYCR, Expect::Bgr, 3},
                      PixelCase{"CbYCr709", MV_PIXEL_YCBCR709_8_CBYCR, Expect::Bgr, 3},
                      PixelCase{"Mono12PackedAsOther", MV_PIXEL_MONO12_PACKED, Expect::Single, 0}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

struct BayerCase
{
    const char* name;
    unsigned int type;
};

void PrintTo(const BayerCase& c, std::ostream* out)
{
    *out << c.name;
}

class CameraThreadMvBayer : public CameraThreadMvTest, public ::testing::WithParamInterface<BayerCase>
{};

// A flat scene of a colour whose red and blue differ: the grey value shows whether the red
// and the blue sites were taken for what they are.
TEST_P(CameraThreadMvBayer, BecomesGreyOfTheSceneColour)
{
    const BayerCase& c = GetParam();
    const int w = 32, h = 24;
    const int device = addCamera(w, h, c.type);
    ASSERT_TRUE(MvCameraSim::setScene(device, w, h, uniformScene(w, h, 40, 100, 220)));
    qelCameraThreadMv thread(device, -1, -1);
    ASSERT_TRUE(open(thread, device));
    cv::Mat frame;
    ASSERT_TRUE(thread.grab(frame));
    ASSERT_EQ(frame.type(), CV_8UC1);
    ASSERT_EQ(frame.size(), cv::Size(w, h));
    const int expected = luma(cv::Vec3b(40, 100, 220));  // 129; red and blue swapped give 100
    // Two pixels at each edge are left out, because interpolation lacks some neighbours there.
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x)
            ASSERT_NEAR(frame.at<std::uint8_t>(y, x), expected, 2) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Types, CameraThreadMvBayer,
    ::testing::Values(BayerCase{"BayerGR8", MV_PIXEL_BAYER_GR8}, BayerCase{"BayerRG8", MV_PIXEL_BAYER_RG8},
                      BayerCase{"BayerGB8", MV_PIXEL_BAYER_GB8}, BayerCase{"BayerBG8", MV_PIXEL_BAYER_BG8}),
    [](const ::testing::TestParamInfo<BayerCase>& info) { return std::string(info.param.name); });

// Unlike the 8-bit layouts, these frames are not turned into grey: each pixel still holds the
// sample of its own colour site.
TEST_F(CameraThreadMvTest, DeepBayerFramesArriveAsTwoByteImages)
{
    const int device = addCamera(32, 24, MV_PIXEL_BAYER_RG12);
    ASSERT_TRUE(MvCameraSim::setScene(device, 32, 24, uniformScene(32, 24, 40, 100, 220)));
    qelCameraThreadMv thread(device, -1, -1);
    ASSERT_TRUE(open(thread, device));
    cv::Mat frame;
    ASSERT_TRUE(thread.grab(frame));
    ASSERT_EQ(frame.type(), CV_8UC2);
    // The red site of the RG tile, then the green and the blue one, 12 bits each.
    auto value = [&](int x, int y) {
        const cv::Vec2b v = frame.at<cv::Vec2b>(y, x);
        // Shifts 12 bits down to 8. Red 220 is held as 3520, in bytes 192 and 13, and comes back
        // as 220.
        return (v[0] | (v[1] << 8)) >> 4;
    };
    EXPECT_EQ(value(0, 0), 220);
    EXPECT_EQ(value(1, 0), 100);
    EXPECT_EQ(value(1, 1), 40);
}

// Runs the whole path: loop() grabs, crops to the region and pushes, while the test thread pops.
TEST_F(CameraThreadMvTest, CapturedFramesReachTheFrameBuffer)
{
    const int device = addCamera(64, 48);
    // Declared before the thread that keeps a pointer to it, so it is destroyed after that thread.
    qelFrameBuffer buffer;
    qelCameraThreadMv thread(device, -1, -1, &buffer);
    ASSERT_TRUE(open(thread, device));
    thread.setRoi(qelRect<int>(8, 4, 16, 12));
    thread.setInterval(0);
    std::thread runner([&] { thread.loop(); });
    // Waits for the first frame, so no sleep is needed to give the worker time.
    const cv::Mat frame = buffer.pop();
    thread.stop();  // pushes do not wait: the default is to drop a frame the buffer has no room for
    // Joined before the first ASSERT, which returns on failure; destroying a std::thread that is
    // still joinable would terminate the program.
    runner.join();
    ASSERT_EQ(frame.size(), cv::Size(16, 12));
    // The frame's origin is the region's corner, so its pixel (0, 0) is sensor pixel (8, 4).
    EXPECT_EQ(frame.at<cv::Vec3b>(0, 0), scene(device, 8, 4));
}

}  // namespace
