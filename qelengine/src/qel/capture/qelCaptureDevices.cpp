/*
 * Lists the video inputs of a qelDeviceEnumerator and keeps the first 20 names in one table shared
 * by the whole process. listCaptureDevices() runs enumerateCaptureDevices() for the count and then
 * reads the names back from the table. Each of them locks the table for itself; the mutex is not
 * recursive, so it must not be held across that call.
 */
#include "qel/capture/qelCaptureDevices.h"

#include <array>
#include <iostream>
#include <mutex>

namespace QVD {

namespace {

const int kTableEntries = 20;
const std::size_t kMaxNameLength = 253;  // characters

struct NameTable
{
    std::mutex mutex;
    std::array<std::string, kTableEntries> names;
};

// Built on first use, which C++ guarantees to happen once even with several threads.
NameTable& nameTable()
{
    static NameTable table;
    return table;
}

// Names stay UTF-8, the text encoding of this system, cut after 253 characters (never
// inside one).
std::string cutName(const std::string& name)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter adds
        // one. The first byte of the 254th character ends the loop, and the cut falls just before
        // it.
        const bool continuation = (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80;
        if (!continuation && ++characters > kMaxNameLength)
            return name.substr(0, i);
    }
    return name;
}

}  // namespace

int enumerateCaptureDevices(const qelDeviceEnumerator& enumerator)
{
    if (!enumerator.isAvailable())
        return 0;

    const auto devices = enumerator.listVideoInputs();
    int count = 0;
    NameTable& table = nameTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!devices.empty()) {
        std::cout << "Looking For Capture Devices..." << std::endl;
        for (const auto& name : devices) {
            std::string kept;
            if (name) {
                kept = cutName(*name);
                std::cout << "Device: Id [" << count << "] Name [" << kept << "]" << std::endl;
            }
            // An unnamed device must not show the name left by an earlier listing.
            if (count < kTableEntries)
                table.names[count] = kept;
            ++count;
        }
    }
    std::cout << "Device(s) found\n\n" << count << std::endl;
    return count;
}

std::vector<std::pair<int, std::string>> listCaptureDevices(const qelDeviceEnumerator& enumerator)
{
    const int count = enumerateCaptureDevices(enumerator);
    std::vector<std::pair<int, std::string>> devices;
    devices.reserve(count);
    NameTable& table = nameTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The count may exceed the table, so the index is checked before each read.
    for (int i = 0; i < count; ++i)
        devices.emplace_back(i, i < kTableEntries ? table.names[i] : std::string());
    return devices;
}

}  // namespace QVD
