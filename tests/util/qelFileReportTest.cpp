#include <gtest/gtest.h>

#include <thread>

#include "qel/util/qelFileReport.h"

using QVD::qelFileReport;

TEST(qelFileReport, KeepsWhatIsSaidWhileOpenFirstReasonFirst)
{
    qelFileReport::refuse("said before any report is open");
    qelFileReport outer;
    EXPECT_FALSE(outer.isRefused());
    EXPECT_EQ(outer.getReason(), "");
    qelFileReport::note("3 lines were passed over");
    {
        qelFileReport inner;
        qelFileReport::refuse("claims 9 facets but holds 2");
        qelFileReport::refuse("was not read");
        EXPECT_EQ(inner.getReason(), "claims 9 facets but holds 2");
        EXPECT_EQ(inner.getReasons().size(), 2u);
        EXPECT_TRUE(inner.getNotes().empty()) << "said before it was opened";
    }
    qelFileReport::note("after the inner report closed");
    // The outer report heard everything said while it was open, in order.
    EXPECT_TRUE(outer.isRefused());
    EXPECT_EQ(outer.getReason(), "claims 9 facets but holds 2");
    EXPECT_EQ(outer.getReasons().back(), "was not read");
    ASSERT_EQ(outer.getNotes().size(), 2u);
    EXPECT_EQ(outer.getNotes()[0], "3 lines were passed over");
    EXPECT_EQ(outer.getNotes()[1], "after the inner report closed");
}

TEST(qelFileReport, AnotherThreadsReadingDoesNotReachThisThreadsReport)
{
    qelFileReport mine;
    std::string heardThere;
    std::thread other([&] {
        qelFileReport theirs;
        qelFileReport::refuse("their file");
        heardThere = theirs.getReason();
    });
    other.join();
    EXPECT_EQ(heardThere, "their file");
    EXPECT_FALSE(mine.isRefused());
    qelFileReport::refuse("my file");
    EXPECT_EQ(mine.getReason(), "my file");
}
