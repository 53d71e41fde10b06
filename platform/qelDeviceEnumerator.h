#pragma once
// Listing of the machine's video capture devices, behind an interface that tests replace.
#include <optional>
#include <string>
#include <vector>

namespace QVD {

class qelDeviceEnumerator
{
public:
    virtual ~qelDeviceEnumerator() = default;

    // False when the system offers no device listing at all.
    virtual bool isAvailable() const = 0;
    // The video input devices in the system's order; a device whose name cannot be read
    // has no name.
    virtual std::vector<std::optional<std::string>> listVideoInputs() const = 0;

    // The listing of this machine.
    static const qelDeviceEnumerator& getSystem();
};

// Video4Linux: the "videoN" entries of the class folder in the order of N, so that the
// position in the list is the index that opens /dev/videoN. Each is named by its "name" file.
class qelV4L2DeviceEnumerator : public qelDeviceEnumerator
{
public:
    explicit qelV4L2DeviceEnumerator(std::string classDir = "/sys/class/video4linux");

    // The class folder lives in sysfs; without its parent there is nothing to ask. A missing
    // class folder itself only means that no video device was ever registered.
    bool isAvailable() const override;
    std::vector<std::optional<std::string>> listVideoInputs() const override;

private:
    std::string m_classDir;
};

}  // namespace QVD
