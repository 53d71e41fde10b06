#include "qel/util/qelIsolatedWorker.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QVD {

namespace {

// A message goes as its length (8 bytes) over the socket, with a memory file
// that holds its bytes: one copy each way however large a picture is, and two
// wake-ups per request rather than one for each socket buffer full, which on
// a busy machine each cost a time slice. An answer's first byte says how the
// work went.
constexpr char kDone = 'D';
constexpr char kFailed = 'F';
constexpr char kOutOfMemory = 'M';

int g_workerSocket = -1;

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A message's length and, beside it, the descriptor of its memory file.
struct Envelope
{
    std::uint64_t size = 0;
    iovec part{&size, sizeof size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{nullptr, 0, &part, 1, control, sizeof control, 0};

    Envelope() = default;
    Envelope(const Envelope&) = delete;
    Envelope& operator=(const Envelope&) = delete;
};

bool sendMessage(int socket, std::string_view message)
{
    const int file = ::memfd_create("qel-worker-message", MFD_CLOEXEC);
    if (file < 0)
        return false;
    bool sent = writeAll(file, message.data(), message.size());
    Envelope envelope;
    envelope.size = message.size();
    cmsghdr* rights = CMSG_FIRSTHDR(&envelope.header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &file, sizeof(int));
    while (sent) {
        const ssize_t n = ::sendmsg(socket, &envelope.header, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        sent = n == static_cast<ssize_t>(sizeof envelope.size);
        break;
    }
    ::close(file);
    return sent;
}

// Waits for a message until the deadline (none: as long as it takes) and
// gives its length and memory file; false at the end of the stream, an error
// or the deadline.
bool receiveMessage(int socket, std::uint64_t& size, int& file,
                    const std::chrono::steady_clock::time_point* deadline, bool& late)
{
    if (deadline) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                late = true;
                return false;
            }
            pollfd ready{socket, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) > 0)
                break;
        }
    }
    Envelope envelope;
    ssize_t n = 0;
    do {
        n = ::recvmsg(socket, &envelope.header, MSG_WAITALL | MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    const cmsghdr* rights = CMSG_FIRSTHDR(&envelope.header);
    if (rights && rights->cmsg_type == SCM_RIGHTS)
        std::memcpy(&file, CMSG_DATA(rights), sizeof(int));
    if (n != static_cast<ssize_t>(sizeof envelope.size) || file < 0) {
        if (file >= 0)
            ::close(file);
        file = -1;
        return false;
    }
    size = envelope.size;
    return true;
}

// The bytes of a message's memory file into `bytes`.
bool readMessage(int file, std::uint64_t size, std::string& bytes)
{
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Called by operator new when an allocation fails: with the address space
// used up, answering so is all that is left to do.
void reportOutOfMemory()
{
    sendMessage(g_workerSocket, std::string(1, kOutOfMemory));
    ::_exit(0);
}

[[noreturn]] void serve(int fd, const qelIsolatedWorker::Work& work, const std::string& tempFolder)
{
    // A crash ends this process with its signal, whatever handlers the
    // program (or a test harness) installed; so does the end of the thread
    // that started it.
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(s, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Descriptors of the program (its display connection, other children's
    // pipes) are not the worker's to keep open.
    ::close_range(3, static_cast<unsigned>(fd) - 1, 0);
    ::close_range(static_cast<unsigned>(fd) + 1, ~0u, 0);
    g_workerSocket = fd;
    std::set_new_handler(reportOutOfMemory);
    for (;;) {
        std::uint64_t size = 0;
        int file = -1;
        bool late = false;
        if (!receiveMessage(fd, size, file, nullptr, late))
            ::_exit(0);
        // The request stays in its memory file: the work reads it there.
        void* mapped = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0) : nullptr;
        ::close(file);
        std::string answer(1, kDone);
        try {
            if (mapped == MAP_FAILED)
                throw std::bad_alloc();
            answer += work(std::string_view(static_cast<const char*>(mapped), size), tempFolder);
        } catch (const std::bad_alloc&) {
            answer.assign(1, kOutOfMemory);
        } catch (const std::exception& e) {
            answer.assign(1, kFailed);
            answer += e.what();
        } catch (...) {
            answer.assign(1, kFailed);
            answer += "an unknown exception";
        }
        if (mapped && mapped != MAP_FAILED)
            ::munmap(mapped, size);
        if (!sendMessage(fd, answer))
            ::_exit(0);
    }
}

}  // namespace

qelIsolatedWorker::qelIsolatedWorker(Work work) : m_work(std::move(work)) {}

qelIsolatedWorker::~qelIsolatedWorker()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    stop(false);
}

bool qelIsolatedWorker::start(std::string& why)
{
    std::error_code error;
    m_tempFolder = (std::filesystem::temp_directory_path(error) / "qel-worker-XXXXXX").string();
    if (error || !::mkdtemp(m_tempFolder.data()))
        m_tempFolder.clear();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        why = std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        why = std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        serve(fds[1], m_work, m_tempFolder);
    }
    ::close(fds[1]);
    m_pid = child;
    m_socket = fds[0];
    return true;
}

std::string qelIsolatedWorker::stop(bool kill)
{
    if (m_pid == 0)
        return {};
    ::close(m_socket);
    m_socket = -1;
    if (kill)
        ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
    if (!m_tempFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_tempFolder, error);
        m_tempFolder.clear();
    }
    if (WIFSIGNALED(status))
        return strsignal(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "it ended with exit code " + std::to_string(WEXITSTATUS(status));
    return {};
}

qelIsolatedWorker::Result qelIsolatedWorker::call(std::string_view request, int seconds,
                                                  std::uint64_t addressSpace)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Result result;
    // A worker that ended since the last request is started again, once.
    for (int attempt = 0;; ++attempt) {
        if (m_pid == 0 && !start(result.output))
            return result;
        if (addressSpace > 0) {
            const std::uint64_t mapped = getMappedBytes(m_pid);
            rlimit bound{};
            if (mapped > 0 && ::prlimit(m_pid, RLIMIT_AS, nullptr, &bound) == 0) {
                bound.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(mapped + addressSpace), bound.rlim_max);
                ::prlimit(m_pid, RLIMIT_AS, &bound, nullptr);
            }
        }
        if (sendMessage(m_socket, request))
            break;
        stop(true);
        if (attempt > 0) {
            result.output = "the worker does not take requests";
            return result;
        }
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string answer;
    std::uint64_t size = 0;
    int file = -1;
    bool late = false;
    const bool received = receiveMessage(m_socket, size, file, &deadline, late);
    const bool read = received && readMessage(file, size, answer) && !answer.empty();
    if (file >= 0)
        ::close(file);
    if (!read) {
        const std::string end = stop(late);
        if (late) {
            result.outcome = Outcome::TimedOut;
        } else {
            result.outcome = Outcome::Crashed;
            // An exit without an answer: the sanitizers end a process so when an allocation fails.
            result.output = end.empty() ? "it ended without an answer" : end;
        }
        return result;
    }
    switch (answer[0]) {
    case kDone:
        result.outcome = Outcome::Done;
        break;
    case kFailed:
        result.outcome = Outcome::Failed;
        break;
    default:
        // After a failed allocation the worker has ended itself: its memory may be in any state.
        result.outcome = Outcome::OutOfMemory;
        stop(false);
        return result;
    }
    answer.erase(0, 1);
    result.output = std::move(answer);
    return result;
}

std::uint64_t qelIsolatedWorker::getMappedBytes(pid_t pid)
{
    std::ifstream status(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    while (std::getline(status, line)) {
        unsigned long long kib = 0;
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
    if (bytes >= kGiB)
        std::snprintf(text, sizeof text, "%.3g GiB", static_cast<double>(bytes) / kGiB);
    else
        std::snprintf(text, sizeof text, "%llu MiB",
                      static_cast<unsigned long long>((bytes + kMiB - 1) / kMiB));
    return text;
}

}  // namespace QVD
