/*
 * Runs the main window as a user would, through menu actions, callbacks, dropped files and scan
 * results, and checks the meshes, status texts, dialogs and pictures that follow. The fixture
 * builds and shows a window for each test and waits until its 3D view has a working GL context. A
 * modal dialog blocks the call that opens it, so a handler has to be registered before that call,
 * and the flag it returns is read afterwards. Results that arrive through the event loop are
 * awaited with a time limit. Checks that something did not happen are often preceded by a short
 * wait, so that a late message or dialog would still be noticed.
 */
#include "qelMainWindow.h"

#include "AppTestSupport.h"
#include "qelQCenteralMdiArea.h"
#include "qelQGLWidget.h"
#include "qelQcvProjectorDisplay.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTrackball.h"
#include "support/TestData.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

using namespace QVD;

namespace {

const QString cubePly()
{
    // The file name matters beyond finding the model: tests expect it as the mesh label "cube.ply"
    // and in the status text "Importing cube.ply...".
    return QString::fromStdString(qeltest::assimpModelsDir() + "/PLY/cube.ply");
}

const QString spiderStl()
{
    return QString::fromStdString(qeltest::assimpModelsDir() + "/STL/Spider_binary.stl");
}

// A file that exists but holds no model.
QString unreadableFile(const std::string& name)
{
    // The caller picks the extension, so a file named like a mesh format fails because of its
    // content and not its name.
    return QString::fromStdString(
        qeltest::writeFile(qeltest::makeTempDir(), name, "this is not a model file, only text\n"));
}

// Positions rounded to 1e-4, as a set: the formats may repeat or reorder vertices.
std::set<std::array<long, 3>> positionsOf(const qelMesh& mesh)
{
    // With a factor of 1e4, 0.50004 and 0.5 both become 5000, while 0.50006 becomes 5001. The set
    // drops repeats: a cube stored as 12 separate triangles has 36 vertices but only 8 entries
    // here. Equal sets therefore say nothing about vertex counts.
    std::set<std::array<long, 3>> points;
    for (const Vector3<float>& v : mesh.getVertexData()->vertices)
        points.insert({std::lround(v.x * 1e4), std::lround(v.y * 1e4), std::lround(v.z * 1e4)});
    return points;
}

// Types the names into the open file dialog, picks the filter when given and accepts.
void acceptFileDialog(QWidget* widget, const QString& names, const QString& filter = QString())
{
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    // A failed ASSERT leaves only this helper, which is why it returns void; the calling test goes
    // on.
    ASSERT_NE(dialog, nullptr) << widget->metaObject()->className();
    // The filter goes first, so that the text set below is what gets accepted, whatever a change
    // of filter does to the name field.
    if (!filter.isEmpty())
        dialog->selectNameFilter(filter);
    // This is the object name of the name field in Qt's own widget dialog. A native platform
    // dialog offers no such child, and the check below would fail.
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(names);
    // Queued, so that this handler returns before the dialog starts to close. Calling by name is
    // needed because QFileDialog declares accept() as protected.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

// The first visible message box, answered with `button`; its text goes to `text`.
std::shared_ptr<bool> answerBox(QMessageBox::StandardButton button, QString* text)
{
    // The returned flag turns true once the box was answered. Register before the action that
    // raises the box, and keep `text` alive until then, since it is written only when the box
    // appears.
    return apptest::onWidget(
        []() -> QWidget* {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                    return widget;
            return nullptr;
        },
        [button, text](QWidget* widget) {
            auto* box = static_cast<QMessageBox*>(widget);
            // Read before the click, because the box may be gone once it has been answered.
            if (text)
                *text = box->text();
            // button() gives null for a button the box does not have, so callers must name one
            // that it really offers.
            box->button(button)->click();
        });
}

// Shared set-up for the tests: one shown window with its view ready to draw. A test that closes
// the view must not call meshes() afterwards, as that goes through the view pointer.
class qelMainWindowViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<qelMainWindow>();
        // The window must be shown before the wait below, since a GL widget sets up its context
        // only when it is shown. A failed ASSERT here makes GoogleTest skip the test body.
        ASSERT_TRUE(apptest::showActive(window.get()));
        view = window->getActiveView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isGLInitialized(); }, 5000));
    }

    QStatusBar* statusBar() const { return window->statusBar(); }
    QString statusText() const { return statusBar()->currentMessage(); }
    // How long the current status text stays.
    int statusTimeout() const
    {
        // QStatusBar keeps a child timer for messages shown with a time limit. interval() is the
        // full limit, not the time left, so 4000 is still read a second later. Zero means no limit
        // is running.
        auto* timer = statusBar()->findChild<QTimer*>();
        return timer && timer->isActive() ? timer->interval() : 0;
    }
    // This is the view's live list and not a copy, so sizes read through it follow later imports.
    std::vector<qelMesh*>& meshes() const { return view->getMeshList(); }

    void closeView()
    {
        // Closing only schedules the deletion, so the event loop has to run until this second
        // pointer turns null by itself. That proves the view was really destroyed and not just
        // hidden.
        QPointer<qelQGLWidget> gone = view;
        qelQCenteralMdiArea::getInstance()->subWindowList().first()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000));
        view = nullptr;
    }

    // Exports through FILE > Export As..., typing `name` with `filter` chosen.
    void exportThroughDialog(const QString& name, const QString& filter)
    {
        // Capturing by reference is fine because the export call returns only after the dialog is
        // finished. The document needs at least one mesh, otherwise no dialog opens and the check
        // on `typed` fails.
        auto typed = apptest::onModal([&](QWidget* dialog) { acceptFileDialog(dialog, name, filter); });
        window->p_export_action_cb();
        EXPECT_TRUE(*typed);
    }

    std::unique_ptr<qelMainWindow> window;
    // Does not own the view; it turns null when the view is deleted along with its sub-window.
    QPointer<qelQGLWidget> view;
};

TEST_F(qelMainWindowViewTest, HoldsOneMaximisedViewNamed3DViewThatGoesWhenItsWindowCloses)
{
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    ASSERT_EQ(area->subWindowList().size(), 1);
    QMdiSubWindow* sub = area->subWindowList().first();
    EXPECT_EQ(sub->widget(), view.data());
    EXPECT_EQ(view->getId(), 0u);
    EXPECT_EQ(view->getLabel(), "3D-View");
    for (QObject* named : {static_cast<QObject*>(view.data()), static_cast<QObject*>(sub)})
        EXPECT_EQ(named->objectName(), "3D-View");
    EXPECT_EQ(view->windowTitle(), "3D-View");
    EXPECT_EQ(sub->windowTitle(), "3D-View");
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(window->windowTitle(), "Orlix Scanner V3");
    EXPECT_TRUE(sub->testAttribute(Qt::WA_DeleteOnClose));
    // Masking out the window type leaves the hint bits. Only the title hint may remain, so the
    // sub-window asks for no close, minimise or maximise button.
    EXPECT_EQ(sub->windowFlags() & ~Qt::WindowType_Mask, Qt::WindowTitleHint);
    EXPECT_EQ(view->size(), sub->contentsRect().size());

    closeView();
    EXPECT_EQ(window->getActiveView(), nullptr);
    // Opened with the application's own names to reach the same store. The keys are grouped under
    // the view's name, so a changed name would also change where the colours are looked up.
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    EXPECT_TRUE(settings.contains("3D-View/TopColor"));
    EXPECT_TRUE(settings.contains("3D-View/BottomColor"));
}

TEST_F(qelMainWindowViewTest, OpeningAModelFramesItSaysDoneAndTheLandedMeshFillsTheView)
{
    // Taken before loading, as the background against which the mesh is found below.
    const QImage empty = view->grabFrameBuffer();
    // The spy must exist before the load: the "Importing" text is soon replaced by "Done
    // importing!" and could not be read from the status bar afterwards.
    QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
    window->openModelFile(spiderStl().toStdString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(meshes().size(), 1u);
    const qelMesh& spider = *meshes().front();
    EXPECT_GT(spider.getFaceData()->triangles.size(), 1000u);
    ASSERT_GE(messages.size(), 1);
    EXPECT_EQ(messages.front().front().toString(), "Importing Spider_binary.stl...");
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    EXPECT_EQ(statusTimeout(), 4000);
    // Framed: the trackball stands back twice the scene's diagonal.
    EXPECT_FLOAT_EQ(view->getTrackball()->getOrigin()[2],
                    -2 * view->getMainDoc()->getMeshes()->getBBox().getDiagonalLength());

    // The new mesh flies in, so a picture taken earlier would show it away from its final place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spider.getAnimation().isTranslationEnabled(); }, 5000));
    const QImage shown = view->grabFrameBuffer();
    ASSERT_EQ(shown.size(), empty.size());
    // Where the frame differs from the empty view, away from the corner axes and the texts and
    // boxes along the edges.
    const int margin = 70;
    // The box starts inside out, so the first differing pixel sets all four sides. If none
    // differs, `right` stays -1, which the assertion after the loops catches.
    int left = shown.width(), right = -1, top = shown.height(), bottom = -1;
    for (int y = margin; y < shown.height() - margin; ++y) {
        for (int x = margin; x < shown.width() - margin; ++x) {
            const QColor a = shown.pixelColor(x, y), b = empty.pixelColor(x, y);
            // The three channel differences are added up: 10 + 10 + 20 = 40 is still taken as
            // background, 10 + 15 + 20 = 45 counts as mesh.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()) >
                40) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0) << "the mesh is not drawn";
    const int w = shown.width(), h = shown.height();
    // In a picture 800 wide and 600 high, the middle of the box must lie within 80 pixels of 400
    // across and 60 of 300 down, and its longer side must exceed 150.
    EXPECT_NEAR((left + right) / 2.0, w / 2.0, w * 0.1) << "centred across";
    EXPECT_NEAR((top + bottom) / 2.0, h / 2.0, h * 0.1) << "centred down";
    EXPECT_GT(std::max(right - left, bottom - top), std::min(w, h) / 4) << "large in the view";
}

TEST_F(qelMainWindowViewTest, AnUnreadableOrMissingFileIsNamedInAWarningAndChangesNothing)
{
    struct Case
    {
        QString path;
        bool exists;
    };
    // The first file fails on its content, the second because it is not there. Both must lead to
    // the same warning, which has to contain the full path.
    for (const Case& c : {Case{unreadableFile("broken.stl"), true},
                          Case{QString::fromStdString(qeltest::makeTempDir() + "/missing.ply"), false}}) {
        QString text;
        // Registered first and awaited after the call, so it does not matter whether the box opens
        // during the call or later from the event loop.
        auto answered = answerBox(QMessageBox::Ok, &text);
        window->openModelFile(c.path.toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return *answered; }, 5000)) << c.path.toStdString();
        EXPECT_TRUE(text.contains(c.path)) << text.toStdString();
        EXPECT_TRUE(meshes().empty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_NE(statusText(), QString("Done importing!"));
    }
}

TEST_F(qelMainWindowViewTest, OpenImportsEveryChosenFileWithProgressAndNamesTheUnreadableOne)
{
    window->openModelFile(cubePly().toStdString());
    ASSERT_EQ(meshes().size(), 1u);
    // Culling is switched on for the mesh already present, to show that an import through the
    // dialog switches it off for old meshes as well as new ones.
    meshes().front()->getGLProperty().setBackFaceCullingEnabled(true);
    meshes().front()->getGLProperty().setFrontFaceCullingEnabled(true);

    const QString bad = unreadableFile("bad.stl");
    // Started after the first open, whose own "Importing cube.ply..." would otherwise come before
    // the Spider text and upset the order check.
    QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
    QString title;
    auto chosen = apptest::onModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // Qt's file dialog reads several names from one field when each is in quotes; this also
        // keeps paths with blanks whole.
        acceptFileDialog(dialog, "\"" + spiderStl() + "\" \"" + cubePly() + "\" \"" + bad + "\"");
    });
    int maximum = 0;
    QString label;
    // Starts as the arrow, so the later check also fails when no override cursor was set during
    // the import.
    Qt::CursorShape cursor = Qt::ArrowCursor;
    auto progressed = apptest::onWidget(
        []() -> QWidget* {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
                    return widget;
            return nullptr;
        },
        [&](QWidget* widget) {
            auto* progress = static_cast<QProgressDialog*>(widget);
            // Read while the progress dialog is visible, since it is not kept after the import.
            maximum = progress->maximum();
            label = progress->labelText();
            if (QApplication::overrideCursor())
                cursor = QApplication::overrideCursor()->shape();
        });
    QString warning;
    auto warned = answerBox(QMessageBox::Ok, &warning);
    QAction* open = apptest::findAction(window.get(), "Open...");
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_TRUE(*chosen);
    EXPECT_EQ(title, "Import Files...");
    EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000));
    EXPECT_TRUE(warning.contains(bad)) << warning.toStdString();
    EXPECT_FALSE(warning.contains(cubePly())) << warning.toStdString();
    EXPECT_TRUE(*progressed);
    // The unreadable file counts as a step too: three chosen, though only two produce a mesh.
    EXPECT_EQ(maximum, 3);
    EXPECT_TRUE(label.startsWith("Importing file ")) << label.toStdString();
    EXPECT_TRUE(label.contains(" of 3")) << label.toStdString();
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The cube opened at the start plus the two readable files.
    ASSERT_EQ(meshes().size(), 3u);
    for (const qelMesh* mesh : meshes()) {
        EXPECT_FALSE(mesh->getGLProperty().isBackFaceCullingEnabled()) << mesh->getLabel();
        EXPECT_FALSE(mesh->getGLProperty().isFrontFaceCullingEnabled()) << mesh->getLabel();
    }
    QStringList texts;
    for (const QList<QVariant>& message : messages)
        texts.append(message.front().toString());
    const QStringList reading{"Importing Spider_binary.stl...", "Importing cube.ply...",
                              "Importing bad.stl..."};
    // Being present is checked before the order, because indexOf gives -1 for a missing text and
    // -1 would pass the "less than" checks. Other messages may come in between.
    for (const QString& text : reading)
        EXPECT_TRUE(texts.contains(text)) << texts.join(" | ").toStdString();
    EXPECT_LT(texts.indexOf(reading[0]), texts.indexOf(reading[1]));
    EXPECT_LT(texts.indexOf(reading[1]), texts.indexOf(reading[2]));
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    // openModelFile shows the same text for 4000 ms, so the 3000 tells that this message came from
    // the dialog import.
    EXPECT_EQ(statusTimeout(), 3000);
}

TEST_F(qelMainWindowViewTest, ImportingOnlyUnreadableFilesAddsNothingAndSaysSo)
{
    const QString bad = unreadableFile("bad.ply");
    auto chosen = apptest::onModal([&](QWidget* dialog) { acceptFileDialog(dialog, "\"" + bad + "\""); });
    QString warning;
    auto warned = answerBox(QMessageBox::Ok, &warning);
    window->p_import_action_cb();
    EXPECT_TRUE(*chosen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000));
    EXPECT_TRUE(warning.contains(bad));
    EXPECT_TRUE(meshes().empty());
    // Gives a wrongly sent "Done importing!" time to reach the status bar.
    QTest::qWait(50);
    EXPECT_NE(statusText(), QString("Done importing!"));
}

TEST_F(qelMainWindowViewTest, ExportedFilesReopenWithTheSameCountsAndPositions)
{
    window->openModelFile(cubePly().toStdString());
    ASSERT_EQ(meshes().size(), 1u);
    const qelMesh& original = *meshes().front();
    // Exports leave the document's mesh in place, so these values serve as the reference for all
    // formats.
    const auto positions = positionsOf(original);
    const std::size_t triangles = original.getFaceData()->triangles.size();
    struct Case
    {
        const char* filter;
        const char* extension;
        bool faces;
    };
    // XYZ stores points only, so its triangle count is not compared after reading back.
    const Case cases[] = {
        {"Stereolithography (*.stl)", "stl", true},
        {"Stanford Polygon Format (*.ply)", "ply", true},
        {"Wavefront (*.obj)", "obj", true},
        {"VRML v2.0 (VRML97) (*.wrl)", "wrl", true},
        {"XYZ triplets pointcloud (*.xyz)", "xyz", false},
    };
    const std::string dir = qeltest::makeTempDir();
    for (const Case& c : cases) {
        // A bare name takes the chosen format's extension.
        const QString bare = QString::fromStdString(dir + "/cube_" + c.extension);
        // The format is part of the name, as in "cube_stl", which becomes "cube_stl.stl". Each
        // round thus writes a new file and no question about replacing one gets in the way.
        exportThroughDialog(bare, c.filter);
        const QString written = bare + "." + c.extension;
        ASSERT_TRUE(QFile::exists(written)) << written.toStdString();
        EXPECT_SOON_EQ(statusText(), QString("Done Exporting!"));

        qelMainDoc reread;
        // The second document has no view of its own, so this view's context is made current for
        // any GL work the import does.
        view->makeCurrent();
        ASSERT_TRUE(reread.importMesh(written.toStdString())) << c.extension;
        const qelMeshList& list = *reread.getMeshes();
        ASSERT_EQ(list.getSize(), 1u) << c.extension;
        const qelMesh& back = *list.getList().front();
        EXPECT_EQ(positionsOf(back), positions) << c.extension;
        if (c.faces) {
            EXPECT_EQ(back.getFaceData()->triangles.size(), triangles) << c.extension;
        }
        // Without this the next round would find the old "Done Exporting!" and pass before its own
        // export reported anything.
        statusBar()->clearMessage();
    }
}

TEST_F(qelMainWindowViewTest, ExportAsksBeforeReplacingPerMeshFilesAndReportsAFailedWrite)
{
    window->openModelFile(cubePly().toStdString());
    window->openModelFile(spiderStl().toStdString());
    ASSERT_EQ(meshes().size(), 2u);
    const std::string dir = qeltest::makeTempDir();
    const QString path = QString::fromStdString(dir + "/pair.stl");
    const QString filter = "Stereolithography (*.stl)";
    // Two meshes give two files. The names come from the same function the document offers for
    // exports, so the test does not repeat the naming scheme.
    const std::vector<std::string> files =
        qelMainDoc::getExportFiles(view->getMainDoc()->getMeshes().get(), path.toStdString(), "_");
    ASSERT_EQ(files.size(), 2u);
    // Only the second file exists beforehand, so the question must name that one alone. The
    // temporary stream closes at the end of the statement, which puts the text on disk before the
    // export starts.
    std::ofstream(files[1]) << "keep me";

    // No keeps the file and writes nothing.
    QString question;
    auto asked = answerBox(QMessageBox::No, &question);
    exportThroughDialog(path, filter);
    EXPECT_TRUE(*asked);
    EXPECT_TRUE(question.contains(QString::fromStdString(files[1]))) << question.toStdString();
    EXPECT_FALSE(question.contains(QString::fromStdString(files[0]))) << question.toStdString();
    EXPECT_EQ(qeltest::readFile(files[1]), "keep me");
    // The first file was not in the way, yet No must hold back the whole export and not just the
    // file in question.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(files[0])));

    // Yes writes both.
    asked = answerBox(QMessageBox::Yes, nullptr);
    exportThroughDialog(path, filter);
    EXPECT_TRUE(*asked);
    EXPECT_NE(qeltest::readFile(files[1]), "keep me");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(files[0])));
    EXPECT_SOON_EQ(statusText(), QString("Done Exporting!"));
    // Cleared so that the last check cannot meet the message of the successful export.
    statusBar()->clearMessage();

    // A folder that does not exist cannot be written to.
    QString warning;
    auto warned = answerBox(QMessageBox::Ok, &warning);
    exportThroughDialog(QString::fromStdString(dir + "/no/such/folder/out.stl"), filter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000));
    // Only the path up to the stem is looked for, because with two meshes each file gets a name of
    // its own.
    EXPECT_TRUE(warning.contains("no/such/folder/out")) << warning.toStdString();
    QTest::qWait(50);
    EXPECT_NE(statusText(), QString("Done Exporting!"));
}

TEST_F(qelMainWindowViewTest, ExportWithAnEmptyDocumentShowsNoDialog)
{
    // Closes any dialog that does appear, so that a failure shows up in the check instead of
    // blocking the run.
    auto shown = apptest::onModal([](QWidget* dialog) { dialog->close(); });
    window->p_export_action_cb();
    QTest::qWait(50);
    EXPECT_FALSE(*shown);
}

// A scan result: a square of two triangles at height z.
struct Scan
{
    // The corners run round a unit square, with one colour for each, and the two triangles share
    // the diagonal from 0 to 2. The square's diagonal is about 1.414, which sets the fly-in
    // distance in the scan test.
    std::vector<Vector3f> vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<Color4f> colours{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    std::vector<FaceIndices3u> faces{{0u, 1u, 2u}, {0u, 2u, 3u}};
};

TEST_F(qelMainWindowViewTest, AScanBecomesTheScannedPathWithTheNextIdAndFliesIn)
{
    qelQcvProjectorDisplay* display = window->getProjectorDisplay();
    const Scan scan;
    // Without triangles, or without vertices, there is no mesh.
    display->addNewMesh_s(scan.vertices, scan.colours, {});
    display->addNewMesh_s({}, {}, scan.faces);
    EXPECT_TRUE(meshes().empty());

    // Into an empty document: id 1. From the processing thread the result arrives queued.
    std::thread worker([&] { Q_EMIT display->addNewMesh(scan.vertices, scan.colours, scan.faces); });
    // After the join the signal has been sent, but this thread has not been back in its event
    // loop, so no mesh can exist yet. The wait below runs the loop and delivers it.
    worker.join();
    EXPECT_TRUE(meshes().empty()) << "made on the GUI thread, later";
    ASSERT_TRUE(QTest::qWaitFor([&] { return meshes().size() == 1; }, 5000));
    const qelMesh& first = *meshes().front();
    EXPECT_EQ(first.getId(), 1u);
    EXPECT_EQ(first.getLabel(), "Scanned Path");
    EXPECT_EQ(first.getVertexData()->vertices.size(), 4u);
    EXPECT_EQ(first.getVertexData()->colors.size(), 4u);
    EXPECT_EQ(first.getFaceData()->triangles.size(), 2u);
    // The scan brings no normals; one for each vertex has to be worked out when the mesh is made.
    EXPECT_EQ(first.getVertexData()->normals.size(), 4u);
    EXPECT_TRUE(first.getMaterial()->isPerVertexColorEnabled());
    EXPECT_FALSE(first.getGLProperty().isBackFaceCullingEnabled());
    EXPECT_FALSE(first.getGLProperty().isFrontFaceCullingEnabled());
    EXPECT_TRUE(first.isEnabled());
    // It starts twice the scene's diagonal away and lands in its place.
    const float start = 2 * view->getMainDoc()->getMeshes()->getBBox().getDiagonalLength();
    EXPECT_TRUE(first.getAnimation().isTranslationEnabled());
    // The speed is a tenth of the starting distance, towards the scene. For the unit square the
    // distance is about 2.83 and the speed about -0.283.
    EXPECT_FLOAT_EQ(first.getAnimation().getTranslationSpeed().z, -0.1f * start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.getAnimation().isTranslationEnabled(); }, 5000));
    EXPECT_FLOAT_EQ(first.getAnimation().getTranslationFrom().z, 0.0f);
    EXPECT_FLOAT_EQ(view->getTrackball()->getOrigin()[2], -start) << "the camera frames the scene";

    // Beside ids 3 and 7 the next is 8; without colours the material colour is used.
    meshes().front()->setId(3);
    // Ids are now 3 and 7. Expecting 8 rules out both counting the meshes, which would give 3, and
    // filling the gap at 4.
    auto* seven = new qelMesh(7, "seven");
    view->getMainDoc()->getMeshes()->add(seven);
    display->addNewMesh_s(scan.vertices, {}, scan.faces);
    ASSERT_EQ(meshes().size(), 3u);
    EXPECT_EQ(meshes().back()->getId(), 8u);
    EXPECT_FALSE(meshes().back()->getMaterial()->isPerVertexColorEnabled());
}

TEST_F(qelMainWindowViewTest, DroppedLocalFilesOpenAndOtherAddressesArePassedOver)
{
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Goes through QObject because event() is public there but protected in the widget
        // classes. The call is direct, so the drop has been handled when isAccepted() is read.
        static_cast<QObject*>(window.get())->event(&event);
        return event.isAccepted();
    };
    // The web address comes first, to show that passing it over neither stops the local file
    // behind it nor makes the window refuse the drop.
    EXPECT_TRUE(drop({QUrl("https://orlix.example/cube.ply"), QUrl::fromLocalFile(cubePly())}));
    ASSERT_EQ(meshes().size(), 1u);
    EXPECT_EQ(meshes().front()->getLabel(), "cube.ply");
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    EXPECT_EQ(statusTimeout(), 4000);

    QMimeData text;
    // Plain text carries no URLs, so it is refused even though it reads like a file name.
    text.setText("cube.ply");
    QDropEvent plain(QPointF(100, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(window.get())->event(&plain);
    EXPECT_FALSE(plain.isAccepted());
    EXPECT_EQ(meshes().size(), 1u);
}

TEST_F(qelMainWindowViewTest, PrintShowsAPreviewOfTheViewOnOnePage)
{
    int pages = 0;
    auto previewed = apptest::onModal([&](QWidget* dialog) {
        EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(dialog), nullptr) << dialog->metaObject()->className();
        // Counted while the dialog is open. If there is no preview widget, `pages` stays 0 and the
        // final check fails.
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
            pages = preview->pageCount();
        // Ends the modal loop, so that trigger() can return.
        dialog->close();
    });
    QAction* print = apptest::findAction(window.get(), "Print...");
    ASSERT_NE(print, nullptr);
    print->trigger();
    EXPECT_TRUE(*previewed);
    EXPECT_EQ(pages, 1);
}

TEST_F(qelMainWindowViewTest, WithTheViewClosedEveryRoadDoesNothing)
{
    // From here on the window has no active view, so the checks use only the window, the status
    // bar and the cursor, not the mesh list.
    closeView();
    // One handler watches all the calls below and closes whatever modal dialog one of them might
    // open.
    auto shown = apptest::onModal([](QWidget* dialog) { dialog->close(); });
    window->openModelFile(cubePly().toStdString());
    window->p_import_action_cb();
    window->p_export_action_cb();
    window->p_print_action_cb();
    const Scan scan;
    window->getProjectorDisplay()->addNewMesh_s(scan.vertices, scan.colours, scan.faces);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(cubePly())});
    QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(window.get())->event(&event);
    // Lets queued work run before the checks, so that a late dialog or status text would be
    // caught.
    QTest::qWait(50);
    EXPECT_FALSE(*shown) << "no dialog or message";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(statusText(), QString("Done importing!"));
}

}  // namespace
