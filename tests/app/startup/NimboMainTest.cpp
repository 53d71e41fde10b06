/*
 * Starts the application through Nimbo::runApplication in the test process and drives its main
 * window from inside the event loop. runProgramWith sets up a window watcher and a timeout first,
 * because the start-up call blocks until the loop ends. The callback given to it has to finish
 * with a confirmed quit, or the loop runs until the timeout stops it. Successive runs share the
 * settings store, through which the tests preset keys and check what a quit left behind.
 */
#include "NimboMain.h"

#include "AppTestSupport.h"
#include "qelMainWindow.h"
#include "qelUpdateService.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSplashScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using QVD::qelMainWindow;

namespace {

// Runs the program's start-up; `onShown` runs inside its event loop once the main window is
// shown and active. Returns the event loop's result (-1 when the program had to be stopped).
int runProgramWith(std::function<void(qelMainWindow*)> onShown)
{
    // The finder yields null until the window both exists and is visible, so the callback never
    // meets a half-made window.
    auto shown = apptest::onWidget(
        []() -> QWidget* {
            qelMainWindow* window = qelMainWindow::getInstance();
            return window && window->isVisible() ? window : nullptr;
        },
        [onShown](QWidget* widget) {
            widget->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(widget));
            onShown(static_cast<qelMainWindow*>(widget));
        });
    // The guard fires inside the program's own loop after 60 seconds. Its exit(-1) makes
    // runApplication return, so a program that hangs becomes a failed test instead of a stuck one.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the program did not quit";
        QCoreApplication::exit(-1);
    });
    guard.start(60000);
    const int result = Nimbo::runApplication();
    // A loop that ended before the window appeared would skip every expectation in the callback,
    // and the result alone might not show it.
    EXPECT_TRUE(*shown);
    return result;
}

// QSettings cannot be copied; returning it by value relies on C++17 constructing it directly in
// the caller. Each call makes a new object, and one used as a temporary writes its changes out
// when the statement ends.
QSettings settings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// Gives the raw bytes, so two snapshots compare every stored key at once. A file that cannot be
// opened looks the same as an empty one.
QByteArray settingsFileContents()
{
    QFile file(apptest::settingsFilePath());
    return file.open(QFile::ReadOnly) ? file.readAll() : QByteArray();
}

const char* const windowKeys[] = {"Window/Geometry", "Window/Maximized", "Window/State"};

}  // namespace

TEST(NimboMainTest, firstStartShowsTheWindowCentredOnNinetyByEightyPercentAndYesQuitsWithZero)
{
    // The expected geometry below holds only for this screen size, so the test stops here on
    // another one.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1080));
    QString title;
    QString question;
    const int result = runProgramWith([&](qelMainWindow* window) {
        EXPECT_EQ(window->windowTitle(), "Orlix Scanner V3");
        // Width 0.9 * 1920 = 1728 and height 0.8 * 1080 = 864; centring leaves (1920 - 1728) / 2 =
        // 96 on the left and (1080 - 864) / 2 = 108 above.
        EXPECT_EQ(window->geometry(), QRect(96, 108, 1728, 864));
        EXPECT_FALSE(window->isMaximized());
        // The splash came first and is gone.
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<QSplashScreen*>(widget), nullptr);
        // The answer is arranged before close(), because the question comes up during that call.
        apptest::answerMessageBox(QMessageBox::Yes, &title, &question);
        window->close();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(title, "Orlix Scanner V3");
    EXPECT_EQ(question, "Are you sure you want to quit?");
    EXPECT_EQ(qelMainWindow::getInstance(), nullptr);

    QSettings stored = settings();
    for (const char* key : windowKeys)
        EXPECT_TRUE(stored.contains(key)) << key;
    EXPECT_FALSE(stored.value("Window/Maximized").toBool());
    // The run changed no scan value, so these are the starting values, which the quit stores too.
    const std::pair<const char*, double> scanValues[] = {
        {"Scan/ProjectorCameraDistance", 270.6}, {"Scan/ProjectorReferenceDistance", 625.4},
        {"Scan/TargetReferenceWidth", 300},      {"Scan/TargetReferenceHeight", 300},
        {"Scan/NoiseRemovalResidue", 0.1},       {"Scan/NoiseRemovalRange", 0.001},
    };
    for (const auto& [key, value] : scanValues)
        EXPECT_DOUBLE_EQ(stored.value(key).toDouble(), value) << key;

    const QVD::qelUpdateServiceRecord record = QVD::getUpdateServiceRecord();
    EXPECT_FALSE(record.running);
    EXPECT_EQ(record.calls.back(), "cleanup");
    EXPECT_EQ(record.appcastUrl, "https://orlix.example/files/softwares/scanner/updater.xml");
}

TEST(NimboMainTest, altF4AsksTheQuitQuestionAndNoKeepsTheWindowOpenWritingNothing)
{
    // Besides turning the splash off, this puts a key in the file, so the snapshot taken next is
    // not empty.
    settings().setValue("Window/ShowSplash", false);
    const QByteArray before = settingsFileContents();
    ASSERT_FALSE(before.isEmpty());

    const int result = runProgramWith([&](qelMainWindow* window) {
        // The first pass quits by keyboard, the second by close(); both have to ask, and the
        // refusal must hold both times.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString question;
            auto answered = apptest::answerMessageBox(QMessageBox::No, nullptr, &question);
            if (attempt == 0)
                QTest::keyClick(window->windowHandle(), Qt::Key_F4, Qt::AltModifier);
            else
                window->close();
            EXPECT_TRUE(*answered);
            EXPECT_EQ(question, "Are you sure you want to quit?");
            // Lets pending events run, so a close that was merely delayed would show in the checks
            // below.
            QTest::qWait(20);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(qelMainWindow::getInstance(), window);
        }
        EXPECT_EQ(settingsFileContents(), before);
        apptest::answerMessageBox(QMessageBox::Yes);
        window->close();
    });
    EXPECT_EQ(result, 0);
    // Shows that a confirmed quit does change the file, which gives the equality check above its
    // meaning.
    EXPECT_NE(settingsFileContents(), before);
}

TEST(NimboMainTest, scanValuesAndTheMaximisedWindowSurviveAConfirmedQuitAndRestart)
{
    settings().setValue("Window/ShowSplash", false);
    struct Typed
    {
        const char* spinBox;
        const char* text;
        double value;
    };
    // The values also probe the boxes' limits: 0 and 9999 must lie within range, and 123.456 needs
    // three decimals to come back unchanged.
    const Typed typed[] = {
        {"p_projector_camera_distance_sbox", "0", 0},
        {"p_projector_distance_sbox", "1.5", 1.5},
        {"p_target_ref_width_sbox", "123.456", 123.456},
        {"p_target_ref_height_sbox", "9999", 9999},
        {"p_residue_sbox", "0.5", 0.5},
        {"p_range_sbox", "0.25", 0.25},
    };
    int result = runProgramWith([&](qelMainWindow* window) {
        for (const Typed& entry : typed) {
            auto* box = window->findChild<QDoubleSpinBox*>(entry.spinBox);
            // The assertion leaves only the callback, not the test. The window then stays open,
            // the guard ends the run with -1, and the check on the result stops the test.
            ASSERT_NE(box, nullptr) << entry.spinBox;
            // Selecting first makes the typed text replace the old value instead of joining it;
            // Return commits it.
            box->selectAll();
            QTest::keyClicks(box, entry.text);
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_DOUBLE_EQ(box->value(), entry.value) << entry.spinBox;
        }
        window->showMaximized();
        apptest::answerMessageBox(QMessageBox::Yes);
        window->close();
    });
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(settings().value("Window/Maximized").toBool());

    result = runProgramWith([&](qelMainWindow* window) {
        for (const Typed& entry : typed) {
            auto* box = window->findChild<QDoubleSpinBox*>(entry.spinBox);
            ASSERT_NE(box, nullptr) << entry.spinBox;
            EXPECT_DOUBLE_EQ(box->value(), entry.value) << entry.spinBox;
        }
        EXPECT_TRUE(window->isMaximized());
        EXPECT_EQ(window->geometry(), window->screen()->availableGeometry());
        apptest::answerMessageBox(QMessageBox::Yes);
        window->close();
    });
    EXPECT_EQ(result, 0);
}

TEST(NimboMainTest, scanPreferencesSurviveAConfirmedQuitAndRestartWithoutTheirOwnOk)
{
    settings().setValue("Window/ShowSplash", false);
    // Removes the whole group, so a value left from earlier cannot satisfy the checks below.
    settings().remove("SettingsScanParam");
    // Returns null when no modal dialog appears within five seconds, so callers check it before
    // use.
    const auto openPreferences = [](qelMainWindow* window) -> QWidget* {
        QTest::keyClick(window->windowHandle(), Qt::Key_F7, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
        return QApplication::activeModalWidget();
    };
    int result = runProgramWith([&](qelMainWindow* window) {
        QWidget* preferences = openPreferences(window);
        ASSERT_NE(preferences, nullptr);
        auto* density = apptest::rowInput<QSpinBox>(preferences, "Mesh Density:");
        auto* algorithm = apptest::rowInput<QComboBox>(preferences, "Algorithm:");
        ASSERT_TRUE(density && algorithm);
        density->setValue(17);
        algorithm->setCurrentIndex(0);
        // Cancelled: only the confirmed quit writes them.
        QTest::keyClick(preferences, Qt::Key_Escape);
        EXPECT_FALSE(preferences->isVisible());
        EXPECT_FALSE(settings().contains("SettingsScanParam/Mesh Density:"));
        apptest::answerMessageBox(QMessageBox::Yes);
        window->close();
    });
    ASSERT_EQ(result, 0);
    // Only the density is looked up in the store; the algorithm, set by index 0, is checked by its
    // text "Old" after the restart.
    EXPECT_EQ(settings().value("SettingsScanParam/Mesh Density:").toInt(), 17);

    result = runProgramWith([&](qelMainWindow* window) {
        QWidget* preferences = openPreferences(window);
        ASSERT_NE(preferences, nullptr);
        auto* density = apptest::rowInput<QSpinBox>(preferences, "Mesh Density:");
        auto* algorithm = apptest::rowInput<QComboBox>(preferences, "Algorithm:");
        ASSERT_TRUE(density && algorithm);
        EXPECT_EQ(density->value(), 17);
        EXPECT_EQ(algorithm->currentText(), "Old");
        QTest::keyClick(preferences, Qt::Key_Escape);
        apptest::answerMessageBox(QMessageBox::Yes);
        window->close();
    });
    EXPECT_EQ(result, 0);
}
