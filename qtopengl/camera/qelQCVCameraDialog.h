#pragma once
#include "qelCameraList.h"
#include "qelQInputDialog.h"

#include "qelDeviceEnumerator.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMainWindow;
class QSpinBox;

namespace QVD {

class qelCameraThread;
class qelQCVCameraWidget;

// Connects capture sources: a video file, the machine-vision camera, or a capture device
// opened through OpenCV. Each connected source becomes a live camera widget in the preview
// panel, a frameless panel kept at the main window's bottom-right corner. The rows persist
// in the settings group "ConnectCamera".
class qelQCVCameraDialog : public qelQInputDialog
{
    Q_OBJECT

public:
    // The "Device(s):" list names the devices that `devices` finds.
    explicit qelQCVCameraDialog(const QString& title, QWidget* parent = nullptr,
                                const qelDeviceEnumerator& devices = qelDeviceEnumerator::getSystem());
    // Disconnects every camera first, as disconnect_all_cb does.
    ~qelQCVCameraDialog() override;

    // The window whose bottom-right corner the panel keeps, and the panel whose grid layout
    // receives the camera widgets. Without them the widgets are made but not shown.
    void setPreviewPanel(QMainWindow* mainWindow, qelQDialog* panel);

    // Connects the source the rows describe; false, with a message box, when it cannot.
    bool connectCamera();
    // Removes the camera with that device id; with fewer than two cameras, or a negative id,
    // removes all.
    void disconnectCamera(int id);

    const qelCameraList<qelQCVCameraWidget>& getCameras() const { return cameras; }

Q_SIGNALS:
    // A device was opened; its threads have not started yet.
    void connected(QVD::qelCameraThread* captureThread);
    // The first camera runs.
    void started();
    // Cameras were disconnected.
    void stopped();

public Q_SLOTS:
    void connect_cb();
    void disconnect_cb();
    void disconnect_all_cb();
    void close_btn_cb();
    void maximize_btn_cb(bool checked);
    void comboBox_cb(const QString& text) override;
    void close_cb() override;

private:
    void placePanel();
    // The panel after a camera went: smaller by one camera, or hidden when none is left.
    void shrinkPanel();
    // A camera widget that was deleted by someone else, e.g. with the panel.
    void forgetCamera(QObject* widget);

    QPointer<QMainWindow> mainWindow;
    QPointer<qelQDialog> previewPanel;
    qelCameraList<qelQCVCameraWidget> cameras;

    QLineEdit* pathEdit = nullptr;
    QCheckBox* repeatCheckBox = nullptr;
    QComboBox* deviceComboBox = nullptr;
    QSpinBox* idSpinBox = nullptr;
    QSpinBox* widthSpinBox = nullptr;
    QSpinBox* heightSpinBox = nullptr;
};

}  // namespace QVD
