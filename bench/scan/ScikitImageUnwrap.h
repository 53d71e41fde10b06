#pragma once
// scikit-image's unwrap_phase as a benchmark peer: skimage_unwrap.py run through python3
// (QEL_PYTHON, default /usr/bin/python3, which has Debian's python3-skimage), without a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

// Unwraps the raw float32 map (radians) in input, rows x cols, repeats times and writes the
// last result to output; mask, when given, is a raw byte map (0 = no phase). Returns the
// best time of one call in milliseconds, or a negative value when the peer cannot run.
inline double runScikitImageUnwrap(const std::string& script, const std::string& input, int rows, int cols,
                                   int repeats, const std::string& output, const std::string& mask = "")
{
    const char* python = std::getenv("QEL_PYTHON");
    const std::string interpreter = python && *python ? python : "/usr/bin/python3";
    const std::string timeFile = output + ".time";
    std::vector<std::string> args = {
        interpreter, script, input, std::to_string(rows), std::to_string(cols), std::to_string(repeats),
        output};
    if (!mask.empty())
        args.push_back(mask);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, timeFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, interpreter.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1.0;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    double seconds = -1.0;
    std::ifstream(timeFile) >> seconds;
    return seconds * 1000.0;
}
