// The menus of the main window and the handlers of the HELP menu.
#include "qelMainWindow.h"

#include "qelAboutDialog.h"
#include "qelUpdateService.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

namespace QVD {

namespace {

// Builds an entry and appends it to the menu, so the order of calls is the order on screen. QMenu
// does not take ownership of an action added this way: the parent object owns it and deletes it,
// which is why callers may drop the returned pointer.
QAction* addMenuAction(QMenu* menu, QObject* parent, const char* icon, const QString& text)
{
    auto* action = new QAction(QIcon(icon), text, parent);
    menu->addAction(action);
    return action;
}

// Adds a key to what addMenuAction builds. The callers pass the key through tr(), so a translation
// can change it along with the label.
QAction* addShortcutAction(QMenu* menu, QObject* parent, const char* icon, const QString& text,
                           const QKeySequence& shortcut)
{
    QAction* action = addMenuAction(menu, parent, icon, text);
    // With this context the key works while any window of the application is active, not just the
    // one that holds the menu. The price is that a key must be unique across the whole
    // application: when two enabled actions share one, Qt reports it as ambiguous and triggers
    // neither.
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setShortcut(shortcut);
    return action;
}

}  // namespace

// Fills the menu bar from left to right and wires each entry to its handler. mainMenuBar must
// already exist, and a second call would append a second set of menus. The FILE and HELP actions
// live in local variables and stay reachable through their menus and their parent, while the EDIT
// actions are kept in members.
void qelMainWindow::createActions()
{
    fileMenu = mainMenuBar->addMenu(tr("&FILE"));
    QAction* newAction =
        addShortcutAction(fileMenu, this, ":/images/images/new.png", tr("New"), tr("Ctrl+N"));
    QAction* openAction =
        addShortcutAction(fileMenu, this, ":/images/images/open.png", tr("Open..."), tr("Ctrl+O"));
    fileMenu->addSeparator();
    QAction* exportAction =
        addShortcutAction(fileMenu, this, ":/images/images/export.png", tr("Export As..."), tr("Ctrl+S"));
    fileMenu->addSeparator();
    QAction* printAction =
        addShortcutAction(fileMenu, this, ":/images/images/print.png", tr("Print..."), tr("Ctrl+P"));
    QAction* settingsAction = addShortcutAction(fileMenu, this, ":/images/images/general_icon.png",
                                                tr("Settings..."), tr("Alt+F7"));
    fileMenu->addSeparator();
    QAction* exitAction =
        addShortcutAction(fileMenu, this, ":/images/images/exit.png", tr("Exit"), tr("Alt+F4"));
    // Open leads to the import handler, so a file opened from here is added to the document of the
    // current view.
    connect(settingsAction, &QAction::triggered, this, &qelMainWindow::p_settings_action_cb);
    connect(exitAction, &QAction::triggered, this, &qelMainWindow::p_exit_action_cb);
    connect(newAction, &QAction::triggered, this, &qelMainWindow::p_new_project_action_cb);
    connect(openAction, &QAction::triggered, this, &qelMainWindow::p_import_action_cb);
    connect(exportAction, &QAction::triggered, this, &qelMainWindow::p_export_action_cb);
    connect(printAction, &QAction::triggered, this, &qelMainWindow::p_print_action_cb);

    editMenu = mainMenuBar->addMenu(tr("&EDIT"));
    // A row holds the address of a member pointer, not its value, because the members are still
    // unassigned when the table is built; the loop below writes the new action through it. The
    // texts stay plain C strings, since QT_TR_NOOP merely marks them for translation and tr()
    // looks them up in the loop.
    struct EditEntry
    {
        QAction** action;
        const char* icon;
        const char* text;
        const char* shortcut;
        const char* toolTip;
    };
    // The rows appear in the menu in this order. The key is written twice in a row, once as the
    // shortcut and once inside the tool tip, as with "Shift+S", so both must change together.
    const EditEntry editEntries[] = {
        {&scanAction, ":/images/images/Icon_Scan.png", QT_TR_NOOP("3D SCAN"), "Shift+S",
         QT_TR_NOOP("Run 3D scan... (Shift+S)")},
        {&alignAction, ":/images/images/Icon_Align.png", QT_TR_NOOP("ALIGN"), "Shift+A",
         QT_TR_NOOP("Align/Register multiple meshes (Global Alignment). (Shift+A)")},
        {&repairAction, ":/images/images/Icon_Repair.png", QT_TR_NOOP("REPAIR"), "Shift+R",
         QT_TR_NOOP("Repair selected meshes, i.e., hole filling etc. (Shift+R)")},
        {&smoothAction, ":/images/images/Icon_Smooth.png", QT_TR_NOOP("SMOOTH"), "Shift+M",
         QT_TR_NOOP("Smooth selected meshes. (Shift+M)")},
        {&mergeAction, ":/images/images/Icon_Compare.png", QT_TR_NOOP("MERGE"), "Shift+G",
         QT_TR_NOOP("Merge selected meshes into a single mesh shell. (Shift+G)")},
        {&remeshAction, ":/images/images/Icon_Remesh.png", QT_TR_NOOP("REMESH"), "Shift+H",
         QT_TR_NOOP("Remesh the selected meshes. (Shift+H)")},
    };
    // This has to run before the connect calls below, which read the members assigned here.
    for (const EditEntry& entry : editEntries) {
        *entry.action = addShortcutAction(editMenu, this, entry.icon, tr(entry.text), tr(entry.shortcut));
        (*entry.action)->setToolTip(tr(entry.toolTip));
    }
    editMenu->addSeparator();
    editInRendererAction = addShortcutAction(editMenu, this, ":/images/images/orlix_renderer.png",
                                             tr("Edit in Orlix Renderer"), tr("Shift+N"));
    editInRendererAction->setToolTip(tr("Open selected 3D models in Orlix Renderer. (Shift+N)"));
    // The status tip is what a status bar shows while the mouse is over the entry. A QMenu shows
    // tool tips only if that is switched on for it, so the text is given in both places.
    editInRendererAction->setStatusTip(editInRendererAction->toolTip());
    connect(scanAction, &QAction::triggered, this, &qelMainWindow::p_3dscan_action_cb);
    connect(alignAction, &QAction::triggered, this, &qelMainWindow::p_align_action_cb);
    connect(repairAction, &QAction::triggered, this, &qelMainWindow::p_repair_action_cb);
    connect(smoothAction, &QAction::triggered, this, &qelMainWindow::p_smooth_action_cb);
    // The slot names do not follow the labels: MERGE is served by p_compare_action_cb and REMESH
    // by p_tomesh_action_cb.
    connect(mergeAction, &QAction::triggered, this, &qelMainWindow::p_compare_action_cb);
    connect(remeshAction, &QAction::triggered, this, &qelMainWindow::p_tomesh_action_cb);
    connect(editInRendererAction, &QAction::triggered, this, &qelMainWindow::openInRenderer);

    helpMenu = mainMenuBar->addMenu(tr("&HELP"));
    // Drops the checked flag that triggered() carries, so that handlers take no arguments. The
    // action is its own context object, which ends the connection when the action is deleted; the
    // actions are children of the window the handlers capture.
    const auto onTriggered = [](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, action, handler, Qt::DirectConnection);
    };
    QAction* helpAction = addMenuAction(helpMenu, this, ":/images/images/help_icon.png", tr("View Help"));
    onTriggered(helpAction, [this] { openWebPage(QEL_HELP_PAGE_URL); });
    helpMenu->addSeparator();
    QAction* homeAction = addMenuAction(helpMenu, this, ":/images/images/website_icon.png", tr("Home Page"));
    onTriggered(homeAction, [this] { openWebPage(QEL_HOME_PAGE_URL); });
    QAction* videosAction = addMenuAction(helpMenu, this, ":/images/images/video_icon.png", tr("Videos"));
    onTriggered(videosAction, [this] { openWebPage(QEL_VIDEOS_PAGE_URL); });
    helpMenu->addSeparator();
    QAction* updateAction =
        addMenuAction(helpMenu, this, ":/images/images/update_icon.png", tr("Check for Updates"));
    onTriggered(updateAction, [this] { checkForUpdates(); });
    helpMenu->addSeparator();
    QAction* aboutAction = addMenuAction(helpMenu, this, ":/images/images/about_icon.png", tr("About"));
    onTriggered(aboutAction, [this] { showAboutBox(); });
}

// A true result from openUrl means just that the desktop took the request, not that the page
// loaded, so the message covers the case where nothing could be started. TolerantMode lets QUrl
// correct small slips in the address, such as a space that should be encoded.
void qelMainWindow::openWebPage(const QString& address)
{
    if (!QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode)))
        showStatusMessage(tr("Could not open %1").arg(address), 5000);
}

void qelMainWindow::checkForUpdates()
{
    // The call must return before the box can open, so the window does not respond in the
    // meantime. The bytes are decoded into a QString of our own, and the box no longer depends on
    // the returned pointer.
    const QString answer = QString::fromUtf8(win_sparkle_check_update_with_ui());
    QMessageBox::information(this, tr("Check for Updates"), answer);
}

void qelMainWindow::showAboutBox()
{
    // The dialog lives on the stack: exec() blocks until it is closed, and it is destroyed on
    // return. Everything must therefore be set before exec().
    qelAboutDialog about;
    // This replaces all earlier window flags and removes the title bar, so the border in the style
    // sheet below is what sets the dialog off from the windows behind it.
    about.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    about.setWindowIcon(QApplication::windowIcon());
    about.setImage(QPixmap(":/images/images/orlix_slogan.png"));
    about.setApplicationTitle(QCoreApplication::applicationName() + " (64 bit)");
    about.setVersion(QCoreApplication::applicationVersion());
    about.setReleaseDate("2020-02-15");
    about.setRightsHolder(QEL_RIGHTS_HOLDER);
    // The link leads to the full address but shows just the host name. Both values go into one
    // arg() call, which replaces the markers in a single pass; with chained calls, an encoded
    // character such as %2F in the address could be taken for the marker %2.
    const QUrl website(QEL_WEBSITE_URL, QUrl::TolerantMode);
    about.setWebsite(
        QString("<a href=\"%1\"><span style=\"text-decoration: underline; color:#55aaff;\">%2</span></a>")
            .arg(website.toString(), website.host()));
    about.setStyleSheet(
        "QDialog { background: rgb(70, 70, 70); border:1px solid rgb(21, 142, 21); } QLabel { "
        "color: rgb(240, 240, 240); }");
    about.resize(485, 420);
    about.exec();
}

}  // namespace QVD
