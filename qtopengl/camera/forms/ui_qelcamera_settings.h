/*
 * Builds the widgets of a camera settings dialog and keeps plain pointers to them for the dialog's
 * code. setupUi creates the widgets and layouts, with makeRow producing the four value rows, and
 * then calls retranslateUi for the visible texts. The Qt parents own the widgets, so nothing is
 * deleted here. Of the controls, the slider and spin box pairs and the Ok and Cancel buttons are
 * wired up; the check boxes and Reset are left to the user of the form.
 */
#pragma once
// The form of the camera settings dialog: four rows of label, slider, spin box and "Auto"
// box in a "Settings" group, the apply-when-connected box and Reset below them, then Ok and
// Cancel.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace QVD {

class Ui_qelCameraSettings
{
public:
    // One value of the camera with its automatic control.
    struct Row
    {
        // These pointers stay valid as long as the settings group box, which is the parent of the
        // row's widgets.
        QLabel* label;
        QSlider* slider;
        QSpinBox* spinBox;
        QCheckBox* autoCheckBox;
    };

    QVBoxLayout* verticalLayout;
    QGroupBox* settingsGroupBox;
    QGridLayout* gridLayout;
    Row frameRate;
    Row exposure;
    Row gain;
    Row sharpness;
    QCheckBox* applyCheckBox;
    QPushButton* resetButton;
    QDialogButtonBox* buttonBox;

    // Must run before the pointers above are used, since they hold no value until then.
    void setupUi(QDialog* dialog)
    {
        // A name the caller has already chosen is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName("qelCameraSettings");
        dialog->resize(659, 365);
        dialog->setAutoFillBackground(true);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName("verticalLayout");
        settingsGroupBox = new QGroupBox(dialog);
        settingsGroupBox->setObjectName("settingsGroupBox");
        gridLayout = new QGridLayout(settingsGroupBox);
        gridLayout->setObjectName("gridLayout");

        // makeRow uses settingsGroupBox and gridLayout, so both have to exist by now.
        frameRate = makeRow(0, "framerate", 0, 1000, 30);
        exposure = makeRow(1, "exposure", -50, 2500000, 50000);
        gain = makeRow(2, "gain", 0, 100, 0);
        sharpness = makeRow(3, "sharpness", 0, 100, 0);

        applyCheckBox = new QCheckBox(settingsGroupBox);
        applyCheckBox->setObjectName("applyCheckBox");
        // Spans columns 0 to 2, which leaves column 3, under the "Auto" boxes, for the Reset
        // button.
        gridLayout->addWidget(applyCheckBox, 4, 0, 1, 3);
        resetButton = new QPushButton(settingsGroupBox);
        resetButton->setObjectName("resetButton");
        gridLayout->addWidget(resetButton, 4, 3);
        verticalLayout->addWidget(settingsGroupBox);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName("buttonBox");
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
        verticalLayout->addWidget(buttonBox);

        // Has to follow the creation of the widgets, because it writes to them through the stored
        // pointers.
        retranslateUi(dialog);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }

    // Sets texts and leaves values and connections alone, so it can run again after a change of
    // language.
    void retranslateUi(QDialog* dialog)
    {
        const auto tr = [](const char* text) {
            // The context string is the key under which translations are looked up; changing it
            // would lose existing translations.
            return QCoreApplication::translate("qelCameraSettings", text);
        };
        dialog->setWindowTitle(tr("Dialog"));
        settingsGroupBox->setTitle(tr("Settings"));
        frameRate.label->setText(tr("Frame Rate (fps):"));
        exposure.label->setText(tr("Exposure Time (\u00b5s):"));
        gain.label->setText(tr("Gain (db):"));
        sharpness.label->setText(tr("Sharpness:"));
        for (const Row* row : {&frameRate, &exposure, &gain, &sharpness})
            row->autoCheckBox->setText(tr("Auto"));
        applyCheckBox->setText(tr("Apply above camera settings when connected"));
        applyCheckBox->setToolTip(tr(
            "If it is checked, above settings will be applied to the connected camera,\notherwise no camera "
            "settings will be applied by this application.\nYou can set camera settings from the camera "
            "configuration dialog \nprovides by the camera driver."));
        resetButton->setText(tr("Reset"));
    }

private:
    // Makes one row in the given grid line. The name is the stem of the object names: "gain" gives
    // gainLabel, gainSlider, gainSpinBox and gainCheckBox.
    Row makeRow(int gridRow, const QString& name, int minimum, int maximum, int value)
    {
        Row row;
        row.label = new QLabel(settingsGroupBox);
        row.label->setObjectName(name + "Label");
        row.slider = new QSlider(Qt::Horizontal, settingsGroupBox);
        row.slider->setObjectName(name + "Slider");
        // The range goes first because setValue clamps to the current one. Under Qt's default
        // maximum of 99, the exposure value 50000 would end up as 99.
        row.slider->setRange(minimum, maximum);
        row.slider->setValue(value);
        row.spinBox = new QSpinBox(settingsGroupBox);
        row.spinBox->setObjectName(name + "SpinBox");
        row.spinBox->setRange(minimum, maximum);
        row.spinBox->setValue(value);
        row.autoCheckBox = new QCheckBox(settingsGroupBox);
        row.autoCheckBox->setObjectName(name + "CheckBox");
        gridLayout->addWidget(row.label, gridRow, 0);
        gridLayout->addWidget(row.slider, gridRow, 1);
        gridLayout->addWidget(row.spinBox, gridRow, 2);
        gridLayout->addWidget(row.autoCheckBox, gridRow, 3);
        // Each follows the other.
        QObject::connect(row.slider, &QSlider::valueChanged, row.spinBox, &QSpinBox::setValue);
        // The two connections do not call each other endlessly, because setValue emits nothing
        // when the value is unchanged. QOverload picks the int signal where Qt also offers one
        // with a string.
        QObject::connect(row.spinBox, QOverload<int>::of(&QSpinBox::valueChanged), row.slider,
                         &QSlider::setValue);
        return row;
    }
};

namespace Ui {
// Gives the form the name Ui::qelCameraSettings, the usual Qt way to refer to it.
class qelCameraSettings : public Ui_qelCameraSettings
{};
}  // namespace Ui

}  // namespace QVD
