/*
 * Runs requests in a separate helper process and hands back its answers as memory files. A call
 * sends the request's descriptor over a socket pair, waits for one answer until a deadline, and
 * turns what arrives, or the way the helper ended, into a Result. The process id and the socket
 * change together in start and stop, which rely on their callers to hold m_mutex. A Result owns
 * its answer's file and mapping, so it stays readable after the helper has gone.
 */
#include "qel/util/qelIsolatedWorker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qel/util/qelIsolatedService.h"
#include "qel/util/qelWorkerChannel.h"

extern char** environ;

namespace QVD {

namespace {

// The options of posix_spawn, released when they go.
struct SpawnOptions
{
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;

    SpawnOptions()
    {
        posix_spawn_file_actions_init(&files);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnOptions()
    {
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
    // A copy would destroy the same spawn objects a second time.
    SpawnOptions(const SpawnOptions&) = delete;
    SpawnOptions& operator=(const SpawnOptions&) = delete;
};

}  // namespace

bool qelIsolatedWorker::Result::read(std::uint64_t offset, void* to, std::size_t count) const
{
    // Subtracting avoids the wrap that offset + count could have: of a 10-byte answer, offset 8
    // leaves 2, so a count of 3 is refused. Testing offset first keeps the subtraction from going
    // below zero.
    if (!m_file || offset > m_size || count > m_size - offset)
        return false;
    char* into = static_cast<char*>(to);
    while (count > 0) {
        // pread may deliver fewer bytes than asked, so the loop moves on by what came; 0 means
        // that the file ends before its announced size.
        const ssize_t n = ::pread(*m_file, into, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string_view qelIsolatedWorker::Result::bytes() const
{
    // mmap refuses a length of zero, so an empty answer is settled here.
    if (!m_file || m_size == 0)
        return {};
    // The mapping is made at the first use and kept; the returned view is valid only as long as a
    // Result still holds it.
    if (!m_mapped) {
        const std::uint64_t size = m_size;
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, *m_file, 0);
        if (mapped == MAP_FAILED)
            return {};
        // munmap needs the length, so the deleter carries its own copy: the mapping may outlive
        // this Result.
        m_mapped = std::shared_ptr<const void>(
            mapped, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
    }
    return {static_cast<const char*>(m_mapped.get()), static_cast<std::size_t>(m_size)};
}

qelIsolatedWorker::qelIsolatedWorker(std::string program, std::vector<std::string> arguments)
    : m_program(std::move(program)), m_arguments(std::move(arguments))
{}

qelIsolatedWorker::~qelIsolatedWorker()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    stop(true);
}

void qelIsolatedWorker::startAhead()
{
    // The reason for a failed start is dropped: m_pid stays 0, so the next call tries again and
    // reports it.
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::string why;
    if (m_pid == 0)
        start(why);
}

pid_t qelIsolatedWorker::getPid() const
{
    // The id is atomic and is read without the mutex, which call holds for as long as a request
    // runs.
    return m_pid;
}

// Expects that no helper runs. m_pid and m_socket are set only after the spawn has succeeded, so a
// failure leaves both as they were and its reason in why.
bool qelIsolatedWorker::start(std::string& why)
{
    if (m_program.empty() || ::access(m_program.c_str(), X_OK) != 0) {
        why = "the helper program " +
              (m_program.empty() ? std::string("is missing") : "'" + m_program + "' is missing");
        return false;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // The helper's end becomes its descriptor kSocket, which must be free to take it.
    if (fds[1] == qelIsolatedService::kSocket) {
        // Duplicating a descriptor onto its own number may leave its close-on-exec flag set, so
        // this end first moves to a free number above kSocket.
        const int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, qelIsolatedService::kSocket + 1);
        ::close(fds[1]);
        fds[1] = moved;
    }
    std::vector<char*> argv{m_program.data()};
    for (std::string& argument : m_arguments)
        argv.push_back(argument.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    SpawnOptions options;
    // Nothing of the program's but its standard error: not its display
    // connection, its files or other children's pipes.
    posix_spawn_file_actions_addopen(&options.files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&options.files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The child carries out the actions in the order they were added: the socket must be at
    // kSocket before everything above it is closed, which may include the original.
    posix_spawn_file_actions_adddup2(&options.files, fds[1], qelIsolatedService::kSocket);
    posix_spawn_file_actions_addclosefrom_np(&options.files, qelIsolatedService::kSocket + 1);
    // Signals as a new program has them, whatever the program (or a test harness) set.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&options.attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&options.attributes, &signals);
    posix_spawnattr_setflags(&options.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // posix_spawn returns its error instead of setting errno. The helper's end is closed here
    // afterwards in either case: kept open, it would hide the helper's death from receive.
    const int failed =
        ::posix_spawn(&child, m_program.c_str(), &options.files, &options.attributes, argv.data(), environ);
    ::close(fds[1]);
    if (failed != 0) {
        why = "the helper program '" + m_program + "' cannot be started: " + std::strerror(failed);
        ::close(fds[0]);
        return false;
    }
    m_pid = child;
    m_socket = fds[0];
    return true;
}

// Without kill, waitpid blocks until the helper ends by itself, so call passes false only when no
// answer came for a reason other than lateness, or when the helper reported that its memory ran
// out.
std::string qelIsolatedWorker::stop(bool kill)
{
    if (m_pid == 0)
        return {};
    ::close(m_socket);
    m_socket = -1;
    if (kill)
        ::kill(m_pid, SIGKILL);
    int status = 0;
    // The id cannot pass to another process before the helper is reaped here, so the kill above
    // reaches the right one.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
    if (WIFSIGNALED(status))
        return strsignal(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "it ended with exit code " + std::to_string(WEXITSTATUS(status));
    return {};
}

// Copies the request into a memory file and forwards it. The other overload takes the mutex, which
// is not recursive, so it must not be held here.
qelIsolatedWorker::Result qelIsolatedWorker::call(std::string_view request, int seconds,
                                                  std::uint64_t addressSpace)
{
    const int file = ::memfd_create("qel-helper-request", MFD_CLOEXEC);
    Result result;
    if (file < 0) {
        result.text = std::strerror(errno);
        return result;
    }
    std::size_t done = 0;
    while (done < request.size()) {
        const ssize_t n = ::write(file, request.data() + done, request.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            result.text = std::string("the request cannot be handed over: ") + std::strerror(errno);
            ::close(file);
            return result;
        }
        done += static_cast<std::size_t>(n);
    }
    // The descriptor must stay open until the call returns, since a second attempt sends it again.
    result = call(file, request.size(), seconds, addressSpace);
    ::close(file);
    return result;
}

qelIsolatedWorker::Result qelIsolatedWorker::call(int file, std::uint64_t size, int seconds,
                                                  std::uint64_t addressSpace)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Result result;
    // A helper that ended since the last request is started again, once.
    workerchannel::Message request;
    request.status = workerchannel::kRequest;
    request.size = size;
    request.number = addressSpace;
    request.file = file;
    // A failed send stops the helper, which sets m_pid to 0, so the next pass starts a new one; a
    // second failure gives up. Both returns in this loop leave the outcome at its initial
    // NotStarted.
    for (int attempt = 0;; ++attempt) {
        if (m_pid == 0 && !start(result.text))
            return result;
        if (workerchannel::send(m_socket, request))
            break;
        stop(true);
        if (attempt > 0) {
            result.text = "the helper does not take requests";
            return result;
        }
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    workerchannel::Message answer;
    bool late = false;
    if (!workerchannel::receive(m_socket, answer, &deadline, late)) {
        // The helper must be gone before the next request, or a late answer would be taken for
        // that request's.
        const std::string end = stop(late);
        if (late) {
            result.outcome = Outcome::TimedOut;
        } else {
            result.outcome = Outcome::Crashed;
            result.text = end.empty() ? "it ended without an answer" : end;
        }
        return result;
    }
    const char status = answer.status;
    if (status == workerchannel::kOutOfMemory) {
        // The helper has ended itself: after a failed allocation its memory may be in any state.
        if (answer.file >= 0)
            ::close(answer.file);
        result.outcome = Outcome::OutOfMemory;
        result.allowance = answer.number;
        stop(false);
        return result;
    }
    // This helper may still be running, so it is killed rather than waited for.
    if (answer.file < 0) {
        result.outcome = Outcome::Crashed;
        result.text = "its answer came without its bytes";
        stop(true);
        return result;
    }
    // The descriptor closes when the last copy of the Result lets go of it.
    result.m_file = std::shared_ptr<const int>(new int(answer.file), [](const int* f) {
        ::close(*f);
        delete f;
    });
    result.m_size = answer.size;
    if (status == workerchannel::kFailed) {
        result.outcome = Outcome::Failed;
        // bytes() needs m_file and m_size set, and its view points into the mapping, so the text
        // is copied out before these are released.
        const std::string_view text = result.bytes();
        result.text.assign(text.data(), text.size());
        result.m_file.reset();
        result.m_mapped.reset();
        result.m_size = 0;
    } else {
        result.outcome = Outcome::Done;
    }
    return result;
}

std::uint64_t qelIsolatedWorker::getMappedBytes(pid_t pid)
{
    std::ifstream status(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    while (std::getline(status, line)) {
        unsigned long long kib = 0;
        // Only the line that starts with VmSize matches; 2048 kB there gives 2048 * 1024 = 2097152
        // bytes.
        if (std::sscanf(line.c_str(), "VmSize: %llu kB", &kib) == 1)
            return static_cast<std::uint64_t>(kib) * 1024;
    }
    return 0;
}

std::string qelIsolatedWorker::sizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
    constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
    char text[32];
    // Gibibytes show three significant digits. Below that the size is rounded up to whole MiB, so
    // a single byte reads "1 MiB" and not "0 MiB".
    if (bytes >= kGiB)
        std::snprintf(text, sizeof text, "%.3g GiB", static_cast<double>(bytes) / kGiB);
    else
        std::snprintf(text, sizeof text, "%llu MiB",
                      static_cast<unsigned long long>((bytes + kMiB - 1) / kMiB));
    return text;
}

}  // namespace QVD
