#pragma once
// A process of its own that does one kind of work on request, for third-party
// code that must not take the program down with it (image codecs): like
// qelIsolatedCall, but started once and kept, since forking a program that
// holds large meshes costs tens of milliseconds each time. Each request runs
// under a time limit and an address-space limit set for it; a request that
// crashes the process, overruns its time or its memory ends it, and the next
// request starts a new one. Requests may come from any thread, one at a time.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "qel/util/qelIsolatedCall.h"

namespace QVD {

class qelIsolatedWorker
{
public:
    // Turns a request into an answer in the worker process, which may keep
    // temporary files in the folder it is given (removed with the worker).
    using Work = std::function<std::string(std::string_view request, const std::string& tempFolder)>;

    // `work` runs in a fork of this process, so what it captures must outlive the worker.
    explicit qelIsolatedWorker(Work work);
    // Ends the worker process.
    ~qelIsolatedWorker();
    qelIsolatedWorker(const qelIsolatedWorker&) = delete;
    qelIsolatedWorker& operator=(const qelIsolatedWorker&) = delete;

    // The work's answer to `request`, or how the worker failed on it.
    qelIsolatedCall::Result call(std::string_view request, int seconds, std::uint64_t addressSpace);

    // The worker's process id; 0 while none runs.
    pid_t getPid() const { return m_pid; }

private:
    bool start(std::string& why);
    // Ends the worker and how it ended: empty after a normal exit, else the signal's name.
    std::string stop(bool kill);

    Work m_work;
    std::mutex m_mutex;
    pid_t m_pid = 0;
    int m_socket = -1;
    // The worker's folder for temporary files; empty when none could be made.
    std::string m_tempFolder;
};

}  // namespace QVD
