#pragma once
#include "qelQCVBasicImageBox.h"
#include "qelQDialog.h"

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "qel/scan/qelPhaseProcessor.h"

#include <QMetaType>
#include <QPointer>

#include <opencv2/core.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class QProgressDialog;

// The scan result travels to the GUI thread in queued signals.
Q_DECLARE_METATYPE(QVD::Vector3f)
Q_DECLARE_METATYPE(QVD::Color4f)
Q_DECLARE_METATYPE(QVD::FaceIndices3u)

namespace QVD {

class qelQCVImageBox;

// What the 3D-scan command sets before every scan. The pitch comes from the projector
// connection; depth scale, depth model and the drop switch keep the processor's values.
struct qelScanParameters
{
    float residueThreshold = 0.0f;
    float rangeThreshold = 0.0f;
    int qualityTemplate = 0;
    int useQualityThreshold = 0;
    // Sampling step in pixels of vertices and faces.
    int meshDensity = 0;
    float projectorCameraDistance = 0.0f;     // D
    float projectorReferenceDistance = 0.0f;  // L
    float targetWidth = 0.0f;                 // W
    float targetHeight = 0.0f;                // H
    // 0 quality guided, 1 least squares.
    int algorithm = 0;
    float meshFilterAngle = 0.0f;
    // Gaussian blur of the object frames; odd sizes from 3 on blur.
    int gaussianKernel = 1;
};

// The window the projector shows full screen, and the sequencer that turns camera frames into
// one scan: each pattern is held for three frames and the third is kept; after the last
// pattern the screen goes blank and three frames later the kept frames become either the
// reference phase of the reference plane or, against it, the depth of an object, whose
// vertices, colours and triangles go to the GUI thread through addNewMesh.
//
// Threads: the step handlers run on the cameras' processing threads, everything else on the
// GUI thread. One mutex guards the sequencing state and is only held briefly. While a scan is
// processed the phase processor belongs to the processing thread alone; GUI commands that need
// it are refused with a status message instead of waiting.
class qelQcvProjectorDisplay : public qelQDialog
{
    Q_OBJECT

public:
    qelQcvProjectorDisplay();
    ~qelQcvProjectorDisplay() override;

    // The projector connection: 3, 4, 5 or 7 8-bit patterns of one size, index 0 first. Empties
    // the kept frames, fixes the display to the patterns' size and shows the first one. False,
    // with a status message, while a scan is processed.
    bool setPatterns(const std::vector<cv::Mat>& patterns, float pitch);
    // Any thread. 0 before the projector is connected.
    int getPatternCount() const { return patternCount; }
    float getPitch() const;

    // The 3D-scan command: takes the settings, shows the first pattern, latches the reference
    // mode and arms the sequence. The first scan of a display waits three frames more for the
    // camera to settle. Restarts a running sequence; refused, with a status message, while a
    // scan is processed or without patterns.
    bool startScan(const qelScanParameters& parameters);
    qelScanParameters getScanParameters() const;
    // The reference-plane check box; a running scan keeps the mode it was started with.
    void setReferenceMode(bool reference);
    bool isReferenceMode() const;
    bool isProcessing() const;
    // Whether an object can be scanned: a reference phase is stored.
    bool hasReferencePhase() const;

    // The processing thread's hook, any thread: while the display is shown, advances the
    // sequence by one frame with the step handler of the pattern count. The display keeps the
    // frame without copying it, so the caller hands over a copy of its own.
    void captureStep(const cv::Mat& frame);
    // The step handlers for 3, 4, 5 and 7 patterns; a frame for another count is ignored.
    void captureStep3(const cv::Mat& frame);
    void captureStep4(const cv::Mat& frame);
    void captureStep5(const cv::Mat& frame);
    void captureStep7(const cv::Mat& frame);
    // Any thread: the flag that showing and hiding the display set.
    bool isDisplayed() const { return displayed; }

    // Any thread. Every updatePattern counts as requested when it is emitted and as shown once
    // the window has painted it; while the two agree, the projector shows getShownPattern()
    // (empty for the blank screen), so a camera frame taken then sees that image.
    int getPatternsRequested() const { return patternsRequested; }
    int getPatternsShown() const { return patternsShown; }
    cv::Mat getShownPattern() const;

    // The reference phase from pattern images saved by an earlier reference scan: the file
    // names the first image (".../pattern_0.bmp"); a region of interest larger than 10 x 10
    // inside the images crops them. Writes "unw_ref.bmp" beside them; when that fails the
    // phase is kept all the same and `unwrittenMap` receives the file's path. False, with a
    // status message when something was tried, when there are no patterns, not all images
    // could be read or the phase cannot be computed (the stored reference stays).
    bool computeReferencePhase(const std::string& firstImagePath, const cv::Rect& roi,
                               std::string* unwrittenMap = nullptr);

    // Any thread: the images of the last object scan, its grey flipped pattern frames followed
    // by its texture frame, as the camera saw them; none before an object scan.
    std::vector<cv::Mat> getObjectImages() const;

    // The refusal shown while a scan is processed.
    static QString busyMessage();

Q_SIGNALS:
    void updatePattern(const cv::Mat& image);
    void addNewMesh(const std::vector<Vector3f>& vertices, const std::vector<Color4f>& colours,
                    const std::vector<FaceIndices3u>& faces);
    void showProgressBar();
    // Every processed sequence ends with this, whatever its outcome.
    void scanProcessed();

public Q_SLOTS:
    void showProgressBar_s();
    // A finished scan becomes the mesh "Scanned Path" of the active 3D view, flying in from
    // beyond the scene; nothing without vertices, triangles or a view.
    void addNewMesh_s(const std::vector<Vector3f>& vertices, const std::vector<Color4f>& colours,
                      const std::vector<FaceIndices3u>& faces);
    void close_cb() override;

private Q_SLOTS:
    void showPattern(const cv::Mat& image);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What a sequence is processed with, copied when it ends.
    struct Snapshot
    {
        bool reference = true;
        qelScanParameters parameters;
        float pitch = 0.0f;
    };

    void step(std::size_t count, const cv::Mat& frame);
    void process(const std::vector<cv::Mat>& frames, const cv::Mat& texture, const Snapshot& snapshot);
    void processCaptures(const std::vector<cv::Mat>& frames, const cv::Mat& texture,
                         const Snapshot& snapshot);
    void processReference(const std::vector<cv::Mat>& grey, const std::string& folder);
    void processObject(std::vector<cv::Mat>& grey, const cv::Mat& texture, int gaussianKernel,
                       const std::string& folder);
    void applyToProcessor(const Snapshot& snapshot);
    void releaseProcessor();
    void closeProgressBar();

    qelQCVImageBox* imageBox;

    mutable std::mutex scanMutex;
    // Guarded by scanMutex.
    std::vector<cv::Mat> patterns;
    std::vector<cv::Mat> capturedFrames;
    qelScanParameters parameters;
    float pitch;
    int frameCounter = 0;
    bool armed = false;
    bool referenceMode = true;
    bool armedReferenceMode = true;
    int scansStarted = 0;
    // The phase processor belongs to a thread that processes a scan or a saved reference.
    bool processing = false;
    // The processor holds a reference phase; updated when it is released.
    bool referenceStored = false;

    // Touched only by the thread that set `processing`.
    qelPhaseProcessor phaseProcessor;

    std::atomic<int> patternCount{0};
    std::atomic<bool> displayed{false};
    std::atomic<int> patternsRequested{0};
    std::atomic<int> patternsShown{0};
    mutable std::mutex objectImagesMutex;
    std::vector<cv::Mat> lastObjectImages;
    mutable std::mutex shownMutex;
    cv::Mat shownPattern;
    QPointer<QProgressDialog> progressDialog;
};

}  // namespace QVD
