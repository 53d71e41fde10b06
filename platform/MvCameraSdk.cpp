/*
 * Simulates a camera SDK in memory: devices are added by the test functions at the end and driven
 * through the MV_CC_ calls. One Sim object holds all devices and handles, and its mutex guards
 * them. A client lists devices, creates a handle, opens it, sets features, starts grabbing and
 * then reads frames; calls out of that order return error codes. A frame is the window of the
 * device's scene given by its size and offset features, encoded in its current pixel format. Reads
 * are paced by a clock, or wait for trigger() on a triggered device.
 */
#include "MvCameraSdk.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using MvCameraSim::FeatureKind;
using MvCameraSim::FeatureWrite;
using Clock = std::chrono::steady_clock;

// One named camera setting. All kinds keep their value as a double, which holds every 32-bit
// unsigned integer exactly; a bool is 0 or 1. Enums are checked against enumValues and the other
// kinds against min and max.
struct Feature
{
    FeatureKind kind;
    double value;
    double min;
    double max;
    std::vector<unsigned int> enumValues;
    bool writable;
    // Size and format are fixed while the device streams.
    bool lockedWhileGrabbing;
};

// State of one simulated camera. It belongs to the device and not to a handle, so feature values,
// the write log and the frame counter survive closing and reopening.
struct Device
{
    MvDeviceInfo info{};
    int sensorWidth = 0;
    int sensorHeight = 0;
    std::vector<std::uint8_t> scene;  // BGR, sensor-sized
    std::map<std::string, Feature> features;
    // Log of attempted writes with their results, refused ones included.
    std::vector<FeatureWrite> writes;
    // The switches from here to reportedHeight are set by tests to make the device misbehave.
    bool openRefused = false;
    bool listedAsNull = false;
    // Number of coming reads that run into their timeout; each such read uses up one. Triggered
    // devices don't look at it.
    int pendingTimeouts = 0;
    // Size claimed in the frame info instead of the real one; it counts only while both numbers
    // are above 0.
    int reportedWidth = 0;
    int reportedHeight = 0;
    // Paces the untriggered frames. The AcquisitionFrameRate feature is only stored and has no
    // effect on timing.
    int frameIntervalMs = 10;
    // Decides whether reads wait for trigger(). The TriggerMode feature does not change it.
    bool softwareTrigger = false;
    // Frames of a triggered device: each trigger renders the scene as it is at that moment.
    std::vector<std::vector<std::uint8_t>> triggeredScenes;
    const void* owner = nullptr;  // the handle that has it open
    bool grabbing = false;
    Clock::time_point nextFrame;
    unsigned int frameNumber = 0;
};

// What the client's opaque pointer points to. Several handles may share one device, but only one
// of them can have it open. The shared pointer keeps the device alive after reset() has detached
// it.
struct Handle
{
    std::shared_ptr<Device> device;
    bool open = false;
};

// The whole simulation. Code that touches its members, or a device that is already attached, holds
// the mutex.
struct Sim
{
    std::mutex mutex;
    // Wakes the readers of triggered devices.
    std::condition_variable triggered;
    // Devices that can be listed and opened now; a position in here is the index the test
    // functions take.
    std::vector<std::shared_ptr<Device>> attached;
    // Every device ever attached, so that list entries handed out never dangle.
    std::vector<std::shared_ptr<Device>> everAttached;
    // Handles created and not yet destroyed. A pointer from the client is looked up here before it
    // is dereferenced.
    std::set<const Handle*> handles;
    bool enumerationFails = false;
};

// Built on first use, so it is ready even for calls made while other static objects are being
// initialised.
Sim& sim()
{
    static Sim instance;
    return instance;
}

// Turns a test's index into a device, or null when out of range. The caller holds the mutex, which
// is not recursive, so the helpers in this namespace that rely on it must not lock it again.
Device* attachedDevice(int index)
{
    Sim& s = sim();
    if (index < 0 || index >= static_cast<int>(s.attached.size()))
        return nullptr;
    return s.attached[static_cast<std::size_t>(index)].get();
}

// Checks the pointer by its address alone, so a destroyed or foreign handle gives null without its
// memory being read. The caller holds the mutex.
Handle* validHandle(void* handle)
{
    Handle* h = static_cast<Handle*>(handle);
    return sim().handles.count(h) ? h : nullptr;
}

// A handle may still refer to a device that reset() has detached; opening uses this to refuse it.
bool isAttached(const Device* device)
{
    for (const auto& d : sim().attached)
        if (d.get() == device)
            return true;
    return false;
}

// Cuts the text to leave at least one zero byte at the end, so the field is a terminated string
// whatever the length of the text.
void copyText(char (&target)[MV_INFO_TEXT_SIZE], const std::string& text)
{
    std::memset(target, 0, sizeof(target));
    std::memcpy(target, text.data(), std::min(text.size(), sizeof(target) - 1));
}

// Limits first and rounds afterwards, so the result fits a byte: -3.2 gives 0, 127.5 gives 128 and
// 300 gives 255.
std::uint8_t clampByte(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::min(255.0, std::max(0.0, v))));
}

// ----- frames ---------------------------------------------------------------------------

struct Rgb
{
    double r, g, b;
};

// The scene is stored as blue, green, red, hence the reversed indices. x and y are sensor
// coordinates and must lie inside the sensor; there is no check here.
Rgb sceneAt(const Device& d, int x, int y)
{
    const std::uint8_t* p = &d.scene[(static_cast<std::size_t>(y) * d.sensorWidth + x) * 3];
    return {double(p[2]), double(p[1]), double(p[0])};
}

// The weights add up to 1, so a grey pixel keeps its value.
double luma(const Rgb& c)
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Colour of the filter over a pixel of a Bayer sensor whose 2 x 2 tile starts with `tile`.
double bayerSample(const Rgb& c, const char* tile, int x, int y)
{
    // The tile string is read row by row. With "GRBG", pixel (1, 0) has index 1 and takes red,
    // pixel (0, 1) has index 2 and takes blue. Coordinates count from the window's corner, so the
    // pattern starts anew there whatever the offsets.
    switch (tile[(y % 2) * 2 + (x % 2)]) {
    case 'R':
        return c.r;
    case 'G':
        return c.g;
    default:
        return c.b;
    }
}

// Storage size of a pixel, padding included: a 10-bit sample kept in two bytes counts as 16.
struct FormatInfo
{
    unsigned int type;
    int bitsPerPixel;
};

// The formats a device offers. The list gives both the values PixelFormat accepts and the bits
// that frameBytes() works with, so a format added here can be selected at once and needs a
// matching case in encodeFrame(), or its default branch must suit it.
const std::vector<FormatInfo>& formats()
{
    static const std::vector<FormatInfo> list = {
        {MV_PIXEL_MONO8, 8},
        {MV_PIXEL_MONO8_SIGNED, 8},
        {MV_PIXEL_BAYER_GR8, 8},
        {MV_PIXEL_BAYER_RG8, 8},
        {MV_PIXEL_BAYER_GB8, 8},
        {MV_PIXEL_BAYER_BG8, 8},
        {MV_PIXEL_MONO12_PACKED, 12},
        {MV_PIXEL_MONO10, 16},
        {MV_PIXEL_MONO12, 16},
        {MV_PIXEL_MONO16, 16},
        {MV_PIXEL_BAYER_GR10, 16},
        {MV_PIXEL_BAYER_RG10, 16},
        {MV_PIXEL_BAYER_GB10, 16},
        {MV_PIXEL_BAYER_BG10, 16},
        {MV_PIXEL_BAYER_GR12, 16},
        {MV_PIXEL_BAYER_RG12, 16},
        {MV_PIXEL_BAYER_GB12, 16},
        {MV_PIXEL_BAYER_BG12, 16},
        {MV_PIXEL_MONO14, 16},
        {MV_PIXEL_BAYER_GR16, 16},
        {MV_PIXEL_BAYER_RG16, 16},
        {MV_PIXEL_BAYER_GB16, 16},
        {MV_PIXEL_BAYER_BG16, 16},
        {MV_PIXEL_RGB8, 24},
        {MV_PIXEL_BGR8, 24},
        {MV_PIXEL_YUV444_UYV8, 24},
        {MV_PIXEL_RGB8_PLANAR, 24},
        {MV_PIXEL_YCBCR8_CBYCR, 24},
        {MV_PIXEL_YCBCR601_8_CBYCR, 24},
        {MV_PIXEL_YCBCR709_8_CBYCR, 24},
        {MV_PIXEL_RGBA8, 32},
        {MV_PIXEL_BGRA8, 32},
        {MV_PIXEL_PACKED32_A, 32},
        {MV_PIXEL_PACKED32_B, 32},
        {MV_PIXEL_RGB8_CUSTOM, 24},
    };
    return list;
}

// Gives 0 for a type that is not listed, which makes frameBytes() 0 as well.
int bitsPerPixel(unsigned int type)
{
    for (const FormatInfo& f : formats())
        if (f.type == type)
            return f.bitsPerPixel;
    return 0;
}

// Bayer tile and significant bits of the deep mono and Bayer formats.
const char* bayerTile(unsigned int type)
{
    switch (type) {
    case MV_PIXEL_BAYER_GR8:
    case MV_PIXEL_BAYER_GR10:
    case MV_PIXEL_BAYER_GR12:
    case MV_PIXEL_BAYER_GR16:
        return "GRBG";
    case MV_PIXEL_BAYER_RG8:
    case MV_PIXEL_BAYER_RG10:
    case MV_PIXEL_BAYER_RG12:
    case MV_PIXEL_BAYER_RG16:
        return "RGGB";
    case MV_PIXEL_BAYER_GB8:
    case MV_PIXEL_BAYER_GB10:
    case MV_PIXEL_BAYER_GB12:
    case MV_PIXEL_BAYER_GB16:
        return "GBRG";
    case MV_PIXEL_BAYER_BG8:
    case MV_PIXEL_BAYER_BG10:
    case MV_PIXEL_BAYER_BG12:
    case MV_PIXEL_BAYER_BG16:
        return "BGGR";
    // Null tells encodeFrame() that the format has no colour filter, so it uses the luma.
    default:
        return nullptr;
    }
}

// Tells encodeFrame() how far to shift an 8-bit value up inside a two-byte sample. It differs from
// bitsPerPixel(), which counts the padding: 10 here against 16 there for MONO10.
int significantBits(unsigned int type)
{
    switch (type) {
    case MV_PIXEL_MONO10:
    case MV_PIXEL_BAYER_GR10:
    case MV_PIXEL_BAYER_RG10:
    case MV_PIXEL_BAYER_GB10:
    case MV_PIXEL_BAYER_BG10:
        return 10;
    case MV_PIXEL_MONO12:
    case MV_PIXEL_MONO12_PACKED:
    case MV_PIXEL_BAYER_GR12:
    case MV_PIXEL_BAYER_RG12:
    case MV_PIXEL_BAYER_GB12:
    case MV_PIXEL_BAYER_BG12:
        return 12;
    case MV_PIXEL_MONO14:
        return 14;
    case MV_PIXEL_MONO16:
    case MV_PIXEL_BAYER_GR16:
    case MV_PIXEL_BAYER_RG16:
    case MV_PIXEL_BAYER_GB16:
    case MV_PIXEL_BAYER_BG16:
        return 16;
    default:
        return 8;
    }
}

// The window (ox, oy, w, h) of the device's scene in the given format.
std::vector<std::uint8_t> encodeFrame(const Device& d, int ox, int oy, int w, int h, unsigned int type)
{
    // The buffer starts as zeros and has exactly the size that PayloadSize reports for the same
    // format and window.
    std::vector<std::uint8_t> out(MvCameraSim::frameBytes(type, w, h));
    const std::size_t n = static_cast<std::size_t>(w) * h;
    const char* tile = bayerTile(type);
    const int bits = significantBits(type);
    // Whole bytes per pixel. For the packed 12-bit format the division gives 1, which is why that
    // case works out its own position and leaves p alone.
    const int bytes = bitsPerPixel(type) / 8;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = sceneAt(d, ox + x, oy + y);
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            std::uint8_t* p = out.data() + i * bytes;
            const double Y = luma(c);
            switch (type) {
            case MV_PIXEL_RGB8:
            case MV_PIXEL_RGB8_CUSTOM:
                p[0] = clampByte(c.r);
                p[1] = clampByte(c.g);
                p[2] = clampByte(c.b);
                break;
            case MV_PIXEL_BGR8:
                p[0] = clampByte(c.b);
                p[1] = clampByte(c.g);
                p[2] = clampByte(c.r);
                break;
            case MV_PIXEL_YUV444_UYV8:
                // Colour differences are centred on 128, so grey gives 128 in both. Pure red has Y
                // = 76.2, and its V of 284.8 is limited to 255.
                p[0] = clampByte(0.492 * (c.b - Y) + 128.0);
                p[1] = clampByte(Y);
                p[2] = clampByte(0.877 * (c.r - Y) + 128.0);
                break;
            case MV_PIXEL_YCBCR8_CBYCR:
            case MV_PIXEL_YCBCR601_8_CBYCR:
            case MV_PIXEL_YCBCR709_8_CBYCR:
                // The three YCbCr types share one set of factors. Pure red (255, 0, 0) becomes 85,
                // 76, 255.
                p[0] = clampByte(0.564 * (c.b - Y) + 128.0);
                p[1] = clampByte(Y);
                p[2] = clampByte(0.713 * (c.r - Y) + 128.0);
                break;
            case MV_PIXEL_RGB8_PLANAR:
                // Three full planes one after the other, so the position depends on the pixel
                // index i and the plane size n instead of p.
                out[i] = clampByte(c.r);
                out[n + i] = clampByte(c.g);
                out[2 * n + i] = clampByte(c.b);
                break;
            case MV_PIXEL_RGBA8:
            case MV_PIXEL_PACKED32_A:
            case MV_PIXEL_PACKED32_B:
                p[0] = clampByte(c.r);
                p[1] = clampByte(c.g);
                p[2] = clampByte(c.b);
                p[3] = 255;
                break;
            case MV_PIXEL_BGRA8:
                p[0] = clampByte(c.b);
                p[1] = clampByte(c.g);
                p[2] = clampByte(c.r);
                p[3] = 255;
                break;
            case MV_PIXEL_MONO12_PACKED: {
                // Two pixels in three bytes: high bits of each, then both low nibbles.
                const unsigned int v = clampByte(Y) << 4;
                // Pixels pair up by their index in the whole frame and not by row, so with an odd
                // width a pair runs over the end of a row. Pixels 4 and 5 share bytes 6 to 8.
                std::uint8_t* q = out.data() + (i / 2) * 3;
                if (i % 2 == 0) {
                    q[0] = static_cast<std::uint8_t>(v >> 4);
                    // Each pixel of the pair replaces only its own half of the middle byte and
                    // keeps the half its partner wrote.
                    q[1] = static_cast<std::uint8_t>((q[1] & 0xF0) | (v & 0x0F));
                } else {
                    q[2] = static_cast<std::uint8_t>(v >> 4);
                    q[1] = static_cast<std::uint8_t>((q[1] & 0x0F) | ((v & 0x0F) << 4));
                }
                break;
            }
            default: {
                // Handles the mono and Bayer formats, in one or two bytes per sample.
                const double sample = tile ? bayerSample(c, tile, x, y) : Y;
                if (bytes == 1) {
                    p[0] = clampByte(sample);
                } else {
                    // Little-endian, the 8-bit value in the top significant bits.
                    const unsigned int v = static_cast<unsigned int>(clampByte(sample)) << (bits - 8);
                    // With 10 significant bits a sample of 200 becomes 200 << 2 = 800 = 0x320,
                    // stored as 0x20, 0x03.
                    p[0] = static_cast<std::uint8_t>(v & 0xFF);
                    p[1] = static_cast<std::uint8_t>(v >> 8);
                }
            }
            }
        }
    }
    return out;
}

// ----- features -------------------------------------------------------------------------

Feature intFeature(double value, double min, double max, bool writable = true, bool locked = false)
{
    return {FeatureKind::Int, value, min, max, {}, writable, locked};
}
// The range stays 0 to 0 because enum writes are checked against the list of values instead.
Feature enumFeature(double value, std::vector<unsigned int> values, bool locked = false)
{
    return {FeatureKind::Enum, value, 0, 0, std::move(values), true, locked};
}
Feature floatFeature(double value, double min, double max)
{
    return {FeatureKind::Float, value, min, max, {}, true, false};
}
// The range 0 to 1 lets a bool pass the same range check as the numbers.
Feature boolFeature(bool value)
{
    return {FeatureKind::Bool, value ? 1.0 : 0.0, 0, 1, {}, true, false};
}

// Values differ from what the program sets, so that a test sees every write take effect.
void addStandardFeatures(Device& d, const MvCameraSim::DeviceConfig& c)
{
    const double w = c.sensorWidth, h = c.sensorHeight;
    std::vector<unsigned int> pixelTypes;
    for (const FormatInfo& f : formats())
        pixelTypes.push_back(f.type);
    auto& f = d.features;
    // The sensor's limits can be read but not written; dynamicMax() works from them.
    f["WidthMax"] = intFeature(w, w, w, false);
    f["HeightMax"] = intFeature(h, h, h, false);
    f["Width"] = intFeature(w, 1, w, true, true);
    f["Height"] = intFeature(h, 1, h, true, true);
    f["OffsetX"] = intFeature(0, 0, w, true, true);
    f["OffsetY"] = intFeature(0, 0, h, true, true);
    // The stored 0 is a placeholder: readFeature() and featureValue() compute the size from the
    // current window and format.
    f["PayloadSize"] = intFeature(0, 0, 0, false);
    f["PixelFormat"] = enumFeature(c.pixelFormat, pixelTypes, true);
    // On other transports the feature is absent, and access to it returns MV_RESULT_NOT_FOUND.
    if (c.transport == MV_TRANSPORT_USB3)
        f["USBSpeedMode"] = enumFeature(4, {1, 2, 4, 8});
    f["TriggerMode"] = enumFeature(1, {0, 1});
    f["AcquisitionMode"] = enumFeature(0, {0, 1, 2});
    f["AcquisitionFrameRateEnable"] = boolFeature(true);
    f["AcquisitionFrameRate"] = floatFeature(30.0, 0.1, 1000.0);
    f["ExposureAuto"] = enumFeature(2, {0, 1, 2});
    f["ExposureTime"] = floatFeature(10000.0, 15.0, 10000000.0);
    f["GainAuto"] = enumFeature(2, {0, 1, 2});
    f["Gain"] = floatFeature(5.0, 0.0, 24.0);
    f["SharpnessAuto"] = enumFeature(1, {0, 1});
    f["SharpnessEnable"] = boolFeature(false);
    f["Sharpness"] = intFeature(50, 0, 100);
    f["GammaEnable"] = boolFeature(true);
    f["Gamma"] = floatFeature(0.7, 0.0, 4.0);
    f["DigitalShiftEnable"] = boolFeature(true);
    f["BlackLevelEnable"] = boolFeature(false);
    f["BalanceWhiteAuto"] = enumFeature(1, {0, 1, 2});
}

// A missing feature counts as 0, so a device whose feature a test has removed can still be asked.
double currentValue(const Device& d, const std::string& name)
{
    auto it = d.features.find(name);
    return it == d.features.end() ? 0.0 : it->second.value;
}

int frameWidth(const Device& d)
{
    return static_cast<int>(currentValue(d, "Width"));
}
int frameHeight(const Device& d)
{
    return static_cast<int>(currentValue(d, "Height"));
}
unsigned int pixelFormat(const Device& d)
{
    return static_cast<unsigned int>(currentValue(d, "PixelFormat"));
}

// The largest value a size or offset may take given the other one of its axis.
double dynamicMax(const Device& d, const std::string& name, const Feature& f)
{
    if (name == "Width")
        return currentValue(d, "WidthMax") - currentValue(d, "OffsetX");
    if (name == "OffsetX")
        return currentValue(d, "WidthMax") - currentValue(d, "Width");
    if (name == "Height")
        return currentValue(d, "HeightMax") - currentValue(d, "OffsetY");
    if (name == "OffsetY")
        return currentValue(d, "HeightMax") - currentValue(d, "Height");
    return f.max;
}

// Finds the open device of a handle; the result code when there is none.
int openDevice(void* handle, Device*& device)
{
    Handle* h = validHandle(handle);
    if (!h)
        return MV_RESULT_INVALID_HANDLE;
    if (!h->open)
        return MV_RESULT_WRONG_STATE;
    device = h->device.get();
    return MV_RESULT_OK;
}

// Shared by the getters. The kind must match exactly: reading an Int feature as an Enum is a type
// mismatch. value and copy are written only once the feature is found with the right kind.
int readFeature(void* handle, const char* name, FeatureKind kind, double& value, Feature* copy = nullptr)
{
    // Tested before the name is used, since a std::string cannot be made from a null pointer.
    if (!name)
        return MV_RESULT_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = nullptr;
    if (int r = openDevice(handle, d))
        return r;
    auto it = d->features.find(name);
    if (it == d->features.end())
        return MV_RESULT_NOT_FOUND;
    if (it->second.kind != kind)
        return MV_RESULT_TYPE_MISMATCH;
    value = it->second.value;
    if (std::string(name) == "PayloadSize")
        value =
            static_cast<double>(MvCameraSim::frameBytes(pixelFormat(*d), frameWidth(*d), frameHeight(*d)));
    if (copy) {
        *copy = it->second;
        // The copy carries the limit that holds now, given the other setting of its axis, and not
        // the stored one.
        copy->max = dynamicMax(*d, name, it->second);
    }
    return MV_RESULT_OK;
}

// Decides a write without making it. The order of the tests picks the code when several apply:
// unknown name, wrong kind, read-only, then range. So an out-of-range Width during grabbing is
// reported as read-only.
int checkedWrite(const Device& d, const std::string& name, FeatureKind kind, double value)
{
    auto it = d.features.find(name);
    if (it == d.features.end())
        return MV_RESULT_NOT_FOUND;
    const Feature& f = it->second;
    if (f.kind != kind)
        return MV_RESULT_TYPE_MISMATCH;
    if (!f.writable || (f.lockedWhileGrabbing && d.grabbing))
        return MV_RESULT_READ_ONLY;
    if (kind == FeatureKind::Enum) {
        if (std::find(f.enumValues.begin(), f.enumValues.end(), static_cast<unsigned int>(value)) ==
            f.enumValues.end())
            return MV_RESULT_OUT_OF_RANGE;
    } else if (!(value >= f.min && value <= dynamicMax(d, name, f))) {
        return MV_RESULT_OUT_OF_RANGE;
    }
    return MV_RESULT_OK;
}

// Shared by the setters. Checks, stores and logs under one lock, so the log keeps the order in
// which writes took effect.
int writeFeature(void* handle, const char* name, FeatureKind kind, double value)
{
    if (!name)
        return MV_RESULT_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = nullptr;
    if (int r = openDevice(handle, d))
        return r;
    const int result = checkedWrite(*d, name, kind, value);
    // The check has found the name, so the brackets reach an existing entry and never add one.
    if (result == MV_RESULT_OK)
        d->features[name].value = value;
    // Refused writes are logged with their result. Calls with a null name or without an open
    // handle return earlier and leave no entry.
    d->writes.push_back({name, kind, value, result});
    return result;
}

// The next frame of the device's scene into the caller's buffer; under the simulation's lock.
int readFrame(Device& d, unsigned char* buffer, unsigned int bufferSize, MvFrameInfo* info)
{
    const int w = frameWidth(d), h = frameHeight(d);
    const unsigned int type = pixelFormat(d);
    const std::vector<std::uint8_t> frame =
        encodeFrame(d, static_cast<int>(currentValue(d, "OffsetX")),
                    static_cast<int>(currentValue(d, "OffsetY")), w, h, type);
    // A misreporting device also skips the size check below: it fills what fits, so a test can see
    // how the client copes with a size that disagrees with the data.
    const bool misreported = d.reportedWidth > 0 && d.reportedHeight > 0;
    if (frame.size() > bufferSize && !misreported)
        return MV_RESULT_BUFFER_TOO_SMALL;
    const std::size_t copied = std::min<std::size_t>(frame.size(), bufferSize);
    std::memcpy(buffer, frame.data(), copied);
    info->width = static_cast<std::uint16_t>(misreported ? d.reportedWidth : w);
    info->height = static_cast<std::uint16_t>(misreported ? d.reportedHeight : h);
    info->pixelType = type;
    // Counts delivered frames only, as a buffer that is too small returns before this. The number
    // runs on when grabbing is stopped and started again.
    info->frameNumber = d.frameNumber++;
    // The bytes really copied, even when the width and height above are false.
    info->frameLength = static_cast<unsigned int>(copied);
    return MV_RESULT_OK;
}

}  // namespace

// ----- the SDK --------------------------------------------------------------------------

int MV_CC_EnumDevices(unsigned int transportLayerMask, MvDeviceInfoList* list)
{
    if (!list)
        return MV_RESULT_INVALID_ARGUMENT;
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Set before the failure test, so that a failed call leaves an empty list.
    list->deviceCount = 0;
    if (s.enumerationFails)
        return MV_RESULT_FAILED;
    for (const auto& d : s.attached) {
        if (list->deviceCount == MV_MAX_DEVICES)
            break;
        if (!(d->info.transportLayerType & transportLayerMask))
            continue;
        // Hands out a pointer into the device itself, which everAttached keeps alive after
        // reset(). A device set to be listed as null still counts as an entry.
        list->devices[list->deviceCount++] = d->listedAsNull ? nullptr : &d->info;
    }
    return MV_RESULT_OK;
}

int MV_CC_CreateHandle(void** handle, const MvDeviceInfo* device)
{
    if (!handle || !device)
        return MV_RESULT_INVALID_ARGUMENT;
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::shared_ptr<Device> found;
    // An entry handed out by the enumeration is recognised by its address, even if its device is
    // detached by now; opening it then fails with MV_RESULT_NOT_FOUND.
    for (const auto& d : s.everAttached)
        if (&d->info == device)
            found = d;
    // A copied entry names its device by transport and serial number.
    for (const auto& d : s.attached)
        if (!found && d->info.transportLayerType == device->transportLayerType &&
            std::strncmp(d->info.serialNumber, device->serialNumber, MV_INFO_TEXT_SIZE) == 0)
            found = d;
    if (!found)
        return MV_RESULT_NOT_FOUND;
    // The client owns the handle and gives it back with MV_CC_DestroyHandle(). Creating one
    // doesn't reserve the device.
    auto* h = new Handle{found, false};
    s.handles.insert(h);
    *handle = h;
    return MV_RESULT_OK;
}

int MV_CC_DestroyHandle(void* handle)
{
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    Handle* h = validHandle(handle);
    if (!h)
        return MV_RESULT_INVALID_HANDLE;
    // An open device is released first. Otherwise its owner would point to a deleted handle and
    // every later open would be denied.
    if (h->open) {
        h->device->grabbing = false;
        h->device->triggeredScenes.clear();
        h->device->owner = nullptr;
    }
    s.handles.erase(h);
    delete h;
    // Wakes a reader waiting on this handle. It finds the handle gone from the set and returns
    // MV_RESULT_INVALID_HANDLE.
    s.triggered.notify_all();
    return MV_RESULT_OK;
}

int MV_CC_OpenDevice(void* handle, unsigned int accessMode, unsigned short)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Handle* h = validHandle(handle);
    if (!h)
        return MV_RESULT_INVALID_HANDLE;
    if (h->open)
        return MV_RESULT_WRONG_STATE;
    if (accessMode != MV_ACCESS_EXCLUSIVE)
        return MV_RESULT_INVALID_ARGUMENT;
    Device& d = *h->device;
    // Being detached is tested before access, so a device removed by reset() is not found even if
    // it also refuses to open.
    if (!isAttached(&d))
        return MV_RESULT_NOT_FOUND;
    if (d.openRefused || d.owner)
        return MV_RESULT_ACCESS_DENIED;
    // Marks the device as taken for all other handles until this one is closed or destroyed.
    d.owner = h;
    h->open = true;
    return MV_RESULT_OK;
}

int MV_CC_CloseDevice(void* handle)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Handle* h = validHandle(handle);
    if (!h)
        return MV_RESULT_INVALID_HANDLE;
    if (!h->open)
        return MV_RESULT_WRONG_STATE;
    // Closing also ends grabbing and drops frames not yet fetched. The handle stays valid and can
    // be opened again.
    h->device->grabbing = false;
    h->device->triggeredScenes.clear();
    h->device->owner = nullptr;
    h->open = false;
    sim().triggered.notify_all();
    return MV_RESULT_OK;
}

int MV_CC_StartGrabbing(void* handle)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = nullptr;
    if (int r = openDevice(handle, d))
        return r;
    if (d->grabbing)
        return MV_RESULT_WRONG_STATE;
    d->grabbing = true;
    // The first frame is due one full interval after the start, and not at once.
    d->nextFrame = Clock::now() + std::chrono::milliseconds(d->frameIntervalMs);
    return MV_RESULT_OK;
}

int MV_CC_StopGrabbing(void* handle)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = nullptr;
    if (int r = openDevice(handle, d))
        return r;
    if (!d->grabbing)
        return MV_RESULT_WRONG_STATE;
    d->grabbing = false;
    // Triggered frames not yet read are lost here, so the next start doesn't deliver old scenes.
    d->triggeredScenes.clear();
    // Wakes a reader waiting for a trigger, which then returns MV_RESULT_WRONG_STATE. A reader of
    // an untriggered device is asleep without the lock and notices only when its sleep ends.
    sim().triggered.notify_all();
    return MV_RESULT_OK;
}

// Fetches one frame in one of two ways. A triggered device waits on the condition variable for a
// queued scene. Any other device works out when its next frame is due, sleeps without the lock and
// then checks its state again.
int MV_CC_GetOneFrameTimeout(void* handle, unsigned char* buffer, unsigned int bufferSize, MvFrameInfo* info,
                             unsigned int timeoutMilliseconds)
{
    if (!buffer || !info)
        return MV_RESULT_INVALID_ARGUMENT;
    const auto timeout = std::chrono::milliseconds(timeoutMilliseconds);
    Sim& s = sim();
    Clock::time_point due;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        Device* d = nullptr;
        if (int r = openDevice(handle, d))
            return r;
        if (!d->grabbing)
            return MV_RESULT_WRONG_STATE;
        if (d->softwareTrigger) {
            // The wait lets go of the lock, so that triggers and the other devices go on.
            const bool released = s.triggered.wait_for(lock, timeout, [&] {
                // The handle is looked up anew at each wake-up, because it may have been closed or
                // destroyed during the wait.
                Device* now = nullptr;
                return openDevice(handle, now) != MV_RESULT_OK || !now->grabbing ||
                       !now->triggeredScenes.empty();
            });
            // The state is tested before the timeout, so a read whose device was closed or stopped
            // reports that and not MV_RESULT_TIMEOUT.
            if (int r = openDevice(handle, d))
                return r;
            if (!d->grabbing)
                return MV_RESULT_WRONG_STATE;
            if (!released)
                return MV_RESULT_TIMEOUT;
            std::vector<std::uint8_t> scene = std::move(d->triggeredScenes.front());
            d->triggeredScenes.erase(d->triggeredScenes.begin());
            // readFrame() draws from the device's scene, so the triggered one takes its place for
            // the call and the current one is put back afterwards. The lock is held throughout, so
            // nobody sees the exchange. The queued scene is used up even if the buffer proves too
            // small.
            std::swap(scene, d->scene);
            const int r = readFrame(*d, buffer, bufferSize, info);
            std::swap(scene, d->scene);
            return r;
        }
        due = d->nextFrame;
        if (d->pendingTimeouts > 0) {
            --d->pendingTimeouts;
            // A time that no timeout reaches, so this read sleeps its full time and fails;
            // nextFrame stays as it was for the next read.
            due = Clock::time_point::max();
        }
    }
    const Clock::time_point start = Clock::now();
    // A frame due after 30 ms with a timeout of 20 ms costs 20 ms and gives no frame. A due time
    // already past makes the difference negative, and the frame comes at once.
    if (due - start > timeout) {
        std::this_thread::sleep_for(timeout);
        return MV_RESULT_TIMEOUT;
    }
    std::this_thread::sleep_until(due);

    std::lock_guard<std::mutex> lock(s.mutex);
    // The device may have been stopped, closed or destroyed during the sleep, so nothing found
    // before it is used again.
    Device* d = nullptr;
    if (int r = openDevice(handle, d))
        return r;
    if (!d->grabbing)
        return MV_RESULT_WRONG_STATE;
    if (int r = readFrame(*d, buffer, bufferSize, info))
        return r;
    // Keeps a steady beat but doesn't save up missed frames. With a 10 ms interval and a frame due
    // at 100, a read at 103 sets the next to 110; a read at 135 sets it to 135.
    d->nextFrame = std::max(d->nextFrame + std::chrono::milliseconds(d->frameIntervalMs), Clock::now());
    return MV_RESULT_OK;
}

int MV_CC_GetIntValue(void* handle, const char* feature, MvIntValue* value)
{
    if (!value)
        return MV_RESULT_INVALID_ARGUMENT;
    double v = 0;
    Feature f{};
    const int r = readFeature(handle, feature, FeatureKind::Int, v, &f);
    if (r == MV_RESULT_OK)
        *value = {static_cast<unsigned int>(v), static_cast<unsigned int>(f.min),
                  static_cast<unsigned int>(std::max(f.min, f.max)), 1};
    return r;
}

int MV_CC_GetEnumValue(void* handle, const char* feature, MvEnumValue* value)
{
    if (!value)
        return MV_RESULT_INVALID_ARGUMENT;
    double v = 0;
    const int r = readFeature(handle, feature, FeatureKind::Enum, v);
    if (r == MV_RESULT_OK)
        value->current = static_cast<unsigned int>(v);
    return r;
}

int MV_CC_SetIntValue(void* handle, const char* feature, unsigned int value)
{
    // The unsigned value becomes a double without loss, and the range is checked there.
    return writeFeature(handle, feature, FeatureKind::Int, value);
}

int MV_CC_SetEnumValue(void* handle, const char* feature, unsigned int value)
{
    return writeFeature(handle, feature, FeatureKind::Enum, value);
}

int MV_CC_SetFloatValue(void* handle, const char* feature, float value)
{
    return writeFeature(handle, feature, FeatureKind::Float, value);
}

int MV_CC_SetBoolValue(void* handle, const char* feature, bool value)
{
    return writeFeature(handle, feature, FeatureKind::Bool, value ? 1.0 : 0.0);
}

// ----- test configuration ---------------------------------------------------------------

namespace MvCameraSim {

// Detaches all devices, so indices start again at 0. Handles stay alive and count in
// liveHandleCount() until the client destroys them, and everAttached is kept because lists handed
// out still point into it.
void reset()
{
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.attached.clear();
    s.enumerationFails = false;
}

// Builds the device completely before taking the lock, as no other thread can see it until it is
// attached. Returns the index for the other test functions, which is good until reset().
int addDevice(const DeviceConfig& config)
{
    auto d = std::make_shared<Device>();
    d->info.transportLayerType = config.transport;
    d->info.currentIp = config.transport == MV_TRANSPORT_GIGE ? config.ip : 0;
    copyText(d->info.manufacturerName, config.manufacturer);
    copyText(d->info.modelName, config.model);
    copyText(d->info.serialNumber, config.serial);
    copyText(d->info.userDefinedName, config.userName);
    // A size below 1 becomes 1, so there is at least one scene pixel.
    d->sensorWidth = std::max(1, config.sensorWidth);
    d->sensorHeight = std::max(1, config.sensorHeight);
    d->frameIntervalMs = std::max(0, config.frameIntervalMs);
    d->softwareTrigger = config.softwareTrigger;
    d->scene.resize(static_cast<std::size_t>(d->sensorWidth) * d->sensorHeight * 3);
    for (int y = 0; y < d->sensorHeight; ++y) {
        for (int x = 0; x < d->sensorWidth; ++x) {
            std::uint8_t* p = &d->scene[(static_cast<std::size_t>(y) * d->sensorWidth + x) * 3];
            // The default scene is a set of ramps: blue grows to the right, green downwards and
            // red along the diagonal, so a flipped, shifted or colour-swapped picture shows. On a
            // 256-pixel-wide sensor blue equals x. The lower limit of 1 avoids a division by zero
            // on a single column or row.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, d->sensorWidth - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, d->sensorHeight - 1));
            p[2] =
                static_cast<std::uint8_t>((x + y) * 255 / std::max(1, d->sensorWidth + d->sensorHeight - 2));
        }
    }
    // The features must use the corrected size, the one the scene was made with.
    DeviceConfig sized = config;
    sized.sensorWidth = d->sensorWidth;
    sized.sensorHeight = d->sensorHeight;
    addStandardFeatures(*d, sized);

    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.attached.push_back(d);
    s.everAttached.push_back(d);
    return static_cast<int>(s.attached.size()) - 1;
}

int deviceCount()
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    return static_cast<int>(sim().attached.size());
}

// Takes only a picture of exactly the sensor's size, three bytes a pixel; otherwise it returns
// false and the old scene stays. Frames already triggered keep the scene they were taken with.
bool setScene(int device, int width, int height, const std::vector<std::uint8_t>& bgr)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = attachedDevice(device);
    if (!d || width != d->sensorWidth || height != d->sensorHeight ||
        bgr.size() != static_cast<std::size_t>(width) * height * 3)
        return false;
    d->scene = bgr;
    return true;
}

// Leaves bgr as it was when the device or the position doesn't exist, so a caller should set it
// beforehand.
void scenePixel(int device, int x, int y, std::uint8_t bgr[3])
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = attachedDevice(device);
    if (!d || x < 0 || y < 0 || x >= d->sensorWidth || y >= d->sensorHeight)
        return;
    std::memcpy(bgr, &d->scene[(static_cast<std::size_t>(y) * d->sensorWidth + x) * 3], 3);
}

bool trigger(int device)
{
    Sim& s = sim();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        Device* d = attachedDevice(device);
        if (!d || !d->softwareTrigger)
            return false;
        // Queues a copy, so a later setScene() doesn't change this frame. Grabbing isn't required:
        // a scene queued before the start is delivered after it.
        d->triggeredScenes.push_back(d->scene);
    }
    // Sent after the lock is released, so a woken reader can take it straight away. All readers
    // are woken because they share one condition variable, and each tests its own device.
    s.triggered.notify_all();
    return true;
}

// Holds for every enumeration until it is switched off or reset() is called.
void setEnumerationFails(bool fails)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    sim().enumerationFails = fails;
}

// Affects later opens only; a handle that already has the device open keeps it.
void setOpenRefused(int device, bool refused)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    if (Device* d = attachedDevice(device))
        d->openRefused = refused;
}

void setListedAsNull(int device, bool null)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    if (Device* d = attachedDevice(device))
        d->listedAsNull = null;
}

// Replaces the number still pending and doesn't add to it; 0 or less cancels the rest.
void injectTimeouts(int device, int count)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    if (Device* d = attachedDevice(device))
        d->pendingTimeouts = std::max(0, count);
}

// Limited to what the 16-bit fields of the frame info can hold. Setting either number to 0 brings
// back the true size.
void setReportedFrameSize(int device, int width, int height)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    if (Device* d = attachedDevice(device)) {
        d->reportedWidth = std::clamp(width, 0, 65535);
        d->reportedHeight = std::clamp(height, 0, 65535);
    }
}

// Makes the device act like a model without this feature: reads and writes return
// MV_RESULT_NOT_FOUND.
void removeFeature(int device, const std::string& name)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    if (Device* d = attachedDevice(device))
        d->features.erase(name);
}

// Returns a copy, which stays valid while the client goes on writing; an unknown device gives an
// empty list.
std::vector<FeatureWrite> featureWrites(int device)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = attachedDevice(device);
    return d ? d->writes : std::vector<FeatureWrite>();
}

void clearFeatureWrites(int device)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    if (Device* d = attachedDevice(device))
        d->writes.clear();
}

bool hasFeature(int device, const std::string& name)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = attachedDevice(device);
    return d && d->features.count(name);
}

// Works without an open handle. The result is 0 for a missing device or feature too; hasFeature()
// tells these from a stored 0.
double featureValue(int device, const std::string& name)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = attachedDevice(device);
    if (!d)
        return 0.0;
    if (name == "PayloadSize")
        return static_cast<double>(frameBytes(pixelFormat(*d), frameWidth(*d), frameHeight(*d)));
    return currentValue(*d, name);
}

bool isOpen(int device)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = attachedDevice(device);
    return d && d->owner;
}

bool isGrabbing(int device)
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    Device* d = attachedDevice(device);
    return d && d->grabbing;
}

// Counts the handles of all devices, detached ones included, so a test can check that the client
// destroyed each one it created.
int liveHandleCount()
{
    std::lock_guard<std::mutex> lock(sim().mutex);
    return static_cast<int>(sim().handles.size());
}

// Rounds the bits of the whole frame up to bytes, without padding the rows. Five pixels of 12 bits
// are 60 bits, and (60 + 7) / 8 gives 8 bytes. It takes no lock, as it is also called with the
// mutex held.
std::size_t frameBytes(unsigned int pixelType, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    return (pixels * static_cast<std::size_t>(bitsPerPixel(pixelType)) + 7) / 8;
}

}  // namespace MvCameraSim
