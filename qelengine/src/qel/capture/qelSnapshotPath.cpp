#include "qel/capture/qelSnapshotPath.h"

#include "qel/util/qelStringUtil.h"
#include "qelUserFolders.h"

#include <ctime>
#include <filesystem>

namespace QVD {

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
    const std::string stamp =
        qelStringUtil::replaceSubString(":", "-", getCurrentDateTimeString("%Y-%m-%d %X"));
    return (std::filesystem::path(pictures) / ("Photo " + stamp + ".jpg")).string();
}

}  // namespace QVD
