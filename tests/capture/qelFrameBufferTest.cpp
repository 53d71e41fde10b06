/*
 * Checks the hand-over of frames from a pushing to a popping thread through a buffer with one
 * slot, and the counting semaphore tested beside it. Tests that block run the call in std::async:
 * a short timeout shows that it waits, and a ten-second limit bounds the wait once it has been let
 * go.
 */
#include "qel/capture/qelFrameBuffer.h"

#include "support/CaptureTestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace QVD;
using namespace std::chrono_literals;

TEST(qelSemaphore, CountsAcquiresAndReleases)
{
    qelSemaphore semaphore(1);
    EXPECT_TRUE(semaphore.tryAcquire());
    EXPECT_FALSE(semaphore.tryAcquire());
    // The starting value is no ceiling: two releases raise the count from 0 to 2.
    semaphore.release();
    semaphore.release();
    EXPECT_EQ(semaphore.getCount(), 2);
    semaphore.acquire();
    EXPECT_EQ(semaphore.getCount(), 1);
}

TEST(qelSemaphore, AcquireWaitsForARelease)
{
    qelSemaphore semaphore(0);
    // The future's destructor waits for the thread, so an acquire that is never let go hangs the
    // test instead of just failing it.
    auto waiter = std::async(std::launch::async, [&] { semaphore.acquire(); });
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    semaphore.release();
    EXPECT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(semaphore.getCount(), 0);
}

TEST(qelFrameBuffer, PopReturnsThePushedFrameWithoutCopyingIt)
{
    qelFrameBuffer buffer;
    const cv::Mat frame = captest::makeFrame(1);
    ASSERT_TRUE(buffer.push(frame, false));
    const cv::Mat popped = buffer.pop();
    // Equal data pointers mean that both cv::Mat headers share one pixel block.
    EXPECT_EQ(popped.data, frame.data);
}

TEST(qelFrameBuffer, BlockingPushWaitsForThePop)
{
    qelFrameBuffer buffer;
    const cv::Mat first = captest::makeFrame(1), second = captest::makeFrame(2);
    ASSERT_TRUE(buffer.push(first, true));
    auto pusher = std::async(std::launch::async, [&] { return buffer.push(second, true); });
    EXPECT_EQ(pusher.wait_for(100ms), std::future_status::timeout) << "the one slot is taken";

    EXPECT_EQ(buffer.pop().data, first.data);
    ASSERT_EQ(pusher.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(pusher.get());
    EXPECT_EQ(buffer.pop().data, second.data) << "no frame is lost";
}

TEST(qelFrameBuffer, NonBlockingPushDropsWhileTheSlotIsTaken)
{
    qelFrameBuffer buffer;
    const cv::Mat first = captest::makeFrame(1), second = captest::makeFrame(2),
                  third = captest::makeFrame(3);
    EXPECT_TRUE(buffer.push(first, false));
    EXPECT_FALSE(buffer.push(second, false));
    EXPECT_EQ(buffer.pop().data, first.data);
    EXPECT_TRUE(buffer.push(third, false)) << "the slot is free again after the pop";
    EXPECT_EQ(buffer.pop().data, third.data);
}

TEST(qelFrameBuffer, WakeUpPopReturnsAnEmptyFrameAndFreesNoSlot)
{
    qelFrameBuffer buffer;
    auto popper = std::async(std::launch::async, [&] { return buffer.pop(); });
    EXPECT_EQ(popper.wait_for(50ms), std::future_status::timeout) << "pop waits for a frame";
    // Wakes the waiting pop without any frame having been pushed.
    buffer.releaseUsedSlot();
    ASSERT_EQ(popper.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(popper.get().empty());

    // Still exactly one slot.
    EXPECT_TRUE(buffer.push(captest::makeFrame(1), false));
    // A second success would mean the woken pop had handed back a slot although it took no frame.
    EXPECT_FALSE(buffer.push(captest::makeFrame(2), false));
}
