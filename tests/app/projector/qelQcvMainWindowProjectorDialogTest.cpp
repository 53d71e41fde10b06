#include "qelQcvMainWindowProjectorDialog.h"

#include "AppTestSupport.h"
#include "CameraTestSupport.h"
#include "qelMainWindow.h"
#include "qelQCVImageBox.h"

#include "qel/scan/qelSinPatterns.h"
#include "support/ImageCompare.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace QVD;
using qeltest::sameImage;

namespace {

class qelQcvMainWindowProjectorDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
            .remove("ConnectProjector");
        window = std::make_unique<qelMainWindow>();
        dialog = window->getProjectorDialog();
        display = window->getProjectorDisplay();
        statusButton = window->findChild<QPushButton*>("p_projector_status_btn");
        // The operator opens the dialog with the hardware panel's projector button.
        statusButton->click();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }

    template <typename T>
    T* row(const char* label) const
    {
        return dialog->findChild<T*>(label);
    }

    QPushButton* button(const QString& text) const
    {
        for (QAbstractButton* b : dialog->getButtonBox()->buttons())
            if (b->text() == text)
                return qobject_cast<QPushButton*>(b);
        return nullptr;
    }

    void choose(int width, int height, const QString& step, const QString& pitch)
    {
        row<QSpinBox>("Width:")->setValue(width);
        row<QSpinBox>("Height:")->setValue(height);
        row<QComboBox>("Step:")->setCurrentText(step);
        row<QComboBox>("Pitch:")->setCurrentText(pitch);
    }

    // What the second screen shows of the display.
    cv::Mat grabbedGrey() const { return apptest::grabbedGrey(*display, 1); }

    std::unique_ptr<qelMainWindow> window;
    qelQcvMainWindowProjectorDialog* dialog = nullptr;
    qelQcvProjectorDisplay* display = nullptr;
    QPushButton* statusButton = nullptr;
};

}  // namespace

TEST_F(qelQcvMainWindowProjectorDialogTest, listsTheScreensAndStartsOnTheLast)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(dialog->objectName(), "ConnectProjector");
    EXPECT_EQ(dialog->windowTitle(), "Projector");
    auto* devices = row<QComboBox>("Device(s):");
    ASSERT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->itemText(0), "screen [1920x1080]");
    EXPECT_EQ(devices->itemText(1), "screen [1280x800]");
    EXPECT_EQ(devices->currentIndex(), 1);
    EXPECT_EQ(row<QSpinBox>("Width:")->value(), 1280);
    EXPECT_EQ(row<QSpinBox>("Height:")->value(), 800);
    EXPECT_EQ(row<QSpinBox>("Width:")->minimum(), -1);
    EXPECT_EQ(row<QSpinBox>("Height:")->maximum(), INT_MAX);
    EXPECT_EQ(row<QComboBox>("Step:")->currentText(), "7");
    EXPECT_EQ(row<QComboBox>("Pitch:")->currentText(), "8");
    ASSERT_NE(button("Display Focus"), nullptr);
    ASSERT_NE(button("Display Patterns"), nullptr);
    EXPECT_EQ(statusButton->text(), "Not Connected");

    // The defaults: seven patterns of the second screen's size, pitch 8.
    button("Display Patterns")->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(display));
    EXPECT_EQ(display->windowHandle()->screen(), QGuiApplication::screens().at(1));
    EXPECT_EQ(display->geometry(), QRect(0, 0, 1280, 800));
    EXPECT_EQ(display->getPatternCount(), 7);
    EXPECT_EQ(display->getPitch(), 8.0f);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(statusButton->text(), "Connected");
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    EXPECT_EQ(settings.value("ConnectProjector/Step:").toInt(), 2);
    EXPECT_EQ(settings.value("ConnectProjector/Device(s):").toInt(), 1);
}

TEST_F(qelQcvMainWindowProjectorDialogTest, thePatternsAreShownBlankThenPixelForPixelOnTheProjector)
{
    choose(481, 361, "4", "16");
    button("Display Patterns")->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(display));
    EXPECT_EQ(display->windowHandle()->screen(), QGuiApplication::screens().at(1));
    EXPECT_EQ(display->geometry(), QRect(0, 0, 481, 361));
    EXPECT_EQ(display->getPatternCount(), 4);
    EXPECT_EQ(display->getPitch(), 16.0f);
    EXPECT_EQ(statusButton->text(), "Connected");

    const cv::Mat white(361, 481, CV_8UC1, cv::Scalar(255));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameImage(grabbedGrey(), white); }, 5000));

    qelSinPatterns set(481, 361, 16, 1.5707964f, 127.0f, 127.5f, true);
    set.create(4);
    const std::vector<cv::Mat> patterns = set.get8U(1.0);
    ASSERT_TRUE(display->startScan(display->getScanParameters()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameImage(grabbedGrey(), patterns[0]); }, 5000));
    Q_EMIT display->updatePattern(patterns[3]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameImage(grabbedGrey(), patterns[3]); }, 5000));
}

TEST_F(qelQcvMainWindowProjectorDialogTest, sizesBelowOneTakeTheScreensAndLargerOnesAreRefused)
{
    struct Case
    {
        int width;
        int height;
        QSize shown;  // empty when refused
    };
    const Case cases[] = {
        {-1, -1, QSize(1280, 800)},
        {0, 600, QSize(1280, 600)},
        {1281, 800, QSize()},
        {640, 801, QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        statusButton->click();
        choose(c.width, c.height, "5", "32");
        QString text;
        std::shared_ptr<bool> answered;
        if (c.shown.isEmpty())
            answered = apptest::answerMessageBox(QMessageBox::Ok, nullptr, &text);
        button("Display Patterns")->click();
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(*answered);
            EXPECT_EQ(text, QString("The patterns (%1x%2) are larger than the screen (1280x800). Choose a "
                                    "smaller size.")
                                .arg(c.width)
                                .arg(c.height));
            EXPECT_FALSE(display->isVisible());
            EXPECT_EQ(statusButton->text(), "Connect");
            continue;
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(display));
        EXPECT_EQ(display->size(), c.shown);
        EXPECT_EQ(display->getPatternCount(), 5);
    }
}

TEST_F(qelQcvMainWindowProjectorDialogTest, displayFocusOpensTheFocusImageAndClosesItAgain)
{
    qelQCVImageBox* focus = dialog->getFocusImageBox();
    const QImage image(":/images/images/focus_Image.png");
    ASSERT_FALSE(image.isNull());
    button("Display Focus")->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(focus));
    EXPECT_EQ(focus->windowHandle()->screen(), QGuiApplication::screens().at(1));
    EXPECT_TRUE(focus->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(focus->pixmap(Qt::ReturnByValue).size(), image.size());
    button("Display Focus")->click();
    EXPECT_FALSE(focus->isVisible());

    // The patterns take the screen from the focus image.
    button("Display Focus")->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(focus));
    button("Display Patterns")->click();
    EXPECT_FALSE(focus->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(display));
}

TEST_F(qelQcvMainWindowProjectorDialogTest, theProjectorButtonDisconnectsAndReopensTheDialogWithTheKeptRows)
{
    EXPECT_TRUE(statusButton->isEnabled());
    EXPECT_EQ(window->getProjectorDisplay(), dialog->getProjectorDisplay());
    choose(640, 480, "5", "16");
    button("Display Patterns")->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(display));

    // Rows changed but not used are not kept.
    choose(320, 240, "7", "32");
    statusButton->click();
    EXPECT_FALSE(display->isVisible());
    EXPECT_EQ(statusButton->text(), "Connect");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(row<QSpinBox>("Width:")->value(), 640);
    EXPECT_EQ(row<QSpinBox>("Height:")->value(), 480);
    EXPECT_EQ(row<QComboBox>("Step:")->currentText(), "5");
    EXPECT_EQ(row<QComboBox>("Pitch:")->currentText(), "16");

    button("Display Patterns")->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(display));
    EXPECT_EQ(statusButton->text(), "Connected");
    // The operator closes the projector's window.
    display->close();
    EXPECT_FALSE(display->isVisible());
    EXPECT_FALSE(display->isDisplayed());
    EXPECT_EQ(statusButton->text(), "Not Connected");
}

TEST_F(qelQcvMainWindowProjectorDialogTest, aStoredScreenThatIsGoneConnectsNothing)
{
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .setValue("ConnectProjector/Device(s):", 5);
    statusButton->click();
    EXPECT_EQ(row<QComboBox>("Device(s):")->currentIndex(), -1);
    button("Display Patterns")->click();
    button("Display Focus")->click();
    EXPECT_FALSE(display->isVisible());
    EXPECT_FALSE(dialog->getFocusImageBox()->isVisible());
    EXPECT_EQ(statusButton->text(), "Not Connected");
}

// Run on its own under an X server with one screen (see tests/CMakeLists.txt).
TEST(OneScreenProjectorTest, withOneScreenBothButtonsWarnAndShowNothing)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1) << "this test needs an X server with one screen";
    qelMainWindow window;
    qelQcvMainWindowProjectorDialog* dialog = window.getProjectorDialog();
    auto* statusButton = window.findChild<QPushButton*>("p_projector_status_btn");
    statusButton->click();
    for (const QString text : {"Display Patterns", "Display Focus"}) {
        SCOPED_TRACE(text.toStdString());
        QString title;
        QString warning;
        std::shared_ptr<bool> answered = apptest::answerMessageBox(QMessageBox::Ok, &title, &warning);
        for (QAbstractButton* b : dialog->getButtonBox()->buttons())
            if (b->text() == text)
                b->click();
        EXPECT_TRUE(*answered);
        EXPECT_EQ(title, "Warning");
        EXPECT_EQ(warning,
                  "Only one screen (screen) with 1024x768 resolution is detected. Make sure that the "
                  "projector is connected.");
    }
    EXPECT_FALSE(window.getProjectorDisplay()->isVisible());
    EXPECT_FALSE(dialog->getFocusImageBox()->isVisible());
    EXPECT_EQ(statusButton->text(), "Not Connected");
}
