#pragma once
// Per-frame image processing of a camera: geometry, face tracking, smoothing, tone and
// colour filters, stylising filters, effects and colour conversion, each step switched on by
// one setting and doing nothing at its default.
#include "qel/capture/qelSimpleFaceDetector.h"

#include <opencv2/core/mat.hpp>

#include <mutex>

namespace QVD {

class qelImageProcessing
{
public:
    // The number after each setting is the place of its step in process().
    struct Settings
    {
        int smoothingKernel = 0;             // 5: odd sizes above 2
        int smoothingType = 0;               // 5: 0 Gaussian, 1 box, 2 median, 3 bilateral, 4 non-local means
        int sharpenSigma = 0;                // 8
        int edgePreservingStrength = 0;      // 6
        int detailStrength = 0;              // 9
        int pencilSketchStrength = 0;        // 10
        int stylisationStrength = 0;         // 11
        int brightness = 0;                  // 12: percent
        int gain = 0;                        // 13
        int contrast = 0;                    // 14
        int saturation = 0;                  // 15
        int vibrance = 0;                    // 16
        int hueShift = 0;                    // 17
        unsigned int gamma = 0;              // 19
        int exposure = 0;                    // 18
        int sepia = 0;                       // 20: percent
        int clipToExtremes = 0;              // 21: percent
        int dotMosaicCell = 0;               // 24: pixels, above 5
        bool emboss = false;                 // 23
        double rotationAngle = 0.0;          // 3: degrees
        bool invert = false;                 // 22
        int resize = 100;                    // 1: percent
        int flipMode = 0;                    // 2: 1 top to bottom, 2 mirror, 3 both
        bool grayscale = false;              // 26
        int colorConversionCode = -1;        // 25: an OpenCV colour conversion code, -1 none
        int thresholdLevel = 0;              // 27
        double equalisationClipLimit = 0.0;  // 7
        bool faceTracking = false;           // 4 and 28
    };

    qelImageProcessing() = default;
    virtual ~qelImageProcessing() = default;

    // Runs the steps on the frame in place; the frame may change size, type and channel
    // count. Every frame sees one consistent set of settings.
    virtual void process(cv::Mat& frame);

    // Setters and getters wait for a frame in progress.
    void setSmoothingType(int type);
    void setSmoothingKernel(int size);
    void setFlipMode(int mode);
    void setGrayscale(bool on);
    Settings getSettings() const;
    void setSettings(const Settings& settings);

    // The face detector runs only with a cascade loaded.
    bool loadFaceCascade(const std::string& file);
    // Read on the processing thread, or while no frame is processed.
    const qelSimpleFaceDetector& getFaceDetector() const { return m_faceDetector; }

private:
    Settings m_settings;
    qelSimpleFaceDetector m_faceDetector;
    mutable std::mutex m_mutex;
};

}  // namespace QVD
