#pragma once
// A process of its own that does one kind of work on request, for third-party
// code on outside bytes that must not take the program and its unsaved work
// down with it (a model importer, image codecs): a crash, an abort, an endless
// loop or a runaway allocation in that code costs the request, not the
// program. The worker is a fork of this process, started at the first request
// and kept (forking a program that holds large meshes costs tens of
// milliseconds each time), so the work sees this process's memory as it was
// then. Each request runs under a time limit and under an address-space limit
// that counts from what the worker has mapped already (so that it also holds
// under the sanitizers, which map terabytes up front); a request that crashes
// the worker, overruns its time or its memory ends it, and the next request
// starts a new one. Requests may come from any thread, one at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace QVD {

class qelIsolatedWorker
{
public:
    enum class Outcome
    {
        Done,         // the work returned; its answer is the result's bytes
        Failed,       // the work threw; what it said is the result's text
        OutOfMemory,  // an allocation beyond the address-space limit failed
        Crashed,      // the worker ended by a signal, named in the text
        TimedOut,     // the worker was stopped at the time limit
        NotStarted,   // no socket or no process; why is the text
    };

    // Where the work writes its answer, in the worker: a memory file that the
    // program maps, so that a large answer (a picture) is copied once.
    class Reply
    {
    public:
        // Appends the bytes; throws std::bad_alloc when the file cannot take them.
        void write(const void* data, std::size_t size);
        void write(std::string_view text) { write(text.data(), text.size()); }

        ~Reply();
        Reply(const Reply&) = delete;
        Reply& operator=(const Reply&) = delete;

    private:
        friend class qelIsolatedWorker;
        Reply();

        int m_file;
        std::uint64_t m_size = 0;
    };

    class Result
    {
    public:
        Outcome outcome = Outcome::NotStarted;
        // What the work threw, the signal that ended the worker, or why none started.
        std::string text;

        // The work's answer after Done, mapped from the worker's memory file.
        std::string_view bytes() const
        {
            return {static_cast<const char*>(m_answer.get()), static_cast<std::size_t>(m_size)};
        }

    private:
        friend class qelIsolatedWorker;
        std::shared_ptr<const void> m_answer;
        std::uint64_t m_size = 0;
    };

    // Writes the answer to a request into `reply`, in the worker process,
    // which may keep temporary files in the folder it is given (removed with
    // the worker).
    using Work = std::function<void(std::string_view request, const std::string& tempFolder, Reply& reply)>;

    // `work` runs in a fork of this process, so what it captures must outlive the worker.
    explicit qelIsolatedWorker(Work work);
    // Ends the worker process.
    ~qelIsolatedWorker();
    qelIsolatedWorker(const qelIsolatedWorker&) = delete;
    qelIsolatedWorker& operator=(const qelIsolatedWorker&) = delete;

    // The work's answer to `request`, or how the worker failed on it; the
    // request may run for `seconds` and map `addressSpace` bytes.
    Result call(std::string_view request, int seconds, std::uint64_t addressSpace);
    // The same for a request that is the first `size` bytes of an open file,
    // which the worker maps where it is rather than have them copied.
    Result call(int file, std::uint64_t size, int seconds, std::uint64_t addressSpace);

    // The worker's process id; 0 while none runs.
    pid_t getPid() const { return m_pid; }

    // Bytes of address space this process, or the process `pid`, has mapped
    // (VmSize); 0 when unknown.
    static std::uint64_t getMappedBytes(pid_t pid = 0);
    // "1.5 GiB", "512 MiB": a limit as a user reads it.
    static std::string sizeText(std::uint64_t bytes);

private:
    // Sends the request in `file` and waits for the answer.
    Result exchange(int file, std::uint64_t size, int seconds, std::uint64_t addressSpace);
    bool start(std::string& why);
    // The worker's loop: requests in, answers out, until the socket closes.
    [[noreturn]] static void serve(int socket, const Work& work, const std::string& tempFolder);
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
