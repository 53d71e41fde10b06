#pragma once
// What the application asks of a connected camera beyond its lifecycle.
namespace QVD {

class qelCameraAbstract
{
public:
    virtual ~qelCameraAbstract() = default;
    // The device driver's own settings dialog, where the device has one.
    virtual void showSettingsDialog() = 0;
};

}  // namespace QVD
