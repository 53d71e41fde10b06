/*
 * Exercises the camera dialog, mostly inside a shown main window, with a generated clip and
 * simulated machine-vision cameras as sources. A test fills the dialog's rows, connects, and then
 * checks that the camera list, the preview panel's size and place, the status button and the
 * simulator's open handles agree. Refusals and warnings open modal boxes, so their answer is armed
 * before the call that triggers them. The last test builds the dialog alone, with a fixed device
 * list.
 */
#include "qelQCVCameraDialog.h"

#include "AppTestSupport.h"
#include "CameraTestSupport.h"
#include "qelMainWindow.h"
#include "qelQCVCameraWidget.h"
#include "qelQCVImageBox.h"
#include "qelQCameraSettingsDlg.h"

#include "MvCameraSdk.h"
#include "qel/capture/qelCamera.h"
#include "qel/capture/qelCameraThreadOpenCV.h"
#include "support/CaptureTestMedia.h"
#include "support/TestData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace QVD;

namespace {

// The devices of a machine with three capture devices.
class ThreeDevices : public qelDeviceEnumerator
{
public:
    bool isAvailable() const override { return true; }
    std::vector<std::optional<std::string>> listVideoInputs() const override
    {
        // A device's position in this list is its id, so Cam C is device 2.
        return {std::string("Cam A"), std::string("Cam B"), std::string("Cam C")};
    }
};

QPushButton* button(QWidget* parent, const QString& text)
{
    for (QPushButton* found : parent->findChildren<QPushButton*>())
        if (found->text() == text)
            return found;
    return nullptr;
}

// Each test gets a new window, clip and HOME, while the simulator is shared static state and is
// therefore reset on both sides of a test.
class qelQCVCameraDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MvCameraSim::reset();
        clip = apptest::writeClip(qeltest::makeTempDir(), 6, {64, 48}, 25.0, frames);
        window = std::make_unique<qelMainWindow>();
        window->resize(1600, 900);
        ASSERT_TRUE(apptest::showAndWait(window.get()));
        dialog = window->getCameraDialog();
        panel = window->getCameraPreviewPanel();
    }
    void TearDown() override
    {
        // The window goes first, so cameras still connected are torn down while their simulated
        // devices exist; the simulator is cleared after that.
        window.reset();
        MvCameraSim::reset();
    }

    template <class T>
    T* row(const QString& name) const
    {
        // The rows are found by object name, which includes the colon of the label. A wrong name
        // gives null, which the callers dereference unchecked.
        return dialog->findChild<T*>(name);
    }
    // The rows of one source; an empty path leaves the video out.
    void setRows(const std::string& path, int type, int id)
    {
        row<QLineEdit>("Path:")->setText(QString::fromStdString(path));
        row<QComboBox>("Device(s):")->setCurrentIndex(type);
        // The id is set last because choosing another device writes the id row too: entry 3 puts 2
        // there and would overwrite an id set earlier.
        row<QSpinBox>("Device Id:")->setValue(id);
    }
    // The simulated sensor has the clip's 64 x 48 size and delivers a frame every 5 ms. Devices
    // are numbered from 0 in the order they are added, as the id row and `isOpen` count them.
    int addSimulatedCamera()
    {
        MvCameraSim::DeviceConfig config;
        config.sensorWidth = 64;
        config.sensorHeight = 48;
        config.pixelFormat = MV_PIXEL_BGR8;
        config.frameIntervalMs = 5;
        return MvCameraSim::addDevice(config);
    }
    qelQCVCameraWidget* camera(std::size_t index) const { return dialog->getCameras().at(index); }
    QString cameraButtonText() const
    {
        return window->findChild<QPushButton*>("p_camera_status_btn")->text();
    }
    // Where the panel belongs: flush with the window's right edge, above its status bar.
    QPoint panelCorner() const
    {
        // For a window at (0, 0) of 1600 x 900 and a panel of 256 x 166, this gives x = 1344 and y
        // = 724 less the status bar's height. It uses the panel's current size, so the expected
        // corner moves up as the panel grows.
        return QPoint(window->x() + window->width() - panel->width(),
                      window->y() + window->height() - panel->height() - window->statusBar()->height() - 10);
    }
    bool showsOneOf(qelQCVCameraWidget* widget, const std::vector<cv::Mat>& candidates)
    {
        // Frames arrive while the event loop runs, so the box is polled. Any candidate will do,
        // because the clip plays on between two looks and no particular frame can be expected.
        return QTest::qWaitFor(
            [&] { return captest::findFrame(apptest::keptImage(*widget->getImageBox()), candidates) >= 0; },
            5000);
    }

    // Declared first, so HOME already points at the temporary folder when SetUp builds the window,
    // and is restored after the other members are gone.
    apptest::TemporaryHome home;
    std::vector<cv::Mat> frames;
    std::string clip;
    std::unique_ptr<qelMainWindow> window;
    qelQCVCameraDialog* dialog = nullptr;
    qelQDialog* panel = nullptr;
};

}  // namespace

// Follows one connection from the click on the status button to the stored settings, then checks
// that a second click on that button is refused.
TEST_F(qelQCVCameraDialogTest, aVideoConnectedFromTheCameraButtonPlaysInThePanelAtTheWindowsCorner)
{
    QPushButton* cameraButton = window->findChild<QPushButton*>("p_camera_status_btn");
    ASSERT_TRUE(cameraButton->isEnabled());
    QTest::mouseClick(cameraButton, Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Capture Media");
    setRows(clip, 0, 0);
    QTest::mouseClick(button(dialog, "Connect"), Qt::LeftButton);

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(cameraButtonText(), "Connected");
    ASSERT_EQ(dialog->getCameras().size(), 1u);
    qelQCVCameraWidget* widget = camera(0);
    EXPECT_EQ(widget->objectName(), "0");
    EXPECT_EQ(widget->parentWidget(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(256, 166));
    EXPECT_EQ(panel->pos(), panelCorner());
    EXPECT_TRUE(showsOneOf(widget, frames));

    EXPECT_EQ(widget->getLabel(0)->text(), "0 ");
    EXPECT_EQ(widget->getLabel(1)->text(), "64x48 ");
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget->getLabel(2)->text().endsWith(" fps "); }, 5000));
    EXPECT_FALSE(widget->getLabel(3)->text().isEmpty());
    // The small view shows labels 0 to 2 and hides 3 to 5. Label 3 has its text all the same, as
    // checked above.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(widget->getLabel(i)->isVisible(), i < 3) << i;
    QPushButton* maximize = button(widget, "Maximize");
    ASSERT_NE(maximize, nullptr);
    EXPECT_EQ(widget->statusBar->findChildren<QPushButton*>().size(), 2);
    EXPECT_EQ(maximize->objectName(), "0");
    EXPECT_EQ(widget->closePushButton->objectName(), "0");

    // The dialog's way of connecting: the file's own pace, blocking hand-over, repeat as asked.
    auto* capture = dynamic_cast<qelCameraThreadOpenCV*>(widget->getCamera()->getCaptureThread());
    ASSERT_NE(capture, nullptr);
    // The clip was written at 25 frames a second, so its own pace is 1000 / 25 = 40 ms a frame.
    EXPECT_EQ(capture->getInterval(), 40);
    EXPECT_TRUE(capture->isBlockingPush());
    EXPECT_TRUE(capture->isLoop());
    EXPECT_EQ(widget->getCamera()->getProcessingThread()->getInterval(), 0);

    QSettings settings;
    settings.beginGroup("ConnectCamera");
    EXPECT_EQ(settings.value("Path:").toString().toStdString(), clip);
    EXPECT_EQ(settings.value("Repeat").toBool(), true);
    EXPECT_EQ(settings.value("Device(s):").toInt(), 0);
    EXPECT_EQ(settings.value("Device Id:").toInt(), 0);
    EXPECT_EQ(settings.value("Width:").toInt(), 1024);
    EXPECT_EQ(settings.value("Height:").toInt(), 768);

    // The button does not open the dialog while a camera is connected.
    QString title, text;
    // The answer is armed before the click, since the click does not return until the box is
    // closed. That is also why the flag can be read straight afterwards, without waiting.
    auto warned = apptest::answerMessageBox(QMessageBox::Ok, &title, &text);
    QTest::mouseClick(cameraButton, Qt::LeftButton);
    EXPECT_TRUE(*warned);
    EXPECT_EQ(title, "WARNING");
    EXPECT_EQ(text, "Camera has already been connected.");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(qelQCVCameraDialogTest, anExistingVideoFileWinsOverTheMachineVisionCamera)
{
    addSimulatedCamera();
    struct Case
    {
        std::string path;
        bool video;
    };
    // Device and id are the same in both rounds and a simulated camera is attached throughout, so
    // only the existence of the file decides which source is opened.
    const Case cases[] = {{clip, true}, {clip + ".missing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        setRows(c.path, 0, 0);
        dialog->connect_cb();
        ASSERT_EQ(dialog->getCameras().size(), 1u);
        const bool video = dynamic_cast<qelCameraThreadOpenCV*>(camera(0)->getCamera()->getCaptureThread());
        EXPECT_EQ(video, c.video);
        EXPECT_EQ(MvCameraSim::isOpen(0), !c.video);
        if (c.video) {
            EXPECT_TRUE(showsOneOf(camera(0), frames));
        }
        // Frees id 0 for the next round, which would otherwise be refused as already connected.
        dialog->disconnect_all_cb();
    }
}

TEST_F(qelQCVCameraDialogTest, refusedConnectionsSayWhyAndLeaveNothingBehind)
{
    // The clip takes id 0 and stays connected through both refusals, so one camera and the
    // one-camera panel size are what must remain after each.
    setRows(clip, 0, 0);
    dialog->connect_cb();
    ASSERT_EQ(dialog->getCameras().size(), 1u);

    struct Case
    {
        std::string path;
        int id;
        const char* message;
    };
    const Case cases[] = {
        {clip, 0, "The device with this id has already been connected."},
        // No machine-vision camera is attached.
        {"", 1, "Couldn't connect to camera device. Try again with a different device id."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        setRows(c.path, 0, c.id);
        QString title, text;
        auto answered = apptest::answerMessageBox(QMessageBox::Ok, &title, &text);
        dialog->connect_cb();
        EXPECT_TRUE(*answered);
        EXPECT_EQ(title, "Information");
        EXPECT_EQ(text, c.message);
        EXPECT_EQ(dialog->getCameras().size(), 1u);
        EXPECT_EQ(panel->size(), QSize(256, 166));
        // The clip uses no simulator handle, so a count above 0 could only come from the refused
        // attempt.
        EXPECT_EQ(MvCameraSim::liveHandleCount(), 0);
        // The rows are kept all the same.
        EXPECT_EQ(QSettings().value("ConnectCamera/Device Id:").toInt(), c.id);
    }
}

TEST_F(qelQCVCameraDialogTest, thePanelGrowsWithEachCameraShrinksWhenOneGoesAndMaximizes)
{
    addSimulatedCamera();
    addSimulatedCamera();
    // The clip takes id 5 to leave 0 and 1 to the simulated cameras. The expected height doubles
    // with each camera, 166, 332 and 664, so three cameras need 664 and not 3 x 166 = 498.
    const struct
    {
        std::string path;
        int type, id;
        QSize panel;
    } connects[] = {{clip, 0, 5, {256, 166}}, {"", 0, 0, {256, 332}}, {"", 0, 1, {256, 664}}};
    for (const auto& c : connects) {
        setRows(c.path, c.type, c.id);
        dialog->connect_cb();
        EXPECT_EQ(panel->size(), c.panel);
        EXPECT_EQ(panel->pos(), panelCorner());
    }
    ASSERT_EQ(dialog->getCameras().size(), 3u);
    // The panel's layout must list the widgets in the order of `getCameras`.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(panel->getMainLayout()->indexOf(camera(i)), int(i));

    // The id row selects the camera to drop. Id 1 is the second simulated camera, so the clip and
    // device 0 stay, and the height falls back to the 332 of two cameras.
    setRows("", 0, 1);
    dialog->disconnect_cb();
    ASSERT_EQ(dialog->getCameras().size(), 2u);
    EXPECT_EQ(panel->size(), QSize(256, 332));
    EXPECT_EQ(panel->pos(), panelCorner());
    EXPECT_FALSE(MvCameraSim::isOpen(1));
    EXPECT_TRUE(MvCameraSim::isOpen(0));

    QPushButton* maximize = button(camera(0), "Maximize");
    ASSERT_NE(maximize, nullptr);
    // The maximized size expected below belongs to this window size, so a window that has been
    // resized meanwhile stops the test here.
    ASSERT_EQ(window->size(), QSize(1600, 900));
    QTest::mouseClick(maximize, Qt::LeftButton);
    EXPECT_EQ(maximize->text(), "Minimize");
    EXPECT_EQ(panel->size(), QSize(1300, 1600));
    // Only the first widget's button was clicked, yet the whole panel changes: both widgets must
    // show all six labels.
    for (std::size_t c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(camera(c)->getLabel(i)->isVisible()) << c << " " << i;
    QTest::mouseClick(maximize, Qt::LeftButton);
    EXPECT_EQ(maximize->text(), "Maximize");
    EXPECT_EQ(panel->size(), QSize(256, 332));
    EXPECT_EQ(panel->pos(), panelCorner());
    EXPECT_FALSE(camera(1)->getLabel(3)->isVisible());
}

TEST_F(qelQCVCameraDialogTest, theLastCamerasDisconnectCloseButtonOrDialogCloseDisconnectsAll)
{
    addSimulatedCamera();
    // The entries look up `camera(0)` when they are called, after the loop has connected it, so
    // the list can be built while no camera exists.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"disconnect_cb with another id",
         [&] {
             // No camera has id 7. With a single camera connected, the disconnect must end that
             // one nevertheless.
             row<QSpinBox>("Device Id:")->setValue(7);
             dialog->disconnect_cb();
         }},
        {"the widget's Close button", [&] { QTest::mouseClick(camera(0)->closePushButton, Qt::LeftButton); }},
        {"closing the dialog",
         [&] {
             // The loop connects without opening the dialog, so it is shown here before it is
             // closed.
             dialog->show();
             dialog->close();
         }},
    };
    window->getCameraSettingsDlg()->form().applyCheckBox->setChecked(true);
    for (const auto& [what, disconnect] : ways) {
        SCOPED_TRACE(what);
        setRows("", 0, 0);
        dialog->connect_cb();
        ASSERT_EQ(dialog->getCameras().size(), 1u);
        EXPECT_EQ(cameraButtonText(), "Connected");
        EXPECT_EQ(window->getCameraSettingsDlg()->getCamera(), camera(0)->getCamera()->getCaptureThread());
        // The pointer turns null when the widget is destroyed, which tells deletion from mere
        // hiding without touching freed memory.
        QPointer<qelQCVCameraWidget> widget = camera(0);

        disconnect();
        EXPECT_TRUE(dialog->getCameras().empty());
        EXPECT_TRUE(widget.isNull());
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(cameraButtonText(), "Not Connected");
        // The settings dialog held a pointer to the capture thread while connected and must have
        // let go of it once the camera is gone.
        EXPECT_EQ(window->getCameraSettingsDlg()->getCamera(), nullptr);
        EXPECT_FALSE(MvCameraSim::isGrabbing(0));
        EXPECT_FALSE(MvCameraSim::isOpen(0));
        EXPECT_EQ(MvCameraSim::liveHandleCount(), 0);
    }
}

TEST_F(qelQCVCameraDialogTest, aCameraWidgetClosedOnItsOwnLeavesTheListAndThePanel)
{
    addSimulatedCamera();
    setRows(clip, 0, 5);
    dialog->connect_cb();
    setRows("", 0, 0);
    dialog->connect_cb();
    ASSERT_EQ(dialog->getCameras().size(), 2u);
    // The clip was connected first and sits at index 0, so this is the simulated camera with id 0.
    QPointer<qelQCVCameraWidget> closed = camera(1);

    // Deleted on close, behind the dialog's back.
    closed->close();
    // Deferred deletions wait for an event loop, which this test does not run, so they are
    // delivered by hand before the pointer and the list are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    ASSERT_EQ(dialog->getCameras().size(), 1u);
    EXPECT_EQ(panel->size(), QSize(256, 166));
    EXPECT_FALSE(MvCameraSim::isOpen(0));

    // The clip is now the last camera, and closing its widget must also hide the panel and reset
    // the status button.
    camera(0)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog->getCameras().empty());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(cameraButtonText(), "Not Connected");
}

TEST(qelQCVCameraDialogRowsTest, listTheSystemsDevicesAndTakeTheChosenOnesId)
{
    // What the constructor prints is captured and thrown away, to keep it out of the test output.
    testing::internal::CaptureStdout();
    qelQCVCameraDialog dialog("Capture Media", nullptr, ThreeDevices());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dialog.objectName(), "ConnectCamera");
    EXPECT_EQ(dialog.minimumWidth(), 350);
    QStringList boxes;
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        boxes << box->objectName() + "=" + box->title();
    EXPECT_EQ(boxes,
              QStringList({"video_layout=Video File", "camera_layout=Camera", "dialog_button_box_layout="}));

    auto* devices = dialog.findChild<QComboBox*>("Device(s):");
    QStringList names;
    for (int i = 0; i < devices->count(); ++i)
        names << devices->itemText(i);
    // The first entry does not come from the enumerator, so the listed devices sit one place later
    // than their ids: Cam A is entry 1 with id 0.
    EXPECT_EQ(names, QStringList({"HIKVision USB V3", "Cam A", "Cam B", "Cam C"}));
    auto* id = dialog.findChild<QSpinBox*>("Device Id:");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("Repeat")->isChecked(), true);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("Width:")->value(), 1024);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("Height:")->minimum(), -1);
    EXPECT_EQ(id->maximum(), 1000);

    // The order makes the expected ids run 2, 0, 1, 0. Each differs from the one before, so after
    // the first step a change of device that left the id row alone would be noticed.
    for (const auto& [index, expected] : {std::pair<int, int>{3, 2}, {1, 0}, {2, 1}, {0, 0}}) {
        devices->setCurrentIndex(index);
        EXPECT_EQ(id->value(), expected) << index;
    }

    // The third enumerated device is opened through OpenCV as device 2, which this machine lacks.
    devices->setCurrentIndex(3);
    QString text;
    auto answered = apptest::answerMessageBox(QMessageBox::Ok, nullptr, &text);
    // The failed attempt may write to the standard error stream; that text is captured and
    // dropped, and only the message box is checked.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dialog.connectCamera());
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(text, "Couldn't connect to camera device. Try again with a different device id.");
    EXPECT_TRUE(dialog.getCameras().empty());
}
