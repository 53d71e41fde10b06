#pragma once
#include "qelAppShell.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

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

class qelCameraThread;
class qelQCameraSettingsDlg;
class qelQCameraSettingsPage;
class qelQCVCameraDialog;
class qelMesh;
class qelMeshList;
class qelMeshWorkCopy;
class qelQBusyRunner;
class qelQDialog;
class qelQGLWidget;
class qelQLeftDockWidget;
class qelQPreferencesPages;
class qelQcvMainWindowProjectorDialog;
class qelQcvProjectorDisplay;

// The application's one top-level window: menus, tool bar, the hardware status and point-cloud
// docks, the status bar, the camera preview panel, the central MDI area and the preferences.
// Other parts of the program, on any thread, reach it through getInstance() and post status
// texts through it.
class qelMainWindow : public QMainWindow, public qelAppShell
{
    Q_OBJECT

public:
    qelMainWindow();
    ~qelMainWindow() override;

    // The window being shown, or null before it is constructed and after it is destroyed.
    static qelMainWindow* getInstance();

    // Shows the text, elided in the middle to half the window's width, for `timeout` ms.
    // Callable from any thread: the work is posted to the GUI thread.
    void showStatusMessage(const QString& text, int timeout) override;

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
    void setProjectorStatus(const QString& text) override;
    // Modal about box from the HELP menu.
    void showAboutBox();

    // The central area's current widget when it is a 3D view, else null.
    qelQGLWidget* getActiveView() const;
    // The widget named "project_tree" in the panel of the dock "Right Dock", or null.
    QWidget* getProjectTreeWidget() const override;
    // Refreshes the project tree for the change kind; nothing while there is no tree.
    void refreshProjectTree(int kind) override;
    void clearProjectTreeViews() override;
    QWidget* getShellWidget() override { return this; }
    QWidget* getActiveViewWidget() const override;
    QWidget* getProjectorDisplayWidget() const override;
    // Opens one model file into the active view (the command-line argument, dropped files); a
    // file that cannot be read is named in a warning box.
    void openModelFile(const std::string& path);
    // The program's arguments, its own path first: exactly one more names a model file to open.
    // With two or more nothing is opened, and the status bar and a usage line on the standard
    // error say why.
    void openCommandLine(const QStringList& arguments);
    // Whether the warnings of opening files go to the standard error instead of a warning box
    // that waits for its OK: for a run that nobody watches (the first-frame report).
    void setFileWarningsOnConsole(bool onConsole) { fileWarningsOnConsole = onConsole; }

public Q_SLOTS:
    // Opens the camera dialog with its stored rows, unless a camera is connected already.
    void p_camera_status_btn_cb();
    // Shows the preferences without waiting for them.
    void p_settings_action_cb();
    void p_projector_status_btn_cb();
    void p_exit_action_cb();
    // 3D SCAN: arms a scan of the reference plane or of an object with the panel's calibration
    // and the scan preferences; says what is missing when it cannot.
    void p_3dscan_action_cb();
    // The reference-plane check box: whether the next scan is of the reference plane.
    void scan_reference_plane_cb(bool reference);
    // Compute: the reference phase from the reference plane images saved by an earlier scan.
    void compute_ref_plane_cb();
    // FILE > Open...: any number of model files into the active view.
    void p_import_action_cb();
    // FILE > Export As...: the selected meshes of the active view to one file per mesh, or one.
    void p_export_action_cb();
    // FILE > Print...: a preview of the active view's frame, printed from there.
    void p_print_action_cb();

    // The mesh commands on the active view's document.
public Q_SLOTS:
    void p_align_action_cb();
    void p_icp_align_action_cb();
    void p_repair_action_cb();
    void p_smooth_action_cb();
    void p_compare_action_cb();
    void p_tomesh_action_cb();
    // Writes the selected meshes to a new VRML file and starts the external viewer on it.
    void openInRenderer();
    // Asks first when the view holds meshes, then deletes them all and disconnects the cameras.
    void p_new_project_action_cb();
    void p_statusbar_clear_btn_cb();
    void selectAllMeshes_cb();
    void unselectAllMeshes_cb();
    void hideAllMeshes_cb();
    void showAllMeshes_cb();
    void mesh_properties_cb();
    void mesh_translate_centroid_cb();
    void gizmoWidget_cb();

public:
    // The settings key of the external viewer's program; empty (the default) means none.
    static constexpr const char* kExternalViewerKey = "ExternalViewer/Program";
    // Runs the long mesh operations off the GUI thread.
    qelQBusyRunner* getBusyRunner() const { return busyRunner.get(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    // Reads one file into the view's document under the wait cursor, saying which file it reads
    // in the status bar first. False when the file was not read; what the document's readers said
    // about the file (why it was refused, or what was left out of it) is added to `told`.
    bool importModelFile(qelQGLWidget* view, const QString& path, QStringList& told);
    // What every road that added meshes ends with: buffers of every view, the active view
    // framed, the tree refreshed, the status text.
    void finishImport(qelQGLWidget* view, int timeout);
    // One warning with what was told about the files of one road; none when nothing was.
    void warnAboutFiles(const QStringList& told);
    // A warning about files, in a box or on the standard error (setFileWarningsOnConsole).
    void warnAboutFile(const QString& text);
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
    // The entries of the project tree's menu.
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

    // The active view with its document's meshes, or null (meshes null too) without one.
    qelQGLWidget* getActiveViewDocument(qelMeshList*& meshes) const;
    void updateBuffersOfEveryView(int mask);
    // Runs the operation on the copies through the busy runner; true when it finished and
    // succeeded. `seconds` receives the operation's time with three decimals when it finished.
    bool runOnCopies(const QString& command, const std::shared_ptr<qelMeshWorkCopy>& work,
                     std::function<bool(qelMeshWorkCopy&)> operation, QString* seconds);
    void setFlagOfEveryMesh(void (qelMesh::*setter)(bool), bool on);
    // Deletes the selected meshes of the active view; how many there were.
    std::size_t removeSelectedMeshes();
    // Gives the scanning camera back the interval it had before the scan changed it.
    void restoreCameraPace();
    qelCameraThread* pacedCapture = nullptr;
    int pacedInterval = -1;
    std::unique_ptr<qelQBusyRunner> busyRunner;
    bool fileWarningsOnConsole = false;
};

}  // namespace QVD
