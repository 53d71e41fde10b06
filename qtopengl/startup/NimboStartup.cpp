/*
 * Holds the process-wide steps that start-up calls one by one: message handler and attributes
 * before the application object, identity after it, update service last. The order matters because
 * startUpdateService() passes on the names and version that setApplicationIdentity() stored.
 */
#include "NimboStartup.h"

#include "qelUpdateService.h"

#include <QApplication>
#include <QIcon>
#include <QTextCodec>

#include <cstdio>

namespace NIMBOWARE_NAMESPACE {

void setApplicationAttributes()
{
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
}

void installMessageHandler()
{
    qInstallMessageHandler(qtMessageHandler);
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg)
        return;
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    // Qt ends the program once this handler returns from a fatal message, so the text must be
    // written out by then, even where stderr is buffered.
    std::fflush(stderr);
}

void setApplicationIdentity()
{
    QApplication::setOrganizationName("ORLIX");
    QApplication::setOrganizationDomain(QEL_ORGANIZATION_DOMAIN);
    QApplication::setApplicationName("Orlix Scanner V3");
    QApplication::setApplicationVersion("3.0.304");
    QApplication::setWindowIcon(QIcon(":/images/images/splash.png"));
}

QString getUpdateFeedUrl()
{
    // The pieces are joined at compile time, so QEL_UPDATE_HOST has to be a string literal, not a
    // variable.
    return QStringLiteral("https://" QEL_UPDATE_HOST "/files/softwares/scanner/updater.xml");
}

void startUpdateService()
{
    // WinSparkle expects its feed and details before win_sparkle_init(), so the init call comes
    // last.
    win_sparkle_set_appcast_url(getUpdateFeedUrl().toUtf8().constData());
    win_sparkle_set_app_details(QApplication::organizationName().toStdWString().c_str(),
                                QApplication::applicationName().toStdWString().c_str(),
                                QApplication::applicationVersion().toStdWString().c_str());
    win_sparkle_init();
}

}  // namespace NIMBOWARE_NAMESPACE
