#include "qelQcvProjectorDisplay.h"

#include "AppTestSupport.h"
#include "getAppDocumentsPath.h"
#include "qelMainWindow.h"
#include "qelQProgressDialog.h"

#include "support/ImageCompare.h"
#include "support/FringeScene.h"
#include "support/TestData.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QVD;
using qeltest::FringeScene;
using qeltest::sameImage;

namespace {

FringeScene smallScene(int steps)
{
    FringeScene scene;
    scene.rows = 41;
    scene.cols = 61;
    scene.W = 60.0f;
    scene.H = 40.0f;
    scene.steps = steps;
    scene.height = qeltest::gaussianBump(10.0, 12.0, 5.0, 6.0);
    return scene;
}

qelScanParameters parametersFor(const FringeScene& scene)
{
    qelScanParameters parameters;
    parameters.residueThreshold = 0.1f;
    parameters.rangeThreshold = 0.02f;
    parameters.qualityTemplate = 4;
    parameters.meshDensity = 2;
    parameters.projectorCameraDistance = scene.D;
    parameters.projectorReferenceDistance = scene.L;
    parameters.targetWidth = scene.W;
    parameters.targetHeight = scene.H;
    parameters.meshFilterAngle = 10.0f;
    return parameters;
}

// What the step handlers made of one sequence, call by call.
struct Sequence
{
    // Per call: the pattern index shown, -1 for the blank screen, -2 for nothing.
    std::vector<int> shown;
    // The call after which the scan was processed; -1 when it was not.
    int processedAt = -1;
};

cv::Mat flippedRows(const cv::Mat& image)
{
    cv::Mat result;
    cv::flip(image, result, 0);
    return result;
}

class qelQcvProjectorDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        window = new qelMainWindow;
        // Wide enough that no message is shortened.
        window->resize(8000, 600);
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }

    void SetUp() override
    {
        // The test main points Documents at a folder of its own; each test starts without images.
        images = getAppDocumentsFolderName("images").toStdString() + "/";
        std::filesystem::remove_all(images);
        display = std::make_unique<qelQcvProjectorDisplay>();
    }
    void TearDown() override
    {
        display.reset();
        std::filesystem::remove_all(images);
    }

    // The status bar's text once the posted messages have arrived.
    static QString message()
    {
        QCoreApplication::processEvents();
        return window->statusBar()->currentMessage();
    }
    static void clearMessage() { window->statusBar()->clearMessage(); }

    void connectProjector(const FringeScene& scene)
    {
        patterns = scene.referenceImages();
        ASSERT_TRUE(display->setPatterns(patterns, static_cast<float>(scene.pitch)));
    }

    // Arms a scan and feeds it frames until it is processed.
    Sequence scan(const std::vector<cv::Mat>& fringes, const cv::Mat& texture,
                  const qelScanParameters& parameters)
    {
        EXPECT_TRUE(display->startScan(parameters));
        return feed(fringes, texture);
    }

    // Feeds the armed scan the fringe images (then the texture) at the counts that keep them
    // and frames of another picture at every other count. The first scan of a display starts
    // at -3, every later one at 0.
    Sequence feed(const std::vector<cv::Mat>& fringes, const cv::Mat& texture)
    {
        const int startCount = scansStarted++ == 0 ? -3 : 0;
        QSignalSpy shown(display.get(), &qelQcvProjectorDisplay::updatePattern);
        QSignalSpy processed(display.get(), &qelQcvProjectorDisplay::scanProcessed);
        const int n = static_cast<int>(fringes.size());
        Sequence sequence;
        for (int call = 0; call < 40 && sequence.processedAt < 0; ++call) {
            const int count = startCount + call;
            cv::Mat frame(texture.size(), texture.type(), cv::Scalar::all(200 - call));
            if (count > 0 && count % 3 == 0 && count <= 3 * n)
                frame = fringes[count / 3 - 1];
            else if (count == 3 * n + 3)
                frame = texture;
            const int before = shown.count();
            stepHandler(n)(frame);
            sequence.shown.push_back(-2);
            if (shown.count() > before)
                sequence.shown.back() = patternIndex(shown.last().at(0).value<cv::Mat>());
            if (processed.count() > 0)
                sequence.processedAt = call;
        }
        return sequence;
    }

    std::function<void(const cv::Mat&)> stepHandler(int n)
    {
        qelQcvProjectorDisplay* d = display.get();
        switch (n) {
        case 3:
            return [d](const cv::Mat& f) { d->captureStep3(f); };
        case 4:
            return [d](const cv::Mat& f) { d->captureStep4(f); };
        case 5:
            return [d](const cv::Mat& f) { d->captureStep5(f); };
        default:
            return [d](const cv::Mat& f) { d->captureStep7(f); };
        }
    }

    int patternIndex(const cv::Mat& image) const
    {
        if (image.empty())
            return -1;
        for (std::size_t k = 0; k < patterns.size(); ++k)
            if (image.data == patterns[k].data)
                return static_cast<int>(k);
        return -3;
    }

    // The fringe images of an object scene as a colour camera sees them; its texture is the last.
    static std::vector<cv::Mat> colourFringesOf(const std::vector<cv::Mat>& images)
    {
        std::vector<cv::Mat> colour(images.size() - 1);
        for (std::size_t k = 0; k + 1 < images.size(); ++k)
            cv::cvtColor(images[k], colour[k], cv::COLOR_GRAY2BGR);
        return colour;
    }

    // A reference scan of the scene that must succeed.
    void scanReference(const FringeScene& scene)
    {
        display->setReferenceMode(true);
        const std::vector<cv::Mat> reference = scene.referenceImages();
        const Sequence sequence =
            scan(reference, cv::Mat(reference.front().size(), CV_8UC1, cv::Scalar(90)), parametersFor(scene));
        ASSERT_GE(sequence.processedAt, 0);
        ASSERT_EQ(message(), "Scanning of reference plane is finished. Now proceed the object scanning...");
    }

    // An object scan of the scene; the mesh signals are collected.
    Sequence scanObject(const FringeScene& scene, const qelScanParameters& parameters)
    {
        display->setReferenceMode(false);
        const std::vector<cv::Mat> object = scene.objectImages(cv::Vec3b(10, 20, 30));
        return scan(colourFringesOf(object), object.back(), parameters);
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(images + name); }

    static qelMainWindow* window;
    std::string images;
    std::unique_ptr<qelQcvProjectorDisplay> display;
    std::vector<cv::Mat> patterns;
    int scansStarted = 0;
};

qelMainWindow* qelQcvProjectorDisplayTest::window = nullptr;

std::vector<std::vector<Vector3f>> meshVertices(const QSignalSpy& spy)
{
    std::vector<std::vector<Vector3f>> out;
    for (const QList<QVariant>& arguments : spy)
        out.push_back(arguments.at(0).value<std::vector<Vector3f>>());
    return out;
}

}  // namespace

class qelQcvProjectorDisplaySequenceTest : public qelQcvProjectorDisplayTest,
                                           public ::testing::WithParamInterface<int>
{};

TEST_P(qelQcvProjectorDisplaySequenceTest,
       everyPatternIsHeldThreeFramesTheThirdIsKeptAndTheSetIsProcessedAfterTheBlank)
{
    const int n = GetParam();
    const FringeScene scene = smallScene(n);
    connectProjector(scene);
    EXPECT_EQ(display->getPatternCount(), n);
    QSignalSpy meshes(display.get(), &qelQcvProjectorDisplay::addNewMesh);

    // The first scan starts at -3. Frames of another pattern count pass without effect.
    display->setReferenceMode(true);
    const std::vector<cv::Mat> reference = scene.referenceImages();
    const cv::Mat blankFrame(reference.front().size(), CV_8UC1, cv::Scalar(90));
    ASSERT_TRUE(display->startScan(parametersFor(scene)));
    for (int i = 0; i < 4; ++i)
        stepHandler(n == 7 ? 3 : 7)(blankFrame);
    const Sequence first = feed(reference, blankFrame);
    std::vector<int> expected(3 * n + 7, -2);
    for (int k = 1; k < n; ++k)
        expected[3 * k + 3] = k;
    expected[3 * n + 3] = -1;
    expected[3 * n + 6] = 0;
    EXPECT_EQ(first.shown, expected);
    EXPECT_EQ(first.processedAt, 3 * n + 6);
    EXPECT_EQ(message(), "Scanning of reference plane is finished. Now proceed the object scanning...");
    for (int k = 0; k < n; ++k)
        EXPECT_TRUE(
            sameImage(cv::imread(images + "pattern_" + std::to_string(k) + ".bmp", cv::IMREAD_UNCHANGED),
                      flippedRows(reference[k])))
            << k;
    EXPECT_TRUE(exists("unw_ref.bmp"));
    EXPECT_TRUE(meshes.isEmpty());

    // Disarmed: frames pass without effect.
    QSignalSpy shown(display.get(), &qelQcvProjectorDisplay::updatePattern);
    for (int i = 0; i < 5; ++i)
        stepHandler(n)(blankFrame);
    EXPECT_TRUE(shown.isEmpty());

    // Every later scan starts at 0, here with a colour camera. Blurring does not reach the files.
    qelScanParameters parameters = parametersFor(scene);
    parameters.gaussianKernel = 3;
    display->setReferenceMode(false);
    const std::vector<cv::Mat> object = scene.objectImages(cv::Vec3b(10, 20, 30));
    const Sequence second = scan(colourFringesOf(object), object.back(), parameters);
    expected.erase(expected.begin(), expected.begin() + 3);
    EXPECT_EQ(second.shown, expected);
    EXPECT_EQ(second.processedAt, 3 * n + 3);
    EXPECT_EQ(message(), "Object scanning has completed!");
    ASSERT_EQ(meshes.count(), 1);
    const auto vertices = meshes.at(0).at(0).value<std::vector<Vector3f>>();
    EXPECT_GT(vertices.size(), 100u);
    EXPECT_EQ(meshes.at(0).at(1).value<std::vector<Color4f>>().size(), vertices.size());
    EXPECT_GT(meshes.at(0).at(2).value<std::vector<FaceIndices3u>>().size(), 100u);
    for (int k = 0; k <= n; ++k)
        EXPECT_TRUE(
            sameImage(cv::imread(images + "pattern_" + std::to_string(n + k) + ".bmp", cv::IMREAD_UNCHANGED),
                      flippedRows(object[k])))
            << n + k;
    EXPECT_TRUE(exists("unw_obj.bmp"));
}

INSTANTIATE_TEST_SUITE_P(PatternCounts, qelQcvProjectorDisplaySequenceTest, ::testing::Values(3, 4, 5, 7));

TEST_F(qelQcvProjectorDisplayTest, theModeIsTakenWhenTheScanIsArmed)
{
    const FringeScene scene = smallScene(4);
    connectProjector(scene);
    display->setReferenceMode(true);
    const std::vector<cv::Mat> reference = scene.referenceImages();
    ASSERT_TRUE(display->startScan(parametersFor(scene)));
    // Unchecked while the reference plane is being scanned.
    display->setReferenceMode(false);
    const Sequence sequence = feed(reference, reference.front());
    EXPECT_EQ(sequence.processedAt, 18);
    EXPECT_FALSE(display->isReferenceMode());
    EXPECT_EQ(message(), "Scanning of reference plane is finished. Now proceed the object scanning...");
    EXPECT_TRUE(exists("pattern_0.bmp"));
}

TEST_F(qelQcvProjectorDisplayTest, framesThatAreNotGreyOrColourEndTheScanAndLeaveTheReference)
{
    const FringeScene scene = smallScene(4);
    connectProjector(scene);
    scanReference(scene);
    const auto written = std::filesystem::last_write_time(images + "pattern_0.bmp");
    for (int type : {CV_8UC2, CV_8UC4, CV_16UC1}) {
        SCOPED_TRACE(type);
        clearMessage();
        const cv::Mat odd(scene.rows, scene.cols, type, cv::Scalar::all(100));
        const Sequence sequence = scan({odd, odd, odd, odd}, odd, parametersFor(scene));
        EXPECT_EQ(sequence.processedAt, 15);
        EXPECT_EQ(message(),
                  "Couldn't scan! (the camera frames must be 8-bit grey or colour images of one size.)");
    }
    EXPECT_EQ(std::filesystem::last_write_time(images + "pattern_0.bmp"), written);
    EXPECT_FALSE(display->isProcessing());

    QSignalSpy meshes(display.get(), &qelQcvProjectorDisplay::addNewMesh);
    scanObject(scene, parametersFor(scene));
    EXPECT_EQ(message(), "Object scanning has completed!");
    ASSERT_EQ(meshes.count(), 1);
    EXPECT_FALSE(meshVertices(meshes).front().empty());
}

TEST_F(qelQcvProjectorDisplayTest, aFailedReferenceKeepsThePreviousOneAndSaysSo)
{
    const FringeScene scene = smallScene(4);
    connectProjector(scene);
    const std::vector<cv::Mat> reference = scene.referenceImages();
    qelScanParameters unusable = parametersFor(scene);
    unusable.algorithm = 7;

    display->setReferenceMode(true);
    scan(reference, reference.front(), unusable);
    EXPECT_EQ(message(), "Couldn't compute the reference phase! Scan the reference plane again.");
    EXPECT_FALSE(exists("pattern_0.bmp"));

    scanReference(scene);
    const auto written = std::filesystem::last_write_time(images + "unw_ref.bmp");
    scan(reference, reference.front(), unusable);
    EXPECT_EQ(message(), "Couldn't compute the reference phase! The previous reference phase is kept.");
    EXPECT_EQ(std::filesystem::last_write_time(images + "unw_ref.bmp"), written);

    QSignalSpy meshes(display.get(), &qelQcvProjectorDisplay::addNewMesh);
    scanObject(scene, parametersFor(scene));
    EXPECT_EQ(message(), "Object scanning has completed!");
    EXPECT_EQ(meshes.count(), 1);
}

TEST_F(qelQcvProjectorDisplayTest, anObjectScanThatCannotMakeAMeshSaysWhy)
{
    const FringeScene scene = smallScene(4);
    connectProjector(scene);
    QSignalSpy meshes(display.get(), &qelQcvProjectorDisplay::addNewMesh);
    QSignalSpy progress(display.get(), &qelQcvProjectorDisplay::showProgressBar);

    // No reference: nothing is computed or written.
    scanObject(scene, parametersFor(scene));
    EXPECT_EQ(message(), "Couldn't scan! (scan the reference plane first.)");
    EXPECT_TRUE(meshes.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_FALSE(exists("pattern_4.bmp"));

    // A reference of another size.
    FringeScene larger = scene;
    larger.rows = 45;
    connectProjector(larger);
    scanReference(larger);
    connectProjector(scene);
    scanObject(scene, parametersFor(scene));
    EXPECT_EQ(message(), "Couldn't scan! (size of reference and object images must be same.)");
    EXPECT_TRUE(meshes.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_FALSE(exists("pattern_4.bmp"));
    EXPECT_FALSE(exists("unw_obj.bmp"));

    scanReference(scene);
    scanObject(scene, parametersFor(scene));
    ASSERT_EQ(meshes.count(), 1);
    std::filesystem::remove(images + "unw_obj.bmp");

    // A phase that cannot be computed never brings back the previous scan's maps.
    qelScanParameters unusable = parametersFor(scene);
    unusable.algorithm = 7;
    scanObject(scene, unusable);
    EXPECT_EQ(message(), "Couldn't scan! (the phase of the object couldn't be computed.)");
    EXPECT_EQ(meshes.count(), 1);
    EXPECT_FALSE(exists("unw_obj.bmp"));

    // Fringes too faint for the noise removal: no surface.
    qelScanParameters strict = parametersFor(scene);
    strict.rangeThreshold = 1000.0f;
    scanObject(scene, strict);
    EXPECT_EQ(message(),
              "Couldn't scan! (no surface was found: check the object, its lighting and the noise removal.)");
    ASSERT_EQ(meshes.count(), 2);
    EXPECT_TRUE(meshVertices(meshes).back().empty());
}

TEST_F(qelQcvProjectorDisplayTest, anObjectBesideADarkCentreIsScannedWithEitherAlgorithm)
{
    // The middle of the view is a dark object with specks of light, the centre pixel's among
    // them; a bump stands on the plane beside it.
    FringeScene scene;
    scene.rows = 121;
    scene.cols = 161;
    scene.W = 160.0f;
    scene.H = 120.0f;
    scene.ambient = 1.0f;
    scene.height = qeltest::gaussianBump(10.0, 52.0, 0.0, 6.0);
    std::vector<qeltest::SeenPoint> seen = scene.surface();
    qeltest::DarkCentre(scene, 25, 30).apply(seen, scene.cols);
    const std::vector<cv::Mat> object = scene.objectImages(seen, cv::Vec3b(10, 20, 30));
    connectProjector(scene);
    scanReference(scene);
    QSignalSpy meshes(display.get(), &qelQcvProjectorDisplay::addNewMesh);
    display->setReferenceMode(false);
    for (int algorithm : {0, 1}) {
        SCOPED_TRACE("algorithm " + std::to_string(algorithm));
        clearMessage();
        qelScanParameters parameters = parametersFor(scene);
        parameters.algorithm = algorithm;
        ASSERT_GE(scan(colourFringesOf(object), object.back(), parameters).processedAt, 0);
        EXPECT_EQ(message(), "Object scanning has completed!");
        ASSERT_EQ(meshes.count(), algorithm + 1);
        const std::vector<Vector3f> vertices = meshVertices(meshes).back();
        EXPECT_GT(meshes.last().at(2).value<std::vector<FaceIndices3u>>().size(), 100u);
        ASSERT_GT(vertices.size(), 100u);
        EXPECT_LT(qeltest::appScanDepthError(vertices, scene).rms, 0.05);
        const auto highest = std::max_element(vertices.begin(), vertices.end(),
                                              [](const Vector3f& a, const Vector3f& b) { return a.z < b.z; });
        EXPECT_NEAR(highest->z, 10.0f, 0.5f);
    }
}

TEST_F(qelQcvProjectorDisplayTest, imagesThatCannotBeWrittenAreReported)
{
    const FringeScene scene = smallScene(4);
    connectProjector(scene);
    std::filesystem::create_directories(images + "pattern_1.bmp");
    display->setReferenceMode(true);
    const std::vector<cv::Mat> reference = scene.referenceImages();
    scan(reference, reference.front(), parametersFor(scene));
    EXPECT_EQ(message(),
              QString("Scanning of reference plane is finished. Now proceed the object scanning... "
                      "Couldn't write the scan images to %1.")
                  .arg(QString::fromStdString(images)));

    // The reference was kept all the same.
    QSignalSpy meshes(display.get(), &qelQcvProjectorDisplay::addNewMesh);
    scanObject(scene, parametersFor(scene));
    EXPECT_EQ(meshes.count(), 1);
}

TEST_F(qelQcvProjectorDisplayTest, commandsAreRefusedWithoutWaitingWhileAScanIsProcessed)
{
    // Large enough that processing takes a while.
    FringeScene scene;
    scene.height = qeltest::gaussianBump(30.0, 0.0, 0.0, 40.0);
    connectProjector(scene);
    scanReference(scene);

    // The hook steps only while the display is shown.
    ASSERT_TRUE(apptest::showAndWait(display.get()));
    display->setReferenceMode(false);
    ASSERT_TRUE(display->startScan(parametersFor(scene)));
    const std::vector<cv::Mat> object = scene.objectImages(cv::Vec3b(10, 20, 30));
    const std::vector<cv::Mat> fringes = colourFringesOf(object);
    QSignalSpy processed(display.get(), &qelQcvProjectorDisplay::scanProcessed);
    std::thread camera([this, &object, &fringes] {
        for (int count = 0; count <= 15; ++count)
            display->captureStep(count > 0 && count % 3 == 0 && count <= 12 ? fringes[count / 3 - 1]
                                                                            : object.back());
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!display->isProcessing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    const bool started = display->isProcessing();

    // Each command answers at once, and says why it refused.
    std::chrono::steady_clock::duration longest{};
    std::vector<QString> refusals;
    const auto timed = [&](const std::function<bool()>& command) {
        const auto start = std::chrono::steady_clock::now();
        const bool done = command();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        refusals.push_back(message());
        clearMessage();
        return done;
    };
    const bool scanStarted = timed([&] { return display->startScan(parametersFor(scene)); });
    const bool patternsReplaced = timed([&] { return display->setPatterns(patterns, 8.0f); });
    const bool referenceComputed =
        timed([&] { return display->computeReferencePhase(images + "pattern_0.bmp", cv::Rect()); });
    const bool referenceMode = timed([&] {
        display->setReferenceMode(true);
        return display->isReferenceMode() && display->getScanParameters().meshDensity == 2;
    });
    const bool stillProcessing = display->isProcessing();
    camera.join();

    ASSERT_TRUE(started);
    EXPECT_TRUE(stillProcessing) << "the scan ended before the commands were tried";
    EXPECT_FALSE(scanStarted);
    EXPECT_FALSE(patternsReplaced);
    EXPECT_FALSE(referenceComputed);
    EXPECT_TRUE(referenceMode);
    EXPECT_LT(longest, std::chrono::milliseconds(200));
    const QString busy = qelQcvProjectorDisplay::busyMessage();
    EXPECT_EQ(refusals, (std::vector<QString>{busy, busy, busy, QString()}));
    EXPECT_SOON_EQ(processed.count(), 1);
    EXPECT_FALSE(display->isProcessing());
    EXPECT_SOON_EQ(message(), "Object scanning has completed!");
    EXPECT_EQ(display->getPitch(), static_cast<float>(scene.pitch));
    EXPECT_TRUE(display->startScan(parametersFor(scene)));
}

TEST_F(qelQcvProjectorDisplayTest, theProgressDialogStaysUntilTheScanIsProcessed)
{
    const auto progressDialogs = [] {
        QList<qelQProgressDialog*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<qelQProgressDialog*>(widget); dialog && dialog->isVisible())
                found.append(dialog);
        return found;
    };
    // Not connected: no dialog, and no scan.
    display->showProgressBar_s();
    EXPECT_TRUE(progressDialogs().isEmpty());
    EXPECT_FALSE(display->startScan(display->getScanParameters()));
    EXPECT_EQ(message(), "Couldn't scan! (the projector is not connected.)");

    connectProjector(smallScene(4));
    Q_EMIT display->showProgressBar();
    ASSERT_EQ(progressDialogs().size(), 1);
    qelQProgressDialog* dialog = progressDialogs().front();
    EXPECT_EQ(dialog->windowTitle(), "Scan");
    EXPECT_EQ(dialog->size(), QSize(400, 100));
    EXPECT_EQ(dialog->labelText(), "Scanning operation in progress...");
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    // Longer than the dialog's own count of 101 ticks of 11 ms.
    QTest::qWait(1500);
    EXPECT_EQ(progressDialogs().size(), 1);
    Q_EMIT display->scanProcessed();
    EXPECT_TRUE(progressDialogs().isEmpty());
}

TEST_F(qelQcvProjectorDisplayTest, theReferencePhaseComesFromSavedImages)
{
    const FringeScene scene = smallScene(4);
    connectProjector(scene);
    // Nothing saved yet: nothing happens.
    EXPECT_FALSE(display->computeReferencePhase(images + "pattern_0.bmp", cv::Rect()));
    EXPECT_FALSE(display->computeReferencePhase("", cv::Rect()));
    scanReference(scene);
    std::filesystem::remove(images + "unw_ref.bmp");

    display = std::make_unique<qelQcvProjectorDisplay>();
    scansStarted = 0;
    connectProjector(scene);
    EXPECT_TRUE(display->computeReferencePhase(images + "pattern_0.bmp", cv::Rect(0, 0, 0, 0)));
    EXPECT_TRUE(exists("unw_ref.bmp"));
    QSignalSpy meshes(display.get(), &qelQcvProjectorDisplay::addNewMesh);
    scanObject(scene, parametersFor(scene));
    EXPECT_EQ(message(), "Object scanning has completed!");
    EXPECT_EQ(meshes.count(), 1);

    // A region inside the images crops them, so the full-size object no longer fits.
    EXPECT_TRUE(display->computeReferencePhase(images + "pattern_0.bmp", cv::Rect(4, 4, 40, 30)));
    scanObject(scene, parametersFor(scene));
    EXPECT_EQ(message(), "Couldn't scan! (size of reference and object images must be same.)");
    // Regions of 10 pixels, as large as the images, or outside them leave the images whole.
    for (const cv::Rect roi : {cv::Rect(4, 4, 10, 30), cv::Rect(0, 0, 61, 41), cv::Rect(40, 30, 30, 20)}) {
        EXPECT_TRUE(display->computeReferencePhase(images + "pattern_0.bmp", roi));
        scanObject(scene, parametersFor(scene));
        EXPECT_EQ(message(), "Object scanning has completed!") << roi;
    }

    // A set with an image missing is not a set of phase steps.
    std::filesystem::remove(images + "pattern_2.bmp");
    EXPECT_FALSE(display->computeReferencePhase(images + "pattern_0.bmp", cv::Rect()));
    EXPECT_EQ(message(), "Couldn't compute the reference phase! (3 of the 4 pattern images were read.)");
}
