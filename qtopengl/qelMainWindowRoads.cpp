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
    // Asks the area anew on each call, because sub-windows can be closed at any time. A sub-window
    // that holds some other kind of widget fails the cast and is skipped, so the result may be
    // empty but has no null entries.
    std::vector<qelQGLWidget*> views;
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    for (QMdiSubWindow* window : area->subWindowList())
        if (auto* view = qobject_cast<qelQGLWidget*>(area->getWidget(window)))
            views.push_back(view);
    return views;
}

// The first extension of a name filter such as "Wavefront (*.obj *.mtl)".
QString firstSuffix(const QString& filter)
{
    const int star = filter.indexOf("*.");
    if (star < 0)
        return QString();
    // The search starts at the star, since the space before the bracket would match too. For
    // "Wavefront (*.obj *.mtl)" star is 11 and end is 16, so three characters from position 13
    // give "obj". With no space or bracket after the star, the length of -1 takes the rest of the
    // text.
    const int end = filter.indexOf(QRegularExpression("[ )]"), star);
    return filter.mid(star + 2, end < 0 ? -1 : end - star - 2);
}

}  // namespace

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
    // The sub-window repeats the view's name, title and icon, so these must be set on the view
    // before this point.
    window->setObjectName(view->objectName());
    window->setWindowTitle(view->windowTitle());
    window->setWindowIcon(view->windowIcon());
    window->setWindowFlags(Qt::WindowTitleHint);
    // Maximised, it keeps its title to itself: merged into the menu bar it would rename the main
    // window "... - [3D-View]".
    window->setStyleSheet("QMdiSubWindow { mdi-fill-space-on-maximize: 1; }");
    // Closing the sub-window destroys it. Code that runs a dialog must therefore not rely on an
    // earlier window or view pointer: the import command keeps a QPointer and asks for the view
    // again afterwards.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    return window;
}

qelQGLWidget* qelMainWindow::getActiveView() const
{
    // Null when there is no current widget or when it is not a 3D view. The commands below test
    // for this and return without a message.
    return qobject_cast<qelQGLWidget*>(qelQCenteralMdiArea::getInstance()->getCurrentWidget());
}

QWidget* qelMainWindow::getProjectTreeWidget() const
{
    QWidget* panel = qelQDockWidgetManager::instance()->getWidget("Right Dock");
    if (!panel || !panel->layout())
        return nullptr;
    return qelQInputDialog::findWidget(panel->layout(), "project_tree");
}

void qelMainWindow::refreshProjectTree(int kind)
{
    // The cast passes a null pointer through, so a missing dock, a missing layout and a widget of
    // another class all end in the same quiet return.
    auto* host = qobject_cast<qelQLeftDockWidget*>(getProjectTreeWidget());
    if (!host)
        return;
    host->getTree()->refresh(kind);
    // The application shows the meshes only.
    host->getTree()->hideMeasurementGroups();
}

bool qelMainWindow::importModelFile(qelQGLWidget* view, const QString& path)
{
    // Reading blocks the event loop: the text must be painted before it starts.
    mainStatusBar->showMessage(tr("Importing %1...").arg(QFileInfo(path).fileName()));
    // repaint() draws at once, whereas update() would only queue a paint event that waits until
    // the file has been read.
    mainStatusBar->repaint();
    // A view whose GL cannot be prepared counts as a failed read, so the callers list the file
    // among the unreadable ones.
    if (!view->prepareGL())
        return false;
    return view->getMainDoc()->importMesh(path.toUtf8().toStdString());
}

void qelMainWindow::finishImport(qelQGLWidget* view, int timeout)
{
    // Every view is brought up to date, not just the one that imported, while the camera and the
    // final redraw concern only the given view. The import command calls this once after its whole
    // batch, which saves refilling the buffers for each file.
    for (qelQGLWidget* each : allViews())
        each->updateBuffers(kAllBuffers);
    view->updateCameraView();
    refreshProjectTree(kShellsChanged);
    showStatusMessage(tr("Done importing!"), timeout);
    view->update();
}

void qelMainWindow::warnUnreadable(const QStringList& files)
{
    QMessageBox::warning(this, tr("WARNING"), tr("Could not read:\n%1").arg(files.join(QLatin1Char('\n'))),
                         QMessageBox::Ok);
}

void qelMainWindow::openModelFile(const std::string& path)
{
    qelQGLWidget* view = getActiveView();
    if (!view)
        return;
    const QString file = QString::fromStdString(path);
    if (!QFile::exists(file)) {
        QMessageBox::warning(this, tr("WARNING"), tr("The file does not exist:\n%1").arg(file),
                             QMessageBox::Ok);
        return;
    }
    // Override cursors form a stack, so each one set needs exactly one restore. It is restored
    // before the warning, or the message box would appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = importModelFile(view, file);
    // On success finishImport replaces the "Importing..." text; on failure it has to be cleared
    // here, or it would stay in the status bar.
    if (read)
        finishImport(view, 4000);
    else
        mainStatusBar->clearMessage();
    QApplication::restoreOverrideCursor();
    if (!read)
        warnUnreadable({file});
}

void qelMainWindow::openCommandLine(const QStringList& arguments)
{
    // The first argument is the program itself, so a size of 2 means one model file. With "a.ply
    // b.ply" the size is 3, files becomes 2 and nothing is opened; with no file at all the method
    // returns silently.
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

void qelMainWindow::p_import_action_cb()
{
    qelQGLWidget* view = getActiveView();
    if (!view)
        return;
    QFileDialog dialog(this, QString(), QString(), QString());
    sizeFileDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowTitle(tr("Import Files..."));
    dialog.setNameFilter(tr(
        "All Supported Formats (*.wrl *.ply *.stl *.obj *.xyz *.pts);;VRML v2.0 (VRML97) (*.wrl);;Stanford "
        "Polygon Format (*.ply);;Stereolithography (*.stl);;Wavefront (*.obj *.mtl);;PointCloud (*.xyz "
        "*.pts)"));
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    // Closed while the dialog is open, it is not brought back.
    const QPointer<QMdiSubWindow> current = area->getCurrentSubWin();
    const int answer = dialog.exec();
    // Done on cancel as well, and before getActiveView() is asked again below, so that the import
    // goes to the view that was current when the command started.
    area->onClickActivation(current);
    const QStringList files = dialog.selectedFiles();
    // The view may have gone while the dialog was open.
    view = getActiveView();
    if (answer != QDialog::Accepted || files.isEmpty() || !view)
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QProgressDialog> progress;
    // A single file does without the progress dialog and has only the status bar text.
    if (files.size() > 1) {
        progress = std::make_unique<QProgressDialog>(QString(), tr("Cancel"), 0, files.size(), this);
        progress->setWindowTitle(tr("Import Files..."));
        progress->setWindowModality(Qt::WindowModal);
        // Without this the dialog would hold back until Qt expects the work to take longer than
        // its default delay.
        progress->setMinimumDuration(0);
    }
    QStringList unreadable;
    bool anyRead = false;
    for (int i = 0; i < files.size(); ++i) {
        if (progress) {
            // Cancel works between files: the one being read is finished, and meshes already read
            // stay and are still passed to finishImport.
            if (progress->wasCanceled())
                break;
            progress->setLabelText(tr("Importing file %1 of %2: %3")
                                       .arg(i + 1)
                                       .arg(files.size())
                                       .arg(QFileInfo(files[i]).fileName()));
            // For a modal progress dialog setValue() also processes events, which paints it and
            // lets a click on Cancel through. The value counts finished files: three files give 0,
            // 1 and 2, so the maximum is not reached and the dialog stays up until the reset after
            // the loop.
            progress->setValue(i);
        }
        if (importModelFile(view, files[i]))
            anyRead = true;
        else
            unreadable.append(files[i]);
    }
    progress.reset();
    if (anyRead) {
        // Runs over the view's whole mesh list, so meshes from earlier imports are set as well.
        // With both kinds of culling off, a surface is drawn from either side, whichever way its
        // triangles are wound.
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
    // Independent of anyRead: if one of three files fails, the other two are shown and the failed
    // one is named here.
    if (!unreadable.isEmpty())
        warnUnreadable(unreadable);
}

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
    dialog.setNameFilter(tr("VRML v2.0 (VRML97) (*.wrl);;Stanford Polygon Format (*.ply);;Stereolithography "
                            "(*.stl);;Wavefront (*.obj);;XYZ triplets pointcloud (*.xyz)"));
    dialog.setOption(QFileDialog::HideNameFilterDetails, false);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Asked again because the dialog ran an event loop, during which the view may have been
    // closed.
    view = getActiveView();
    if (!view)
        return;
    // The extension decides the format: a name typed without one gets the chosen format's.
    const QString typed = dialog.selectedFiles().first();
    QString chosen = typed;
    // With the Wavefront filter chosen, "part" becomes "part.obj", while "part.ply" keeps its own
    // extension whatever the filter says.
    if (QFileInfo(typed).suffix().isEmpty())
        chosen += "." + firstSuffix(dialog.selectedNameFilter());
    const std::string path = chosen.toUtf8().toStdString();
    qelMeshList* list = view->getMainDoc()->getMeshes().get();

    // The list, path and separator must be the same as in the exportAs call below, or the question
    // about replacing files would be about other names than those written.
    const std::vector<std::string> files = qelMainDoc::getExportFiles(list, path, "_");
    if (files.empty()) {
        QMessageBox::warning(this, tr("WARNING"), tr("Select the meshes to export first."), QMessageBox::Ok);
        return;
    }
    // The dialog asked only about the name typed; an added extension or one file per mesh writes
    // other names.
    QStringList existing;
    for (const std::string& file : files) {
        const QString name = QString::fromStdString(file);
        // The typed name is left out because the dialog has already asked about it. If "part" was
        // typed and became "part.obj", the names differ and the file is checked here.
        if (name != typed && QFile::exists(name))
            existing.append(name);
    }
    // Only a clear Yes goes on. No is the default button, so pressing Enter leaves the files as
    // they are, and nothing has been written yet.
    if (!existing.isEmpty() &&
        QMessageBox::question(this, tr("Save File As"),
                              tr("These files already exist:\n%1\nDo you want to replace them?")
                                  .arg(existing.join(QLatin1Char('\n'))),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    std::vector<std::string> failures;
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
    // An export can fail without naming a file; the chosen path then stands in, so that the
    // warning is not left with an empty list.
    if (names.isEmpty())
        names.append(chosen);
    QMessageBox::warning(this, tr("WARNING"), tr("Could not write:\n%1").arg(names.join(QLatin1Char('\n'))),
                         QMessageBox::Ok);
}

void qelMainWindow::p_print_action_cb()
{
    qelQGLWidget* view = getActiveView();
    if (!view)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The preview draws through the printer, which is declared first and so outlives it.
    QPrintPreviewDialog preview(&printer, view);
    preview.setMinimumSize(view->size());
    // The preview emits this whenever it needs its pages drawn, for instance after a change of
    // page settings, so print() may run several times in one session.
    connect(&preview, &QPrintPreviewDialog::paintRequested, view, &qelQGLWidget::print);
    preview.exec();
}

void qelMainWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls()) {
        event->ignore();
        return;
    }
    // Each local file then goes through openModelFile() by itself, so two unreadable files bring
    // two warnings, where the import command gathers them into one.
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
