#pragma once
// Capture thread of a machine-vision camera: opens the camera by its index in the SDK's
// device list, sets its frame size centred on the sensor and the feature defaults, and turns
// each SDK frame into an image.
#include "qel/capture/qelCameraThread.h"
#include "qel/capture/qelMvCamera.h"

#include <memory>

namespace QVD {

class qelCameraThreadMv : public qelCameraThread
{
public:
    // A size of -1 leaves the camera's own size; a larger one than the sensor is cut to it.
    qelCameraThreadMv(int deviceId, int width, int height, qelFrameBuffer* frameBuffer = nullptr);
    // Stops the loop's next iteration and closes the camera; joins nothing.
    ~qelCameraThreadMv() override;

    // Enumerates (printing the device names), opens the device at the index, sets and reads
    // back the frame size, centres it and starts grabbing.
    bool open(int deviceIndex) override;
    bool isOpened() override;
    // Also stops the worker loop.
    bool close() override;
    // One frame, waiting at most a second for it. False on a time-out, or for a frame that
    // does not fit the payload the camera announced.
    bool grab(cv::Mat& image) override;

    // For feature changes by the owner.
    qelMvCamera& getCamera() { return *m_camera; }

    // The image a frame of the SDK becomes: the data of a width x height frame of the pixel
    // type, of `size` bytes, converted to 8-bit grey, two-byte or BGR pixels. False when the
    // frame is empty or its data would reach past `size` bytes.
    static bool decodeFrame(const unsigned char* data, std::size_t size, int width, int height,
                            unsigned int pixelType, cv::Mat& image);

private:
    std::unique_ptr<qelMvCamera> m_camera;
};

}  // namespace QVD
