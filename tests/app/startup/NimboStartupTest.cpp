/*
 * Checks what the program sets up before its main window: the message handler, the application's
 * attributes and identity, and the update service. The first test captures standard error around
 * four messages, the second only reads state that main() has already set, and the third compares
 * the calls the service recorded. That record belongs to the whole process, so the third test
 * looks only at the calls it caused itself.
 */
#include "NimboStartup.h"

#include "AppTestSupport.h"
#include "qelUpdateService.h"

#include <QApplication>
#include <QIcon>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <string>

TEST(NimboStartupTest, theMessageHandlerDropsDebugTextsAndSendsTheRestToStandardError)
{
    Nimbo::installMessageHandler();
    apptest::StderrCapture capture;
    qDebug("a debug text");
    qInfo("an info text");
    qWarning("a warning text");
    qCritical("a critical text");
    // The capture has to be finished before the text can be searched.
    const std::string text = capture.finish();
    EXPECT_EQ(text.find("a debug text"), std::string::npos) << text;
    for (const char* kept : {"an info text", "a warning text", "a critical text"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " in " << text;
}

TEST(NimboStartupTest, attributesAndIdentityAreThoseOfTheApplication)
{
    // main() of these tests starts up as the program does.
    EXPECT_TRUE(QApplication::testAttribute(Qt::AA_UseHighDpiPixmaps));
    EXPECT_FALSE(QApplication::testAttribute(Qt::AA_DontShowIconsInMenus));
    EXPECT_TRUE(QApplication::testAttribute(Qt::AA_EnableHighDpiScaling));
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), "UTF-8");

    EXPECT_EQ(QApplication::organizationName(), "ORLIX");
    EXPECT_EQ(QApplication::organizationDomain(), "orlix.example");
    EXPECT_EQ(QApplication::applicationName(), "Orlix Scanner V3");
    EXPECT_EQ(QApplication::applicationVersion(), "3.0.304");
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST(NimboStartupTest, theUpdateServiceIsToldTheFeedAndDetailsAndNeverOffersAnUpdate)
{
    EXPECT_EQ(Nimbo::getUpdateFeedUrl(), "https://orlix.example/files/softwares/scanner/updater.xml");
    // Calls made earlier in the process stay in the record, so their count marks where this test's
    // own calls begin.
    const std::size_t before = QVD::getUpdateServiceRecord().calls.size();

    Nimbo::startUpdateService();
    // This is a copy taken at one moment; it has to be fetched again after the cleanup to see the
    // service stopped.
    QVD::qelUpdateServiceRecord record = QVD::getUpdateServiceRecord();
    EXPECT_EQ(record.appcastUrl, "https://orlix.example/files/softwares/scanner/updater.xml");
    EXPECT_EQ(record.companyName, L"ORLIX");
    EXPECT_EQ(record.appName, L"Orlix Scanner V3");
    EXPECT_EQ(record.appVersion, L"3.0.304");
    EXPECT_TRUE(record.running);

    const std::string answer = win_sparkle_check_update_with_ui();
    EXPECT_NE(answer.find("no update service"), std::string::npos);
    win_sparkle_cleanup();
    record = QVD::getUpdateServiceRecord();
    EXPECT_FALSE(record.running);
    // With two earlier calls, for example, the slice starts at index 2 and holds just the five
    // calls expected below.
    const std::vector<std::string> calls(record.calls.begin() + before, record.calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"set_appcast_url", "set_app_details", "init",
                                               "check_update_with_ui", "cleanup"}));
}
