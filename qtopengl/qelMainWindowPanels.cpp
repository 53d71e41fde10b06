// The main window's tool bar, its two docks and the hardware status panel.
#include "qelMainWindow.h"

#include "qelQDialog.h"
#include "qelQDockWidgetManager.h"
#include "qelQLeftDockWidget.h"
#include "qelQProjectTree.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>

namespace QVD {

namespace {

// Passed to addLabel for the section titles and device names, while captionStyle marks the smaller
// captions above paired input boxes. Both are plain style sheet declarations without a selector,
// so they apply to the label they are set on.
const char* const headingStyle = "color: white; font-size: 18px; font-family: Roboto; font-weight: bold;";
const char* const captionStyle =
    "color: rgba(78, 196, 203, 255); font-size: 18px; font-family: Roboto; font-weight: bold;";
// The QToolTip rule sits in the button's own sheet because a tool tip takes its style from the
// widget it is shown for. The pressed rule overrides only the background, so border, padding and
// font stay as in the normal state.
const char* const dockButtonStyle =
    "QToolTip { border: 1px solid #3A3939; background-color: rgb(90, 102, 117); color: white; opacity: 200; "
    "} "
    "QPushButton{border: 1px solid rgba(78, 196, 203, 60); border-radius: 6px; padding: 0px 6px; color: "
    "white; "
    "font-size: 12px; font-family: Roboto; font-weight: normal; text-align: left;} "
    "QPushButton:pressed{background-color: rgba(78, 196, 203, 40);}";

// Serves as the width tip directly and as the source of the height tip, which
// createHardwareStatusPanel makes by replacing the sentence "Specify width of the reference plane
// in millimeters." and the image name "setup_dark_w.png". Change either of these here and the
// matching replace call must change too, or the height box will show the width text or picture.
// The leading tag makes Qt treat the tip as rich text, so the picture is drawn.
const char* const referenceWidthTip =
    "<img src=':/images/images/orlix-scanner-v3-setup_dark_w.png' width='428' height='349'><div>Specify "
    "width "
    "of the reference plane in millimeters. (pixels into millimeters factor).Note: If you want to get the "
    "original dimensions of the object, then you will need toknow that how many millimeters your camera "
    "screen is capturing on the reference plane. Ifyou put a white board just behind the object, then you "
    "can "
    "measure it with a scale.Specify the measured millimeters in width-wise and height-wise into these two "
    "parameters,you will get the actual dimensions after that.</div>";

// Adds an empty widget that grows sideways. Spacers with this same policy share the bar's spare
// width, so one between each pair of items spreads the items out as the window widens.
void addSpacer(QToolBar* toolBar)
{
    auto* spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
}

// Creates the label without text and returns it, so that the caller can set the text later. The
// grid must already be installed on a widget, since grid->parentWidget() supplies the parent. The
// label takes one row and columnSpan columns.
QLabel* addLabel(QGridLayout* grid, int row, int column, int columnSpan, const char* name, const char* style)
{
    auto* label = new QLabel(grid->parentWidget());
    label->setObjectName(name);
    label->setStyleSheet(style);
    grid->addWidget(label, row, column, 1, columnSpan);
    return label;
}

// Draws a rule across both columns of the two-column grid. With the Plain shadow the frame is
// drawn in its foreground colour, which is why the style sheet sets a colour and not a background.
void addSeparatorLine(QGridLayout* grid, int row)
{
    auto* line = new QFrame(grid->parentWidget());
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(4);
    line->setStyleSheet("color: white;");
    grid->addWidget(line, row, 0, 1, 2);
}

// Builds a number box without arrow buttons and returns it, so the caller can keep it in a member.
// The starting value has to lie between minimum and maximum, because Qt silently clamps it
// otherwise.
QDoubleSpinBox* addSpinBox(QGridLayout* grid, int row, int column, int columnSpan, const char* name,
                           double minimum, double maximum, double value, const QString& toolTip)
{
    auto* box = new QDoubleSpinBox(grid->parentWidget());
    box->setObjectName(name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setSuffix(QString());
    // Decimals and range must be set before the value. A new QDoubleSpinBox has two decimals and a
    // range of 0 to 99.99, so setting the value first would turn 0.001 into 0.00 and 625.4 into
    // 99.99, and the later calls would not bring the lost value back.
    box->setDecimals(3);
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setToolTip(toolTip);
    grid->addWidget(box, row, column, 1, columnSpan);
    return box;
}

// The height is a preferred size, not a fixed one: the Expanding policy lets the gap take up spare
// height in a tall panel and shrink in a short one. The layout owns the item.
void addVerticalSpacer(QGridLayout* grid, int row, int height)
{
    grid->addItem(new QSpacerItem(20, height, QSizePolicy::Minimum, QSizePolicy::Expanding), row, 0);
}

// Fixed width, no title bar, docked in its one allowed area.
void setUpDock(QDockWidget* dock, int width, int maximumHeight, Qt::DockWidgetArea area)
{
    // Equal minimum and maximum widths are what hold the dock's width; the height may range from
    // 10 pixels up to maximumHeight.
    dock->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    dock->setMinimumSize(width, 10);
    dock->setMaximumSize(width, maximumHeight);
    dock->setAutoFillBackground(true);
    dock->setFloating(false);
    dock->setEnabled(true);
    // The dock keeps these features, but the default title bar that carries their buttons and drag
    // handle is replaced below by an empty widget.
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->setAllowedAreas(area);
    dock->show();
    dock->raise();
    // QDockWidget does not delete a title bar widget that is replaced, so the old one is fetched
    // first and deleted after the swap. It is null when no custom title bar was set, and deleting
    // null does nothing.
    QWidget* oldTitleBar = dock->titleBarWidget();
    dock->setTitleBarWidget(new QWidget(dock));
    delete oldTitleBar;
}

}  // namespace

// The six actions used in the loop must have been created before this runs, because their pointers
// go straight into the tool bar. The method also sets the toolBar member.
void qelMainWindow::createToolBar()
{
    toolBar = new QToolBar("EditToolBar", this);
    toolBar->setObjectName("EditToolBar");
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(40, 40));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // After the icon size, which clears the tool bar's minimum size.
    toolBar->setFixedHeight(150);

    // Each item is preceded by a spacer and one more closes the row. The logo and six actions make
    // seven items and eight equal gaps, so the group has the same margin at both ends as between
    // its items.
    addSpacer(toolBar);
    auto* logo = new QLabel(toolBar);
    logo->setPixmap(QPixmap::fromImage(QImage(":/images/images/Halden9_Logo.png")));
    toolBar->addWidget(logo);
    // The order of this list is the order of the buttons from left to right.
    for (QAction* action : {scanAction, remeshAction, smoothAction, alignAction, mergeAction, repairAction}) {
        addSpacer(toolBar);
        toolBar->addAction(action);
    }
    addSpacer(toolBar);
    addToolBar(Qt::TopToolBarArea, toolBar);
}

// Both docks follow the same steps: build the panel, register it with the manager under a name,
// have the manager wrap it in a dock, fix the dock's size, then show the panel again. The final
// show is needed because registering hides the panel.
void qelMainWindow::createDockWidgets()
{
    qelQDockWidgetManager* manager = qelQDockWidgetManager::instance();

    QWidget* hardwarePanel = createHardwareStatusPanel();
    // The name is tied to the panel itself, not to the scroll area that goes into the dock.
    manager->registerWidget("left_dock_widget", hardwarePanel);
    // The panel scrolls on a short screen: its full height would make the window too tall for a
    // 768-pixel screen.
    auto* hardwareScroll = new QScrollArea(this);
    // With the resizable flag the panel follows the width of the viewport, so the 400 by 474 size
    // given at its creation does not last. There is no horizontal scroll bar, so whatever is added
    // to the panel must fit the 280-pixel dock or its right edge is cut off. setWidget makes the
    // scroll area the owner of the panel.
    hardwareScroll->setObjectName("left_dock_scroll");
    hardwareScroll->setFrameShape(QFrame::NoFrame);
    hardwareScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hardwareScroll->setWidgetResizable(true);
    hardwareScroll->setWidget(hardwarePanel);
    QDockWidget* leftDock =
        manager->addDockWidget("Left Dock", hardwareScroll, Qt::LeftDockWidgetArea, Qt::LeftDockWidgetArea);
    // 0x7FFFF is 524287 pixels, far above any window height, so the maximum puts no practical
    // limit on the dock.
    setUpDock(leftDock, 280, 0x7FFFF, Qt::LeftDockWidgetArea);
    // Registering hid the panel; inside its dock it is shown again.
    hardwarePanel->show();

    // This panel goes into its dock directly, without an outer scroll area like the one on the
    // left.
    QWidget* pointCloudPanel = createPointCloudPanel();
    manager->registerWidget("right_dock_widget", pointCloudPanel);
    QDockWidget* rightDock = manager->addDockWidget("Right Dock", pointCloudPanel, Qt::RightDockWidgetArea,
                                                    Qt::RightDockWidgetArea);
    // As tall as the window allows, so that the tree fills it with no empty area below, and wide
    // enough for the mesh names beside the eye and the render switches.
    setUpDock(rightDock, 340, 0x7FFFF, Qt::RightDockWidgetArea);
    pointCloudPanel->show();
}

// Stacks a header, the project tree and a button bar in rows 0 to 2 of the dialog's own grid. The
// header and the bar have fixed heights of 18 and 26 pixels, which leaves extra height to the
// tree. Also sets the projectTreeHost member.
QWidget* qelMainWindow::createPointCloudPanel()
{
    auto* panel = new qelQDialog("POINT CLOUD PAIRS", 4, 4, this);
    // The panel shows no dialog buttons.
    panel->getButtonBox()->hide();
    QGridLayout* grid = panel->getMainLayout();

    auto* header = new QLabel("  POINT CLOUD PAIRS", panel);
    header->setStyleSheet(
        "color: white; font-size: 12px; font-family: Roboto; font-weight: normal; padding-top: 3px;");
    header->setFixedHeight(18);
    grid->addWidget(header, 0, 0);

    projectTreeHost = new qelQLeftDockWidget(this);
    projectTreeHost->setWindowTitle(tr("Project"));
    projectTreeHost->setObjectName(tr("project_tree"));
    // The menu is attached for the Shells kind of tree entry, not for the tree as a whole.
    projectTreeHost->getTree()->addContextMenu(qelQProjectTree::Shells, createProjectTreeMenu());
    grid->addWidget(projectTreeHost, 1, 0);

    // A status bar serves as the button row because it places its widgets at both ends: addWidget
    // puts Remove on the left and addPermanentWidget puts Align on the right.
    auto* buttonBar = new QStatusBar(panel);
    buttonBar->setFixedHeight(26);
    buttonBar->setStyleSheet("background-color: rgba(102, 102, 102, 255);");
    auto* removeButton = new QPushButton(tr("Remove"), buttonBar);
    removeButton->setStyleSheet(dockButtonStyle);
    removeButton->setToolTip(tr("Remove selected meshes."));
    buttonBar->addWidget(removeButton);
    auto* alignButton = new QPushButton(tr("Align"), buttonBar);
    alignButton->setStyleSheet(dockButtonStyle);
    alignButton->setToolTip(tr("Perform Fine Registration/Alignment on the selected meshes."));
    buttonBar->addPermanentWidget(alignButton);
    connect(removeButton, &QPushButton::clicked, this, &qelMainWindow::p_statusbar_clear_btn_cb);
    connect(alignButton, &QPushButton::clicked, this, &qelMainWindow::p_icp_align_action_cb);
    grid->addWidget(buttonBar, 2, 0);
    return panel;
}

// Builds the left panel on a two-column grid with hard-coded rows: devices in 0 to 4, reference
// plane in 6 and 7, scan settings from 9 to 22, with rules in 5 and 8. Inserting a row means
// renumbering those below it. The labels get their texts at the end. The status buttons and number
// boxes are stored in members so that other methods can reach them, while the labels are held in
// local variables and owned by the panel.
QWidget* qelMainWindow::createHardwareStatusPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("Form");
    panel->resize(400, 474);
    auto* grid = new QGridLayout(panel);
    grid->setObjectName("gridLayout");

    QLabel* hardwareStatus = addLabel(grid, 0, 0, 2, "p_hardware_status", headingStyle);
    QLabel* cameraLabel = addLabel(grid, 1, 0, 2, "p_camera_status_label", headingStyle);
    cameraStatusBtn = new QPushButton(panel);
    cameraStatusBtn->setObjectName("p_camera_status_btn");
    cameraStatusBtn->setToolTip(tr("Connect capture device"));
    cameraStatusBtn->setFlat(false);
    connect(cameraStatusBtn, &QPushButton::clicked, this, &qelMainWindow::p_camera_status_btn_cb);
    grid->addWidget(cameraStatusBtn, 2, 0, 1, 2);
    QLabel* projectorLabel = addLabel(grid, 3, 0, 2, "p_projector_status_label", headingStyle);
    projectorStatusBtn = new QPushButton(panel);
    projectorStatusBtn->setObjectName("p_projector_status_btn");
    projectorStatusBtn->setToolTip(tr("Connect projection device"));
    grid->addWidget(projectorStatusBtn, 4, 0, 1, 2);
    addSeparatorLine(grid, 5);

    // The two tool tips describe one workflow: scan with the box checked to capture the reference
    // plane, compute its phase, then uncheck the box to scan the object.
    QLabel* referencePlane = addLabel(grid, 6, 0, 2, "p_scan_ref_plane", headingStyle);
    auto* computeButton = new QPushButton(panel);
    computeButton->setToolTip(
        tr("If reference planes are already captured and saved to Documents/Orlix Scanner V3/images,\nand by "
           "pressing this button a reference phase will be computed which is essential for 3D object "
           "scanning.\nFirst we have to scan the reference plane as a reference to object, then\nwe proceed "
           "for the 3D object scan."));
    grid->addWidget(computeButton, 7, 0);
    auto* scanCheckBox = new QCheckBox(panel);
    scanCheckBox->setObjectName("p_scan_reference_plane_checkbox");
    // Set before the toggled signal is connected, so scan_reference_plane_cb is not called for
    // this initial state. It first runs when the box changes later, so any state it maintains must
    // start out matching a checked box.
    scanCheckBox->setChecked(true);
    scanCheckBox->setToolTip(tr(
        "If it is checked, patterns are projected and captured for reference plane scan,\ncaptured patterns "
        "will be saved to Documents/Orlix Scanner V3/images folder.\nThere won't be any 3D mesh while "
        "scanning of reference plane.\n\nOnce the reference plane is scanned, uncheck it to scan the 3D "
        "object."));
    grid->addWidget(scanCheckBox, 7, 1);
    connect(projectorStatusBtn, &QPushButton::clicked, this, &qelMainWindow::p_projector_status_btn_cb);
    connect(computeButton, &QPushButton::clicked, this, &qelMainWindow::compute_ref_plane_cb);
    connect(scanCheckBox, &QCheckBox::toggled, this, &qelMainWindow::scan_reference_plane_cb);
    addSeparatorLine(grid, 8);

    QLabel* scanSettings = addLabel(grid, 9, 0, 2, "p_scan_settings_label", headingStyle);
    QLabel* cameraDistance = addLabel(grid, 10, 0, 2, "p_camera_position_label", headingStyle);
    // D may be zero, whereas the reference distance L below starts at 1. Both accept up to 10000,
    // and three decimals make the default appear as 270.600.
    projectorCameraDistanceSpinBox = addSpinBox(
        grid, 11, 0, 2, "p_projector_camera_distance_sbox", 0, 10000, 270.6,
        tr("<img src=':/images/images/orlix-scanner-v3-setup_dark_d.png' width='428' "
           "height='349'><div>Specify D "
           "value which is the distance between the entrance pupil of the camera and the exit pupil of the "
           "projector.</div>"));
    addVerticalSpacer(grid, 12, 11);
    QLabel* referenceDistance = addLabel(grid, 13, 0, 2, "p_projector_distance_label", headingStyle);
    projectorReferenceDistanceSpinBox =
        addSpinBox(grid, 14, 0, 2, "p_projector_distance_sbox", 1, 10000, 625.4,
                   tr("<img src=':/images/images/orlix-scanner-v3-setup_dark_l.png' width='428' "
                      "height='349'><div>Specify L "
                      "value in millimeters which is the working distance between the reference plane and "
                      "the exit pupil "
                      "of the projector.</div>"));
    addVerticalSpacer(grid, 15, 12);

    QLabel* targetReference = addLabel(grid, 16, 0, 2, "p_target_ref_label", headingStyle);
    QLabel* widthLabel = addLabel(grid, 17, 0, 1, "p_target_ref_width_label", captionStyle);
    QLabel* heightLabel = addLabel(grid, 17, 1, 1, "p_target_ref_height_label", captionStyle);
    const QString widthTip = tr(referenceWidthTip);
    // Width and height share row 18, one column each, under their captions in row 17. Both start
    // at 300 and cannot go below 1.
    targetReferenceWidthSpinBox =
        addSpinBox(grid, 18, 0, 1, "p_target_ref_width_sbox", 1, 10000, 300, widthTip);
    QString heightTip = widthTip;
    // replace matches exact text and leaves the string unchanged when it finds nothing. It works
    // on the result of tr, so it depends on the wording that tr returns, not just on the constant.
    heightTip.replace("Specify width of the reference plane in millimeters.",
                      "Specify height of the reference plane in millimeters.");
    heightTip.replace("setup_dark_w.png", "setup_dark_h.png");
    targetReferenceHeightSpinBox =
        addSpinBox(grid, 18, 1, 1, "p_target_ref_height_sbox", 1, 10000, 300, heightTip);
    addVerticalSpacer(grid, 19, 11);

    QLabel* noiseRemoval = addLabel(grid, 20, 0, 2, "p_noise_removal_label", headingStyle);
    QLabel* residueLabel = addLabel(grid, 21, 0, 1, "p_residue_sbox_label", captionStyle);
    QLabel* rangeLabel = addLabel(grid, 21, 1, 1, "p_range_sbox_label", captionStyle);
    // Both noise thresholds are limited to 0 to 1. Range starts at 0.001, the smallest step that
    // three decimals can express, so fewer decimals would round it to zero.
    noiseRemovalResidueSpinBox = addSpinBox(grid, 22, 0, 1, "p_residue_sbox", 0, 1, 0.1,
                                            tr("Specify the residues removal threshold value. If you see any "
                                               "discontinuities\nin the scanned mesh then "
                                               "adjust this value, all those pixel that\ncreate problems in "
                                               "unwrapping will be discarded/removed.\n"
                                               "(higher the value higher the removal rate and vice versa.)"));
    noiseRemovalRangeSpinBox = addSpinBox(
        grid, 22, 1, 1, "p_range_sbox", 0, 1, 0.001,
        tr("Specify the range/noise threshold value.\nRange threshold removes the background noise and its "
           "an "
           "important parameter in scanning.\n(higher the value higher the removal rate and vice versa.)"));

    // These four texts are set as they stand, while those below pass through the translation
    // lookup.
    hardwareStatus->setText("HARDWARE STATUS");
    referencePlane->setText("REFERENCE PLANE");
    computeButton->setText("Compute");
    scanCheckBox->setText(" Scan");
    // Looks texts up under the fixed context name "qelMainWindow", which a translation must use
    // for them to be found. Without a match the English text is returned.
    const auto translate = [](const char* text) {
        return QCoreApplication::translate("qelMainWindow", text);
    };
    cameraLabel->setText(translate("Camera"));
    // Both device buttons start with this fixed text; no device is asked for its state here. Code
    // that changes the connection state has to update the button through its member.
    cameraStatusBtn->setText(translate("Not Connected"));
    projectorLabel->setText(translate("Projector"));
    projectorStatusBtn->setText(translate("Not Connected"));
    scanSettings->setText(translate("SCAN SETTINGS"));
    cameraDistance->setText(translate("Camera Distance (D)"));
    referenceDistance->setText(translate("Reference Distance (L)"));
    targetReference->setText(translate("Target Reference"));
    widthLabel->setText(translate("Width (W)"));
    heightLabel->setText(translate("Height (H)"));
    noiseRemoval->setText(translate("Noise Removal"));
    residueLabel->setText(translate("Residue"));
    rangeLabel->setText(translate("Range"));
    return panel;
}

}  // namespace QVD
