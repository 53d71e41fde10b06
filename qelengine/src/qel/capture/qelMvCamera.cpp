/*
 * Drives one industrial camera through the MV_CC_* functions of its SDK. enumerateDevices() fills
 * the device list, openDevice() takes an index into it, and frames can be fetched between
 * startGrabbing() and stopGrabbing(). Closing keeps the handle for a later open; it is destroyed
 * when an open fails, when another device is chosen or when the object ends. m_opened and
 * m_grabbing record how far that sequence has come, and the methods test them before calling the
 * SDK.
 */
#include "qel/capture/qelMvCamera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace QVD {

namespace {

// The SDK's texts need not be terminated inside their arrays.
std::string text(const char (&field)[MV_INFO_TEXT_SIZE])
{
    return std::string(field, strnlen(field, MV_INFO_TEXT_SIZE));
}

// Leaves out the user-defined name and the network address, which can change while the device
// remains the same.
bool sameDevice(const MvDeviceInfo& a, const MvDeviceInfo& b)
{
    return a.transportLayerType == b.transportLayerType && text(a.serialNumber) == text(b.serialNumber) &&
           text(a.modelName) == text(b.modelName) && text(a.manufacturerName) == text(b.manufacturerName);
}

std::string identity(const MvDeviceInfo& device)
{
    return text(device.manufacturerName) + " " + text(device.modelName) + " (" + text(device.serialNumber) +
           ")";
}

}  // namespace

qelMvCamera::qelMvCamera() = default;

qelMvCamera::~qelMvCamera()
{
    // Teardown runs against the order of setup: grabbing ends, the device is closed, and only then
    // is its handle destroyed.
    stopGrabbing();
    if (hasHandle()) {
        if (m_opened)
            MV_CC_CloseDevice(m_handle->handle);
        destroyHandle();
    }
    m_names.clear();
}

bool qelMvCamera::enumerateDevices()
{
    m_names.clear();
    // Cleared so that entries of an earlier search cannot be opened after one that finds nothing.
    std::memset(&m_deviceList, 0, sizeof(m_deviceList));
    if (MV_CC_EnumDevices(MV_TRANSPORT_GIGE | MV_TRANSPORT_USB3, &m_deviceList) != MV_RESULT_OK ||
        m_deviceList.deviceCount == 0)
        return false;

    // The reported count is limited to the size of the pointer array before it is used as a loop
    // bound.
    const unsigned int count = std::min(m_deviceList.deviceCount, MV_MAX_DEVICES);
    for (unsigned int i = 0; i < count; ++i) {
        const MvDeviceInfo* device = m_deviceList.devices[i];
        if (!device)
            continue;
        // The position in the device list is stored with the name because openDevice() expects it.
        // Skipped entries make it differ from the position in m_names.
        const int index = static_cast<int>(i);
        const std::string userName = text(device->userDefinedName);
        char name[256];
        if (device->transportLayerType == MV_TRANSPORT_GIGE) {
            if (!userName.empty()) {
                m_names.emplace_back(index, userName + " " + text(device->serialNumber));
                continue;
            }
            const std::uint32_t ip = device->currentIp;
            // The address is printed from the highest byte down, and snprintf() cuts a text that
            // would not fit the buffer.
            std::snprintf(name, sizeof(name), "[%d]GigE: %s [%d.%d.%d.%d]", index, identity(*device).c_str(),
                          int((ip >> 24) & 0xFF), int((ip >> 16) & 0xFF), int((ip >> 8) & 0xFF),
                          int(ip & 0xFF));
            m_names.emplace_back(index, name);
        } else if (device->transportLayerType == MV_TRANSPORT_USB3) {
            if (!userName.empty()) {
                m_names.emplace_back(index, userName + " " + text(device->serialNumber));
                continue;
            }
            std::snprintf(name, sizeof(name), "[%d]UsbV3: %s", index, identity(*device).c_str());
            m_names.emplace_back(index, name);
        }
    }
    return true;
}

bool qelMvCamera::openDevice(int index)
{
    if (m_opened) {
        std::cerr << "Device has already been opened!" << std::endl;
        return false;
    }
    if (m_deviceList.deviceCount == 0) {
        std::cerr << "Device does not exist!" << std::endl;
        return false;
    }
    if (index < 0 || static_cast<unsigned int>(index) >= m_deviceList.deviceCount ||
        static_cast<unsigned int>(index) >= MV_MAX_DEVICES) {
        std::cerr << "Invalid device index!" << std::endl;
        return false;
    }
    const MvDeviceInfo* device = m_deviceList.devices[index];
    if (!device) {
        std::cerr << "Device does not exist!" << std::endl;
        return false;
    }

    // A handle kept from an earlier open belongs to the device it was made for, which need
    // not be the one at this index any more.
    if (hasHandle() && !sameDevice(m_handle->device, *device))
        destroyHandle();
    bool opened = false;
    if (!hasHandle()) {
        // The holder moves into m_handle only after the SDK has created the handle, so a failure
        // leaves none behind. The device record is copied for the sameDevice() test of a later
        // open.
        auto holder = std::make_unique<HandleHolder>();
        if (MV_CC_CreateHandle(&holder->handle, device) == MV_RESULT_OK) {
            holder->device = *device;
            m_handle = std::move(holder);
        }
    }
    if (hasHandle()) {
        opened = MV_CC_OpenDevice(m_handle->handle, MV_ACCESS_EXCLUSIVE, 0) == MV_RESULT_OK;
        // A handle that could not be opened is dropped, so the next attempt starts with a new one.
        if (!opened)
            destroyHandle();
    }
    if (!opened) {
        std::cerr << "Couldn't open the camera device!" << std::endl;
        return false;
    }
    m_opened = true;
    // Copied because the next enumerateDevices() clears the list this pointer came from.
    m_deviceInfo = *device;
    return true;
}

bool qelMvCamera::closeDevice()
{
    if (!m_opened || !hasHandle())
        return false;
    MV_CC_CloseDevice(m_handle->handle);
    m_opened = false;
    // Left set, this flag would make startGrabbing() do nothing after the device is opened again.
    m_grabbing = false;
    return true;
}

void qelMvCamera::startGrabbing()
{
    // The flag follows the SDK's answer, so a failed start can simply be tried again.
    if (m_opened && hasHandle() && !m_grabbing && MV_CC_StartGrabbing(m_handle->handle) == MV_RESULT_OK)
        m_grabbing = true;
}

void qelMvCamera::stopGrabbing()
{
    if (m_opened && hasHandle() && m_grabbing && MV_CC_StopGrabbing(m_handle->handle) == MV_RESULT_OK)
        m_grabbing = false;
}

bool qelMvCamera::getOneFrame(unsigned char* buffer, unsigned int size, MvFrameInfo* info,
                              unsigned int timeoutMilliseconds)
{
    // The tests run from left to right, so the SDK is not called without an open, grabbing device.
    // A timeout and any other SDK error both give false.
    return m_opened && hasHandle() && m_grabbing &&
           MV_CC_GetOneFrameTimeout(m_handle->handle, buffer, size, info, timeoutMilliseconds) ==
               MV_RESULT_OK;
}

bool qelMvCamera::getIntValue(const char* name, unsigned int* value)
{
    if (!name || !value || !hasHandle())
        return false;
    // The SDK fills a local record, so the caller's value stays as it was when the read fails.
    MvIntValue record{};
    if (MV_CC_GetIntValue(m_handle->handle, name, &record) != MV_RESULT_OK)
        return false;
    *value = record.current;
    return true;
}

bool qelMvCamera::getEnumValue(const char* name, unsigned int* value)
{
    if (!name || !value || !hasHandle())
        return false;
    MvEnumValue record{};
    if (MV_CC_GetEnumValue(m_handle->handle, name, &record) != MV_RESULT_OK)
        return false;
    *value = record.current;
    return true;
}

bool qelMvCamera::setIntValue(const char* name, unsigned int value)
{
    return name && hasHandle() && MV_CC_SetIntValue(m_handle->handle, name, value) == MV_RESULT_OK;
}

bool qelMvCamera::setEnumValue(const char* name, unsigned int value)
{
    return name && hasHandle() && MV_CC_SetEnumValue(m_handle->handle, name, value) == MV_RESULT_OK;
}

bool qelMvCamera::setFloatValue(const char* name, float value)
{
    return name && hasHandle() && MV_CC_SetFloatValue(m_handle->handle, name, value) == MV_RESULT_OK;
}

bool qelMvCamera::setBoolValue(const char* name, bool value)
{
    return name && hasHandle() && MV_CC_SetBoolValue(m_handle->handle, name, value) == MV_RESULT_OK;
}

// Writes a fixed starting configuration to an open device. The results are ignored, so a feature
// that a model lacks or refuses does not stop the remaining ones. The automatic modes for
// exposure, gain and sharpness are written ahead of the values they govern, because a camera may
// refuse a manual value while its automatic mode is on.
void qelMvCamera::setDefaultParameters()
{
    if (!m_opened || !hasHandle())
        return;
    setEnumValue("USBSpeedMode", 8);
    setEnumValue("TriggerMode", 0);
    setEnumValue("AcquisitionMode", 2);
    setBoolValue("AcquisitionFrameRateEnable", false);
    setFloatValue("AcquisitionFrameRate", 60.0f);
    setEnumValue("ExposureAuto", 0);
    setFloatValue("ExposureTime", 50000.0f);
    setEnumValue("GainAuto", 0);
    setFloatValue("Gain", 0.0f);
    setEnumValue("SharpnessAuto", 0);
    setBoolValue("SharpnessEnable", true);
    setIntValue("Sharpness", 0);
    setBoolValue("GammaEnable", false);
    setFloatValue("Gamma", 1.0f);
    setBoolValue("DigitalShiftEnable", false);
    setBoolValue("BlackLevelEnable", true);
    setEnumValue("BalanceWhiteAuto", 0);
}

// Needs an existing holder, which its callers establish with hasHandle(). The SDK call comes first
// because the holder carries the handle it needs.
void qelMvCamera::destroyHandle()
{
    MV_CC_DestroyHandle(m_handle->handle);
    m_handle.reset();
}

}  // namespace QVD
