#pragma once
// Runs a peer program (a Python script of a benchmark) without a shell and sends its
// standard output to a file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

// The interpreter for Python peers: QEL_PYTHON when set, else fallback.
inline std::string peerPython(const std::string& fallback)
{
    const char* python = std::getenv("QEL_PYTHON");
    return python && *python ? python : fallback;
}

// args[0] is the program (searched on PATH without a slash). True when it ran and exited 0.
inline bool runPeerProcess(const std::vector<std::string>& args, const std::string& stdoutFile)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
