/*
 * Drives qelMvCamera against MvCameraSim, a simulated SDK whose devices, failures and feature
 * writes are set up and read back through static calls. The usual path is to add devices to the
 * simulator, enumerate, open by index, grab and close. The tests check what the camera object
 * reports and, where it matters, what the simulator saw. A shared table pins the default features
 * and the order in which they are written.
 */
#include "qel/capture/qelMvCamera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace QVD;

namespace {

// The simulator's state is static and outlives a test, so it is cleared before and after each one;
// otherwise devices and forced failures would carry over.
class MvCameraTest : public ::testing::Test
{
protected:
    void SetUp() override { MvCameraSim::reset(); }
    void TearDown() override { MvCameraSim::reset(); }

    // ip holds the first octet in the highest byte: 0xC0A8011E splits into C0, A8, 01 and 1E, or
    // 192.168.1.30.
    static MvCameraSim::DeviceConfig gige(const std::string& serial, std::uint32_t ip)
    {
        MvCameraSim::DeviceConfig config;
        config.transport = MV_TRANSPORT_GIGE;
        config.manufacturer = "Hik";
        config.model = "MV-CA013";
        config.serial = serial;
        config.ip = ip;
        return config;
    }
    static MvCameraSim::DeviceConfig usb(const std::string& serial)
    {
        MvCameraSim::DeviceConfig config;
        config.transport = MV_TRANSPORT_USB3;
        config.manufacturer = "Hik";
        config.model = "MV-CS050";
        config.serial = serial;
        return config;
    }
};

TEST_F(MvCameraTest, NamesEveryKindOfDeviceInEnumerationOrder)
{
    MvCameraSim::addDevice(gige("G1", 0xC0A8011E));  // 192.168.1.30
    // With a user name the label is just that name and the serial number. Without one it is built
    // from index, transport, maker, model and serial, and for GigE the address.
    MvCameraSim::DeviceConfig namedGige = gige("G2", 0x0A000001);
    namedGige.userName = "Left";
    MvCameraSim::addDevice(namedGige);
    MvCameraSim::addDevice(usb("U1"));
    MvCameraSim::DeviceConfig namedUsb = usb("U2");
    namedUsb.userName = "Top camera";
    MvCameraSim::addDevice(namedUsb);

    qelMvCamera camera;
    ASSERT_TRUE(camera.enumerateDevices());
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "[0]GigE: Hik MV-CA013 (G1) [192.168.1.30]"},
        {1, "Left G2"},
        {2, "[2]UsbV3: Hik MV-CS050 (U1)"},
        {3, "Top camera U2"},
    };
    EXPECT_EQ(camera.getDeviceNames(), expected);
}

TEST_F(MvCameraTest, AnIndexWithANullEntryIsSkippedInTheNames)
{
    MvCameraSim::addDevice(usb("U1"));
    MvCameraSim::addDevice(usb("U2"));
    MvCameraSim::setListedAsNull(0, true);

    qelMvCamera camera;
    ASSERT_TRUE(camera.enumerateDevices());
    // U2 keeps index 1 in the pair and in its label, because that number is what openDevice()
    // takes; closing the gap would point at the wrong entry.
    const std::vector<std::pair<int, std::string>> expected = {{1, "[1]UsbV3: Hik MV-CS050 (U2)"}};
    EXPECT_EQ(camera.getDeviceNames(), expected);
}

TEST_F(MvCameraTest, EnumerationFailsWithoutDevicesOrWhenTheSdkFails)
{
    qelMvCamera camera;
    EXPECT_FALSE(camera.enumerateDevices());
    EXPECT_TRUE(camera.getDeviceNames().empty());

    MvCameraSim::addDevice(usb("U1"));
    // A device is present now, so the failure can only come from the SDK call.
    MvCameraSim::setEnumerationFails(true);
    EXPECT_FALSE(camera.enumerateDevices());
    EXPECT_TRUE(camera.getDeviceNames().empty());
}

// One way openDevice() can fail. nullEntry and refused act on device 0, and message is the
// expected stderr line without its newline.
struct OpenFailure
{
    const char* name;
    int devices;
    int index;
    bool nullEntry;
    bool refused;
    const char* message;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OpenFailure; without it, failures would show the struct as raw bytes.
void PrintTo(const OpenFailure& c, std::ostream* out)
{
    *out << c.name;
}

class MvCameraOpenFailure : public MvCameraTest, public ::testing::WithParamInterface<OpenFailure>
{};

TEST_P(MvCameraOpenFailure, IsRefusedWithItsMessage)
{
    const OpenFailure& c = GetParam();
    for (int i = 0; i < c.devices; ++i)
        MvCameraSim::addDevice(usb("U" + std::to_string(i)));
    if (c.nullEntry)
        MvCameraSim::setListedAsNull(0, true);
    if (c.refused)
        MvCameraSim::setOpenRefused(0, true);

    qelMvCamera camera;
    // The result is ignored on purpose: with no device it is false, and openDevice() still has to
    // refuse by itself.
    camera.enumerateDevices();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(camera.openDevice(c.index));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(c.message) + "\n");
    EXPECT_FALSE(camera.isOpened());
    for (int i = 0; i < c.devices; ++i)
        EXPECT_FALSE(MvCameraSim::isOpen(i));
}

// With no devices, index 0 gives the message for a missing device and not the one for a bad index,
// so the empty list has to be checked before the range. The lambda turns the names into test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MvCameraOpenFailure,
    ::testing::Values(OpenFailure{"NoDevice", 0, 0, false, false, "Device does not exist!"},
                      OpenFailure{"Negative", 2, -1, false, false, "Invalid device index!"},
                      OpenFailure{"AtCount", 2, 2, false, false, "Invalid device index!"},
                      OpenFailure{"Above255", 2, 256, false, false, "Invalid device index!"},
                      OpenFailure{"NullEntry", 2, 0, true, false, "Device does not exist!"},
                      OpenFailure{"Refused", 1, 0, false, true, "Couldn't open the camera device!"}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.name); });

TEST_F(MvCameraTest, OpeningTwiceIsRefused)
{
    MvCameraSim::addDevice(usb("U1"));
    qelMvCamera camera;
    camera.enumerateDevices();
    ASSERT_TRUE(camera.openDevice(0));
    EXPECT_TRUE(MvCameraSim::isOpen(0));
    EXPECT_EQ(std::string(camera.getDeviceInfo().serialNumber), "U1");

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(camera.openDevice(0));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Device has already been opened!\n");
    EXPECT_TRUE(camera.isOpened());
}

TEST_F(MvCameraTest, OpensExclusivelyAndFreesTheDeviceWhenClosed)
{
    MvCameraSim::addDevice(usb("U1"));
    qelMvCamera first, second;
    // Both list the device while it is free, so the refusal happens at opening.
    first.enumerateDevices();
    second.enumerateDevices();
    ASSERT_TRUE(first.openDevice(0));

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(second.openDevice(0));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Couldn't open the camera device!\n");

    EXPECT_TRUE(first.closeDevice());
    EXPECT_FALSE(first.closeDevice());
    // The second camera can open with its old enumeration once the first has let go.
    EXPECT_TRUE(second.openDevice(0));
}

TEST_F(MvCameraTest, ReopeningAtAnotherIndexOpensThatDevice)
{
    MvCameraSim::addDevice(usb("U1"));
    MvCameraSim::addDevice(usb("U2"));
    qelMvCamera camera;
    camera.enumerateDevices();
    ASSERT_TRUE(camera.openDevice(0));
    ASSERT_TRUE(camera.closeDevice());

    // No new enumeration: closing keeps the list, and the device information has to change to the
    // new index.
    ASSERT_TRUE(camera.openDevice(1));
    EXPECT_TRUE(MvCameraSim::isOpen(1));
    EXPECT_FALSE(MvCameraSim::isOpen(0));
    EXPECT_EQ(std::string(camera.getDeviceInfo().serialNumber), "U2");
}

TEST_F(MvCameraTest, GrabbingFollowsTheOpenState)
{
    MvCameraSim::addDevice(usb("U1"));
    qelMvCamera camera;
    std::vector<unsigned char> buffer(640 * 480);
    MvFrameInfo info{};
    camera.startGrabbing();
    EXPECT_FALSE(camera.isGrabbing());

    camera.enumerateDevices();
    ASSERT_TRUE(camera.openDevice(0));
    EXPECT_FALSE(camera.getOneFrame(buffer.data(), buffer.size(), &info, 1000));
    camera.startGrabbing();
    EXPECT_TRUE(camera.isGrabbing());
    EXPECT_TRUE(MvCameraSim::isGrabbing(0));
    ASSERT_TRUE(camera.getOneFrame(buffer.data(), buffer.size(), &info, 1000));
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.pixelType, static_cast<unsigned int>(MV_PIXEL_MONO8));

    camera.stopGrabbing();
    EXPECT_FALSE(camera.isGrabbing());
    EXPECT_FALSE(MvCameraSim::isGrabbing(0));
    // Grabbing is on again so that closing has to stop it.
    camera.startGrabbing();
    EXPECT_TRUE(camera.closeDevice());
    EXPECT_FALSE(camera.isGrabbing());
    EXPECT_FALSE(MvCameraSim::isGrabbing(0));
    EXPECT_FALSE(camera.getOneFrame(buffer.data(), buffer.size(), &info, 1000));
}

TEST_F(MvCameraTest, ATriggeredCameraGivesOneFrameOfTheSceneAtEachTrigger)
{
    MvCameraSim::DeviceConfig config = usb("T1");
    // 4x2 pixels at one byte each make a frame of 8 bytes, small enough to compare whole.
    config.sensorWidth = 4;
    config.sensorHeight = 2;
    config.frameIntervalMs = 0;
    config.softwareTrigger = true;
    MvCameraSim::addDevice(config);
    EXPECT_FALSE(MvCameraSim::trigger(1));
    qelMvCamera camera;
    camera.enumerateDevices();
    ASSERT_TRUE(camera.openDevice(0));
    camera.startGrabbing();
    std::vector<unsigned char> buffer(8);
    MvFrameInfo info{};
    EXPECT_FALSE(camera.getOneFrame(buffer.data(), buffer.size(), &info, 30));

    // Each frame shows the scene of its trigger, even when the scene changed since.
    for (std::uint8_t grey : {10, 200}) {
        // The scene has three bytes per pixel, 24 in all; with equal channels the one-byte frame
        // has the same value.
        ASSERT_TRUE(MvCameraSim::setScene(0, 4, 2, std::vector<std::uint8_t>(4 * 2 * 3, grey)));
        ASSERT_TRUE(MvCameraSim::trigger(0));
    }
    // Changed after both triggers: a frame rendered when it is read would show 77 instead of 10
    // and 200.
    ASSERT_TRUE(MvCameraSim::setScene(0, 4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 77)));
    for (unsigned char grey : {10, 200}) {
        ASSERT_TRUE(camera.getOneFrame(buffer.data(), buffer.size(), &info, 1000));
        EXPECT_EQ(buffer, std::vector<unsigned char>(8, grey));
    }
    EXPECT_FALSE(camera.getOneFrame(buffer.data(), buffer.size(), &info, 30));

    // A trigger made while a reader waits releases it; stopping forgets triggers not read.
    std::thread trigger([] {
        // Gives the reader time to start waiting. A trigger that comes before the reader is kept,
        // so the test does not depend on this delay to pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        MvCameraSim::trigger(0);
    });
    EXPECT_TRUE(camera.getOneFrame(buffer.data(), buffer.size(), &info, 5000));
    trigger.join();
    EXPECT_EQ(buffer, std::vector<unsigned char>(8, 77));
    MvCameraSim::trigger(0);
    camera.stopGrabbing();
    camera.startGrabbing();
    EXPECT_FALSE(camera.getOneFrame(buffer.data(), buffer.size(), &info, 30));
}

TEST_F(MvCameraTest, FeatureAccessRejectsMissingNamesAndValues)
{
    MvCameraSim::addDevice(usb("U1"));
    qelMvCamera camera;
    // Marker value: the refused reads below must leave it untouched.
    unsigned int value = 7;
    EXPECT_FALSE(camera.getIntValue("Width", &value));  // nothing open
    camera.enumerateDevices();
    ASSERT_TRUE(camera.openDevice(0));

    EXPECT_FALSE(camera.getIntValue(nullptr, &value));
    EXPECT_FALSE(camera.getIntValue("Width", nullptr));
    EXPECT_FALSE(camera.getEnumValue(nullptr, &value));
    EXPECT_FALSE(camera.setIntValue(nullptr, 1));
    EXPECT_FALSE(camera.setFloatValue(nullptr, 1.0f));
    EXPECT_FALSE(camera.getIntValue("NoSuchFeature", &value));
    EXPECT_FALSE(camera.getIntValue("PixelFormat", &value));  // an enumeration
    EXPECT_EQ(value, 7u);

    ASSERT_TRUE(camera.getIntValue("WidthMax", &value));
    EXPECT_EQ(value, 640u);
    ASSERT_TRUE(camera.getEnumValue("PixelFormat", &value));
    EXPECT_EQ(value, static_cast<unsigned int>(MV_PIXEL_MONO8));
    EXPECT_TRUE(camera.setIntValue("Width", 320));
    // One above WidthMax. The refused write leaves 320 in place, so the payload below is 320 * 480
    // = 153600 bytes.
    EXPECT_FALSE(camera.setIntValue("Width", 641));
    EXPECT_FALSE(camera.setIntValue("WidthMax", 100));
    ASSERT_TRUE(camera.getIntValue("PayloadSize", &value));
    EXPECT_EQ(value, 320u * 480u);
}

// One expected feature write. A double holds all the kinds, with switches as 0 or 1.
struct Write
{
    const char* name;
    MvCameraSim::FeatureKind kind;
    double value;
};

const std::vector<Write>& defaultWrites()
{
    using K = MvCameraSim::FeatureKind;
    // The order is part of the check: a mode such as ExposureAuto or GainAuto is set before the
    // value that goes with it.
    static const std::vector<Write> writes = {
        {"USBSpeedMode", K::Enum, 8},
        {"TriggerMode", K::Enum, 0},
        {"AcquisitionMode", K::Enum, 2},
        {"AcquisitionFrameRateEnable", K::Bool, 0},
        {"AcquisitionFrameRate", K::Float, 60},
        {"ExposureAuto", K::Enum, 0},
        {"ExposureTime", K::Float, 50000},
        {"GainAuto", K::Enum, 0},
        {"Gain", K::Float, 0},
        {"SharpnessAuto", K::Enum, 0},
        {"SharpnessEnable", K::Bool, 1},
        {"Sharpness", K::Int, 0},
        {"GammaEnable", K::Bool, 0},
        {"Gamma", K::Float, 1},
        {"DigitalShiftEnable", K::Bool, 0},
        {"BlackLevelEnable", K::Bool, 1},
        {"BalanceWhiteAuto", K::Enum, 0},
    };
    return writes;
}

void expectDefaultWrites(int device, bool hasUsbSpeed)
{
    const std::vector<MvCameraSim::FeatureWrite> writes = MvCameraSim::featureWrites(device);
    // The loop indexes both lists, so unequal lengths must stop here. ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(writes.size(), defaultWrites().size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const Write& expected = defaultWrites()[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(writes[i].name, expected.name);
        EXPECT_EQ(writes[i].kind, expected.kind);
        EXPECT_DOUBLE_EQ(writes[i].value, expected.value);
        // A rejected write is still recorded, so both kinds of camera have the same number of
        // entries. Only the first, USBSpeedMode, may fail, and the rest must follow all the same.
        const bool missing = i == 0 && !hasUsbSpeed;
        EXPECT_EQ(writes[i].result == MV_RESULT_OK, !missing);
        if (!missing) {
            EXPECT_DOUBLE_EQ(MvCameraSim::featureValue(device, expected.name), expected.value);
        }
    }
}

TEST_F(MvCameraTest, SetsTheDefaultFeaturesInOrder)
{
    MvCameraSim::addDevice(usb("U1"));
    qelMvCamera camera;
    camera.setDefaultParameters();  // nothing open: nothing written
    camera.enumerateDevices();
    ASSERT_TRUE(camera.openDevice(0));
    // Neither the call before opening nor opening itself has written anything.
    EXPECT_TRUE(MvCameraSim::featureWrites(0).empty());

    camera.setDefaultParameters();
    expectDefaultWrites(0, true);
}

TEST_F(MvCameraTest, AGigECameraWithoutUsbSpeedTakesTheOtherDefaults)
{
    MvCameraSim::addDevice(gige("G1", 0x0A000002));
    ASSERT_FALSE(MvCameraSim::hasFeature(0, "USBSpeedMode"));
    qelMvCamera camera;
    camera.enumerateDevices();
    ASSERT_TRUE(camera.openDevice(0));
    camera.setDefaultParameters();
    expectDefaultWrites(0, false);
}

TEST_F(MvCameraTest, DestructionClosesTheDeviceAndFreesTheHandle)
{
    MvCameraSim::addDevice(usb("U1"));
    // Measured rather than assumed to be zero, so the check looks only at the handle this camera
    // adds.
    const int handlesBefore = MvCameraSim::liveHandleCount();
    {
        // The camera is neither stopped nor closed by hand; its destructor at the end of this
        // block must do both and release the handle.
        qelMvCamera camera;
        camera.enumerateDevices();
        ASSERT_TRUE(camera.openDevice(0));
        camera.startGrabbing();
        EXPECT_EQ(MvCameraSim::liveHandleCount(), handlesBefore + 1);
    }
    EXPECT_FALSE(MvCameraSim::isOpen(0));
    EXPECT_FALSE(MvCameraSim::isGrabbing(0));
    EXPECT_EQ(MvCameraSim::liveHandleCount(), handlesBefore);
}

}  // namespace
