#include "CameraTestSupport.h"

#include "qelQCVImageBox.h"

#include "support/CaptureTestMedia.h"
#include "support/TestData.h"

#include <QAction>
#include <QImage>
#include <QMenu>

#include <opencv2/imgproc.hpp>

#include <cstdlib>

namespace apptest {

TemporaryHome::TemporaryHome() : home(qeltest::makeTempDir())
{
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
        if (QMenu* submenu = action->menu()) {
            for (QAction* inner : submenu->actions())
                if (inner->text() == text)
                    return inner;
        }
    }
    return nullptr;
}

}  // namespace apptest
