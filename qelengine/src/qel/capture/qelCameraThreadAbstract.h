#pragma once
// What a capture thread needs of a device.
#include <opencv2/core/mat.hpp>

namespace QVD {

class qelCameraThreadAbstract
{
public:
    virtual ~qelCameraThreadAbstract() = default;

    virtual bool open(int deviceIndex) = 0;
    // Opens what the object was made for.
    virtual bool connect() = 0;
    virtual bool isOpened() = 0;
    // True when an open device was closed, false when it was not open.
    virtual bool close() = 0;
    // The next frame of the frame buffer, cropped to the region of interest.
    virtual cv::Mat getFrame() = 0;
    // One frame from the device.
    virtual bool grab(cv::Mat& image) = 0;
};

}  // namespace QVD
