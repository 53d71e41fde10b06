/*
 * Connects the background form to the background of the current 3D view and remembers the choices
 * in the settings. Each handler looks up the view, changes its background, stores the value and
 * asks for a redraw; without a view it does nothing. The restoring flag, shared by the handlers,
 * keeps values that are being read back from being stored again or opening a file dialog. A
 * picture takes a longer path: it is loaded into the view first, and only then is the type
 * switched to "image".
 */
#include "qelQtBackgroundDlg.h"

#include "forms/ui_qelbackgrounddlg.h"
#include "qelAppShell.h"
#include "qelQCenteralMdiArea.h"
#include "qelQGLWidget.h"
#include "sizeFileDialog.h"

#include "qel/render/qelImageFile.h"
#include "qel/renderer/qelGLRenderer.h"
#include "qel/widgets/qelWinBackgroundWidget.h"

#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

#include <GL/gl.h>

namespace QVD {

namespace {

// The formats OpenCV reads, then those read beside it (TGA, PSD, GIF, HDR, PIC).
QString imageFilter()
{
    QString all =
        "All Supported Formats\t*.jpg *.jpeg *.jpe *.jp2 *.png *.bmp *.tif *.tiff *.pgm *.ppm *.pbm";
    QString each =
        "Image: JPG Format\t(*.jpg *.jpeg *.jpe *.jp2)\nImage: PNG Format\t*.png\nImage: BMP Format\t*.bmp\n"
        "Image: DIB Format\t*.dib\nImage: TIF Format\t*.tif\nImage: TIFF Format\t*.tiff\n"
        "Image: PGM Format\t*.pgm\nImage: PPM Format\t*.ppm\nImage: PBM Format\t*.pbm\n"
        "Image: RAS Format\t*.ras\nImage: SR Format\t*.sr\n";
    // Each extension goes into both lists: "tga" adds " *.tga" to the combined filter and a line
    // "Image: TGA Format" of its own.
    for (const std::string& extension : qelImageFile::getExtraExtensions()) {
        const QString ext = QString::fromStdString(extension);
        all += " *." + ext;
        each += QString("Image: %1 Format\t*.%2\n").arg(ext.toUpper(), ext);
    }
    return all + ";\n" + each + "All files (*.*)";
}

// These are positions in the form's type list and also the values stored under "Type", so
// reordering that list would change the meaning of saved settings.
constexpr int kRadialIndex = 4;
constexpr int kImageIndex = 5;

}  // namespace

qelQtBackgroundDlg::qelQtBackgroundDlg()
    : qelQInputDialog("Scene Background", 10, 10, nullptr), ui(std::make_unique<Ui_qelBackgroundDlg>())
{
    // The form sets a title and an object name of its own, so both are replaced after this call.
    // The object name is also the settings group and has to be final before restoreSettings.
    ui->setupUi(this);
    setWindowTitle(tr("Scene Background"));
    setObjectName("SceneBackground");
    setAutoFillBackground(true);

    connect(ui->comboBox, &QComboBox::currentTextChanged, this, &qelQtBackgroundDlg::gradient_changed);
    // The list stands at index 0 until now, so this change fires the handler just connected and
    // applies the radial layout to an open view.
    ui->comboBox->setCurrentIndex(kRadialIndex);

    ui->topclr->setModalDialog(false);
    ui->topclr->setColor(QColor(43, 43, 43, 255));
    qelQColorButton::setCustomColor(0, QColor(0, 0, 0, 255));
    qelQColorButton::setCustomColor(2, QColor(38, 44, 49, 255));
    connect(ui->topclr, &qelQColorButton::changed, this, &qelQtBackgroundDlg::topclr_cb);
    ui->bottomclr->setModalDialog(false);
    // As with the top colour, the default is set before the connection, so it does not run the
    // handler.
    ui->bottomclr->setColor(QColor(204, 204, 204, 255));
    qelQColorButton::setCustomColor(1, QColor(115, 127, 229, 255));
    qelQColorButton::setCustomColor(3, QColor(138, 148, 163, 255));
    connect(ui->bottomclr, &qelQColorButton::changed, this, &qelQtBackgroundDlg::bottomclr_cb);

    connect(ui->browse, &QPushButton::clicked, this, &qelQtBackgroundDlg::browse_cb);
    connect(ui->checkBox, &QCheckBox::toggled, this, &qelQtBackgroundDlg::stretch_cb);
    connect(ui->buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            [this] { reset_cb(); });

    // Runs after the connections, so that the values read back reach the view through the same
    // handlers as a user's change.
    restoreSettings();
}

// Defined here because deleting the form through unique_ptr needs its complete type.
qelQtBackgroundDlg::~qelQtBackgroundDlg() = default;

qelGLRenderer* qelQtBackgroundDlg::activeView()
{
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    // A single window is used even when it is not the active one. With several the active one
    // counts, and the result is null when there is none or it does not hold a renderer.
    QMdiSubWindow* window = windows.size() == 1 ? windows.front() : area->activeSubWindow();
    return window ? dynamic_cast<qelGLRenderer*>(window->widget()) : nullptr;
}

void qelQtBackgroundDlg::restoreSettings()
{
    // Each value falls back on what its control shows now, so a first run keeps the constructor's
    // defaults.
    QSettings settings;
    settings.beginGroup(objectName());
    const QString imageFile = settings.value("ImageFile", ui->lineEdit->text()).toString();
    ui->lineEdit->setText(imageFile);
    const int type = settings.value("Type", ui->comboBox->currentIndex()).toInt();
    // A stored image comes back only with its file; otherwise the radial layout stays.
    if (type == kImageIndex)
        restoreImage(imageFile);
    else
        ui->comboBox->setCurrentIndex(type);
    ui->topclr->setColor(settings.value("TopColor", ui->topclr->color()).value<QColor>());
    ui->bottomclr->setColor(settings.value("BottomColor", ui->bottomclr->color()).value<QColor>());
    ui->checkBox->setChecked(settings.value("Stretch", ui->checkBox->isChecked()).toBool());
    // Cleared only after the setters above: while the flag is set, storeSetting ignores the
    // changes their signals report.
    restoring = false;
}

void qelQtBackgroundDlg::restoreImage(const QString& path)
{
    auto* view = dynamic_cast<qelQGLWidget*>(activeView());
    if (!view)
        return;
    // The dialog may be deleted before the view is ready; the guarded pointer is then null and the
    // callback ends.
    const QPointer<qelQtBackgroundDlg> dialog(this);
    view->whenGLReady([dialog, path] {
        if (!dialog)
            return;
        // The old value is put back instead of false, so this works both inside restoreSettings
        // and after it has finished.
        const bool wasRestoring = dialog->restoring;
        dialog->restoring = true;
        // The picture has to be loaded before the type changes, because gradient_changed returns
        // early for "image" while there is no texture.
        if (dialog->loadImage(path))
            dialog->ui->comboBox->setCurrentIndex(kImageIndex);
        dialog->restoring = wasRestoring;
    });
}

void qelQtBackgroundDlg::storeSetting(const QString& key, const QVariant& value) const
{
    if (restoring)
        return;
    // The object name is the group, so the type is kept under "SceneBackground/Type".
    QSettings settings;
    settings.beginGroup(objectName());
    settings.setValue(key, value);
}

bool qelQtBackgroundDlg::loadImage(const QString& path, std::string* reason)
{
    qelGLRenderer* view = activeView();
    if (!view || path.isEmpty()) {
        // The view may have closed while the file dialog was open.
        if (reason)
            *reason = !view ? tr("no 3D view is open to show it in").toStdString()
                            : tr("no file was chosen").toStdString();
        return false;
    }
    // Loading a picture involves an OpenGL texture, so this view's context is made current first.
    view->glMakeCurrent();
    qelWinBackgroundWidget& background = *view->getBackgroundWidget();
    // On failure the method leaves before enabling the background or asking for a redraw; the
    // reason, if wanted, comes from the loader.
    if (!background.loadImage(path.toStdString(), reason))
        return false;
    background.setEnabled(true);
    view->glUpdate();
    return true;
}

void qelQtBackgroundDlg::gradient_changed(const QString& text)
{
    qelGLRenderer* view = activeView();
    if (!view)
        return;
    qelWinBackgroundWidget& background = *view->getBackgroundWidget();
    // The texts are the untranslated entries of the form. An unknown text leaves by the last
    // branch, with nothing stored.
    if (text == "none") {
        background.setEnabled(false);
    } else if (text == "centered") {
        background.setCenteredGradient();
        background.setEnabled(true);
    } else if (text == "horizontal") {
        background.setHorizontalGradient();
        background.setEnabled(true);
    } else if (text == "vertical") {
        background.setVerticalGradient();
        background.setEnabled(true);
    } else if (text == "radial") {
        background.setRadialGradient();
        background.setEnabled(true);
    } else if (text == "image") {
        // Without a picture the user is asked for one. A successful browse_cb comes back to this
        // method with the texture in place and stores the type then, so this call just ends.
        if (!background.getTexture()) {
            if (!restoring)
                browse_cb();
            return;
        }
        background.setToImage();
        background.setEnabled(true);
    } else {
        return;
    }
    // Stores the position rather than the text, for example 4 for "radial".
    storeSetting("Type", ui->comboBox->findText(text));
    view->glUpdate();
}

void qelQtBackgroundDlg::topclr_cb()
{
    const QColor colour = ui->topclr->color();
    qelGLRenderer* view = activeView();
    // An invalid colour is neither shown nor stored.
    if (!view || !colour.isValid())
        return;
    view->getBackgroundWidget()->setColor1(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF());
    // The first colour is also the view's clear colour, so the two have to change together.
    view->setClearColor(Color4<float>(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()));
    storeSetting("TopColor", colour);
    view->glUpdate();
}

void qelQtBackgroundDlg::bottomclr_cb()
{
    const QColor colour = ui->bottomclr->color();
    qelGLRenderer* view = activeView();
    if (!view || !colour.isValid())
        return;
    // Only the second background colour changes here; the clear colour follows the first.
    view->getBackgroundWidget()->setColor2(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF());
    storeSetting("BottomColor", colour);
    view->glUpdate();
}

void qelQtBackgroundDlg::browse_cb()
{
    // Checked before the file dialog opens, so the user is not asked for a picture that has no
    // view to go to.
    if (!activeView())
        return;
    qelAppShell* shell = qelAppShell::getInstance();
    QFileDialog dialog(shell ? shell->getShellWidget() : nullptr);
    sizeFileDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowTitle(tr("Select File"));
    dialog.setNameFilter(imageFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    std::string reason;
    // The path is shown and stored only after a successful load, so a bad file leaves the previous
    // entry in place.
    if (!loadImage(path, &reason)) {
        QMessageBox::warning(
            this, tr("Scene Background"),
            tr("The picture %1 cannot be shown: %2.").arg(path, QString::fromStdString(reason)));
        return;
    }
    ui->lineEdit->setText(path);
    storeSetting("ImageFile", path);
    // Chosen in the Type box, "image" is already the current text: no change signal comes.
    if (ui->comboBox->currentIndex() == kImageIndex)
        gradient_changed(ui->comboBox->currentText());
    else
        ui->comboBox->setCurrentIndex(kImageIndex);
}

void qelQtBackgroundDlg::stretch_cb(bool checked)
{
    qelGLRenderer* view = activeView();
    if (!view)
        return;
    // The two settings run opposite ways: checked turns fit-to-view off. It also takes the colour
    // buffer out of the clear, while depth and stencil are cleared in both cases.
    view->getBackgroundWidget()->setFitToView(!checked);
    view->setGLClear(checked ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                             : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    storeSetting("Stretch", checked);
    view->glUpdate();
}

void qelQtBackgroundDlg::reset_cb()
{
    qelGLRenderer* view = activeView();
    if (!view)
        return;
    // Unloading the picture concerns a texture of this view, so its context has to be current.
    view->glMakeCurrent();
    qelWinBackgroundWidget& background = *view->getBackgroundWidget();
    if (background.getTexture()) {
        background.unloadImage();
        ui->lineEdit->setText(tr("no image..."));
    }
    // The same defaults as in the constructor, as fractions: 43 / 255 is about 0.169, and 0.8
    // stands for 204 / 255.
    const float grey = 43.0f / 255.0f;
    background.setColor1(grey, grey, grey, 1.0f);
    background.setColor2(0.8f, 0.8f, 0.8f, 1.0f);
    {
        // Blocks the handlers while the controls catch up, as each of them would otherwise store
        // its value and redraw. The block ends with the braces.
        const QSignalBlocker topBlocker(ui->topclr);
        const QSignalBlocker bottomBlocker(ui->bottomclr);
        const QSignalBlocker typeBlocker(ui->comboBox);
        ui->topclr->setColor(QColor::fromRgbF(grey, grey, grey, 1.0));
        ui->bottomclr->setColor(QColor::fromRgbF(0.8, 0.8, 0.8, 1.0));
        ui->comboBox->setCurrentIndex(kRadialIndex);
    }
    background.setFitToView(false);
    background.setRadialGradient();
    background.setEnabled(true);
    // The blocked handlers have stored nothing, so the new values are written here by hand,
    // followed by a single redraw.
    storeSetting("Type", kRadialIndex);
    storeSetting("TopColor", ui->topclr->color());
    storeSetting("BottomColor", ui->bottomclr->color());
    storeSetting("ImageFile", QString());
    view->glUpdate();
}

}  // namespace QVD
