#pragma once
// Runs tests/support/ReadUnderLimit (its path is the build's QEL_READ_UNDER_LIMIT)
// on one file and tells what it said and how it ended.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qeltest {

struct LimitedRead
{
    // What came after "=> ": "read\n" or "refused: <reason>\n".
    std::string output;
    bool exited = false;
    int status = -1;
};

inline LimitedRead readUnderLimit(const std::string& program, const std::string& reader,
                                  const std::string& path, int mebibytes)
{
    LimitedRead r;
    const std::string command =
        program + " " + reader + " '" + path + "' " + std::to_string(mebibytes) + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[512];
    std::string all;
    while (std::fgets(buffer, sizeof buffer, pipe))
        all += buffer;
    const std::size_t result = all.rfind("\n=> ");
    r.output = result == std::string::npos ? all : all.substr(result + 4);
    const int status = pclose(pipe);
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace qeltest
