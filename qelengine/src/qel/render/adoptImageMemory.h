#pragma once
#include <functional>

#include <opencv2/core.hpp>

namespace QVD {

// An image over pixels in memory that OpenCV did not allocate (a decoder's
// own buffer, a mapped file), which it keeps, like any image, until its last
// copy goes, and then gives back with `release`: the pixels are used where
// they are rather than copied.
cv::Mat adoptImageMemory(int rows, int columns, int type, void* pixels, std::function<void()> release);

}  // namespace QVD
