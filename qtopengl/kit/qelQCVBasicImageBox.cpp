/*
 * Keeps the last image at its own size and derives the shown pixmap from it. The QImage and matrix
 * overloads convert and end in the pixmap overload, which stores the image and has it fitted; a
 * resize or a change of the fitting mode fits the stored one again. Scaling starts from the kept
 * pixmap, so losses do not add up over repeated resizes.
 */
#include "qelQCVBasicImageBox.h"

#include "matToQImage.h"

#include <QResizeEvent>

namespace QVD {

qelQCVBasicImageBox::qelQCVBasicImageBox(QWidget* parent) : QLabel(parent)
{
    qRegisterMetaType<cv::Mat>("cv::Mat");
    setObjectName("qelQCVBasicImageBox");
    setWindowModality(Qt::WindowModal);
    // Ignored in both directions, because a label's size hint follows its pixmap and a large image
    // would otherwise push the layout apart.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
    setEnabled(true);
    setAttribute(Qt::WA_MouseTracking);
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    resize(640, 480);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::white, Qt::SolidPattern));
    white.setBrush(QPalette::All, foregroundRole(), QBrush(Qt::white, Qt::SolidPattern));
    setPalette(white);
}

void qelQCVBasicImageBox::setImage(const QPixmap& image)
{
    const QSize size = this->size();
    keptPixmap = image;
    showFitted(size);
}

void qelQCVBasicImageBox::setImage(const QImage& image)
{
    setImage(QPixmap::fromImage(image));
}

void qelQCVBasicImageBox::setImage(const cv::Mat& image)
{
    setImage(QPixmap::fromImage(matToQImage(image)));
}

void qelQCVBasicImageBox::setScaleToFit(bool on)
{
    scaleToFit = on;
    if (!keptPixmap.isNull())
        showFitted(size());
}

void qelQCVBasicImageBox::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (!keptPixmap.isNull())
        showFitted(event->size());
}

// With fitting on, a 1280x960 image in a 640x400 label is shown at 533x400.
void qelQCVBasicImageBox::showFitted(const QSize& size)
{
    setPixmap(scaleToFit ? keptPixmap.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation) : keptPixmap);
}

}  // namespace QVD
