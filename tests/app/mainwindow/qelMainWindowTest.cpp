/*
 * Drives the real main window with Qt input events and checks what a user would meet: menus, tool
 * bar, docks, spin boxes, status texts, dialogs and kept settings. The fixture builds and
 * activates a new window for each of its tests and finds menu entries by their visible text. Modal
 * boxes block the call that opens them, so the helper that answers one is armed before the action
 * is triggered. Results that arrive through the event loop are polled, while the rest is compared
 * at once. The window instance, the desktop's URL handlers and QSettings are shared by the whole
 * process, so a window or handler is taken down before its successor is set up. The last two tests
 * build their own window because they need a short screen or a window manager.
 */
#include "qelMainWindow.h"
#include "qelQPreferencesPages.h"

#include "AppTestSupport.h"
#include "WindowStacking.h"
#include "qelAboutDialog.h"
#include "qelQCenteralMdiArea.h"
#include "qelQDialog.h"
#include "qelQCameraSettingsDlg.h"
#include "qelQCameraSettingsPage.h"
#include "qelQDockWidgetManager.h"
#include "qelUpdateService.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QScreen>
#include <QTabBar>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace QVD;

namespace {

// Records the addresses that the desktop is asked to open, instead of starting a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Qt finds the slot by its name at run time, so renaming open() or dropping Q_OBJECT would
    // still compile but record nothing. The handler covers the https scheme alone; an address with
    // another scheme would go to the real desktop.
    UrlRecorder() { QDesktopServices::setUrlHandler("https", this, "open"); }
    // The handler is registered for the whole process, so it goes away with the recorder, and
    // later https addresses get the desktop's usual treatment again.
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("https"); }

    // Kept in the order of opening. Tests compare the whole list, so a page opened twice or in the
    // wrong order fails as well as a missing one.
    QList<QUrl> opened;

public Q_SLOTS:
    // Runs inside the openUrl() call, because Qt invokes URL handlers directly; an address is
    // therefore recorded by the time a triggered menu entry returns.
    void open(const QUrl& url) { opened.append(url); }
};

class qelMainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<qelMainWindow>();
        // A fatal failure here makes GoogleTest skip the test body, so tests may use the window
        // without checking it. The window must be active, not just visible, for the keyboard tests
        // to reach it.
        ASSERT_TRUE(apptest::showActive(window.get()));
    }

    QMenu* menu(const QString& title) const
    {
        // Titles are compared with their mnemonic marker, so callers pass "&FILE" and not "FILE".
        // An unknown title gives null.
        for (QAction* action : window->menuBar()->actions()) {
            if (action->text() == title)
                return action->menu();
        }
        return nullptr;
    }

    QAction* action(const QString& menuTitle, const QString& text) const
    {
        QMenu* found = menu(menuTitle);
        // A menu that was not found counts as an empty list, so a wrong menu title ends in the
        // same failure message as a wrong entry text instead of a crash.
        for (QAction* action : found ? found->actions() : QList<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        // ADD_FAILURE is used because the fatal ASSERT macros cannot stand in a function that
        // returns a value. The test goes on after it, which is why callers assert that the result
        // is not null before using it.
        ADD_FAILURE() << "no entry " << text.toStdString() << " in " << menuTitle.toStdString();
        return nullptr;
    }

    // Reads the temporary message of the status bar. Status tips of highlighted menu entries
    // appear in the same place, so the hover test reads them here too.
    QString statusText() const { return window->statusBar()->currentMessage(); }

    std::unique_ptr<qelMainWindow> window;
};

}  // namespace

TEST_F(qelMainWindowTest, isTheOneInstanceTitledAfterTheApplicationWithReadyOnATealStatusBar)
{
    EXPECT_EQ(qelMainWindow::getInstance(), window.get());
    EXPECT_EQ(window->objectName(), "AppMainWindow");
    EXPECT_EQ(window->windowTitle(), "Orlix Scanner V3");
    EXPECT_TRUE(window->acceptDrops());
    // The settings tabs are later measured with this font; were it not loaded, Qt would quietly
    // substitute another and the widths would mean little.
    EXPECT_TRUE(QFontDatabase().families().contains("Roboto"));

    QStatusBar* bar = window->statusBar();
    EXPECT_EQ(bar->objectName(), "statusBar");
    EXPECT_EQ(bar->height(), 50);
    EXPECT_SOON_EQ(statusText(), QString("Ready"));
    const QImage pixels = bar->grab().toImage();
    // Samples the middle of the bar, 3 pixels below its top edge, to see plain background rather
    // than the message text at the left or the size grip at the right.
    EXPECT_EQ(pixels.pixelColor(bar->width() / 2, 3), QColor(78, 196, 203));

    // The central area is the one central MDI area, without tabs.
    EXPECT_EQ(window->centralWidget(), qelQCenteralMdiArea::getInstance());
    EXPECT_EQ(qelQCenteralMdiArea::getInstance()->viewMode(), QMdiArea::SubWindowView);

    // Destroying the window must also clear the instance, or later callers of getInstance() would
    // get a dangling pointer.
    window.reset();
    EXPECT_EQ(qelMainWindow::getInstance(), nullptr);
}

TEST_F(qelMainWindowTest, menusListTheirEntriesInOrderWithIconsShortcutsAndTips)
{
    struct Entry
    {
        const char* text;  // empty for a separator
        const char* shortcut;
        const char* toolTip;  // null: none of its own
        bool enabled;
    };
    // The order of the rows is the expected order on screen, separators included. A new menu entry
    // therefore needs its row at the matching place, since rows and actions are compared index by
    // index.
    const std::pair<const char*, std::vector<Entry>> menus[] = {
        {"&FILE",
         {{"New", "Ctrl+N", nullptr, true},
          {"Open...", "Ctrl+O", nullptr, true},
          {"", "", nullptr, true},
          {"Export As...", "Ctrl+S", nullptr, true},
          {"", "", nullptr, true},
          {"Print...", "Ctrl+P", nullptr, true},
          {"Settings...", "Alt+F7", nullptr, true},
          {"", "", nullptr, true},
          {"Exit", "Alt+F4", nullptr, true}}},
        {"&EDIT",
         {{"3D SCAN", "Shift+S", "Run 3D scan... (Shift+S)", true},
          {"ALIGN", "Shift+A", "Align/Register multiple meshes (Global Alignment). (Shift+A)", true},
          {"REPAIR", "Shift+R", "Repair selected meshes, i.e., hole filling etc. (Shift+R)", true},
          {"SMOOTH", "Shift+M", "Smooth selected meshes. (Shift+M)", true},
          {"MERGE", "Shift+G", "Merge selected meshes into a single mesh shell. (Shift+G)", true},
          {"REMESH", "Shift+H", "Remesh the selected meshes. (Shift+H)", true},
          {"", "", nullptr, true},
          {"Edit in Orlix Renderer", "Shift+N", "Open selected 3D models in Orlix Renderer. (Shift+N)",
           true}}},
        {"&HELP",
         {{"View Help", "", nullptr, true},
          {"", "", nullptr, true},
          {"Home Page", "", nullptr, true},
          {"Videos", "", nullptr, true},
          {"", "", nullptr, true},
          {"Check for Updates", "", nullptr, true},
          {"", "", nullptr, true},
          {"About", "", nullptr, true}}},
    };
    QStringList titles;
    for (QAction* entry : window->menuBar()->actions())
        titles << entry->text();
    EXPECT_EQ(titles, QStringList({"&FILE", "&EDIT", "&HELP"}));

    for (const auto& [title, entries] : menus) {
        QMenu* found = menu(title);
        ASSERT_NE(found, nullptr) << title;
        const QList<QAction*> actions = found->actions();
        // Asserted rather than expected: the loop below uses the action index on the table as
        // well, and a longer menu would read past its end.
        ASSERT_EQ(actions.size(), int(entries.size())) << title;
        for (int i = 0; i < actions.size(); ++i) {
            const Entry& entry = entries[i];
            QAction* action = actions[i];
            SCOPED_TRACE(std::string(title) + " " + std::to_string(i) + " " + entry.text);
            // An empty text in the table has to meet a separator and a filled one a real entry, so
            // a separator that has moved shows up here.
            EXPECT_EQ(action->isSeparator(), *entry.text == 0);
            if (action->isSeparator())
                continue;
            EXPECT_EQ(action->text(), entry.text);
            EXPECT_FALSE(action->icon().isNull());
            // toString() gives the portable form by default, so the table can say "Ctrl+N"
            // whatever the platform or language.
            EXPECT_EQ(action->shortcut().toString(), entry.shortcut);
            if (*entry.shortcut) {
                // The application-wide context is what lets a key work while another window is
                // active; the next test presses the keys to prove it.
                EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
            }
            // Entries with null are not compared because QAction makes up a tool tip from its text
            // when none was set.
            if (entry.toolTip) {
                EXPECT_EQ(action->toolTip(), entry.toolTip);
            }
            const bool hasStatusTip = action->text() == "Edit in Orlix Renderer";
            // A single entry carries a status tip, equal to its tool tip. For the others it must
            // be empty, or hovering over them would replace the current status message.
            EXPECT_EQ(action->statusTip(), hasStatusTip ? action->toolTip() : QString());
            EXPECT_EQ(action->isEnabled(), entry.enabled);
        }
    }
}

TEST_F(qelMainWindowTest, editShortcutsWorkFromAnyWindowOfTheApplication)
{
    // Has no parent, so it is a separate top-level window. A key sent to it can reach the main
    // window's actions only through application-wide shortcuts.
    QWidget other;
    other.setWindowTitle("another window");
    other.resize(200, 100);
    ASSERT_TRUE(apptest::showAndWait(&other));
    other.activateWindow();
    // Activation is granted by the window system some time after the request, so the keys have to
    // wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    const struct
    {
        const char* text;
        Qt::Key key;
    } entries[] = {
        {"3D SCAN", Qt::Key_S},
        {"ALIGN", Qt::Key_A},
        {"REPAIR", Qt::Key_R},
        {"SMOOTH", Qt::Key_M},
        {"MERGE", Qt::Key_G},
        {"REMESH", Qt::Key_H},
        {"Edit in Orlix Renderer", Qt::Key_N},
    };
    for (const auto& [text, key] : entries) {
        SCOPED_TRACE(text);
        QAction* entry = action("&EDIT", text);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->isEnabled());
        QSignalSpy triggered(entry, &QAction::triggered);
        QTest::keyClick(other.windowHandle(), key, Qt::ShiftModifier);
        // Exactly one trigger is expected. If two actions claimed the same key, for instance one
        // in the menu and one in the tool bar, Qt would treat it as ambiguous and trigger neither,
        // giving 0.
        EXPECT_EQ(triggered.count(), 1);
    }

    // Exit, enabled from the start, asks the quit question from the other window too.
    QString question;
    // Armed before the key press, because the message box runs its own event loop inside
    // keyClick() and nothing after that line runs until it is answered. Answering No keeps the
    // window alive for the last check.
    auto answered = apptest::answerMessageBox(QMessageBox::No, nullptr, &question);
    QTest::keyClick(other.windowHandle(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(*answered);
    EXPECT_EQ(question, "Are you sure you want to quit?");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(qelMainWindowTest, hoveringEditInOrlixRendererShowsItsStatusTip)
{
    QMenu* edit = menu("&EDIT");
    ASSERT_NE(edit, nullptr);
    QAction* entry = action("&EDIT", "Edit in Orlix Renderer");
    ASSERT_NE(entry, nullptr);
    // Menus highlight only enabled entries, and only highlighted ones show their status tips.
    entry->setEnabled(true);
    // popup() returns at once, where exec() would block until the menu closed and leave no chance
    // to move the pointer.
    edit->popup(window->mapToGlobal(QPoint(300, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    // A menu takes the first move as where the pointer was when it opened.
    apptest::move(edit, edit->actionGeometry(entry).center() - QPoint(0, 40));
    // This point is 40 pixels below the first one, so the menu sees the pointer really move onto
    // the entry and highlights it.
    apptest::move(edit, edit->actionGeometry(entry).center());
    EXPECT_SOON_EQ(statusText(), QString("Open selected 3D models in Orlix Renderer. (Shift+N)"));
    edit->close();
}

TEST_F(qelMainWindowTest, helpPagesOpenTheConfiguredAddressesAndNameAnAddressThatCannotBeOpened)
{
    {
        // The inner block ends the recorder's life before the refusing handler is installed. There
        // is one handler per scheme, so a recorder destroyed later would remove the other one's
        // registration.
        UrlRecorder recorder;
        for (const char* text : {"View Help", "Home Page", "Videos"}) {
            QAction* entry = action("&HELP", text);
            ASSERT_NE(entry, nullptr);
            entry->trigger();
        }
        EXPECT_EQ(recorder.opened,
                  QList<QUrl>({QUrl(QEL_HELP_PAGE_URL), QUrl(QEL_HOME_PAGE_URL), QUrl(QEL_VIDEOS_PAGE_URL)}));
        for (const QUrl& url : recorder.opened)
            EXPECT_EQ(url.host(), "orlix.example");
    }

    // A handler without the slot makes the desktop refuse the address.
    QObject refuser;
    // With no slot of that name the call fails and openUrl() returns false, which is the only sign
    // of failure the window gets.
    QDesktopServices::setUrlHandler("https", &refuser, "noSuchSlot");
    QAction* entry = action("&HELP", "Videos");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    // Removed by hand, as the plain QObject does not do it in a destructor the way the recorder
    // does.
    QDesktopServices::unsetUrlHandler("https");
    // The address macro is joined to the text by the preprocessor, so it must expand to a plain
    // string literal and not to a variable or a call.
    EXPECT_SOON_EQ(statusText(), QString("Could not open " QEL_VIDEOS_PAGE_URL));
}

TEST_F(qelMainWindowTest, checkForUpdatesTellsTheUserThatThisBuildHasNoUpdateService)
{
    QString title;
    QString text;
    // Set up before trigger(), which does not return until the box has been answered with Ok.
    auto answered = apptest::answerMessageBox(QMessageBox::Ok, &title, &text);
    QAction* entry = action("&HELP", "Check for Updates");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(title, "Check for Updates");
    EXPECT_EQ(text, "This build has no update service.");
    // The message alone could come from the menu handler. The recorded call shows that the entry
    // really went through the update service.
    EXPECT_EQ(QVD::getUpdateServiceRecord().calls.back(), "check_update_with_ui");
}

TEST_F(qelMainWindowTest, theAboutBoxIsAFramelessModalBoxWhoseLinkOpensTheWebSite)
{
    UrlRecorder recorder;
    std::map<std::string, QString> texts;
    QSize size;
    Qt::WindowFlags flags;
    Qt::WindowModality modality = Qt::NonModal;
    // The callback runs while trigger() below is still blocked in the box's event loop. It copies
    // out what is needed, so the checks after the box has closed do not touch the dialog. An
    // ASSERT in here leaves only the lambda, not the test.
    auto shown = apptest::onModal([&](QWidget* widget) {
        auto* about = qobject_cast<qelAboutDialog*>(widget);
        ASSERT_NE(about, nullptr);
        size = about->size();
        flags = about->windowFlags();
        modality = about->windowModality();
        for (const char* name : {"applicationTitle", "version", "releaseDate", "rightsHolder", "label_10"})
            texts[name] = about->findChild<QLabel*>(name)->text();
        EXPECT_FALSE(about->findChild<QLabel*>("imageLabel")->pixmap(Qt::ReturnByValue).isNull());

        QLabel* website = about->findChild<QLabel*>("website");
        ASSERT_NE(website, nullptr);
        // The link is the label's whole text, at its left.
        const QPoint onLink(website->contentsRect().left() + website->fontMetrics().horizontalAdvance("orl"),
                            website->height() / 2);
        // QLabel follows a link on release, and only when the press hit the same link. All three
        // events therefore use one point, the width of three letters into the text.
        apptest::move(website, onLink);
        apptest::press(website, Qt::LeftButton, onLink);
        apptest::release(website, Qt::LeftButton, onLink);
        // Waits for the handler while the box is still open, since the next line closes it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.opened.isEmpty(); }, 2000));
        // Closing the box ends its event loop and lets the blocked trigger() return.
        about->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    QAction* entry = action("&HELP", "About");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_TRUE(*shown);

    EXPECT_EQ(size, QSize(485, 420));
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_EQ(texts["applicationTitle"], "Orlix Scanner V3 (64 bit)");
    EXPECT_EQ(texts["version"], "3.0.304");
    EXPECT_EQ(texts["releaseDate"], "2020-02-15");
    EXPECT_EQ(texts["rightsHolder"], QEL_RIGHTS_HOLDER);
    EXPECT_EQ(texts["label_10"], QEL_RIGHTS_RESERVED);
    EXPECT_EQ(recorder.opened, QList<QUrl>({QUrl(QEL_WEBSITE_URL)}));
}

TEST_F(qelMainWindowTest, theToolBarSpreadsLogoAndCommandsWithEqualGapsAtAnyWidth)
{
    auto* toolBar = window->findChild<QToolBar*>("EditToolBar");
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->windowTitle(), "EditToolBar");
    EXPECT_EQ(window->toolBarArea(toolBar), Qt::TopToolBarArea);
    EXPECT_FALSE(toolBar->isMovable());
    EXPECT_FALSE(toolBar->isFloatable());
    EXPECT_EQ(toolBar->iconSize(), QSize(40, 40));
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    // Spacer, logo, spacer, then each command followed by a spacer.
    const QStringList commands = {"3D SCAN", "REMESH", "SMOOTH", "ALIGN", "MERGE", "REPAIR"};
    const QList<QAction*> actions = toolBar->actions();
    // The count follows from the pattern: spacer, logo and spacer make 3, and six commands with a
    // spacer each add 12. Asserted because the loop derives the role of each item from its index.
    ASSERT_EQ(actions.size(), 15);
    QList<QWidget*> items;
    for (int i = 0; i < actions.size(); ++i) {
        QWidget* widget = toolBar->widgetForAction(actions[i]);
        ASSERT_NE(widget, nullptr) << i;
        if (i % 2 == 0) {
            // Even positions are spacers. Their expanding policy makes them share the spare width
            // evenly, which gives the equal gaps measured further down.
            EXPECT_EQ(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding) << i;
            continue;
        }
        items << widget;
        if (i == 1) {
            auto* logo = qobject_cast<QLabel*>(widget);
            ASSERT_NE(logo, nullptr);
            EXPECT_FALSE(logo->pixmap(Qt::ReturnByValue).isNull());
        } else {
            // Commands sit at the odd positions from 3 on: position 3 gives 3 / 2 - 1 = 0, "3D
            // SCAN", and position 13 gives 13 / 2 - 1 = 5, "REPAIR".
            EXPECT_EQ(actions[i]->text(), commands[i / 2 - 1]);
            EXPECT_EQ(qobject_cast<QToolButton*>(widget)->defaultAction(), actions[i]);
        }
    }

    for (int width : {1728, 1300}) {
        SCOPED_TRACE(width);
        window->resize(width, 864);
        // The tool bar gets its new geometry only after the resize has been processed, so its size
        // is awaited before any gap is measured.
        EXPECT_SOON_EQ(toolBar->width(), width);
        EXPECT_SOON_EQ(toolBar->height(), 150);
        // The gap between logo and first command serves as the measure for the others.
        // QRect::right() lies one pixel inside the true edge, but that shifts each gap alike. The
        // others may differ by 1 pixel, as spare width does not always divide evenly among the
        // spacers.
        const int gap = items[1]->geometry().left() - items[0]->geometry().right();
        EXPECT_GT(gap, 40);
        for (int i = 2; i < items.size(); ++i)
            EXPECT_NEAR(items[i]->geometry().left() - items[i - 1]->geometry().right(), gap, 1) << i;
    }
}

TEST_F(qelMainWindowTest, theDocksHaveFixedWidthsNoTitleBarsAndAreFoundByTheirDockNames)
{
    auto* left = window->findChild<QDockWidget*>("Left Dock");
    auto* right = window->findChild<QDockWidget*>("Right Dock");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Wide and tall enough for both docks to take their full width and stand beside the view.
    window->resize(1728, 1000);
    EXPECT_SOON_EQ(left->width(), 280);
    EXPECT_SOON_EQ(right->width(), 340);
    // Both run down the window beside the view.
    EXPECT_GT(left->height(), 266);
    EXPECT_EQ(right->height(), left->height());
    EXPECT_EQ(window->dockWidgetArea(left), Qt::LeftDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(right), Qt::RightDockWidgetArea);
    EXPECT_EQ(left->allowedAreas(), Qt::LeftDockWidgetArea);
    EXPECT_EQ(right->allowedAreas(), Qt::RightDockWidgetArea);
    for (QDockWidget* dock : {left, right}) {
        EXPECT_TRUE(dock->isVisible());
        EXPECT_FALSE(dock->isFloating());
        // An empty widget stands in for the title bar: the panel starts at the dock's top.
        ASSERT_NE(dock->titleBarWidget(), nullptr);
        // Compares the meta-object itself, so only a plain QWidget passes and no subclass does.
        // With no title bar widget set, Qt would draw its own title bar.
        EXPECT_EQ(dock->titleBarWidget()->metaObject(), &QWidget::staticMetaObject);
        EXPECT_TRUE(dock->widget()->isVisible());
        EXPECT_LE(dock->widget()->geometry().top(), 4);
    }

    qelQDockWidgetManager* manager = qelQDockWidgetManager::instance();
    // The manager is asked by the dock's name but hands out the panel inside the dock, not the
    // QDockWidget.
    EXPECT_EQ(manager->getWidget("Left Dock"), left->widget());
    // The hardware panel scrolls inside its dock on a short screen.
    auto* scroll = qobject_cast<QScrollArea*>(left->widget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget()->objectName(), "Form");
    EXPECT_EQ(manager->getWidget("Right Dock"), right->widget());
    // A name that no dock is known by gives null, so callers have to spell the dock names exactly.
    EXPECT_EQ(manager->getWidget("right_dock_widget"), nullptr);
    EXPECT_EQ(manager->getWidget("left_dock_widget"), nullptr);

    // The point-cloud panel: header and the Remove and Align buttons.
    QWidget* panel = right->widget();
    EXPECT_EQ(panel->windowTitle(), "POINT CLOUD PAIRS");
    QStringList labels;
    for (QLabel* label : panel->findChildren<QLabel*>())
        labels << label->text();
    // The two leading blanks belong to the label's text, so the match needs them.
    EXPECT_TRUE(labels.contains("  POINT CLOUD PAIRS"));
    const std::pair<const char*, const char*> buttons[] = {
        {"Remove", "Remove selected meshes."},
        {"Align", "Perform Fine Registration/Alignment on the selected meshes."},
    };
    for (const auto& [text, tip] : buttons) {
        QPushButton* found = nullptr;
        for (QPushButton* button : panel->findChildren<QPushButton*>()) {
            if (button->text() == text)
                found = button;
        }
        ASSERT_NE(found, nullptr) << text;
        EXPECT_EQ(found->toolTip(), tip);
        EXPECT_TRUE(found->isVisible());
        EXPECT_TRUE(found->isEnabled()) << text;
    }
}

TEST_F(qelMainWindowTest, theHardwarePanelLaysOutItsControlsAsTheGridTableSays)
{
    QWidget* panel = window->findChild<QWidget*>("Form");
    ASSERT_NE(panel, nullptr);
    auto* grid = panel->findChild<QGridLayout*>("gridLayout");
    ASSERT_NE(grid, nullptr);
    struct Cell
    {
        int row, column, columnSpan;
        const char* type;
        const char* name;
        const char* text;
    };
    // Rows 12, 15 and 19 are left out because they hold spacers, checked after the loop. An empty
    // name means the widget must have no object name, and the name "line" is used twice, so
    // widgets are looked up by cell and not by name.
    const Cell cells[] = {
        {0, 0, 2, "QLabel", "p_hardware_status", "HARDWARE STATUS"},
        {1, 0, 2, "QLabel", "p_camera_status_label", "Camera"},
        {2, 0, 2, "QPushButton", "p_camera_status_btn", "Not Connected"},
        {3, 0, 2, "QLabel", "p_projector_status_label", "Projector"},
        {4, 0, 2, "QPushButton", "p_projector_status_btn", "Not Connected"},
        {5, 0, 2, "QFrame", "line", ""},
        {6, 0, 2, "QLabel", "p_scan_ref_plane", "REFERENCE PLANE"},
        {7, 0, 1, "QPushButton", "", "Compute"},
        {7, 1, 1, "QCheckBox", "p_scan_reference_plane_checkbox", " Scan"},
        {8, 0, 2, "QFrame", "line", ""},
        {9, 0, 2, "QLabel", "p_scan_settings_label", "SCAN SETTINGS"},
        {10, 0, 2, "QLabel", "p_camera_position_label", "Camera Distance (D)"},
        {11, 0, 2, "QDoubleSpinBox", "p_projector_camera_distance_sbox", "270.600"},
        {13, 0, 2, "QLabel", "p_projector_distance_label", "Reference Distance (L)"},
        {14, 0, 2, "QDoubleSpinBox", "p_projector_distance_sbox", "625.400"},
        {16, 0, 2, "QLabel", "p_target_ref_label", "Target Reference"},
        {17, 0, 1, "QLabel", "p_target_ref_width_label", "Width (W)"},
        {17, 1, 1, "QLabel", "p_target_ref_height_label", "Height (H)"},
        {18, 0, 1, "QDoubleSpinBox", "p_target_ref_width_sbox", "300.000"},
        {18, 1, 1, "QDoubleSpinBox", "p_target_ref_height_sbox", "300.000"},
        {20, 0, 2, "QLabel", "p_noise_removal_label", "Noise Removal"},
        {21, 0, 1, "QLabel", "p_residue_sbox_label", "Residue"},
        {21, 1, 1, "QLabel", "p_range_sbox_label", "Range"},
        {22, 0, 1, "QDoubleSpinBox", "p_residue_sbox", "0.100"},
        {22, 1, 1, "QDoubleSpinBox", "p_range_sbox", "0.001"},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(std::to_string(cell.row) + "," + std::to_string(cell.column) + " " + cell.name);
        QLayoutItem* item = grid->itemAtPosition(cell.row, cell.column);
        ASSERT_TRUE(item && item->widget());
        QWidget* widget = item->widget();
        // The class name must match exactly, so replacing a control by a subclass with its own
        // Q_OBJECT needs a change in the table.
        EXPECT_STREQ(widget->metaObject()->className(), cell.type);
        EXPECT_EQ(widget->objectName(), cell.name);
        // Read as a property so that one line serves all widget types. A QFrame has no such
        // property and yields an empty string; a spin box yields its formatted text, so 270.6
        // reads "270.600" with three decimals.
        EXPECT_EQ(widget->property("text").toString(), cell.text);
        int row, column, rowSpan, columnSpan;
        // itemAtPosition() also finds a widget through any cell it spans, so its real origin is
        // asked for separately. A widget starting at column 0 and spanning two would be found at
        // column 1 as well.
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, cell.row);
        EXPECT_EQ(column, cell.column);
        EXPECT_EQ(rowSpan, 1);
        EXPECT_EQ(columnSpan, cell.columnSpan);
    }
    for (int row : {12, 15, 19})
        EXPECT_NE(grid->itemAtPosition(row, 0)->spacerItem(), nullptr) << row;
    // Rows count from 0, so the last row, 22, makes 23; a larger number would mean something was
    // added below the table.
    EXPECT_EQ(grid->rowCount(), 23);

    auto* scan = panel->findChild<QCheckBox*>("p_scan_reference_plane_checkbox");
    EXPECT_TRUE(scan->isChecked());
    EXPECT_EQ(panel->findChild<QPushButton*>("p_camera_status_btn")->toolTip(), "Connect capture device");
    EXPECT_EQ(panel->findChild<QPushButton*>("p_projector_status_btn")->toolTip(),
              "Connect projection device");
    // Cameras and the projector connect; the reference plane is scanned or computed.
    for (int row : {2, 4, 7})
        EXPECT_TRUE(grid->itemAtPosition(row, 0)->widget()->isEnabled()) << row;
    EXPECT_TRUE(grid->itemAtPosition(7, 1)->widget()->isEnabled());
}

TEST_F(qelMainWindowTest, theHardwarePanelShowsItsHeadingsAndCaptionsOnTheDocksGrey)
{
    const QRgb grey = qRgb(102, 102, 102);
    window->resize(1600, 1000);
    // Gives the resized window time to lay out and paint, as the picture is taken from the screen
    // and not rendered by the widgets.
    QTest::qWait(100);
    // What the screen shows of the window.
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // Window 0 stands for the whole screen, so the origin is given in screen coordinates. The
    // resulting picture starts at the window's top left corner, and window coordinates can be used
    // on it directly.
    const QImage shot =
        window->screen()->grabWindow(0, origin.x(), origin.y(), window->width(), window->height()).toImage();
    struct Label
    {
        const char* name;
        bool heading;  // white; captions are teal
    };
    const Label labels[] = {{"p_hardware_status", true},         {"p_camera_status_label", true},
                            {"p_projector_status_label", true},  {"p_scan_ref_plane", true},
                            {"p_scan_settings_label", true},     {"p_camera_position_label", true},
                            {"p_target_ref_width_label", false}, {"p_residue_sbox_label", false}};
    for (const Label& l : labels) {
        auto* label = window->findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        ASSERT_TRUE(label->isVisible()) << l.name;
        // Mapped up to the main window, because a label's own position is relative to its parent
        // and would point to the wrong place in the picture.
        const QRect area(label->mapTo(window.get(), QPoint(0, 0)), label->size());
        // Past the end of the text, and the panel's margin left of the label.
        for (const QPoint& at :
             {QPoint(area.right() - 2, area.center().y()), QPoint(area.left() - 3, area.center().y())}) {
            const QRgb seen = shot.pixel(at);
            EXPECT_EQ(QColor(seen).name(), QColor(grey).name())
                << l.name << " at " << at.x() << "," << at.y();
        }
        if (l.heading) {
            // Only the headings must reach a contrast of 4.5 against the grey. For the teal
            // captions just the background around the text is checked.
            EXPECT_GE(apptest::largestContrast(shot, area, grey), 4.5) << l.name;
        }
    }
}

TEST_F(qelMainWindowTest, scanSpinBoxesTakeTypedValuesWithinTheirRangesAndThreeDecimals)
{
    // The typed start values lie half a unit from the limit, so the two steps that follow must
    // reach it and stop there: 9999.5 goes up to 10000 and no further, 1.5 goes down to 1.
    struct Box
    {
        const char* name;
        double minimum, maximum, initial;
        const char* belowMaximum;  // typed, then two steps up
        const char* aboveMinimum;  // typed, then two steps down
        const char* longDecimals;
        // The value after extra decimals were typed. The box refuses the fourth decimal as it is
        // keyed in, so digits are cut off and not rounded: 12.34567 leaves 12.345, not 12.346, and
        // 0.98765 leaves 0.987.
        double rounded;
    };
    const Box boxes[] = {
        {"p_projector_camera_distance_sbox", 0, 10000, 270.6, "9999.5", "0.5", "12.34567", 12.345},
        {"p_projector_distance_sbox", 1, 10000, 625.4, "9999.5", "1.5", "12.34567", 12.345},
        {"p_target_ref_width_sbox", 1, 10000, 300, "9999.5", "1.5", "12.34567", 12.345},
        {"p_target_ref_height_sbox", 1, 10000, 300, "9999.5", "1.5", "12.34567", 12.345},
        {"p_residue_sbox", 0, 1, 0.1, "0.5", "0.5", "0.98765", 0.987},
        {"p_range_sbox", 0, 1, 0.001, "0.5", "0.5", "0.98765", 0.987},
    };
    const auto type = [](QDoubleSpinBox* box, const char* text) {
        // Selecting all makes the first key replace the old value instead of adding to it; Return
        // then commits the text.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    for (const Box& entry : boxes) {
        SCOPED_TRACE(entry.name);
        auto* box = window->findChild<QDoubleSpinBox*>(entry.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        EXPECT_EQ(box->decimals(), 3);
        EXPECT_TRUE(box->suffix().isEmpty());
        // Checked before any typing, since the steps below overwrite the value.
        EXPECT_DOUBLE_EQ(box->value(), entry.initial);
        EXPECT_FALSE(box->toolTip().isEmpty());

        type(box, entry.belowMaximum);
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_DOUBLE_EQ(box->value(), entry.maximum);
        type(box, entry.aboveMinimum);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_DOUBLE_EQ(box->value(), entry.minimum);
        type(box, entry.longDecimals);
        EXPECT_DOUBLE_EQ(box->value(), entry.rounded);
    }
    // The D box accepts 0 typed in.
    auto* distance = window->findChild<QDoubleSpinBox*>("p_projector_camera_distance_sbox");
    type(distance, "0");
    EXPECT_DOUBLE_EQ(distance->value(), 0);
}

TEST_F(qelMainWindowTest, altReturnGoesFullScreenButAltShiftReturnDoesNot)
{
    // The combination that must do nothing comes first, while the window is still in its normal
    // state. The short wait gives a wrong switch time to show before the state is read.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier);
    QTest::qWait(50);
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
    QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(window->windowState() & Qt::WindowFullScreen); }));
}

TEST_F(qelMainWindowTest, aStatusTextFromAWorkerThreadShowsElidedInTheMiddle)
{
    // The start-up message has to be there first. If it arrived later, it could overwrite the
    // worker's text, and waiting for something other than "Ready" would end too early.
    EXPECT_SOON_EQ(statusText(), QString("Ready"));
    // 13 characters, 400 times x and 14 more make 427, far wider than half the window, so the text
    // has to be shortened. The distinct ends show that the cut is made in the middle.
    const QString text = "Scan started " + QString(400, 'x') + " scan finished";
    std::thread worker([&] { qelMainWindow::getInstance()->showStatusMessage(text, 5000); });
    // The GUI thread sits in join() and processes no events meanwhile. showStatusMessage() must
    // therefore hand over its text and return; if it waited for the GUI thread, both would hang.
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusText() != "Ready"; }));
    const QString shown = statusText();
    EXPECT_TRUE(shown.startsWith("Scan started")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("scan finished")) << shown.toStdString();
    // The single ellipsis character that Qt puts in place of the cut text, not three dots.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // Measured in the status bar's own font, since the limit of half the window's width is in
    // pixels and not in characters.
    EXPECT_LE(window->statusBar()->fontMetrics().horizontalAdvance(shown), window->width() / 2);

    // A text that fits is shown whole.
    window->showStatusMessage("Done importing!", 4000);
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
}

TEST_F(qelMainWindowTest, theCameraPreviewPanelFollowsTheWindowsBottomRightCorner)
{
    qelQDialog* panel = window->getCameraPreviewPanel();
    ASSERT_NE(panel, nullptr);
    // The panel stays hidden throughout, yet its position must follow the window, so that it turns
    // up in the right place when shown.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(256, 166));
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(panel->windowModality(), Qt::NonModal);

    window->move(40, 30);
    window->resize(1300, 900);
    const QRect frame(40, 30, 1300, 900);
    // Size and position may arrive in separate events, and the panel moves with them, so both are
    // awaited before its place is checked.
    EXPECT_SOON_EQ(window->geometry().size(), frame.size());
    EXPECT_SOON_EQ(window->pos(), frame.topLeft());
    const int statusHeight = window->statusBar()->height();
    // With this frame the panel's right edge is at 40 + 1300 + 4 = 1344. Being 256 wide, it starts
    // at x = 1088.
    EXPECT_EQ(panel->x() + panel->width(), frame.x() + frame.width() + 4);
    // The panel ends 50 pixels above the status bar. With the bar's height of 50 that is 30 + 900
    // - 50 - 50 = 830, and a panel 166 high starts at y = 664.
    EXPECT_EQ(panel->y() + panel->height(), frame.y() + frame.height() - statusHeight - 50);
    EXPECT_TRUE(window->statusBar()->isSizeGripEnabled());
}

TEST_F(qelMainWindowTest, theCameraSettingsAreKeptWithTheWindowSettings)
{
    qelQCameraSettingsDlg* settings = window->getCameraSettingsDlg();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(window->getCameraSettingsPage()->windowTitle(), "Camera");
    // Set through the slider here but read back through the spin box later, so the link between
    // the two is covered as well.
    settings->form().gain.slider->setValue(42);
    settings->form().applyCheckBox->setChecked(true);
    window->writeSettings();
    // A separate QSettings object sees the value only if the window wrote it under the
    // application's default settings and this exact key.
    EXPECT_EQ(QSettings().value("CameraSettings/Gain").toInt(), 42);

    // The old window has to go first. Assigning directly would build the new window while the old
    // one still existed, and there is meant to be one instance at a time.
    window.reset();
    window = std::make_unique<qelMainWindow>();
    EXPECT_EQ(window->getCameraSettingsDlg()->form().gain.spinBox->value(), 42);
    EXPECT_TRUE(window->getCameraSettingsDlg()->form().applyCheckBox->isChecked());
}

TEST_F(qelMainWindowTest, dragsCarryingFilesAreAcceptedAndOthersNot)
{
    // Must outlive the event, which keeps only a pointer to it.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/model.ply")});
    QDragEnterEvent withFiles(QPoint(500, 400), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the window, so no real drag is needed. Drag events start out ignored, so an
    // accepted one was accepted by the window itself.
    QCoreApplication::sendEvent(window.get(), &withFiles);
    EXPECT_TRUE(withFiles.isAccepted());

    QMimeData text;
    text.setText("just text");
    QDragEnterEvent withText(QPoint(500, 400), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &withText);
    EXPECT_FALSE(withText.isAccepted());
}

#include "qelMainWindowTest.moc"

TEST_F(qelMainWindowTest, theSettingsTabsShowTheirWholeTitles)
{
    window->p_settings_action_cb();
    QWidget* settings = window->getPreferencesDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    auto* groups = settings->findChild<QListWidget*>("listBox");
    ASSERT_NE(groups, nullptr);
    // The tabs' own font, as the style sheet gives it.
    QFont tabFont("Roboto");
    // Must be kept in step with the style sheet: with a smaller size here, titles cut off on
    // screen would still pass.
    tabFont.setPixelSize(16);
    tabFont.setBold(true);
    const QFontMetrics metrics(tabFont);
    QStringList seen;
    for (int group = 0; group < groups->count(); ++group) {
        // Selecting a group brings its page to the front. Tab bars of the other pages stay hidden
        // and are skipped below, because their layout may not be settled yet.
        groups->setCurrentRow(group);
        for (QTabBar* bar : settings->findChildren<QTabBar*>()) {
            if (!bar->isVisible())
                continue;
            for (int tab = 0; tab < bar->count(); ++tab) {
                const QString title = bar->tabText(tab);
                seen << title;
                // The style sheet pads each side by 10 pixels.
                EXPECT_GE(bar->tabRect(tab).width(), metrics.horizontalAdvance(title) + 20)
                    << title.toStdString();
            }
        }
    }
    // Also guards the loop: if no tab bar had been visible, no width would have been compared and
    // the test would pass without checking anything.
    EXPECT_TRUE(seen.contains("Scene Background")) << seen.join(", ").toStdString();
    settings->close();
}

TEST(OneScreenMainWindowTest, theMainWindowFitsA768PixelScreenWithItsPanelScrolling)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // A precondition rather than a result: on a taller screen the window would not be put under
    // the pressure this test is about.
    ASSERT_LE(screen->geometry().height(), 768) << "runs on a short screen";
    qelMainWindow window;
    ASSERT_TRUE(apptest::showActive(&window));
    // The frame a window manager adds (title and borders) still fits.
    EXPECT_LE(window.minimumSizeHint().height() + 40, 768);
    EXPECT_LE(window.minimumSizeHint().width(), 1024);
    // Shrinks the window to its own minimum, which leaves the dock lower than the panel inside it
    // and forces the scroll bar to get a range.
    window.resize(window.minimumSizeHint());
    auto* left = window.findChild<QDockWidget*>("Left Dock");
    ASSERT_NE(left, nullptr);
    auto* scroll = qobject_cast<QScrollArea*>(left->widget());
    ASSERT_NE(scroll, nullptr);
    // The panel is taller than its dock now: it scrolls to its last row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }, 5000));
    EXPECT_TRUE(scroll->widget()->isVisible());
}

// Under a window manager (the ctest entry app_window_manager starts one): the settings dialog,
// which has no parent widget, stays above the main window after its Browse button's file dialog
// has closed and the main window is activated again.
TEST(WindowManagerMainWindowTest, theSettingsDialogStaysAboveTheWindowAfterItsBrowseButton)
{
    qelMainWindow window;
    ASSERT_TRUE(apptest::showActive(&window));
    // The stacking list stays empty as long as no window manager reports its windows. Without one
    // the order of windows means nothing, so the test stops here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !apptest::managedStacking().empty(); }, 5000))
        << "runs under a window manager";
    window.p_settings_action_cb();
    QWidget* settings = window.getPreferencesDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return apptest::stackedAbove(settings->winId(), window.winId()); }, 5000));

    auto* browse = settings->findChild<QPushButton*>("Browse Directory");
    ASSERT_NE(browse, nullptr);
    // Registered before the click, because the file dialog blocks inside click(). Rejecting it
    // closes the dialog without choosing a directory.
    auto closed = apptest::onModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    browse->click();
    EXPECT_TRUE(*closed);
    window.activateWindow();
    // Together with the activation this is the strongest attempt to put the main window in front,
    // which the settings dialog has to withstand.
    window.raise();
    // A fixed wait, because the order should stay as it is. Polling for it would succeed at once
    // on the old order, before the window manager had acted on the request.
    QTest::qWait(500);
    EXPECT_TRUE(apptest::stackedAbove(settings->winId(), window.winId()));
    settings->close();
}
