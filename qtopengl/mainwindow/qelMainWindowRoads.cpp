// The 3D view of the main window and the roads by which meshes enter and leave it.
#include "qelMainWindow.h"

#include "qelQCenteralMdiArea.h"
#include "qelQDockWidgetManager.h"
#include "qelQGLWidget.h"
#include "qelQInputDialog.h"
#include "qelQLeftDockWidget.h"
#include "qelQProjectTree.h"
#include "sizeFileDialog.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/util/qelFileReport.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace QVD {

namespace {

// Every array of a mesh's GL buffers.
constexpr int kAllBuffers = 507;
// The project tree's Shells group.
constexpr int kShellsChanged = 2;

// Each 3D view of the central area.
std::vector<qelQGLWidget*> allViews()
{
    // The central area can hold sub-windows with other contents; the cast gives null for those and
    // they are left out. The pointers are not owned and the views can be closed by the user, so
    // the result is for immediate use and not for keeping.
    std::vector<qelQGLWidget*> views;
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    for (QMdiSubWindow* window : area->subWindowList())
        if (auto* view = qobject_cast<qelQGLWidget*>(area->getWidget(window)))
            views.push_back(view);
    return views;
}

// The names filters of the Open and Save As dialogs: the first ones, in their order, and then every
// other format the document reads or writes.
const char* const kOpenFilters[] = {"VRML v2.0 (VRML97) (*.wrl)", "Stanford Polygon Format (*.ply)",
                                    "Stereolithography (*.stl)", "Wavefront (*.obj *.mtl)",
                                    "PointCloud (*.xyz *.pts)"};
// The first filter is the one the dialog starts with. The extensions here must match the starting
// list in saveFilter(), or a format would be offered twice.
const char* const kSaveFilters[] = {"VRML v2.0 (VRML97) (*.wrl)", "Stanford Polygon Format (*.ply)",
                                    "Stereolithography (*.stl)", "Wavefront (*.obj)",
                                    "XYZ triplets pointcloud (*.xyz)"};

// Joins the filters with ";;", the separator QFileDialog expects. A format known just to the
// document gets no filter of its own here; its pattern is added to "All Supported Formats". If the
// document reports "stl" and "off", "*.stl" is already present and "*.off" alone is appended.
QString openFilter()
{
    QStringList patterns{"*.wrl", "*.ply", "*.stl", "*.obj", "*.xyz", "*.pts"};
    for (const std::string& ext : qelMainDoc::getImportExtensions()) {
        const QString pattern = "*." + QString::fromStdString(ext);
        if (!patterns.contains(pattern))
            patterns.append(pattern);
    }
    QStringList filters{QObject::tr("All Supported Formats (%1)").arg(patterns.join(' '))};
    for (const char* filter : kOpenFilters)
        filters.append(QObject::tr(filter));
    filters.append(QObject::tr("All files (*)"));
    return filters.join(";;");
}

QString saveFilter()
{
    QStringList filters;
    // Starts with the extensions of the fixed filters and grows with each format added, so an
    // extension is offered once. Given two document formats that both use "off", the first gets a
    // filter and the second is skipped. As the extension picks the format on export, a second
    // filter could not lead to a different result.
    QStringList listed{"wrl", "ply", "stl", "obj", "xyz"};
    for (const char* filter : kSaveFilters)
        filters.append(QObject::tr(filter));
    for (const auto& [description, ext] : qelMainDoc::getExportFormats()) {
        const QString suffix = QString::fromStdString(ext);
        if (listed.contains(suffix))
            continue;
        listed.append(suffix);
        filters.append(QString("%1 (*.%2)").arg(QString::fromStdString(description), suffix));
    }
    return filters.join(";;");
}

// What the readers or writers told about one file, as a paragraph of the warning.
QString toldAbout(const QString& path, bool done, const qelFileReport& report, const char* failed)
{
    // An empty result means there is nothing to tell: the file was done and no notes were left.
    // After a failure the reason is given and the notes are left out; after a success with notes,
    // they follow the "Read ..., but:" line.
    QStringList lines;
    if (!done) {
        lines.append(QObject::tr(failed).arg(path));
        lines.append(QString::fromStdString(report.getReason()));
    } else if (!report.getNotes().empty()) {
        lines.append(QObject::tr("Read %1, but:").arg(path));
        for (const std::string& note : report.getNotes())
            lines.append(QString::fromStdString(note));
    }
    return lines.join('\n');
}

// The first extension of a name filter such as "Wavefront (*.obj *.mtl)".
QString firstSuffix(const QString& filter)
{
    // In "Wavefront (*.obj *.mtl)" the star is at 11 and the next blank at 16, so 16 - 11 - 2 = 3
    // characters are taken from 13: "obj". "All files (*)" has no "*." and gives an empty string.
    // Without a blank or bracket after the star, the length -1 takes the rest.
    const int star = filter.indexOf("*.");
    if (star < 0)
        return QString();
    const int end = filter.indexOf(QRegularExpression("[ )]"), star);
    return filter.mid(star + 2, end < 0 ? -1 : end - star - 2);
}

}  // namespace

// Builds a view and its sub-window, and shows it maximised. The sub-window copies name, title and
// icon from the view, so these have to be set on the view first.
QMdiSubWindow* qelMainWindow::create3DView()
{
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    auto* view = new qelQGLWidget(0, "3D-View");
    const QString label = QString::fromStdString(view->getLabel());
    view->setObjectName(label);
    view->setWindowTitle(label);
    view->setParent(area);
    view->readSettings();
    QMdiSubWindow* window = area->addSubWin(view);
    window->setObjectName(view->objectName());
    window->setWindowTitle(view->windowTitle());
    window->setWindowIcon(view->windowIcon());
    // Changing window flags hides a widget that is already visible, so this comes before
    // showMaximized().
    window->setWindowFlags(Qt::WindowTitleHint);
    // Maximised, it keeps its title to itself: merged into the menu bar it would rename the main
    // window "... - [3D-View]".
    window->setStyleSheet("QMdiSubWindow { mdi-fill-space-on-maximize: 1; }");
    // Closing the sub-window deletes it, so pointers to it or its view can go stale whenever the
    // event loop runs. The handlers below therefore ask for the active view again after a dialog.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    return window;
}

// Null when no sub-window is current or when the current one shows something other than a 3D view.
// Callers have to test the result.
qelQGLWidget* qelMainWindow::getActiveView() const
{
    return qobject_cast<qelQGLWidget*>(qelQCenteralMdiArea::getInstance()->getCurrentWidget());
}

QWidget* qelMainWindow::getActiveViewWidget() const
{
    return getActiveView();
}

// Finds the widget by name, so the dock name and "project_tree" must match what was given when the
// panel was built. The result is the widget that hosts the tree, not the tree itself.
QWidget* qelMainWindow::getProjectTreeWidget() const
{
    QWidget* panel = qelQDockWidgetManager::instance()->getWidget("Right Dock");
    if (!panel || !panel->layout())
        return nullptr;
    return qelQInputDialog::findWidget(panel->layout(), "project_tree");
}

void qelMainWindow::refreshProjectTree(int kind)
{
    // The host is a qelQLeftDockWidget although it is looked up in the right dock. Without a panel
    // the cast yields null and the refresh is skipped.
    auto* host = qobject_cast<qelQLeftDockWidget*>(getProjectTreeWidget());
    if (!host)
        return;
    host->getTree()->refresh(kind);
    // The application shows the meshes only.
    host->getTree()->hideMeasurementGroups();
}

void qelMainWindow::clearProjectTreeViews()
{
    if (auto* host = qobject_cast<qelQLeftDockWidget*>(getProjectTreeWidget()))
        host->getTree()->clearViews();
}

// Reads one file into the view's document and appends at most one paragraph to told. It returns
// true even if the file was read with reservations, so told can grow on success too. Refreshing
// the views and showing the warning are left to the caller, which lets a batch of files share one
// finishImport and one message.
bool qelMainWindow::importModelFile(qelQGLWidget* view, const QString& path, QStringList& told)
{
    // Reading blocks the event loop: the text must be painted before it starts.
    mainStatusBar->showMessage(tr("Importing %1...").arg(QFileInfo(path).fileName()));
    mainStatusBar->repaint();
    // The report is not passed to importMesh() or refuse(), yet its reason and notes are read
    // after them. It must be created before either is called.
    qelFileReport report;
    bool read = false;
    // The view needs its OpenGL context before the model can be loaded. If that fails, the import
    // is not attempted, and the refusal becomes the reason given under "Could not read".
    if (view->prepareGL())
        read = view->getMainDoc()->importMesh(path.toUtf8().toStdString());
    else
        qelFileReport::refuse(tr("the 3D view has no OpenGL context to hold the model").toStdString());
    const QString paragraph = toldAbout(path, read, report, QT_TR_NOOP("Could not read %1:"));
    if (!paragraph.isEmpty())
        told.append(paragraph);
    return read;
}

// Run once after a successful read or batch. Buffers are updated in all 3D views, but the camera
// is adjusted just in the view that received the model. The final update() schedules a repaint,
// which happens when control returns to the event loop.
void qelMainWindow::finishImport(qelQGLWidget* view, int timeout)
{
    for (qelQGLWidget* each : allViews())
        each->updateBuffers(kAllBuffers);
    view->updateCameraView();
    refreshProjectTree(kShellsChanged);
    showStatusMessage(tr("Done importing!"), timeout);
    view->update();
}

// Puts a blank line between the paragraphs, so several troubled files produce a single message. An
// empty list stays silent.
void qelMainWindow::warnAboutFiles(const QStringList& told)
{
    if (!told.isEmpty())
        warnAboutFile(told.join("\n\n"));
}

// With fileWarningsOnConsole set, the text goes to stderr and nothing waits for a click; otherwise
// the box blocks until it is dismissed.
void qelMainWindow::warnAboutFile(const QString& text)
{
    if (fileWarningsOnConsole)
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(tr("WARNING")), qUtf8Printable(text));
    else
        QMessageBox::warning(this, tr("WARNING"), text, QMessageBox::Ok);
}

// Opens a single file for the command line and for drops. The path is UTF-8, which fromStdString()
// decodes. Without an active view the call does nothing and gives no message.
void qelMainWindow::openModelFile(const std::string& path)
{
    qelQGLWidget* view = getActiveView();
    if (!view)
        return;
    const QString file = QString::fromStdString(path);
    if (!QFile::exists(file)) {
        warnAboutFile(tr("The file does not exist:\n%1").arg(file));
        return;
    }
    // Override cursors are stacked, so this call needs exactly one matching restore. There is no
    // return in between, and the restore comes before the warning so that the box appears with the
    // normal pointer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList told;
    // The "Importing" text was shown without a timeout and would stay in the status bar after a
    // failure; finishImport() replaces it, and the other branch clears it.
    if (importModelFile(view, file, told))
        finishImport(view, 4000);
    else
        mainStatusBar->clearMessage();
    QApplication::restoreOverrideCursor();
    warnAboutFiles(told);
}

void qelMainWindow::openCommandLine(const QStringList& arguments)
{
    // The first argument is the program itself, so a size of 2 means one model file. With a size
    // of 3, files below becomes 2, nothing is opened, and the user is told both on stderr and in
    // the status bar.
    if (arguments.size() == 2) {
        openModelFile(arguments.at(1).toUtf8().toStdString());
        return;
    }
    if (arguments.size() < 2)
        return;
    const int files = int(arguments.size()) - 1;
    const QString program = QFileInfo(arguments.first()).fileName();
    std::fprintf(stderr,
                 "%s: %d model files were given and none was opened: name one.\nUsage: %s [model file]\n",
                 qUtf8Printable(program), files, qUtf8Printable(program));
    showStatusMessage(tr("Nothing opened: %1 model files were named on the command line, and only one can be "
                         "opened from there.")
                          .arg(files),
                      10000);
}

// Lets the user pick one or more files and reads them in turn into the current view. Failures are
// collected along the way, so a bad file does not stop the ones after it.
void qelMainWindow::p_import_action_cb()
{
    qelQGLWidget* view = getActiveView();
    if (!view)
        return;
    QFileDialog dialog(this, QString(), QString(), QString());
    sizeFileDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowTitle(tr("Import Files..."));
    dialog.setNameFilter(openFilter());
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    // Closed while the dialog is open, it is not brought back.
    const QPointer<QMdiSubWindow> current = area->getCurrentSubWin();
    const int answer = dialog.exec();
    // getActiveView() goes by the current sub-window, so the one that was current before the
    // dialog is activated again before the view is looked up.
    area->onClickActivation(current);
    const QStringList files = dialog.selectedFiles();
    // The view may have gone while the dialog was open.
    view = getActiveView();
    // The answer is tested as well as the list, because a cancelled dialog can still report a
    // selection.
    if (answer != QDialog::Accepted || files.isEmpty() || !view)
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QProgressDialog> progress;
    // A single file gets no progress dialog, just the status bar text. A minimum duration of 0
    // shows the dialog at once in place of Qt's usual delay.
    if (files.size() > 1) {
        progress = std::make_unique<QProgressDialog>(QString(), tr("Cancel"), 0, files.size(), this);
        progress->setWindowTitle(tr("Import Files..."));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
    }
    QStringList told;
    bool anyRead = false;
    for (int i = 0; i < files.size(); ++i) {
        if (progress) {
            // Cancelling is checked between files: a read that has begun is finished, and the
            // models already read stay in the document.
            if (progress->wasCanceled())
                break;
            progress->setLabelText(tr("Importing file %1 of %2: %3")
                                       .arg(i + 1)
                                       .arg(files.size())
                                       .arg(QFileInfo(files[i]).fileName()));
            // The value counts the files already finished: for three files it goes 0, 1, 2. Since
            // the dialog is modal, setValue() also processes events, which paints the new label
            // and lets a click on Cancel arrive; hence the label is set first.
            progress->setValue(i);
        }
        if (importModelFile(view, files[i], told))
            anyRead = true;
    }
    progress.reset();
    if (anyRead) {
        // With both kinds of culling off, faces are drawn whichever way they point. The loop
        // covers the view's entire list, including meshes that were there before this import, and
        // runs before finishImport() so the repaint uses the new setting. The list may contain
        // null entries.
        for (qelMesh* mesh : view->getMeshList()) {
            if (!mesh)
                continue;
            mesh->getGLProperty().setBackFaceCullingEnabled(false);
            mesh->getGLProperty().setFrontFaceCullingEnabled(false);
        }
        finishImport(view, 3000);
    } else {
        mainStatusBar->clearMessage();
    }
    QApplication::restoreOverrideCursor();
    warnAboutFiles(told);
}

// Asks for a name, works out which files will be written, confirms replacements, and then writes.
// With no view or no meshes, it returns before opening a dialog.
void qelMainWindow::p_export_action_cb()
{
    qelQGLWidget* view = getActiveView();
    if (!view || view->getMeshList().empty())
        return;
    QFileDialog dialog(this, QString(), QString(), QString());
    sizeFileDialog(dialog);
    dialog.setWindowTitle(tr("Save File As"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(saveFilter());
    dialog.setOption(QFileDialog::HideNameFilterDetails, false);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    view = getActiveView();
    if (!view)
        return;
    // The extension decides the format: a name typed without one gets the chosen format's.
    const QString typed = dialog.selectedFiles().first();
    QString chosen = typed;
    // "part" with the filter "Stereolithography (*.stl)" becomes "part.stl". A name that already
    // has a suffix is kept as typed, whatever filter is selected.
    if (QFileInfo(typed).suffix().isEmpty())
        chosen += "." + firstSuffix(dialog.selectedNameFilter());
    const std::string path = chosen.toUtf8().toStdString();
    qelMeshList* list = view->getMainDoc()->getMeshes().get();

    // The list, path and "_" must be the same as in the exportAs() call below, or the names
    // checked for overwriting would not be those written.
    const std::vector<std::string> files = qelMainDoc::getExportFiles(list, path, "_");
    if (files.empty()) {
        QMessageBox::warning(this, tr("WARNING"), tr("Select the meshes to export first."), QMessageBox::Ok);
        return;
    }
    // The dialog asked only about the name typed; an added extension or one file per mesh writes
    // other names.
    QStringList existing;
    // If "part" was typed and "part.stl" will be written, the dialog looked for "part", so
    // "part.stl" is checked here. A file named exactly as typed is skipped because the dialog has
    // already asked about it.
    for (const std::string& file : files) {
        const QString name = QString::fromStdString(file);
        if (name != typed && QFile::exists(name))
            existing.append(name);
    }
    // One question covers all the files, and any answer but Yes leaves before anything is written.
    // No is the default button, so pressing Enter keeps the files.
    if (!existing.isEmpty() &&
        QMessageBox::question(this, tr("Save File As"),
                              tr("These files already exist:\n%1\nDo you want to replace them?")
                                  .arg(existing.join(QLatin1Char('\n'))),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    std::vector<std::string> failures;
    // As with importing, the report must exist before the work starts, because it is not handed to
    // exportAs().
    qelFileReport report;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = qelMainDoc::exportAs(list, path, true, "_", &failures);
    QApplication::restoreOverrideCursor();
    if (written) {
        showStatusMessage(tr("Done Exporting!"), 4000);
        return;
    }
    QStringList names;
    for (const std::string& file : failures)
        names.append(QString::fromStdString(file));
    // An export can fail without naming a file; the chosen name then stands in, so the message is
    // never left without one.
    if (names.isEmpty())
        names.append(chosen);
    QStringList reasons;
    for (const std::string& reason : report.getReasons())
        reasons.append(QString::fromStdString(reason));
    QMessageBox::warning(this, tr("WARNING"),
                         tr("Could not write %1:\n%2").arg(names.join(", "), reasons.join('\n')),
                         QMessageBox::Ok);
}

// The preview does not draw anything itself: it emits paintRequested whenever it needs the pages,
// and the view paints them onto the printer it is handed. The connection must be made before
// exec(). The printer is declared before the preview and so outlives it.
void qelMainWindow::p_print_action_cb()
{
    qelQGLWidget* view = getActiveView();
    if (!view)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Full page mode puts the origin at the corner of the paper and not at the printable area, so
    // margins are not taken off the drawing surface.
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewDialog preview(&printer, view);
    preview.setMinimumSize(view->size());
    connect(&preview, &QPrintPreviewDialog::paintRequested, view, &qelQGLWidget::print);
    preview.exec();
}

// Takes files dropped on the window and opens them one after another. Each goes through
// openModelFile() separately, so it gets its own refresh and its own warning. A drop without
// addresses, such as plain text, is ignored.
void qelMainWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Only files on this machine can be read; other addresses are passed over.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            openModelFile(url.toLocalFile().toUtf8().toStdString());
    // The files came from another program's window: the keys go to this one again.
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

}  // namespace QVD
