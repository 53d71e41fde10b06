/*
 * Forks a child, runs the work there and turns what comes back, or how the child ended, into one
 * outcome. The child sends a status byte and then its bytes through a pipe; the parent collects
 * them until end of file or the deadline, reaps the child and only then judges. The wait status
 * and the message are both needed, since a child that crashes or is killed may have written
 * nothing or just a part.
 */
#include "qel/util/qelIsolatedCall.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QVD {

namespace {

// What the child sends: a status byte, then the work's bytes or what went wrong.
constexpr char kDone = 'D';
constexpr char kFailed = 'F';
constexpr char kOutOfMemory = 'M';

// Global because a new handler takes no arguments; it is set in the child before the handler is
// installed.
int g_childPipe = -1;

// A pipe may take fewer bytes than offered, so the loop goes on from where the last write stopped;
// on an error it gives up.
void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Called by operator new when an allocation fails: with the address space
// used up, telling the parent is all that is left to do.
void reportOutOfMemory()
{
    // One byte on the stack and a plain write need no heap, which has just run out.
    const char status = kOutOfMemory;
    writeAll(g_childPipe, &status, 1);
    ::_exit(0);
}

[[noreturn]] void runInChild(int fd, const std::function<std::string()>& work, std::uint64_t addressSpace)
{
    // A crash ends this process with its signal, whatever handlers the
    // program (or a test harness) installed.
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(s, SIG_DFL);
    g_childPipe = fd;
    std::set_new_handler(reportOutOfMemory);
    const std::uint64_t mapped = qelIsolatedCall::getMappedBytes();
    if (mapped > 0 && addressSpace > 0) {
        // RLIMIT_AS bounds the total, not the growth: with 3 GiB mapped and 1 GiB allowed, the
        // limit is 4 GiB. If either number is 0, no limit is set.
        const rlim_t limit = static_cast<rlim_t>(mapped + addressSpace);
        const rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_AS, &bound);
    }
    std::string message(1, kDone);
    try {
        message += work();
    } catch (const std::bad_alloc&) {
        message.assign(1, kOutOfMemory);
    } catch (const std::exception& e) {
        message.assign(1, kFailed);
        message += e.what();
    } catch (...) {
        message.assign(1, kFailed);
        message += "an unknown exception";
    }
    // The child leaves through _exit, so the exit handlers and unflushed stdio buffers it
    // inherited from the program do not run or get written a second time.
    writeAll(fd, message.data(), message.size());
    ::_exit(0);
}

}  // namespace

qelIsolatedCall::Result qelIsolatedCall::run(const std::function<std::string()>& work, int seconds,
                                             std::uint64_t addressSpace)
{
    Result result;
    int fds[2];
    // Close-on-exec keeps the pipe out of programs that other threads start; a plain fork still
    // inherits it.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.output = std::strerror(errno);
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        result.output = std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    // Each side closes the end it does not use. If the parent kept its write end open, its read
    // would never see end of file.
    if (child == 0) {
        ::close(fds[0]);
        runInChild(fds[1], work, addressSpace);
    }
    ::close(fds[1]);

    // Read while the child writes, so that a large result cannot fill the pipe and stall it.
    std::string message;
    // One deadline covers the whole run, however many reads it takes, and the steady clock ignores
    // changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool late = false;
    char buffer[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        // A timeout or an interrupted poll goes round again, where the time left decides.
        if (polled <= 0)
            continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the child's write end is closed, normally because it has ended.
        if (n <= 0)
            break;
        message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (late)
        ::kill(child, SIGKILL);
    // Reaps the child, which would otherwise stay as a zombie; after SIGKILL the wait is short.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    // Tested first, because the SIGKILL sent above would otherwise read as a crash. Bytes that
    // arrived before the deadline are dropped.
    if (late) {
        result.outcome = Outcome::TimedOut;
    } else if (WIFSIGNALED(status)) {
        result.outcome = Outcome::Crashed;
        result.output = strsignal(WTERMSIG(status));
    } else if (message.empty() ||
               (message[0] != kDone && message[0] != kFailed && message[0] != kOutOfMemory)) {
        // An exit without a word: the sanitizers end a process so when an allocation fails.
        result.outcome = Outcome::Crashed;
        result.output =
            "it ended with exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    } else if (message[0] == kOutOfMemory) {
        result.outcome = Outcome::OutOfMemory;
    } else {
        result.outcome = message[0] == kDone ? Outcome::Done : Outcome::Failed;
        // The status byte is cut off: "Dabc" is Done with "abc", and "D" alone is Done with empty
        // output.
        result.output = message.substr(1);
    }
    return result;
}

std::uint64_t qelIsolatedCall::getMappedBytes(pid_t pid)
{
    std::ifstream status(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    while (std::getline(status, line)) {
        unsigned long long kib = 0;
        // The blank in the format matches any run of white space, and the kernel's kB are units of
        // 1024 bytes: "VmSize: 2048 kB" gives 2097152.
        if (std::sscanf(line.c_str(), "VmSize: %llu kB", &kib) == 1)
            return static_cast<std::uint64_t>(kib) * 1024;
    }
    return 0;
}

std::string qelIsolatedCall::sizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
    constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
    char text[32];
    // From 1 GiB up, three significant digits: 1610612736 gives "1.5 GiB". Below that, whole MiB
    // rounded up, so 1 byte gives "1 MiB" and one byte less than 1 GiB gives "1024 MiB".
    if (bytes >= kGiB)
        std::snprintf(text, sizeof text, "%.3g GiB", static_cast<double>(bytes) / kGiB);
    else
        std::snprintf(text, sizeof text, "%llu MiB",
                      static_cast<unsigned long long>((bytes + kMiB - 1) / kMiB));
    return text;
}

}  // namespace QVD
