/*
 * Brings the Qt application up and runs its event loop: runProgram prepares the process and
 * creates the application object, then runApplication shows the splash screen and the main window.
 */
#include "NimboMain.h"

#include "NimboQApplication.h"
#include "NimboSplashScreen.h"
#include "NimboStartup.h"
#include "qelMainWindow.h"

#include <QPixmap>
#include <QSettings>

#include <vtkObject.h>

#include <memory>

namespace NIMBOWARE_NAMESPACE {

int runProgram(int argc, char** argv)
{
    vtkObject::GlobalWarningDisplayOff();
    installMessageHandler();
    setApplicationAttributes();
    NimboQApplication application(argc, argv);
    // Comes before runApplication, which looks up its settings by organization and application
    // name.
    setApplicationIdentity();
    return runApplication();
}

int runApplication()
{
    const bool showSplash =
        QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
            .value("Window/ShowSplash", true)
            .toBool();
    // Stays null when the setting turns the splash off; a missing setting counts as on.
    std::unique_ptr<NimboSplashScreen> splash;
    if (showSplash) {
        splash = std::make_unique<NimboSplashScreen>(QPixmap(":/images/images/splash.png"),
                                                     Qt::SplashScreen | Qt::WindowStaysOnTopHint);
        runSplashScreen(splash.get());
    }

    QVD::qelMainWindow window;
    if (splash) {
        splash->close();
        splash.reset();
    }
    window.show();
    window.raise();

    startUpdateService();
    // The window is a local of this function, so it lives until the event loop returns.
    return QApplication::exec();
}

}  // namespace NIMBOWARE_NAMESPACE
