#pragma once
// Finds one face in a stream of frames with a cascade classifier and follows it: the
// classifier searches around the last face, and when it loses the face, template matching
// carries on for a limited time before a whole-image search starts again.
#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace QVD {

class qelSimpleFaceDetector
{
public:
    qelSimpleFaceDetector() = default;
    virtual ~qelSimpleFaceDetector() = default;

    // False when the file holds no usable cascade; detection then does nothing.
    bool loadCascade(const std::string& file);
    bool hasCascade() const { return !m_classifier.empty(); }
    const std::string& getCascadeFile() const { return m_cascadeFile; }

    // Runs a detection step on the frame when more than `interval` frames have passed since
    // the last one and returns 1; otherwise counts the frame and returns the count.
    virtual int detect(const cv::Mat& frame, int interval);

    // In the working image, whose width is the frame's times getScale().
    const cv::Rect& getTrackedFace() const { return m_trackedFace; }
    const cv::Point& getFacePosition() const { return m_facePosition; }
    double getScale() const { return m_scale; }
    bool isFaceFound() const { return m_faceFound; }
    bool isTemplateMatchingRunning() const { return m_templateMatchingRunning; }

    // Seconds of template matching without a classifier hit before the search starts over.
    double getLongestTemplateMatching() const { return m_longestTemplateMatching; }
    void setLongestTemplateMatching(double seconds) { m_longestTemplateMatching = seconds; }
    int getWorkingWidth() const { return m_workingWidth; }

private:
    void detectionStep(const cv::Mat& frame);
    void searchWholeImage(const cv::Mat& work);
    void searchAroundFace(const cv::Mat& work);
    void matchTemplate(const cv::Mat& work);
    void update(const cv::Mat& work);
    void restart();

    std::string m_cascadeFile;
    cv::CascadeClassifier m_classifier;
    std::vector<cv::Rect> m_detections;
    cv::Rect m_trackedFace;
    cv::Rect m_faceRegion;
    cv::Mat m_faceTemplate;
    cv::Mat m_matchingResult;
    bool m_templateMatchingRunning = false;
    std::int64_t m_matchingStart = 0;
    std::int64_t m_matchingNow = 0;
    bool m_faceFound = false;
    double m_scale = 1.0;
    int m_workingWidth = 320;
    cv::Point m_facePosition;
    double m_longestTemplateMatching = 3.0;
    int m_frameCounter = 0;
};

}  // namespace QVD
