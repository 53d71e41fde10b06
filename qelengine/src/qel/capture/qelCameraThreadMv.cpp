/*
 * Captures from a machine-vision camera and turns the raw bytes of its frames into OpenCV images.
 * Opening picks the device by index, fits and centres the frame size and starts grabbing; each
 * grab then fetches one frame into a buffer of the announced payload size and hands it to
 * decodeFrame. Decoding follows a table from pixel type to layout: the bytes are copied or merged,
 * the channels put in the order OpenCV reads, and the colours converted where the layout asks for
 * it.
 */
#include "qel/capture/qelCameraThreadMv.h"

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <iostream>
#include <new>

namespace QVD {

namespace {

// The longest one grab waits for a frame, so joining the capture loop can take about this long
// when the camera sends nothing.
constexpr unsigned int kFrameTimeoutMs = 1000;

// How the bytes of a pixel type become an image.
struct PixelLayout
{
    // The OpenCV type of the image before conversion. Its pixel size has to equal bytesPerPixel,
    // because decodeFrame copies that many bytes for each pixel into an image of this type.
    int imageType;
    int bytesPerPixel;
    // Source channel of each destination channel before the conversion; {0, 1, 2} keeps them.
    int order[3];
    int conversion;  // an OpenCV colour conversion code, -1 for none
    bool planar;     // three whole planes instead of interleaved pixels
};

PixelLayout pixelLayout(unsigned int type)
{
    switch (type) {
    case MV_PIXEL_MONO8:
    case MV_PIXEL_MONO8_SIGNED:
        return {CV_8UC1, 1, {0, 1, 2}, -1, false};
    // The OpenCV codes that name the 2 x 2 tile from its top-left pixel: the GenICam name.
    case MV_PIXEL_BAYER_GR8:
        return {CV_8UC1, 1, {0, 1, 2}, cv::COLOR_BayerGRBG2GRAY, false};
    case MV_PIXEL_BAYER_RG8:
        return {CV_8UC1, 1, {0, 1, 2}, cv::COLOR_BayerRGGB2GRAY, false};
    case MV_PIXEL_BAYER_GB8:
        return {CV_8UC1, 1, {0, 1, 2}, cv::COLOR_BayerGBRG2GRAY, false};
    case MV_PIXEL_BAYER_BG8:
        return {CV_8UC1, 1, {0, 1, 2}, cv::COLOR_BayerBGGR2GRAY, false};
    case MV_PIXEL_MONO10:
    case MV_PIXEL_MONO12:
    case MV_PIXEL_MONO16:
    case MV_PIXEL_BAYER_GR10:
    case MV_PIXEL_BAYER_RG10:
    case MV_PIXEL_BAYER_GB10:
    case MV_PIXEL_BAYER_BG10:
    case MV_PIXEL_BAYER_GR12:
    case MV_PIXEL_BAYER_RG12:
    case MV_PIXEL_BAYER_GB12:
    case MV_PIXEL_BAYER_BG12:
    case MV_PIXEL_MONO14:
    case MV_PIXEL_BAYER_GR16:
    case MV_PIXEL_BAYER_RG16:
    case MV_PIXEL_BAYER_GB16:
    case MV_PIXEL_BAYER_BG16:
        // The two bytes of a sample stay two separate 8-bit channels: nothing is scaled to 8 bits,
        // and the Bayer types keep their mosaic.
        return {CV_8UC2, 2, {0, 1, 2}, -1, false};
    case MV_PIXEL_RGB8:
    case MV_PIXEL_RGB8_CUSTOM:
        return {CV_8UC3, 3, {0, 1, 2}, cv::COLOR_RGB2BGR, false};
    case MV_PIXEL_RGB8_PLANAR:
        return {CV_8UC3, 3, {0, 1, 2}, cv::COLOR_RGB2BGR, true};
    case MV_PIXEL_BGR8:
        return {CV_8UC3, 3, {0, 1, 2}, -1, false};
    // OpenCV reads Y, U, V; the camera sends U, Y, V.
    case MV_PIXEL_YUV444_UYV8:
        return {CV_8UC3, 3, {1, 0, 2}, cv::COLOR_YUV2BGR, false};
    // OpenCV reads Y, Cr, Cb; the camera sends Cb, Y, Cr.
    case MV_PIXEL_YCBCR8_CBYCR:
    case MV_PIXEL_YCBCR601_8_CBYCR:
    case MV_PIXEL_YCBCR709_8_CBYCR:
        return {CV_8UC3, 3, {1, 2, 0}, cv::COLOR_YCrCb2BGR, false};
    case MV_PIXEL_RGBA8:
    case MV_PIXEL_PACKED32_A:
    case MV_PIXEL_PACKED32_B:
        return {CV_8UC4, 4, {0, 1, 2}, cv::COLOR_RGBA2BGR, false};
    case MV_PIXEL_BGRA8:
        return {CV_8UC4, 4, {0, 1, 2}, cv::COLOR_BGRA2BGR, false};
    default:
        // A type not listed is read as one grey byte per pixel.
        return {CV_8UC1, 1, {0, 1, 2}, -1, false};
    }
}

}  // namespace

qelCameraThreadMv::qelCameraThreadMv(int deviceId, int width, int height, qelFrameBuffer* frameBuffer)
    : qelCameraThread(deviceId, width, height, frameBuffer), m_camera(std::make_unique<qelMvCamera>())
{}

qelCameraThreadMv::~qelCameraThreadMv()
{
    // The owner must have joined the loop by now, since its iterations call the virtual grab of
    // this class.
    stop();
}

bool qelCameraThreadMv::open(int deviceIndex)
{
    // The index refers to the SDK's device list, so the list is filled before a device is opened.
    if (!m_camera->enumerateDevices())
        return false;
    for (const auto& [index, name] : m_camera->getDeviceNames())
        std::cout << index << ": " << name << std::endl;
    if (!m_camera->openDevice(deviceIndex))
        return false;
    // Recorded only after success; a failed open keeps the earlier id.
    m_deviceId = deviceIndex;

    unsigned int widthMax = 0, heightMax = 0;
    m_camera->getIntValue("WidthMax", &widthMax);
    m_camera->getIntValue("HeightMax", &heightMax);
    // On a sensor 1280 pixels wide a request for 1600 becomes 1280, while -1 passes unchanged and
    // later tells setSize to leave the camera's own size.
    if (m_width > static_cast<int>(widthMax))
        m_width = static_cast<int>(widthMax);
    if (m_height > static_cast<int>(heightMax))
        m_height = static_cast<int>(heightMax);

    // A camera keeps its offsets from an earlier session, and refuses a size that does not
    // fit beside them; the offsets are centred below anyway.
    auto setSize = [this](const char* size, const char* offset, int value) {
        if (value == -1 || m_camera->setIntValue(size, static_cast<unsigned int>(value)))
            return;
        if (m_camera->setIntValue(offset, 0))
            m_camera->setIntValue(size, static_cast<unsigned int>(value));
    };
    setSize("Width", "OffsetX", m_width);
    setSize("Height", "OffsetY", m_height);

    // The camera may have refused a size or kept its own, so the size in force is read back.
    // qelCamera::connect takes its region of interest from these values.
    unsigned int width = 0, height = 0;
    m_camera->getIntValue("Width", &width);
    m_camera->getIntValue("Height", &height);
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);

    // Equal margins on both sides: a width of 640 on a 1280 sensor gives 640 - 320 = 320.
    m_camera->setIntValue("OffsetX", widthMax / 2 - width / 2);
    m_camera->setIntValue("OffsetY", heightMax / 2 - height / 2);

    m_camera->startGrabbing();
    m_camera->setDefaultParameters();
    return true;
}

bool qelCameraThreadMv::isOpened()
{
    return m_camera->isOpened();
}

bool qelCameraThreadMv::close()
{
    if (!m_camera->isOpened())
        return false;
    // This only requests the stop. qelCamera::disconnect has joined the loop before it calls
    // close.
    stop();
    m_camera->stopGrabbing();
    m_camera->closeDevice();
    return true;
}

bool qelCameraThreadMv::grab(cv::Mat& image)
{
    if (!m_camera->isOpened())
        return false;
    // Asked for again at each frame, so the buffer follows a change of the camera's settings.
    unsigned int payloadSize = 0;
    if (!m_camera->getIntValue("PayloadSize", &payloadSize) || payloadSize == 0)
        return false;
    // With nothrow, a failed allocation gives null and costs this frame instead of throwing out of
    // the grab.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[payloadSize]);
    if (!buffer)
        return false;
    MvFrameInfo info{};
    if (!m_camera->getOneFrame(buffer.get(), payloadSize, &info, kFrameTimeoutMs))
        return false;
    // The limit passed on is the size of the buffer, not a size derived from the frame record.
    return decodeFrame(buffer.get(), payloadSize, info.width, info.height, info.pixelType, image);
}

bool qelCameraThreadMv::decodeFrame(const unsigned char* data, std::size_t size, int width, int height,
                                    unsigned int pixelType, cv::Mat& image)
{
    const PixelLayout layout = pixelLayout(pixelType);
    if (!data || width <= 0 || height <= 0)
        return false;
    // Multiplied as size_t, because the product can exceed an int: 50000 x 50000 is 2,500,000,000.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The frame record may claim more than the camera's payload; never read past it.
    if (pixels * static_cast<std::size_t>(layout.bytesPerPixel) > size)
        return false;

    // The copy below writes one unbroken block, so an image with gaps between its rows, such as a
    // view into a larger one, is let go first. Otherwise create may reuse the memory of an image
    // of the same size and type.
    if (!image.isContinuous() || image.dims != 2)
        image.release();
    image.create(height, width, layout.imageType);
    if (layout.planar) {
        // The planes lie one after the other: for a 4 x 2 frame they begin at bytes 0, 8 and 16.
        // The const_cast is needed only to build the headers; merge just reads through them.
        const cv::Mat planes[3] = {
            cv::Mat(height, width, CV_8UC1, const_cast<unsigned char*>(data)),
            cv::Mat(height, width, CV_8UC1, const_cast<unsigned char*>(data) + pixels),
            cv::Mat(height, width, CV_8UC1, const_cast<unsigned char*>(data) + 2 * pixels)};
        cv::merge(planes, 3, image);
    } else {
        std::memcpy(image.data, data, pixels * static_cast<std::size_t>(layout.bytesPerPixel));
    }
    if (layout.order[0] != 0 || layout.order[1] != 1 || layout.order[2] != 2) {
        cv::Mat reordered(image.size(), image.type());
        // Pairs of source and destination channel. For Cb, Y, Cr the order {1, 2, 0} moves channel
        // 1 to 0, 2 to 1 and 0 to 2, which gives Y, Cr, Cb.
        const int fromTo[] = {layout.order[0], 0, layout.order[1], 1, layout.order[2], 2};
        cv::mixChannels(&image, 1, &reordered, 1, fromTo, 3);
        image = reordered;
    }
    if (layout.conversion < 0)
        return true;
    try {
        cv::cvtColor(image, image, layout.conversion);
    } catch (const cv::Exception&) {
        // E.g. a Bayer frame too small to demosaic: dropped like a failed grab.
        image.release();
        return false;
    }
    return true;
}

}  // namespace QVD
