/*
 * Makes synthetic pictures for capture tests: numbered gradient frames that can be written to a
 * video and looked up again by exact content, and drawn faces on a plain background. The frame
 * helpers work as a chain, makeFrame to writeVideo to findFrame, while faceScene builds on
 * drawFace.
 */
#include "support/CaptureTestMedia.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace captest {

// The casts keep each sum modulo 256, so x = 10 in frame 10 gives 30 + 290 = 320, stored as 64.
// The index multipliers are odd, so frames whose indices are less than 256 apart differ.
cv::Mat makeFrame(int index, cv::Size size)
{
    cv::Mat frame(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            frame.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>(x * 3 + index * 29), static_cast<uchar>(y * 5 + index * 53),
                          static_cast<uchar>(x + y + index * 97));
    return frame;
}

// Needs at least one frame, since the first sets the video's size.
bool writeVideo(const std::string& path, const std::vector<cv::Mat>& frames, double fps)
{
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('F', 'F', 'V', '1'), fps,
                           frames.front().size(), true);
    if (!writer.isOpened()) {
        ADD_FAILURE() << "cannot write " << path;
        return false;
    }
    for (const cv::Mat& frame : frames)
        writer.write(frame);
    // Closes the file before returning, so that the caller can open it at once.
    writer.release();
    return true;
}

// Size and type are compared first because cv::norm throws on a mismatch. Among equal frames the
// lowest index is returned.
int findFrame(const cv::Mat& frame, const std::vector<cv::Mat>& frames)
{
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frame.size() == frames[i].size() && frame.type() == frames[i].type() &&
            cv::norm(frame, frames[i], cv::NORM_INF) == 0)
            return static_cast<int>(i);
    return -1;
}

void drawFace(cv::Mat& image, cv::Point c, int s)
{
    // Offsets and half-axes are fractions of s, truncated to whole pixels: with s = 50 the eyes
    // lie at (-16, -7) and (16, -7) from c. Later shapes paint over earlier ones, so the order of
    // drawing matters.
    auto at = [&](double dx, double dy) { return c + cv::Point(int(dx * s), int(dy * s)); };
    auto axes = [&](double w, double h) { return cv::Size(int(w * s), int(h * s)); };
    cv::ellipse(image, c, axes(0.75, 1.0), 0, 0, 360, cv::Scalar(150, 180, 220), cv::FILLED, cv::LINE_AA);
    cv::ellipse(image, at(0, -0.55), axes(0.8, 0.5), 0, 180, 360, cv::Scalar(30, 40, 50), cv::FILLED,
                cv::LINE_AA);
    for (int side : {-1, 1}) {
        const cv::Point eye = at(side * 0.33, -0.15);
        cv::ellipse(image, eye - cv::Point(0, int(0.16 * s)), axes(0.2, 0.05), 0, 180, 360,
                    cv::Scalar(40, 50, 60), cv::FILLED, cv::LINE_AA);
        cv::ellipse(image, eye, axes(0.16, 0.08), 0, 0, 360, cv::Scalar(240, 240, 240), cv::FILLED,
                    cv::LINE_AA);
        cv::circle(image, eye, int(0.07 * s), cv::Scalar(30, 20, 20), cv::FILLED, cv::LINE_AA);
    }
    cv::ellipse(image, at(0, 0.1), axes(0.08, 0.2), 0, 0, 360, cv::Scalar(120, 150, 190), cv::FILLED,
                cv::LINE_AA);
    cv::ellipse(image, at(0, 0.5), axes(0.3, 0.08), 0, 0, 360, cv::Scalar(60, 60, 150), cv::FILLED,
                cv::LINE_AA);
}

cv::Mat faceScene(cv::Size size, const std::vector<std::pair<cv::Point, int>>& faces)
{
    cv::Mat image(size, CV_8UC3, cv::Scalar(90, 110, 100));
    // The largest face sets the blur for the whole image, sigma 3 for a size of 100. Without a
    // face there is no sigma to derive the kernel from, so the blur is skipped.
    int largest = 0;
    for (const auto& face : faces) {
        drawFace(image, face.first, face.second);
        largest = std::max(largest, face.second);
    }
    // Soft edges, as a camera gives them.
    if (largest > 0)
        cv::GaussianBlur(image, image, cv::Size(0, 0), largest * 0.03);
    return image;
}

}  // namespace captest
