// The helper program of the helper-process tests (qelIsolatedWorker,
// qelIsolatedService), built like the real one: without the sanitizers and
// with its allocator watched.
//
//     WorkerTestHelper serve     serves the test requests on descriptor 3
//     WorkerTestHelper client    starts a helper of its own (this program,
//                                serving), asks it one request, prints the
//                                helper's process id and waits to be killed
//
// Requests: "echo <text>"; "throw" (a refusal: "no such thing"); "no memory"
// (a std::bad_alloc); "crash"; "abort"; "sleep" (30 s); "map <MiB>" ("mapped"
// or "refused": whether so much more could be mapped); "allow <MiB> map
// <MiB>" (the same after setting its own allowance); "malloc <MiB>" (a C
// allocation whose failure the work reports as bad data, as decoders do);
// "busy <ms> <path>" (creates the file, then keeps a core busy that long);
// "descriptors" (the targets of its open descriptors, a line each); "limits"
// (its /proc limits).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include "qel/util/qelIsolatedService.h"
#include "qel/util/qelIsolatedWorker.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

std::string mapMiB(std::uint64_t mib)
{
    void* p = ::mmap(nullptr, mib * kMiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
    if (p == MAP_FAILED)
        return "refused";
    ::munmap(p, mib * kMiB);
    return "mapped";
}

std::string answer(const std::string& request)
{
    std::istringstream words(request);
    std::string verb;
    words >> verb;
    if (verb == "echo")
        return request.substr(5);
    if (request == "throw")
        throw std::runtime_error("no such thing");
    if (request == "no memory")
        throw std::bad_alloc();
    if (request == "crash")
        std::raise(SIGSEGV);
    if (request == "abort")
        std::abort();
    if (request == "sleep")
        std::this_thread::sleep_for(std::chrono::seconds(30));
    if (verb == "map") {
        std::uint64_t mib = 0;
        words >> mib;
        return mapMiB(mib);
    }
    if (verb == "allow") {
        std::uint64_t allowed = 0, mib = 0;
        std::string map;
        words >> allowed >> map >> mib;
        QVD::qelIsolatedService::allowAddressSpace(allowed * kMiB);
        return mapMiB(mib);
    }
    if (verb == "malloc") {
        std::uint64_t mib = 0;
        words >> mib;
        void* p = std::malloc(mib * kMiB);
        if (!p)
            throw std::runtime_error("the data is damaged");
        std::free(p);
        return "allocated";
    }
    if (verb == "busy") {
        long ms = 0;
        std::string marker;
        words >> ms >> marker;
        std::ofstream(marker) << "reading\n";
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
        }
        return "done";
    }
    if (request == "descriptors") {
        std::string targets;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            targets += std::filesystem::read_symlink(entry.path(), error).string() + "\n";
        }
        return targets;
    }
    if (request == "limits") {
        std::ifstream limits("/proc/self/limits");
        return std::string(std::istreambuf_iterator<char>(limits), {});
    }
    return "?";
}

void work(const QVD::qelIsolatedService::Request& request, QVD::qelIsolatedService::Reply& reply)
{
    reply.write(answer(std::string(request.bytes())));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode == "serve")
        return QVD::qelIsolatedService::serve(QVD::qelIsolatedService::kSocket, work);
    if (mode == "client") {
        QVD::qelIsolatedWorker helper(argv[0], {"serve"});
        if (std::string(helper.call("echo started", 10, 256 * kMiB).bytes()) != "started")
            return 1;
        std::cout << helper.getPid() << std::endl;
        ::pause();
        return 0;
    }
    std::fprintf(stderr, "usage: %s serve|client\n", argv[0]);
    return 2;
}
