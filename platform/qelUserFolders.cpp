/*
 * Finds the user's documents and pictures folders. The home folder is settled first, then the
 * user-dirs file is parsed for the wanted key, and a fixed name under home serves when that yields
 * nothing. The chosen folder is created if needed, and an empty result means there is no usable
 * one.
 */
#include "qelUserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace QVD {

namespace {

std::string homeFolder()
{
    // An empty HOME counts as unset, and the password database is asked instead.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

std::string readUserDirsFile(const std::string& home)
{
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
        config = xdg;
    else if (!home.empty())
        config = std::filesystem::path(home) / ".config";
    else
        return {};
    std::ifstream file(config / "user-dirs.dirs");
    // A missing file leaves the text empty, which leads the caller to the fallback name.
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string userFolder(const std::string& key, const std::string& fallbackName)
{
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    std::string folder = qelUserFolders::parseUserDirs(readUserDirsFile(home), key, home);
    if (folder.empty())
        folder = (std::filesystem::path(home) / fallbackName).string();
    std::error_code error;
    // The error is not checked here because the test below decides: what counts is that the folder
    // exists afterwards.
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error) ? folder : std::string();
}

}  // namespace

std::string qelUserFolders::getDocumentsFolder()
{
    return userFolder("XDG_DOCUMENTS_DIR", "Documents");
}

std::string qelUserFolders::getPicturesFolder()
{
    return userFolder("XDG_PICTURES_DIR", "Pictures");
}

std::string qelUserFolders::parseUserDirs(const std::string& fileText, const std::string& key,
                                          const std::string& home)
{
    std::istringstream lines(fileText);
    std::string line;
    std::string found;
    // Shell syntax: the last assignment wins.
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // Including the "=" keeps a longer key that starts with this one from matching.
        if (line.compare(start, key.size() + 1, key + "=") != 0)
            continue;
        std::string value = line.substr(start + key.size() + 1);
        const std::size_t end = value.find_last_not_of(" \t\r");
        value = end == std::string::npos ? std::string() : value.substr(0, end + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        std::string unquoted;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            if (value[i] == '\\' && i + 2 < value.size())
                ++i;
            unquoted += value[i];
        }
        // With home /home/u, "$HOME/Docs" gives /home/u/Docs, while "$HOMEX" is no match. A value
        // that is neither form leaves an earlier assignment standing.
        if (unquoted.compare(0, 5, "$HOME") == 0 && (unquoted.size() == 5 || unquoted[5] == '/'))
            found = home + unquoted.substr(5);
        else if (!unquoted.empty() && unquoted[0] == '/')
            found = unquoted;
    }
    return found;
}

}  // namespace QVD
