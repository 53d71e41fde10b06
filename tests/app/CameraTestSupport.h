#pragma once
// Helpers of the camera tests: a home folder of their own (for the Pictures folder), video
// clips that stand in for a camera, and reading back what an image box shows.
#include <QString>

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace QVD {
class qelQCVBasicImageBox;
class qelQCVImageBox;
}  // namespace QVD

namespace apptest {

// Points HOME at a fresh folder while it lives.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    const std::string& path() const { return home; }

private:
    std::string home;
    std::optional<std::string> saved;
};

// A lossless clip of `count` distinct frames in `dir`; the frames come back in `frames`.
std::string writeClip(const std::string& dir, int count, cv::Size size, double fps,
                      std::vector<cv::Mat>& frames);

// The image the box keeps, at its own size, as an 8-bit BGR image.
cv::Mat keptImage(const QVD::qelQCVBasicImageBox& box);

// What the screen of that index shows of the window, as grey levels; empty unless every pixel
// is grey.
cv::Mat grabbedGrey(const QWidget& window, int screen);

// The context-menu entry with that text, also inside the "Frame Processing" submenu.
QAction* menuEntry(const QVD::qelQCVImageBox& box, const QString& text);

}  // namespace apptest
