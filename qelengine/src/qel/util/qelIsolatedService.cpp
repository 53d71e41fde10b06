#include "qel/util/qelIsolatedService.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "qel/util/qelIsolatedWorker.h"
#include "qel/util/qelWorkerChannel.h"

namespace QVD {

namespace {

constexpr int kIdleTrimMilliseconds = 2000;

int g_socket = -1;
std::atomic<bool> g_failedAllocation{false};
// What the request at hand may map beyond what was mapped when it was set: the
// program's allowance, or the work's own once it set one; 0 for no limit.
std::atomic<std::uint64_t> g_allowance{0};

[[noreturn]] void answerOutOfMemory()
{
    workerchannel::Message answer;
    answer.status = workerchannel::kOutOfMemory;
    answer.number = g_allowance;
    workerchannel::send(g_socket, answer);
    ::_exit(0);
}

// Called by operator new when an allocation fails: with the address space
// used up, answering so is all that is left to do.
void newFailed()
{
    answerOutOfMemory();
}

// Ends this process when the program hangs up, even while a request runs:
// nobody waits for its answer then, and a request may run long.
void watchForHangUp(int socket)
{
    std::thread([socket] {
        pollfd hangUp{socket, POLLRDHUP, 0};
        while (::poll(&hangUp, 1, -1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }).detach();
}

}  // namespace

qelIsolatedService::Request::Request(int file, std::uint64_t size) : m_file(file), m_size(size)
{
    if (size == 0) {
        m_bytes = "";
        return;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    if (mapped != MAP_FAILED) {
        m_bytes = static_cast<const char*>(mapped);
        m_mapped = true;
    }
}

qelIsolatedService::Request::~Request()
{
    if (m_mapped)
        ::munmap(const_cast<char*>(m_bytes), m_size);
    if (m_file >= 0)
        ::close(m_file);
}

qelIsolatedService::Reply::Reply() : m_file(::memfd_create("qel-helper-reply", MFD_CLOEXEC)) {}

qelIsolatedService::Reply::~Reply()
{
    if (m_file >= 0)
        ::close(m_file);
}

void qelIsolatedService::Reply::write(const void* data, std::size_t size)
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

void qelIsolatedService::Reply::useFile(int file, std::uint64_t size)
{
    const int copy = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw std::bad_alloc();
    if (m_file >= 0)
        ::close(m_file);
    m_file = copy;
    m_size = size;
}

int qelIsolatedService::serve(int socket, const Work& work)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    g_socket = socket;
    watchForHangUp(socket);
    std::set_new_handler(newFailed);
    for (;;) {
        // Idle for a while, the helper gives its heap back; between requests
        // that come one after the other it keeps it, and its pages warm.
        pollfd next{socket, POLLIN, 0};
        if (::poll(&next, 1, kIdleTrimMilliseconds) == 0)
            ::malloc_trim(0);
        workerchannel::Message message;
        bool late = false;
        if (!workerchannel::receive(socket, message, nullptr, late) || message.file < 0)
            return 0;
        g_failedAllocation = false;
        allowAddressSpace(message.number);
        std::string failure;
        char answer = workerchannel::kDone;
        {
            const Request request(message.file, message.size);
            std::unique_ptr<Reply> reply(new Reply());
            try {
                if (message.size > 0 && request.bytes().empty())
                    throw std::bad_alloc();
                work(request, *reply);
            } catch (const std::bad_alloc&) {
                answer = workerchannel::kOutOfMemory;
            } catch (const std::exception& e) {
                answer = workerchannel::kFailed;
                failure = e.what();
            } catch (...) {
                answer = workerchannel::kFailed;
                failure = "an unknown exception";
            }
            // A decoder whose allocation failed says so as often as not as bad data.
            if (answer == workerchannel::kOutOfMemory ||
                (answer == workerchannel::kFailed && g_failedAllocation))
                answerOutOfMemory();
            if (answer == workerchannel::kFailed) {
                reply.reset(new Reply());
                reply->write(failure);
            }
            workerchannel::Message sent;
            sent.status = answer;
            sent.size = reply->size();
            sent.file = reply->descriptor();
            if (!workerchannel::send(socket, sent))
                return 0;
        }
    }
}

void qelIsolatedService::allowAddressSpace(std::uint64_t bytes)
{
    const std::uint64_t mapped = qelIsolatedWorker::getMappedBytes();
    rlimit bound{};
    if (mapped == 0 || ::getrlimit(RLIMIT_AS, &bound) != 0)
        return;
    bound.rlim_cur =
        bytes == 0 ? bound.rlim_max : std::min<rlim_t>(static_cast<rlim_t>(mapped + bytes), bound.rlim_max);
    if (::setrlimit(RLIMIT_AS, &bound) == 0)
        g_allowance = bytes;
}

void qelIsolatedService::noteFailedAllocation()
{
    g_failedAllocation.store(true, std::memory_order_relaxed);
}

}  // namespace QVD
