/*
 * Drives the camera settings dialog against a simulated machine-vision camera that records its
 * feature writes, and against a clip opened through OpenCV. Tests set the form's widgets directly
 * and compare the recorded writes, including their order, with the expected list. Reading the
 * record also empties it, so each comparison covers only what happened since the previous one. The
 * simulator is shared by the whole process and is therefore reset around each test. A camera is
 * taken over only if the apply box is checked before setCamera is called.
 */
#include "qelQCameraSettingsDlg.h"

#include "AppTestSupport.h"
#include "CameraTestSupport.h"
#include "qelQCameraSettingsPage.h"

#include "MvCameraSdk.h"
#include "qel/capture/qelCameraThreadMv.h"
#include "qel/capture/qelCameraThreadOpenCV.h"
#include "support/TestData.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QSettings>

#include <gtest/gtest.h>

#include <ostream>

using namespace QVD;

namespace {

using Form = Ui::qelCameraSettings;

// A small copy of the simulator's record that can be compared in whole vectors. Exact comparison
// of the doubles works because the expected values are small whole numbers.
struct Write
{
    std::string name;
    double value;
    bool operator==(const Write& other) const { return name == other.name && value == other.value; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Write. It makes a failed comparison show names and values instead of raw bytes.
void PrintTo(const Write& write, std::ostream* out)
{
    *out << write.name << "=" << write.value;
}

class qelQCameraSettingsDlgTest : public ::testing::Test
{
protected:
    // Leaves exactly one device, which has index 0. The camera under test and the write record are
    // both addressed by that index.
    void SetUp() override
    {
        MvCameraSim::reset();
        MvCameraSim::DeviceConfig config;
        config.pixelFormat = MV_PIXEL_BGR8;
        MvCameraSim::addDevice(config);
    }
    void TearDown() override { MvCameraSim::reset(); }

    // The feature writes since the last call.
    static std::vector<Write> writes()
    {
        // Copies before clearing. Tests also call this without using the result, just to forget
        // what has been written so far.
        std::vector<Write> out;
        for (const MvCameraSim::FeatureWrite& write : MvCameraSim::featureWrites(0))
            out.push_back({write.name, write.value});
        MvCameraSim::clearFeatureWrites(0);
        return out;
    }
    // An opened machine-vision camera whose own start-up writes are forgotten.
    std::unique_ptr<qelCameraThreadMv> openMv()
    {
        // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Console
        // output of connecting is captured and dropped.
        auto camera = std::make_unique<qelCameraThreadMv>(0, -1, -1);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(camera->connect());
        testing::internal::GetCapturedStdout();
        writes();
        return camera;
    }
    // With a camera attached both calls can cause feature writes, so a test either sets its rows
    // before setCamera or discards the writes afterwards.
    static void setRow(const Form::Row& row, int value, bool automatic)
    {
        row.slider->setValue(value);
        row.autoCheckBox->setChecked(automatic);
    }
    static std::vector<bool> enabledRows(const Form& form)
    {
        // A row counts as enabled only if label, slider and spin box all are. The Auto box is left
        // out, since it must stay usable to switch the row back on. The order is frame rate,
        // exposure, gain, sharpness.
        std::vector<bool> out;
        for (const Form::Row* row : {&form.frameRate, &form.exposure, &form.gain, &form.sharpness})
            out.push_back(row->label->isEnabled() && row->slider->isEnabled() && row->spinBox->isEnabled());
        return out;
    }

    // Has to be declared before form, which refers into it: members are initialised in the order
    // of declaration.
    qelQCameraSettingsDlg dialog;
    const Form& form = dialog.form();
};

}  // namespace

TEST_F(qelQCameraSettingsDlgTest, startsWithTheFormsValuesAndSlidersFollowSpinBoxes)
{
    EXPECT_EQ(dialog.windowTitle(), "Camera Settings");
    EXPECT_EQ(dialog.size(), QSize(659, 365));
    EXPECT_EQ(form.settingsGroupBox->title(), "Settings");
    struct Row
    {
        const Form::Row* row;
        const char* label;
        int minimum, maximum, value;
    };
    // The minimum is read from the slider and the maximum from the spin box, so between them the
    // two widgets are checked for the same range.
    const Row rows[] = {{&form.frameRate, "Frame Rate (fps):", 0, 1000, 30},
                        {&form.exposure, "Exposure Time (\u00b5s):", -50, 2500000, 50000},
                        {&form.gain, "Gain (db):", 0, 100, 0},
                        {&form.sharpness, "Sharpness:", 0, 100, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(r.row->label->text(), QString::fromUtf8(r.label));
        EXPECT_EQ(r.row->slider->minimum(), r.minimum);
        EXPECT_EQ(r.row->spinBox->maximum(), r.maximum);
        EXPECT_EQ(r.row->slider->value(), r.value);
        EXPECT_EQ(r.row->spinBox->value(), r.value);
        EXPECT_EQ(r.row->autoCheckBox->text(), "Auto");
        EXPECT_FALSE(r.row->autoCheckBox->isChecked());
        // Two different values are used, for the exposure -49 and then -48, so that both calls are
        // real changes. Setting a value a widget already holds would emit no signal and prove
        // nothing about the link.
        r.row->spinBox->setValue(r.minimum + 1);
        EXPECT_EQ(r.row->slider->value(), r.minimum + 1);
        r.row->slider->setValue(r.minimum + 2);
        EXPECT_EQ(r.row->spinBox->value(), r.minimum + 2);
    }
    EXPECT_EQ(form.applyCheckBox->text(), "Apply above camera settings when connected");
    EXPECT_FALSE(form.applyCheckBox->isChecked());
    EXPECT_EQ(form.resetButton->text(), "Reset");
}

TEST_F(qelQCameraSettingsDlgTest, keepsItsNineValuesInTheCameraSettingsGroup)
{
    const QString file = QString::fromStdString(qeltest::makeTempDir() + "/settings.ini");
    setRow(form.frameRate, 12, true);
    setRow(form.exposure, 777, false);
    setRow(form.gain, 9, true);
    setRow(form.sharpness, 44, false);
    form.applyCheckBox->setChecked(true);
    {
        // The inner block destroys this object, which writes its values to the file. The second
        // object then reads what was stored.
        QSettings settings(file, QSettings::IniFormat);
        dialog.writeSettings(settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    // Inside the group the keys are listed without its prefix. The group is left again before
    // readSettings, which starts from the top level just as writeSettings did.
    settings.beginGroup("CameraSettings");
    QStringList keys = settings.allKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"ApplyAtStartup", "ExposureTime", "ExposureTimeCheck", "FrameRate",
                                 "FrameRateCheck", "Gain", "GainCheck", "Sharpness", "SharpnessCheck"}));
    EXPECT_EQ(settings.value("ExposureTime").toInt(), 777);
    EXPECT_EQ(settings.value("GainCheck").toBool(), true);
    settings.endGroup();

    // A new dialog starts with 30, 50000, 0 and 0, so the values 12, 777, 9 and 44 can only have
    // come from the file.
    qelQCameraSettingsDlg restored;
    restored.readSettings(settings);
    const Form& again = restored.form();
    EXPECT_EQ(again.frameRate.spinBox->value(), 12);
    EXPECT_EQ(again.exposure.slider->value(), 777);
    EXPECT_EQ(again.gain.slider->value(), 9);
    EXPECT_EQ(again.sharpness.slider->value(), 44);
    EXPECT_EQ(
        std::vector<bool>({again.frameRate.autoCheckBox->isChecked(),
                           again.exposure.autoCheckBox->isChecked(), again.gain.autoCheckBox->isChecked(),
                           again.sharpness.autoCheckBox->isChecked(), again.applyCheckBox->isChecked()}),
        std::vector<bool>({true, false, true, false, true}));

    // Missing keys keep what the widgets hold.
    QSettings empty(QString::fromStdString(qeltest::makeTempDir() + "/empty.ini"), QSettings::IniFormat);
    // The exposure stays at 777 instead of falling back to the form's initial 50000.
    restored.readSettings(empty);
    EXPECT_EQ(again.exposure.slider->value(), 777);
}

TEST_F(qelQCameraSettingsDlgTest, withApplyUncheckedNothingReachesTheCamera)
{
    auto camera = openMv();
    // With the box unchecked the dialog doesn't even keep the pointer, so later changes have no
    // camera to go to.
    dialog.setCamera(camera.get());
    EXPECT_EQ(dialog.getCamera(), nullptr);
    form.exposure.slider->setValue(1234);
    form.gain.autoCheckBox->setChecked(true);
    form.resetButton->click();
    EXPECT_TRUE(writes().empty());
    // The reset button had no effect either: the slider holds what was set just before.
    EXPECT_EQ(form.exposure.slider->value(), 1234);
}

TEST_F(qelQCameraSettingsDlgTest, aMachineVisionCameraGetsItsFeaturesInOrderAndFollowsTheControls)
{
    auto camera = openMv();
    // The box and the rows are set while no camera is attached, so the list below comes from
    // setCamera alone.
    form.applyCheckBox->setChecked(true);
    setRow(form.frameRate, 20, false);
    setRow(form.exposure, 30000, true);
    setRow(form.gain, 5, false);
    setRow(form.sharpness, 40, false);
    dialog.setCamera(camera.get());
    EXPECT_EQ(dialog.getCamera(), camera.get());
    // All switches go out before the first value. A checked Auto box becomes 2 for exposure and
    // gain but 1 for sharpness, while the frame rate switch is inverted: Auto off sends 1.
    // BlackLevelEnable goes along with GainAuto. The exposure time is sent even though its Auto is
    // on.
    EXPECT_EQ(writes(), std::vector<Write>({{"AcquisitionFrameRateEnable", 1},
                                            {"ExposureAuto", 2},
                                            {"GainAuto", 0},
                                            {"BlackLevelEnable", 0},
                                            {"SharpnessAuto", 0},
                                            {"AcquisitionFrameRate", 20},
                                            {"ExposureTime", 30000},
                                            {"Gain", 5},
                                            {"Sharpness", 40}}));
    // The form starts with a minimum of -50; attaching this kind of camera raises it to 1.
    EXPECT_EQ(form.exposure.slider->minimum(), 1);
    EXPECT_EQ(form.exposure.spinBox->maximum(), 2500000);
    EXPECT_EQ(enabledRows(form), std::vector<bool>({true, false, true, true}));

    struct Step
    {
        const char* what;
        std::function<void()> action;
        std::vector<Write> expected;
    };
    // The steps share one camera and run in order, so later ones depend on earlier ones: the frame
    // rate sent after Auto off is the 15 set by the slider. Switching Auto off sends the row's
    // value again, switching it on sends only the switches. Moving the sharpness spin box also
    // moves its slider, yet the value must go out once.
    const Step steps[] = {
        {"gain slider", [&] { form.gain.slider->setValue(7); }, {{"Gain", 7}}},
        {"sharpness spin box", [&] { form.sharpness.spinBox->setValue(60); }, {{"Sharpness", 60}}},
        {"frame rate slider", [&] { form.frameRate.slider->setValue(15); }, {{"AcquisitionFrameRate", 15}}},
        {"exposure Auto off",
         [&] { form.exposure.autoCheckBox->setChecked(false); },
         {{"ExposureAuto", 0}, {"ExposureTime", 30000}}},
        {"gain Auto on",
         [&] { form.gain.autoCheckBox->setChecked(true); },
         {{"GainAuto", 2}, {"BlackLevelEnable", 1}}},
        {"frame rate Auto on",
         [&] { form.frameRate.autoCheckBox->setChecked(true); },
         {{"AcquisitionFrameRateEnable", 0}}},
        {"frame rate Auto off",
         [&] { form.frameRate.autoCheckBox->setChecked(false); },
         {{"AcquisitionFrameRateEnable", 1}, {"AcquisitionFrameRate", 15}}},
        {"sharpness Auto on", [&] { form.sharpness.autoCheckBox->setChecked(true); }, {{"SharpnessAuto", 1}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(writes(), step.expected);
    }
    // The state the steps leave behind: frame rate and exposure ended with Auto off, gain and
    // sharpness with Auto on.
    EXPECT_EQ(enabledRows(form), std::vector<bool>({true, true, false, false}));

    // Passing null detaches the camera; it is still open, so the empty record shows that the
    // dialog has let go of it.
    dialog.setCamera(nullptr);
    EXPECT_EQ(dialog.getCamera(), nullptr);
    form.gain.slider->setValue(3);
    EXPECT_TRUE(writes().empty());
}

TEST_F(qelQCameraSettingsDlgTest, resetGivesEachKindOfCameraItsDefaultsWithAllAutoOn)
{
    struct Case
    {
        const char* kind;
        int exposure, gain, sharpness;
        std::vector<Write> sent;  // to the machine-vision camera
    };
    auto mv = openMv();
    std::vector<cv::Mat> frames;
    qelCameraThreadOpenCV openCv(apptest::writeClip(qeltest::makeTempDir(), 3, {32, 24}, 25.0, frames), -1,
                                 -1);
    ASSERT_TRUE(openCv.connect());
    // For the OpenCV camera no writes are expected, although the machine-vision camera is still
    // open. This shows that the dialog has really moved on to the other camera.
    const std::pair<qelCameraThread*, Case> cases[] = {{mv.get(),
                                                        {"machine vision",
                                                         50000,
                                                         0,
                                                         0,
                                                         {{"AcquisitionFrameRateEnable", 0},
                                                          {"ExposureAuto", 2},
                                                          {"GainAuto", 2},
                                                          {"BlackLevelEnable", 1},
                                                          {"SharpnessAuto", 1},
                                                          {"AcquisitionFrameRate", 30},
                                                          {"ExposureTime", 50000},
                                                          {"Gain", 0},
                                                          {"Sharpness", 0}}}},
                                                       {&openCv, {"OpenCV", -6, 1, 1, {}}}};
    for (const auto& [camera, c] : cases) {
        SCOPED_TRACE(c.kind);
        form.applyCheckBox->setChecked(true);
        dialog.setCamera(camera);
        // Moves two rows away from their defaults so the reset has something to undo. The writes
        // this causes are discarded, leaving only those of the reset.
        setRow(form.frameRate, 5, false);
        setRow(form.gain, 50, false);
        writes();
        form.resetButton->click();
        for (const auto& [row, value] : {std::pair<const Form::Row*, int>{&form.frameRate, 30},
                                         {&form.exposure, c.exposure},
                                         {&form.gain, c.gain},
                                         {&form.sharpness, c.sharpness}}) {
            EXPECT_EQ(row->slider->value(), value);
            EXPECT_EQ(row->spinBox->value(), value);
            EXPECT_TRUE(row->autoCheckBox->isChecked());
        }
        // With Auto on in each row, no value can be edited by hand.
        EXPECT_EQ(enabledRows(form), std::vector<bool>(4, false));
        // Sent once, as setCamera sends it.
        EXPECT_EQ(writes(), c.sent);
    }
}

TEST_F(qelQCameraSettingsDlgTest, anOpenCvDeviceTakesExposuresFromMinus50To50AndWaitsTwoFramesForARateChange)
{
    std::vector<cv::Mat> frames;
    qelCameraThreadOpenCV camera(apptest::writeClip(qeltest::makeTempDir(), 3, {32, 24}, 25.0, frames), -1,
                                 -1);
    ASSERT_TRUE(camera.connect());
    form.applyCheckBox->setChecked(true);
    dialog.setCamera(&camera);
    EXPECT_EQ(form.exposure.slider->minimum(), -50);
    EXPECT_EQ(form.exposure.spinBox->maximum(), 50);
    // The form's initial 50000 lies outside the new range and is cut down to its maximum.
    EXPECT_EQ(form.exposure.slider->value(), 50);
    EXPECT_FALSE(camera.isPaused());

    QElapsedTimer clock;
    clock.start();
    form.frameRate.slider->setValue(10);
    // Two frames at 25 fps take 2 * 40 = 80 ms; the limit of 50 leaves some slack. The time can be
    // measured around setValue because the call returns only after the wait.
    EXPECT_GE(clock.elapsed(), 50) << "two frames of 25 fps";
    // The rate change must leave the capture running.
    EXPECT_FALSE(camera.isPaused());
}

TEST(qelQCameraSettingsPageTest, holdsTheDialogAsAChildWithoutItsOwnButtons)
{
    qelQCameraSettingsPage page;
    EXPECT_EQ(page.windowTitle(), "Camera");
    qelQCameraSettingsDlg* dialog = page.getCameraSettingsDlg();
    ASSERT_NE(dialog, nullptr);
    // A dialog is normally a window of its own; inside the page it has to be a plain child widget,
    // placed in the page's layout.
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->parentWidget(), &page);
    EXPECT_NE(page.getMainLayout()->indexOf(dialog), -1);
    // The page must be shown first. Before that no child counts as visible, and the check that the
    // button box is hidden would pass for the wrong reason.
    ASSERT_TRUE(apptest::showAndWait(&page));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->form().buttonBox->isVisible());
}
