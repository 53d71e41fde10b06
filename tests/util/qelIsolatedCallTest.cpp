/*
 * Runs small pieces of work through qelIsolatedCall::run, which takes the work, a time limit in
 * seconds and an allowance of address space in bytes. The result pairs an outcome with an output:
 * the returned bytes, the text of an exception or the name of the signal that ended the child. The
 * tests cover each way of ending, the time limit, the allowance and the wording of sizes.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "qel/util/qelIsolatedCall.h"

using QVD::qelIsolatedCall;
using Outcome = qelIsolatedCall::Outcome;

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// Whether the child could map (not touch) this many bytes more.
std::string mapInChild(std::uint64_t bytes)
{
    // The pages are never touched, so mapping even 1 GiB uses up address space, which the
    // allowance bounds, but hardly any memory.
    void* p =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? "refused" : "mapped";
}

}  // namespace

TEST(qelIsolatedCall, WhatTheChildReturnsOrHowItEndedComesBack)
{
    // A writer blocks once a pipe is full, so a parent that waited for the child to end before
    // reading these 3,145,728 bytes would run into the time limit.
    const std::string big(3 << 20, 'x');  // more than a pipe holds at once
    // The bytes case is built with an explicit length of 3, because a plain C string would stop at
    // the null after "a". Lambdas that only throw or abort need their return type written out, or
    // it would be deduced as void.
    const struct
    {
        const char* what;
        std::function<std::string()> work;
        Outcome outcome;
        std::string output;
    } cases[] = {
        {"bytes", [] { return std::string("a\0b", 3); }, Outcome::Done, std::string("a\0b", 3)},
        {"megabytes", [&big] { return big; }, Outcome::Done, big},
        {"a throw", []() -> std::string { throw std::runtime_error("no such thing"); }, Outcome::Failed,
         "no such thing"},
        {"a failed allocation", []() -> std::string { throw std::bad_alloc(); }, Outcome::OutOfMemory, ""},
        {"a crash",
         []() -> std::string {
             std::raise(SIGSEGV);
             return "";
         },
         Outcome::Crashed, "Segmentation fault"},
        {"an abort", []() -> std::string { std::abort(); }, Outcome::Crashed, "Aborted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qelIsolatedCall::Result result = qelIsolatedCall::run(c.work, 10, 256 * kMiB);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST(qelIsolatedCall, AChildThatTakesTooLongIsStopped)
{
    const auto start = std::chrono::steady_clock::now();
    const qelIsolatedCall::Result result = qelIsolatedCall::run(
        [] {
            // Sleeps for 30 s against a limit of 1 s. The bound of 10 s below gives a busy machine
            // room, yet fails if the call waits for the sleep to finish.
            std::this_thread::sleep_for(std::chrono::seconds(30));
            return std::string("late");
        },
        1, 256 * kMiB);
    EXPECT_EQ(result.outcome, Outcome::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The limit counts from what this process has mapped, so that it holds
// beside the terabytes the sanitizers reserve.
TEST(qelIsolatedCall, TheChildMapsNoMoreThanItsAllowance)
{
    ASSERT_GT(qelIsolatedCall::getMappedBytes(), 0u);
    // Of 512 MiB, a request for 256 leaves as much again for whatever else the child maps, while
    // 1024 cannot fit however little it uses.
    const std::uint64_t allowance = 512 * kMiB;
    EXPECT_EQ(qelIsolatedCall::run([] { return mapInChild(256 * kMiB); }, 10, allowance).output, "mapped");
    EXPECT_EQ(qelIsolatedCall::run([] { return mapInChild(1024 * kMiB); }, 10, allowance).output, "refused");
    // Asked after the limited runs, so a limit that had leaked from the child into this process
    // would show as "refused".
    EXPECT_EQ(mapInChild(1024 * kMiB), "mapped") << "this process is not limited";
}

TEST(qelIsolatedCall, SizesAsAUserReadsThem)
{
    // 2048 MiB is a whole number of GiB and gets no decimals, 1536 / 1024 gives 1.5, and 300 stays
    // in MiB as it is less than one GiB.
    EXPECT_EQ(qelIsolatedCall::sizeText(2 * 1024 * kMiB), "2 GiB");
    EXPECT_EQ(qelIsolatedCall::sizeText(1536 * kMiB), "1.5 GiB");
    EXPECT_EQ(qelIsolatedCall::sizeText(300 * kMiB), "300 MiB");
}
