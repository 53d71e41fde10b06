#pragma once
// Exact comparison of OpenCV images.
#include <opencv2/core.hpp>

namespace qeltest {

// Same size, same type and the same value in every channel of every pixel.
inline bool sameImage(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0.0);
}

}  // namespace qeltest
