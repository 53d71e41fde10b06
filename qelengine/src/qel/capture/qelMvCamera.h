#pragma once
// One machine-vision camera of the camera SDK: the device list, and the handle of the
// device opened from it. Feature calls may come from another thread while frames are read;
// the SDK serialises them, so the wrapper has no lock of its own.
#include "MvCameraSdk.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QVD {

class qelMvCamera
{
public:
    qelMvCamera();
    qelMvCamera(const qelMvCamera&) = delete;
    qelMvCamera& operator=(const qelMvCamera&) = delete;
    // Stops grabbing, closes the device and frees the handle.
    ~qelMvCamera();

    // Lists the GigE and USB3 devices and names them; false when the SDK fails or finds none.
    bool enumerateDevices();
    const std::vector<std::pair<int, std::string>>& getDeviceNames() const { return m_names; }

    // Opens the device at the index of the last enumeration for this process alone. Says why
    // on the standard error when it cannot.
    bool openDevice(int index);
    // False when no device is open.
    bool closeDevice();
    bool isOpened() const { return m_opened; }
    // The entry of the opened device.
    const MvDeviceInfo& getDeviceInfo() const { return m_deviceInfo; }

    void startGrabbing();
    void stopGrabbing();
    bool isGrabbing() const { return m_grabbing; }
    // One frame into the buffer; false unless open, grabbing and delivered in time.
    bool getOneFrame(unsigned char* buffer, unsigned int size, MvFrameInfo* info,
                     unsigned int timeoutMilliseconds);

    // Features by name. False for a missing name or value, or when the camera refuses.
    bool getIntValue(const char* name, unsigned int* value);
    bool getEnumValue(const char* name, unsigned int* value);
    bool setIntValue(const char* name, unsigned int value);
    bool setEnumValue(const char* name, unsigned int value);
    bool setFloatValue(const char* name, float value);
    bool setBoolValue(const char* name, bool value);

    // Trigger off, continuous acquisition, fixed exposure, gain and white balance; each
    // feature the camera lacks is skipped.
    void setDefaultParameters();

private:
    struct HandleHolder
    {
        void* handle = nullptr;
        MvDeviceInfo device{};  // the entry the handle was made for
    };

    bool hasHandle() const { return m_handle && m_handle->handle; }
    void destroyHandle();

    std::unique_ptr<HandleHolder> m_handle;
    MvDeviceInfo m_deviceInfo{};
    MvDeviceInfoList m_deviceList{};
    std::vector<std::pair<int, std::string>> m_names;
    bool m_opened = false;
    bool m_grabbing = false;
};

}  // namespace QVD
