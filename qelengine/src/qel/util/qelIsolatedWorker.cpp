#include "qel/util/qelIsolatedWorker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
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

// A message goes as its length and a status byte over the socket, with a
// memory file (or the request's own file) that holds its bytes: one copy each
// way however large a picture is, and two wake-ups per request rather than one
// for each socket buffer full, which on a busy machine each cost a time slice.
constexpr char kRequest = 'R';
constexpr char kDone = 'D';
constexpr char kFailed = 'F';
constexpr char kOutOfMemory = 'M';

int g_workerSocket = -1;

// A message's length and status and, beside them, the descriptor of its file.
struct Envelope
{
    struct
    {
        std::uint64_t size = 0;
        char status = 0;
    } head;
    iovec part{&head, sizeof head};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{nullptr, 0, &part, 1, control, sizeof control, 0};

    Envelope() = default;
    Envelope(const Envelope&) = delete;
    Envelope& operator=(const Envelope&) = delete;
};

bool sendMessage(int socket, char status, int file, std::uint64_t size)
{
    Envelope envelope;
    envelope.head.size = size;
    envelope.head.status = status;
    cmsghdr* rights = CMSG_FIRSTHDR(&envelope.header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &file, sizeof(int));
    for (;;) {
        const ssize_t n = ::sendmsg(socket, &envelope.header, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n == static_cast<ssize_t>(sizeof envelope.head);
    }
}

// Waits for a message until the deadline (none: as long as it takes) and
// gives its length, status and file; false at the end of the stream, an error
// or the deadline.
bool receiveMessage(int socket, std::uint64_t& size, char& status, int& file,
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
    file = -1;
    const cmsghdr* rights = CMSG_FIRSTHDR(&envelope.header);
    if (rights && rights->cmsg_type == SCM_RIGHTS)
        std::memcpy(&file, CMSG_DATA(rights), sizeof(int));
    if (n != static_cast<ssize_t>(sizeof envelope.head) || file < 0) {
        if (file >= 0)
            ::close(file);
        file = -1;
        return false;
    }
    size = envelope.head.size;
    status = envelope.head.status;
    return true;
}

// The first `size` bytes of the file, mapped for reading; null for none.
std::shared_ptr<const void> mapFile(int file, std::uint64_t size)
{
    if (size == 0)
        return std::shared_ptr<const void>(static_cast<const void*>(""), [](const void*) {});
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    return std::shared_ptr<const void>(mapped,
                                       [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
}

// Called by operator new when an allocation fails: with the address space
// used up, answering so is all that is left to do.
void reportOutOfMemory()
{
    sendMessage(g_workerSocket, kOutOfMemory, 0, 0);
    ::_exit(0);
}

}  // namespace

qelIsolatedWorker::Reply::Reply() : m_file(::memfd_create("qel-worker-reply", MFD_CLOEXEC)) {}

qelIsolatedWorker::Reply::~Reply()
{
    if (m_file >= 0)
        ::close(m_file);
}

void qelIsolatedWorker::Reply::write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = m_file < 0 ? -1 : ::write(m_file, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::bad_alloc();
        bytes += n;
        size -= static_cast<std::size_t>(n);
        m_size += static_cast<std::uint64_t>(n);
    }
}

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

void qelIsolatedWorker::serve(int socket, const Work& work, const std::string& tempFolder)
{
    // A crash ends this process with its signal, whatever handlers the
    // program (or a test harness) installed; so does the end of the thread
    // that started it.
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(s, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Descriptors of the program (its display connection, other children's
    // pipes) are not the worker's to keep open.
    ::close_range(3, static_cast<unsigned>(socket) - 1, 0);
    ::close_range(static_cast<unsigned>(socket) + 1, ~0u, 0);
    g_workerSocket = socket;
    std::set_new_handler(reportOutOfMemory);
    for (;;) {
        std::uint64_t size = 0;
        char status = 0;
        int file = -1;
        bool late = false;
        if (!receiveMessage(socket, size, status, file, nullptr, late))
            ::_exit(0);
        const std::shared_ptr<const void> request = mapFile(file, size);
        ::close(file);
        char answer = kDone;
        std::unique_ptr<Reply> reply(new Reply());
        try {
            if (!request)
                throw std::bad_alloc();
            work(std::string_view(static_cast<const char*>(request.get()), size), tempFolder, *reply);
        } catch (const std::bad_alloc&) {
            answer = kOutOfMemory;
        } catch (const std::exception& e) {
            answer = kFailed;
            reply.reset(new Reply());
            reply->write(e.what());
        } catch (...) {
            answer = kFailed;
            reply.reset(new Reply());
            reply->write("an unknown exception");
        }
        if (!sendMessage(socket, answer, reply->m_file, reply->m_size))
            ::_exit(0);
    }
}

qelIsolatedWorker::Result qelIsolatedWorker::call(std::string_view request, int seconds,
                                                  std::uint64_t addressSpace)
{
    const int file = ::memfd_create("qel-worker-request", MFD_CLOEXEC);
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
    result = exchange(file, request.size(), seconds, addressSpace);
    ::close(file);
    return result;
}

qelIsolatedWorker::Result qelIsolatedWorker::call(int file, std::uint64_t size, int seconds,
                                                  std::uint64_t addressSpace)
{
    return exchange(file, size, seconds, addressSpace);
}

qelIsolatedWorker::Result qelIsolatedWorker::exchange(int file, std::uint64_t size, int seconds,
                                                      std::uint64_t addressSpace)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Result result;
    // A worker that ended since the last request is started again, once.
    for (int attempt = 0;; ++attempt) {
        if (m_pid == 0 && !start(result.text))
            return result;
        if (addressSpace > 0) {
            const std::uint64_t mapped = getMappedBytes(m_pid);
            rlimit bound{};
            if (mapped > 0 && ::prlimit(m_pid, RLIMIT_AS, nullptr, &bound) == 0) {
                bound.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(mapped + addressSpace), bound.rlim_max);
                ::prlimit(m_pid, RLIMIT_AS, &bound, nullptr);
            }
        }
        if (sendMessage(m_socket, kRequest, file, size))
            break;
        stop(true);
        if (attempt > 0) {
            result.text = "the worker does not take requests";
            return result;
        }
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::uint64_t answerSize = 0;
    char status = 0;
    int answer = -1;
    bool late = false;
    if (!receiveMessage(m_socket, answerSize, status, answer, &deadline, late)) {
        const std::string end = stop(late);
        if (late) {
            result.outcome = Outcome::TimedOut;
        } else {
            result.outcome = Outcome::Crashed;
            // An exit without an answer: the sanitizers end a process so when an allocation fails.
            result.text = end.empty() ? "it ended without an answer" : end;
        }
        return result;
    }
    if (status == kOutOfMemory) {
        // After a failed allocation the worker has ended itself, or its memory may be in any state.
        ::close(answer);
        result.outcome = Outcome::OutOfMemory;
        stop(false);
        return result;
    }
    const std::shared_ptr<const void> bytes = mapFile(answer, answerSize);
    ::close(answer);
    if (!bytes) {
        result.text = "the answer cannot be mapped";
        return result;
    }
    if (status == kFailed) {
        result.outcome = Outcome::Failed;
        result.text.assign(static_cast<const char*>(bytes.get()), static_cast<std::size_t>(answerSize));
    } else {
        result.outcome = Outcome::Done;
        result.m_answer = bytes;
        result.m_size = answerSize;
    }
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
