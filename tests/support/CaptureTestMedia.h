#pragma once
// Frames and video files that stand in for a camera in the capture tests.
#include <opencv2/core.hpp>

#include <string>
#include <utility>
#include <vector>

namespace captest {

// A distinct 8-bit BGR frame for every index.
cv::Mat makeFrame(int index, cv::Size size = cv::Size(64, 48));

// Writes the frames losslessly (FFV1; the extension picks the container). Fails the current
// test and returns false when the file cannot be written.
bool writeVideo(const std::string& path, const std::vector<cv::Mat>& frames, double fps);

// Index of the frame among the given ones that equals it exactly, or -1.
int findFrame(const cv::Mat& frame, const std::vector<cv::Mat>& frames);

// A drawn frontal face (skin oval, hair, brows, eyes, nose, mouth) of radius `size` that
// the stock frontal-face Haar cascades detect.
void drawFace(cv::Mat& image, cv::Point centre, int size);
cv::Mat faceScene(cv::Size size, const std::vector<std::pair<cv::Point, int>>& faces);

}  // namespace captest
