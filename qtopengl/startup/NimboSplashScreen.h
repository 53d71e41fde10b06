#pragma once
#include "NimboNamespace.h"

#include <QColor>
#include <QRect>
#include <QSplashScreen>
#include <QString>

class QThread;
class QTimer;

namespace NIMBOWARE_NAMESPACE {

class NimboSplashScreen;

// Starts the splash's worker, shows the splash and waits in a local event loop until the
// worker has raised the progress to 100 and stopped. The worker runs once: a second call only
// shows the splash.
void runSplashScreen(NimboSplashScreen* splash);

// The start-up splash: the image with a progress bar and the version below it. A timer on
// its own worker thread raises the progress by 4 every 100 ms; the splash itself does no
// loading work, and a click does not close it.
class NimboSplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    explicit NimboSplashScreen(const QPixmap& pixmap = QPixmap(), Qt::WindowFlags flags = Qt::WindowFlags());
    ~NimboSplashScreen() override;

    int getProgress() const { return progress; }
    QRect getBarRect() const { return barRect; }
    QString getVersionText() const { return versionText; }

Q_SIGNALS:
    void finished();

public Q_SLOTS:
    // GUI thread only: clamps to 0..100 and repaints when the value changes.
    void setProgress(int value);

protected:
    void drawContents(QPainter* painter) override;

private:
    friend void runSplashScreen(NimboSplashScreen* splash);
    void tick();

    QThread* worker;
    QTimer* tickTimer;
    int progress = 0;
    int tickCounter = 0;  // touched by the worker thread only, once it runs
    bool workerStarted = false;
    QString versionText;
    int textFlags;
    QRect barRect;
    QColor barColor;
};

}  // namespace NIMBOWARE_NAMESPACE
