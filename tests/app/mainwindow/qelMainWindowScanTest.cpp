// Whole scans through the main window: a simulated machine-vision camera looks at a known
// surface lit by what the projector display shows, and the operator drives the real widgets.
#include "qelMainWindow.h"

#include "AppTestSupport.h"
#include "CameraTestSupport.h"
#include "getAppDocumentsPath.h"
#include "qelQCVCameraDialog.h"
#include "qelQCVCameraWidget.h"
#include "qelQCVProcessingThread.h"
#include "qelQPreferencesPages.h"
#include "qelQProgressDialog.h"
#include "qelQScanSettingsPage.h"
#include "qelQcvMainWindowProjectorDialog.h"
#include "qelQGLWidget.h"
#include "qelQcvProjectorDisplay.h"

#include "MvCameraSdk.h"
#include "qel/capture/qelCamera.h"
#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "support/FringeScene.h"
#include "support/ImageCompare.h"
#include "support/TestData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace QVD;
using qeltest::FringeScene;
using qeltest::SeenPoint;

namespace {

constexpr int kCols = 481;
constexpr int kRows = 361;

QPushButton* buttonWithText(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Records every progress dialog that is shown.
class ProgressDialogWatch : public QObject
{
public:
    ProgressDialogWatch() { qApp->installEventFilter(this); }
    ~ProgressDialogWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<qelQProgressDialog*>(object))
            ++shown;
        return false;
    }
};

bool anyProgressDialogVisible()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<qelQProgressDialog*>(widget) && widget->isVisible())
            return true;
    return false;
}

// One main window for the whole suite, with a triggered camera that scans and a second camera
// that runs freely, and the projector on the second screen.
class qelMainWindowScanTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        MvCameraSim::reset();
        MvCameraSim::DeviceConfig scanner;
        scanner.sensorWidth = kCols;
        scanner.sensorHeight = kRows;
        scanner.pixelFormat = MV_PIXEL_MONO8;
        scanner.softwareTrigger = true;
        MvCameraSim::addDevice(scanner);
        MvCameraSim::DeviceConfig other = scanner;
        other.softwareTrigger = false;
        // Several frames of it come while each pattern is shown.
        other.frameIntervalMs = 100;
        MvCameraSim::addDevice(other);

        images = getAppDocumentsFolderName("images").toStdString() + "/";
        std::filesystem::remove_all(images);
        window = new qelMainWindow;
        // Wide enough that the scan's messages are not shortened, small enough that the 3D view
        // draws quickly.
        window->resize(2400, 300);
        ASSERT_TRUE(apptest::showAndWait(window));
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
        MvCameraSim::reset();
        std::filesystem::remove_all(images);
    }

    static QString message()
    {
        QCoreApplication::processEvents();
        return window->statusBar()->currentMessage();
    }

    static void connectCamera(int id)
    {
        qelQCVCameraDialog* dialog = window->getCameraDialog();
        // With a camera connected the button warns instead of opening the dialog.
        if (dialog->getCameras().empty())
            window->findChild<QPushButton*>("p_camera_status_btn")->click();
        else
            dialog->show();
        dialog->findChild<QLineEdit*>("Path:")->clear();
        dialog->findChild<QComboBox*>("Device(s):")->setCurrentIndex(0);
        dialog->findChild<QSpinBox*>("Device Id:")->setValue(id);
        dialog->findChild<QSpinBox*>("Width:")->setValue(kCols);
        dialog->findChild<QSpinBox*>("Height:")->setValue(kRows);
        buttonWithText(dialog, "Connect")->click();
    }

    static void connectProjector()
    {
        window->findChild<QPushButton*>("p_projector_status_btn")->click();
        qelQcvMainWindowProjectorDialog* dialog = window->getProjectorDialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->findChild<QComboBox*>("Device(s):")->setCurrentIndex(1);
        dialog->findChild<QSpinBox*>("Width:")->setValue(kCols);
        dialog->findChild<QSpinBox*>("Height:")->setValue(kRows);
        dialog->findChild<QComboBox*>("Step:")->setCurrentText("4");
        dialog->findChild<QComboBox*>("Pitch:")->setCurrentText("16");
        buttonWithText(dialog, "Display Patterns")->click();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->getProjectorDisplay()));
    }

    static void setCalibration(double D, double L, double W, double H)
    {
        window->findChild<QDoubleSpinBox*>("p_projector_camera_distance_sbox")->setValue(D);
        window->findChild<QDoubleSpinBox*>("p_projector_distance_sbox")->setValue(L);
        window->findChild<QDoubleSpinBox*>("p_target_ref_width_sbox")->setValue(W);
        window->findChild<QDoubleSpinBox*>("p_target_ref_height_sbox")->setValue(H);
    }

    static QSpinBox* gaussianFilter()
    {
        return window->getPreferencesDialog()->getScanSettingsPage()->findChild<QSpinBox*>(
            "Gaussian Filter:");
    }

    static QCheckBox* referenceCheckBox()
    {
        return window->findChild<QCheckBox*>("p_scan_reference_plane_checkbox");
    }

    // Application shortcuts need an active window; closing the progress dialog leaves none here,
    // where no window manager activates the next one.
    static void pressShiftS()
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ShiftModifier);
    }

    // The camera image of the surface lit by the projector's image: each lit pixel shows the
    // projected image at the pattern column that reaches it (between two columns, both in
    // part); a blank projector is a white one, as the display shows it.
    static std::vector<std::uint8_t> cameraImage(const std::vector<SeenPoint>& seen, const cv::Mat& shown,
                                                 float ambient)
    {
        std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kCols) * kRows * 3);
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const std::size_t i = static_cast<std::size_t>(row) * kCols + col;
                double value = ambient;
                if (seen[i].lit && shown.empty()) {
                    value = 255.0;
                } else if (seen[i].lit) {
                    const double at = std::clamp(seen[i].patternColumn, 0.0, kCols - 1.0);
                    const int left = std::min(static_cast<int>(at), kCols - 2);
                    const double t = at - left;
                    value = (1.0 - t) * shown.at<unsigned char>(row, left) +
                            t * shown.at<unsigned char>(row, left + 1);
                }
                const auto byte = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
                std::fill_n(bgr.begin() + static_cast<std::ptrdiff_t>(i * 3), 3, byte);
            }
        return bgr;
    }

    static qelProcessingThread* scannerProcessing()
    {
        return window->getCameraDialog()->getCameras().at(0)->getCamera()->getProcessingThread();
    }

    // Lets the scanning camera take frames of what the projector shows until the armed scan is
    // processed. A frame is taken only once the display shows every pattern asked for and the
    // frame before has been processed, so each frame sees what the sequence expects. Returns the
    // number of frames; the first frame that sees `grabWhen` also grabs the projector's screen.
    static int takeFrames(const std::vector<SeenPoint>& seen, const cv::Mat& grabWhen = cv::Mat(),
                          cv::Mat* grabbed = nullptr)
    {
        qelQcvProjectorDisplay* display = window->getProjectorDisplay();
        qelProcessingThread* processing = scannerProcessing();
        QSignalSpy processed(display, &qelQcvProjectorDisplay::scanProcessed);
        int frames = 0;
        while (processed.isEmpty() && frames < 40) {
            if (!QTest::qWaitFor(
                    [&] { return display->getPatternsShown() == display->getPatternsRequested(); }, 5000)) {
                ADD_FAILURE() << "the display did not show the pattern asked for";
                break;
            }
            const cv::Mat shown = display->getShownPattern();
            if (grabbed && grabbed->empty() && !grabWhen.empty() && qeltest::sameImage(shown, grabWhen))
                *grabbed = apptest::grabbedGrey(*display, 1);
            EXPECT_TRUE(MvCameraSim::setScene(0, kCols, kRows, cameraImage(seen, shown, 12.0f)));
            const int before = processing->getStats().nFramesProcessed;
            EXPECT_TRUE(MvCameraSim::trigger(0));
            if (!QTest::qWaitFor([&] { return processing->getStats().nFramesProcessed > before; }, 60000)) {
                ADD_FAILURE() << "frame " << frames << " was not processed";
                break;
            }
            ++frames;
        }
        return frames;
    }

    static bool exists(const std::string& name) { return std::filesystem::exists(images + name); }

    static qelMainWindow* window;
    static std::string images;
};

qelMainWindow* qelMainWindowScanTest::window = nullptr;
std::string qelMainWindowScanTest::images;

}  // namespace

TEST_F(qelMainWindowScanTest, aReferencePlaneThenAnObjectScanGiveTheSurfaceAndTheScanImages)
{
    // Geometry of the scene the camera sees: the calibration the operator types.
    FringeScene scene;
    scene.cols = kCols;
    scene.rows = kRows;
    scene.pitch = 16;
    scene.steps = 4;
    const std::vector<SeenPoint> plane = scene.surface();
    scene.height = qeltest::gaussianBump(30.0, 90.0, -40.0, 30.0);
    const std::vector<SeenPoint> bump = scene.surface();
    const std::vector<cv::Mat> patterns = scene.referenceImages();

    // The scanning camera first, then one that only shows its picture.
    connectCamera(0);
    connectCamera(1);
    ASSERT_EQ(window->getCameraDialog()->getCameras().size(), 2u);
    EXPECT_EQ(window->findChild<QPushButton*>("p_camera_status_btn")->text(), "Connected");

    connectProjector();
    qelQcvProjectorDisplay* display = window->getProjectorDisplay();
    EXPECT_EQ(display->windowHandle()->screen(), QGuiApplication::screens().at(1));
    EXPECT_EQ(display->geometry(), QRect(0, 0, kCols, kRows));
    EXPECT_EQ(window->findChild<QPushButton*>("p_projector_status_btn")->text(), "Connected");
    EXPECT_SOON_EQ(display->getPatternsShown(), display->getPatternsRequested());
    EXPECT_TRUE(display->getShownPattern().empty());
    const cv::Mat white(kRows, kCols, CV_8UC1, cv::Scalar(255));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return qeltest::sameImage(apptest::grabbedGrey(*display, 1), white); }, 5000));

    setCalibration(463, 1000, 480, 360);
    gaussianFilter()->setValue(1);

    // The reference plane. The first scan waits three frames more for the camera to settle:
    // frames at counts -3 to 15.
    ASSERT_TRUE(referenceCheckBox()->isChecked());
    pressShiftS();
    EXPECT_EQ(message(), "3D reference plane scanning operation in progress...");
    cv::Mat grabbed;
    EXPECT_EQ(takeFrames(plane, patterns[2], &grabbed), 19);
    EXPECT_SOON_EQ(message(), "Scanning of reference plane is finished. Now proceed the object scanning...");
    EXPECT_TRUE(qeltest::sameImage(grabbed, patterns[2]));
    for (const char* name :
         {"pattern_0.bmp", "pattern_1.bmp", "pattern_2.bmp", "pattern_3.bmp", "unw_ref.bmp"})
        EXPECT_TRUE(exists(name)) << name;
    EXPECT_FALSE(exists("pattern_4.bmp"));
    EXPECT_TRUE(display->hasReferencePhase());

    // The saved reference plane gives the reference phase again, also when its phase map cannot
    // be written beside it.
    QTest::mouseClick(buttonWithText(window, "Compute"), Qt::LeftButton);
    EXPECT_EQ(message(), "Phases are successfully computed. Now proceed the scanning...");
    std::filesystem::remove(images + "unw_ref.bmp");
    std::filesystem::create_directory(images + "unw_ref.bmp");
    QTest::mouseClick(buttonWithText(window, "Compute"), Qt::LeftButton);
    // Shortened in the middle: the window is not wide enough for the whole path.
    EXPECT_TRUE(
        message().startsWith("Phases are successfully computed. Now proceed the scanning... Couldn't "))
        << message().toStdString();
    EXPECT_TRUE(message().endsWith("/images/unw_ref.bmp.")) << message().toStdString();
    std::filesystem::remove(images + "unw_ref.bmp");

    // The object, on the reference plane: counts 0 to 15.
    referenceCheckBox()->click();
    ASSERT_FALSE(referenceCheckBox()->isChecked());
    QSignalSpy meshes(display, &qelQcvProjectorDisplay::addNewMesh);
    ASSERT_NE(window->getActiveView(), nullptr);
    qelMeshList& document = *window->getActiveView()->getMainDoc()->getMeshes();
    const int highestId = document.getHieghestId();
    const std::size_t meshesBefore = document.getSize();
    ProgressDialogWatch progress;
    pressShiftS();
    EXPECT_EQ(message(), "3D object scanning operation in progress...");
    EXPECT_EQ(takeFrames(bump), 16);
    EXPECT_SOON_EQ(message(), "Object scanning has completed!");
    EXPECT_GE(progress.shown, 1);
    EXPECT_SOON_EQ(anyProgressDialogVisible(), false);
    for (const char* name :
         {"pattern_4.bmp", "pattern_5.bmp", "pattern_6.bmp", "pattern_7.bmp", "pattern_8.bmp", "unw_obj.bmp"})
        EXPECT_TRUE(exists(name)) << name;

    // "Save All" of the scanning page writes the same frames and the texture frame again.
    const std::string copies = qeltest::makeTempDir();
    qelQScanSettingsPage* page = window->getPreferencesDialog()->getScanSettingsPage();
    page->findChild<QLineEdit*>("Browse Directory")->setText(QString::fromStdString(copies + "/copy"));
    const QString refusal =
        apptest::clickAnsweringOk(apptest::rowInput<QPushButton>(page, "Save All")).second;
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    for (int i = 0; i < 5; ++i) {
        const std::string name = "pattern_" + std::to_string(4 + i) + ".bmp";
        const cv::Mat saved = cv::imread(images + name, cv::IMREAD_UNCHANGED);
        const cv::Mat copy = cv::imread(copies + "/copy_" + std::to_string(i) + ".bmp", cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(copy.empty()) << i;
        EXPECT_TRUE(qeltest::sameImage(saved, copy)) << name;
    }
    std::filesystem::remove_all(copies);

    // The mesh goes to the document of the 3D view.
    ASSERT_EQ(meshes.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return document.getSize() == meshesBefore + 1; }, 5000));
    const qelMesh* scanned = document.getLast();
    EXPECT_EQ(scanned->getLabel(), "Scanned Path");
    EXPECT_EQ(scanned->getId(), static_cast<unsigned int>(highestId + 1));
    const std::vector<Vector3f>& vertices = scanned->getVertexData()->vertices;
    const std::vector<Color4f>& colours = scanned->getVertexData()->colors;
    const std::vector<FaceIndices3u>& faces = scanned->getFaceData()->triangles;
    EXPECT_EQ(vertices, meshes.at(0).at(0).value<std::vector<Vector3f>>());
    // The plane around the bump keeps its phase and makes no vertices.
    EXPECT_GT(vertices.size(), 500u);
    EXPECT_GT(faces.size(), vertices.size());
    ASSERT_EQ(colours.size(), vertices.size());
    // The texture is the frame taken while the projector was blank: white where it lights.
    EXPECT_EQ(std::count_if(colours.begin(), colours.end(), [](const Color4f& c) { return c.r == 1.0f; }),
              static_cast<std::ptrdiff_t>(colours.size()));
    const qeltest::DepthError error = qeltest::appScanDepthError(vertices, scene);
    std::printf("depth error with Gaussian filter 1: RMS %.4f, worst %.4f over %zu vertices\n", error.rms,
                error.worst, vertices.size());
    EXPECT_LT(error.rms, 0.05);
    EXPECT_LT(error.worst, 0.5);

    // Again with the default filter, for the record.
    gaussianFilter()->setValue(3);
    pressShiftS();
    EXPECT_EQ(message(), "3D object scanning operation in progress...");
    EXPECT_EQ(takeFrames(bump), 16);
    EXPECT_SOON_EQ(message(), "Object scanning has completed!");
    ASSERT_EQ(meshes.count(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return document.getSize() == meshesBefore + 2; }, 5000));
    EXPECT_EQ(document.getLast()->getId(), static_cast<unsigned int>(highestId + 2));
    const std::vector<Vector3f>& blurred = document.getLast()->getVertexData()->vertices;
    const qeltest::DepthError blurredError = qeltest::appScanDepthError(blurred, scene);
    std::printf("depth error with Gaussian filter 3: RMS %.4f, worst %.4f over %zu vertices\n",
                blurredError.rms, blurredError.worst, blurred.size());
    EXPECT_FALSE(blurred.empty());
}

namespace {

// A window of its own, whose camera takes no frame unless triggered.
class qelMainWindowScanCommandsTest : public qelMainWindowScanTest
{
protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    void SetUp() override
    {
        MvCameraSim::reset();
        MvCameraSim::DeviceConfig camera;
        camera.sensorWidth = kCols;
        camera.sensorHeight = kRows;
        camera.softwareTrigger = true;
        MvCameraSim::addDevice(camera);
        MvCameraSim::addDevice(camera);
        images = getAppDocumentsFolderName("images").toStdString() + "/";
        std::filesystem::remove_all(images);
        window = new qelMainWindow;
        window->resize(2400, 300);
        ASSERT_TRUE(apptest::showAndWait(window));
    }
    void TearDown() override
    {
        delete window;
        window = nullptr;
        MvCameraSim::reset();
    }

    // Shift+S, which must change nothing but the status text.
    static QString refusedScan()
    {
        qelQcvProjectorDisplay* display = window->getProjectorDisplay();
        const int requested = display->getPatternsRequested();
        pressShiftS();
        const QString text = message();
        EXPECT_EQ(display->getPatternsRequested(), requested) << text.toStdString();
        return text;
    }
    static QString compute()
    {
        QTest::mouseClick(buttonWithText(window, "Compute"), Qt::LeftButton);
        return message();
    }
};

}  // namespace

TEST_F(qelMainWindowScanCommandsTest, aScanOrComputeThatCannotStartSaysWhatIsMissing)
{
    EXPECT_EQ(refusedScan(), "Couldn't scan! (no camera is connected.)");
    EXPECT_EQ(compute(), "Couldn't compute the reference phase! (the projector is not connected.)");

    connectCamera(0);
    EXPECT_EQ(refusedScan(), "Couldn't scan! (the projector is not connected.)");

    connectProjector();
    referenceCheckBox()->click();
    EXPECT_FALSE(window->getProjectorDisplay()->isReferenceMode());
    EXPECT_EQ(refusedScan(), "Couldn't scan! (scan the reference plane first.)");
    EXPECT_EQ(compute(), QString("Couldn't compute the reference phase! (no reference plane images in %1.)")
                             .arg(getAppDocumentsFolderName("images")));

    // The operator closes the projector's window.
    window->getProjectorDisplay()->close();
    EXPECT_EQ(window->findChild<QPushButton*>("p_projector_status_btn")->text(), "Not Connected");
    referenceCheckBox()->click();
    EXPECT_EQ(refusedScan(), "Couldn't scan! (the projector is not connected.)");
}

TEST_F(qelMainWindowScanCommandsTest, aScanTakesThePanelsCalibrationAndTheScanPreferences)
{
    connectCamera(0);
    connectCamera(1);
    connectProjector();
    setCalibration(270.5, 625.25, 300.125, 290.0);
    window->findChild<QDoubleSpinBox*>("p_residue_sbox")->setValue(0.25);
    window->findChild<QDoubleSpinBox*>("p_range_sbox")->setValue(0.005);
    QWidget* page = window->getPreferencesDialog()->getScanSettingsPage();
    page->findChild<QSpinBox*>("Frame Delay:")->setValue(7);
    page->findChild<QComboBox*>("Algorithm:")->setCurrentIndex(0);
    page->findChild<QSpinBox*>("Gaussian Filter:")->setValue(5);
    page->findChild<QSpinBox*>("Mesh Density:")->setValue(4);
    page->findChild<QDoubleSpinBox*>("Mesh Filter Angle:")->setValue(12.5);
    page->findChild<QSpinBox*>("Quality Template:")->setValue(6);
    page->findChild<QCheckBox*>(" Threshold")->setChecked(true);

    pressShiftS();
    EXPECT_EQ(message(), "3D reference plane scanning operation in progress...");
    const qelScanParameters p = window->getProjectorDisplay()->getScanParameters();
    EXPECT_EQ(p.projectorCameraDistance, 270.5f);
    EXPECT_EQ(p.projectorReferenceDistance, 625.25f);
    EXPECT_EQ(p.targetWidth, 300.125f);
    EXPECT_EQ(p.targetHeight, 290.0f);
    EXPECT_EQ(p.residueThreshold, 0.25f);
    EXPECT_EQ(p.rangeThreshold, 0.005f);
    EXPECT_EQ(p.algorithm, 0);
    EXPECT_EQ(p.gaussianKernel, 5);
    EXPECT_EQ(p.meshDensity, 4);
    EXPECT_EQ(p.meshFilterAngle, 12.5f);
    EXPECT_EQ(p.qualityTemplate, 6);
    EXPECT_EQ(p.useQualityThreshold, 1);

    // The frame delay paces the scanning camera; only its frames make the scan.
    const auto& cameras = window->getCameraDialog()->getCameras();
    EXPECT_EQ(cameras.at(0)->getCamera()->getCaptureThread()->getInterval(), 7);
    EXPECT_EQ(cameras.at(1)->getCamera()->getCaptureThread()->getInterval(), 0);
    const auto scanning = [&](std::size_t i) {
        return dynamic_cast<qelQCVProcessingThread&>(*cameras.at(i)->getCamera()->getProcessingThread())
            .isScanning();
    };
    EXPECT_TRUE(scanning(0));
    EXPECT_FALSE(scanning(1));
}

TEST_F(qelMainWindowScanCommandsTest, disconnectingTheCamerasDisconnectsTheProjector)
{
    connectCamera(0);
    connectProjector();
    qelQcvProjectorDisplay* display = window->getProjectorDisplay();
    ASSERT_TRUE(display->isVisible());
    window->getCameraDialog()->disconnect_all_cb();
    EXPECT_FALSE(display->isVisible());
    EXPECT_EQ(window->findChild<QPushButton*>("p_camera_status_btn")->text(), "Not Connected");
    EXPECT_EQ(window->findChild<QPushButton*>("p_projector_status_btn")->text(), "Not Connected");
    EXPECT_EQ(refusedScan(), "Couldn't scan! (no camera is connected.)");
}

TEST_F(qelMainWindowScanCommandsTest, theScanningCameraGetsItsPaceBackOnceTheScanIsProcessed)
{
    connectCamera(0);
    connectProjector();
    qelCameraThread* capture = window->getCameraDialog()->getCameras().at(0)->getCamera()->getCaptureThread();
    // The pace of a 30 frames per second video file; the scan takes frames as fast as they come.
    capture->setInterval(33);
    window->getPreferencesDialog()->getScanSettingsPage()->findChild<QSpinBox*>("Frame Delay:")->setValue(0);

    FringeScene scene;
    scene.cols = kCols;
    scene.rows = kRows;
    scene.pitch = 16;
    scene.steps = 4;
    const std::vector<SeenPoint> plane = scene.surface();
    ASSERT_TRUE(referenceCheckBox()->isChecked());
    pressShiftS();
    EXPECT_EQ(capture->getInterval(), 0);
    // Started over before the first is processed: the pace to give back stays the camera's own.
    pressShiftS();
    EXPECT_EQ(capture->getInterval(), 0);
    EXPECT_GT(takeFrames(plane), 0);
    EXPECT_SOON_EQ(capture->getInterval(), 33);
}
