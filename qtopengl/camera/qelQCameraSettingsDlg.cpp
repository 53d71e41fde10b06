/*
 * Carries the values of the dialog's widgets to the remembered camera and to and from the settings
 * store. The slots and setCamera tell the two kinds of camera apart by dynamic_cast: one takes
 * named features, the other OpenCV capture properties. setCamera decides which camera the slots
 * write to and sends it the whole set, while a slot sends just what its own row changed. Calling
 * readSettings before setCamera makes the stored values and the stored apply choice the ones that
 * count.
 */
#include "qelQCameraSettingsDlg.h"

#include "qel/capture/qelCameraThreadMv.h"
#include "qel/capture/qelCameraThreadOpenCV.h"

#include <QSettings>
#include <QSignalBlocker>

#include <opencv2/videoio.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace QVD {

namespace {

// Frame-rate changes wait two frames of the old rate (120 ms when it is unknown) with the
// capture paused, so that the device is between frames.
void changeFrameRate(qelCameraThreadOpenCV* capture, const std::function<void()>& change)
{
    // The earlier state is put back at the end, so a capture that was already paused stays paused.
    const bool paused = capture->isPaused();
    capture->setPaused(true);
    const double fps = capture->getProperty(cv::CAP_PROP_FPS);
    // A rate of 1 or less counts as unknown and gets the fixed 120 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(fps > 1.0 ? int(2.0 * fps) : 120));
    // Runs before this function returns, so callers may pass a lambda that captures their locals
    // by reference.
    change();
    capture->setPaused(paused);
}

}  // namespace

qelQCameraSettingsDlg::qelQCameraSettingsDlg(QWidget* parent) : QDialog(parent)
{
    // The widgets must exist before they are connected, and values the form sets while it is built
    // reach no slot.
    ui.setupUi(this);
    setWindowTitle(tr("Camera Settings"));

    // These signals also fire when code changes a widget, not only the user, so readSettings runs
    // the slots too.
    connect(ui.frameRate.slider, &QSlider::valueChanged, this, &qelQCameraSettingsDlg::framerate_slider_cb);
    connect(ui.exposure.slider, &QSlider::valueChanged, this, &qelQCameraSettingsDlg::exposure_slider_cb);
    connect(ui.gain.slider, &QSlider::valueChanged, this, &qelQCameraSettingsDlg::gain_slider_cb);
    connect(ui.sharpness.slider, &QSlider::valueChanged, this, &qelQCameraSettingsDlg::sharpness_slider_cb);
    connect(ui.frameRate.autoCheckBox, &QCheckBox::stateChanged, this,
            &qelQCameraSettingsDlg::framerate_checkbox_cb);
    connect(ui.exposure.autoCheckBox, &QCheckBox::stateChanged, this,
            &qelQCameraSettingsDlg::exposure_checkbox_cb);
    connect(ui.gain.autoCheckBox, &QCheckBox::stateChanged, this, &qelQCameraSettingsDlg::gain_checkbox_cb);
    connect(ui.sharpness.autoCheckBox, &QCheckBox::stateChanged, this,
            &qelQCameraSettingsDlg::sharpness_checkbox_cb);
    connect(ui.resetButton, &QPushButton::clicked, this, &qelQCameraSettingsDlg::reset_cb);
}

// Loads through the widgets, so a value that differs from the shown one runs its slot and goes at
// once to a camera already remembered.
void qelQCameraSettingsDlg::readSettings(QSettings& settings)
{
    // The group is closed again at the end, as the store belongs to the caller and its later keys
    // would otherwise get this prefix.
    settings.beginGroup("CameraSettings");
    const std::pair<const char*, QSlider*> values[] = {{"FrameRate", ui.frameRate.slider},
                                                       {"ExposureTime", ui.exposure.slider},
                                                       {"Gain", ui.gain.slider},
                                                       {"Sharpness", ui.sharpness.slider}};
    // setValue clamps to the slider's present range: a stored exposure of 50000 becomes 50 while
    // the range is -50 to 50.
    for (const auto& [key, slider] : values)
        slider->setValue(settings.value(key, slider->value()).toInt());
    // The boxes follow the sliders, so a box that becomes unchecked here sends the slider value
    // just loaded.
    const std::pair<const char*, QCheckBox*> checks[] = {{"FrameRateCheck", ui.frameRate.autoCheckBox},
                                                         {"ExposureTimeCheck", ui.exposure.autoCheckBox},
                                                         {"GainCheck", ui.gain.autoCheckBox},
                                                         {"SharpnessCheck", ui.sharpness.autoCheckBox},
                                                         {"ApplyAtStartup", ui.applyCheckBox}};
    for (const auto& [key, box] : checks)
        box->setChecked(settings.value(key, box->isChecked()).toBool());
    settings.endGroup();
}

// The keys must stay spelled as in readSettings, which falls back to the widget's value for a key
// it cannot find.
void qelQCameraSettingsDlg::writeSettings(QSettings& settings)
{
    settings.beginGroup("CameraSettings");
    settings.setValue("FrameRate", ui.frameRate.slider->value());
    settings.setValue("ExposureTime", ui.exposure.slider->value());
    settings.setValue("Gain", ui.gain.slider->value());
    settings.setValue("Sharpness", ui.sharpness.slider->value());
    settings.setValue("FrameRateCheck", ui.frameRate.autoCheckBox->isChecked());
    settings.setValue("ExposureTimeCheck", ui.exposure.autoCheckBox->isChecked());
    settings.setValue("GainCheck", ui.gain.autoCheckBox->isChecked());
    settings.setValue("SharpnessCheck", ui.sharpness.autoCheckBox->isChecked());
    settings.setValue("ApplyAtStartup", ui.applyCheckBox->isChecked());
    settings.endGroup();
}

void qelQCameraSettingsDlg::setCamera(qelCameraThread* captureThread)
{
    // Tested before the apply box, so that a camera can be forgotten while applying is off.
    if (!captureThread) {
        camera = nullptr;
        return;
    }
    if (!ui.applyCheckBox->isChecked())
        return;
    // The pointer is borrowed and never deleted here. Whoever owns the thread has to pass null
    // before destroying it, because the slots go on using the pointer.
    camera = captureThread;

    const int frameRate = ui.frameRate.slider->value();
    if (auto* openCv = dynamic_cast<qelCameraThreadOpenCV*>(camera)) {
        // The range comes before the value is read, so what is sent lies inside it: an exposure of
        // 50000 left from the other kind of camera goes out as 50.
        setRange(ui.exposure, -50, 50);
        const int exposure = ui.exposure.slider->value();
        const int gain = ui.gain.slider->value();
        const int sharpness = ui.sharpness.slider->value();
        const bool autoExposure = ui.exposure.autoCheckBox->isChecked();
        // All five properties share one pause, so the wait is paid once and not for each of them.
        changeFrameRate(openCv, [&] {
            openCv->setProperty(cv::CAP_PROP_FPS, frameRate);
            openCv->setProperty(cv::CAP_PROP_EXPOSURE, exposure);
            // Gain and sharpness go out as at least 1 here: a slider at 0 sends 1, a slider at 7
            // sends 7.
            openCv->setProperty(cv::CAP_PROP_GAIN, gain < 1 ? 1 : gain);
            openCv->setProperty(cv::CAP_PROP_SHARPNESS, sharpness < 1 ? 1 : sharpness);
            openCv->setProperty(cv::CAP_PROP_AUTO_EXPOSURE, autoExposure ? 1.0 : 0.0);
        });
    } else if (auto* mv = dynamic_cast<qelCameraThreadMv*>(camera)) {
        // An exposure of -6 left from an OpenCV device is raised to 1 by this range.
        setRange(ui.exposure, 1, 2500000);
        qelMvCamera& device = mv->getCamera();
        // The feature switches the fixed rate on, so it is the reverse of the Auto box.
        device.setBoolValue("AcquisitionFrameRateEnable", !ui.frameRate.autoCheckBox->isChecked());
        device.setEnumValue("ExposureAuto", ui.exposure.autoCheckBox->isChecked() ? 2 : 0);
        device.setEnumValue("GainAuto", ui.gain.autoCheckBox->isChecked() ? 2 : 0);
        // Has no box of its own: it follows the gain row's Auto box, here and in gain_checkbox_cb.
        device.setBoolValue("BlackLevelEnable", ui.gain.autoCheckBox->isChecked());
        device.setEnumValue("SharpnessAuto", ui.sharpness.autoCheckBox->isChecked() ? 1 : 0);
        device.setFloatValue("AcquisitionFrameRate", float(frameRate));
        device.setFloatValue("ExposureTime", float(ui.exposure.slider->value()));
        device.setFloatValue("Gain", float(ui.gain.slider->value()));
        device.setIntValue("Sharpness", static_cast<unsigned int>(ui.sharpness.slider->value()));
    }
    // The box slots return early while no camera is remembered, and reset_cb blocks their signals,
    // so the rows are brought in line with their boxes here.
    for (const auto* row : {&ui.frameRate, &ui.exposure, &ui.gain, &ui.sharpness})
        enableRow(*row);
}

// Without a camera both casts give null and the move changes the widget alone. The same holds for
// the other slider slots.
void qelQCameraSettingsDlg::framerate_slider_cb(int value)
{
    if (auto* mv = dynamic_cast<qelCameraThreadMv*>(camera))
        mv->getCamera().setFloatValue("AcquisitionFrameRate", float(value));
    else if (auto* openCv = dynamic_cast<qelCameraThreadOpenCV*>(camera))
        changeFrameRate(openCv, [&] { openCv->setProperty(cv::CAP_PROP_FPS, value); });
}

// Set directly, without the pause that an OpenCV device gets for a new frame rate.
void qelQCameraSettingsDlg::exposure_slider_cb(int value)
{
    if (auto* mv = dynamic_cast<qelCameraThreadMv*>(camera))
        mv->getCamera().setFloatValue("ExposureTime", float(value));
    else if (auto* openCv = dynamic_cast<qelCameraThreadOpenCV*>(camera))
        openCv->setProperty(cv::CAP_PROP_EXPOSURE, value);
}

void qelQCameraSettingsDlg::gain_slider_cb(int value)
{
    if (auto* mv = dynamic_cast<qelCameraThreadMv*>(camera))
        mv->getCamera().setFloatValue("Gain", float(value));
    else if (auto* openCv = dynamic_cast<qelCameraThreadOpenCV*>(camera))
        openCv->setProperty(cv::CAP_PROP_GAIN, value);
}

// The feature is unsigned, so the slider's range must not go below 0: -1 would wrap to a huge
// value.
void qelQCameraSettingsDlg::sharpness_slider_cb(int value)
{
    if (auto* mv = dynamic_cast<qelCameraThreadMv*>(camera))
        mv->getCamera().setIntValue("Sharpness", static_cast<unsigned int>(value));
    else if (auto* openCv = dynamic_cast<qelCameraThreadOpenCV*>(camera))
        openCv->setProperty(cv::CAP_PROP_SHARPNESS, value);
}

// A state of 0 means unchecked, that is manual control. For an OpenCV device this box changes the
// row alone and sends nothing.
void qelQCameraSettingsDlg::framerate_checkbox_cb(int state)
{
    if (!camera)
        return;
    enableRow(ui.frameRate);
    if (auto* mv = dynamic_cast<qelCameraThreadMv*>(camera)) {
        mv->getCamera().setBoolValue("AcquisitionFrameRateEnable", state == 0);
        if (state == 0)
            mv->getCamera().setFloatValue("AcquisitionFrameRate", float(ui.frameRate.slider->value()));
    }
}

// Unlike the other three boxes, this one sends its state to both kinds of camera.
void qelQCameraSettingsDlg::exposure_checkbox_cb(int state)
{
    if (!camera)
        return;
    enableRow(ui.exposure);
    const int exposure = ui.exposure.slider->value();
    if (auto* mv = dynamic_cast<qelCameraThreadMv*>(camera)) {
        mv->getCamera().setEnumValue("ExposureAuto", state != 0 ? 2 : 0);
        // Back under manual control, the camera gets the slider's value again, so that it matches
        // what the row shows.
        if (state == 0)
            mv->getCamera().setFloatValue("ExposureTime", float(exposure));
    } else if (auto* openCv = dynamic_cast<qelCameraThreadOpenCV*>(camera)) {
        openCv->setProperty(cv::CAP_PROP_AUTO_EXPOSURE, state != 0 ? 1.0 : 0.0);
        if (state == 0)
            openCv->setProperty(cv::CAP_PROP_EXPOSURE, exposure);
    }
}

void qelQCameraSettingsDlg::gain_checkbox_cb(int state)
{
    if (!camera)
        return;
    enableRow(ui.gain);
    if (auto* mv = dynamic_cast<qelCameraThreadMv*>(camera)) {
        // The mode goes out before the manual gain below, the same order as in setCamera.
        mv->getCamera().setEnumValue("GainAuto", state != 0 ? 2 : 0);
        mv->getCamera().setBoolValue("BlackLevelEnable", state != 0);
        if (state == 0)
            mv->getCamera().setFloatValue("Gain", float(ui.gain.slider->value()));
    }
}

void qelQCameraSettingsDlg::sharpness_checkbox_cb(int state)
{
    if (!camera)
        return;
    enableRow(ui.sharpness);
    if (auto* mv = dynamic_cast<qelCameraThreadMv*>(camera)) {
        // The automatic mode is 1 for this feature, where exposure and gain use 2.
        mv->getCamera().setEnumValue("SharpnessAuto", state != 0 ? 1 : 0);
        if (state == 0)
            mv->getCamera().setIntValue("Sharpness", static_cast<unsigned int>(ui.sharpness.slider->value()));
    }
}

void qelQCameraSettingsDlg::reset_cb()
{
    if (!camera)
        return;
    // The kind of camera picks the defaults, since the exposure ranges differ: -6 fits -50 to 50,
    // and 50000 fits 1 to 2500000.
    const bool openCv = dynamic_cast<qelCameraThreadOpenCV*>(camera) != nullptr;
    {
        // The values go to the camera once, by setCamera below.
        std::vector<std::unique_ptr<QSignalBlocker>> blockers;
        // The vector keeps the blockers alive past the loop; they end with this block, before
        // setCamera runs.
        for (const auto* row : {&ui.frameRate, &ui.exposure, &ui.gain, &ui.sharpness})
            for (QObject* widget :
                 std::initializer_list<QObject*>{row->slider, row->spinBox, row->autoCheckBox})
                blockers.push_back(std::make_unique<QSignalBlocker>(widget));
        setValue(ui.frameRate, 30);
        setValue(ui.exposure, openCv ? -6 : 50000);
        setValue(ui.gain, openCv ? 1 : 0);
        setValue(ui.sharpness, openCv ? 1 : 0);
        for (const auto* row : {&ui.frameRate, &ui.exposure, &ui.gain, &ui.sharpness})
            row->autoCheckBox->setChecked(true);
    }
    setCamera(camera);
}

void qelQCameraSettingsDlg::enableRow(const Ui::qelCameraSettings::Row& row)
{
    // The Auto box itself stays enabled, as it is the way back to manual control.
    const bool manual = !row.autoCheckBox->isChecked();
    row.label->setEnabled(manual);
    row.slider->setEnabled(manual);
    row.spinBox->setEnabled(manual);
}

void qelQCameraSettingsDlg::setRange(const Ui::qelCameraSettings::Row& row, int minimum, int maximum)
{
    // A clamped value reaches the camera with the values that follow, not on its own.
    const QSignalBlocker sliderBlocker(row.slider);
    // Both widgets need the same limits, or a value could fit one and be clamped in the other.
    const QSignalBlocker spinBoxBlocker(row.spinBox);
    row.slider->setRange(minimum, maximum);
    row.spinBox->setRange(minimum, maximum);
}

// Sets both widgets, because with the signals blocked in reset_cb neither can follow the other.
void qelQCameraSettingsDlg::setValue(const Ui::qelCameraSettings::Row& row, int value)
{
    row.slider->setValue(value);
    row.spinBox->setValue(value);
}

}  // namespace QVD
