#pragma once
// Listing of the capture devices that qelCameraThreadOpenCV opens by index.
#include "qelDeviceEnumerator.h"

#include <string>
#include <utility>
#include <vector>

namespace QVD {

// Counts the video input devices, prints the list on the standard output and records the
// names of the first 20 in a process-wide table. 0 without printing when the system has
// no device listing.
int enumerateCaptureDevices(const qelDeviceEnumerator& enumerator = qelDeviceEnumerator::getSystem());

// One (index, name) pair per counted device in enumeration order; devices past the 20th,
// and devices whose name could not be read, have an empty name.
std::vector<std::pair<int, std::string>> listCaptureDevices(
    const qelDeviceEnumerator& enumerator = qelDeviceEnumerator::getSystem());

}  // namespace QVD
