#pragma once
#include "qelQCVImageBoxMouseData.h"

#include "qel/capture/qelThreadStats.h"

#include <QMetaObject>
#include <QWidget>

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <memory>
#include <mutex>

class QAction;
class QLabel;
class QPushButton;
class QStatusBar;

Q_DECLARE_METATYPE(QVD::qelThreadStats)

namespace QVD {

class qelCamera;
class qelCameraThread;
class qelProcessingThread;
class qelQCVImageBox;

// One connected camera shown live: the camera object pairing the capture and processing
// threads, an image box with the newest processed frame, and a status row of labels and a
// Close button. A rubber band on the image becomes the camera's region of interest; the
// image box's context menu pauses, reconnects, takes snapshots and switches the per-frame
// processing.
//
// Frames arrive on the processing thread. Only the newest one waits for the GUI: when frames
// come faster than they can be shown, older ones are skipped, so the picture stays current
// and no queue of frames builds up.
class qelQCVCameraWidget : public QWidget
{
    Q_OBJECT

public:
    // Takes both threads; the device is not opened here.
    qelQCVCameraWidget(std::unique_ptr<qelCameraThread> captureThread,
                       std::unique_ptr<qelProcessingThread> processingThread, QWidget* parent = nullptr);
    // Stops and joins both threads and closes the device before anything else goes.
    ~qelQCVCameraWidget() override;

    // Id and size labels from the opened device.
    void updateCameraInfo();
    // 0 id, 1 size, 2 frame rate, 3 frames processed, 4 mouse position, 5 region of interest;
    // null for any other index.
    QLabel* getLabel(int index) const;

    qelCamera* getCamera() const { return camera.get(); }
    qelQCVImageBox* getImageBox() const { return imageBox; }

    QPushButton* closePushButton = nullptr;
    QStatusBar* statusBar = nullptr;

Q_SIGNALS:
    void setImage_(const cv::Mat& image);
    void updateThreadStats_(const QVD::qelThreadStats& stats);
    void setRoi_(const QRect& roi);

public Q_SLOTS:
    void updateMouseData(QVD::qelQCVImageBoxMouseData data);
    void updateThreadStats(const QVD::qelThreadStats& stats);
    void updateMousePosition();
    void setRoi(const QRect& roi);
    void closePushButton_cb();
    void handleContextMenuAction(QAction* action);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // On the processing thread: keeps the frame as the newest one and, unless a delivery is
    // already on its way, asks the GUI thread for one.
    void offerFrame(const cv::Mat& frame, const qelThreadStats& stats);
    // On the GUI thread: shows the newest frame.
    void deliverFrame();
    void connectAll();
    void disconnectAll();
    void saveSnapshot();
    void showConfigurationDialog();

    std::unique_ptr<qelCamera> camera;
    qelQCVImageBox* imageBox = nullptr;
    QLabel* idLabel = nullptr;
    QLabel* sizeLabel = nullptr;
    QLabel* frameRateLabel = nullptr;
    QLabel* frameCountLabel = nullptr;
    QLabel* mouseLabel = nullptr;
    QLabel* roiLabel = nullptr;

    QList<QMetaObject::Connection> connections;

    std::mutex pendingMutex;
    cv::Mat pendingFrame;
    qelThreadStats pendingStats;
    std::atomic<bool> deliveryPosted{false};
};

}  // namespace QVD
