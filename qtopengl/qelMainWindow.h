#pragma once
#include <QMainWindow>

#include <memory>

class QAction;
class QDockWidget;
class QDoubleSpinBox;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QToolBar;

namespace QVD {

class qelQCameraSettingsDlg;
class qelQCameraSettingsPage;
class qelQCVCameraDialog;
class qelQDialog;
class qelQLeftDockWidget;
class qelQGLWidget;
class qelQPreferencesPages;
class qelQcvMainWindowProjectorDialog;
class qelQcvProjectorDisplay;

// The application's one top-level window: menus, tool bar, the hardware status and point-cloud
// docks, the status bar, the camera preview panel, the central MDI area and the preferences.
// Other parts of the program, on any thread, reach it through getInstance() and post status
// texts through it.
class qelMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    qelMainWindow();
    ~qelMainWindow() override;

    // The window being shown, or null before it is constructed and after it is destroyed.
    static qelMainWindow* getInstance();

    // Shows the text, elided in the middle to half the window's width, for `timeout` ms.
    // Callable from any thread: the work is posted to the GUI thread.
    void showStatusMessage(const QString& text, int timeout);

    // Window geometry and state and the six scan values; the window keys are written only when
    // the user confirms quitting.
    void readSettings();
    void writeSettings();
    // The application's style text from the compiled-in style sheet; empty when it is missing.
    QString loadStylesSheet() const;

    qelQDialog* getCameraPreviewPanel() const { return cameraPreviewPanel; }
    qelQPreferencesPages* getPreferencesDialog() const { return preferencesDialog.get(); }
    qelQCVCameraDialog* getCameraDialog() const { return cameraDialog; }
    // The preference page "Camera" and the camera settings dialog it holds.
    qelQCameraSettingsPage* getCameraSettingsPage() const;
    qelQCameraSettingsDlg* getCameraSettingsDlg() const;
    qelQcvMainWindowProjectorDialog* getProjectorDialog() const { return projectorDialog; }
    // The window the projector shows; the scan control reaches it here from any thread.
    qelQcvProjectorDisplay* getProjectorDisplay() const;
    // The text of the hardware panel's projector button.
    void setProjectorStatus(const QString& text);
    // Modal about box from the HELP menu.
    void showAboutBox();

    // The central area's current widget when it is a 3D view, else null.
    qelQGLWidget* getActiveView() const;
    // The widget named "project_tree" in the panel of the dock "Right Dock", or null.
    QWidget* getProjectTreeWidget() const;
    // Refreshes the project tree for the change kind; nothing while there is no tree.
    void refreshProjectTree(int kind);

public Q_SLOTS:
    // Opens the camera dialog with its stored rows, unless a camera is connected already.
    void p_camera_status_btn_cb();
    // Shows the preferences without waiting for them.
    void p_settings_action_cb();
    void p_projector_status_btn_cb();
    void p_exit_action_cb();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    void createActions();
    void createToolBar();
    void createDockWidgets();
    QWidget* createHardwareStatusPanel();
    QWidget* createPointCloudPanel();
    // The project tree's menu of the meshes, "right_click_menu".
    QMenu* createProjectTreeMenu();
    // The one 3D view "3D-View", maximised in the central area and deleted when closed.
    QMdiSubWindow* create3DView();
    void placeCameraPreviewPanel();
    // Opens the address in the desktop's browser; says so in the status bar when it cannot.
    void openWebPage(const QString& address);
    void checkForUpdates();

    QPushButton* cameraStatusBtn = nullptr;
    QPushButton* projectorStatusBtn = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* scanAction = nullptr;
    QAction* alignAction = nullptr;
    QAction* repairAction = nullptr;
    QAction* smoothAction = nullptr;
    QAction* mergeAction = nullptr;
    QAction* remeshAction = nullptr;
    QAction* editInRendererAction = nullptr;
    qelQLeftDockWidget* projectTreeHost = nullptr;
    // The entries of the project tree's menu; disabled until their commands exist.
    QAction* selectAllMeshesAction = nullptr;
    QAction* unselectAllMeshesAction = nullptr;
    QAction* showAllMeshesAction = nullptr;
    QAction* hideAllMeshesAction = nullptr;
    QAction* gizmoAction = nullptr;
    QAction* translateCentroidAction = nullptr;
    QAction* meshStatisticsAction = nullptr;
    QMenuBar* mainMenuBar = nullptr;
    QStatusBar* mainStatusBar = nullptr;
    qelQDialog* cameraPreviewPanel = nullptr;
    qelQCVCameraDialog* cameraDialog = nullptr;
    // A window of its own, without parent; it goes with this window.
    std::unique_ptr<qelQPreferencesPages> preferencesDialog;
    qelQcvMainWindowProjectorDialog* projectorDialog = nullptr;

    QDoubleSpinBox* projectorCameraDistanceSpinBox = nullptr;     // D
    QDoubleSpinBox* projectorReferenceDistanceSpinBox = nullptr;  // L
    QDoubleSpinBox* targetReferenceWidthSpinBox = nullptr;        // W
    QDoubleSpinBox* targetReferenceHeightSpinBox = nullptr;       // H
    QDoubleSpinBox* noiseRemovalResidueSpinBox = nullptr;
    QDoubleSpinBox* noiseRemovalRangeSpinBox = nullptr;

    QString styleSheetText;
};

}  // namespace QVD
