/*
 * Runs the main window and its 3D view through what a user does with them (opening, dropping,
 * scanning, exporting, printing, turning and zooming) and checks the status bar, the message
 * boxes, the document and the pixels drawn. The fixture shows a new window for each test and waits
 * until its view has OpenGL. A modal dialog blocks the call that opens it, so its handler is
 * registered first, then the action runs, and the shared flag that came back tells whether the
 * handler ran. Picture tests compare a frame with one grabbed earlier, and those on meshes first
 * wait for the fly-in to end. Results that come through the event loop are polled with a time
 * limit.
 */
#include "qelMainWindow.h"

#include "AppTestSupport.h"
#include "qelQCenteralMdiArea.h"
#include "qelQGLWidget.h"
#include "qelQLeftDockWidget.h"
#include "qelQProjectTree.h"
#include "qelQcvProjectorDisplay.h"

#include "qel/document/qelMainDoc.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTexture2D.h"
#include "qel/render/qelTrackball.h"
#include "qel/skeleton/qelSkeletonRenderer.h"
#include "qel/widgets/qelWinBorderWidget.h"
#include "support/TestData.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFontMetrics>
#include <QTreeView>
#include <QStyle>
#include <QHeaderView>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

using namespace QVD;

namespace {

const QString cubePly()
{
    return QString::fromStdString(qeltest::assimpModelsDir() + "/PLY/cube.ply");
}

const QString spiderStl()
{
    return QString::fromStdString(qeltest::assimpModelsDir() + "/STL/Spider_binary.stl");
}

// A file that exists but holds no model.
QString unreadableFile(const std::string& name)
{
    return QString::fromStdString(
        qeltest::writeFile(qeltest::makeTempDir(), name, "this is not a model file, only text\n"));
}

// Positions rounded to 1e-4, as a set: the formats may repeat or reorder vertices.
std::set<std::array<long, 3>> positionsOf(const qelMesh& mesh)
{
    // Both sides of a comparison go through this rounding: 0.50003 gives 5000.3 and so 5000, the
    // same as 0.5. A corner that a format writes once per triangle lands in the set a single time,
    // so the size of the set is not the vertex count.
    std::set<std::array<long, 3>> points;
    for (const Vector3<float>& v : mesh.getVertexData()->vertices)
        points.insert({std::lround(v.x * 1e4), std::lround(v.y * 1e4), std::lround(v.z * 1e4)});
    return points;
}

// Types the names into the open file dialog, picks the filter when given and accepts.
void acceptFileDialog(QWidget* widget, const QString& names, const QString& filter = QString())
{
    // An ASSERT here returns from this helper alone; the test that opened the dialog carries on,
    // which is why callers also look at the flag of their handler.
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr) << widget->metaObject()->className();
    // The filter is chosen before the name is typed, so the typed text is the last thing set in
    // the dialog. An empty filter leaves the one the dialog opened with.
    if (!filter.isEmpty())
        dialog->selectNameFilter(filter);
    // This is the object name of the name field in Qt's own widget file dialog. A native dialog
    // has no such child, and the next check would then fail.
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(names);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    // Queued, it runs from the dialog's event loop after this handler has returned, not while the
    // handler is still on the stack.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

// The first visible message box, answered with `button`; its text goes to `text`.
std::shared_ptr<bool> answerBox(QMessageBox::StandardButton button, QString* text)
{
    // The string behind `text` is written when the box is found, which can be after this function
    // has returned, so it must live until the returned flag has been checked. A null `text` means
    // the caller does not care about the wording.
    return apptest::onWidget(
        []() -> QWidget* {
            // Qt lists hidden top-level widgets here too, so a box must also be visible to count.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                    return widget;
            return nullptr;
        },
        [button, text](QWidget* widget) {
            auto* box = static_cast<QMessageBox*>(widget);
            if (text)
                *text = box->text();
            // The box must offer the wanted button, because QMessageBox::button() returns null for
            // one it does not hold.
            box->button(button)->click();
        });
}

// Where two frames differ (by more than 40 over the three channels), away
// from the corner axes and the texts and boxes along the edges.
struct Changed
{
    int count = 0;
    // These start as an empty range, right before left and bottom before top, so the edges mean
    // something only when count is above zero.
    int left = 0, right = -1, top = 0, bottom = -1;
};

// The images must be equally large, as `b` is read at the coordinates of `a`. The three channel
// differences are added: from (100,100,100) to (113,113,113) is 39 and is ignored, to
// (114,114,114) is 42 and counts.
Changed changedInside(const QImage& a, const QImage& b)
{
    // With a width or height of 140 pixels or less nothing is left between the margins, the loops
    // do not run and the count stays 0.
    const int margin = 70;
    Changed c;
    // Starting left and top at the far edges lets the first changed pixel pull them in through
    // std::min; right and bottom grow from -1 in the same way.
    c.left = a.width(), c.top = a.height();
    for (int y = margin; y < a.height() - margin; ++y) {
        for (int x = margin; x < a.width() - margin; ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                40) {
                ++c.count;
                c.left = std::min(c.left, x), c.right = std::max(c.right, x);
                c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
            }
        }
    }
    return c;
}

// A copy of a motion capture file of the repository in a folder of its own.
std::string mocapCopy(const std::string& dir, const std::string& name)
{
    // Just the named file is copied, so a skeleton arrives without the motion that lies beside it
    // in the repository. The standing-figure test and the refused-motion test depend on that
    // separation.
    return qeltest::writeFile(dir, name, qeltest::readFile(qeltest::repoTestDataDir() + "/mocap/" + name));
}

class qelMainWindowViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the window must be shown before its view gets an OpenGL context, and
        // the tests grab frames and import meshes straight after this. ASSERT failures here keep
        // the test body from running on a view that is not ready.
        window = std::make_unique<qelMainWindow>();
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
        // QStatusBar keeps a child timer for messages that expire. The interval is the full time
        // given to the message, not what is left of it: a text shown for 4000 ms reports 4000
        // until it goes. A text without a time limit, or no text, gives 0.
        auto* timer = statusBar()->findChild<QTimer*>();
        return timer && timer->isActive() ? timer->interval() : 0;
    }
    // This is the document's live list, not a copy, so its size changes with each import. It goes
    // through `view` and must not be called once the view is closed.
    std::vector<qelMesh*>& meshes() const { return view->getMeshList(); }

    void closeView()
    {
        // Closing the sub-window merely schedules the deletion, since Qt carries out
        // WA_DeleteOnClose from the event loop. The wait runs that loop until the guarded pointer
        // turns null, which proves that the view itself is gone and not just hidden.
        QPointer<qelQGLWidget> gone = view;
        qelQCenteralMdiArea::getInstance()->subWindowList().first()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000));
        view = nullptr;
    }

    // Exports through FILE > Export As..., typing `name` with `filter` chosen.
    void exportThroughDialog(const QString& name, const QString& filter)
    {
        // The handler may capture by reference because the dialog runs inside the callback below.
        // When that callback returns, the dialog is closed and the flag has its final value.
        auto typed = apptest::onModal([&](QWidget* dialog) { acceptFileDialog(dialog, name, filter); });
        window->p_export_action_cb();
        EXPECT_TRUE(*typed);
    }

    // Drops the addresses on the main window; true when the window takes them.
    bool drop(const QList<QUrl>& urls)
    {
        // The event points to this local object, so the window has to finish with the addresses
        // before event() returns.
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // event() is protected in the widget classes but public in QObject. The cast makes the
        // call possible, and as the function is virtual it still reaches the main window's own
        // handling.
        static_cast<QObject*>(window.get())->event(&event);
        return event.isAccepted();
    }

    // Destroying the fixture destroys the window and with it what the window still owns.
    std::unique_ptr<qelMainWindow> window;
    // Not owned: it turns null by itself when the view is deleted, which the tests that close the
    // view wait for.
    QPointer<qelQGLWidget> view;
};

// The id, label, object names and titles are fixed here because other code can look them up, and
// the label also names the settings group checked at the end.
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
    // Masking off the window type leaves the hint bits. Exactly the title hint must remain, so a
    // further hint such as a close or minimise button would fail the comparison.
    EXPECT_EQ(sub->windowFlags() & ~Qt::WindowType_Mask, Qt::WindowTitleHint);
    EXPECT_EQ(view->size(), sub->contentsRect().size());

    closeView();
    EXPECT_EQ(window->getActiveView(), nullptr);
    // These are the settings found under the application's own organisation and name. The colours
    // are looked for after the view is gone, in a group that carries its label.
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    EXPECT_TRUE(settings.contains("3D-View/TopColor"));
    EXPECT_TRUE(settings.contains("3D-View/BottomColor"));
}

TEST_F(qelMainWindowViewTest, OpeningAModelFramesItSaysDoneAndTheLandedMeshFillsTheView)
{
    // The reference frame has to be taken before the import; everything that differs from it later
    // is counted as the mesh.
    const QImage empty = view->grabFrameBuffer();
    // The spy must be in place before the import, because the importing text is soon replaced by
    // the final one and could not be read afterwards.
    QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
    window->openModelFile(spiderStl().toStdString());
    // A null override cursor means the wait cursor was taken back before the call returned.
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

    // A frame grabbed during the flight would measure the mesh at the wrong place and size, so the
    // size and centre checks wait until it has landed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spider.getAnimation().isTranslationEnabled(); }, 5000));
    const QImage shown = view->grabFrameBuffer();
    ASSERT_EQ(shown.size(), empty.size());
    const Changed drawn = changedInside(shown, empty);
    ASSERT_GT(drawn.count, 0) << "the mesh is not drawn";
    const int w = shown.width(), h = shown.height();
    // The middle of the changed box is compared with the middle of the frame: for a width of 800
    // it may lie between 320 and 480.
    EXPECT_NEAR((drawn.left + drawn.right) / 2.0, w / 2.0, w * 0.1) << "centred across";
    EXPECT_NEAR((drawn.top + drawn.bottom) / 2.0, h / 2.0, h * 0.1) << "centred down";
    // The longer side of the box must exceed a quarter of the shorter side of the frame, so more
    // than 150 pixels in a frame of 800 by 600.
    EXPECT_GT(std::max(drawn.right - drawn.left, drawn.bottom - drawn.top), std::min(w, h) / 4)
        << "large in the view";
}

// The two halves build on each other: the skeleton alone must stand still and cause no repaints,
// then its motion must set the same figure moving, and stopping the clip must bring the view back
// to rest.
TEST_F(qelMainWindowViewTest, ASkeletonOpensStandingAndItsMotionOpenedNextPlaysIt)
{
    const std::string dir = qeltest::makeTempDir();
    const std::string asf = mocapCopy(dir, "backflip.asf");
    const QImage empty = view->grabFrameBuffer();
    QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
    window->openModelFile(asf);
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    const qelSkeletonRenderer& figures = *view->getMainDoc()->getSkeletonRenderer();
    ASSERT_EQ(figures.getSL()->getSize(), 1u);
    EXPECT_TRUE(meshes().empty());
    // A figure adds nothing to the mesh list, so its framing is checked against the box of the
    // whole scene and not, as for the spider, against that of the meshes.
    EXPECT_FLOAT_EQ(view->getTrackball()->getOrigin()[2], -2 * view->getSceneBox().getDiagonalLength())
        << "framed on the figure";

    // No motion beside it: the figure stands, and the view's ticks draw nothing.
    QTest::qWait(200);
    const QImage standing = view->grabFrameBuffer();
    EXPECT_GT(changedInside(empty, standing).count, 50) << "the figure is drawn";
    apptest::PaintCounter counter;
    view->installEventFilter(&counter);
    QTest::qWait(500);
    // The counter is read before the next grab, which renders a frame of its own and must not be
    // able to disturb the count.
    EXPECT_EQ(counter.paints, 0) << "nothing plays";
    EXPECT_EQ(changedInside(standing, view->grabFrameBuffer()).count, 0) << "and stands still";

    // Cleared so that the first recorded message belongs to the motion and not to the skeleton
    // opened before it.
    messages.clear();
    window->openModelFile(mocapCopy(dir, "backflip.amc"));
    ASSERT_EQ(figures.getML()->getSize(), 2u) << "the empty clip of the skeleton, and the motion";
    const qelSkeletonMotion& clip = *figures.getML()->get(1);
    EXPECT_EQ(clip.getLabel(), "backflip");
    EXPECT_FALSE(clip.pause());
    ASSERT_GE(messages.size(), 1);
    EXPECT_EQ(messages.front().front().toString(), "Importing backflip.amc...");
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    // The picture and the frame number are both noted before the wait, so that the later checks
    // show the clip moving on by itself, without another command.
    const QImage before = view->grabFrameBuffer();
    const int frame = clip.getCurrentFrame();
    // The frames the import asked for are drawn by now; what follows is drawn for the clip.
    QTest::qWait(300);
    counter.paints = 0;
    // A frame of the figure takes long on a loaded machine: frames are counted, not timed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints >= 5; }, 10000))
        << "the view draws the playing clip again and again: " << counter.paints << " frames";
    EXPECT_NE(clip.getCurrentFrame(), frame) << "the view's ticks play the clip";
    EXPECT_GT(changedInside(before, view->grabFrameBuffer()).count, 50) << "the figure moves";

    // A stopped clip is drawn no more, once the frame it was drawing is done.
    view->getMainDoc()->getSkeletonRenderer()->getML()->stop();
    // The first second lets a frame that was already under way finish. The counter is then reset,
    // and the second one must pass without a single paint.
    QTest::qWait(1000);
    counter.paints = 0;
    QTest::qWait(1000);
    EXPECT_EQ(counter.paints, 0);
    view->removeEventFilter(&counter);
}

TEST_F(qelMainWindowViewTest, FileOpenShowsABVHFigure)
{
    const QString bvh = QString::fromStdString(qeltest::assimpModelsDir() + "/BVH/01_01.bvh");
    // Fails here when the sample is absent, rather than later with a warning box that nobody
    // answers.
    ASSERT_TRUE(QFile::exists(bvh));
    const QImage empty = view->grabFrameBuffer();
    // Quotes around the path make Qt's file dialog take it as one name even when it holds spaces.
    auto chosen = apptest::onModal([&](QWidget* dialog) { acceptFileDialog(dialog, "\"" + bvh + "\""); });
    window->p_import_action_cb();
    EXPECT_TRUE(*chosen);
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    // An import through the dialog leaves its final text for 3 seconds, while openModelFile leaves
    // it for 4.
    EXPECT_EQ(statusTimeout(), 3000);
    const qelSkeletonRenderer& figures = *view->getMainDoc()->getSkeletonRenderer();
    ASSERT_EQ(figures.getSL()->getSize(), 1u);
    EXPECT_EQ(figures.getSL()->get(0)->getLabel(), "01_01");
    EXPECT_FLOAT_EQ(view->getTrackball()->getOrigin()[2], -2 * view->getSceneBox().getDiagonalLength());
    QTest::qWait(200);
    EXPECT_GT(changedInside(empty, view->grabFrameBuffer()).count, 50) << "the figure is drawn";
}

// The command line and a drop open figures as FILE > Open does.
TEST_F(qelMainWindowViewTest, TheCommandLineAndADropOpenAFigureAndItsMotion)
{
    const std::string dir = qeltest::makeTempDir();
    const QImage empty = view->grabFrameBuffer();
    // As on a real command line, the first entry is the program itself and the file comes second.
    window->openCommandLine(
        {"/opt/orlix/OrlixScanner", QString::fromStdString(mocapCopy(dir, "backflip.asf"))});
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    const qelSkeletonRenderer& figures = *view->getMainDoc()->getSkeletonRenderer();
    ASSERT_EQ(figures.getSL()->getSize(), 1u);
    EXPECT_TRUE(figures.isOn());
    QTest::qWait(200);
    const QImage standing = view->grabFrameBuffer();
    EXPECT_GT(changedInside(empty, standing).count, 50) << "the figure is drawn";

    // Without clearing, the text of the skeleton's import would satisfy the next wait at once,
    // whatever became of the drop.
    statusBar()->clearMessage();
    EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(mocapCopy(dir, "backflip.amc")))}));
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    // Clip 0 came with the skeleton, so the dropped motion is number 1.
    ASSERT_EQ(figures.getML()->getSize(), 2u);
    EXPECT_TRUE(figures.getML()->get(1)->isPlaying()) << "the dropped motion plays";
    QTest::qWait(300);
    EXPECT_GT(changedInside(standing, view->grabFrameBuffer()).count, 50) << "the figure moves";

    statusBar()->clearMessage();
    const QString bvh = QString::fromStdString(qeltest::assimpModelsDir() + "/BVH/01_01.bvh");
    ASSERT_TRUE(QFile::exists(bvh));
    EXPECT_TRUE(drop({QUrl::fromLocalFile(bvh)}));
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    // The second figure joins the first instead of replacing it, and is appended at index 1.
    ASSERT_EQ(figures.getSL()->getSize(), 2u);
    EXPECT_EQ(figures.getSL()->get(1)->getLabel(), "01_01");
}

// A motion plays on the document's first skeleton; without one it is refused,
// and the message names the file and what it needs.
TEST_F(qelMainWindowViewTest, AMotionWithoutItsSkeletonIsRefusedSayingWhy)
{
    const QString amc = QString::fromStdString(mocapCopy(qeltest::makeTempDir(), "backflip.amc"));
    // Both roads run on the same document. A refusal changes nothing in it, so the second starts
    // from the same empty state as the first.
    const std::function<void()> roads[] = {
        [&] { window->openModelFile(amc.toStdString()); },
        [&] {
            auto chosen =
                apptest::onModal([&](QWidget* dialog) { acceptFileDialog(dialog, "\"" + amc + "\""); });
            window->p_import_action_cb();
            EXPECT_TRUE(*chosen);
        },
    };
    for (const auto& open : roads) {
        QString warning;
        auto warned = answerBox(QMessageBox::Ok, &warning);
        open();
        // The box may appear during the call or only once the event loop runs again; waiting after
        // the call covers both.
        EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000));
        EXPECT_TRUE(warning.contains(amc)) << warning.toStdString();
        EXPECT_TRUE(warning.contains("skeleton (ASF) file first")) << warning.toStdString();
        const qelSkeletonRenderer& figures = *view->getMainDoc()->getSkeletonRenderer();
        EXPECT_EQ(figures.getML()->getSize(), 0u);
        EXPECT_FALSE(figures.isOn());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_NE(statusText(), QString("Done importing!"));
    }
}

TEST_F(qelMainWindowViewTest, AnUnreadableOrMissingFileIsNamedInAWarningWithTheReasonAndChangesNothing)
{
    const std::string dir = qeltest::makeTempDir();
    std::string png;
    {
        const std::string text = qeltest::readFile(qeltest::assimpModelsDir() + "/OBJ/SpiderTex.jpg");
        // Picture data under a .ply name: the reader is chosen by the extension, and it is the
        // missing \"ply\" at the start of the content that gives the reason.
        png = qeltest::writeFile(dir, "photo.ply", text);
    }
    struct Case
    {
        QString path;
        QString reason;
    };
    // Each case pairs a path with a part of the reason that the warning must give. In the last
    // one, 16384 by 16384 is 268,435,456 pixels. A run in a TGA file covers at most 128 pixels and
    // takes at least two bytes, so 4076 bytes could describe no more than 260,864.
    const Case cases[] = {
        {unreadableFile("broken.stl"), "holds no facet"},
        {QString::fromStdString(dir + "/missing.ply"), "The file does not exist"},
        {QString::fromStdString(png), "the file does not start with \"ply\""},
        {QString::fromStdString(qeltest::writeFile(dir, "empty.off", "")),
         "OFF header format error: the file is empty"},
        {QString::fromStdString(qeltest::writeFile(dir, "model.ply.gz", "\x1f\x8b\x08")),
         "the file is packed (.gz): unpack it and open the model inside"},
        {QString::fromStdString(dir), "is a folder, not a file"},
        {QString::fromStdString(qeltest::npmTestDataDir() +
                                "/stl-models/broken/incorrectFaceCounter.bin.stl"),
         "claims 66 facets but holds only 4."},
        // Pictures on which a decoder aborts, or that claim gigabytes: the program goes on.
        {QString::fromStdString(qeltest::repoTestDataDir() + "/images-hostile/five-samples.dcm"),
         "OpenCV's DICOM decoder crashed on it (Aborted)"},
        {QString::fromStdString(qeltest::repoTestDataDir() + "/images-hostile/huge-rle.tga"),
         "it claims 16384 by 16384 pixels, more than its 4076 bytes of pixel data can hold"},
    };
    // The cases share one window, so a leftover mesh or wait cursor from one refusal would also
    // show in the rounds after it.
    for (const Case& c : cases) {
        QString text;
        auto answered = answerBox(QMessageBox::Ok, &text);
        window->openModelFile(c.path.toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return *answered; }, 5000)) << c.path.toStdString();
        EXPECT_TRUE(text.contains(c.path)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_TRUE(meshes().empty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_NE(statusText(), QString("Done importing!"));
    }
}

// One import of three files, the last unreadable, on top of a mesh that is already open. The
// dialog, the progress and the warning appear while trigger() is running, so what they show is
// copied into locals and checked afterwards.
TEST_F(qelMainWindowViewTest, OpenImportsEveryChosenFileWithProgressAndNamesTheUnreadableOne)
{
    window->openModelFile(cubePly().toStdString());
    ASSERT_EQ(meshes().size(), 1u);
    // Culling is switched on for the mesh already open, so the check after the import shows that
    // importing turns it off for old meshes as well as new ones.
    meshes().front()->getGLProperty().setBackFaceCullingEnabled(true);
    meshes().front()->getGLProperty().setFrontFaceCullingEnabled(true);

    const QString bad = unreadableFile("bad.stl");
    QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
    QString title;
    auto chosen = apptest::onModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // Several quoted names separated by spaces are how Qt's file dialog takes more than one
        // file from its name field.
        acceptFileDialog(dialog, "\"" + spiderStl() + "\" \"" + cubePly() + "\" \"" + bad + "\"");
    });
    int maximum = 0;
    QString label;
    // The arrow is a start value that cannot pass the later check, so the wait cursor must really
    // have been seen while the progress dialog was up.
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // The progress dialog is there only while files are read, so it has to be caught during the
    // import; after trigger() returns there would be nothing to inspect.
    auto progressed = apptest::onWidget(
        []() -> QWidget* {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
                    return widget;
            return nullptr;
        },
        [&](QWidget* widget) {
            auto* progress = static_cast<QProgressDialog*>(widget);
            maximum = progress->maximum();
            label = progress->labelText();
            if (QApplication::overrideCursor())
                cursor = QApplication::overrideCursor()->shape();
        });
    QString warning;
    // This handler has to stand ready before the import too, because it must close the warning
    // about the bad file.
    auto warned = answerBox(QMessageBox::Ok, &warning);
    QAction* open = apptest::findAction(window.get(), "Open...");
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_TRUE(*chosen);
    EXPECT_EQ(title, "Import Files...");
    EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000));
    EXPECT_TRUE(warning.contains(bad)) << warning.toStdString();
    // A file that was read must not turn up in the warning about the one that was not.
    EXPECT_FALSE(warning.contains(cubePly())) << warning.toStdString();
    EXPECT_TRUE(*progressed);
    EXPECT_EQ(maximum, 3);
    EXPECT_TRUE(label.startsWith("Importing file ")) << label.toStdString();
    EXPECT_TRUE(label.contains(" of 3")) << label.toStdString();
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The cube opened at the start plus the two readable files; the bad one leaves no empty mesh
    // behind.
    ASSERT_EQ(meshes().size(), 3u);
    for (const qelMesh* mesh : meshes()) {
        EXPECT_FALSE(mesh->getGLProperty().isBackFaceCullingEnabled()) << mesh->getLabel();
        EXPECT_FALSE(mesh->getGLProperty().isFrontFaceCullingEnabled()) << mesh->getLabel();
    }
    QStringList texts;
    for (const QList<QVariant>& message : messages)
        texts.append(message.front().toString());
    // The order is the one in which the names were typed. The spy may have recorded other texts in
    // between, so positions are compared and not the whole list.
    const QStringList reading{"Importing Spider_binary.stl...", "Importing cube.ply...",
                              "Importing bad.stl..."};
    for (const QString& text : reading)
        EXPECT_TRUE(texts.contains(text)) << texts.join(" | ").toStdString();
    // indexOf gives -1 for a missing text, which would pass as coming earlier; the check above
    // that the texts are present rules that out.
    EXPECT_LT(texts.indexOf(reading[0]), texts.indexOf(reading[1]));
    EXPECT_LT(texts.indexOf(reading[1]), texts.indexOf(reading[2]));
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    EXPECT_EQ(statusTimeout(), 3000);
}

TEST_F(qelMainWindowViewTest, AFileReadWithRemarksStaysAndTheRemarksAreShown)
{
    // Three whole points and a piece of a fourth: the second point is dropped because of its nan,
    // and \"7 8\" lacks a coordinate, so the file counts as cut short. Points 1 and 3 remain,
    // which gives the two vertices expected below.
    const QString path = QString::fromStdString(
        qeltest::writeFile(qeltest::makeTempDir(), "scan.xyz", "1 2 3\nnan 0 0\n4 5 6\n7 8"));
    QString text;
    auto answered = answerBox(QMessageBox::Ok, &text);
    window->openModelFile(path.toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return *answered; }, 5000));
    ASSERT_EQ(meshes().size(), 1u);
    EXPECT_EQ(meshes().front()->nbVertices(), 2u);
    EXPECT_TRUE(text.startsWith("Read " + path + ", but:")) << text.toStdString();
    EXPECT_TRUE(text.contains("the file was cut short there")) << text.toStdString();
    EXPECT_TRUE(text.contains("vertex 2 of 3 was not finite; it was left out")) << text.toStdString();
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
}

TEST_F(qelMainWindowViewTest, AModelWhoseTextureCannotBeReadOpensAndTheWarningNamesTheImage)
{
    // Assimp's duck, once beside its TGA texture and once without it.
    const std::string source = qeltest::assimpModelsDir() + "/Collada/duck.dae";
    const std::string tga = qeltest::assimpModelsDir() + "/Collada/duckCM.tga";
    ASSERT_TRUE(qeltest::requireFile(source) && qeltest::requireFile(tga));
    // The same model goes into two folders, and the image into one of them. The folder is then the
    // only difference between the two imports.
    const std::string textured = qeltest::makeTempDir(), bare = qeltest::makeTempDir();
    qeltest::writeFile(textured, "duckCM.tga", qeltest::readFile(tga));
    const QString withTexture =
        QString::fromStdString(qeltest::writeFile(textured, "duck.dae", qeltest::readFile(source)));
    const QString without =
        QString::fromStdString(qeltest::writeFile(bare, "duck.dae", qeltest::readFile(source)));

    auto chosen = apptest::onModal(
        [&](QWidget* dialog) { acceptFileDialog(dialog, "\"" + withTexture + "\" \"" + without + "\""); });
    QString warning;
    auto warned = answerBox(QMessageBox::Ok, &warning);
    QAction* open = apptest::findAction(window.get(), "Open...");
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_TRUE(*chosen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000));
    // The whole text is compared, so it also proves that the duck with its texture added no
    // remark. The image is named by the model's folder followed by the relative path
    // \"./duckCM.tga\".
    EXPECT_EQ(warning, "Read " + without + ", but:\nthe texture image '" + QString::fromStdString(bare) +
                           "/./duckCM.tga' was not read: the file does not exist");
    ASSERT_EQ(meshes().size(), 2u);
    // The meshes stand in the order the files were typed: index 0 has its image, index 1 does not.
    EXPECT_TRUE(meshes()[0]->getTexture2D()->isEnabled());
    EXPECT_FALSE(meshes()[1]->getTexture2D()->isEnabled());
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));

    // The duck that has its texture shows yellow in the view, drawn alone.
    const auto yellowPixels = [this](qelMesh* shown, qelMesh* hidden) {
        // Sets both switches on every call, so the result does not depend on which duck was shown
        // before.
        shown->setEnabled(true);
        hidden->setEnabled(false);
        view->updateGL();
        const QImage frame = view->grabFrameBuffer();
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor p = frame.pixelColor(x, y);
                // The condition counts as 1 or 0. A pixel of (200,160,40) is yellow, since red and
                // green both exceed twice the blue, 80; a grey of (120,120,120) is not, however
                // bright, as 120 is not above 240.
                n += p.red() > 60 && p.red() > 2 * p.blue() && p.green() > 2 * p.blue();
            }
        return n;
    };
    // The textured duck has to be in its place before its pixels are counted; half-way through its
    // flight it would cover another area.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !meshes()[0]->getAnimation().isTranslationEnabled(); }, 5000));
    const int yellow = yellowPixels(meshes()[0], meshes()[1]);
    EXPECT_GT(yellow, 2000);
    // Measured against the first count rather than a fixed number: with 4000 yellow pixels on the
    // textured duck, the bare one must show fewer than 200.
    EXPECT_LT(yellowPixels(meshes()[1], meshes()[0]), yellow / 20);
}

TEST_F(qelMainWindowViewTest, TheFileDialogsListEveryFormatTheProgramReadsAndWrites)
{
    // The name filters of the file dialog a road opens, which is then closed.
    const auto filtersShownBy = [](const std::function<void()>& road) {
        QStringList filters;
        auto shown = apptest::onModal([&](QWidget* dialog) {
            filters = qobject_cast<QFileDialog*>(dialog)->nameFilters();
            // Closing without a choice cancels the dialog, so a road reads or writes nothing and
            // the lists can be fetched one after the other.
            dialog->close();
        });
        road();
        // EXPECT and not ASSERT, because this lambda returns a value and GoogleTest's fatal checks
        // work only in functions that return void.
        EXPECT_TRUE(*shown);
        return filters;
    };
    const QStringList opened = filtersShownBy([&] { window->p_import_action_cb(); });
    // One entry for all supported formats, five for single formats and one for all files.
    ASSERT_EQ(opened.size(), 7);
    EXPECT_EQ(opened.mid(1, 5), QStringList({"VRML v2.0 (VRML97) (*.wrl)", "Stanford Polygon Format (*.ply)",
                                             "Stereolithography (*.stl)", "Wavefront (*.obj *.mtl)",
                                             "PointCloud (*.xyz *.pts)"}));
    EXPECT_EQ(opened.back(), "All files (*)");
    EXPECT_TRUE(opened.front().startsWith("All Supported Formats (*.wrl *.ply *.stl *.obj *.xyz *.pts *."))
        << opened.front().toStdString();
    // The extension must be followed by a space or the closing bracket, otherwise \"x\" would be
    // found inside \"*.xyz\" without being listed itself.
    for (const char* ext : {"off", "coff", "fcs", "asc", "vtk", "dae", "3ds", "x", "gltf", "glb", "bvh",
                            "asf", "amc", "iv", "png"})
        EXPECT_TRUE(opened.front().contains(QString(" *.%1 ").arg(ext)) ||
                    opened.front().endsWith(QString(" *.%1)").arg(ext)))
            << ext;

    // An empty document brings up no export dialog, so a mesh has to be open before the list can
    // be read.
    window->openModelFile(cubePly().toStdString());
    const QStringList saved = filtersShownBy([&] { window->p_export_action_cb(); });
    ASSERT_GE(saved.size(), 5);
    EXPECT_EQ(saved.mid(0, 5), QStringList({"VRML v2.0 (VRML97) (*.wrl)", "Stanford Polygon Format (*.ply)",
                                            "Stereolithography (*.stl)", "Wavefront (*.obj)",
                                            "XYZ triplets pointcloud (*.xyz)"}));
    // Every format the document writes, each once, with its extension.
    const auto formats = qelMainDoc::getExportFormats();
    // Equal totals, together with exactly one match per format below, leave no room for a filter
    // that belongs to no format.
    EXPECT_EQ(saved.size(), static_cast<int>(formats.size()));
    for (const auto& format : formats) {
        // The pattern includes both brackets, so a filter has to offer this one extension alone.
        // For \"ply\" it is \"(*.ply)\", which a longer list of patterns does not end with.
        const QString pattern = "(*." + QString::fromStdString(format.second) + ")";
        EXPECT_EQ(
            std::count_if(saved.begin(), saved.end(), [&](const QString& f) { return f.endsWith(pattern); }),
            1)
            << format.second;
    }
    for (const char* ext : {"off", "3mf", "fbx", "glb", "dae", "vtk", "lwo", "mesh.xml"})
        EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [&](const QString& f) {
            return f.endsWith(QString("(*.%1)").arg(ext));
        })) << ext;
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
    // A wrong success text would come through the event loop, so the loop gets a moment to run
    // before its absence is checked.
    QTest::qWait(50);
    EXPECT_NE(statusText(), QString("Done importing!"));
}

// Each round exports the cube, reads the file into a separate document and compares that with
// values taken from the original before the first export.
TEST_F(qelMainWindowViewTest, ExportedFilesReopenWithTheSameCountsAndPositions)
{
    window->openModelFile(cubePly().toStdString());
    ASSERT_EQ(meshes().size(), 1u);
    const qelMesh& original = *meshes().front();
    // Copied once up front, so that all formats are measured against the same values.
    const auto positions = positionsOf(original);
    const std::size_t triangles = original.getFaceData()->triangles.size();
    struct Case
    {
        const char* filter;
        const char* extension;
        // False for a format that stores points only, where there are no triangles to count again.
        bool faces;
    };
    const Case cases[] = {
        {"Stereolithography (*.stl)", "stl", true},
        {"Stanford Polygon Format (*.ply)", "ply", true},
        {"Wavefront (*.obj)", "obj", true},
        {"VRML v2.0 (VRML97) (*.wrl)", "wrl", true},
        {"XYZ triplets pointcloud (*.xyz)", "xyz", false},
        {"COLLADA (*.dae)", "dae", true},
    };
    const std::string dir = qeltest::makeTempDir();
    for (const Case& c : cases) {
        // A bare name takes the chosen format's extension.
        const QString bare = QString::fromStdString(dir + "/cube_" + c.extension);
        exportThroughDialog(bare, c.filter);
        const QString written = bare + "." + c.extension;
        ASSERT_TRUE(QFile::exists(written)) << written.toStdString();
        EXPECT_SOON_EQ(statusText(), QString("Done Exporting!"));

        // A new document per round, so its list holds just what this file contained and the view's
        // own meshes stay as they are.
        qelMainDoc reread;
        // The document read here has no view of its own, so the context of the window's view is
        // made current for it.
        view->makeCurrent();
        ASSERT_TRUE(reread.importMesh(written.toStdString())) << c.extension;
        const qelMeshList& list = *reread.getMeshes();
        ASSERT_EQ(list.getSize(), 1u) << c.extension;
        const qelMesh& back = *list.getList().front();
        EXPECT_EQ(positionsOf(back), positions) << c.extension;
        EXPECT_EQ(back.getMaterial()->getAlpha(), 1.0f) << c.extension << " opens opaque";
        if (c.faces) {
            EXPECT_EQ(back.getFaceData()->triangles.size(), triangles) << c.extension;
        }
        // Cleared so that the wait in the next round can be ended only by that round's own success
        // text.
        statusBar()->clearMessage();
    }
}

// Three exports in a row on the same two meshes: refused by the user, confirmed, and failing at
// the disk. The second relies on the file that the first one left untouched.
TEST_F(qelMainWindowViewTest, ExportAsksBeforeReplacingPerMeshFilesAndReportsAFailedWrite)
{
    window->openModelFile(cubePly().toStdString());
    window->openModelFile(spiderStl().toStdString());
    ASSERT_EQ(meshes().size(), 2u);
    const std::string dir = qeltest::makeTempDir();
    const QString path = QString::fromStdString(dir + "/pair.stl");
    const QString filter = "Stereolithography (*.stl)";
    // With two meshes in the document the export writes one file for each. Asking for the names
    // keeps the test independent of how they are put together.
    const std::vector<std::string> files =
        qelMainDoc::getExportFiles(view->getMainDoc()->getMeshes().get(), path.toStdString(), "_");
    ASSERT_EQ(files.size(), 2u);
    // Just the second file exists beforehand. The temporary stream closes at the end of this
    // statement, so the text is on disk before the export looks.
    std::ofstream(files[1]) << "keep me";

    // No keeps the file and writes nothing.
    QString question;
    auto asked = answerBox(QMessageBox::No, &question);
    exportThroughDialog(path, filter);
    // No waiting is needed: the question has to be answered before the export can return.
    EXPECT_TRUE(*asked);
    EXPECT_TRUE(question.contains(QString::fromStdString(files[1]))) << question.toStdString();
    // The question lists what would be lost, so a file that does not exist yet must not be in it.
    EXPECT_FALSE(question.contains(QString::fromStdString(files[0]))) << question.toStdString();
    EXPECT_EQ(qeltest::readFile(files[1]), "keep me");
    // The answer No holds for the whole export: the file that stood in nobody's way is not written
    // either.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(files[0])));

    // Yes writes both.
    asked = answerBox(QMessageBox::Yes, nullptr);
    // The second answer has its own flag, so the one set by the No cannot pass for it.
    exportThroughDialog(path, filter);
    EXPECT_TRUE(*asked);
    EXPECT_NE(qeltest::readFile(files[1]), "keep me");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(files[0])));
    EXPECT_SOON_EQ(statusText(), QString("Done Exporting!"));
    // Otherwise the success text of this export would still be there when the failed one is
    // checked for not showing it.
    statusBar()->clearMessage();

    // A folder that does not exist cannot be written to.
    QString warning;
    auto warned = answerBox(QMessageBox::Ok, &warning);
    exportThroughDialog(QString::fromStdString(dir + "/no/such/folder/out.stl"), filter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000));
    EXPECT_TRUE(warning.contains("no/such/folder/out")) << warning.toStdString();
    // This is the system's own wording for a path whose folder is missing, so the warning has to
    // pass on the real cause.
    EXPECT_TRUE(warning.contains("No such file or directory")) << warning.toStdString();
    QTest::qWait(50);
    EXPECT_NE(statusText(), QString("Done Exporting!"));
}

TEST_F(qelMainWindowViewTest, ExportToAFormatOfAssimpHoldsTheMeshOrSaysWhyNot)
{
    window->openModelFile(cubePly().toStdString());
    ASSERT_EQ(meshes().size(), 1u);
    const std::string dir = qeltest::makeTempDir();
    const QString threeMf = QString::fromStdString(dir + "/cube.3mf");
    exportThroughDialog(threeMf, "3MF File Format (*.3mf)");
    EXPECT_SOON_EQ(statusText(), QString("Done Exporting!"));
    qelMainDoc reread;
    view->makeCurrent();
    ASSERT_TRUE(reread.importMesh(threeMf.toStdString()));
    EXPECT_EQ(reread.getMeshes()->get(0)->nbFaces(), meshes().front()->nbFaces());
    statusBar()->clearMessage();

    // Two ways to be refused: no writer exists for .abc, while a .stp file is turned down because
    // it could not be read back. The empty filter leaves the dialog's own choice, so the extension
    // in the name has to decide.
    for (const char* name : {"cube.abc", "cube.stp"}) {
        QString warning;
        auto warned = answerBox(QMessageBox::Ok, &warning);
        exportThroughDialog(QString::fromStdString(dir + "/" + name), QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return *warned; }, 5000)) << name;
        EXPECT_TRUE(warning.startsWith("Could not write " + QString::fromStdString(dir + "/" + name) + ":\n"))
            << warning.toStdString();
        // `name` is a plain character pointer; wrapping the literal in a std::string compares the
        // text and not the addresses.
        EXPECT_TRUE(warning.contains(
            name == std::string("cube.abc") ? "no writer knows the extension \".abc\"" : "cannot read back"))
            << warning.toStdString();
        // A refused export must not leave a partial file under the chosen name.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/" + name))) << name;
        QTest::qWait(50);
        EXPECT_NE(statusText(), QString("Done Exporting!")) << name;
    }
}

TEST_F(qelMainWindowViewTest, ExportWithAnEmptyDocumentShowsNoDialog)
{
    // The handler closes a dialog that should not be there, so a failure shows up as a set flag
    // and not as a test that hangs.
    auto shown = apptest::onModal([](QWidget* dialog) { dialog->close(); });
    window->p_export_action_cb();
    QTest::qWait(50);
    EXPECT_FALSE(*shown);
}

// A scan result: a square of two triangles at height z.
struct Scan
{
    // The corners run counter-clockwise seen from above, along positive z, and there is one colour
    // for each of them.
    std::vector<Vector3f> vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<Color4f> colours{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    // The square is split along the diagonal from corner 0 to corner 2, so both triangles share
    // those two corners and have the same winding.
    std::vector<FaceIndices3u> faces{{0u, 1u, 2u}, {0u, 2u, 3u}};
};

TEST_F(qelMainWindowViewTest, AScanBecomesTheScannedPathWithTheNextIdAndFliesIn)
{
    qelQcvProjectorDisplay* display = window->getProjectorDisplay();
    const Scan scan;
    // Without triangles, or without vertices, there is no mesh.
    display->addNewMesh_s(scan.vertices, scan.colours, {});
    // The earlier call lacks triangles and this one vertices; neither may leave an empty mesh in
    // the document.
    display->addNewMesh_s({}, {}, scan.faces);
    EXPECT_TRUE(meshes().empty());

    // Into an empty document: id 1. From the processing thread the result arrives queued.
    std::thread worker([&] { Q_EMIT display->addNewMesh(scan.vertices, scan.colours, scan.faces); });
    // After the join the signal has certainly been emitted, and still no mesh may exist: a queued
    // slot runs only when this thread's event loop does, which starts with the wait below.
    worker.join();
    EXPECT_TRUE(meshes().empty()) << "made on the GUI thread, later";
    ASSERT_TRUE(QTest::qWaitFor([&] { return meshes().size() == 1; }, 5000));
    const qelMesh& first = *meshes().front();
    EXPECT_EQ(first.getId(), 1u);
    EXPECT_EQ(first.getLabel(), "Scanned Path");
    EXPECT_EQ(first.getVertexData()->vertices.size(), 4u);
    EXPECT_EQ(first.getVertexData()->colors.size(), 4u);
    EXPECT_EQ(first.getFaceData()->triangles.size(), 2u);
    // The scan brings no normals, so these four were worked out while the mesh was made, one per
    // vertex.
    EXPECT_EQ(first.getVertexData()->normals.size(), 4u);
    EXPECT_TRUE(first.getMaterial()->isPerVertexColorEnabled());
    EXPECT_FALSE(first.getGLProperty().isBackFaceCullingEnabled());
    EXPECT_FALSE(first.getGLProperty().isFrontFaceCullingEnabled());
    EXPECT_TRUE(first.isEnabled());
    // It starts twice the scene's diagonal away and lands in its place.
    const float start = 2 * view->getMainDoc()->getMeshes()->getBBox().getDiagonalLength();
    EXPECT_TRUE(first.getAnimation().isTranslationEnabled());
    // Ten steps cover the way. The square has a diagonal of about 1.414, so the flight starts
    // about 2.828 away and moves by about -0.283 per step.
    EXPECT_FLOAT_EQ(first.getAnimation().getTranslationSpeed().z, -0.1f * start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.getAnimation().isTranslationEnabled(); }, 5000));
    EXPECT_FLOAT_EQ(first.getAnimation().getTranslationFrom().z, 0.0f);
    EXPECT_FLOAT_EQ(view->getTrackball()->getOrigin()[2], -start) << "the camera frames the scene";

    // Beside ids 3 and 7 the next is 8; without colours the material colour is used.
    meshes().front()->setId(3);
    auto* seven = new qelMesh(7, "seven");
    view->getMainDoc()->getMeshes()->add(seven);
    display->addNewMesh_s(scan.vertices, {}, scan.faces);
    ASSERT_EQ(meshes().size(), 3u);
    // The next id follows the largest one in use, not the number of meshes: with 3 and 7 present,
    // counting would have given 3 once more.
    EXPECT_EQ(meshes().back()->getId(), 8u);
    EXPECT_FALSE(meshes().back()->getMaterial()->isPerVertexColorEnabled());
}

TEST_F(qelMainWindowViewTest, DroppedLocalFilesOpenAndOtherAddressesArePassedOver)
{
    // One usable address is enough for the drop to be taken, and the web address ahead of it must
    // not stop the file behind it.
    EXPECT_TRUE(drop({QUrl("https://orlix.example/cube.ply"), QUrl::fromLocalFile(cubePly())}));
    ASSERT_EQ(meshes().size(), 1u);
    EXPECT_EQ(meshes().front()->getLabel(), "cube.ply");
    EXPECT_SOON_EQ(statusText(), QString("Done importing!"));
    EXPECT_EQ(statusTimeout(), 4000);

    QMimeData text;
    text.setText("cube.ply");
    // This drop carries plain text and no addresses, which the fixture's drop() cannot send, so
    // the event is built here. A text that merely looks like a file name must not open anything.
    QDropEvent plain(QPointF(100, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(window.get())->event(&plain);
    EXPECT_FALSE(plain.isAccepted());
    EXPECT_EQ(meshes().size(), 1u);
}

TEST_F(qelMainWindowViewTest, ADropGivesTheWindowTheKeysBack)
{
    // The files come from another window, which has the keys while they are dragged.
    QLineEdit elsewhere;
    // Activating another window takes the activation away from the main one, which is the state a
    // real drag from a file manager leaves behind.
    ASSERT_TRUE(apptest::showActive(&elsewhere));
    elsewhere.setFocus();
    ASSERT_FALSE(window->isActiveWindow());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(cubePly())});
    QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(window.get())->event(&event);
    ASSERT_EQ(meshes().size(), 1u);
    // Activation is granted by the window system and takes time, so it is waited for before the
    // keyboard focus is checked.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The key press below goes to whichever widget has the focus, so the focus has to be the main
    // window by then.
    EXPECT_SOON_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window.get()));
    // Alt+Return reaches the window straight away.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(window->isFullScreen());
}

// Each case gives the arguments, the number of meshes expected and whether the user is told. One
// file opens, and a start without a file is silent.
TEST_F(qelMainWindowViewTest, TwoOrMoreFilesOnTheCommandLineOpenNothingAndSayWhy)
{
    struct Case
    {
        QStringList arguments;
        size_t meshes;
        bool told;
    };
    const QString program = "/opt/orlix/OrlixScanner";
    const Case cases[] = {
        {{program}, 0, false},
        {{program, cubePly()}, 1, false},
        {{program, cubePly(), cubePly()}, 0, true},
        {{program, cubePly(), cubePly(), spiderStl()}, 0, true},
    };
    for (const Case& c : cases) {
        const std::string what = c.arguments.join(' ').toStdString();
        view->makeCurrent();
        // Emptied so that a mesh from the case before is not counted for this one.
        view->getMainDoc()->getMeshes()->clear();
        statusBar()->clearMessage();
        // GoogleTest allows one capture of stderr at a time, so it is ended right after the call
        // and before any check can leave the round.
        testing::internal::CaptureStderr();
        window->openCommandLine(c.arguments);
        const std::string error = testing::internal::GetCapturedStderr();
        QTest::qWait(20);
        EXPECT_EQ(meshes().size(), c.meshes) << what;
        if (!c.told) {
            EXPECT_EQ(error.find("Usage"), std::string::npos) << what << ": " << error;
            continue;
        }
        // The program's own name is not a file: three arguments are reported as \"2 model files\",
        // on stderr and in the status bar alike.
        const QString count = QString::number(c.arguments.size() - 1);
        EXPECT_NE(error.find("Usage: OrlixScanner [model file]\n"), std::string::npos)
            << what << ": " << error;
        EXPECT_NE(error.find(count.toStdString() + " model files"), std::string::npos)
            << what << ": " << error;
        EXPECT_TRUE(statusText().startsWith("Nothing opened: " + count + " model files"))
            << statusText().toStdString();
        EXPECT_EQ(statusTimeout(), 10000);
    }
}

TEST_F(qelMainWindowViewTest, PrintShowsAPreviewOfTheViewOnOneFullLandscapeA4Page)
{
    int pages = 0;
    // The checks run while the preview is open, because the dialog and its printer can no longer
    // be asked once trigger() has returned.
    auto previewed = apptest::onModal([&](QWidget* dialog) {
        auto* printDialog = qobject_cast<QPrintPreviewDialog*>(dialog);
        EXPECT_NE(printDialog, nullptr) << dialog->metaObject()->className();
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
            pages = preview->pageCount();
        // A plain condition instead of a fatal check, so that control always gets to the close()
        // below; without it the modal dialog would keep trigger() from returning.
        if (printDialog) {
            const QPrinter& printer = *printDialog->printer();
            EXPECT_TRUE(printer.fullPage());
            EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
            EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
            EXPECT_EQ(printDialog->minimumSize(), view->size());
            EXPECT_EQ(printDialog->parentWidget(), view.data());
        }
        dialog->close();
    });
    QAction* print = apptest::findAction(window.get(), "Print...");
    ASSERT_NE(print, nullptr);
    print->trigger();
    EXPECT_TRUE(*previewed);
    // The page count starts at 0, so this also fails when the dialog holds no preview at all.
    EXPECT_EQ(pages, 1);
}

TEST_F(qelMainWindowViewTest, TheActivatedViewAloneShowsItsBorderAndCloseAllEmptiesTheProjectTree)
{
    qelQCenteralMdiArea* area = qelQCenteralMdiArea::getInstance();
    QMdiSubWindow* first = area->subWindowList().first();
    auto* second = new qelQGLWidget(1, "Second");
    QMdiSubWindow* secondWindow = area->addSubWin(second);
    secondWindow->setObjectName("Second");
    secondWindow->setAttribute(Qt::WA_DeleteOnClose);
    secondWindow->show();
    // A sub-window whose content is not a 3D view, to see what activation does when there is no
    // border to show.
    QMdiSubWindow* other = area->addSubWin(new QLabel("not a view"));
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    // Reads both borders at once, the fixture's view first and the second view after it, so one
    // comparison shows that the two never light up together.
    const auto borders = [&] {
        return std::array<bool, 2>{view->getWinBorderWidget()->isEnabled(),
                                   second->getWinBorderWidget()->isEnabled()};
    };
    area->setActiveSubWindow(secondWindow);
    EXPECT_EQ(borders(), (std::array<bool, 2>{false, true}));
    area->setActiveSubWindow(first);
    EXPECT_EQ(borders(), (std::array<bool, 2>{true, false}));
    area->setActiveSubWindow(other);
    EXPECT_EQ(borders(), (std::array<bool, 2>{false, false})) << "only the active sub-window's view";
    // QMdiArea can report that no sub-window is active by passing null, so the handler has to take
    // it and leave the activation alone.
    area->onClickActivation(nullptr);
    EXPECT_EQ(area->activeSubWindow(), other);

    window->refreshProjectTree(1);
    auto* host = qobject_cast<qelQLeftDockWidget*>(window->getProjectTreeWidget());
    ASSERT_NE(host, nullptr);
    // Three sub-windows are open but two entries are expected, because the one with the plain
    // label gets none.
    EXPECT_EQ(host->getTree()->topLevelItemCount(), 2);
    QAction* closeAll = nullptr;
    // The entry sits in the system menu of each sub-window and is found by its text; triggered
    // from one, it has to close the others too.
    for (QAction* action : secondWindow->systemMenu()->actions())
        if (action->text() == "Close All...")
            closeAll = action;
    ASSERT_NE(closeAll, nullptr);
    closeAll->trigger();
    EXPECT_SOON_EQ(area->subWindowList().size(), 0);
    EXPECT_EQ(host->getTree()->topLevelItemCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 5000));
}

TEST_F(qelMainWindowViewTest, WithTheViewClosedEveryRoadDoesNothing)
{
    // `view` is null from here on, so the checks below ask just the window, the status bar and the
    // application, and not the mesh list.
    closeView();
    // One handler watches all the calls that follow. Should any of them open a dialog, it is
    // closed and the flag betrays it.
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
    QTest::qWait(50);
    EXPECT_FALSE(*shown) << "no dialog or message";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(statusText(), QString("Done importing!"));
}

// The brightness of the drawn pixels stands in for correct lighting: a model that is lit from the
// wrong side or has lost its material comes out too dark, and one without its texture lacks the
// blue.
TEST_F(qelMainWindowViewTest, ModelsWithGreyMaterialsInwardFacesOrMirroredTexturesAreDrawnLit)
{
    struct Case
    {
        std::string file;
        int brightness;  // least mean grey level of the model's pixels
        bool blue;       // the texture's blue sky shows
    };
    const std::string models = qeltest::assimpModelsDir();
    const Case cases[] = {
        {models + "/X/test_cube_text.x", 120, false},
        {models + "/OFF/Wuson.off", 100, false},
        {models + "/glTF2/BoxTextured-glTF/BoxTextured.gltf", 120, true},
    };
    // One empty frame serves all cases, since the document is cleared before each and the models
    // appear on the same background.
    const QImage empty = view->grabFrameBuffer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(qeltest::requireFile(c.file));
        view->makeCurrent();
        view->getMainDoc()->getMeshes()->clear();
        window->openModelFile(c.file);
        ASSERT_EQ(meshes().size(), 1u);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !meshes().front()->getAnimation().isTranslationEnabled(); }, 5000));
        view->updateGL();
        const QImage shown = view->grabFrameBuffer();
        // The model's pixels: those that differ from the empty view, away from the edges' overlays.
        const int margin = 70;
        long sum = 0, count = 0, blue = 0;
        for (int y = margin; y < shown.height() - margin; ++y)
            for (int x = margin; x < shown.width() - margin; ++x) {
                const QColor a = shown.pixelColor(x, y), b = empty.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                        std::abs(a.blue() - b.blue()) <=
                    40)
                    continue;
                // The grey level is the plain mean of the channels: (90,150,210) adds 150. The
                // same pixel counts as blue, since 210 is more than 40 above the 90 of red.
                sum += (a.red() + a.green() + a.blue()) / 3;
                ++count;
                blue += a.blue() > a.red() + 40;
            }
        // Also keeps the division below from running with a count of zero.
        ASSERT_GT(count, 500) << "the model is drawn";
        EXPECT_GT(sum / count, c.brightness);
        // Works in both directions: more than a tenth of the pixels must be blue where a sky is
        // expected, and no more than a tenth where none is. For 5000 pixels the limit is 500.
        EXPECT_EQ(blue > count / 10, c.blue) << blue << " of " << count;
    }
}

TEST_F(qelMainWindowViewTest, MeshNamesShowWholeInATreeThatFillsItsDock)
{
    window->openModelFile(cubePly().toStdString());
    window->openModelFile(spiderStl().toStdString());
    auto* host = qobject_cast<qelQLeftDockWidget*>(window->getProjectTreeWidget());
    ASSERT_NE(host, nullptr);
    qelQProjectTree& tree = *host->getTree();
    QTest::qWait(50);
    // The first child of the tree's first entry holds one row for each open mesh.
    const QTreeWidgetItem* shells = tree.topLevelItem(0)->child(0);
    ASSERT_EQ(shells->childCount(), 2);
    const QFontMetrics metrics(tree.font());
    for (int row = 0; row < shells->childCount(); ++row) {
        const QTreeWidgetItem* mesh = shells->child(row);
        // The rectangle of a tree item spans all its columns, so it is cut down to the second one.
        // What remains is the room the name really has.
        const QRect names = tree.visualItemRect(mesh).intersected(
            QRect(tree.header()->sectionPosition(1), 0, tree.header()->sectionSize(1), tree.height()));
        // The check box, then the id and the label.
        const int needed = metrics.horizontalAdvance(mesh->text(1)) +
                           tree.style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
        EXPECT_GE(names.width(), needed) << mesh->text(1).toStdString();
        EXPECT_GT(tree.columnWidth(2), 0) << "the render switches stay in sight";
        // The last column must end inside the viewport; otherwise the switches could be reached
        // only by scrolling sideways.
        EXPECT_LE(tree.header()->sectionPosition(2) + tree.columnWidth(2), tree.viewport()->width());
    }
    // The panel runs down the window: no empty area below it.
    auto* dock = window->findChild<QDockWidget*>("Right Dock");
    ASSERT_NE(dock, nullptr);
    EXPECT_GT(tree.height(), dock->height() / 2);
    // Dock and view have different parents, so their bottom edges are translated into window
    // coordinates before they are compared.
    const QPoint dockBottom = dock->mapTo(window.get(), QPoint(0, dock->height()));
    const QPoint viewBottom = view->mapTo(window.get(), QPoint(0, view->height()));
    EXPECT_GE(dockBottom.y(), viewBottom.y() - 10);
}

TEST_F(qelMainWindowViewTest, FileDialogsOpenLargeEnoughForTheirColumnsWithReadableFilterLists)
{
    const QString dir = QString::fromStdString(qeltest::makeTempDir());
    // An empty file is enough, as the dialog only lists it. The temporary object closes it at the
    // end of the statement.
    QFile(dir + "/a model with a long name.ply").open(QFile::WriteOnly);
    auto checked = apptest::onModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->size(), QSize(960, 600));
        dialog->setDirectory(dir);
        // Again an object name from Qt's own file dialog, this time of the detailed list with its
        // columns.
        auto* details = dialog->findChild<QTreeView*>("treeView");
        ASSERT_NE(details, nullptr);
        // Qt's file system model reads a folder in the background, so the row turns up some time
        // after setDirectory() has returned.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) > 0; }, 5000));
        QTest::qWait(50);
        // Size, type and date show whole; the name takes the rest.
        const QFontMetrics metrics(details->font());
        // The folder holds just the file made above, so row 0 is that file.
        const QModelIndex file = details->model()->index(0, 0, details->rootIndex());
        // Starts at 1 because the name in column 0 is measured separately, with more room beside
        // its text.
        for (int column = 1; column < details->header()->count(); ++column) {
            const QString text = file.siblingAtColumn(column).data().toString();
            EXPECT_GE(details->columnWidth(column), metrics.horizontalAdvance(text) + 6)
                << text.toStdString();
        }
        EXPECT_GE(details->columnWidth(0), metrics.horizontalAdvance(file.data().toString()) + 30);

        // The filter list: its entries stand out from their background.
        auto* filters = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(filters, nullptr);
        filters->showPopup();
        QWidget* list = filters->view();
        // The popup of a combo box is a top-level window of its own, and it has to be on screen
        // before its picture is taken.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const QImage shown = list->grab().toImage();
        // The background at the end of the second entry's row, and its text's most different pixel.
        const QRect row =
            filters->view()->visualRect(filters->model()->index(1, 0)).intersected(shown.rect());
        ASSERT_FALSE(row.isEmpty());
        // The text is looked for in the left half of the row, and the background colour is taken 8
        // pixels from its right end, where a short entry leaves the row blank.
        const double contrast =
            apptest::largestContrast(shown, QRect(row.left(), row.top(), row.width() / 2, row.height()),
                                     shown.pixel(row.right() - 8, row.center().y()));
        EXPECT_GE(contrast, 4.5) << "text against its background";

        // The popup goes first, so the dialog is not closed with a window of its own still open.
        filters->hidePopup();
        dialog->close();
    });
    window->p_import_action_cb();
    EXPECT_TRUE(*checked);
}

TEST_F(qelMainWindowViewTest, TheOpenedBunnyStaysInViewWhileTheViewTurnsAndZooms)
{
    const std::string bunny = qeltest::npmTestDataDir() + "/stl-models/objects/bunny.bin.stl";
    ASSERT_TRUE(qeltest::requireFile(bunny));
    const QImage empty = view->grabFrameBuffer();
    window->openModelFile(bunny);
    ASSERT_EQ(meshes().size(), 1u);
    // Thirty seconds is an upper limit, not a pause; the wait ends as soon as the mesh has landed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !meshes().front()->getAnimation().isTranslationEnabled(); }, 30000));
    // The share of the view's middle that the bunny covers, and how far its middle is from the view's.
    const auto seen = [&](const char* after) {
        // Called after each change of the camera, it draws afresh and measures against the same
        // empty frame. A fatal check leaves just this lambda, so the movements after it still run.
        view->updateGL();
        const QImage shown = view->grabFrameBuffer();
        const int margin = 70;
        long count = 0, sumX = 0, sumY = 0;
        for (int y = margin; y < shown.height() - margin; ++y)
            for (int x = margin; x < shown.width() - margin; ++x) {
                const QColor a = shown.pixelColor(x, y), b = empty.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                        std::abs(a.blue() - b.blue()) >
                    40)
                    ++count, sumX += x, sumY += y;
            }
        ASSERT_GT(count, 2000) << after << ": the bunny is in view";
        // The mean position of the covered pixels is used, not the middle of their box, so a
        // single ear sticking out counts for little. In a view 600 pixels wide it may lie between
        // 200 and 400.
        EXPECT_NEAR(double(sumX) / count, shown.width() / 2.0, shown.width() / 6.0) << after;
        EXPECT_NEAR(double(sumY) / count, shown.height() / 2.0, shown.height() / 6.0) << after;
    };
    seen("opening");
    const QPoint centre(view->width() / 2, view->height() / 2);
    apptest::press(view, Qt::LeftButton, centre);
    // Ten moves of 20 pixels, as a hand would make them, so the view gets intermediate positions
    // instead of one jump of 200.
    for (int step = 1; step <= 10; ++step)
        apptest::move(view, centre + QPoint(20 * step, 0));
    apptest::release(view, Qt::LeftButton, centre + QPoint(200, 0));
    seen("a turn of 200 pixels");
    // The zoom starts from the turned view, so the last check covers both movements together.
    apptest::press(view, Qt::RightButton, centre);
    apptest::move(view, centre + QPoint(0, -200));
    apptest::release(view, Qt::RightButton, centre + QPoint(0, -200));
    for (int step = 0; step < 8; ++step) {
        // An angle of 120 is one notch of an ordinary wheel in Qt's units of an eighth of a
        // degree, and the minus sign turns it towards the user.
        QWheelEvent wheel(QPointF(centre), QPointF(view->mapToGlobal(centre)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    seen("a zoom drag of 200 pixels and eight wheel steps");
}

// The bunny measured in metres, and made a hundred or ten thousand times smaller or ten
// thousand times larger: each opens covering as much of the view, within a factor of two, in
// the middle, and each wheel step towards it shows it larger.
TEST_F(qelMainWindowViewTest, AModelOfAnySizeOpensFramedLikeTheBunnyAndZoomBringsItCloser)
{
    const std::string bunny = qeltest::npmTestDataDir() + "/stl-models/objects/bunny.bin.stl";
    ASSERT_TRUE(qeltest::requireFile(bunny));
    // The bunny is read directly, without the window, so that its points can be scaled and written
    // out again as models of other sizes.
    qelSTLFileHandler stl;
    ASSERT_TRUE(stl.execute(bunny.c_str()));
    const std::string dir = qeltest::makeTempDir();
    const QImage empty = view->grabFrameBuffer();
    const auto shown = [&] {
        view->updateGL();
        return changedInside(empty, view->grabFrameBuffer());
    };
    // Set in the round for scale 1, which therefore has to stay first in the list; the later
    // rounds are measured against it.
    int bunnyShare = 0;
    for (const float scale : {1.0f, 0.01f, 1e-4f, 1e4f}) {
        SCOPED_TRACE(scale);
        // A fresh copy in each round, so that the factors do not multiply from one round to the
        // next.
        std::vector<Vector3<float>> scaled = stl.getPositions();
        for (Vector3<float>& p : scaled)
            p = p * scale;
        // std::to_string prints six decimals, which is enough to tell the sizes apart: 1e-4 gives
        // \"0.000100\" and not zeros alone.
        const std::string path = dir + "/bunny" + std::to_string(scale) + ".stl";
        ASSERT_TRUE(
            qelSTLFileHandler::exportAs(path.c_str(), scaled, stl.getNormals(), stl.getTriangles(), true));
        window->openModelFile(path);
        ASSERT_EQ(meshes().size(), 1u);
        // Waits on the view as a whole and not on one mesh, since the wheel steps below must not
        // be mixed with movement that is still going on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isAnimating(); }, 10000)) << "the fly-in ends";

        const Changed opened = shown();
        if (scale == 1.0f)
            bunnyShare = opened.count;
        // If the original covers 20000 pixels, every other size has to cover between 10001 and
        // 39999. In the first round the comparison is with itself.
        EXPECT_GT(opened.count, bunnyShare / 2) << "as large as the bunny";
        EXPECT_LT(opened.count, bunnyShare * 2) << "as large as the bunny";
        EXPECT_NEAR((opened.left + opened.right) / 2.0, view->width() / 2.0, view->width() / 10.0);
        EXPECT_NEAR((opened.top + opened.bottom) / 2.0, view->height() / 2.0, view->height() / 10.0);

        int before = opened.count;
        const QPoint centre(view->width() / 2, view->height() / 2);
        for (int step = 1; step <= 4; ++step) {
            // One notch away from the user, the opposite sign of the steps that zoom out in the
            // bunny test.
            QWheelEvent wheel(QPointF(centre), QPointF(view->mapToGlobal(centre)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view, &wheel);
            const int now = shown().count;
            // Growth is asked for at every step, not just over all four: from 10000 pixels the
            // next count must be above 11000. A step too small for the model's size would fail
            // here.
            EXPECT_GT(now, before * 1.1) << "wheel step " << step << " brings it closer";
            before = now;
        }
        // The mesh list is emptied directly, so the project tree is refreshed afterwards to match
        // it, and the next round finds a single mesh again.
        view->getMainDoc()->getMeshes()->clear();
        window->refreshProjectTree(2);
    }
}

TEST_F(qelMainWindowViewTest, AModelOfAnyExtentShowsAndTheViewComesToRest)
{
    // Triangles whose extent overflows float once squared (the box diagonal of the first) or
    // doubled (twice the diagonal of the second, which the fly-in starts from): finite
    // coordinates, read without complaint.
    const std::string dir = qeltest::makeTempDir();
    const QImage empty = view->grabFrameBuffer();
    // The largest float is about 3.4e38. With 1e19 the box is 2e19 wide, and its square, 4e38, is
    // already too large. With 1e38 the diagonal of about 2.83e38 still fits, but twice that, about
    // 5.66e38, does not.
    for (const char* scale : {"1e19", "1e38"}) {
        SCOPED_TRACE(scale);
        // Three corners at (-s,-s), (s,-s) and (0,s) in the plane z = 0 and one triangle, its wide
        // side at the bottom and its corners counter-clockwise seen from the front.
        const std::string path =
            qeltest::writeFile(dir, std::string("huge") + scale + ".off",
                               std::string("OFF\n3 1 0\n-") + scale + " -" + scale + " 0\n" + scale + " -" +
                                   scale + " 0\n0 " + scale + " 0\n3 0 1 2\n");
        window->openModelFile(path);
        ASSERT_EQ(meshes().size(), 1u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isAnimating(); }, 10000)) << "the fly-in ends";
        const Vector3<float> at = meshes().front()->getAnimation().getTranslationFrom();
        // Where an overflow got into the flight, the position would be infinite or not a number,
        // and adding further steps could never bring it back to a finite place.
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        QTest::qWait(100);
        const QImage shown = view->grabFrameBuffer();
        EXPECT_GT(changedInside(empty, shown).count, 1000) << "the triangle is in view";
        // Below the middle, inside the triangle, which faces the view: lit, not black.
        EXPECT_GT(qGray(shown.pixel(shown.width() / 2, shown.height() * 3 / 5)), 150);
        apptest::PaintCounter counter;
        view->installEventFilter(&counter);
        // Half a second without a paint shows that the animation has really stopped. The counter
        // belongs to this round, so the next one starts with its own at zero.
        QTest::qWait(500);
        view->removeEventFilter(&counter);
        EXPECT_EQ(counter.paints, 0) << "the view rests";
        view->getMainDoc()->getMeshes()->clear();
        window->refreshProjectTree(2);
    }
}

}  // namespace
