#include "qelQBusyRunner.h"

#include "AppTestSupport.h"

#include <QProgressDialog>
#include <QPushButton>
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

}  // namespace

TEST_F(qelQBusyRunnerTest, aWindowModalDialogShowsTheCommandAndSecondsWhileTheEventLoopTurns)
{
    qelQBusyRunner runner(&window);
    int ticks = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] { ++ticks; });
    painter.start(20);
    QString label;
    bool modal = false;
    bool visible = false;
    // Well inside the second second, so that a label tick or this timer coming late on a busy machine
    // still reads 1.
    QTimer::singleShot(1600, [&] {
        QProgressDialog* dialog = runner.getBusyDialog();
        ASSERT_NE(dialog, nullptr);
        label = dialog->labelText();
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
    EXPECT_TRUE(ran);
    EXPECT_NE(worker, gui);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(visible);
    EXPECT_EQ(label, "Close Holes\nElapsed: 1 sec");
    // The 20 ms timer kept firing while the GUI thread waited for the worker.
    EXPECT_GT(ticks, 30);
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
