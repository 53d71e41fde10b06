/*
 * Checks that a stop flag installed by a Scope is visible just to the thread that created the
 * scope, and that leaving a nested scope brings the outer flag back. Another thread sees the flag
 * only when it is handed the token and asks raised() about it.
 */
#include "qel/util/qelStopRequest.h"

#include <gtest/gtest.h>

#include <thread>

using namespace QVD;

TEST(qelStopRequestTest, aScopeShowsItsFlagToItsOwnThreadOnlyAndNestedScopesRestoreTheOuterOne)
{
    EXPECT_FALSE(qelStopRequest::requested());
    EXPECT_EQ(qelStopRequest::token(), nullptr);
    auto outer = std::make_shared<std::atomic<bool>>(false);
    {
        qelStopRequest::Scope scope(outer);
        EXPECT_FALSE(qelStopRequest::requested());
        *outer = true;
        EXPECT_TRUE(qelStopRequest::requested());

        // Starts as true so that the check fails unless the thread really stores false.
        bool seenByOtherThread = true;
        std::thread other([&] { seenByOtherThread = qelStopRequest::requested(); });
        other.join();
        EXPECT_FALSE(seenByOtherThread);

        auto inner = std::make_shared<std::atomic<bool>>(false);
        {
            qelStopRequest::Scope nested(inner);
            EXPECT_FALSE(qelStopRequest::requested());
            EXPECT_EQ(qelStopRequest::token(), inner);
        }
        EXPECT_TRUE(qelStopRequest::requested());
        // A helper thread handed the token sees the raised flag.
        const qelStopRequest::Token handed = qelStopRequest::token();
        bool seenThroughToken = false;
        std::thread helper([&] { seenThroughToken = qelStopRequest::raised(handed); });
        helper.join();
        EXPECT_TRUE(seenThroughToken);
    }
    EXPECT_FALSE(qelStopRequest::requested());
    // A null token, as token() returns outside any scope, counts as not raised.
    EXPECT_FALSE(qelStopRequest::raised(nullptr));
}
