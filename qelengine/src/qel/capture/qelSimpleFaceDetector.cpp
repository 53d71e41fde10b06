/*
 * Shrinks a due frame to a grey working image, then searches either all of it or only the region
 * around the last face; the stored rectangles are in that image's coordinates. A hit ends in
 * update(), which derives from the tracked face the template, the search region and the centre
 * that later steps use. When the classifier misses inside the region, the template is matched
 * there instead, and once that has lasted too long restart() brings back the whole-image search.
 */
#include "qel/capture/qelSimpleFaceDetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>

namespace QVD {

namespace {

using Clock = std::chrono::steady_clock;
// Dividing as doubles keeps fractions of a second; a nanosecond clock gives 1000000000.
const double kTicksPerSecond = double(Clock::period::den) / double(Clock::period::num);

std::int64_t now()
{
    return Clock::now().time_since_epoch().count();
}

// The smallest by area; the first of equal ones.
cv::Rect smallest(const std::vector<cv::Rect>& rects)
{
    return *std::min_element(rects.begin(), rects.end(),
                             [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
}

// The rectangle grown by half its size on every side, cut at the image's border.
cv::Rect doubled(const cv::Rect& r, const cv::Size& image)
{
    // In a 320 wide image, x = 10 and width = 80 give x0 = -30, so x becomes 0 and the width 160 -
    // 30 = 130. The right edge stays at 130, where the uncut rectangle would end.
    const int x0 = r.x - r.width / 2;
    const int y0 = r.y - r.height / 2;
    cv::Rect out;
    out.x = std::max(x0, 0);
    out.y = std::max(y0, 0);
    out.width = image.width < 2 * r.width + x0 ? image.width - out.x : 2 * r.width + std::min(x0, 0);
    out.height = image.height < 2 * r.height + y0 ? image.height - out.y : 2 * r.height + std::min(y0, 0);
    return out;
}

// The intersection with the image equals the rectangle only when no part of it sticks out.
bool inside(const cv::Rect& r, const cv::Size& image)
{
    return r.area() > 0 && (r & cv::Rect(cv::Point(), image)) == r;
}

}  // namespace

bool qelSimpleFaceDetector::loadCascade(const std::string& file)
{
    // The name is kept even when loading fails. The restart drops a face that was followed with
    // the previous cascade.
    m_cascadeFile = file;
    restart();
    try {
        if (m_classifier.load(file))
            return true;
    } catch (const cv::Exception&) {
        // A malformed file: the classifier stays unusable, as for a missing one.
    }
    // An empty classifier makes hasCascade() false and detectionStep() return early.
    m_classifier = cv::CascadeClassifier();
    return false;
}

int qelSimpleFaceDetector::detect(const cv::Mat& frame, int interval)
{
    // After a step the counter is 1, so steps come every interval + 1 calls: with interval 2, two
    // calls count up to 3 and the third runs the next step.
    if (m_frameCounter > interval) {
        detectionStep(frame);
        m_frameCounter = 1;
        return 1;
    }
    return ++m_frameCounter;
}

void qelSimpleFaceDetector::detectionStep(const cv::Mat& frame)
{
    if (frame.empty() || m_classifier.empty())
        return;
    m_scale = std::min(frame.cols, m_workingWidth) / double(frame.cols);
    const cv::Size size(int(frame.cols * m_scale), int(frame.rows * m_scale));
    // Only a reduction to half or less is worked on: with a working width of 320, a 640x480 frame
    // becomes 320x240 and passes, while a 600 wide one stops here because 320 > 300.
    if (size.width > frame.cols / 2 || size.height > frame.rows / 2)
        return;

    // The classifier works on grey anyway; matching on grey keeps the template comparable
    // whatever colour layout the frames come in.
    cv::Mat work;
    cv::resize(frame, work, size, 0, 0, cv::INTER_LINEAR);
    if (work.channels() == 3)
        cv::cvtColor(work, work, cv::COLOR_BGR2GRAY);
    else if (work.channels() == 4)
        cv::cvtColor(work, work, cv::COLOR_BGRA2GRAY);
    else if (work.channels() != 1)
        return;

    // A face kept from frames of another size cannot be followed in this one.
    if (m_faceFound && !inside(m_faceRegion, work.size()))
        restart();

    if (!m_faceFound)
        searchWholeImage(work);
    else
        searchAroundFace(work);
}

void qelSimpleFaceDetector::searchWholeImage(const cv::Mat& work)
{
    m_detections.clear();
    const int rows = work.rows;
    // The face size follows the image height: 240 rows allow faces from 48 to 160 pixels.
    m_classifier.detectMultiScale(work, m_detections, 1.1, 3, 0, cv::Size(rows / 5, rows / 5),
                                  cv::Size(rows * 2 / 3, rows * 2 / 3));
    if (m_detections.empty())
        return;
    m_faceFound = true;
    m_trackedFace = smallest(m_detections);
    update(work);
}

void qelSimpleFaceDetector::searchAroundFace(const cv::Mat& work)
{
    m_detections.clear();
    const int w = m_trackedFace.width, h = m_trackedFace.height;
    m_classifier.detectMultiScale(work(m_faceRegion), m_detections, 1.1, 3, 0,
                                  cv::Size(w * 8 / 10, h * 8 / 10), cv::Size(w * 12 / 10, w * 12 / 10));
    if (m_detections.empty()) {
        m_templateMatchingRunning = true;
        // Only the first miss in a row sets the start, so the time limit covers the whole run of
        // misses.
        if (m_matchingStart == 0)
            m_matchingStart = now();
        matchTemplate(work);
        return;
    }
    m_templateMatchingRunning = false;
    m_matchingStart = m_matchingNow = 0;
    // Detections are relative to the region, so its corner is added to return to working image
    // coordinates.
    m_trackedFace = smallest(m_detections) + m_faceRegion.tl();
    update(work);
}

void qelSimpleFaceDetector::matchTemplate(const cv::Mat& work)
{
    m_matchingNow = now();
    if ((m_matchingNow - m_matchingStart) / kTicksPerSecond > m_longestTemplateMatching)
        restart();  // the next detection step searches the whole image; this one goes on

    const cv::Mat region = work(m_faceRegion);
    // Matching needs a template that fits inside the region.
    if (m_faceTemplate.empty() || m_faceTemplate.cols > region.cols || m_faceTemplate.rows > region.rows) {
        restart();
        return;
    }
    cv::matchTemplate(region, m_faceTemplate, m_matchingResult, cv::TM_SQDIFF_NORMED);
    cv::normalize(m_matchingResult, m_matchingResult, 0, 1, cv::NORM_MINMAX);
    cv::Point best;
    // With squared differences the lowest value is the best match.
    cv::minMaxLoc(m_matchingResult, nullptr, nullptr, &best, nullptr);
    // The template is the middle half of the face, so doubling restores the full size: a 40x40
    // match at (120, 80) becomes 80x80 at (100, 60).
    m_trackedFace = doubled(cv::Rect(best + m_faceRegion.tl(), m_faceTemplate.size()), work.size());
    update(work);
}

void qelSimpleFaceDetector::update(const cv::Mat& work)
{
    const cv::Rect& f = m_trackedFace;
    // The clone is a separate copy; a plain view would keep the whole working image in memory.
    m_faceTemplate = work(cv::Rect(f.x + f.width / 4, f.y + f.height / 4, f.width / 2, f.height / 2)).clone();
    m_faceRegion = doubled(f, work.size());
    m_facePosition = cv::Point(f.x + f.width / 2, f.y + f.height / 2);
}

// The last face, position and template stay as they were, so the getters still return them.
void qelSimpleFaceDetector::restart()
{
    m_faceFound = false;
    m_templateMatchingRunning = false;
    m_matchingStart = m_matchingNow = 0;
}

}  // namespace QVD
