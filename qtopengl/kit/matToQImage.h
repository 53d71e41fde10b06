#pragma once
#include <QImage>

#include <opencv2/core/mat.hpp>

namespace QVD {

// The image boxes' and printing's conversion of an OpenCV image, by type:
//   CV_8UC1   grey, Indexed8 on the image's own pixels (valid while the image lives
//             unchanged: callers turn it into a pixmap at once);
//   CV_8UC3   BGR, CV_8UC4 BGRA, CV_16UC3 BGR (high bytes): colour copies;
//   CV_16UC1  a raw Bayer frame (high bytes), demosaiced into a colour copy;
//   CV_32FC1  grey, scaled from its smallest to its largest finite value to 0..255 (a flat
//             image is black, non-finite pixels are black), as a copy.
// Any other type gives a warning and a null image.
QImage matToQImage(const cv::Mat& image);

}  // namespace QVD
