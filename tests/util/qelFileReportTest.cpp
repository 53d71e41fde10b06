/*
 * Checks how open qelFileReport objects share what the static refuse and note calls say. A message
 * goes to the innermost report open on the calling thread, and an enclosing report learns of it
 * only through passOn. The scopes in these tests therefore matter: closing a block is what makes
 * the outer report the receiver again.
 */
#include <gtest/gtest.h>

#include <thread>

#include "qel/util/qelFileReport.h"

using QVD::qelFileReport;

TEST(qelFileReport, TheInnermostReportKeepsWhatIsSaidFirstReasonFirst)
{
    // Nobody is listening yet, so this must be lost: the report opened next starts unrefused and
    // with an empty reason.
    qelFileReport::refuse("said before any report is open");
    qelFileReport outer;
    EXPECT_FALSE(outer.isRefused());
    EXPECT_EQ(outer.getReason(), "");
    qelFileReport::note("3 lines were passed over");
    {
        qelFileReport inner;
        qelFileReport::refuse("claims 9 facets but holds 2");
        qelFileReport::refuse("was not read");
        // Both reasons are kept, but getReason gives the earliest, here the specific cause and not
        // the general "was not read" that followed.
        EXPECT_EQ(inner.getReason(), "claims 9 facets but holds 2");
        EXPECT_EQ(inner.getReasons().size(), 2u);
        EXPECT_TRUE(inner.getNotes().empty()) << "said before it was opened";
    }
    EXPECT_FALSE(outer.isRefused()) << "the inner report kept its reasons";
    {
        qelFileReport inner;
        qelFileReport::refuse("the motion does not fit the skeleton");
        qelFileReport::note("2 frames were dropped");
        // Has to come before the block closes. The first inner report closed without it, and its
        // two reasons never reached the outer one.
        inner.passOn();
    }
    qelFileReport::note("after the inner reports closed");
    EXPECT_EQ(outer.getReason(), "the motion does not fit the skeleton");
    const std::vector<std::string> notes{"3 lines were passed over", "2 frames were dropped",
                                         "after the inner reports closed"};
    EXPECT_EQ(outer.getNotes(), notes);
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
    // Joining first makes heardThere readable without a lock.
    other.join();
    EXPECT_EQ(heardThere, "their file");
    EXPECT_FALSE(mine.isRefused());
    qelFileReport::refuse("my file");
    EXPECT_EQ(mine.getReason(), "my file");
}

TEST(qelFileReport, ANoteSaidAgainIsKeptOnce)
{
    qelFileReport outer;
    qelFileReport::note("the texture image 'a.tga' was not read");
    {
        qelFileReport inner;
        qelFileReport::note("the texture image 'a.tga' was not read");
        qelFileReport::note("the texture image 'b.tga' was not read");
        qelFileReport::note("the texture image 'b.tga' was not read");
        // Three notes were said here, two of them alike, which leaves 2. The 'a.tga' note counts
        // although the outer report already holds it, since repeats are dropped within one report.
        EXPECT_EQ(inner.getNotes().size(), 2u);
        inner.passOn();
    }
    // Passing on drops repeats too: 'a.tga' was already in the outer report, so only 'b.tga' is
    // added.
    const std::vector<std::string> notes{"the texture image 'a.tga' was not read",
                                         "the texture image 'b.tga' was not read"};
    EXPECT_EQ(outer.getNotes(), notes);
}
