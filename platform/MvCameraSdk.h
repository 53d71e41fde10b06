#pragma once
// Machine-vision camera SDK (GigE Vision and USB3 Vision cameras) as this program uses it:
// device enumeration, exclusive opening, streaming, one-frame reads and GenICam-style
// features by name. This build simulates the cameras in-process: no camera is attached
// until a test describes one through MvCameraSim below.
//
// Every MV_CC_* function returns MV_RESULT_OK (0) on success and another MvResult on failure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum MvResult : int
{
    MV_RESULT_OK = 0,
    MV_RESULT_INVALID_HANDLE,
    MV_RESULT_INVALID_ARGUMENT,
    MV_RESULT_NOT_FOUND,      // no such device or feature
    MV_RESULT_ACCESS_DENIED,  // device busy, or open refused
    MV_RESULT_WRONG_STATE,    // not open, not grabbing, or already so
    MV_RESULT_OUT_OF_RANGE,   // value outside the feature's range or enumeration
    MV_RESULT_READ_ONLY,      // feature not writable (now)
    MV_RESULT_TYPE_MISMATCH,  // feature read or written through the wrong kind
    MV_RESULT_TIMEOUT,        // no frame within the time-out
    MV_RESULT_BUFFER_TOO_SMALL,
    MV_RESULT_FAILED,  // any other device failure
};

// Transport layers, also the bits of the enumeration mask.
constexpr unsigned int MV_TRANSPORT_GIGE = 1;
constexpr unsigned int MV_TRANSPORT_USB3 = 4;

// Access mode of MV_CC_OpenDevice: this process alone.
constexpr unsigned int MV_ACCESS_EXCLUSIVE = 1;

constexpr unsigned int MV_MAX_DEVICES = 256;
constexpr std::size_t MV_INFO_TEXT_SIZE = 64;

// GigE Vision pixel format numbers of the formats the cameras deliver.
enum MvPixelType : unsigned int
{
    MV_PIXEL_MONO8 = 0x01080001,
    MV_PIXEL_MONO8_SIGNED = 0x01080002,
    MV_PIXEL_BAYER_GR8 = 0x01080008,
    MV_PIXEL_BAYER_RG8 = 0x01080009,
    MV_PIXEL_BAYER_GB8 = 0x0108000A,
    MV_PIXEL_BAYER_BG8 = 0x0108000B,
    MV_PIXEL_MONO12_PACKED = 0x010C0006,  // 1.5 bytes a pixel
    MV_PIXEL_MONO10 = 0x01100003,
    MV_PIXEL_MONO12 = 0x01100005,
    MV_PIXEL_MONO16 = 0x01100007,
    MV_PIXEL_BAYER_GR10 = 0x0110000C,
    MV_PIXEL_BAYER_RG10 = 0x0110000D,
    MV_PIXEL_BAYER_GB10 = 0x0110000E,
    MV_PIXEL_BAYER_BG10 = 0x0110000F,
    MV_PIXEL_BAYER_GR12 = 0x01100010,
    MV_PIXEL_BAYER_RG12 = 0x01100011,
    MV_PIXEL_BAYER_GB12 = 0x01100012,
    MV_PIXEL_BAYER_BG12 = 0x01100013,
    MV_PIXEL_MONO14 = 0x01100025,
    MV_PIXEL_BAYER_GR16 = 0x0110002E,
    MV_PIXEL_BAYER_RG16 = 0x0110002F,
    MV_PIXEL_BAYER_GB16 = 0x01100030,
    MV_PIXEL_BAYER_BG16 = 0x01100031,
    MV_PIXEL_RGB8 = 0x02180014,
    MV_PIXEL_BGR8 = 0x02180015,
    MV_PIXEL_YUV444_UYV8 = 0x02180020,  // U, Y, V
    MV_PIXEL_RGB8_PLANAR = 0x02180021,  // the red plane, the green plane, the blue plane
    MV_PIXEL_YCBCR8_CBYCR = 0x0218003A,
    MV_PIXEL_YCBCR601_8_CBYCR = 0x0218003D,
    MV_PIXEL_YCBCR709_8_CBYCR = 0x02180040,
    MV_PIXEL_RGBA8 = 0x02200016,
    MV_PIXEL_BGRA8 = 0x02200017,
    // Two further formats of four bytes a pixel, laid out here like RGBA8.
    MV_PIXEL_PACKED32_A = 0x0220001C,
    MV_PIXEL_PACKED32_B = 0x0220001D,
    MV_PIXEL_RGB8_CUSTOM = 0x80180001,
};

// One attached device. Texts are zero-terminated within their arrays.
struct MvDeviceInfo
{
    unsigned int transportLayerType;  // MV_TRANSPORT_*
    std::uint32_t currentIp;          // GigE only; most significant byte first when printed
    char manufacturerName[MV_INFO_TEXT_SIZE];
    char modelName[MV_INFO_TEXT_SIZE];
    char serialNumber[MV_INFO_TEXT_SIZE];
    char userDefinedName[MV_INFO_TEXT_SIZE];
};

// Filled by MV_CC_EnumDevices. Entries stay valid for the life of the process.
struct MvDeviceInfoList
{
    unsigned int deviceCount;
    MvDeviceInfo* devices[MV_MAX_DEVICES];
};

struct MvFrameInfo
{
    std::uint16_t width;
    std::uint16_t height;
    unsigned int pixelType;
    unsigned int frameNumber;
    unsigned int frameLength;  // bytes written into the caller's buffer
};

struct MvIntValue
{
    unsigned int current;
    unsigned int min;
    unsigned int max;
    unsigned int increment;
};

struct MvEnumValue
{
    unsigned int current;
};

int MV_CC_EnumDevices(unsigned int transportLayerMask, MvDeviceInfoList* list);
int MV_CC_CreateHandle(void** handle, const MvDeviceInfo* device);
int MV_CC_DestroyHandle(void* handle);
int MV_CC_OpenDevice(void* handle, unsigned int accessMode, unsigned short switchoverKey);
int MV_CC_CloseDevice(void* handle);
int MV_CC_StartGrabbing(void* handle);
int MV_CC_StopGrabbing(void* handle);
// Copies the next frame into the buffer; MV_RESULT_BUFFER_TOO_SMALL when it does not fit.
int MV_CC_GetOneFrameTimeout(void* handle, unsigned char* buffer, unsigned int bufferSize, MvFrameInfo* info,
                             unsigned int timeoutMilliseconds);
int MV_CC_GetIntValue(void* handle, const char* feature, MvIntValue* value);
int MV_CC_GetEnumValue(void* handle, const char* feature, MvEnumValue* value);
int MV_CC_SetIntValue(void* handle, const char* feature, unsigned int value);
int MV_CC_SetEnumValue(void* handle, const char* feature, unsigned int value);
int MV_CC_SetFloatValue(void* handle, const char* feature, float value);
int MV_CC_SetBoolValue(void* handle, const char* feature, bool value);

// The simulated cameras behind the functions above, configured by tests.
//
// A device has a sensor of WidthMax x HeightMax pixels that looks at a BGR scene (a colour
// gradient unless a test sets one); each frame is the Width x Height window of the scene at
// (OffsetX, OffsetY), encoded in the current PixelFormat. Width, Height, the offsets and the
// pixel format are locked while grabbing, and Width + OffsetX never exceeds WidthMax (the
// same for the height). Devices keep their feature values across close and open, like a
// powered camera. Frames come every frameIntervalMs after grabbing starts, or, for a device
// on software trigger, one for every trigger() call, showing the scene as it was then.
namespace MvCameraSim {

struct DeviceConfig
{
    unsigned int transport = MV_TRANSPORT_USB3;
    std::uint32_t ip = 0;
    std::string manufacturer = "Sim";
    std::string model = "MV-SIM";
    std::string serial = "00000000";
    std::string userName;
    int sensorWidth = 640;
    int sensorHeight = 480;
    unsigned int pixelFormat = MV_PIXEL_MONO8;
    int frameIntervalMs = 10;
    bool softwareTrigger = false;
};

enum class FeatureKind
{
    Int,
    Enum,
    Float,
    Bool
};

// One MV_CC_Set*Value call, in call order, with its result.
struct FeatureWrite
{
    std::string name;
    FeatureKind kind;
    double value;  // bools as 0 and 1
    int result;
};

// Detaches every device and clears every injected fault. Handles made before stay valid
// and refer to detached devices.
void reset();
// Attaches a device after the others; returns its enumeration index.
int addDevice(const DeviceConfig& config);
int deviceCount();

// A BGR scene of three bytes a pixel, row after row, of the sensor's size.
bool setScene(int device, int width, int height, const std::vector<std::uint8_t>& bgr);
// The BGR pixel of the scene the sensor sees at (x, y).
void scenePixel(int device, int x, int y, std::uint8_t bgr[3]);
// Releases one frame of a device on software trigger, as the camera's trigger command does.
// False for a device that is not attached or not on software trigger.
bool trigger(int device);

// Faults.
void setEnumerationFails(bool fails);
// The device refuses MV_CC_OpenDevice, as one opened by another program does.
void setOpenRefused(int device, bool refused);
// The device's entry in the enumerated list is null.
void setListedAsNull(int device, bool null);
// The next `count` frame reads wait their whole time-out and fail.
void injectTimeouts(int device, int count);
// Frames report this size in their frame information but carry the data of the real size;
// the copy into the caller's buffer is cut at the buffer's end instead of failing. 0 x 0
// turns this off.
void setReportedFrameSize(int device, int width, int height);
// Features the camera does not have (a GigE camera has no "USBSpeedMode" from the start).
void removeFeature(int device, const std::string& name);

// Inspection.
std::vector<FeatureWrite> featureWrites(int device);
void clearFeatureWrites(int device);
bool hasFeature(int device, const std::string& name);
// The current value of a feature of any kind, as a double; 0 for a missing one.
double featureValue(int device, const std::string& name);
bool isOpen(int device);
bool isGrabbing(int device);
// Handles created and not destroyed, over all devices.
int liveHandleCount();
// Bytes a frame of this format and size takes; 0 for a format the cameras do not deliver.
std::size_t frameBytes(unsigned int pixelType, int width, int height);

}  // namespace MvCameraSim
