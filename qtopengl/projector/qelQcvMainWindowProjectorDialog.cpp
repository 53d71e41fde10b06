/*
 * Lets the user pick a screen, a pattern size, a step count and a pitch, and puts either a focus
 * image or the projector display full screen on that screen. Both buttons go through chosenScreen,
 * which looks the screen up afresh, and then through showFullScreenOn. connect_cb turns the rows
 * into a pattern set and hands it to the display, which refuses while it is processing a scan; the
 * shell's status and the settings change only once it has accepted. The display is a member and
 * lives as long as the dialog, while the focus window has no parent and is deleted by hand.
 */
#include "qelQcvMainWindowProjectorDialog.h"

#include "qelAppShell.h"
#include "qelQCVImageBox.h"

#include "qel/scan/qelSinPatterns.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QWindow>

#include <climits>

namespace QVD {

namespace {

// The screen must not be null; both callers return early when chosenScreen gives none.
void showFullScreenOn(QWidget* widget, QScreen* screen)
{
    // The native window must exist before it can be given a screen. A window of a fixed size
    // smaller than the screen starts at its corner, as the patterns are made for: a dialog
    // would centre itself.
    widget->winId();
    widget->windowHandle()->setScreen(screen);
    // Screen geometry is in desktop coordinates: a projector to the right of a 1920 pixel wide
    // screen typically starts at (1920, 0), not at (0, 0).
    widget->move(screen->geometry().topLeft());
    widget->showFullScreen();
}

void warn(QWidget* parent, const QString& text)
{
    // exec() blocks the caller until the box is closed, but events go on being handled meanwhile.
    QMessageBox box(QMessageBox::Warning, "Warning", text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

qelQcvMainWindowProjectorDialog::qelQcvMainWindowProjectorDialog(const QString& title, QWidget* parent)
    : qelQInputDialog(title, 10, 10, parent), focusImageBox(new qelQCVImageBox(nullptr))
{
    setObjectName("ConnectProjector");

    focusImageBox->setWindowModality(Qt::WindowModal);
    focusImageBox->setScaledContents(false);
    focusImageBox->setScaleToFit(false);
    const QImage focusImage(":/images/images/focus_Image.png");
    focusImageBox->setImage(focusImage);
    focusImageBox->setMinimumSize(focusImage.size());

    // The device rows follow the order of this list, and chosenScreen uses the row number as an
    // index into a newly read one.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QStringList devices;
    for (QScreen* screen : screens) {
        QString name = screen->name();
        // A Windows name such as \\.\DISPLAY2 becomes DISPLAY2, so the row reads "DISPLAY2
        // [1280x800]".
        name.remove('\\').remove('.');
        devices << QString("%1 [%2x%3]").arg(name).arg(screen->size().width()).arg(screen->size().height());
    }
    // Without a screen both sizes start at -1, the value connect_cb takes as the whole screen.
    const QSize lastSize = screens.isEmpty() ? QSize(-1, -1) : screens.last()->size();

    QGridLayout* screenLayout = addGroupBox("grid_layout", 10, 10, "Screen");
    deviceBox = addComboBox(screenLayout, "Device(s):", devices);
    deviceBox->setCurrentIndex(devices.size() - 1);
    deviceBox->setToolTip("Select the display screen for projection.");
    widthBox = addSpinBox(screenLayout, "Width:", lastSize.width(), -1, INT_MAX, 1);
    widthBox->setToolTip("Specify the width of the projector's screen in pixels.\n -1 will display in "
                         "full-screen mode.");
    heightBox = addSpinBox(screenLayout, "Height:", lastSize.height(), -1, INT_MAX, 1);
    heightBox->setToolTip("Specify the height of the projector's screen in pixels.\n -1 will display in "
                          "full-screen mode.");
    // Each count offered here needs a case in the display's captureStep; frames for a set of
    // another size would be ignored there.
    stepBox = addComboBox(screenLayout, "Step:", {"4", "5", "7"});
    stepBox->setCurrentText("7");
    stepBox->setToolTip("Select how many fringe patterns are to be projected.");
    pitchBox = addComboBox(screenLayout, "Pitch:", {"8", "16", "32"});
    pitchBox->setToolTip(
        "Pitch is the spatial period of the fringe pattern projected on the reference plane.");

    QGridLayout* buttonLayout = addGroupBox("dialog_button_box_layout", 10, 10, QString());
    buttonLayout->addWidget(buttonBox);
    // The slots are named as text and looked up at run time, so renaming showFocusImage or
    // connect_cb without changing these strings still compiles but leaves the button dead.
    QPushButton* focusButton = addButton("Display Focus", QDialogButtonBox::ActionRole, SIGNAL(clicked()),
                                         this, SLOT(showFocusImage()));
    focusButton->setIcon(QIcon(":/images/images/Icon_Focus.png"));
    focusButton->setToolTip(
        "Press to display a focus image in the selected display device.\nPress again to close it.");
    QPushButton* patternsButton = addButton("Display Patterns", QDialogButtonBox::ActionRole,
                                            SIGNAL(clicked()), this, SLOT(connect_cb()));
    patternsButton->setIcon(QIcon(":/images/images/pattern_icon.png"));
    patternsButton->setToolTip("Press to display patterns in the selected display device.");

    setMinimumWidth(300);
}

qelQcvMainWindowProjectorDialog::~qelQcvMainWindowProjectorDialog()
{
    // A window of its own, without parent: deleted here, since no event loop may turn after
    // the main window is gone.
    focusImageBox->close();
    delete focusImageBox;
}

QScreen* qelQcvMainWindowProjectorDialog::chosenScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return nullptr;
    if (screens.size() == 1) {
        QScreen* only = screens.front();
        warn(this, QString("Only one screen (%1) with %2x%3 resolution is detected. Make sure that the "
                           "projector is connected.")
                       .arg(only->name())
                       .arg(only->size().width())
                       .arg(only->size().height()));
        return nullptr;
    }
    // The list may have become shorter since the rows were made, so a row without a screen gives
    // null, with no warning.
    const int index = deviceBox->currentIndex();
    return index >= 0 && index < screens.size() ? screens[index] : nullptr;
}

void qelQcvMainWindowProjectorDialog::showFocusImage()
{
    // Tested before the screen is chosen, so the image can still be closed after the projector has
    // been unplugged.
    if (focusImageBox->isVisible()) {
        focusImageBox->close();
        return;
    }
    QScreen* screen = chosenScreen();
    if (!screen)
        return;
    showFullScreenOn(focusImageBox, screen);
    // Brings the dialog back to the front, since its button is what closes the image again.
    raise();
}

void qelQcvMainWindowProjectorDialog::connect_cb()
{
    QScreen* screen = chosenScreen();
    if (!screen)
        return;
    // -1 (or any size below 1) is the whole screen.
    const QSize screenSize = screen->size();
    // Each side is decided by itself: -1 by 600 on a 1280x800 screen gives patterns of 1280x600.
    const int width = widthBox->value() > 0 ? widthBox->value() : screenSize.width();
    const int height = heightBox->value() > 0 ? heightBox->value() : screenSize.height();
    // The patterns are shown pixel for pixel: a larger one cannot be shown whole.
    if (width > screenSize.width() || height > screenSize.height()) {
        warn(this, QString("The patterns (%1x%2) are larger than the screen (%3x%4). Choose a smaller size.")
                       .arg(width)
                       .arg(height)
                       .arg(screenSize.width())
                       .arg(screenSize.height()));
        return;
    }
    const int pitch = pitchBox->currentText().toInt();
    qelSinPatterns set(width, height, pitch, 1.5707964f, 127.0f, 127.5f, true);
    set.create(stepBox->currentText().toInt());
    const std::vector<cv::Mat> patterns = set.get8U(1.0);
    if (patterns.empty()) {
        warn(this, "Couldn't create the fringe patterns.");
        return;
    }
    // On success the display has already taken the patterns' size and been sent the first pattern,
    // so showing it and blanking it must come afterwards. On refusal it keeps its old patterns,
    // and the focus image stays open.
    if (!projectorDisplay.setPatterns(patterns, pitchBox->currentText().toFloat())) {
        warn(this, qelQcvProjectorDisplay::busyMessage());
        return;
    }
    if (focusImageBox->isVisible())
        focusImageBox->close();
    showFullScreenOn(&projectorDisplay, screen);
    // Blank until a scan starts.
    Q_EMIT projectorDisplay.updatePattern(cv::Mat());
    // Hidden rather than destroyed, because the display now on the projector is a member of this
    // dialog.
    hide();
    if (qelAppShell* shell = qelAppShell::getInstance())
        shell->setProjectorStatus("Connected");
    writeSettings();
}

}  // namespace QVD
