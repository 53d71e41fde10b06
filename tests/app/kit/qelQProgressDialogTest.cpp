/*
 * Lets a progress dialog run on a short timer until it closes itself, then checks the values its
 * bar showed and the tick at which it closed. The subclass counts ticks around the base handler
 * and writes the closing tick through a pointer into the test, because the dialog is gone by the
 * time the test looks.
 */
#include "qelQProgressDialog.h"

#include <QCloseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace QVD;

namespace {

// Tells the test at which tick the dialog closed; it is deleted on close.
class CountingProgressDialog : public qelQProgressDialog
{
public:
    CountingProgressDialog(int interval, int* closedAtTick)
        : qelQProgressDialog("Scan", interval), closedAtTick(closedAtTick)
    {}
    void handle_timeout_cb() override
    {
        // Counted before the base handler runs, since that call may close the dialog and
        // closeEvent() reads the count.
        ++ticks;
        qelQProgressDialog::handle_timeout_cb();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (*closedAtTick == 0)
            *closedAtTick = ticks;
        qelQProgressDialog::closeEvent(event);
    }

private:
    int ticks = 0;
    int* closedAtTick;
};

}  // namespace

TEST(qelQProgressDialogTest, countsFromZeroToAHundredAndClosesItselfOnTheNextTick)
{
    int closedAtTick = 0;
    QPointer<CountingProgressDialog> dialog = new CountingProgressDialog(1, &closedAtTick);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_EQ(dialog->windowTitle(), "Scan");
    EXPECT_EQ(dialog->objectName(), "qelQProgressDialog");
    auto* bar = dialog->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    std::vector<int> values;
    QObject::connect(bar, &QProgressBar::valueChanged, [&values](int value) { values.push_back(value); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 10000));
    std::vector<int> expected;
    for (int i = 0; i <= 100; ++i)
        expected.push_back(i);
    EXPECT_EQ(values, expected);
    // Ticks 1 to 101 show 0 to 100, and tick 102 closes the dialog.
    EXPECT_EQ(closedAtTick, 102);
}
