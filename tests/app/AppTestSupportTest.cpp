// The helpers that wait for a widget: bounded in time, they fail the test that waited in vain and
// do not leave it hanging in a dialog nobody answers.
#include "AppTestSupport.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

QWidget* nothing()
{
    return nullptr;
}

TEST(AppTestSupportTest, aWidgetThatNeverAppearsFailsTheTestAtTheLimit)
{
    std::shared_ptr<bool> acted;
    EXPECT_NONFATAL_FAILURE(
        {
            acted = apptest::onWidget(
                nothing, [](QWidget*) {}, 100);
            QTest::qWait(400);
        },
        "did not appear within 100 ms");
    ASSERT_NE(acted, nullptr);
    EXPECT_FALSE(*acted);
}

TEST(AppTestSupportTest, aDialogThatHoldsTheTestIsClosedAtTheLimit)
{
    QDialog unexpected;
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            const auto acted = apptest::onWidget(
                nothing, [](QWidget*) {}, 200);
            result = unexpected.exec();
        },
        "did not appear within 200 ms");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(unexpected.isVisible());
}

TEST(AppTestSupportTest, theActionRunsOnceOnTheModalDialog)
{
    QDialog dialog;
    int runs = 0;
    const auto acted = apptest::onModal([&](QWidget* modal) {
        ++runs;
        EXPECT_EQ(modal, &dialog);
        dialog.accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    QTest::qWait(50);
    EXPECT_TRUE(*acted);
    EXPECT_EQ(runs, 1);
}

// Paints are waited for and counted until the widget rests; one that never rests is told apart from
// one that never paints.
TEST(AppTestSupportTest, paintsAreCountedUntilTheWidgetRests)
{
    QWidget widget;
    ASSERT_TRUE(apptest::showAndWait(&widget));
    apptest::PaintCounter counter;
    widget.installEventFilter(&counter);
    EXPECT_EQ(counter.paintsUntilRest(1, 100, 300), 0) << "nothing paints it";

    int left = 3;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] {
        if (left-- > 0)
            widget.repaint();
    });
    painter.start(100);
    EXPECT_EQ(counter.paintsUntilRest(3, 300), 3);

    left = 1000000;
    EXPECT_EQ(counter.paintsUntilRest(1, 300, 1000), -1) << "painted every 100 ms, it never rests for 300";
}

}  // namespace
