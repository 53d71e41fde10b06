#pragma once
// A helper process that does one kind of work on request, for third-party
// code on outside bytes that must not take the program and its unsaved work
// down with it (image codecs, a model importer): a crash, an abort, an endless
// loop or a runaway allocation in that code costs the request, not the
// program. The helper is started from an executable (a helper program,
// getHelperProgramPath, serving with qelIsolatedService), not forked from
// this process, so it shares none of the program's memory and none of its
// threads' locks, and costs the same however large the models the program
// holds. It is started at the first request and kept; it ends with the
// program, however the program ends, whichever thread started it. Each
// request runs under a time limit and under an address-space limit that the
// helper sets itself when it takes the request (a limit set from here could
// fall on a helper still loading its libraries), counting from what it has
// mapped already; a request that crashes the
// helper, overruns its time or its memory ends it, and the next request
// starts a new one. Requests may come from any thread, one at a time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

namespace QVD {

class qelIsolatedWorker
{
public:
    enum class Outcome
    {
        Done,         // the work returned; its answer is the result's bytes
        Failed,       // the work threw; what it said is the result's text
        OutOfMemory,  // the address space the request was allowed ran out
        Crashed,      // the helper ended by a signal, named in the text
        TimedOut,     // the helper was stopped at the time limit
        NotStarted,   // no socket or no process; why is the text
    };

    class Result
    {
    public:
        Outcome outcome = Outcome::NotStarted;
        // What the work threw, the signal that ended the helper, or why none started.
        std::string text;
        // After OutOfMemory: the address space the request was allowed.
        std::uint64_t allowance = 0;

        // The size of the work's answer after Done.
        std::uint64_t size() const { return m_size; }
        // Copies `count` bytes of the answer from `offset` on; false when it has fewer.
        bool read(std::uint64_t offset, void* to, std::size_t count) const;
        // The whole answer, mapped (empty when it cannot be).
        std::string_view bytes() const;
        // The memory file that holds the answer, open as long as the result lives; -1 for none.
        int descriptor() const { return m_file ? *m_file : -1; }

    private:
        friend class qelIsolatedWorker;
        std::shared_ptr<const int> m_file;
        std::uint64_t m_size = 0;
        mutable std::shared_ptr<const void> m_mapped;
    };

    // A helper started as `program` with these arguments (after the program's name).
    qelIsolatedWorker(std::string program, std::vector<std::string> arguments);
    // Ends the helper.
    ~qelIsolatedWorker();
    qelIsolatedWorker(const qelIsolatedWorker&) = delete;
    qelIsolatedWorker& operator=(const qelIsolatedWorker&) = delete;

    // The work's answer to `request`, or how the helper failed on it; the
    // request may run for `seconds` and map `addressSpace` bytes (the work may
    // set another allowance once it knows what it needs).
    Result call(std::string_view request, int seconds, std::uint64_t addressSpace);
    // The same for a request that is the first `size` bytes of an open file,
    // which the helper reads where it is rather than have them copied.
    Result call(int file, std::uint64_t size, int seconds, std::uint64_t addressSpace);

    // Starts the helper, when none runs, without waiting for it: a program
    // that will soon ask for work lets the helper load its libraries meanwhile.
    void startAhead();

    // The helper's process id; 0 while none runs.
    pid_t getPid() const;

    // Bytes of address space this process, or the process `pid`, has mapped
    // (VmSize); 0 when unknown.
    static std::uint64_t getMappedBytes(pid_t pid = 0);
    // "1.5 GiB", "512 MiB": a limit as a user reads it.
    static std::string sizeText(std::uint64_t bytes);

private:
    bool start(std::string& why);
    // Ends the helper and how it ended: empty after a normal exit, else the signal's name.
    std::string stop(bool kill);

    std::string m_program;
    std::vector<std::string> m_arguments;
    std::mutex m_mutex;
    std::atomic<pid_t> m_pid{0};
    int m_socket = -1;
};

}  // namespace QVD
