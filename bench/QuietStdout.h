#pragma once
// While it lives, the standard output goes nowhere: the unwrappers and readers report their
// progress there, which would break up the benchmarks' tables.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class QuietStdout
{
public:
    QuietStdout() : saved(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved;
};
