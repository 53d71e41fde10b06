/*
 * Shows fringe patterns in turn, collects a camera frame for each and turns the set into a
 * reference phase or a mesh. setPatterns loads a sequence, startScan arms it and the frames passed
 * to captureStep advance it; the last one is processed on the caller's thread, and the mesh
 * reaches the GUI thread through a queued signal. scanMutex guards the sequence state, while the
 * processing flag guards phaseProcessor: whoever sets it under the lock owns the processor until
 * releaseProcessor. An object scan needs a stored reference phase of the same image size, so the
 * reference comes first.
 */
#include "qelQcvProjectorDisplay.h"

#include "getAppDocumentsPath.h"
#include "qelAppShell.h"
#include "qelQCVImageBox.h"
#include "qelQGLWidget.h"
#include "qelQProgressDialog.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelMaterial.h"

#include "qel/scan/qelImageUtil.h"
#include "qel/util/qelStringUtil.h"

#include <QGridLayout>
#include <QDialogButtonBox>
#include <QLabel>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <exception>

namespace QVD {

namespace {

// Without a shell the message is dropped, so callers need not check for one.
void postStatus(const QString& text, int timeout)
{
    if (qelAppShell* shell = qelAppShell::getInstance())
        shell->showStatusMessage(text, timeout);
}

// Frames the scan can use: 8-bit grey or BGR, all of one type and size.
bool areFramesUsable(const std::vector<cv::Mat>& frames, const cv::Mat& texture)
{
    // The list must not be empty, which processCaptures checks first. An empty frame further on
    // fails the size comparison below.
    const cv::Mat& first = frames.front();
    if (first.empty() || first.depth() != CV_8U || (first.channels() != 1 && first.channels() != 3))
        return false;
    for (const cv::Mat& frame : frames)
        if (frame.type() != first.type() || frame.size() != first.size())
            return false;
    return texture.type() == first.type() && texture.size() == first.size();
}

// Flip code 0 turns the rows upside down and keeps the columns. The result has its own pixels, so
// the captured frame is left as it was.
cv::Mat flipped(const cv::Mat& image)
{
    cv::Mat result;
    cv::flip(image, result, 0);
    return result;
}

// The note added to a result message when scan images could not be written.
QString writeFailure(const std::string& folder)
{
    return QString(" Couldn't write the scan images to %1.")
        .arg(folder.empty() ? getAppDocumentsFolderName("images") : QString::fromStdString(folder));
}

// While the work runs: its value goes round and round, and only its owner closes it.
class ScanProgressDialog : public qelQProgressDialog
{
public:
    using qelQProgressDialog::qelQProgressDialog;

    // The value stays below the maximum, which must not be zero: with a maximum of 11 it counts
    // from 0 to 10 and then starts again at 0, so the dialog is never taken as finished.
    void handle_timeout_cb() override { setValue((value() + 1) % maximum()); }
};

}  // namespace

qelQcvProjectorDisplay::qelQcvProjectorDisplay()
    : qelQDialog("Projector Display", 0, 0, nullptr), imageBox(new qelQCVImageBox(this))
{
    setWindowModality(Qt::WindowModal);
    // The pattern fills the window: no button row, no frame, no margin, no scaling.
    buttonBox->hide();
    imageBox->setScaledContents(false);
    imageBox->setScaleToFit(false);
    imageBox->setFrameShape(QFrame::NoFrame);
    imageBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mainLayout->addWidget(imageBox, 0, 0);

    // Starts from the processor's own values, so getScanParameters has sensible content before the
    // first scan. applyToProcessor copies the same fields the other way; a field added to one
    // belongs in the other too.
    const qelPhaseProcessor& p = phaseProcessor;
    parameters.residueThreshold = p.residueThreshold;
    parameters.rangeThreshold = p.rangeThreshold;
    parameters.qualityTemplate = p.qualityTemplate;
    parameters.useQualityThreshold = p.thresholdEnabled;
    parameters.meshDensity = p.meshDensity;
    parameters.projectorCameraDistance = p.projectorCameraDistance;
    parameters.projectorReferenceDistance = p.projectorReferenceDistance;
    parameters.targetWidth = p.targetReferenceWidth;
    parameters.targetHeight = p.targetReferenceHeight;
    parameters.algorithm = p.algorithm;
    parameters.meshFilterAngle = p.meshFilterAngle;
    pitch = p.pitch;

    // A queued connection can only carry argument types known to Qt's meta-type system. addNewMesh
    // needs the three vector types to cross from the processing thread.
    qRegisterMetaType<Vector3f>("Vector3f");
    qRegisterMetaType<Color4f>("Color4f");
    qRegisterMetaType<FaceIndices3u>("FaceIndices3u");
    qRegisterMetaType<std::vector<Vector3f>>("std::vector<Vector3f>");
    qRegisterMetaType<std::vector<Color4f>>("std::vector<Color4f>");
    qRegisterMetaType<std::vector<FaceIndices3u>>("std::vector<FaceIndices3u>");

    connect(this, &qelQcvProjectorDisplay::showProgressBar, this, &qelQcvProjectorDisplay::showProgressBar_s);
    // Emitted on a processing thread; the mesh is made on the GUI thread.
    connect(this, &qelQcvProjectorDisplay::addNewMesh, this, &qelQcvProjectorDisplay::addNewMesh_s,
            Qt::QueuedConnection);
    connect(this, &qelQcvProjectorDisplay::scanProcessed, this, &qelQcvProjectorDisplay::closeProgressBar);
    // Counted on the emitting thread, before the window can show it.
    connect(
        this, &qelQcvProjectorDisplay::updatePattern, this, [this] { ++patternsRequested; },
        Qt::DirectConnection);
    // Connected after the counter above, and Qt calls slots in the order of connection, so a
    // request is counted before it is shown even when both run directly on the GUI thread.
    connect(this, &qelQcvProjectorDisplay::updatePattern, this, &qelQcvProjectorDisplay::showPattern);
}

qelQcvProjectorDisplay::~qelQcvProjectorDisplay()
{
    // The progress dialog was given no parent, so it would not go away together with this window.
    closeProgressBar();
}

QString qelQcvProjectorDisplay::busyMessage()
{
    return "The last scan is still being processed. Try again when it has finished.";
}

// Swaps the pattern set and abandons a running sequence, but refuses while a finished one is being
// processed. Resizing touches the window, so this belongs on the GUI thread.
bool qelQcvProjectorDisplay::setPatterns(const std::vector<cv::Mat>& newPatterns, float newPitch)
{
    {
        std::lock_guard<std::mutex> lock(scanMutex);
        if (processing) {
            postStatus(busyMessage(), 5000);
            return false;
        }
        patterns = newPatterns;
        // One slot for each pattern, because step() writes to capturedFrames by pattern number
        // without a further check.
        capturedFrames.assign(patterns.size(), cv::Mat());
        pitch = newPitch;
        // A sequence of the old patterns cannot go on with the new ones.
        armed = false;
        patternCount = static_cast<int>(patterns.size());
    }
    if (!newPatterns.empty()) {
        setFixedSize(newPatterns.front().cols, newPatterns.front().rows);
        Q_EMIT updatePattern(newPatterns.front());
    }
    return true;
}

float qelQcvProjectorDisplay::getPitch() const
{
    std::lock_guard<std::mutex> lock(scanMutex);
    return pitch;
}

// Arms the sequence and shows the first pattern; the frames given to captureStep do the rest. A
// call while a sequence is already armed starts it again from the first pattern.
bool qelQcvProjectorDisplay::startScan(const qelScanParameters& newParameters)
{
    cv::Mat first;
    {
        std::lock_guard<std::mutex> lock(scanMutex);
        if (processing) {
            postStatus(busyMessage(), 5000);
            return false;
        }
        if (patterns.empty()) {
            postStatus("Couldn't scan! (the projector is not connected.)", 10000);
            return false;
        }
        parameters = newParameters;
        // The very first scan skips three more camera frames than later ones, since step() ignores
        // every count up to zero.
        frameCounter = scansStarted == 0 ? -3 : 0;
        ++scansStarted;
        // The mode is fixed for the whole sequence here, so a call to setReferenceMode during the
        // scan affects only the next one.
        armedReferenceMode = referenceMode;
        armed = true;
        first = patterns.front();
    }
    Q_EMIT updatePattern(first);
    return true;
}

qelScanParameters qelQcvProjectorDisplay::getScanParameters() const
{
    std::lock_guard<std::mutex> lock(scanMutex);
    return parameters;
}

void qelQcvProjectorDisplay::setReferenceMode(bool reference)
{
    std::lock_guard<std::mutex> lock(scanMutex);
    referenceMode = reference;
}

bool qelQcvProjectorDisplay::isReferenceMode() const
{
    std::lock_guard<std::mutex> lock(scanMutex);
    return referenceMode;
}

bool qelQcvProjectorDisplay::isProcessing() const
{
    std::lock_guard<std::mutex> lock(scanMutex);
    return processing;
}

// Reads a flag that releaseProcessor keeps up to date rather than the processor itself, which
// another thread may be changing at this moment.
bool qelQcvProjectorDisplay::hasReferencePhase() const
{
    std::lock_guard<std::mutex> lock(scanMutex);
    return referenceStored;
}

// Copying the vector copies only cv::Mat headers, so the caller shares the pixels with the stored
// images and should clone before altering them.
std::vector<cv::Mat> qelQcvProjectorDisplay::getObjectImages() const
{
    std::lock_guard<std::mutex> lock(objectImagesMutex);
    return lastObjectImages;
}

void qelQcvProjectorDisplay::showPattern(const cv::Mat& image)
{
    imageBox->setImage(image);
    // Painted now, so that a camera that waits for it sees it.
    imageBox->repaint();
    {
        std::lock_guard<std::mutex> lock(shownMutex);
        shownPattern = image;
    }
    // Raised last, after the painting and after shownPattern is set, so the count does not run
    // ahead of what is on the screen.
    ++patternsShown;
}

cv::Mat qelQcvProjectorDisplay::getShownPattern() const
{
    std::lock_guard<std::mutex> lock(shownMutex);
    return shownPattern;
}

// Takes one camera frame. While the window is hidden frames are ignored without being counted, so
// an armed sequence pauses and goes on when the window is shown again.
void qelQcvProjectorDisplay::captureStep(const cv::Mat& frame)
{
    if (!displayed)
        return;
    // patternCount is read here without the lock. If the set is replaced in between, step()
    // compares the count with the real size under the lock and drops the frame.
    switch (patternCount) {
    case 3:
        captureStep3(frame);
        break;
    case 4:
        captureStep4(frame);
        break;
    case 5:
        captureStep5(frame);
        break;
    case 7:
        captureStep7(frame);
        break;
    default:
        break;
    }
}

void qelQcvProjectorDisplay::captureStep3(const cv::Mat& frame)
{
    step(3, frame);
}

void qelQcvProjectorDisplay::captureStep4(const cv::Mat& frame)
{
    step(4, frame);
}

void qelQcvProjectorDisplay::captureStep5(const cv::Mat& frame)
{
    step(5, frame);
}

void qelQcvProjectorDisplay::captureStep7(const cv::Mat& frame)
{
    step(7, frame);
}

// Advances the armed sequence by one camera frame. Two frames out of three are skipped to give the
// projector and camera time to settle on the new pattern; every third is kept and the next pattern
// requested. The call that delivers the last frame also does the whole processing, so it returns
// much later than the others.
void qelQcvProjectorDisplay::step(std::size_t count, const cv::Mat& frame)
{
    const int n = static_cast<int>(count);
    cv::Mat next;
    std::vector<cv::Mat> frames;
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(scanMutex);
        if (!armed || patterns.size() != count)
            return;
        // With 4 patterns, counts 3, 6, 9 and 12 store frames 0 to 3 and ask for patterns 1, 2, 3
        // and then the blank screen. Count 15 brings the texture and ends the sequence. The first
        // scan starts at -3 and so takes 19 calls, later ones 16.
        const int c = frameCounter++;
        if (c <= 0 || c % 3 != 0 || c > 3 * n + 3)
            return;
        const int k = c / 3;
        if (k <= n) {
            // Pattern k, or the blank screen after the last.
            if (k < n)
                next = patterns[k];
            // Only the header is copied: the caller must not overwrite this frame's pixels until
            // the scan has been processed.
            capturedFrames[k - 1] = frame;
        } else {
            // The first pattern returns to the screen once the texture has been taken.
            next = patterns.front();
            armed = false;
            // Nothing else can hold the processor now: it is only claimed while no scan is
            // armed, and a scan is armed only while it is free.
            processing = true;
            // Everything the processing needs is copied under the lock, so a later change to the
            // parameters or the mode cannot reach into it.
            frames = capturedFrames;
            snapshot.reference = armedReferenceMode;
            snapshot.parameters = parameters;
            snapshot.pitch = pitch;
        }
    }
    // Signals leave without the lock, so that no receiver can wait for it.
    Q_EMIT updatePattern(next);
    // The frame captured while the screen was blank is the texture.
    if (!frames.empty())
        process(frames, frame, snapshot);
}

void qelQcvProjectorDisplay::process(const std::vector<cv::Mat>& frames, const cv::Mat& texture,
                                     const Snapshot& snapshot)
{
    // An exception must not get past this point: with the processing flag left set, every later
    // scan and pattern change would be refused. cv::Exception derives from std::exception and is
    // caught here as well.
    try {
        processCaptures(frames, texture, snapshot);
    } catch (const std::exception& error) {
        postStatus(QString("Couldn't scan! (%1)").arg(error.what()), 10000);
    }
    // Released before the signal, so that a receiver of scanProcessed can start the next scan at
    // once. The signal is sent after failures too, and it closes the progress bar.
    releaseProcessor();
    Q_EMIT scanProcessed();
}

void qelQcvProjectorDisplay::releaseProcessor()
{
    // Must be called by the thread that claimed the processor, once it has finished with it. The
    // reference flag is refreshed in the same locked step, so nobody sees a free processor with an
    // outdated flag.
    std::lock_guard<std::mutex> lock(scanMutex);
    referenceStored = phaseProcessor.referencePhase != nullptr;
    processing = false;
}

// Only for the holder of the processing flag, since it writes to the processor without a lock. The
// pitch comes from the snapshot itself because it belongs to the pattern set, not to the scan
// parameters.
void qelQcvProjectorDisplay::applyToProcessor(const Snapshot& snapshot)
{
    const qelScanParameters& s = snapshot.parameters;
    qelPhaseProcessor& p = phaseProcessor;
    p.residueThreshold = s.residueThreshold;
    p.rangeThreshold = s.rangeThreshold;
    p.qualityTemplate = s.qualityTemplate;
    p.thresholdEnabled = s.useQualityThreshold;
    p.meshDensity = s.meshDensity;
    p.pitch = snapshot.pitch;
    p.projectorCameraDistance = s.projectorCameraDistance;
    p.projectorReferenceDistance = s.projectorReferenceDistance;
    p.targetReferenceWidth = s.targetWidth;
    p.targetReferenceHeight = s.targetHeight;
    p.algorithm = s.algorithm;
    p.meshFilterAngle = s.meshFilterAngle;
}

void qelQcvProjectorDisplay::processCaptures(const std::vector<cv::Mat>& frames, const cv::Mat& texture,
                                             const Snapshot& snapshot)
{
    if (frames.empty())
        return;
    if (!areFramesUsable(frames, texture)) {
        postStatus("Couldn't scan! (the camera frames must be 8-bit grey or colour images of one size.)",
                   10000);
        return;
    }
    // The camera sees the projector's rows upside down.
    std::vector<cv::Mat> grey;
    if (frames.front().channels() == 1) {
        for (const cv::Mat& frame : frames)
            grey.push_back(flipped(frame));
    } else {
        // The conversion yields new images, so these can be flipped in place, whereas grey frames
        // go through flipped() to keep the captured ones unchanged.
        grey = qelImageUtil::convertTo(frames, cv::COLOR_BGR2GRAY);
        for (cv::Mat& image : grey)
            cv::flip(image, image, 0);
    }
    applyToProcessor(snapshot);
    const std::string folder = getAppDocumentsPath("images");
    if (snapshot.reference)
        processReference(grey, folder);
    else
        processObject(grey, texture, snapshot.parameters.gaussianKernel, folder);
}

void qelQcvProjectorDisplay::processReference(const std::vector<cv::Mat>& grey, const std::string& folder)
{
    const bool hadReference = phaseProcessor.referencePhase != nullptr;
    phaseProcessor.referenceImages = grey;
    if (!phaseProcessor.computeReferencePhase()) {
        // The images of the stored reference stay beside it.
        postStatus(hadReference
                       ? "Couldn't compute the reference phase! The previous reference phase is kept."
                       : "Couldn't compute the reference phase! Scan the reference plane again.",
                   10000);
        return;
    }
    // An empty folder or a failed first save skips the rest. The phase is already stored by then,
    // so a write failure only adds a note to the message.
    const bool written = !folder.empty() && qelImageUtil::save(grey, folder + "pattern.bmp", 0, "_", {}) &&
                         qelImageUtil::save(phaseProcessor.referencePhase, folder + "unw_ref.bmp", {});
    QString text = "Scanning of reference plane is finished. Now proceed the object scanning...";
    if (!written)
        text += writeFailure(folder);
    postStatus(text, 10000);
}

// Turns the flipped frames into a mesh. The texture is appended to the caller's list as its last
// image, always in three channels, so four patterns give five images.
void qelQcvProjectorDisplay::processObject(std::vector<cv::Mat>& grey, const cv::Mat& texture,
                                           int gaussianKernel, const std::string& folder)
{
    CvMat** reference = phaseProcessor.referencePhase;
    if (!reference) {
        postStatus("Couldn't scan! (scan the reference plane first.)", 10000);
        return;
    }
    // The object phase is measured against the reference pixel by pixel, so both must have the
    // same rows and columns.
    if (grey.front().rows != (*reference)->rows || grey.front().cols != (*reference)->cols) {
        postStatus("Couldn't scan! (size of reference and object images must be same.)", 10000);
        return;
    }
    if (texture.channels() == 1) {
        cv::Mat colour;
        cv::cvtColor(texture, colour, cv::COLOR_GRAY2BGR);
        cv::flip(colour, colour, 0);
        grey.push_back(colour);
    } else {
        grey.push_back(flipped(texture));
    }
    {
        std::lock_guard<std::mutex> lock(objectImagesMutex);
        lastObjectImages = grey;
    }
    // Blurred copies: the files keep what the camera saw.
    std::vector<cv::Mat> objectImages = grey;
    // Only odd kernels from 3 up blur: 3, 5 or 7 do, while 0, 1, 2 and 4 leave the images as they
    // are.
    if (gaussianKernel > 2 && gaussianKernel % 2 == 1) {
        for (cv::Mat& image : objectImages) {
            // Copied images share their pixels; without the clone the blur would also change grey
            // and lastObjectImages.
            image = image.clone();
            qelImageUtil::gaussianSmoothing(image, gaussianKernel);
        }
    }
    phaseProcessor.objectImages = objectImages;
    Q_EMIT showProgressBar();
    // A failed computation drops the previous object maps, so no earlier scan is taken for this one.
    if (!phaseProcessor.computeObjectPhase()) {
        postStatus("Couldn't scan! (the phase of the object couldn't be computed.)", 10000);
        return;
    }
    phaseProcessor.computeMesh();
    // The queued connection copies the lists, so the processor may be reused before the mesh is
    // built. Empty lists are sent as well, and addNewMesh_s drops them.
    Q_EMIT addNewMesh(phaseProcessor.vertices, phaseProcessor.colours, phaseProcessor.faces);

    // The number of patterns without the texture: five images give 4.
    const int n = static_cast<int>(grey.size()) - 1;
    const bool written = !folder.empty() && qelImageUtil::save(grey, folder + "pattern.bmp", n, "_", {}) &&
                         qelImageUtil::save(phaseProcessor.objectPhase, folder + "unw_obj.bmp", {});
    const bool empty = phaseProcessor.vertices.empty() || phaseProcessor.faces.empty();
    QString text = empty ? "Couldn't scan! (no surface was found: check the object, its lighting and the "
                           "noise removal.)"
                         : "Object scanning has completed!";
    if (!written)
        text += writeFailure(folder);
    postStatus(text, empty || !written ? 10000 : 8000);
}

// Computes the reference phase from image files instead of a scan, on the calling thread. It
// claims the processor just as step() does. The result tells only whether the phase was computed;
// when just the map could not be written it is still true and unwrittenMap, if given, receives the
// path.
bool qelQcvProjectorDisplay::computeReferencePhase(const std::string& firstImagePath, const cv::Rect& roi,
                                                   std::string* unwrittenMap)
{
    int n = 0;
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(scanMutex);
        if (patterns.empty() || firstImagePath.empty())
            return false;
        // An armed scan is refused too, because step() claims the processor at its end without
        // testing whether it is free.
        if (processing || armed) {
            postStatus(processing
                           ? busyMessage()
                           : QString("A scan is running. Compute the reference phase when it has finished."),
                       5000);
            return false;
        }
        processing = true;
        n = static_cast<int>(patterns.size());
        snapshot.parameters = parameters;
        snapshot.pitch = pitch;
    }
    bool result = false;
    try {
        applyToProcessor(snapshot);
        std::vector<cv::Mat> images = qelImageUtil::import(firstImagePath, n, 0, cv::IMREAD_GRAYSCALE);
        // Fewer or more images than patterns cannot be used. When none at all were read, the false
        // result is the only sign.
        if (static_cast<int>(images.size()) != n) {
            if (!images.empty())
                postStatus(QString("Couldn't compute the reference phase! (%1 of the %2 pattern images were "
                                   "read.)")
                               .arg(images.size())
                               .arg(n),
                           10000);
        } else {
            const cv::Mat& first = images.front();
            // Crops only to a region that is smaller than the image in both directions, more than
            // 10 pixels each way and wholly inside. On a 640x480 image, 320x240 at (100, 100) is
            // cut out; at (400, 100) the overlap is only 240 wide, so the whole images are used
            // instead.
            if (roi.width < first.cols && roi.height < first.rows && roi.width > 10 && roi.height > 10 &&
                (roi & cv::Rect(0, 0, first.cols, first.rows)) == roi) {
                for (cv::Mat& image : images)
                    image = image(roi).clone();
            }
            const bool hadReference = phaseProcessor.referencePhase != nullptr;
            phaseProcessor.referenceImages = images;
            if (!phaseProcessor.computeReferencePhase()) {
                postStatus(hadReference
                               ? "Couldn't compute the reference phase! The previous reference phase is kept."
                               : "Couldn't compute the reference phase!",
                           10000);
            } else {
                // The phase is what was asked for; the map beside the images only shows it.
                result = true;
                const std::string map = qelStringUtil::changeFileName(firstImagePath, "unw_ref.bmp");
                if (!qelImageUtil::save(phaseProcessor.referencePhase, map, {}) && unwrittenMap)
                    *unwrittenMap = map;
            }
        }
    } catch (const std::exception& error) {
        postStatus(QString("Couldn't compute the reference phase! (%1)").arg(error.what()), 10000);
    }
    // Reached after success, failure and a caught exception alike, so the claim made above is
    // given back in each case.
    releaseProcessor();
    return result;
}

void qelQcvProjectorDisplay::addNewMesh_s(const std::vector<Vector3f>& vertices,
                                          const std::vector<Color4f>& colours,
                                          const std::vector<FaceIndices3u>& faces)
{
    // A scan that found no surface adds nothing; processObject has its own message for that.
    if (vertices.empty() || faces.empty())
        return;
    qelAppShell* shell = qelAppShell::getInstance();
    auto* view = shell ? qobject_cast<qelQGLWidget*>(shell->getActiveViewWidget()) : nullptr;
    // createBuffers below needs a usable GL context, so without a 3D view that can provide one the
    // scanned mesh is dropped.
    if (!view || !view->prepareGL())
        return;
    qelMeshList& list = *view->getMainDoc()->getMeshes();
    auto* mesh = new qelMesh(static_cast<unsigned int>(list.getHieghestId() + 1), "Scanned Path");
    mesh->getVertexData()->vertices = vertices;
    mesh->getVertexData()->colors = colours;
    mesh->getFaceData()->triangles = faces;
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    // Without colours the mesh falls back to its material instead of reading an empty colour list.
    mesh->getMaterial()->setPerVertexColor(!colours.empty());
    mesh->setAttributesEnabled(true);
    // Neither side is culled, so the scanned surface, which is not closed, can be seen from behind
    // as well.
    mesh->getGLProperty().setBackFaceCullingEnabled(false);
    mesh->getGLProperty().setFrontFaceCullingEnabled(false);
    mesh->createBuffers();
    mesh->setEnabled(true);
    list.add(mesh);

    // Slides in from twice the scene's diagonal.
    mesh->getAnimation().setFlyIn(2.0 * list.getBBox().getDiagonalLength());

    view->updateCameraView();
    shell->refreshProjectTree(2);
    view->update();
}

void qelQcvProjectorDisplay::showProgressBar_s()
{
    if (patternCount == 0)
        return;
    // Closes the bar of an earlier scan first, so that two are not left open at once.
    closeProgressBar();
    auto* dialog = new ScanProgressDialog("Scan", 11);
    dialog->setModal(false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(400, 100);
    dialog->setCancelButton(nullptr);
    dialog->setLabelText("Scanning operation in progress...");
    dialog->show();
    progressDialog = dialog;
}

void qelQcvProjectorDisplay::closeProgressBar()
{
    if (progressDialog)
        progressDialog->close();
}

// Closing hides the window, and hideEvent then stops the captures; the patterns stay loaded.
void qelQcvProjectorDisplay::close_cb()
{
    if (qelAppShell* shell = qelAppShell::getInstance())
        shell->setProjectorStatus("Not Connected");
    close();
}

void qelQcvProjectorDisplay::showEvent(QShowEvent* event)
{
    qelQDialog::showEvent(event);
    // Set only here, so frames that arrive before the window is shown do not advance a scan.
    displayed = true;
}

void qelQcvProjectorDisplay::hideEvent(QHideEvent* event)
{
    // Cleared before the base class handles the event, so captures stop first. The sequence itself
    // stays armed.
    displayed = false;
    qelQDialog::hideEvent(event);
}

}  // namespace QVD
