#pragma once
// Runs work that third-party code does on outside bytes (a model importer, an
// image codec) in a child process of its own, so that a crash, an abort, an
// endless loop or a runaway allocation inside that code costs the file, not
// the program and its unsaved work. The child is a fork of this process: the
// work sees this process's memory as it was, and hands its result back as
// bytes through a pipe. It runs under a time limit, and under an
// address-space limit that counts from what this process has mapped already
// (so that it also holds under the sanitizers, which map terabytes up front).
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace QVD {

class qelIsolatedCall
{
public:
    enum class Outcome
    {
        Done,         // the work returned; its bytes are in output
        Failed,       // the work threw; what it said is in output
        OutOfMemory,  // an allocation beyond the address-space limit failed
        Crashed,      // the child ended by a signal, named in output
        TimedOut,     // the child was stopped at the time limit
        NotStarted,   // no pipe or no child; why is in output
    };

    struct Result
    {
        Outcome outcome = Outcome::NotStarted;
        std::string output;
    };

    // Runs work in a child that may run for seconds and map addressSpace bytes
    // beyond what this process has mapped now.
    static Result run(const std::function<std::string()>& work, int seconds, std::uint64_t addressSpace);

    // Bytes of address space this process, or the process `pid`, has mapped
    // (VmSize); 0 when unknown.
    static std::uint64_t getMappedBytes(pid_t pid = 0);

    // "1.5 GiB", "512 MiB": a limit as a user reads it.
    static std::string sizeText(std::uint64_t bytes);
};

}  // namespace QVD
