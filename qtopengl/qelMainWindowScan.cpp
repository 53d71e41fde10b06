// The scan commands of the main window: 3D SCAN, the reference-plane check box and Compute.
#include "qelMainWindow.h"

#include "getAppDocumentsPath.h"
#include "qelQCVCameraDialog.h"
#include "qelQCVCameraWidget.h"
#include "qelQCVProcessingThread.h"
#include "qelQPreferencesPages.h"
#include "qelQScanSettingsPage.h"
#include "qelQcvProjectorDisplay.h"

#include "qel/capture/qelCamera.h"
#include "qel/capture/qelCameraThread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QSpinBox>

namespace QVD {

namespace {

// The capture thread of the camera that scans: the first one connected.
qelCameraThread* scanningCaptureThread(const qelQCVCameraDialog& cameras)
{
    // Tested first because at(0) needs an entry. No camera in the list and an entry without a
    // camera both give null, which the callers treat as no camera.
    if (cameras.getCameras().empty())
        return nullptr;
    qelCamera* camera = cameras.getCameras().at(0)->getCamera();
    return camera ? camera->getCaptureThread() : nullptr;
}

// The scan preferences the 3D-scan command takes; the interval goes to the capture thread.
void takeScanPreferences(const qelQScanSettingsPage& page, qelScanParameters& parameters, int& frameDelay)
{
    // Controls are found by object name, translated in the settings page's own context, so these
    // texts must match the names the page gives its controls, in the language in use. A control
    // that is not found leaves its parameter as it was.
    if (auto* box = page.findChild<QSpinBox*>(qelQScanSettingsPage::tr("Frame Delay:")))
        frameDelay = box->value();
    // The position in the list is what counts, not the text, so reordering the entries would
    // change the algorithm chosen.
    if (auto* box = page.findChild<QComboBox*>(qelQScanSettingsPage::tr("Algorithm:")))
        parameters.algorithm = box->currentIndex();
    if (auto* box = page.findChild<QSpinBox*>(qelQScanSettingsPage::tr("Gaussian Filter:")))
        parameters.gaussianKernel = box->value();
    if (auto* box = page.findChild<QSpinBox*>(qelQScanSettingsPage::tr("Mesh Density:")))
        parameters.meshDensity = box->value();
    if (auto* box = page.findChild<QDoubleSpinBox*>(qelQScanSettingsPage::tr("Mesh Filter Angle:")))
        parameters.meshFilterAngle = static_cast<float>(box->value());
    if (auto* box = page.findChild<QSpinBox*>(qelQScanSettingsPage::tr("Quality Template:")))
        parameters.qualityTemplate = box->value();
    // The leading space is part of the name and must stay for the lookup to succeed.
    if (auto* box = page.findChild<QCheckBox*>(qelQScanSettingsPage::tr(" Threshold")))
        parameters.useQualityThreshold = box->isChecked() ? 1 : 0;
}

}  // namespace

void qelMainWindow::p_3dscan_action_cb()
{
    qelQcvProjectorDisplay* display = getProjectorDisplay();
    qelCameraThread* capture = scanningCaptureThread(*cameraDialog);
    const bool reference = display->isReferenceMode();
    // The first test that fails supplies the message. Their order matters: capture must be known
    // to exist before isOpened() is called on it. The reference phase is required for an object
    // scan only, since a reference scan is what comes before it.
    QString missing;
    if (!capture)
        missing = tr("Couldn't scan! (no camera is connected.)");
    else if (!capture->isOpened())
        missing = tr("Couldn't scan! (the camera is not open.)");
    else if (!display->isDisplayed() || display->getPatternCount() == 0)
        missing = tr("Couldn't scan! (the projector is not connected.)");
    else if (!reference && !display->hasReferencePhase())
        missing = tr("Couldn't scan! (scan the reference plane first.)");
    if (!missing.isEmpty()) {
        showStatusMessage(missing, 10000);
        return;
    }

    // Starts from the display's present parameters, so that whatever neither the spin boxes nor
    // the preferences page supplies keeps its value.
    qelScanParameters parameters = display->getScanParameters();
    parameters.projectorCameraDistance = static_cast<float>(projectorCameraDistanceSpinBox->value());
    parameters.projectorReferenceDistance = static_cast<float>(projectorReferenceDistanceSpinBox->value());
    parameters.targetWidth = static_cast<float>(targetReferenceWidthSpinBox->value());
    parameters.targetHeight = static_cast<float>(targetReferenceHeightSpinBox->value());
    parameters.residueThreshold = static_cast<float>(noiseRemovalResidueSpinBox->value());
    parameters.rangeThreshold = static_cast<float>(noiseRemovalRangeSpinBox->value());
    // -1 means that no frame delay was found and the camera's pace is left alone; 0 is a real
    // setting and is applied.
    int frameDelay = -1;
    if (const qelQScanSettingsPage* page = preferencesDialog->getScanSettingsPage())
        takeScanPreferences(*page, parameters, frameDelay);
    // A refusal (a scan still being processed) says why and changes nothing.
    if (!display->startScan(parameters))
        return;
    if (frameDelay >= 0) {
        // The scan's pace lasts until the scan is processed; a scan started over keeps the pace
        // the camera had before the first.
        if (pacedCapture != capture) {
            // With the camera at 30 and a frame delay of 100, the first scan saves 30. A second
            // one started before processing ends finds the same capture thread here and skips the
            // saving, which would otherwise store 100 as the pace to return to.
            pacedCapture = capture;
            pacedInterval = capture->getInterval();
        }
        capture->setInterval(frameDelay);
        // The connection outlives the scan, so without the unique flag each further scan would add
        // another call of restoreCameraPace().
        connect(display, &qelQcvProjectorDisplay::scanProcessed, this, &qelMainWindow::restoreCameraPace,
                Qt::UniqueConnection);
    }
    const auto& cameras = cameraDialog->getCameras();
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        qelCamera* camera = cameras.at(i)->getCamera();
        // The cast gives null for a processing thread of another class, and such cameras are
        // skipped. Index 0 is the camera that scanningCaptureThread() picks; the rest have
        // scanning switched off.
        if (auto* processing =
                camera ? dynamic_cast<qelQCVProcessingThread*>(camera->getProcessingThread()) : nullptr)
            processing->setScanning(i == 0);
    }
    showStatusMessage(reference ? tr("3D reference plane scanning operation in progress...")
                                : tr("3D object scanning operation in progress..."),
                      60000);
}

void qelMainWindow::restoreCameraPace()
{
    // Only the camera that was paced, while it is still the scanning one.
    qelCameraThread* capture = scanningCaptureThread(*cameraDialog);
    // pacedCapture is only compared, not used to reach the thread, because its camera may have
    // been disconnected since the scan began.
    if (capture && capture == pacedCapture && pacedInterval >= 0)
        capture->setInterval(pacedInterval);
    // Cleared even when nothing was restored, so that the next scan saves the camera's interval
    // afresh.
    pacedCapture = nullptr;
    pacedInterval = -1;
}

void qelMainWindow::scan_reference_plane_cb(bool reference)
{
    getProjectorDisplay()->setReferenceMode(reference);
}

void qelMainWindow::compute_ref_plane_cb()
{
    qelQcvProjectorDisplay* display = getProjectorDisplay();
    if (display->getPatternCount() == 0) {
        showStatusMessage(tr("Couldn't compute the reference phase! (the projector is not connected.)"),
                          10000);
        return;
    }
    // Without a camera the rectangle stays zero-sized and the computation still goes ahead, as it
    // works from images on disk.
    cv::Rect roi(0, 0, 0, 0);
    if (const qelCameraThread* capture = scanningCaptureThread(*cameraDialog)) {
        const qelRect<int> region = capture->getRoi();
        roi = cv::Rect(region.x, region.y, region.width, region.height);
    }
    const std::string folder = getAppDocumentsPath("images");
    // The file name is appended directly, so the folder has to end with a separator. An empty
    // folder gives an empty path, which ends in the same message as a missing image.
    const std::string path = folder.empty() ? std::string() : folder + "pattern_0.bmp";
    if (path.empty() || !QFileInfo::exists(QString::fromStdString(path))) {
        showStatusMessage(tr("Couldn't compute the reference phase! (no reference plane images in %1.)")
                              .arg(getAppDocumentsFolderName("images")),
                          10000);
        return;
    }
    // A failure that was tried says so itself.
    std::string unwritten;
    if (!display->computeReferencePhase(path, roi, &unwritten))
        return;
    // The phases can be computed even though a file could not be written. That still counts as
    // success, but the message names the file and stays for ten seconds instead of five.
    if (unwritten.empty())
        showStatusMessage(tr("Phases are successfully computed. Now proceed the scanning..."), 5000);
    else
        showStatusMessage(
            tr("Phases are successfully computed. Now proceed the scanning... Couldn't write %1.")
                .arg(QString::fromStdString(unwritten)),
            10000);
}

}  // namespace QVD
