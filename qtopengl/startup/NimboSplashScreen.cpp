/*
 * Shows a start-up picture with a progress bar driven by time while the caller waits. A timer on a
 * worker thread calls tick(), which raises a counter and queues setProgress() to the splash's own
 * thread for repainting. At 100 the finished() signal makes the worker quit, and the worker's end
 * releases the local event loop in runSplashScreen().
 */
#include "NimboSplashScreen.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace NIMBOWARE_NAMESPACE {

// The bar's place follows from the splash's size: at 400 x 300 it starts at x 16, y 262 and is 368
// x 22, which leaves 16 pixels at the sides and below.
NimboSplashScreen::NimboSplashScreen(const QPixmap& pixmap, Qt::WindowFlags flags)
    : QSplashScreen(pixmap, flags), worker(new QThread), tickTimer(new QTimer),
      versionText("Version: " + QApplication::applicationVersion()),
      textFlags(Qt::AlignCenter | Qt::AlignBottom), barRect(16, height() - 38, width() - 32, 22),
      barColor(0, 200, 0, 255)
{
    QFont splashFont("Arial");
    splashFont.setWeight(QFont::Bold);
    splashFont.setPixelSize(16);
    splashFont.setStretch(110);
    setFont(splashFont);
    setCursor(Qt::BusyCursor);
    // A disabled widget gets no mouse presses, and a press is what would hide a QSplashScreen.
    setEnabled(false);

    tickTimer->setInterval(100);
    // A timer must be started in the thread it lives in, so the worker's started signal does it.
    // The move works only because the timer has no parent.
    tickTimer->moveToThread(worker);
    connect(worker, &QThread::started, tickTimer, QOverload<>::of(&QTimer::start));
    connect(worker, &QThread::finished, tickTimer, &QObject::deleteLater);
    // Emitted on the worker, while the QThread object belongs to the creating thread: quit() is
    // queued and needs that thread's event loop to run.
    connect(this, &NimboSplashScreen::finished, worker, &QThread::quit);
    // The timer lives on the worker, so the tick runs there.
    connect(tickTimer, &QTimer::timeout, tickTimer, [this] { tick(); });
}

NimboSplashScreen::~NimboSplashScreen()
{
    // A QThread must not be destroyed while it runs, and after wait() no tick() can still be using
    // this object.
    worker->quit();
    worker->wait();
    // A worker that never ran leaves its timer behind.
    if (!workerStarted)
        delete tickTimer;
    delete worker;
}

void NimboSplashScreen::tick()
{
    tickCounter = std::min(tickCounter + 4, 100);
    QMetaObject::invokeMethod(this, "setProgress", Qt::QueuedConnection, Q_ARG(int, tickCounter));
    if (tickCounter >= 100)
        Q_EMIT finished();
}

void NimboSplashScreen::setProgress(int value)
{
    value = std::clamp(value, 0, 100);
    if (value == progress)
        return;
    progress = value;
    update();
}

void NimboSplashScreen::drawContents(QPainter* painter)
{
    QSplashScreen::drawContents(painter);

    QStyleOptionProgressBar bar;
    bar.initFrom(this);
    bar.state = QStyle::State_Enabled;
    bar.rect = barRect;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = progress;
    bar.textVisible = false;
    bar.invertedAppearance = false;
    bar.palette.setBrush(QPalette::Highlight, QBrush(barColor, Qt::SolidPattern));
    style()->drawControl(QStyle::CE_ProgressBarContents, &bar, painter, this);

    painter->setFont(font());
    painter->drawText(barRect, textFlags, versionText);
}

void runSplashScreen(NimboSplashScreen* splash)
{
    // The worker runs once: its timer goes with it. A later call only shows the splash.
    const bool firstRun = !splash->workerStarted;
    splash->workerStarted = true;
    QEventLoop wait;
    QObject::connect(splash->worker, &QThread::finished, &wait, &QEventLoop::quit);
    if (firstRun)
        splash->worker->start();
    splash->show();
    splash->raise();
    QApplication::processEvents();
    // If the worker ended during processEvents(), its quit may already have reached the loop
    // before it ran, and exec() would then wait forever.
    if (firstRun && !splash->worker->isFinished())
        wait.exec();
}

}  // namespace NIMBOWARE_NAMESPACE
