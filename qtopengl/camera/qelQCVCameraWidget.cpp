/*
 * Shows one camera live and lets the user steer it with the mouse and a context menu. Frames
 * arrive through the callback in offerFrame, wait in a single slot guarded by a mutex, and are
 * handed by deliverFrame to the image box in the widget's own thread. A band drawn over the image
 * is converted to frame pixels and becomes the capture region, while menu entries are recognised
 * by their translated text. The camera owns both threads and has to be gone before the members its
 * callback uses, which fixes the order of the destructor.
 */
#include "qelQCVCameraWidget.h"

#include "qelQCVImageBox.h"

#include "qel/capture/qelCamera.h"
#include "qel/capture/qelCameraThreadOpenCV.h"
#include "qel/capture/qelSnapshotPath.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdlib>

namespace QVD {

namespace {

const char* const closeButtonStyle =
    "QPushButton{border: 1px solid rgba(78, 196, 203, 60); border-radius: 6px; padding: 0px 6px; color: "
    "darkblue; font-size: 12px; font-family: Roboto; font-weight: normal; text-align: left;} "
    "QPushButton:pressed{background-color: rgba(78, 196, 203, 40);}";

// The text of a context-menu entry, as the image box made it.
QString entry(const char* text)
{
    // Translates in the context of qelQCVImageBox; with this widget's own tr() a translated menu
    // would no longer match.
    return qelQCVImageBox::tr(text);
}

}  // namespace

// Takes ownership of both threads and passes them to the camera. Nothing is opened or started
// here; the owner calls connect() and start() on the camera.
qelQCVCameraWidget::qelQCVCameraWidget(std::unique_ptr<qelCameraThread> captureThread,
                                       std::unique_ptr<qelProcessingThread> processingThread, QWidget* parent)
    : QWidget(parent),
      camera(std::make_unique<qelCamera>(std::move(captureThread), std::move(processingThread))),
      imageBox(new qelQCVImageBox(this))
{
    setMinimumWidth(100);
    setMinimumHeight(100);
    // Closing the widget deletes it, and whoever holds a pointer learns of it through
    // QObject::destroyed.
    setAttribute(Qt::WA_DeleteOnClose);

    imageBox->setText(tr("waiting for connection..."));
    imageBox->createContextMenu();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(imageBox);

    idLabel = new QLabel(this);
    sizeLabel = new QLabel(this);
    frameRateLabel = new QLabel(this);
    frameCountLabel = new QLabel(this);
    mouseLabel = new QLabel(this);
    roiLabel = new QLabel(this);

    closePushButton = new QPushButton(tr("Close"), this);
    closePushButton->setFlat(true);
    closePushButton->setStyleSheet(closeButtonStyle);
    connect(closePushButton, &QPushButton::clicked, this, &qelQCVCameraWidget::closePushButton_cb);

    statusBar = new QStatusBar(this);
    statusBar->setFixedHeight(24);
    statusBar->addWidget(idLabel);
    statusBar->addWidget(sizeLabel);
    statusBar->addWidget(frameRateLabel);
    statusBar->addWidget(frameCountLabel);
    statusBar->addPermanentWidget(roiLabel);
    statusBar->addPermanentWidget(mouseLabel);
    statusBar->addPermanentWidget(closePushButton);
    layout->addWidget(statusBar);

    // The callback captures this, so the camera must not outlive the widget's other members.
    camera->setFrameCallback(
        [this](cv::Mat& frame, const qelThreadStats& stats) { offerFrame(frame, stats); });
    connectAll();

    // Qt has to know these types before it can copy them as arguments of a queued signal.
    qRegisterMetaType<cv::Mat>("cv::Mat");
    qRegisterMetaType<qelThreadStats>("qelThreadStats");
}

qelQCVCameraWidget::~qelQCVCameraWidget()
{
    // Cuts the signals first, so that nothing is called through them while the parts are taken
    // down.
    disconnectAll();
    // Joins both threads: no frame callback runs once the members below start to go.
    camera.reset();
    // The box is also a child of this widget. Deleting it removes it from the parent, so QObject
    // does not delete it a second time.
    delete imageBox;
}

// Keeps the connection handles for disconnectAll. The Close button is connected in the constructor
// and stays out of this list, so it still works after disconnectAll.
void qelQCVCameraWidget::connectAll()
{
    connections << connect(this, &qelQCVCameraWidget::setImage_, imageBox,
                           QOverload<const cv::Mat&>::of(&qelQCVImageBox::setImage))
                << connect(this, &qelQCVCameraWidget::updateThreadStats_, this,
                           &qelQCVCameraWidget::updateThreadStats)
                << connect(this, &qelQCVCameraWidget::setRoi_, this, &qelQCVCameraWidget::setRoi)
                << connect(imageBox, &qelQCVImageBox::onMouseMoveEvent, this,
                           &qelQCVCameraWidget::updateMousePosition)
                << connect(imageBox, &qelQCVImageBox::updateMouseData, this,
                           &qelQCVCameraWidget::updateMouseData)
                << connect(imageBox->getContextMenu(), &QMenu::triggered, this,
                           &qelQCVCameraWidget::handleContextMenuAction);
}

// A second call finds an empty list and does nothing, as when the destructor follows
// closePushButton_cb.
void qelQCVCameraWidget::disconnectAll()
{
    for (const QMetaObject::Connection& connection : connections)
        disconnect(connection);
    connections.clear();
}

// Keeps the newest frame alone: if three arrive while the interface is busy, the third replaces
// the others and one delivery shows it. The caller never waits for drawing.
void qelQCVCameraWidget::offerFrame(const cv::Mat& frame, const qelThreadStats& stats)
{
    {
        // Shares the frame's pixels: the processing thread does not change a frame once it was
        // handed over.
        std::lock_guard<std::mutex> lock(pendingMutex);
        pendingFrame = frame;
        pendingStats = stats;
    }
    // exchange returns the old value, so a delivery is posted just when none is pending. The
    // queued call runs in the widget's thread, and Qt drops it if the widget is destroyed first.
    if (!deliveryPosted.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { deliverFrame(); }, Qt::QueuedConnection);
}

// Takes the waiting frame out of the slot and passes it on, in the thread the widget lives in.
void qelQCVCameraWidget::deliverFrame()
{
    cv::Mat frame;
    qelThreadStats stats;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        // Cleared under the same lock that takes the frame, so a frame stored later finds false
        // and posts its own delivery. Clearing it after the lock could leave such a frame without
        // one.
        deliveryPosted = false;
        frame = pendingFrame;
        pendingFrame.release();
        stats = pendingStats;
    }
    // Happens when offerFrame has stored a frame but not yet set the flag, and an earlier delivery
    // takes that frame. The delivery posted afterwards finds the slot empty.
    if (frame.empty())
        return;
    // Emitted outside the lock, so the thread that offers frames is not held up by the drawing.
    Q_EMIT setImage_(frame);
    Q_EMIT updateThreadStats_(stats);
}

// Reads the size from the camera, so it has to be called again when the camera's size changes.
void qelQCVCameraWidget::updateCameraInfo()
{
    idLabel->setText(QString::number(camera->getId()) + " ");
    const Vector2<int> size = camera->getSize();
    sizeLabel->setText(QString::number(size.X()) + "x" + QString::number(size.Y()) + " ");
}

// The order is a contract: the dialog's compact view shows indices 0 to 2. An index outside 0 to 5
// gives null.
QLabel* qelQCVCameraWidget::getLabel(int index) const
{
    QLabel* const labels[] = {idLabel, sizeLabel, frameRateLabel, frameCountLabel, mouseLabel, roiLabel};
    if (index < 0 || index >= 6)
        return nullptr;
    return labels[index];
}

void qelQCVCameraWidget::updateThreadStats(const qelThreadStats& stats)
{
    frameRateLabel->setText(QString::number(stats.averageFps) + " fps ");
    frameCountLabel->setText(QString::number(stats.nFramesProcessed) + " ");
}

// Shows the position in the box and, once there is an image, the matching pixel in square
// brackets. That pixel counts from the corner of the current region, not of the full frame.
void qelQCVCameraWidget::updateMousePosition()
{
    const QPoint point = imageBox->getCurrentPoint();
    QString text = "(" + QString::number(point.x()) + "," + QString::number(point.y()) + ")";
    const QPixmap shown = imageBox->pixmap(Qt::ReturnByValue);
    const int W = imageBox->width(), H = imageBox->height();
    const int w = shown.width(), h = shown.height();
    if (!shown.isNull() && w > 0 && h > 0 && W > 0 && H > 0) {
        const qelRect<int> roi = camera->getCaptureThread()->getRoi();
        double fx, fy;
        if (imageBox->hasScaledContents()) {
            fx = double(point.x()) / W * roi.width;
            fy = double(point.y()) / H * roi.height;
        } else {
            // An unscaled image is taken as centred, so half the free space is subtracted. In a
            // box 640 wide with an image 320 wide and a region of 640, x = 240 gives (240 - 160) /
            // 320 * 640 = 160.
            fx = double(point.x() - (W - w) / 2) / w * roi.width;
            fy = double(point.y() - (H - h) / 2) / h * roi.height;
        }
        text += " [" + QString::number(int(fx)) + "," + QString::number(int(fy)) + "] ";
    }
    mouseLabel->setText(text);
}

// Turns a finished selection into a new capture region in full-frame pixels. Calls made while the
// button is still down are ignored.
void qelQCVCameraWidget::updateMouseData(qelQCVImageBoxMouseData data)
{
    if (!data.leftButtonReleased)
        return;
    const QRect S = data.selectionBox;
    const QPixmap shown = imageBox->pixmap(Qt::ReturnByValue);
    const int W = imageBox->width(), H = imageBox->height();
    const int w = shown.width(), h = shown.height();
    // Before the first frame there is no image to map the band into.
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return;
    // The image on show covers the current region, so the band is scaled by the region's size and
    // shifted by its origin.
    const qelRect<int> R = camera->getCaptureThread()->getRoi();
    double ax, ay, bx, by;
    if (imageBox->hasScaledContents()) {
        ax = double(S.x()) / W;
        ay = double(S.y()) / H;
        bx = double(R.width) / W;
        by = double(R.height) / H;
    } else {
        ax = double(S.x() - (W - w) / 2) / w;
        ay = double(S.y() - (H - h) / 2) / h;
        bx = double(R.width) / w;
        by = double(R.height) / h;
    }
    // For a stretched image in a box 400 wide, with a region 800 wide that starts at 100, a band
    // at 50 of width 100 gives x = 800 * 0.125 + 100 = 200 and width = 100 * 2 = 200.
    int x = int(R.width * ax + R.x);
    int y = int(R.height * ay + R.y);
    int width = int(S.width() * bx);
    int height = int(by * S.height());
    // The capture thread crops to regions of at least 2 x 2 pixels; a smaller band is a click.
    if (std::abs(width) < 2 || std::abs(height) < 2)
        return;
    // A band drawn to the left has a negative width; x = 300 with width -200 becomes x = 100 with
    // width 200.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    // The new region must lie within the current one, so selections can narrow the view but not
    // widen it. "Reset ROI" brings the whole frame back.
    if (x >= 0 && y >= 0 && x >= R.x && y >= R.y && x + width <= R.x + R.width &&
        y + height <= R.y + R.height) {
        Q_EMIT setRoi_(QRect(x, y, width, height));
        return;
    }
    QMessageBox::warning(this, tr("Warning:"),
                         tr("Selected Region of Interest (ROI) is not valid. Please try again!"),
                         QMessageBox::Ok);
}

// Expects full-frame coordinates. The label shows the region as requested here.
void qelQCVCameraWidget::setRoi(const QRect& roi)
{
    roiLabel->setText("(" + QString::number(roi.x()) + "," + QString::number(roi.y()) + ") " +
                      QString::number(roi.width()) + "x" + QString::number(roi.height()) + " ");
    camera->getCaptureThread()->setRoi(qelRect<int>(roi.x(), roi.y(), roi.width(), roi.height()));
}

// Stops the camera and cuts the signals but leaves the widget in place; removing it is up to
// closeEvent or the owner.
void qelQCVCameraWidget::closePushButton_cb()
{
    camera->disconnect();
    disconnectAll();
}

void qelQCVCameraWidget::closeEvent(QCloseEvent* event)
{
    closePushButton_cb();
    // Accepting the event lets the close go through, and WA_DeleteOnClose then deletes the widget.
    event->accept();
}

// The text of an entry decides what it does, and two entries swap theirs: Pause with Resume, and
// Disconnect with Connect. Checkable entries have already changed state when triggered arrives, so
// isChecked() gives the new one.
void qelQCVCameraWidget::handleContextMenuAction(QAction* action)
{
    // A copy, so the renaming in the branches below does not affect the comparisons.
    const QString text = action->text();
    qelImageProcessing& processing = camera->getProcessingThread()->getImageProcessing();
    // Sets the type along with the size, because "No Smooth" changes just the size, to 0.
    const auto smooth = [&processing](int size) {
        processing.setSmoothingType(0);
        processing.setSmoothingKernel(size);
    };

    if (text == entry("Reset ROI")) {
        const Vector2<int> size = camera->getSize();
        // Takes the same signal as a mouse selection, so after disconnectAll it has no effect.
        Q_EMIT setRoi_(QRect(0, 0, size.X(), size.Y()));
    } else if (text == entry("Stretch")) {
        imageBox->setScaledContents(action->isChecked());
    } else if (text == entry("Pause")) {
        camera->setPaused(action->isChecked());
        action->setText(entry("Resume"));
    } else if (text == entry("Resume")) {
        camera->setPaused(action->isChecked());
        action->setText(entry("Pause"));
    } else if (text == entry("Disconnect")) {
        action->setText(entry("Connect"));
        if (camera->isOpened())
            camera->disconnect();
    } else if (text == entry("Connect")) {
        action->setText(entry("Disconnect"));
        // The threads are started only if the device could be opened.
        if (camera->connect())
            camera->start();
    } else if (text == entry("Save Snapshot")) {
        saveSnapshot();
    } else if (text == entry("Grayscale")) {
        processing.setGrayscale(action->isChecked());
    } else if (text == entry("No Smooth")) {
        processing.setSmoothingKernel(0);
    } else if (text == entry("Gaussian Smooth - 3x3")) {
        smooth(3);
    } else if (text == entry("Gaussian Smooth - 5x5")) {
        smooth(5);
    } else if (text == entry("Gaussian Smooth - 7x7")) {
        smooth(7);
    } else if (text == entry("Gaussian Smooth - 9x9")) {
        smooth(9);
    } else if (text == entry("No Flip")) {
        processing.setFlipMode(0);
    } else if (text == entry("Flip Horizontal")) {
        processing.setFlipMode(1);
    } else if (text == entry("Flip Vertical")) {
        processing.setFlipMode(2);
    } else if (text == entry("Flip Both")) {
        processing.setFlipMode(3);
    } else if (text == entry("Configuration Dialog...")) {
        showConfigurationDialog();
    }
}

void qelQCVCameraWidget::saveSnapshot()
{
    // The path is set before the snapshot is requested, and is obtained afresh for each one.
    camera->setSnapshotPath(getSnapshotFilePath());
    if (camera->isOpened())
        camera->takeSnapshot();
}

void qelQCVCameraWidget::showConfigurationDialog()
{
    // The cast gives null for a capture thread of another kind, and the function then returns
    // silently. The message appears when an OpenCV thread reports that it could not show a dialog.
    auto* openCv = dynamic_cast<qelCameraThreadOpenCV*>(camera->getCaptureThread());
    if (!openCv || openCv->showSettingsDialog())
        return;
    // The user would otherwise see nothing happen.
    QMessageBox::information(this, tr("Information"),
                             tr("The capture back end of this device has no configuration dialog."),
                             QMessageBox::Ok);
}

}  // namespace QVD
