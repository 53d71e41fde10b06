/*
 * Puts each input in a file named after the process id and the extension, so fuzzers running side
 * by side keep apart and one process reuses one file per extension.
 */
#include "FuzzInput.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include <unistd.h>

namespace qelfuzz {

const std::string& writeInput(const std::uint8_t* data, std::size_t size, const std::string& extension)
{
    static std::map<std::string, std::string> paths;
    // Map nodes never move, so references returned earlier stay valid when another extension is
    // added.
    std::string& path = paths[extension];
    if (path.empty()) {
        const std::filesystem::path dir =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        path = (dir / ("qel_fuzz_" + std::to_string(getpid()) + "." + extension)).string();
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace qelfuzz
