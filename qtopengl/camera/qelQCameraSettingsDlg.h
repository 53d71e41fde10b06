#pragma once
#include "forms/ui_qelcamera_settings.h"

#include <QDialog>

class QSettings;

namespace QVD {

class qelCameraThread;

// Frame rate, exposure time, gain and sharpness of the connected camera, each by value or
// left to the camera's automatic control: named features for the machine-vision camera,
// capture properties for an OpenCV device. The values persist in the settings group
// "CameraSettings"; they go to a camera only while "Apply above camera settings when
// connected" is checked.
class qelQCameraSettingsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit qelQCameraSettingsDlg(QWidget* parent = nullptr);

    // The nine keys of "CameraSettings" in the given store; reading keeps a widget's value
    // for a missing key.
    void readSettings(QSettings& settings);
    void writeSettings(QSettings& settings);

    // The camera the values go to; null when none was given while applying was on.
    qelCameraThread* getCamera() const { return camera; }
    const Ui::qelCameraSettings& form() const { return ui; }

public Q_SLOTS:
    void framerate_slider_cb(int value);
    void exposure_slider_cb(int value);
    void gain_slider_cb(int value);
    void sharpness_slider_cb(int value);
    void framerate_checkbox_cb(int state);
    void exposure_checkbox_cb(int state);
    void gain_checkbox_cb(int state);
    void sharpness_checkbox_cb(int state);
    // Null forgets the camera. Otherwise, while applying is on, remembers it and gives it
    // every value.
    void setCamera(QVD::qelCameraThread* captureThread);
    void reset_cb();

private:
    // Label, slider and spin box are usable while the row's Auto box is unchecked.
    static void enableRow(const Ui::qelCameraSettings::Row& row);
    static void setRange(const Ui::qelCameraSettings::Row& row, int minimum, int maximum);
    static void setValue(const Ui::qelCameraSettings::Row& row, int value);

    Ui::qelCameraSettings ui;
    qelCameraThread* camera = nullptr;
};

}  // namespace QVD
