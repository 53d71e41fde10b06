/*
 * Assembles the main window and carries its settings from one run to the next. The constructor
 * creates the dialogs, bars, preview panel, docks, central area and preferences, and reads the
 * settings last because they are written into those widgets. The camera dialog's signals then
 * drive the status buttons, the projector display and the camera settings. Closing goes through
 * one question, after which the settings are saved and the event loop ends.
 */
#include "qelMainWindow.h"

#include "qelQBusyRunner.h"
#include "qelQCVCameraDialog.h"
#include "qelQCameraSettingsDlg.h"
#include "qelQCameraSettingsPage.h"
#include "qelQCenteralMdiArea.h"
#include "qelQDialog.h"
#include "qelWindowTitleFit.h"
#include "qelQPreferencesPages.h"
#include "qelQScanSettingsPage.h"
#include "qelQcvMainWindowProjectorDialog.h"
#include "qelQcvProjectorDisplay.h"
#include "qelUpdateService.h"

#include "qel/capture/qelCameraThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTextStream>
#include <QWindow>

namespace QVD {

namespace {

// Set early in the constructor, so code called during the rest of the construction already finds
// the window, though members created later are still null.
qelMainWindow* instance = nullptr;

// QSettings can be neither copied nor moved; returning the temporary directly works through
// C++17's guaranteed elision, which a named local would not get.
QSettings openSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

}  // namespace

qelMainWindow* qelMainWindow::getInstance()
{
    return instance;
}

qelMainWindow::qelMainWindow() : QMainWindow(nullptr)
{
    cameraDialog = new qelQCVCameraDialog(tr("Capture Media"), this);
    projectorDialog = new qelQcvMainWindowProjectorDialog("Projector", this);
    busyRunner = std::make_unique<qelQBusyRunner>(this);
    instance = this;
    registerShell();
    qelWindowTitleFit::install();
    setObjectName("AppMainWindow");
    setWindowTitle(QCoreApplication::applicationName());
    setDockNestingEnabled(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);

    // An id of -1 means the font could not be loaded. That is only logged, and Qt substitutes
    // another family where a style asks for Roboto.
    const int fontId = QFontDatabase::addApplicationFont(":/images/fonts/Roboto-Regular.ttf");
    qDebug() << "Roboto font" << fontId << QFontDatabase::applicationFontFamilies(fontId);
    styleSheetText = loadStylesSheet();

    mainMenuBar = new QMenuBar(this);
    mainMenuBar->setObjectName("menuBar");
    mainMenuBar->setAutoFillBackground(true);
    mainMenuBar->setGeometry(QRect(0, 25, 1400, 21));
    setMenuBar(mainMenuBar);

    mainStatusBar = new QStatusBar(this);
    mainStatusBar->setObjectName("statusBar");
    mainStatusBar->setSizeGripEnabled(false);
    mainStatusBar->setFixedHeight(50);
    auto* logo = new QLabel(mainStatusBar);
    logo->setPixmap(QPixmap(":/images/images/Orlix_Logo2.png"));
    mainStatusBar->addPermanentWidget(logo, 0);
    mainStatusBar->setStyleSheet("color: white; font-size: 14px; font-family: Roboto; font-weight: bold;");
    setStatusBar(mainStatusBar);
    // The timeout is in milliseconds, so the text stays for almost 17 minutes unless another
    // message replaces it.
    showStatusMessage(tr("Ready"), 999999);

    setStyleSheet(styleSheetText);

    // Holds the live camera pictures at the window's bottom right corner.
    cameraPreviewPanel = new qelQDialog(QString(), 0, 0, this);
    cameraPreviewPanel->setFixedSize(256, 166);
    cameraPreviewPanel->setModal(false);
    cameraPreviewPanel->setWindowModality(Qt::NonModal);
    cameraPreviewPanel->setWindowFlags(cameraPreviewPanel->windowFlags() | Qt::FramelessWindowHint);
    cameraPreviewPanel->hide();

    cameraDialog->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cameraDialog->setAutoFillBackground(true);
    cameraDialog->setPreviewPanel(this, cameraPreviewPanel);

    createActions();
    createToolBar();
    createDockWidgets();

    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    area->setParent(this);
    area->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(area);
    create3DView();
    refreshProjectTree(1);

    // Must exist before the connections below and readSettings(), which reach the camera settings
    // dialog through it.
    preferencesDialog = std::make_unique<qelQPreferencesPages>();
    preferencesDialog->setModal(false);
    preferencesDialog->setWindowModality(Qt::WindowModal);
    // A window without a parent inherits no style sheet from this one, so it is given the text
    // itself.
    preferencesDialog->setStyleSheet(styleSheetText);
    // "Save All" writes the images of the projector display's last object scan.
    preferencesDialog->getScanSettingsPage()->setObjectImageSource(
        [this] { return getProjectorDisplay()->getObjectImages(); });

    connect(cameraDialog, &qelQCVCameraDialog::connected, getCameraSettingsDlg(),
            &qelQCameraSettingsDlg::setCamera);
    connect(
        cameraDialog, &qelQCVCameraDialog::started, this,
        [this] { cameraStatusBtn->setText(tr("Connected")); }, Qt::DirectConnection);
    // A direct connection runs the handler inside the emit, so the settings dialog has let go of
    // the camera before the emitter continues. As the handler touches widgets, the signal has to
    // be emitted on the GUI thread.
    connect(
        cameraDialog, &qelQCVCameraDialog::stopped, this,
        [this] {
            cameraStatusBtn->setText(tr("Not Connected"));
            // A projector without a camera cannot scan.
            setProjectorStatus(tr("Not Connected"));
            if (getProjectorDisplay()->isVisible())
                getProjectorDisplay()->hide();
            getCameraSettingsDlg()->setCamera(nullptr);
        },
        Qt::DirectConnection);

    readSettings();
}

// The stopped handler uses the preferences and the projector display. Left to Qt's cleanup of
// children, the camera dialog would go only after members such as preferencesDialog had been
// destroyed.
qelMainWindow::~qelMainWindow()
{
    qDebug() << "qelMainWindow destructor...";
    // Its cameras are disconnected, and say so, while this window is still whole.
    delete cameraDialog;
    cameraDialog = nullptr;
    // The comparison keeps a window that is destroyed late from clearing the pointer of a newer
    // one.
    if (instance == this)
        instance = nullptr;
    unregisterShell();
}

QString qelMainWindow::loadStylesSheet() const
{
    QFile file(":/images/images/style.qss");
    if (!file.exists()) {
        qDebug() << "Couldn't find stylesheet file!\n";
        return QString();
    }
    if (!file.open(QFile::ReadOnly | QFile::Text))
        return QString();
    return QTextStream(&file).readAll();
}

void qelMainWindow::showStatusMessage(const QString& text, int timeout)
{
    // Queued even on the GUI thread; the window is measured there too, never from a worker.
    QStatusBar* bar = mainStatusBar;
    // The lambda owns a copy of the text, so the caller's string may go at once. With the bar as
    // context, Qt drops the call if the bar is destroyed first. The text appears only when the GUI
    // thread next handles events; in a window 1400 wide it is elided to 700 pixels.
    QMetaObject::invokeMethod(
        bar,
        [this, bar, text, timeout] {
            bar->showMessage(bar->fontMetrics().elidedText(text, Qt::ElideMiddle, width() / 2), timeout);
        },
        Qt::QueuedConnection);
}

void qelMainWindow::readSettings()
{
    QSettings settings = openSettings();
    const QRect available = screen()->availableGeometry();
    // The default for a first start, which restoreGeometry() replaces when a stored geometry
    // exists. On an available area of 1920 by 1080 the window becomes 1728 by 864 and is placed at
    // 96, 108.
    resize(int(0.9 * available.width()), int(0.8 * available.height()));
    move((available.width() - width()) / 2, (available.height() - height()) / 2);
    restoreGeometry(settings.value("Window/Geometry", QByteArray()).toByteArray());
    if (settings.value("Window/Maximized", false).toBool()) {
        showMaximized();
        setGeometry(screen()->availableGeometry());
    }
    // The version 0 must match the one given to saveState(), or the state is refused. Docks and
    // tool bars are matched by object name, so they have to exist already.
    restoreState(settings.value("Window/State", QByteArray()).toByteArray(), 0);

    const std::pair<const char*, QDoubleSpinBox*> scanValues[] = {
        {"Scan/ProjectorCameraDistance", projectorCameraDistanceSpinBox},
        {"Scan/ProjectorReferenceDistance", projectorReferenceDistanceSpinBox},
        {"Scan/TargetReferenceWidth", targetReferenceWidthSpinBox},
        {"Scan/TargetReferenceHeight", targetReferenceHeightSpinBox},
        {"Scan/NoiseRemovalResidue", noiseRemovalResidueSpinBox},
        {"Scan/NoiseRemovalRange", noiseRemovalRangeSpinBox},
    };
    // A missing key leaves the box at its present value, and the box limits a stored number to its
    // own range.
    for (const auto& [key, box] : scanValues)
        box->setValue(settings.value(key, box->value()).toDouble());
    preferencesDialog->getScanSettingsPage()->readSettings(settings);
    getCameraSettingsDlg()->readSettings(settings);
}

// The keys must be spelled as in readSettings(), since a mismatch would silently bring back the
// default at the next start. QSettings writes pending changes out when it is destroyed at the end
// of this method.
void qelMainWindow::writeSettings()
{
    QSettings settings = openSettings();
    settings.setValue("Window/Geometry", saveGeometry());
    settings.setValue("Window/Maximized", isMaximized());
    settings.setValue("Window/State", saveState(0));
    settings.setValue("Scan/ProjectorCameraDistance", projectorCameraDistanceSpinBox->value());
    settings.setValue("Scan/ProjectorReferenceDistance", projectorReferenceDistanceSpinBox->value());
    settings.setValue("Scan/TargetReferenceWidth", targetReferenceWidthSpinBox->value());
    settings.setValue("Scan/TargetReferenceHeight", targetReferenceHeightSpinBox->value());
    settings.setValue("Scan/NoiseRemovalResidue", noiseRemovalResidueSpinBox->value());
    settings.setValue("Scan/NoiseRemovalRange", noiseRemovalRangeSpinBox->value());
    preferencesDialog->getScanSettingsPage()->writeSettings(settings);
    getCameraSettingsDlg()->writeSettings(settings);
}

// Not usable before the constructor has created the preferences, which own the page.
qelQCameraSettingsPage* qelMainWindow::getCameraSettingsPage() const
{
    return preferencesDialog->getCameraSettingsPage();
}

qelQCameraSettingsDlg* qelMainWindow::getCameraSettingsDlg() const
{
    return getCameraSettingsPage()->getCameraSettingsDlg();
}

void qelMainWindow::p_camera_status_btn_cb()
{
    if (cameraDialog->getCameras().empty()) {
        cameraDialog->readSettings();
        cameraDialog->show();
        return;
    }
    QMessageBox::warning(this, tr("WARNING"), tr("Camera has already been connected."), QMessageBox::Ok);
}

void qelMainWindow::p_settings_action_cb()
{
    // The dialog has no parent widget, but the window system keeps it above the main window as
    // it does a parented dialog, also once one of its file dialogs has closed and the main window
    // is activated.
    preferencesDialog->winId();
    // A widget has no window handle until its native window exists. The winId() call above creates
    // it, so the relation is already in place at the first show.
    if (QWindow* own = preferencesDialog->windowHandle())
        own->setTransientParent(windowHandle());
    preferencesDialog->show();
}

qelQcvProjectorDisplay* qelMainWindow::getProjectorDisplay() const
{
    return projectorDialog->getProjectorDisplay();
}

QWidget* qelMainWindow::getProjectorDisplayWidget() const
{
    return getProjectorDisplay();
}

void qelMainWindow::setProjectorStatus(const QString& text)
{
    projectorStatusBtn->setText(text);
}

// Hiding a visible display does not end the call: the projector dialog opens in both cases, with
// its stored settings read again.
void qelMainWindow::p_projector_status_btn_cb()
{
    qelQcvProjectorDisplay* display = getProjectorDisplay();
    if (display->isVisible()) {
        display->hide();
        setProjectorStatus("Connect");
    }
    projectorDialog->readSettings();
    projectorDialog->show();
}

// Goes through closeEvent(), so this way out asks the same question as the title bar's close
// button.
void qelMainWindow::p_exit_action_cb()
{
    close();
}

void qelMainWindow::keyPressEvent(QKeyEvent* event)
{
    // The modifiers are compared as a whole, so Alt+Shift+Return does not match, nor does the
    // keypad's Enter, which has its own key code. Keys not handled here are ignored and left to
    // Qt's further handling.
    if (event->key() == Qt::Key_Return && event->modifiers() == Qt::AltModifier) {
        showFullScreen();
        event->accept();
        return;
    }
    event->ignore();
}

// The preview panel is a separate window that does not follow this one by itself, so moves and
// resizes both place it again.
void qelMainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    placeCameraPreviewPanel();
}

void qelMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    mainStatusBar->setSizeGripEnabled(!isMaximized());
    placeCameraPreviewPanel();
}

// For a window at 100, 100 of 1400 by 900, a panel of 256 by 166 and a status bar 50 high, the
// panel goes to x = 100 + 1400 - 256 + 4 = 1248 and y = 100 + 900 - 166 - 50 - 50 = 734.
void qelMainWindow::placeCameraPreviewPanel()
{
    // Move and resize events can arrive before the constructor has created the panel.
    if (!cameraPreviewPanel)
        return;
    // The panel is a frameless window of its own: global coordinates.
    cameraPreviewPanel->move(pos().x() + width() - cameraPreviewPanel->width() + 4,
                             pos().y() + height() - cameraPreviewPanel->height() - mainStatusBar->height() -
                                 50);
}

void qelMainWindow::closeEvent(QCloseEvent* event)
{
    // The window is never closed by Qt: a confirmed quit ends the event loop instead.
    event->ignore();
    QMessageBox question(QMessageBox::Question, windowTitle(), tr("Are you sure you want to quit?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    // Dismissing the box with Escape counts as No, and nothing has been saved or shut down by
    // then.
    if (question.exec() != QMessageBox::Yes)
        return;
    // Saved before the other windows close, so the stored layout is the one the user was looking
    // at.
    writeSettings();
    win_sparkle_cleanup();
    QApplication::closeAllWindows();
    // Only asks the event loop to stop; this handler returns first, and the window is destroyed
    // later by its owner.
    QCoreApplication::exit(0);
}

void qelMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the drop itself only after the enter event was accepted, so drags without URLs
    // never reach dropEvent().
    if (event->mimeData()->hasUrls())
        event->accept();
    else
        event->ignore();
}

}  // namespace QVD
