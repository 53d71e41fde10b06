/*
 * Turns the dialog's rows into running cameras and manages their widgets in the preview panel.
 * connectCamera picks a capture thread for the chosen source, pairs it with a processing thread
 * inside a camera widget, opens the device, places the widget and then starts it. The device id
 * ties the parts together: it must be unique among the connected cameras, and the Close buttons
 * carry it as their object name. Removal takes a widget out of the list before deleting it, so
 * that forgetCamera, which hears of each widget's destruction, reacts to deletions from elsewhere
 * and not to the dialog's own.
 */
#include "qelQCVCameraDialog.h"

#include "qelQBrowseButton.h"
#include "qelQCVCameraWidget.h"
#include "qelQCVProcessingThread.h"

#include "qel/capture/qelCamera.h"
#include "qel/capture/qelCameraThreadMv.h"
#include "qel/capture/qelCameraThreadOpenCV.h"
#include "qel/capture/qelCaptureDevices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

#include <climits>

namespace QVD {

namespace {

const char* const statusRowStyle = "background-color: rgba(102, 102, 102, 255); border: 0px solid #ffffff; "
                                   "color: white; font-size: 11px; font-family: Roboto; font-weight: normal;";
const char* const statusButtonStyle =
    "QPushButton{border: 1px solid rgba(78, 196, 203, 60); border-radius: 6px; padding: 0px 6px; color: "
    "white; font-size: 12px; font-family: Roboto; font-weight: normal; text-align: left;} "
    "QPushButton:pressed{background-color: rgba(78, 196, 203, 40);}";
const QSize compactPanelSize(256, 166);

// The compact view shows the id, size and frame rate; the full one all six labels.
void showLabels(qelQCVCameraWidget* widget, bool all)
{
    for (int i = 0; i < 6; ++i)
        widget->getLabel(i)->setVisible(all || i < 3);
}

}  // namespace

// The rows made here are what connectCamera reads. The order of the device names matters too:
// entry 0 is the fixed machine-vision name, and the devices found follow from entry 1 on.
qelQCVCameraDialog::qelQCVCameraDialog(const QString& title, QWidget* parent,
                                       const qelDeviceEnumerator& devices)
    : qelQInputDialog(title, 10, 10, parent)
{
    setObjectName("ConnectCamera");

    QGridLayout* video = addGroupBox("video_layout", 10, 10, tr("Video File"));
    qelQBrowseButton* browse = addBrowseRow(video, tr("Path:"), tr("Browse"), true, tr("Open File..."),
                                            "*.avi *.mp4 *.m4v *.mkv *.flv *.mov *.mpg *.wmv *.3gp *.*");
    browse->fileDialog->setFileMode(QFileDialog::ExistingFile);
    pathEdit = browse->lineEdit;
    const QString pathTip =
        tr("If a valid video file path is specified,\nthen the video will be played, otherwise the "
           "device id\nwill be presumed to be for the camera device.");
    pathEdit->setToolTip(pathTip);
    browse->setToolTip(pathTip);
    repeatCheckBox = addCheckBox(video, tr("Repeat"), true);

    QGridLayout* camera = addGroupBox("camera_layout", 10, 10, tr("Camera"));
    // connectCamera tests for index 0 to choose the machine-vision thread, so this name has to
    // stay first.
    QStringList names{"HIKVision USB V3"};
    for (const auto& device : listCaptureDevices(devices))
        names << QString::fromStdString(device.second);
    deviceComboBox = addComboBox(camera, tr("Device(s):"), names);
    deviceComboBox->setToolTip(tr("Select the camera device type."));
    idSpinBox = addSpinBox(camera, tr("Device Id:"), 0, 0, 1000, 1);
    idSpinBox->setToolTip(tr(
        "This is the id of the opened video capturing device (i.e. a camera index).\nIf there is a single "
        "camera connected, just specify 0.\nIn case of multiple cameras, try to specify 1 or 2 or 3, so "
        "on...\nIf a video file path is specified, then the video will be played,\notherwise the device id "
        "will be presumed to be for the camera device."));
    widthSpinBox = addSpinBox(camera, tr("Width:"), 1024, -1, INT_MAX, 1);
    widthSpinBox->setToolTip(tr("Specify the width of a frame to be captured in pixels.\n -1 will do "
                                "auto-selection of the frame size."));
    heightSpinBox = addSpinBox(camera, tr("Height:"), 768, -1, INT_MAX, 1);
    heightSpinBox->setToolTip(
        tr("Specify the height of a frame to be captured in pixels.\n -1 will do auto-selection of the frame "
           "size."));

    QGridLayout* buttons = addGroupBox("dialog_button_box_layout", 10, 10, QString());
    buttons->addWidget(buttonBox);
    addButton(tr("Connect"), QDialogButtonBox::ActionRole, SIGNAL(clicked()), this, SLOT(connect_cb()));
    setMinimumWidth(350);
}

// Clears the list while the dialog is still whole, so that the destroyed signals of the widgets
// reach a forgetCamera whose list still exists.
qelQCVCameraDialog::~qelQCVCameraDialog()
{
    disconnect_all_cb();
}

// Both are held as QPointer and turn null when their object is deleted, hence the null checks
// wherever they are used.
void qelQCVCameraDialog::setPreviewPanel(QMainWindow* window, qelQDialog* panel)
{
    mainWindow = window;
    previewPanel = panel;
}

void qelQCVCameraDialog::comboBox_cb(const QString&)
{
    // The pointers are null until the constructor has made the rows, so a call that comes earlier
    // does nothing.
    if (!deviceComboBox || !idSpinBox)
        return;
    const int index = deviceComboBox->currentIndex();
    // Skips the fixed first entry: index 3 gives id 2. Index 0, and -1 for no selection, give id
    // 0.
    idSpinBox->setValue(index <= 0 ? 0 : index - 1);
}

void qelQCVCameraDialog::connect_cb()
{
    connectCamera();
    // Looks at the first camera in the list, not at the result of this attempt.
    if (!cameras.empty() && cameras.at(0)->getCamera()->isOpened()) {
        hide();
        Q_EMIT started();
    }
    writeSettings();
}

// Opens the device before it touches the panel, so a failed attempt leaves the layout as it was.
// The threads start at the very end, once the widget is complete.
bool qelQCVCameraDialog::connectCamera()
{
    const QString path = pathEdit->text();
    const bool repeat = repeatCheckBox->isChecked();
    const int type = deviceComboBox->currentIndex();
    const int id = idSpinBox->value();
    const int width = widthSpinBox->value();
    const int height = heightSpinBox->value();

    // The id must be unique because disconnectCamera and close_btn_cb find a camera by it. A video
    // file takes its id from the same spin box and is checked too.
    for (qelQCVCameraWidget* widget : cameras) {
        if (widget->getCamera()->getId() == id) {
            QMessageBox::information(this, tr("Information"),
                                     tr("The device with this id has already been connected."),
                                     QMessageBox::Ok);
            return false;
        }
    }

    std::unique_ptr<qelCameraThread> capture;
    // An existing file wins over the selected device. A path that names no file is ignored and the
    // device is opened.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        auto file = std::make_unique<qelCameraThreadOpenCV>(path.toStdString(), -1, -1);
        file->setDeviceId(id);
        file->setLoop(repeat);
        capture = std::move(file);
    } else if (type == 0) {
        capture = std::make_unique<qelCameraThreadMv>(id, width, height);
    } else {
        capture = std::make_unique<qelCameraThreadOpenCV>(id, width, height);
    }
    // Taken before ownership moves into the widget, for the connected signal below.
    qelCameraThread* captureThread = capture.get();
    auto processing = std::make_unique<qelQCVProcessingThread>(id);
    processing->setInterval(0);
    capture->setInterval(0);
    // Capture waits for processing instead of dropping frames.
    capture->setBlockingPush(true);

    auto* widget = new qelQCVCameraWidget(std::move(capture), std::move(processing));
    cameras.append(widget);
    // Covers a widget that goes without the dialog's doing, for instance one that is closed and
    // deletes itself.
    connect(widget, &QObject::destroyed, this, &qelQCVCameraDialog::forgetCamera);

    if (!widget->getCamera()->connect()) {
        // Leaves the list before the delete, so forgetCamera does not find it; otherwise the panel
        // would shrink for a camera it never showed.
        cameras.take(widget);
        delete widget;
        QMessageBox::information(
            this, tr("Information"),
            tr("Couldn't connect to camera device. Try again with a different device id."), QMessageBox::Ok);
        return false;
    }
    const Vector2<int> size = widget->getCamera()->getSize();
    // Starts with the whole frame, in the size the camera reports, which may differ from the one
    // asked for.
    widget->setRoi(QRect(0, 0, size.X(), size.Y()));

    // Sent after the device was opened and before start(), so receivers can still reach the
    // capture thread while it is idle.
    Q_EMIT connected(captureThread);

    widget->setParent(mainWindow);
    widget->setObjectName(QString::number(id));
    widget->resize(width, widget->statusBar->height() + height);
    widget->statusBar->setStyleSheet(statusRowStyle);
    widget->setStyleSheet("border: 1px solid #ffffff;");

    if (previewPanel) {
        if (cameras.size() == 1)
            previewPanel->setFixedSize(compactPanelSize);
        else
            previewPanel->setFixedHeight(previewPanel->height() * 2);
        placePanel();
        previewPanel->show();
        previewPanel->getMainLayout()->addWidget(widget);
        // At once, not when the event loop next turns.
        widget->show();
    }

    auto* maximize = new QPushButton(tr("Maximize"), widget);
    maximize->setFlat(true);
    maximize->setCheckable(true);
    maximize->setChecked(false);
    maximize->setObjectName(QString::number(id));
    maximize->setStyleSheet(statusButtonStyle);
    widget->statusBar->insertWidget(0, maximize);
    connect(maximize, &QPushButton::clicked, this, &qelQCVCameraDialog::maximize_btn_cb);
    widget->closePushButton->setText(tr("Close"));
    widget->closePushButton->setFlat(true);
    // close_btn_cb reads the camera's id back from this name.
    widget->closePushButton->setObjectName(QString::number(id));
    widget->closePushButton->setStyleSheet(statusButtonStyle);
    // The widget connected its own handler to this button in its constructor. Qt calls slots in
    // the order of connection, so the camera is disconnected before close_btn_cb removes the
    // widget.
    connect(widget->closePushButton, &QPushButton::clicked, this, &qelQCVCameraDialog::close_btn_cb);
    showLabels(widget, false);

    widget->getCamera()->start();
    widget->updateCameraInfo();
    return true;
}

// With two or more cameras an id that matches none changes nothing.
void qelQCVCameraDialog::disconnectCamera(int id)
{
    if (cameras.size() < 2 || id < 0) {
        disconnect_all_cb();
        return;
    }
    for (qelQCVCameraWidget* widget : cameras) {
        if (widget->getCamera()->getId() != id)
            continue;
        if (previewPanel)
            previewPanel->getMainLayout()->removeWidget(widget);
        // take() invalidates the iterators of this loop, which is why the function returns right
        // after the removal.
        cameras.take(widget);
        delete widget;
        shrinkPanel();
        return;
    }
}

void qelQCVCameraDialog::disconnect_cb()
{
    disconnectCamera(idSpinBox->value());
}

void qelQCVCameraDialog::close_btn_cb()
{
    // Without a sender the name stays empty and matches no id, so a direct call does nothing.
    const QString name = sender() ? sender()->objectName() : QString();
    for (qelQCVCameraWidget* widget : cameras) {
        const int id = widget->getCamera()->getId();
        if (QString::number(id) == name) {
            disconnectCamera(id);
            return;
        }
    }
}

// Takes the widgets out of the layout, deletes them and hides the panel. stopped is emitted and
// the settings are written even when no camera was connected.
void qelQCVCameraDialog::disconnect_all_cb()
{
    if (previewPanel) {
        for (qelQCVCameraWidget* widget : cameras)
            previewPanel->getMainLayout()->removeWidget(widget);
    }
    // The list drops each widget before deleting it, so forgetCamera finds nothing and does not
    // resize the panel in between.
    cameras.clear();
    if (previewPanel)
        previewPanel->hide();
    Q_EMIT stopped();
    writeSettings();
}

void qelQCVCameraDialog::close_cb()
{
    disconnect_all_cb();
    writeSettings();
}

// The panel is shared, so one button resizes it for the whole set of cameras and switches the
// labels of each widget.
void qelQCVCameraDialog::maximize_btn_cb(bool checked)
{
    if (auto* button = qobject_cast<QPushButton*>(sender()))
        button->setText(checked ? tr("Minimize") : tr("Maximize"));
    const int count = static_cast<int>(cameras.size());
    if (previewPanel) {
        // A main window of 1280 x 800 with one camera gives a panel of 980 x 700. Going back with
        // two cameras gives 256 x 332. If the main window is gone, maximizing keeps the size.
        if (checked && mainWindow)
            previewPanel->setFixedSize(mainWindow->width() - 300, (mainWindow->height() - 100) * count);
        else if (!checked)
            previewPanel->setFixedSize(compactPanelSize.width(), compactPanelSize.height() * count);
    }
    for (qelQCVCameraWidget* widget : cameras)
        showLabels(widget, checked);
    placePanel();
}

// Depends on the size of the panel, so it has to run again after each resize.
void qelQCVCameraDialog::placePanel()
{
    if (!previewPanel || !mainWindow)
        return;
    const QStatusBar* bar = mainWindow->statusBar();
    // With the window at (100, 50) and 1280 x 800 in size, a 256 x 166 panel and a status bar of
    // 24, the panel goes to (1124, 650).
    previewPanel->move(mainWindow->x() + mainWindow->width() - previewPanel->width(),
                       mainWindow->y() + mainWindow->height() - previewPanel->height() - bar->height() - 10);
}

// Expects the camera to have left the list already, because an empty list is what hides the panel.
void qelQCVCameraDialog::shrinkPanel()
{
    if (previewPanel) {
        if (cameras.empty()) {
            previewPanel->hide();
        } else {
            previewPanel->setFixedHeight(previewPanel->height() / 2);
            placePanel();
        }
    }
    // Emitted with or without a panel, and also while other cameras go on running.
    Q_EMIT stopped();
}

void qelQCVCameraDialog::forgetCamera(QObject* widget)
{
    // Compared as objects: the widget part of it is gone already.
    for (qelQCVCameraWidget* camera : cameras) {
        if (static_cast<QObject*>(camera) == widget) {
            // Ends the loop through the return below, since the removal invalidates its iterators.
            cameras.take(camera);
            shrinkPanel();
            return;
        }
    }
}

}  // namespace QVD
