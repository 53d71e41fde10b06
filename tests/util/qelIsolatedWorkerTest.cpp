#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "qel/util/qelIsolatedWorker.h"

using QVD::qelIsolatedWorker;
using Outcome = qelIsolatedWorker::Outcome;

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// The worker of these tests: "echo <text>", "throw", "no memory", "crash", "abort", "sleep",
// "map <MiB>" (whether it could map so much more), "descriptors" (how many it
// holds open), "folder" (its folder for temporary files).
std::string answer(std::string_view request, const std::string& folder)
{
    if (request.substr(0, 5) == "echo ")
        return std::string(request.substr(5));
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
    if (request.substr(0, 4) == "map ") {
        const std::size_t bytes = std::stoull(std::string(request.substr(4))) * kMiB;
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                         -1, 0);
        if (p == MAP_FAILED)
            return "refused";
        ::munmap(p, bytes);
        return "mapped";
    }
    if (request == "descriptors") {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            static_cast<void>(entry);
            ++n;
        }
        return std::to_string(n);
    }
    if (request == "folder")
        return folder;
    return "?";
}

void work(std::string_view request, const std::string& folder, qelIsolatedWorker::Reply& reply)
{
    reply.write(answer(request, folder));
}

std::string said(const qelIsolatedWorker::Result& result)
{
    return std::string(result.bytes());
}

}  // namespace

TEST(qelIsolatedWorker, OneProcessAnswersRequestsAndAFaultCostsOnlyItsRequest)
{
    qelIsolatedWorker worker(work);
    EXPECT_EQ(worker.getPid(), 0);
    const std::string big(3 << 20, 'x');
    EXPECT_EQ(said(worker.call("echo " + big, 10, 256 * kMiB)), big);
    const pid_t first = worker.getPid();
    EXPECT_NE(first, 0);
    EXPECT_NE(first, ::getpid());
    EXPECT_EQ(said(worker.call("echo again", 10, 256 * kMiB)), "again");
    EXPECT_EQ(worker.getPid(), first) << "the same process answers";

    // A request that is an open file's first bytes, mapped where it is.
    char path[] = "/tmp/qel-worker-request-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    ::unlink(path);
    const std::string text = "echo from a file, and more";
    ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(said(worker.call(file, 16, 10, 256 * kMiB)), "from a file");
    ::close(file);

    const qelIsolatedWorker::Result thrown = worker.call("throw", 10, 256 * kMiB);
    EXPECT_EQ(thrown.outcome, Outcome::Failed);
    EXPECT_EQ(thrown.text, "no such thing");
    EXPECT_EQ(worker.getPid(), first) << "a throw leaves the process as it was";

    const qelIsolatedWorker::Result crashed = worker.call("crash", 10, 256 * kMiB);
    EXPECT_EQ(crashed.outcome, Outcome::Crashed);
    EXPECT_EQ(crashed.text, "Segmentation fault");
    EXPECT_EQ(worker.getPid(), 0);
    EXPECT_EQ(said(worker.call("echo after", 10, 256 * kMiB)), "after");
    EXPECT_NE(worker.getPid(), first) << "a new process after the crash";

    const qelIsolatedWorker::Result aborted = worker.call("abort", 10, 256 * kMiB);
    EXPECT_EQ(aborted.outcome, Outcome::Crashed);
    EXPECT_EQ(aborted.text, "Aborted");
    EXPECT_EQ(worker.call("no memory", 10, 256 * kMiB).outcome, Outcome::OutOfMemory);
    EXPECT_EQ(worker.getPid(), 0) << "after a failed allocation its memory may be in any state";

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(worker.call("sleep", 1, 256 * kMiB).outcome, Outcome::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(said(worker.call("echo awake", 10, 256 * kMiB)), "awake");
}

// The limit counts from what the worker has mapped, so that it holds beside
// the terabytes the sanitizers reserve.
TEST(qelIsolatedWorker, EachRequestHasItsOwnAddressSpaceLimit)
{
    ASSERT_GT(qelIsolatedWorker::getMappedBytes(), 0u);
    qelIsolatedWorker worker(work);
    EXPECT_EQ(said(worker.call("map 256", 10, 512 * kMiB)), "mapped");
    EXPECT_EQ(said(worker.call("map 1024", 10, 512 * kMiB)), "refused");
    EXPECT_EQ(said(worker.call("map 1024", 10, 2048 * kMiB)), "mapped") << "a later request may have more";
    EXPECT_EQ(answer("map 4096", ""), "mapped") << "this process is not limited";
}

TEST(qelIsolatedWorker, TheWorkerKeepsNoDescriptorOfTheProgramAndItsFolderGoesWithIt)
{
    // A pipe of this process, open while the worker starts, must not stay open in it.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::string folder;
    {
        qelIsolatedWorker worker(work);
        // Standard input, output and error, its socket, the reply's memory file and the listing's own.
        EXPECT_EQ(said(worker.call("descriptors", 10, 256 * kMiB)), "6");
        folder = said(worker.call("folder", 10, 256 * kMiB));
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    }
    EXPECT_FALSE(folder.empty());
    EXPECT_FALSE(std::filesystem::exists(folder));
    ::close(pipe[0]);
    ::close(pipe[1]);
}

TEST(qelIsolatedWorker, SizesAsAUserReadsThem)
{
    EXPECT_EQ(qelIsolatedWorker::sizeText(2 * 1024 * kMiB), "2 GiB");
    EXPECT_EQ(qelIsolatedWorker::sizeText(1536 * kMiB), "1.5 GiB");
    EXPECT_EQ(qelIsolatedWorker::sizeText(300 * kMiB), "300 MiB");
}
