#include "qel/capture/qelSnapshotPath.h"

#include "qelUserFolders.h"

#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>

namespace QVD {

namespace {

// More snapshots than a person takes in one second.
const int kMaxNumber = 10000;

}  // namespace

std::string getCurrentDateTimeString(const std::string& format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    char text[256];
    const std::size_t length = std::strftime(text, sizeof(text), format.c_str(), &local);
    return std::string(text, length);
}

std::string getSnapshotFilePath()
{
    const std::string pictures = qelUserFolders::getPicturesFolder();
    if (pictures.empty())
        return {};
    // Spelled out: "%X" follows the locale, which may use a 12-hour clock and a day period.
    const std::string stamp = getCurrentDateTimeString("%Y-%m-%d %H-%M-%S");

    // A snapshot is written with the next frame, so the file of the previous request may not
    // exist yet: the names handed out in this second are remembered.
    static std::mutex mutex;
    static std::string issuedStamp;
    static std::set<std::string> issued;
    std::lock_guard<std::mutex> lock(mutex);
    if (stamp != issuedStamp) {
        issuedStamp = stamp;
        issued.clear();
    }
    const std::filesystem::path folder(pictures);
    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::string suffix = number == 1 ? std::string() : " (" + std::to_string(number) + ")";
        const std::string path = (folder / ("Photo " + stamp + suffix + ".jpg")).string();
        std::error_code error;
        if (issued.count(path) == 0 && !std::filesystem::exists(path, error)) {
            issued.insert(path);
            return path;
        }
    }
    return {};
}

}  // namespace QVD
