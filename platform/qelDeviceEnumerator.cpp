/*
 * Builds the camera list afresh from the class folder at each call: entries are filtered to
 * numbered video nodes, put in numeric order, and each node's name file is then read. The shared
 * instance holds nothing but its folder path, set at construction.
 */
#include "qelDeviceEnumerator.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;

namespace QVD {

namespace {

// The N of "videoN", or -1 for any other entry (radio, vbi, sub-devices).
long videoNodeNumber(const std::string& entry)
{
    const std::string prefix = "video";
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const std::string digits = entry.substr(prefix.size());
    // At most nine digits keep the number within a 32-bit long, so the conversion below cannot
    // throw.
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return -1;
    return std::stol(digits);
}

std::optional<std::string> readName(const fs::path& file)
{
    std::ifstream in(file);
    std::string name;
    if (!in || !std::getline(in, name))
        return std::nullopt;
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    return name;
}

}  // namespace

const qelDeviceEnumerator& qelDeviceEnumerator::getSystem()
{
    static const qelV4L2DeviceEnumerator system;
    return system;
}

qelV4L2DeviceEnumerator::qelV4L2DeviceEnumerator(std::string classDir) : m_classDir(std::move(classDir)) {}

bool qelV4L2DeviceEnumerator::isAvailable() const
{
    std::error_code ec;
    return fs::is_directory(fs::path(m_classDir).parent_path(), ec);
}

std::vector<std::optional<std::string>> qelV4L2DeviceEnumerator::listVideoInputs() const
{
    std::vector<std::pair<long, fs::path>> nodes;
    std::error_code ec;
    // An error in opening or advancing the folder ends the loop without throwing, and entries
    // found so far are kept.
    for (fs::directory_iterator it(m_classDir, ec), end; !ec && it != end; it.increment(ec)) {
        const long n = videoNodeNumber(it->path().filename().string());
        if (n >= 0)
            nodes.emplace_back(n, it->path());
    }
    // Numeric order puts video2 before video10, which text order would not.
    std::sort(nodes.begin(), nodes.end());

    std::vector<std::optional<std::string>> names;
    names.reserve(nodes.size());
    // An unreadable name still takes its place, so later names do not move up.
    for (const auto& node : nodes)
        names.push_back(readName(node.second / "name"));
    return names;
}

}  // namespace QVD
