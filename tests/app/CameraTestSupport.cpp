/*
 * Gives camera tests a temporary HOME, a generated clip to play and ways to compare what is
 * displayed with the frames written. `writeClip` hands back the source frames, and `keptImage`
 * converts the box's pixmap to the same BGR channel order for comparison. `grabbedGrey` reads the
 * screen itself, so it sees the window as shown rather than the stored image.
 */
#include "CameraTestSupport.h"

#include "qelQCVImageBox.h"

#include "support/CaptureTestMedia.h"
#include "support/TestData.h"

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <opencv2/imgproc.hpp>

#include <cstdlib>

namespace apptest {

TemporaryHome::TemporaryHome() : home(qeltest::makeTempDir())
{
    // An unset HOME leaves `saved` empty, which the destructor tells apart from a HOME set to an
    // empty string: the first is unset again, the second restored.
    if (const char* value = std::getenv("HOME"))
        saved = value;
    setenv("HOME", home.c_str(), 1);
}

TemporaryHome::~TemporaryHome()
{
    if (saved)
        setenv("HOME", saved->c_str(), 1);
    else
        unsetenv("HOME");
}

std::string writeClip(const std::string& dir, int count, cv::Size size, double fps,
                      std::vector<cv::Mat>& frames)
{
    frames.clear();
    for (int i = 0; i < count; ++i)
        frames.push_back(captest::makeFrame(i, size));
    // Six frames 64 pixels wide give clip6-64.avi. Height and rate are not in the name, so clips
    // differing only in those share a path within one folder.
    const std::string path =
        dir + "/clip" + std::to_string(count) + "-" + std::to_string(size.width) + ".avi";
    captest::writeVideo(path, frames, fps);
    return path;
}

cv::Mat keptImage(const QVD::qelQCVBasicImageBox& box)
{
    const QImage rgb = box.getKeptPixmap().toImage().convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return cv::Mat();
    // This header only borrows the QImage's memory, and the row stride is passed because QImage
    // pads rows to four bytes: 5 pixels take 15 bytes but occupy 16. The conversion writes into a
    // matrix of its own, which can outlive `rgb`.
    const cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                          static_cast<std::size_t>(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(wrapped, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

QAction* menuEntry(const QVD::qelQCVImageBox& box, const QString& text)
{
    for (QAction* action : box.getContextMenu()->actions()) {
        if (action->text() == text)
            return action;
        // The search goes one submenu deep, and an entry's own text is compared before its submenu
        // is opened.
        if (QMenu* submenu = action->menu()) {
            for (QAction* inner : submenu->actions())
                if (inner->text() == text)
                    return inner;
        }
    }
    return nullptr;
}

cv::Mat grabbedGrey(const QWidget& window, int screen)
{
    const QImage image = QGuiApplication::screens().at(screen)->grabWindow(window.winId()).toImage();
    cv::Mat grey(image.height(), image.width(), CV_8UC1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))
                return cv::Mat();
            grey.at<unsigned char>(y, x) = static_cast<unsigned char>(qRed(pixel));
        }
    return grey;
}

}  // namespace apptest
