/*
 * Turns an OpenCV image into a QImage by choosing a conversion from the pixel type. Eight-bit data
 * is wrapped where it lies, sixteen-bit data is first reduced to eight bits, and floats are scaled
 * in two passes.
 */
#include "matToQImage.h"

#include <QDebug>
#include <QVector>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

namespace QVD {

namespace {

// Maps each index to the grey of the same value; built once, on first use.
const QVector<QRgb>& greyTable()
{
    static const QVector<QRgb> table = [] {
        QVector<QRgb> entries(256);
        for (int i = 0; i < 256; ++i)
            entries[i] = qRgb(i, i, i);
        return entries;
    }();
    return table;
}

// Copies no pixels, so the matrix must outlive the result. Passing the step as the line length
// handles padded rows and views into a larger image.
QImage wrap(const cv::Mat& image, QImage::Format format)
{
    return QImage(image.data, image.cols, image.rows, static_cast<int>(image.step), format);
}

QImage floatToGrey(const cv::Mat& image)
{
    // Starting from reversed limits, an image without finite pixels leaves high below low, and the
    // scale becomes 0.
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    for (int y = 0; y < image.rows; ++y) {
        const float* row = image.ptr<float>(y);
        for (int x = 0; x < image.cols; ++x) {
            if (std::isfinite(row[x])) {
                low = std::min(low, row[x]);
                high = std::max(high, row[x]);
            }
        }
    }
    // With values from 2 to 4 the scale is 127.5, so 3 gives 127.5 and is rounded to 128.
    const double scale = high > low ? 255.0 / (static_cast<double>(high) - low) : 0.0;
    QImage grey(image.cols, image.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < image.rows; ++y) {
        const float* row = image.ptr<float>(y);
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < image.cols; ++x)
            out[x] = std::isfinite(row[x]) ? static_cast<uchar>(std::lround((row[x] - low) * scale)) : 0;
    }
    return grey;
}

}  // namespace

QImage matToQImage(const cv::Mat& image)
{
    try {
        switch (image.type()) {
        case CV_8UC1: {
            QImage grey = wrap(image, QImage::Format_Indexed8);
            grey.setColorTable(greyTable());
            return grey;
        }
        case CV_16UC1: {
            cv::Mat high(image.size(), CV_8UC1);
            for (int y = 0; y < image.rows; ++y) {
                const ushort* in = image.ptr<ushort>(y);
                uchar* out = high.ptr<uchar>(y);
                for (int x = 0; x < image.cols; ++x)
                    out[x] = static_cast<uchar>(in[x] >> 8);
            }
            cv::Mat rgb;
            cv::cvtColor(high, rgb, cv::COLOR_BayerBG2RGB);
            // The deep copy is needed because rgb frees its pixels on return.
            return wrap(rgb, QImage::Format_RGB888).copy();
        }
        case CV_32FC1:
            return floatToGrey(image);
        case CV_8UC3:
            return wrap(image, QImage::Format_RGB888).rgbSwapped();
        case CV_16UC3: {
            cv::Mat bgr;
            // Rounds and saturates: 51200 becomes 200, while 65535 gives 255.996, rounds to 256
            // and is held at 255.
            image.convertTo(bgr, CV_8UC3, 1.0 / 256.0);
            return wrap(bgr, QImage::Format_RGB888).rgbSwapped();
        }
        case CV_8UC4:
            return wrap(image, QImage::Format_RGBA8888).rgbSwapped();
        default:
            break;
        }
    } catch (const cv::Exception& error) {
        // An OpenCV error ends here as a null image, so callers need to test for that.
        qWarning() << "Couldn't convert to QImage:" << error.what();
        return QImage();
    }
    qWarning().nospace() << "Couldn't convert to QImage with type (" << image.type() << ")!";
    return QImage();
}

}  // namespace QVD
