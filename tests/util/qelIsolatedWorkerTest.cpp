/*
 * Drives qelIsolatedWorker against a real helper program that stays alive between requests. The
 * first call starts the helper, getPid is 0 while there is none, and a call after a crash starts
 * another. Each call carries its own time limit in seconds and address-space allowance, and its
 * result says how the request ended. Further tests watch the processes from outside through /proc,
 * to see what the helper inherits and when it ends.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "qel/util/qelIsolatedWorker.h"
#include "support/Processes.h"
#include "support/TestData.h"
#include "support/WaitFor.h"

using QVD::qelIsolatedWorker;
using Outcome = qelIsolatedWorker::Outcome;

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// The helper program of these tests: its requests are listed in tests/support/WorkerTestHelper.cpp.
class qelIsolatedWorkerTest : public ::testing::Test
{
protected:
    // Constructing the worker starts no process. GoogleTest builds a new fixture for each test, so
    // no test meets a helper left by another.
    qelIsolatedWorker worker{QEL_WORKER_TEST_HELPER, {"serve"}};

    // For requests that should be answered: a reply of "refused" from the helper is still Done.
    // The check does not stop the test, so the caller's own comparison runs as well.
    std::string ask(const std::string& request, std::uint64_t addressSpace = 256 * kMiB)
    {
        const qelIsolatedWorker::Result result = worker.call(request, 10, addressSpace);
        EXPECT_EQ(result.outcome, Outcome::Done) << request << ": " << result.text;
        return std::string(result.bytes());
    }
};

}  // namespace

TEST_F(qelIsolatedWorkerTest, OneProcessAnswersRequestsAndAFaultCostsOnlyItsRequest)
{
    EXPECT_EQ(worker.getPid(), 0);
    // The echo makes both the request and the answer about 3 MiB, so neither direction can rely on
    // one small message.
    const std::string big(3 << 20, 'x');
    EXPECT_EQ(ask("echo " + big), big);
    const pid_t first = worker.getPid();
    EXPECT_NE(first, 0);
    EXPECT_EQ(ask("echo again"), "again");
    EXPECT_EQ(worker.getPid(), first) << "the same process answers";

    // A request that is an open file's first bytes, read where it is.
    char path[] = "/tmp/qel-worker-request-XXXXXX";
    // mkstemp fills in the X's, hence the writable array. The name is unlinked at once while the
    // descriptor keeps the file usable, so a failing assertion leaves nothing behind in /tmp.
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    ::unlink(path);
    const std::string text = "echo from a file, and more";
    ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // 16 bytes are "echo " (5) and "from a file" (11); ", and more" must not be sent. The write
    // left the file offset at the end, so the request has to be taken from the start of the file,
    // not from the current offset.
    const qelIsolatedWorker::Result fromFile = worker.call(file, 16, 10, 256 * kMiB);
    EXPECT_EQ(std::string(fromFile.bytes()), "from a file");
    char firstBytes[4] = {};
    ASSERT_TRUE(fromFile.read(0, firstBytes, 4));
    EXPECT_EQ(std::string(firstBytes, 4), "from");
    // Offset 8 plus 4 bytes ends at 12, past the 11 there are; the read fails as a whole and is
    // not cut short.
    EXPECT_FALSE(fromFile.read(8, firstBytes, 4)) << "the answer has 11 bytes";
    ::close(file);

    const qelIsolatedWorker::Result thrown = worker.call("throw", 10, 256 * kMiB);
    EXPECT_EQ(thrown.outcome, Outcome::Failed);
    EXPECT_EQ(thrown.text, "no such thing");
    EXPECT_EQ(worker.getPid(), first) << "a throw leaves the process as it was";

    const qelIsolatedWorker::Result crashed = worker.call("crash", 10, 256 * kMiB);
    EXPECT_EQ(crashed.outcome, Outcome::Crashed);
    EXPECT_EQ(crashed.text, "Segmentation fault");
    // The dead helper is already forgotten when the call returns; the next request starts its
    // successor.
    EXPECT_EQ(worker.getPid(), 0);
    EXPECT_EQ(ask("echo after"), "after");
    EXPECT_NE(worker.getPid(), first) << "a new process after the crash";

    const qelIsolatedWorker::Result aborted = worker.call("abort", 10, 256 * kMiB);
    EXPECT_EQ(aborted.outcome, Outcome::Crashed);
    EXPECT_EQ(aborted.text, "Aborted");
    // Unlike the runtime_error above, a std::bad_alloc costs the helper its process. The result
    // also names the allowance that was in force.
    const qelIsolatedWorker::Result noMemory = worker.call("no memory", 10, 256 * kMiB);
    EXPECT_EQ(noMemory.outcome, Outcome::OutOfMemory);
    EXPECT_EQ(noMemory.allowance, 256 * kMiB);
    EXPECT_EQ(worker.getPid(), 0) << "after a failed allocation its memory may be in any state";

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(worker.call("sleep", 1, 256 * kMiB).outcome, Outcome::TimedOut);
    // The bound lies under the helper's 30 s sleep, so a call that waited for the sleep to end
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    EXPECT_EQ(ask("echo awake"), "awake");
}

// The limit counts from what the helper has mapped; a request may set its own
// once it knows what it needs, and a failed allocation that the work took
// for bad data is answered as what it was.
TEST_F(qelIsolatedWorkerTest, EachRequestHasItsOwnAddressSpaceLimit)
{
    // 256 MiB fits into an allowance of 512 and 1024 does not. The same 1024 then fits under 2048,
    // so the tighter limit of an earlier request must not stick.
    EXPECT_EQ(ask("map 256", 512 * kMiB), "mapped");
    EXPECT_EQ(ask("map 1024", 512 * kMiB), "refused");
    EXPECT_EQ(ask("map 1024", 2048 * kMiB), "mapped") << "a later request may have more";
    EXPECT_EQ(ask("allow 2048 map 1024", 512 * kMiB), "mapped") << "the work may allow itself more";
    EXPECT_EQ(ask("allow 256 map 1024", 4096 * kMiB), "refused") << "or less";

    EXPECT_EQ(ask("malloc 64", 512 * kMiB), "allocated");
    // Here malloc gives null and the work throws "the data is damaged", an exception that would
    // normally come back as Failed. The outcome must name the real cause, the allowance, instead.
    const qelIsolatedWorker::Result starved = worker.call("malloc 1024", 10, 512 * kMiB);
    EXPECT_EQ(starved.outcome, Outcome::OutOfMemory) << starved.text;
    EXPECT_EQ(starved.allowance, 512 * kMiB);
    EXPECT_EQ(ask("echo next"), "next");
}

TEST_F(qelIsolatedWorkerTest, TheHelperHoldsNothingOfTheProgramAndLeavesNoCoreFile)
{
    // A pipe of this process, open (and inherited by a fork) while the helper
    // starts, must not be open in it.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    struct stat info = {};
    ASSERT_EQ(::fstat(pipe[0], &info), 0);
    // Links in /proc/self/fd show a pipe as "pipe:[inode]", so the inode number identifies this
    // very pipe among the helper's descriptors.
    const std::string pipeName = "pipe:[" + std::to_string(info.st_ino) + "]";
    // This is the first request, so the helper starts here, with the pipe already open.
    const std::string descriptors = ask("descriptors");
    EXPECT_EQ(descriptors.find(pipeName), std::string::npos) << descriptors;
    EXPECT_NE(descriptors.find("socket:"), std::string::npos) << descriptors;
    // rfind with position 0 matches only at the start, so the first two descriptors listed must
    // both be /dev/null.
    EXPECT_EQ(descriptors.rfind("/dev/null\n/dev/null\n", 0), 0u) << "standard input and output:\n"
                                                                  << descriptors;
    ::close(pipe[0]);
    ::close(pipe[1]);

    const std::string limits = ask("limits");
    // The spacing is the kernel's own column layout of /proc limits; the two zeros are the soft
    // and the hard limit.
    EXPECT_NE(limits.find("Max core file size        0                    0"), std::string::npos) << limits;
}

TEST_F(qelIsolatedWorkerTest, AHelperKilledBetweenRequestsIsStartedAgain)
{
    EXPECT_EQ(ask("echo one"), "one");
    const pid_t first = worker.getPid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // Waits until the process is really gone, or the next request could still meet it dying. A
    // zombie counts as ended, so it does not matter whether the worker has reaped it yet.
    ASSERT_TRUE(qeltest::waitFor([&] { return !qeltest::isRunning(first); }));
    EXPECT_EQ(ask("echo two"), "two");
    EXPECT_NE(worker.getPid(), first);
}

// The helper does not die with the thread that started it: a request that
// another thread has under way when that thread ends is answered.
TEST_F(qelIsolatedWorkerTest, AReadOutlivesTheThreadThatStartedTheHelper)
{
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are read and written under the mutex. The waits test them, so a notification sent
    // before the other side waits is not lost.
    bool started = false, mayEnd = false;
    std::thread starter([&] {
        // The first request makes this thread the one that starts the helper; it then stays alive
        // until mayEnd. On Linux a parent-death signal is tied to the thread that created the
        // child, not to the whole process, so the end of this thread matters.
        EXPECT_EQ(ask("echo first"), "first");
        std::unique_lock<std::mutex> lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return mayEnd; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    const pid_t helper = worker.getPid();
    const std::string marker = qeltest::makeTempDir() + "/reading";
    std::string answer;
    // The helper creates the marker and then spins for 1500 ms, which leaves time to end the
    // starter while the request is still under way.
    std::thread reader([&] { answer = ask("busy 1500 " + marker); });
    // The starter ends while the helper works on the reader's request.
    ASSERT_TRUE(qeltest::waitFor([&] { return std::filesystem::exists(marker); }));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        mayEnd = true;
        changed.notify_all();
    }
    starter.join();
    reader.join();
    EXPECT_EQ(answer, "done");
    // The same process id shows that the first helper survived, and that the answer did not come
    // from a replacement.
    EXPECT_EQ(worker.getPid(), helper);
}

// Killed however hard, the program takes its helper with it.
TEST(qelIsolatedWorker, TheHelperEndsWithTheProgram)
{
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    // Three processes take part: this test, the program forked here, and the helper which that
    // program starts and whose id it prints.
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::execl(QEL_WORKER_TEST_HELPER, QEL_WORKER_TEST_HELPER, "client", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    FILE* said = ::fdopen(output[0], "r");
    long helper = 0;
    // If the program cannot be started, it exits with 127 and the pipe reaches its end, because
    // this process closed its own write end. The scan then fails at once instead of blocking.
    ASSERT_EQ(std::fscanf(said, "%ld", &helper), 1);
    std::fclose(said);
    // The helper has to be alive before the kill, or finding it gone afterwards would prove
    // nothing.
    ASSERT_TRUE(qeltest::isRunning(static_cast<pid_t>(helper)));
    ::kill(program, SIGKILL);
    int status = 0;
    ::waitpid(program, &status, 0);
    // The helper is the killed program's child, not this one's, so waitpid cannot be used for it
    // and /proc is polled instead.
    EXPECT_TRUE(qeltest::waitFor([&] { return !qeltest::isRunning(static_cast<pid_t>(helper)); }));
}

TEST(qelIsolatedWorker, AMissingHelperProgramIsSaid)
{
    // A wrong path is no error at construction; it shows only in the first call, as an outcome
    // with a text that names the path.
    qelIsolatedWorker worker("/nonexistent/OrlixScannerImageHelper", {});
    const qelIsolatedWorker::Result result = worker.call("echo", 10, 256 * kMiB);
    EXPECT_EQ(result.outcome, Outcome::NotStarted);
    EXPECT_EQ(result.text, "the helper program '/nonexistent/OrlixScannerImageHelper' is missing");
}

TEST(qelIsolatedWorker, SizesAsAUserReadsThem)
{
    // The same three sizes and texts as in the qelIsolatedCall test, so both classes word a limit
    // alike.
    EXPECT_EQ(qelIsolatedWorker::sizeText(2 * 1024 * kMiB), "2 GiB");
    EXPECT_EQ(qelIsolatedWorker::sizeText(1536 * kMiB), "1.5 GiB");
    EXPECT_EQ(qelIsolatedWorker::sizeText(300 * kMiB), "300 MiB");
}
