/*
 * Builds the form of scan parameters and saves the captured images on request. The constructor
 * lays out three groups of rows with their defaults and then lets the stored settings replace
 * them. The images are not kept here: a callable set from outside is asked for them at each press
 * of "Save All". The press arrives in pushButton_cb, which recognises the button by its caption
 * and starts the saving.
 */
#include "qelQScanSettingsPage.h"

#include "getAppDocumentsPath.h"
#include "qelAppShell.h"
#include "qelQBrowseButton.h"

#include "qel/scan/qelImageUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <string>

namespace QVD {

qelQScanSettingsPage::qelQScanSettingsPage(QWidget* parent) : qelQInputDialog(tr("SLS"), 10, 10, parent)
{
    // The same name as the settings group of the rows, set before readSettings runs.
    setObjectName("SettingsScanParam");

    QGridLayout* patterns = addGroupBox("obj_grid_layout", 10, 10, tr("Captured Patterns"));
    patternsPath = addOptionalBrowseRow(patterns, tr("Browse Directory"), true, tr("Save Files As..."),
                                        "All Supported Formats (*.bmp *.jpg *.png *.tif);;");
    // Save mode lets the user type the name of a file that does not exist yet.
    patternsPath->fileDialog->setAcceptMode(QFileDialog::AcceptSave);
    // The file name is appended directly, so the directory string has to end with its own
    // separator.
    patternsPath->lineEdit->setText(QString::fromStdString(getAppDocumentsPath("images")) + "pattern.bmp");
    const QString browseTip = tr("Browse a directory where the captured patterns/images will be stored.");
    patternsPath->setToolTip(browseTip);
    patternsPath->lineEdit->setToolTip(browseTip);
    addPushButtonRow(patterns, tr("Save All"))
        ->setToolTip(tr("Press to save all the captured patterns/images to the disk.\nSaved patterns/images "
                        "will be indexed started with _0,\ni.e., pattern_0.bmp, pattern_1.bmp, so on..."));

    QGridLayout* depthMap = addGroupBox("unwrapping_grid_layout", 10, 10, tr("Depth Map"));
    // Index 1 preselects "Improved".
    addComboBox(depthMap, tr("Algorithm:"), {tr("Old"), tr("Improved")})->setCurrentIndex(1);
    addSpinBox(depthMap, tr("Quality Template:"), 4, 1, 100, 1)
        ->setToolTip(
            tr("Specify the template size in pixels for phase quality computation.\nDefault size is 4."));
    addCheckBox(depthMap, tr(" Threshold"), false)
        ->setToolTip(tr("If it is checked the quality threshold will be considered for the final phase.\nBy "
                        "default it is unchecked."));

    QGridLayout* general = addGroupBox("scanpara_grid_layout", 10, 10, tr("General Parameters"));
    // A Gaussian kernel needs an odd size. Starting at 3 and stepping by 2 between 1 and 99, the
    // arrows visit 1, 3, 5 and so on.
    addSpinBox(general, tr("Gaussian Filter:"), 3, 1, 99, 2)
        ->setToolTip(tr("Specify the Gaussian-Smoothing-Filter's kernel size\nfor reducing the noise in the "
                        "captured fringe patterns.\nValue 1 means that you don't want to apply the filter."));
    addSpinBox(general, tr("Frame Delay:"), 0, 0, 10000, 1)
        ->setToolTip(tr("Specify the delay of camera thread in msec."));
    addSpinBox(general, tr("Mesh Density:"), 6, 1, 9999, 1)
        ->setToolTip(tr("Specify the scanned mesh/pointcloud density factor.\nLower the number higher the "
                        "mesh/pointcloud density and vice versa."));
    addDoubleSpinBox(general, tr("Mesh Filter Angle:"), 10.0, 0.0, 180.0, 1, 1.0)
        ->setToolTip(
            tr("Specify the mesh filter angle in degrees.\nA fast mesh filter will be applied to the "
               "extracted mesh\nthat will remove the sharp edge triangles."));

    // Comes last, when the rows exist, so that stored values replace the defaults given above.
    readSettings();
}

// Only keeps the callable; it is not called before a save, so each save gets the images of that
// moment.
void qelQScanSettingsPage::setObjectImageSource(ImageSource source)
{
    objectImages = std::move(source);
}

void qelQScanSettingsPage::pushButton_cb(bool)
{
    auto* button = qobject_cast<QPushButton*>(sender());
    // The caption is compared in its translated form, so it must stay the same string as in the
    // constructor. Called directly, without a sender, the slot does nothing.
    if (button && button->text() == tr("Save All"))
        saveObjectImages();
}

void qelQScanSettingsPage::saveObjectImages()
{
    // An unset source counts as no images and ends in the same message as an empty list.
    const std::vector<cv::Mat> images = objectImages ? objectImages() : std::vector<cv::Mat>();
    if (images.empty()) {
        QMessageBox::information(this, tr("Information"), tr("Patterns are not captured yet."),
                                 QMessageBox::Ok);
        return;
    }
    QString path = patternsPath->lineEdit->text();
    if (path.isEmpty()) {
        QMessageBox::warning(this, tr("Warning"), tr("Choose where the captured patterns are to be saved."),
                             QMessageBox::Ok);
        return;
    }
    // "scan" becomes "scan.bmp", while "pattern.bmp" stays as it is. "scan.v2" is left alone too,
    // as "v2" counts as its suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += ".bmp";

    std::vector<std::string> unwritten;
    // Numbering starts at 0 after an underscore, so "pattern.bmp" leads to pattern_0.bmp,
    // pattern_1.bmp and so on. The names of files that failed are collected in the last argument.
    qelImageUtil::save(images, path.toStdString(), 0, "_", {}, &unwritten);
    if (!unwritten.empty()) {
        QStringList names;
        for (const std::string& name : unwritten)
            names << QString::fromStdString(name);
        // The file names are filled in last, so a percent sign in a path cannot be taken for a
        // placeholder.
        QMessageBox::warning(this, tr("Warning"),
                             tr("%1 of %2 captured images could not be written:\n%3")
                                 .arg(unwritten.size())
                                 .arg(images.size())
                                 .arg(names.join('\n')),
                             QMessageBox::Ok);
        // Leaves before the success message, even when some of the images were written.
        return;
    }
    if (qelAppShell* shell = qelAppShell::getInstance())
        shell->showStatusMessage(tr("Captured images have been saved."), 5000);
}

}  // namespace QVD
