#include "qelQBusyRunner.h"

#include "AppTestSupport.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace QVD;

namespace {

class qelQBusyRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        ASSERT_TRUE(apptest::showAndWait(&window));
    }

    // Work that holds its worker until the test lets it go.
    std::function<void()> heldWork()
    {
        return [this] {
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ran = true;
        };
    }

    QWidget window;
    std::atomic<bool> released{false};
    std::atomic<bool> ran{false};
};

// The elapsed seconds in one of the busy dialog's labels for the command, or -1 when it reads otherwise.
int elapsedSeconds(const QString& label, const QString& command)
{
    const QString head = command + "\nElapsed: ";
    if (!label.startsWith(head) || !label.endsWith(" sec"))
        return -1;
    bool ok = false;
    const int seconds = label.mid(head.size(), label.size() - head.size() - 4).toInt(&ok);
    return ok ? seconds : -1;
}

}  // namespace

TEST_F(qelQBusyRunnerTest, aWindowModalDialogShowsTheCommandAndSecondsWhileTheEventLoopTurns)
{
    qelQBusyRunner runner(&window);
    int ticks = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] { ++ticks; });
    painter.start(20);
    // The labels the dialog showed while the work was held, each once, in the order shown. The work
    // is let go once the label has counted up and the 20 ms timer has kept firing: however late a busy
    // machine turns the event loop, the test waits for what the user sees, not for a moment.
    QStringList labels;
    bool modal = false;
    bool visible = false;
    const auto seen = apptest::onWidget(
        [&]() -> QWidget* {
            QProgressDialog* dialog = runner.getBusyDialog();
            if (!dialog)
                return nullptr;
            if (labels.isEmpty() || labels.last() != dialog->labelText())
                labels << dialog->labelText();
            return labels.size() >= 2 && ticks > 30 ? dialog : nullptr;
        },
        [&](QWidget* dialog) {
            modal = dialog->windowModality() == Qt::WindowModal && dialog->parentWidget() == &window;
            visible = dialog->isVisible();
            released = true;
        });
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id worker;
    EXPECT_TRUE(runner.run("Close Holes", [&] {
        worker = std::this_thread::get_id();
        heldWork()();
    }));
    // Let the work go should the wait have failed and closed the dialog.
    released = true;
    runner.waitForWorkers();
    EXPECT_TRUE(*seen);
    EXPECT_TRUE(ran);
    EXPECT_NE(worker, gui);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(visible);
    // The label names the command and counts the whole seconds up.
    ASSERT_GE(labels.size(), 2) << labels.join(" | ").toStdString();
    int previous = -1;
    for (const QString& label : labels) {
        const int seconds = elapsedSeconds(label, "Close Holes");
        EXPECT_GT(seconds, previous) << label.toStdString();
        previous = seconds;
    }
    EXPECT_GE(previous, 1);
    EXPECT_FALSE(runner.isBusy());
}

TEST_F(qelQBusyRunnerTest, cancelReturnsAtOnceAndTheRunnerWaitsForTheDroppedWorkBeforeItGoes)
{
    std::thread releaser;
    {
        qelQBusyRunner runner(&window);
        QTimer::singleShot(100, [&] {
            QProgressDialog* dialog = runner.getBusyDialog();
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        });
        EXPECT_FALSE(runner.run("Volumetric Mesh Merger", heldWork()));
        EXPECT_FALSE(ran);
        EXPECT_FALSE(runner.isBusy());
        releaser = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            released = true;
        });
    }
    EXPECT_TRUE(ran);
    releaser.join();
}

TEST_F(qelQBusyRunnerTest, aRunEndedByTheApplicationQuittingIsNotReportedAsDone)
{
    qelQBusyRunner runner(&window);
    bool done = true;
    // Inside the application's own loop, as when the user quits: exit ends every loop.
    QTimer::singleShot(0, [&] { done = runner.run("Global Alignment", heldWork()); });
    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(done);
    released = true;
    runner.waitForWorkers();
    EXPECT_TRUE(ran);
}

TEST_F(qelQBusyRunnerTest, aSecondRunWhileOneWaitsIsRefused)
{
    qelQBusyRunner runner(&window);
    bool second = true;
    bool secondRan = false;
    QTimer::singleShot(100, [&] {
        second = runner.run("Smooth", [&] { secondRan = true; });
        released = true;
    });
    EXPECT_TRUE(runner.run("Fine Registration", heldWork()));
    EXPECT_FALSE(second);
    EXPECT_FALSE(secondRan);
}
