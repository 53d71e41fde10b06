// The scene background page on the main window's real 3D view, checked in the view's pixels.
#include "qelQtBackgroundDlg.h"

#include "AppTestSupport.h"
#include "forms/ui_qelbackgrounddlg.h"
#include "qelMainWindow.h"
#include "qelQCenteralMdiArea.h"
#include "qelQGLWidget.h"
#include "qelQPreferencesPages.h"
#include "support/TestData.h"

#include "qel/render/qelTexture2D.h"
#include "qel/widgets/qelWinBackgroundWidget.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace QVD;

namespace {

class qelQtBackgroundDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().remove("SceneBackground");
        window = std::make_unique<qelMainWindow>();
        ASSERT_TRUE(apptest::showAndWait(window.get()));
        view = window->getActiveView();
        ASSERT_NE(view, nullptr);
        page = window->getPreferencesDialog()->findChild<qelQtBackgroundDlg*>();
        ASSERT_NE(page, nullptr);
        ui = page->form();
        background = view->getBackgroundWidget().get();
    }

    QImage frame()
    {
        view->updateGL();
        return view->grabFrameBuffer();
    }

    // Pixels of the frame beside the origin axes at the centre, and inside the border at the top left.
    static QColor centre(const QImage& image)
    {
        return image.pixelColor(image.width() / 2 + 20, image.height() / 2 + 20);
    }
    static QColor corner(const QImage& image) { return image.pixelColor(8, 8); }
    static int distance(const QColor& a, const float* b)
    {
        return std::abs(a.red() - int(b[0] * 255)) + std::abs(a.green() - int(b[1] * 255)) +
               std::abs(a.blue() - int(b[2] * 255));
    }
    // The radial gradient: colour 2 inside, turning to colour 1 toward the rim.
    void expectRadial(const QImage& image)
    {
        expectColour(centre(image), background->getColor2(), 10);
        EXPECT_LT(distance(corner(image), background->getColor1()),
                  distance(corner(image), background->getColor2()));
    }

    static void expectColour(const QColor& actual, const float* expected, int tolerance = 3)
    {
        EXPECT_NEAR(actual.red(), std::lround(expected[0] * 255), tolerance);
        EXPECT_NEAR(actual.green(), std::lround(expected[1] * 255), tolerance);
        EXPECT_NEAR(actual.blue(), std::lround(expected[2] * 255), tolerance);
    }

    std::string writeImage()
    {
        const std::string dir = qeltest::makeTempDir();
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 40));
        const std::string path = dir + "/red picture.png";
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }

    std::unique_ptr<qelMainWindow> window;
    qelQGLWidget* view = nullptr;
    qelQtBackgroundDlg* page = nullptr;
    Ui_qelBackgroundDlg* ui = nullptr;
    qelWinBackgroundWidget* background = nullptr;
};

}  // namespace

TEST_F(qelQtBackgroundDlgTest, theFormStartsRadialWithItsColoursAndStretch)
{
    EXPECT_EQ(page->objectName(), "SceneBackground");
    EXPECT_EQ(page->windowTitle(), "Scene Background");
    EXPECT_EQ(ui->comboBox->currentText(), "radial");
    EXPECT_EQ(ui->topclr->color(), QColor(43, 43, 43, 255));
    EXPECT_EQ(ui->bottomclr->color(), QColor(204, 204, 204, 255));
    EXPECT_TRUE(ui->checkBox->isChecked());
    EXPECT_TRUE(background->isEnabled());
}

TEST_F(qelQtBackgroundDlgTest, noneSwitchesTheBackgroundOffAndRadialOnAgainAndTheTypeIsKept)
{
    ui->comboBox->setCurrentText("none");
    EXPECT_FALSE(background->isEnabled());
    QImage image = frame();
    const float* clear = &view->getClearColor().r;
    expectColour(centre(image), clear);
    expectColour(corner(image), clear);
    EXPECT_EQ(QSettings().value("SceneBackground/Type").toInt(), 0);

    ui->comboBox->setCurrentText("radial");
    EXPECT_TRUE(background->isEnabled());
    expectRadial(frame());
    EXPECT_EQ(QSettings().value("SceneBackground/Type").toInt(), 4);

    // A page built at the next start restores the stored layout: none switches the view's background off.
    ui->comboBox->setCurrentText("none");
    qelQtBackgroundDlg restored;
    EXPECT_EQ(restored.form()->comboBox->currentText(), "none");
    EXPECT_FALSE(background->isEnabled());
}

TEST_F(qelQtBackgroundDlgTest, aLiveColourPickMovesColourOneAndTheClearColourAndCancelRestoresThem)
{
    QTest::mouseClick(ui->topclr, Qt::LeftButton);
    QColorDialog* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            picker = ui->topclr->findChild<QColorDialog*>();
            return picker && picker->isVisible();
        },
        5000));
    EXPECT_FALSE(picker->isModal());
    picker->setCurrentColor(QColor(10, 200, 30));
    EXPECT_FLOAT_EQ(background->getColor1()[1], 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(view->getClearColor().g, 200.0f / 255.0f);
    EXPECT_EQ(QSettings().value("SceneBackground/TopColor").value<QColor>(), QColor(10, 200, 30));
    expectRadial(frame());

    picker->reject();
    EXPECT_FLOAT_EQ(background->getColor1()[1], 43.0f / 255.0f);
    EXPECT_FLOAT_EQ(view->getClearColor().g, 43.0f / 255.0f);
}

TEST_F(qelQtBackgroundDlgTest, stretchSetsTheClearMaskAndFitToView)
{
    ui->checkBox->setChecked(false);
    EXPECT_EQ(view->getGLClear(), 0x4500u);
    EXPECT_TRUE(background->isFitToView());
    EXPECT_FALSE(QSettings().value("SceneBackground/Stretch").toBool());
    ui->checkBox->setChecked(true);
    EXPECT_EQ(view->getGLClear(), 0x500u);
    EXPECT_FALSE(background->isFitToView());
}

TEST_F(qelQtBackgroundDlgTest, browsingLoadsTheImageAndResetReturnsToTheGreyRadialGradient)
{
    const std::string path = writeImage();
    auto chosen = apptest::onModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Select File");
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(ui->browse, Qt::LeftButton);
    EXPECT_TRUE(*chosen);
    ASSERT_NE(background->getTexture(), nullptr);
    EXPECT_EQ(ui->lineEdit->text(), QString::fromStdString(path));
    EXPECT_EQ(ui->comboBox->currentText(), "image");
    EXPECT_EQ(centre(frame()), QColor(200, 30, 40));

    QTest::mouseClick(ui->buttonBox->button(QDialogButtonBox::Reset), Qt::LeftButton);
    EXPECT_EQ(background->getTexture(), nullptr);
    EXPECT_EQ(ui->lineEdit->text(), "no image...");
    EXPECT_EQ(ui->comboBox->currentText(), "radial");
    EXPECT_FLOAT_EQ(background->getColor1()[0], 43.0f / 255.0f);
    EXPECT_FLOAT_EQ(background->getColor2()[0], 0.8f);
    EXPECT_EQ(ui->topclr->color(), QColor(43, 43, 43));
    EXPECT_EQ(ui->bottomclr->color(), QColor(204, 204, 204));
    expectRadial(frame());
}

// The file dialog offers every picture format read, and a picture that cannot
// be read is named with the reason in a warning; the background stays.
TEST_F(qelQtBackgroundDlgTest, aPictureThatCannotBeReadIsNamedWithItsReasonAndChangesNothing)
{
    const std::string picture = qeltest::repoTestDataDir() + "/images-hostile/short.tga";
    ASSERT_TRUE(qeltest::requireFile(picture));
    QStringList filters;
    auto chosen = apptest::onModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->selectFile(QString::fromStdString(picture));
        static_cast<QDialog*>(dialog)->accept();
    });
    QString title, text;
    auto warned = apptest::answerMessageBox(QMessageBox::Ok, &title, &text);
    QTest::mouseClick(ui->browse, Qt::LeftButton);
    EXPECT_TRUE(*chosen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000));
    EXPECT_EQ(title, "Scene Background");
    EXPECT_EQ(text, "The picture " + QString::fromStdString(picture) +
                        " cannot be shown: the file ends before its pixels.");
    EXPECT_EQ(background->getTexture(), nullptr);
    EXPECT_EQ(ui->comboBox->currentText(), "radial");
    expectRadial(frame());

    ASSERT_FALSE(filters.isEmpty());
    for (const char* ext : {"png", "jpg", "tga", "psd", "gif", "hdr", "pic"})
        EXPECT_TRUE(filters.front().contains(QString(" *.%1").arg(ext))) << ext;
    for (const char* name : {"TGA", "PSD", "GIF", "HDR", "PIC"})
        EXPECT_TRUE(filters.join("|").contains(QString("Image: %1 Format").arg(name))) << name;
}

// The view closed while the file dialog was open: the warning says why the
// picture is not shown.
TEST_F(qelQtBackgroundDlgTest, aPictureChosenOnceTheViewHasClosedIsNamedWithWhyItIsNotShown)
{
    const std::string path = writeImage();
    auto chosen = apptest::onModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        qelQCenteralMdiArea::getInstance()->closeAllSubWindows();
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    QString text;
    auto warned = apptest::answerMessageBox(QMessageBox::Ok, nullptr, &text);
    QTest::mouseClick(ui->browse, Qt::LeftButton);
    EXPECT_TRUE(*chosen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000));
    EXPECT_EQ(text, "The picture " + QString::fromStdString(path) +
                        " cannot be shown: no 3D view is open to show it in.");
    EXPECT_NE(ui->lineEdit->text(), QString::fromStdString(path));
}

TEST_F(qelQtBackgroundDlgTest, aStoredImageTypeLoadsItsFileFirstAndFallsBackToRadialWithoutAFileDialog)
{
    const std::string path = writeImage();
    QSettings settings;
    settings.setValue("SceneBackground/Type", 5);
    settings.setValue("SceneBackground/ImageFile", QString::fromStdString(path));
    settings.sync();
    {
        qelQtBackgroundDlg restored;
        EXPECT_EQ(restored.form()->comboBox->currentText(), "image");
        EXPECT_NE(background->getTexture(), nullptr);
        EXPECT_EQ(centre(frame()), QColor(200, 30, 40));
    }

    view->makeCurrent();
    background->unloadImage();
    settings.setValue("SceneBackground/ImageFile", "/nonexistent/picture.png");
    settings.sync();
    bool fileDialogOpened = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            fileDialogOpened = true;
            modal->close();
        }
    });
    guard.start(10);
    qelQtBackgroundDlg restored;
    EXPECT_FALSE(fileDialogOpened);
    EXPECT_EQ(restored.form()->comboBox->currentText(), "radial");
    EXPECT_EQ(restored.form()->lineEdit->text(), "/nonexistent/picture.png");
    EXPECT_TRUE(background->isEnabled());
}

// As the program starts, with no view shown before in this process: the page is built with the
// window, before the view has a GL context.
TEST(qelQtBackgroundDlgAtStart, aStoredImageComesBackWhenTheProgramStarts)
{
    const std::string dir = qeltest::makeTempDir();
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    const QString path = QString::fromStdString(dir + "/red picture.png");
    ASSERT_TRUE(image.save(path));
    QSettings settings;
    settings.setValue("SceneBackground/Type", 5);
    settings.setValue("SceneBackground/ImageFile", path);
    settings.sync();
    qelMainWindow window;
    auto* page = window.getPreferencesDialog()->findChild<qelQtBackgroundDlg*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(apptest::showAndWait(&window));
    qelQGLWidget* view = window.getActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isGLInitialized(); }, 5000));
    const qelWinBackgroundWidget& background = *view->getBackgroundWidget();
    ASSERT_NE(background.getTexture(), nullptr);
    EXPECT_NE(background.getTexture()->getTextureId(), 0u);
    EXPECT_EQ(page->form()->comboBox->currentText(), "image");
    view->updateGL();
    const QImage frame = view->grabFrameBuffer();
    EXPECT_EQ(frame.pixelColor(frame.width() / 2 + 20, frame.height() / 2 + 20), QColor(200, 30, 40));
    EXPECT_EQ(settings.value("SceneBackground/Type").toInt(), 5);
    settings.remove("SceneBackground");
}

TEST_F(qelQtBackgroundDlgTest, choosingImageInTheTypeBoxAsksForTheFileShowsItAndKeepsTheType)
{
    const std::string path = writeImage();
    auto chosen = apptest::onModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    ui->comboBox->setCurrentText("image");
    EXPECT_TRUE(*chosen);
    ASSERT_NE(background->getTexture(), nullptr);
    EXPECT_EQ(ui->comboBox->currentText(), "image");
    EXPECT_EQ(centre(frame()), QColor(200, 30, 40));
    QSettings settings;
    EXPECT_EQ(settings.value("SceneBackground/Type").toInt(), 5);
    EXPECT_EQ(settings.value("SceneBackground/ImageFile").toString(), QString::fromStdString(path));
}
