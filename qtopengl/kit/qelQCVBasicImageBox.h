#pragma once
#include <QLabel>
#include <QPixmap>

#include <opencv2/core/mat.hpp>

// Frames reach the boxes from worker threads through queued calls.
Q_DECLARE_METATYPE(cv::Mat)

namespace QVD {

// A label that shows the last image it was given, fitted into the label with its aspect ratio
// kept and centred, and fitted again when the label is resized. With fitting switched off the
// image is shown at its own size, pixel for pixel (what a projector must show).
class qelQCVBasicImageBox : public QLabel
{
    Q_OBJECT

public:
    explicit qelQCVBasicImageBox(QWidget* parent = nullptr);

    // The last image at its own size; null before the first one.
    const QPixmap& getKeptPixmap() const { return keptPixmap; }
    // On by default.
    void setScaleToFit(bool on);
    bool isScaleToFit() const { return scaleToFit; }

public Q_SLOTS:
    void setImage(const QPixmap& image);
    void setImage(const QImage& image);
    // Converted by matToQImage; an unsupported type shows an empty image.
    void setImage(const cv::Mat& image);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFitted(const QSize& size);

    QPixmap keptPixmap;
    bool scaleToFit = true;
};

}  // namespace QVD
