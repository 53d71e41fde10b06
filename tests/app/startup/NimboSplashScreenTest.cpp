/*
 * Drives a splash screen built from the image resource and checks its geometry, its drawn bar, its
 * clamping of the progress and the run that fills it. What is painted is read from pixels of a
 * grabbed picture, while repaints and progress steps are observed through an event filter. The
 * filter's callback refers to local counters, so each counter is declared before its watcher and
 * outlives it.
 */
#include "NimboSplashScreen.h"

#include "AppTestSupport.h"

#include <QEvent>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using Nimbo::NimboSplashScreen;

namespace {

QPixmap splashImage()
{
    return QPixmap(":/images/images/splash.png");
}

// Calls `record` before every event the object receives.
class EventWatcher : public QObject
{
public:
    explicit EventWatcher(std::function<void(QEvent*)> record) : record(std::move(record)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        record(event);
        // False lets the event go on to the splash, so watching changes nothing in its behaviour.
        return false;
    }

private:
    std::function<void(QEvent*)> record;
};

}  // namespace

TEST(NimboSplashScreenTest, theBarSitsAboveTheBottomOfTheImageWithTheVersionInIt)
{
    const QPixmap image = splashImage();
    ASSERT_EQ(image.size(), QSize(512, 512));
    NimboSplashScreen splash(image, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    // The bar leaves 16 pixels on three sides of the 512 pixel image: 16 + 480 = 496 across and
    // 474 + 22 = 496 down.
    EXPECT_EQ(splash.getBarRect(), QRect(16, 474, 480, 22));
    EXPECT_EQ(splash.getVersionText(), "Version: 3.0.304");
    EXPECT_EQ(splash.getProgress(), 0);
    EXPECT_FALSE(splash.isEnabled());

    splash.setProgress(50);
    const QImage drawn = splash.grab().toImage();
    // Half of 480 is 240, so the fill ends near x = 256: x = 30 lies in the filled part and x =
    // 480 in the part that still shows the image.
    const QColor filled = drawn.pixelColor(30, 478);
    EXPECT_GT(filled.green(), 150);
    EXPECT_LT(filled.red(), 80);
    EXPECT_LT(filled.blue(), 80);
    EXPECT_EQ(drawn.pixelColor(480, 478), image.toImage().pixelColor(480, 478));
}

TEST(NimboSplashScreenTest, setProgressClampsAndRepaintsOnlyOnAChange)
{
    NimboSplashScreen splash(splashImage());
    ASSERT_TRUE(apptest::showAndWait(&splash));
    struct Case
    {
        int value;
        int shown;
    };
    for (const Case& c : {Case{-5, 0}, Case{250, 100}, Case{40, 40}}) {
        splash.setProgress(c.value);
        EXPECT_EQ(splash.getProgress(), c.shown) << c.value;
    }

    int paints = 0;
    EventWatcher watcher([&paints](QEvent* event) { paints += event->type() == QEvent::Paint; });
    splash.installEventFilter(&watcher);
    QTest::qWait(50);
    // The wait lets paints left over from showing and from the loop arrive first; only then does
    // the count start.
    paints = 0;
    // The loop ended on 40, so this sets the value already shown.
    splash.setProgress(40);
    QTest::qWait(50);
    EXPECT_EQ(paints, 0);
    splash.setProgress(41);
    EXPECT_TRUE(QTest::qWaitFor([&paints] { return paints > 0; }, 2000));
}

TEST(NimboSplashScreenTest, runningTheSplashRaisesTheProgressByFourUpToAHundred)
{
    NimboSplashScreen splash(splashImage(), Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    // Every queued progress change arrives as its own event, so the value seen before each
    // event is the one the previous change set.
    std::vector<int> seen;
    EventWatcher watcher([&](QEvent*) {
        if (seen.empty() || seen.back() != splash.getProgress())
            seen.push_back(splash.getProgress());
    });
    splash.installEventFilter(&watcher);

    Nimbo::runSplashScreen(&splash);
    splash.removeEventFilter(&watcher);
    // No event need follow the last change, so its value is added here.
    if (seen.back() != splash.getProgress())
        seen.push_back(splash.getProgress());

    std::vector<int> expected;
    for (int value = 0; value <= 100; value += 4)
        expected.push_back(value);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(splash.isVisible());

    // The worker has stopped: a second wait must end at once instead of hanging.
    Nimbo::runSplashScreen(&splash);
    EXPECT_EQ(splash.getProgress(), 100);
}

TEST(NimboSplashScreenTest, aClickDoesNotCloseTheSplash)
{
    NimboSplashScreen splash(splashImage());
    ASSERT_TRUE(apptest::showAndWait(&splash));
    apptest::press(&splash, Qt::LeftButton, {100, 100});
    apptest::release(&splash, Qt::LeftButton, {100, 100});
    QTest::qWait(50);
    EXPECT_TRUE(splash.isVisible());
}
