/*
 * Brings the process up in a fixed order and runs it until the event loop ends. runProgram sets
 * what must precede the application object, builds that object and hands over to runApplication,
 * which shows the splash, builds the main window, opens what the command line names and enters the
 * loop. Both share one clock, which supplies the times for the optional first-frame report.
 */
#include "NimboMain.h"

#include "NimboFirstFrameReport.h"
#include "NimboQApplication.h"
#include "NimboSplashScreen.h"
#include "NimboStartup.h"
#include "qelMainWindow.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QSettings>

#include "qel/render/qelImageFile.h"

#include <vtkObject.h>

#include <memory>

namespace NIMBOWARE_NAMESPACE {

namespace {

// Since the program began, for the first-frame report.
QElapsedTimer& programClock()
{
    static QElapsedTimer clock;
    return clock;
}

}  // namespace

int runProgram(int argc, char** argv)
{
    programClock().start();
    vtkObject::GlobalWarningDisplayOff();
    installMessageHandler();
    setApplicationAttributes();
    NimboQApplication application(argc, argv);
    setApplicationIdentity();
    return runApplication();
}

int runApplication()
{
    // Entered without runProgram, the clock has not been started, and elapsed() on an invalid
    // timer is undefined.
    if (!programClock().isValid())
        programClock().start();
    const bool showSplash =
        QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
            .value("Window/ShowSplash", true)
            .toBool();
    std::unique_ptr<NimboSplashScreen> splash;
    if (showSplash) {
        splash = std::make_unique<NimboSplashScreen>(QPixmap(":/images/images/splash.png"),
                                                     Qt::SplashScreen | Qt::WindowStaysOnTopHint);
        // Blocks until the progress reaches 100: at 4 per 100 ms that is 25 ticks, so about 2.5 s
        // pass before the window is built.
        runSplashScreen(splash.get());
    }

    // The image helper loads its codecs' many libraries while the window is made, so that the
    // first picture or texture opened need not wait for it.
    QVD::qelImageFile::startDecoder();
    QVD::qelMainWindow window;
    if (splash) {
        splash->close();
        splash.reset();
    }
    window.show();
    window.raise();
    // Includes the splash's wait. The open time is a later reading minus this one: 3000 and 3400
    // give 400 ms.
    const qint64 startMs = programClock().elapsed();
    window.setFileWarningsOnConsole(NimboFirstFrameReport::isRequested());
    window.openCommandLine(QCoreApplication::arguments());
    // Kept in this scope so that the report can filter the view's paints while exec() runs.
    std::unique_ptr<NimboFirstFrameReport> report;
    if (NimboFirstFrameReport::isRequested())
        report = std::make_unique<NimboFirstFrameReport>(window.getActiveView(), programClock(), startMs,
                                                         programClock().elapsed() - startMs);

    startUpdateService();
    return QApplication::exec();
}

}  // namespace NIMBOWARE_NAMESPACE
