// The mesh commands of the main window on the real 3D view, driven through their real
// parameter dialogs.
#include "qelMainWindow.h"

#include "AppTestSupport.h"
#include "getAppDocumentsPath.h"
#include "qelQBusyRunner.h"
#include "qelQGLWidget.h"
#include "qelQMeshDataTreeWidget.h"
#include "qelQProjectTree.h"
#include "qelQShellsItems.h"
#include "support/MeshFixtures.h"
#include "support/TestData.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelGizmoWidget.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshFunctions.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelTrackball.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/widgets/qelWinBackgroundWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <vtkStaticCellLocator.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <thread>

using namespace QVD;
using qeltest::V3;

namespace {

// A wavy patch of n x n samples over [0, size]^2: uneven enough for the registrations to lock on.
std::unique_ptr<qelMesh> wavyPatch(unsigned int id, int n, float size)
{
    auto mesh = std::make_unique<qelMesh>(id, "patch" + std::to_string(id) + ".ply");
    // The samples include both ends of the range, so n must be at least 2. With n = 30 and size 3
    // the step is 3/29, about 0.103.
    const float step = size / float(n - 1);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float x = i * step, y = j * step;
            // Rows are stored one after another, so sample (i, j) has index j * n + i. The
            // triangles below rely on this order.
            mesh->getVertexData()->vertices.emplace_back(x, y,
                                                         0.3f * std::sin(2.1f * x) * std::cos(1.7f * y) +
                                                             0.2f * std::sin(0.9f * (x + 2.0f * y)));
        }
    }
    // Each grid cell is split along its diagonal into two triangles that turn counterclockwise
    // seen from +z. The loops stop one short of n because a cell reaches to the next row and
    // column: n = 30 gives 29 x 29 cells and 1682 triangles.
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const unsigned int a = unsigned(j * n + i);
            mesh->getFaceData()->triangles.emplace_back(a, a + 1, a + n + 1);
            mesh->getFaceData()->triangles.emplace_back(a, a + n + 1, a + n);
        }
    }
    return mesh;
}

// Builds a mesh from ready-made vertex and face data. Normals, bounding box and buffers are still
// to be made, which the fixture's add() does.
std::unique_ptr<qelMesh> fromFixture(unsigned int id, const std::string& label, const qeltest::MeshFixture& f)
{
    auto mesh = std::make_unique<qelMesh>(id, label);
    mesh->setVertexData(f.vd);
    mesh->setFaceData(f.fd);
    return mesh;
}

// Edges used by a single triangle.
int borderEdges(const qelMesh& mesh)
{
    // The smaller index goes first in the key, so the two triangles beside an edge count the same
    // entry although they run along it in opposite directions. A closed cube of 12 triangles has
    // 18 edges, each counted twice, and gives 0.
    std::map<std::pair<unsigned, unsigned>, int> uses;
    for (const auto& t : mesh.getFaceData()->triangles) {
        for (int k = 0; k < 3; ++k) {
            const unsigned a = t[k], b = t[(k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    }
    int border = 0;
    for (const auto& [edge, count] : uses)
        border += count == 1;
    return border;
}

// Compares vertices by index, not by nearness, so it only fits a mesh and its moved copy. The
// second mesh needs at least as many vertices as the first; an empty first mesh gives 0.
double largestDistance(const qelMesh& a, const qelMesh& b)
{
    double largest = 0.0;
    const auto& va = a.getVertexData()->vertices;
    const auto& vb = b.getVertexData()->vertices;
    for (std::size_t i = 0; i < va.size(); ++i)
        largest = std::max(largest, double((va[i] - vb[i]).length()));
    return largest;
}

// Gives each test a shown main window with an active view and direct access to that view's mesh
// list. Tests put meshes in with add(), arm an answer for the dialog they expect, and only then
// call the window's slot, because the slot blocks while its dialog is open.
class qelMainWindowMeshCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stored settings outlive a window. Without this, a viewer path or merge sizes saved by
        // one test would change what the next one meets, such as the default voxel size of 0.4
        // that a later test counts on.
        QSettings settings;
        for (const char* group : {"Volumetric Mesh Merger", "ExternalViewer"})
            settings.remove(group);
        window = std::make_unique<qelMainWindow>();
        // A failed assertion here ends SetUp() and the test body is skipped, so the tests can use
        // the view and the list without checking them again.
        ASSERT_TRUE(apptest::showAndWait(window.get()));
        view = window->getActiveView();
        ASSERT_NE(view, nullptr);
        // A borrowed pointer: the list belongs to the view's document and is only good while the
        // window lives.
        meshes = view->getMainDoc()->getMeshes().get();
        ASSERT_NE(meshes, nullptr);
    }

    // Prepares a mesh by hand and puts it straight into the view's list, without the window's own
    // file opening. The returned pointer stays usable until a command removes the mesh.
    qelMesh* add(std::unique_ptr<qelMesh> mesh)
    {
        mesh->accumulateProperties();
        mesh->computeBoundingBox();
        mesh->computeFacesNormals(true);
        mesh->computeVerticesNormals(true);
        mesh->setAttributesEnabled(true);
        // Buffers are OpenGL objects, so the view's context has to be current before they are
        // created.
        view->makeCurrent();
        mesh->createBuffers();
        // The list gets the mesh before the unique_ptr lets go of it, so the mesh has an owner at
        // each moment.
        meshes->add(mesh.get());
        return mesh.release();
    }

    // A copy of the mesh with id 1, turned about z and shifted: a second scan of the same surface.
    qelMesh* addMovedCopy(const qelMesh& mesh, float degrees, const Vector3<float>& shift)
    {
        std::unique_ptr<qelMesh> moved(mesh.getClone());
        // The alignment dialogs pick shells by id, so the copy needs one that differs from its
        // original's. As the id is fixed, a test can add only one such copy beside a mesh with id
        // 0.
        moved->setId(1);
        moved->rotateZ(degrees, true);
        moved->translate(shift);
        return add(std::move(moved));
    }

    // Sets the rows of the next parameter dialog and presses one of its buttons.
    std::shared_ptr<bool> answerParameters(const QString& title, std::map<QString, double> rows,
                                           const QString& button = "Ok")
    {
        // The handler runs later, when the command opens its dialog and this function has long
        // returned. That is why it captures the rows and texts by value. The returned flag tells
        // the test whether a dialog really came up.
        return apptest::onModal([this, title, rows, button](QWidget* dialog) {
            dialogTitle = dialog->windowTitle();
            EXPECT_EQ(dialog->windowTitle(), title);
            for (const auto& [label, value] : rows) {
                // Rows are found by their label. A row that isn't named keeps the value the dialog
                // offers, so an empty map accepts the dialog as it opened.
                QWidget* input = apptest::rowWidget(dialog, label);
                // Whole-number rows take the value cut to an int; the others take it as it is,
                // within the field's own range and decimals.
                if (auto* spin = qobject_cast<QSpinBox*>(input))
                    spin->setValue(int(value));
                else if (auto* real = qobject_cast<QDoubleSpinBox*>(input))
                    real->setValue(value);
                else
                    ADD_FAILURE() << "no row " << label.toStdString();
            }
            for (auto* candidate : dialog->findChildren<QPushButton*>()) {
                if (candidate->text() == button) {
                    candidate->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << button.toStdString();
            // Without the wanted button the dialog is closed all the same; otherwise the slot
            // would stay in its modal loop and the test would hang.
            dialog->close();
        });
    }

    QString statusText() const { return window->statusBar()->currentMessage(); }
    // Waits for the queued status text that matches the pattern.
    bool statusMatches(const QString& pattern) const
    {
        // The whole text has to match, so "Deleted faces: 1" doesn't accept "Deleted faces: 12".
        // The texts are regular expressions, and brackets meant literally must be escaped by the
        // caller.
        const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
        // The wait keeps the event loop turning, which is what lets a queued status text arrive.
        // It gives up after ten seconds.
        return QTest::qWaitFor([&] { return expression.match(statusText()).hasMatch(); }, 10000);
    }

    // Owns the window and, through it, what the two pointers below refer to. After a reset neither
    // of them may be used.
    std::unique_ptr<qelMainWindow> window;
    qelQGLWidget* view = nullptr;
    qelMeshList* meshes = nullptr;
    QString dialogTitle;
};

}  // namespace

TEST_F(qelMainWindowMeshCommandsTest, globalAlignmentBringsAMovedCopyBackOntoItsTarget)
{
    qelMesh* target = add(wavyPatch(0, 30, 3.0f));
    qelMesh* source = addMovedCopy(*target, 3.0f, Vector3<float>(0.08f, -0.05f, 0.04f));
    // Makes sure the copy starts clearly off its target. The shift alone is about 0.102 long, so
    // the small distance checked at the end can only come from the alignment.
    ASSERT_GT(largestDistance(*source, *target), 0.1);

    // Armed before the slot is called, since the slot doesn't return until its dialog has been
    // answered.
    auto answered = answerParameters("Global Alignment", {{"Target Shell Id:", 0}, {"Source Shell Id:", 1}});
    window->p_icp_align_action_cb();
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(statusMatches(R"(Global alignment done! \(\d+\.\d{3} sec\))")) << statusText().toStdString();
    // Vertex i of the copy came from vertex i of the target, so a perfect fit brings each pair
    // together. The limit is a hundredth of the starting distance.
    EXPECT_LT(largestDistance(*source, *target), 1e-3);
    EXPECT_TRUE(source->isBuffersUpdateNeeded() || source->getUpdateMask() == 507);
}

TEST_F(qelMainWindowMeshCommandsTest, fineRegistrationOfTwoSelectedScansReportsItsTime)
{
    qelMesh* target = add(wavyPatch(0, 30, 3.0f));
    qelMesh* source = addMovedCopy(*target, 0.0f, Vector3<float>(0.05f, 0.03f, 0.0f));
    // The copy is shifted but not turned. The starting distance is kept because the test asks only
    // for a closer fit, not for an exact one.
    const double before = largestDistance(*source, *target);

    // No rows are named, so the registration runs with the values the dialog offers.
    auto answered = answerParameters("Fine Registration", {});
    window->p_align_action_cb();
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(statusMatches(R"(Registration done! \(\d+\.\d{3} sec\))")) << statusText().toStdString();
    EXPECT_LT(largestDistance(*source, *target), before);
}

TEST_F(qelMainWindowMeshCommandsTest,
       alignmentRefusesTooFewShellsEqualIdsAndUnknownIdsLeavingTheMeshesAsTheyWere)
{
    qelMesh* first = add(wavyPatch(0, 6, 1.0f));
    // With a single shell both commands must refuse before any dialog opens. No answer is armed
    // here, so a dialog would block the test.
    window->p_icp_align_action_cb();
    EXPECT_TRUE(statusMatches("Couldn't perform Global Alignment! There must be at least two shells!"));
    window->p_align_action_cb();
    EXPECT_TRUE(statusMatches("Couldn't perform Fine Registration! There must be at least two shells!"));

    qelMesh* second = addMovedCopy(*first, 0.0f, Vector3<float>(0.2f, 0, 0));
    // Full copies of the coordinates, compared exactly after each refused alignment.
    const auto firstVertices = first->getVertexData()->vertices;
    const auto secondVertices = second->getVertexData()->vertices;
    const struct
    {
        int target, source;
        // The first case uses an id that exists, so only the equality of the two ids can refuse
        // it. The others name one missing shell each: 7 as the target, 9 as the source.
        const char* text;
    } cases[] = {
        {1, 1, "Couldn't perform global alignment! Target and source Ids must be different!"},
        {7, 1, "Couldn't perform global alignment! Couldn't find target with this Id."},
        {0, 9, "Couldn't perform global alignment! Couldn't find source with this Id."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto answered = answerParameters("Global Alignment",
                                         {{"Target Shell Id:", c.target}, {"Source Shell Id:", c.source}});
        // The dialog is accepted each time, so the refusal comes from checking the ids afterwards
        // and not from a cancel.
        window->p_icp_align_action_cb();
        EXPECT_TRUE(*answered);
        EXPECT_TRUE(statusMatches(c.text)) << statusText().toStdString();
        EXPECT_EQ(first->getVertexData()->vertices, firstVertices);
        EXPECT_EQ(second->getVertexData()->vertices, secondVertices);
    }
}

TEST_F(qelMainWindowMeshCommandsTest, cancellingTheBusyDialogDropsTheAlignmentWhenItArrives)
{
    // 60 x 60 samples instead of 30 x 30: four times the vertices, to keep the worker busy long
    // enough for its dialog to be caught.
    qelMesh* target = add(wavyPatch(0, 60, 3.0f));
    qelMesh* source = addMovedCopy(*target, 0.0f, Vector3<float>(0.08f, -0.05f, 0.04f));
    const auto sourceVertices = source->getVertexData()->vertices;

    auto answered = answerParameters("Global Alignment", {});
    QString busyText;
    bool windowModal = false;
    auto cancelled =
        apptest::onWidget([this]() -> QWidget* { return window->getBusyRunner()->getBusyDialog(); },
                          [&](QWidget* widget) {
                              auto* busy = static_cast<QProgressDialog*>(widget);
                              busyText = busy->labelText();
                              // Read before the cancel, which takes the dialog down. Window
                              // modality blocks the main window while the work goes on.
                              windowModal = busy->isVisible() && busy->windowModality() == Qt::WindowModal;
                              busy->cancel();
                          });
    window->p_icp_align_action_cb();
    EXPECT_TRUE(*answered);
    // A fatal check: if the alignment finished first, nothing was cancelled and the checks below
    // would mean nothing.
    ASSERT_TRUE(*cancelled) << "the alignment ended before its busy dialog could be cancelled";
    EXPECT_TRUE(busyText.startsWith("Global Alignment\nElapsed: ")) << busyText.toStdString();
    EXPECT_TRUE(windowModal);
    // The slot returns on cancel while the worker may still be computing. Waiting for it, and then
    // letting the event loop run a little, gives a late result every chance to arrive, so that
    // unchanged vertices show it was dropped.
    window->getBusyRunner()->waitForWorkers();
    QTest::qWait(50);
    EXPECT_EQ(source->getVertexData()->vertices, sourceVertices);
    EXPECT_FALSE(statusText().startsWith("Global alignment done!"));
}

TEST_F(qelMainWindowMeshCommandsTest, mergingHidesBothInputsAndAddsTheSelectedMergedMesh)
{
    qelMesh* first = add(fromFixture(0, "left.ply", qeltest::makeCube(1.0f)));
    // The second unit cube starts at (0.5, 0.2, 0.1), so the two overlap in a box of 0.5 x 0.8 x
    // 0.9 and merge into one body.
    qelMesh* second = add(fromFixture(1, "right.ply", qeltest::makeCube(1.0f, V3(0.5f, 0.2f, 0.1f))));
    first->setPicked(true);
    second->setPicked(true);

    auto answered =
        answerParameters("Volumetric Mesh Merger", {{"Voxel Ratio:", 0.1}, {"Max Distance:", 0.3}});
    window->p_compare_action_cb();
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(statusMatches(R"(Volumetric mesh merging done! \(\d+\.\d{3} sec\))"))
        << statusText().toStdString();
    // The inputs are hidden, not deleted, so the merged mesh makes three. Fatal, because getLast()
    // below must be the new mesh.
    ASSERT_EQ(meshes->getSize(), 3u);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    qelMesh* merged = meshes->getLast();
    // The name is taken from the first input.
    EXPECT_EQ(merged->getLabel(), "merged_left.ply");
    EXPECT_TRUE(merged->isPicked());
    EXPECT_TRUE(merged->isEnabled());
    EXPECT_GT(merged->nbFaces(), 0u);
    // Ids 0 and 1 are in use, so the merged mesh gets the next one.
    EXPECT_EQ(merged->getId(), 2u);
}

TEST_F(qelMainWindowMeshCommandsTest, triangulationTurnsASelectedPointCloudIntoADrawnSurface)
{
    std::unique_ptr<qelMesh> cloud = wavyPatch(0, 25, 2.0f);
    // Without triangles the patch is a bare cloud of 625 points.
    cloud->getFaceData()->triangles.clear();
    qelMesh* points = add(std::move(cloud));
    // Drawn as points at first, so that the triangle mode checked later must have been set by the
    // command.
    points->getGLProperty().setRenderMode(qelGLProperty::RenderPoints);
    // A plain clear colour behind the mesh, so that every other pixel is the mesh's.
    view->getBackgroundWidget()->setEnabled(false);
    // The camera is set once, before the first picture. Both pictures then show the patch from the
    // same place and their pixel counts can be compared.
    view->updateCameraView();
    view->updateGL();
    const QImage before = view->grabFrameBuffer();

    auto answered = answerParameters("Generate Mesh - Delaunay2D", {{"Alpha:", 0.0}});
    window->p_tomesh_action_cb();
    EXPECT_TRUE(*answered);
    ASSERT_GT(points->nbFaces(), 0u);
    EXPECT_TRUE(statusMatches(QString("Triangulation done! Added faces: %1").arg(points->nbFaces())))
        << statusText().toStdString();
    EXPECT_EQ(points->getGLProperty().getRenderMode(), qelGLProperty::RenderTriangles);

    view->updateGL();
    const QImage after = view->grabFrameBuffer();
    // The loops below read both pictures at the same coordinates, so their sizes must agree.
    ASSERT_EQ(before.size(), after.size());
    const Color4<float>& clear = view->getClearColor();
    // Adds up how far the three channels are from the clear colour. A total of up to 30 still
    // counts as background, which absorbs rounding: on black, (10, 10, 10) is background and (11,
    // 10, 10) is mesh.
    const auto isMesh = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - int(clear.r * 255)) + std::abs(qGreen(pixel) - int(clear.g * 255)) +
                   std::abs(qBlue(pixel) - int(clear.b * 255)) >
               30;
    };
    int surfaceBefore = 0, surfaceAfter = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            surfaceBefore += isMesh(before.pixel(x, y));
            surfaceAfter += isMesh(after.pixel(x, y));
        }
    }
    // The points (with the axes, border and labels) covered scattered pixels; the surface covers the
    // patch's whole area.
    EXPECT_GT(surfaceAfter, 3 * surfaceBefore);
    // At least a twentieth of the view, 24000 pixels at 800 x 600. The comparison above would pass
    // with a handful of pixels if the first picture were nearly empty.
    EXPECT_GT(surfaceAfter, after.width() * after.height() / 20);
}

TEST_F(qelMainWindowMeshCommandsTest, closeHolesClosesAnOpenCubeAndReportsAFallingCountAsDeletedFaces)
{
    qeltest::MeshFixture open = qeltest::makeCube(1.0f);
    // Leaves out the last two triangles, which opens the cube; the next check confirms there is an
    // edge with one triangle only.
    open.fd->triangles.resize(open.fd->triangles.size() - 2);
    qelMesh* cube = add(fromFixture(0, "open.ply", open));
    ASSERT_GT(borderEdges(*cube), 0);

    // Arms an answer for the size question. It is used twice, as each armed answer serves one
    // dialog.
    const auto answerSize = [](double size) {
        return apptest::onModal([size](QWidget* widget) {
            auto* input = qobject_cast<QInputDialog*>(widget);
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->windowTitle(), "Close Holes");
            EXPECT_EQ(input->labelText(), "Specify the size of a hole to be closed!");
            // The offered size is a hundredth of the unit cube's diagonal: 1.732 / 100, about
            // 0.017. The tolerance leaves room for the field's rounding.
            EXPECT_NEAR(input->doubleValue(), std::sqrt(3.0) / 100.0, 0.05);
            input->setDoubleValue(size);
            input->accept();
        });
    };
    // Ten units is far larger than the cube, so the size can't keep a hole open.
    auto answered = answerSize(10.0);
    window->p_repair_action_cb();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(borderEdges(*cube), 0);
    EXPECT_TRUE(statusMatches(R"(Hole Filling done! Added faces: [1-9]\d*)")) << statusText().toStdString();

    // A closed cube with a degenerate triangle: cleaning removes it, so the total falls by one.
    qeltest::MeshFixture closed = qeltest::makeCube(1.0f);
    closed.fd->triangles.emplace_back(0, 0, 1);
    qelMesh* degenerate = add(fromFixture(1, "degenerate.ply", closed));
    // Only the second cube stays selected. Otherwise the repaired one would take part too, and the
    // count would no longer speak of the degenerate triangle alone.
    cube->setPicked(false);
    degenerate->setPicked(true);
    answered = answerSize(10.0);
    window->p_repair_action_cb();
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(statusMatches("Hole Filling done! Deleted faces: 1")) << statusText().toStdString();
}

TEST_F(qelMainWindowMeshCommandsTest, everyCommandDialogIsWideEnoughForItsWholeTitle)
{
    qelMesh* target = add(wavyPatch(0, 60, 3.0f));
    addMovedCopy(*target, 0.0f, Vector3<float>(0.08f, -0.05f, 0.04f));
    for (qelMesh* mesh : meshes->getList())
        mesh->setPicked(true);
    // Room for the title in a bold font beside a title bar's icon and buttons.
    const auto roomFor = [](const QString& title) {
        // A bold copy of the application font is measured, and 120 pixels are added for what else
        // sits in the title bar.
        QFont font = QApplication::font();
        font.setBold(true);
        return QFontMetrics(font).horizontalAdvance(title) + 120;
    };
    // Pairs each dialog title with the slot that opens it. The title also serves to check that the
    // right dialog came up.
    const std::pair<const char*, void (qelMainWindow::*)()> commands[] = {
        {"Fine Registration", &qelMainWindow::p_align_action_cb},
        {"Global Alignment", &qelMainWindow::p_icp_align_action_cb},
        {"Volumetric Mesh Merger", &qelMainWindow::p_compare_action_cb},
        {"Close Holes", &qelMainWindow::p_repair_action_cb}};
    for (const auto& [title, command] : commands) {
        // Stays 0 if no dialog opens, which also fails the width check below.
        int width = 0;
        auto cancelled = apptest::onModal([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), title);
            width = dialog->width();
            // Rejecting ends the command before it does any work, so the same two meshes serve all
            // four commands.
            static_cast<QDialog*>(dialog)->reject();
        });
        (window.get()->*command)();
        EXPECT_TRUE(*cancelled) << title;
        EXPECT_GE(width, roomFor(title)) << title;
    }

    // The busy dialogs of the commands that run long, held open until they are measured.
    for (const char* title : {"Fine Registration", "Volumetric Mesh Merger"}) {
        // Written by the GUI thread and read by the worker, hence atomic.
        std::atomic<bool> measured{false};
        int busyWidth = 0;
        auto cancelled =
            apptest::onWidget([this]() -> QWidget* { return window->getBusyRunner()->getBusyDialog(); },
                              [&](QWidget* widget) {
                                  busyWidth = widget->width();
                                  measured = true;
                                  static_cast<QProgressDialog*>(widget)->cancel();
                              });
        // The work does nothing but wait until the dialog has been measured, so the dialog can't
        // vanish too early. run() returns false because the handler cancels it.
        EXPECT_FALSE(window->getBusyRunner()->run(title, [&] {
            while (!measured)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }));
        EXPECT_TRUE(*cancelled) << title;
        // The worker reads a local variable of this loop pass and may still do so after run() has
        // returned. It must end before the variable goes out of scope.
        window->getBusyRunner()->waitForWorkers();
        EXPECT_GE(busyWidth, roomFor(title)) << title;
    }
}

TEST_F(qelMainWindowMeshCommandsTest, theGizmoCommandTwiceLeavesTheGizmoOffAndThePivotFlagClear)
{
    // An id other than 0 shows that the gizmo stores the mesh's id and not its place in the list.
    qelMesh* mesh = add(fromFixture(4, "cube.ply", qeltest::makeCube(2.0f, V3(1, 1, 1))));
    qelGizmoWidget& gizmo = *mesh->getGizmoWidget();

    window->gizmoWidget_cb();
    EXPECT_TRUE(gizmo.isEnabled());
    // The cube reaches from 1 to 3 on each axis, so its centre is (2, 2, 2).
    EXPECT_EQ(gizmo.getPosition(), Vector3<float>(2, 2, 2));
    EXPECT_EQ(gizmo.getPickedMeshId(), 4);
    // One and a half times half the diagonal of a cube of side 2: 1.5 * 3.464 / 2, about 2.598.
    EXPECT_FLOAT_EQ(gizmo.getLength(), 1.5f * std::sqrt(12.0f) / 2.0f);
    EXPECT_TRUE(view->getPivotVisibility());

    // The second call must undo the first completely: position, scale and mesh id go back to their
    // resting values, with -1 for no mesh.
    window->gizmoWidget_cb();
    EXPECT_FALSE(gizmo.isEnabled());
    EXPECT_EQ(gizmo.getPosition(), Vector3<float>(0, 0, 0));
    EXPECT_EQ(gizmo.getScale(), Vector3<float>(1, 1, 1));
    EXPECT_EQ(gizmo.getPickedMeshId(), -1);
    EXPECT_FALSE(view->getPivotVisibility());
}

TEST_F(qelMainWindowMeshCommandsTest, selectUnselectShowAndHideAllSetTheFlagOfEveryMesh)
{
    qelMesh* first = add(fromFixture(0, "a.ply", qeltest::makeCube(1.0f)));
    qelMesh* second = add(fromFixture(1, "b.ply", qeltest::makeCube(1.0f)));
    const struct
    {
        void (qelMainWindow::*slot)();
        bool (qelMesh::*flag)() const;
        bool expected;
    } cases[] = {
        {&qelMainWindow::unselectAllMeshes_cb, &qelMesh::isPicked, false},
        {&qelMainWindow::selectAllMeshes_cb, &qelMesh::isPicked, true},
        {&qelMainWindow::hideAllMeshes_cb, &qelMesh::isEnabled, false},
        {&qelMainWindow::showAllMeshes_cb, &qelMesh::isEnabled, true},
    };
    for (const auto& c : cases) {
        (window.get()->*c.slot)();
        EXPECT_EQ((first->*c.flag)(), c.expected);
        EXPECT_EQ((second->*c.flag)(), c.expected);
    }
}

TEST_F(qelMainWindowMeshCommandsTest, removeDeletesTheSelectedMeshesOnly)
{
    add(fromFixture(0, "a.ply", qeltest::makeCube(1.0f)));
    qelMesh* kept = add(fromFixture(1, "b.ply", qeltest::makeCube(1.0f)));
    // Added meshes count as selected, so only the one to keep has to be unselected.
    kept->setPicked(false);
    window->p_statusbar_clear_btn_cb();
    ASSERT_EQ(meshes->getSize(), 1u);
    // Compared by pointer: the survivor is the same object, not a copy with the same name.
    EXPECT_EQ(meshes->get(0), kept);
}

TEST_F(qelMainWindowMeshCommandsTest, translateCentroidSumsInDoubleSoAMillionVerticesFarOutLandAtTheOrigin)
{
    auto mesh = std::make_unique<qelMesh>(0, "far.pts");
    auto& vertices = mesh->getVertexData()->vertices;
    vertices.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        const float t = float(i) / 1000000.0f;
        // The vertices lie around x = 1000, so their x sum nears 1e9. Floats are 64 apart there
        // and each added 1000 would be rounded to 1024 or 960, which would put the centroid far
        // off. Doubles hold such a sum with ease.
        vertices.emplace_back(1000.0f + 3.0f * std::sin(97.0f * t), 2.0f * std::cos(61.0f * t), t - 0.5f);
    }
    qelMesh* far = add(std::move(mesh));
    window->mesh_translate_centroid_cb();
    // The check sums in double as well, so that it doesn't bring in the error it looks for.
    double sum[3] = {0, 0, 0};
    for (const auto& v : far->getVertexData()->vertices) {
        sum[0] += v.x;
        sum[1] += v.y;
        sum[2] += v.z;
    }
    for (double s : sum)
        EXPECT_NEAR(s / 1000000.0, 0.0, 1e-3);
}

TEST_F(qelMainWindowMeshCommandsTest, theHandOffStartsTheViewerWithExactlyTheTimeNamedFileAndNeverReusesAName)
{
    add(fromFixture(0, "cube.ply", qeltest::makeCube(1.0f)));
    // Spaces in both the folder and the script name: the stored path has to be started as one
    // program, not split into words.
    const std::string dir = qeltest::makeTempDir() + "/viewer with spaces";
    QDir().mkpath(QString::fromStdString(dir));
    const QString log = QString::fromStdString(dir + "/arguments.txt");
    const QString script = QString::fromStdString(dir + "/view model.sh");
    qeltest::writeFile(dir, "view model.sh",
                       "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } >> '" + log.toStdString() + "'\n");
    // The script must be executable, or the hand-off couldn't start it.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSettings().setValue(qelMainWindow::kExternalViewerKey, script);

    // A second is added on each side of the calls, so that a name made at the very edge of the
    // span is still accepted.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Two hand-offs in quick succession usually fall within one second. Their time-based names
    // would then be equal, and the second needs a suffix such as " (1)".
    window->openInRenderer();
    window->openInRenderer();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QStringList lines;
    // The viewer runs as a process of its own and writes its log some time after the call returns.
    // Four lines mean both starts have reported.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(log);
            // Until the first start has written it, the log doesn't exist and the list stays
            // empty. Skipping empty parts drops the piece after the last line break.
            lines = file.open(QIODevice::ReadOnly) ? QString(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                                   : QStringList();
            return lines.size() >= 4;
        },
        10000));
    ASSERT_EQ(lines.size(), 4) << lines.join(" | ").toStdString();
    // One argument each time, so the spaces in the file name didn't break it into several.
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[2], "1");
    EXPECT_NE(lines[1], lines[3]);
    const QString folder = getAppDocumentsFolderName("models") + "/";
    // Captures the time apart from the optional number in brackets, so that the time can be parsed
    // by itself.
    const QRegularExpression name(R"((\d{4}-\d\d-\d\d \d\d-\d\d-\d\d)( \(\d+\))?\.wrl)");
    for (const QString& path : {lines[1], lines[3]}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(path.startsWith(folder));
        const auto match = name.match(path.mid(folder.size()), 0, QRegularExpression::NormalMatch,
                                      QRegularExpression::AnchoredMatchOption);
        ASSERT_TRUE(match.hasMatch());
        const QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyy-MM-dd hh-mm-ss");
        // The name carries whole seconds only, so the lower bound is cut to a whole second too:
        // 12:00:04.7 becomes 12:00:04.0.
        EXPECT_GE(stamp, before.addMSecs(-before.time().msec()));
        EXPECT_LE(stamp, after);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file named to the viewer exists and begins with a VRML 2.0 header, so it was written
        // before the viewer was started.
        EXPECT_TRUE(file.readLine().startsWith("#VRML V2.0"));
    }
}

TEST_F(qelMainWindowMeshCommandsTest, theHandOffSaysWhatIsMissingInsteadOfStartingAnything)
{
    // The steps of this test remove one obstacle at a time. Each call must stop at the first thing
    // still missing.
    window->openInRenderer();
    EXPECT_TRUE(statusMatches("Couldn't find any model in the renderer!"));

    add(fromFixture(0, "cube.ply", qeltest::makeCube(1.0f)));
    window->openInRenderer();
    EXPECT_TRUE(statusMatches("No external viewer is set: .*ExternalViewer/Program.*"))
        << statusText().toStdString();

    // A viewer is set now, but its file doesn't exist, which leads to a question instead of a
    // status text.
    QSettings().setValue(qelMainWindow::kExternalViewerKey, "/nonexistent/viewer");
    QString question;
    // Answered with No, so the test ends the matter there and only keeps the question's text.
    auto answered = apptest::answerMessageBox(QMessageBox::No, nullptr, &question);
    window->openInRenderer();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(question,
              "Orlix Renderer is not installed in this system, do you want to download and install?");

    // A file where the models folder belongs: the folder cannot be made, and the message names it.
    const QString folder = getAppDocumentsFolderName("models");
    // The folder may exist from earlier hand-offs and has to go before a file can take its name.
    QDir(folder).removeRecursively();
    {
        // Opening for writing creates the file, and the end of the block closes it again.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // The viewer path is still the missing one and no answer is armed, so the folder's failure has
    // to be reported before the question about the viewer could come up.
    window->openInRenderer();
    // The path is escaped because characters such as dots have a meaning in a pattern.
    EXPECT_TRUE(statusMatches("Couldn't create the folder " + QRegularExpression::escape(folder)))
        << statusText().toStdString();
    // Clears the way for other tests, which need a real folder in this place.
    QFile::remove(folder);
}

TEST_F(qelMainWindowMeshCommandsTest, newAsksBeforeDeletingEveryMeshAndCtrlNWorksFromAnyWindow)
{
    add(fromFixture(0, "a.ply", qeltest::makeCube(1.0f)));
    // One mesh is left unselected to show that a new project deletes regardless of the selection.
    add(fromFixture(1, "b.ply", qeltest::makeCube(1.0f)))->setPicked(false);

    QWidget other;
    other.resize(200, 100);
    ASSERT_TRUE(apptest::showAndWait(&other));
    other.activateWindow();
    // The shortcut has to be pressed while a different window is active; otherwise it would prove
    // nothing about reaching the command from there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QString question;
    auto answered = apptest::answerMessageBox(QMessageBox::No, nullptr, &question);
    // Sent to the native window handle of the other window, so the key passes through Qt's
    // shortcut handling and isn't given straight to the main window.
    QTest::keyClick(other.windowHandle(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *answered; }, 5000));
    EXPECT_EQ(question, "Start a new project? Every mesh of the view will be deleted.");
    // The answer was No, so both meshes are still there for the second round.
    EXPECT_EQ(meshes->getSize(), 2u);

    answered = apptest::answerMessageBox(QMessageBox::Yes);
    window->p_new_project_action_cb();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(meshes->getSize(), 0u);

    // An empty view has nothing to lose: no question.
    window->p_new_project_action_cb();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(qelMainWindowMeshCommandsTest, theEditEntriesToolBarAndDockButtonsRunTheirCommands)
{
    qelMesh* mesh = add(fromFixture(0, "a.ply", qeltest::makeCube(1.0f)));
    QPushButton* remove = nullptr;
    QPushButton* align = nullptr;
    // The buttons are found by their text, as a user finds them.
    for (auto* button : window->findChildren<QPushButton*>()) {
        if (button->text() == "Remove")
            remove = button;
        if (button->text() == "Align")
            align = button;
    }
    ASSERT_NE(align, nullptr);
    ASSERT_TRUE(align->isEnabled());
    QTest::mouseClick(align, Qt::LeftButton);
    // With one shell the alignment refuses at once, and that text is enough to show that the
    // button runs the command.
    EXPECT_TRUE(statusMatches("Couldn't perform Global Alignment! There must be at least two shells!"));

    QAction* smooth = apptest::findAction(window.get(), "SMOOTH");
    ASSERT_NE(smooth, nullptr);
    ASSERT_TRUE(smooth->isEnabled());
    mesh->meshChanged(0);
    const auto vertices = mesh->getVertexData()->vertices;
    smooth->trigger();
    // Checked without waiting, so smoothing has to be complete when the action returns.
    EXPECT_NE(mesh->getVertexData()->vertices, vertices);

    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    // Comes last because it deletes the mesh, after which the pointer from the start of the test
    // may not be used.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(meshes->getSize(), 0u);
}

TEST_F(qelMainWindowMeshCommandsTest, theTreeMenuRunsItsCommandsAndOpensTheStatisticsOfTheCurrentShell)
{
    qelMesh* cube = add(fromFixture(0, "cube.ply", qeltest::makeCube(1.0f)));
    add(fromFixture(1, "other.ply", qeltest::makeCube(2.0f)));
    // The meshes went straight into the list, so the tree must be rebuilt before it has rows for
    // them.
    window->refreshProjectTree(1);
    auto* menu = window->findChild<QMenu*>("right_click_menu");
    ASSERT_NE(menu, nullptr);
    // Finds a menu entry by its exact text and triggers it without opening the menu, which would
    // block.
    const auto entry = [menu](const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no entry " << text.toStdString();
        return static_cast<QAction*>(nullptr);
    };
    entry("Unselect All")->trigger();
    EXPECT_FALSE(cube->isPicked());
    entry("Hide All")->trigger();
    EXPECT_FALSE(cube->isEnabled());

    auto* tree = window->findChild<qelQProjectTree*>();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Other kinds of rows give a null pointer here and are passed over. The wanted row is
        // recognised by the mesh it holds, not by its label.
        auto* shell = dynamic_cast<qelQShellsItems*>(*it);
        if (shell && shell->getMesh() == cube)
            row = *it;
    }
    ASSERT_NE(row, nullptr);
    // Without a current shell row the entry does nothing.
    tree->setCurrentItem(nullptr);
    entry("Mesh Statistics...")->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    tree->setCurrentItem(row);
    entry("Mesh Statistics...")->trigger();
    // Turns null by itself when the window is deleted, which the last check of this test waits
    // for.
    QPointer<qelQMeshDataTreeWidget> statistics;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<qelQMeshDataTreeWidget*>(widget))
            statistics = found;
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_EQ(statistics->windowTitle(), "Mesh Statistics");
    EXPECT_GE(statistics->width(), 500);
    EXPECT_EQ(statistics->height(), 410);
    EXPECT_EQ(statistics->windowModality(), Qt::ApplicationModal);
    // Over the middle of the main window, every label and value whole.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(statistics));
    // The sum of the horizontal and vertical offsets between the two centres may be up to 4
    // pixels, which allows for rounding of odd sizes.
    EXPECT_LE((statistics->frameGeometry().center() - window->frameGeometry().center()).manhattanLength(), 4);
    // Calls itself for each row's children, which a plain auto lambda couldn't do by name, hence
    // the std::function.
    std::function<void(const QModelIndex&, int)> checkRows = [&](const QModelIndex& parent, int depth) {
        const QAbstractItemModel& model = *statistics->model();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex label = model.index(row, 0, parent);
            // Labels are drawn further right the deeper they sit: a row at depth 2 needs two
            // indents plus its text. Values in the second column aren't indented.
            EXPECT_LE(statistics->indentation() * depth + statistics->sizeHintForIndex(label).width(),
                      statistics->columnWidth(0))
                << label.data().toString().toStdString();
            const QModelIndex value = model.index(row, 1, parent);
            EXPECT_LE(statistics->sizeHintForIndex(value).width(), statistics->columnWidth(1))
                << value.data().toString().toStdString();
            checkRows(label, depth + 1);
        }
    };
    checkRows(QModelIndex(), 0);
    ASSERT_EQ(statistics->topLevelItemCount(), 1);
    // The second child of the single root row describes the shell. Its name shows that the current
    // row's mesh was taken, though the tree holds two.
    QTreeWidgetItem* shell = statistics->topLevelItem(0)->child(1);
    EXPECT_EQ(shell->text(1), "cube.ply");
    EXPECT_EQ(shell->child(0)->text(0), "Points");
    // The cube's corners are shared between its triangles, so it has 8 points and not 36.
    EXPECT_EQ(shell->child(0)->text(1), "8");
    EXPECT_EQ(shell->child(3)->text(1), "6.000");
    // Closing deletes the window, though perhaps only in a later turn of the event loop, so the
    // pointer is waited for.
    statistics->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return statistics.isNull(); }, 5000));
}

TEST_F(qelMainWindowMeshCommandsTest, quittingDuringAnAlignmentDropsItsResultAndTheWindowWaitsForTheWorker)
{
    qelMesh* target = add(wavyPatch(0, 60, 3.0f));
    qelMesh* source = addMovedCopy(*target, 0.0f, Vector3<float>(0.08f, -0.05f, 0.04f));
    const auto sourceVertices = source->getVertexData()->vertices;

    auto answered = answerParameters("Global Alignment", {});
    std::shared_ptr<bool> confirmed;
    auto quit = apptest::onWidget([this]() -> QWidget* { return window->getBusyRunner()->getBusyDialog(); },
                                  [&](QWidget*) {
                                      // The answer is armed first because close() asks its
                                      // question at once and blocks until it is answered.
                                      confirmed = apptest::answerMessageBox(QMessageBox::Yes);
                                      window->close();
                                  });
    // In the application's own loop, which the confirmed quit ends.
    QTimer::singleShot(0, [this, quit] {
        window->p_icp_align_action_cb();
        // If the alignment ended before the user could quit, nothing else would end the
        // application's loop. Leaving with 1 makes the test fail instead of hang.
        if (!*quit)
            QCoreApplication::exit(1);
    });
    // The confirmed quit ends the loop with 0, which tells it from the exit above.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(*answered);
    ASSERT_TRUE(*quit) << "the alignment ended before the user could quit";
    EXPECT_TRUE(*confirmed);
    EXPECT_EQ(source->getVertexData()->vertices, sourceVertices);
    EXPECT_FALSE(statusText().startsWith("Global alignment done!"));
    // The window goes only once the worker has ended.
    window.reset();
}

namespace {

// Real models measured in their own units: the Stanford bunny (0.15 units across) and Wuson
// (about 2 units).
struct RealModel
{
    const char* name;
    std::string path;
};

std::vector<RealModel> realModels()
{
    // The tests pick models by position: 0 is the bunny, 1 is Wuson.
    return {{"bunny", qeltest::npmTestDataDir() + "/stl-models/objects/bunny.bin.stl"},
            {"Wuson", qeltest::assimpModelsDir() + "/WRL/Wuson.wrl"}};
}

// The distances from the vertices of `mesh` to the triangles of `surface`, in increasing order,
// leaving out the vertices within `margin` of one of the `openings` (where an open model's merge
// rounds off).
std::vector<double> distancesToSurface(qelMesh& mesh, qelMesh& surface,
                                       const std::vector<Vector3<float>>& openings, double margin)
{
    std::vector<double> distances;
    vtkSmartPointer<vtkPolyData> data;
    if (!qelMeshVtkUtil::toVTK(&surface, data))
        return distances;
    auto locator = vtkSmartPointer<vtkStaticCellLocator>::New();
    locator->SetDataSet(data);
    // The search structure is built once and then serves each vertex, which keeps the many
    // closest-point queries fast.
    locator->BuildLocator();
    for (const Vector3<float>& v : mesh.getVertexData()->vertices) {
        // Each vertex is compared with each opening, which stays cheap as long as the openings are
        // few.
        if (std::any_of(openings.begin(), openings.end(),
                        [&](const Vector3<float>& o) { return (o - v).length() < margin; }))
            continue;
        const double p[3] = {v.x, v.y, v.z};
        double closest[3], dist2 = 0.0;
        vtkIdType cell = -1;
        int subId = 0;
        locator->FindClosestPoint(p, closest, cell, subId, dist2);
        // The locator gives squared distances, so the root is taken to compare them with a voxel.
        distances.push_back(std::sqrt(dist2));
    }
    // Sorted so that callers can read a percentile by its position and the largest value at the
    // end.
    std::sort(distances.begin(), distances.end());
    return distances;
}

// The vertices on edges that only one triangle uses.
std::vector<Vector3<float>> borderVertices(const qelMesh& mesh)
{
    std::map<std::pair<unsigned, unsigned>, int> uses;
    for (const auto& t : mesh.getFaceData()->triangles)
        for (int k = 0; k < 3; ++k)
            ++uses[{std::min(t[k], t[(k + 1) % 3]), std::max(t[k], t[(k + 1) % 3])}];
    std::vector<Vector3<float>> border;
    // Each border edge gives its lower-numbered end, so the list is as long as the count from
    // borderEdges(). A loop of vertices 3, 5 and 9 gives 3, 3 and 5.
    for (const auto& [edge, count] : uses)
        if (count == 1)
            border.push_back(mesh.getVertexData()->vertices[edge.first]);
    return border;
}

double largestSideOf(const qelMesh& mesh)
{
    // Relies on the stored bounding box, so that has to be recomputed after the vertices change. A
    // box of 0.92 x 3.24 x 1.52 gives 3.24.
    const Vector3<float> size = mesh.getBBox()->getMaxPoint() - mesh.getBBox()->getMinPoint();
    return std::max({size.x, size.y, size.z});
}

// Adds real model files and true keyboard input to the fixture above. A file brings its own scale,
// which shows whether the dialogs' defaults and decimals suit models far smaller than one unit.
class qelMainWindowMeshScaleTest : public qelMainWindowMeshCommandsTest
{
protected:
    // The model opened through the main window's open road, selected.
    qelMesh* open(const std::string& path)
    {
        // A missing file gives a null pointer, and so does a failed load, so callers have to check
        // the result before using it.
        if (!qeltest::requireFile(path))
            return nullptr;
        const std::size_t before = meshes->getSize();
        window->openModelFile(path);
        // The list must have grown by exactly one; only then is its last mesh the one just opened.
        if (meshes->getSize() != before + 1)
            return nullptr;
        qelMesh* mesh = meshes->getLast();
        mesh->setPicked(true);
        return mesh;
    }

    // Types the text into the field as a user would: everything in it selected, then the keys.
    static void typeInto(QAbstractSpinBox* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        // Keys pass through the field's own validation, unlike setValue(). Digits beyond its
        // decimals are refused, so a field too coarse for the model shows up as a wrong value.
        QTest::keyClicks(field, text);
    }

    static QPushButton* buttonOf(QWidget* dialog, const QString& text)
    {
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        // Reports the missing button itself. The null result is left for the caller to deal with.
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
};

}  // namespace

TEST_F(qelMainWindowMeshScaleTest, closeHolesShowsAndTakesTheTypedSizeAtTheModelsScale)
{
    const struct
    {
        RealModel model;
        const char* typed;
        double size;
        // The least number of decimals the field must show for each model; the smaller bunny needs
        // one more than Wuson.
        int minimumDecimals;
    } cases[] = {{realModels()[0], "0.05", 0.05, 4}, {realModels()[1], "0.35", 0.35, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.name);
        // Empties the view through the window's own remove command, so the sizes offered depend on
        // this case's model alone. Pointers from the round before are invalid from here on.
        meshes->setPickedFlag(true);
        window->p_statusbar_clear_btn_cb();
        qelMesh* mesh = open(c.model.path);
        ASSERT_NE(mesh, nullptr);
        const int borderBefore = borderEdges(*mesh);
        const std::size_t facesBefore = mesh->nbFaces();

        QString shownDefault;
        // No size is negative, so -1 would show that the field was never read.
        double taken = -1.0;
        int decimals = 0;
        auto answered = apptest::onModal([&](QWidget* dialog) {
            auto* field = dialog->findChild<QDoubleSpinBox*>();
            ASSERT_NE(field, nullptr);
            shownDefault = field->text();
            decimals = field->decimals();
            typeInto(field, c.typed);
            taken = field->value();
            // Return both finishes the input and accepts the dialog, as it does for a user.
            QTest::keyClick(field, Qt::Key_Return);
        });
        window->p_repair_action_cb();
        ASSERT_TRUE(*answered);
        // The default, a hundredth of the diagonal, reads as a number, not as 0.0.
        EXPECT_GT(shownDefault.toDouble(), 0.0) << shownDefault.toStdString();
        EXPECT_GE(decimals, c.minimumDecimals);
        // The typed size must arrive without rounding: with a single decimal, 0.05 could not be
        // entered.
        EXPECT_DOUBLE_EQ(taken, c.size);
        const int borderAfter = borderEdges(*mesh);
        // What to expect depends on the model. One with open edges must lose some and gain faces;
        // one without any must report that no hole was found.
        if (borderBefore > 0) {
            EXPECT_LT(borderAfter, borderBefore);
            EXPECT_GT(mesh->nbFaces(), facesBefore);
            // The reported number has to equal the real growth in faces.
            EXPECT_TRUE(statusMatches(
                QString(R"(Hole Filling done! Added faces: %1)").arg(mesh->nbFaces() - facesBefore)))
                << statusText().toStdString();
        } else {
            EXPECT_TRUE(
                statusMatches(R"(Hole Filling done! Added faces: 0 \(no hole up to the size .+ was found\))"))
                << statusText().toStdString();
        }
    }
}

TEST_F(qelMainWindowMeshScaleTest, theBunnysHolesCloseAtATenthOfAUnit)
{
    qelMesh* bunny = open(realModels()[0].path);
    ASSERT_NE(bunny, nullptr);
    const int borderBefore = borderEdges(*bunny);
    // Without open edges at the start there would be nothing to close.
    ASSERT_GT(borderBefore, 0);
    auto answered = apptest::onModal([&](QWidget* dialog) {
        auto* field = dialog->findChild<QDoubleSpinBox*>();
        ASSERT_NE(field, nullptr);
        // Two thirds of the bunny's width of 0.15, so large enough for its holes. The size is
        // typed to go through the field's decimals.
        typeInto(field, "0.1");
        QTest::keyClick(field, Qt::Key_Return);
    });
    window->p_repair_action_cb();
    ASSERT_TRUE(*answered);
    // Four of the five holes close whole; the fifth, a loop that touches itself, only in part.
    EXPECT_LT(borderEdges(*bunny), borderBefore / 4);
    EXPECT_TRUE(statusMatches(R"(Hole Filling done! Added faces: [1-9]\d*)")) << statusText().toStdString();
}

TEST_F(qelMainWindowMeshScaleTest, mergingTwoCopiesAtTheOfferedSizeGivesOneClosedSurfaceWithinAVoxel)
{
    // The bunny as it comes (0.15 units across) and grown to Wuson's size (about 2 units); Wuson
    // itself is open (its eyes and mouth), so its merge cannot be compared with it.
    for (const float scale : {1.0f, 15.0f}) {
        SCOPED_TRACE(scale);
        meshes->setPickedFlag(true);
        window->p_statusbar_clear_btn_cb();
        std::vector<qelMesh*> copies;
        // The file is opened twice instead of copied, so both shells are complete, separate meshes
        // lying in the same place.
        for (int i = 0; i < 2; ++i) {
            qelMesh* copy = open(realModels()[0].path);
            ASSERT_NE(copy, nullptr);
            // A closed model: the bunny's holes are closed first.
            ASSERT_TRUE(qelMeshVtkUtil::meshFillHolesFilter(copy, largestSideOf(*copy)));
            for (Vector3<float>& v : copy->getVertexData()->vertices)
                v = v * scale;
            // The vertices were scaled in place, so the box and normals still describe the old
            // size. The expected voxel size below is read from this box.
            copy->computeBoundingBox();
            copy->computeFacesNormals(true);
            copy->computeVerticesNormals(true);
            copies.push_back(copy);
        }
        // The filled holes' triangles turned as their surroundings, as Close Holes leaves them.
        qelMeshFunctions::fixFaceWindingUsingVertexAndFaceNormals(meshes, 5);
        // The size the dialog should offer: a hundredth of the longest side, about 0.0015 for the
        // bunny as it comes and fifteen times that when grown.
        const double voxel = largestSideOf(*copies[0]) / 100.0;

        QString note;
        double shownVoxel = 0.0;
        auto answered = apptest::onModal([&](QWidget* dialog) {
            QPushButton* fit = buttonOf(dialog, "Fit to Shells");
            ASSERT_NE(fit, nullptr);
            // Pressed before reading, because the fields hold other values until the sizes are
            // fitted to the shells.
            QTest::mouseClick(fit, Qt::LeftButton);
            shownVoxel = apptest::rowInput<QDoubleSpinBox>(dialog, "Voxel Ratio:")->value();
            note = dialog->findChild<QLabel*>("note")->text();
            QTest::mouseClick(buttonOf(dialog, "Ok"), Qt::LeftButton);
        });
        window->p_compare_action_cb();
        ASSERT_TRUE(*answered);
        // Five percent covers the rounding to the field's decimals.
        EXPECT_NEAR(shownVoxel, voxel, 0.05 * voxel);
        // A hundred voxels along the longest side mean about a hundred samples there, so 90 to 109
        // are accepted.
        EXPECT_TRUE(note.contains(QRegularExpression(R"(a grid of (9\d|10\d) x \d+ x \d+ samples)")))
            << note.toStdString();
        ASSERT_TRUE(statusMatches(R"(Volumetric mesh merging done! \(\d+\.\d{3} sec\))"))
            << statusText().toStdString();
        qelMesh* merged = meshes->getLast();
        ASSERT_EQ(meshes->getSize(), 3u);
        // No edge with a single triangle: the merged surface is closed.
        EXPECT_EQ(borderEdges(*merged), 0);
        // Within a voxel but around the one hole the filling leaves open (a loop that touches
        // itself), where the merged surface closes over it.
        const std::vector<Vector3<float>> openings = borderVertices(*copies[0]);
        EXPECT_LE(openings.size(), 20u);
        // The sampled distance rounds the thin ears off by up to a voxel and a half.
        for (const auto& [from, to] : {std::pair{merged, copies[0]}, std::pair{copies[0], merged}}) {
            const std::vector<double> distances = distancesToSurface(*from, *to, openings, 5 * voxel);
            // Guards the reads below, which need a filled list, and makes the percentile
            // meaningful.
            ASSERT_GT(distances.size(), 1000u);
            // In the sorted list this is the 99th percentile: entry 1980 of 2000. One vertex in a
            // hundred may lie farther off, up to the two voxels allowed next.
            EXPECT_LE(distances[distances.size() * 99 / 100], voxel);
            EXPECT_LE(distances.back(), 2 * voxel);
        }
    }
}

TEST_F(qelMainWindowMeshScaleTest, aGridTooCoarseForTheShellsIsExplainedAndAFittingSizeOffered)
{
    // Wuson at the default voxel size of 0.4: 2 x 8 x 4 samples.
    qelMesh* first = open(realModels()[1].path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(open(realModels()[1].path), nullptr);
    const struct
    {
        int answer;
        const char* status;
        std::size_t meshesAfter;
    } cases[] = {
        {QMessageBox::Cancel, "", 2},
        {QMessageBox::Yes, R"(Volumetric mesh merging done! \(\d+\.\d{3} sec\))", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Blanks the status so that a text from before can't satisfy the check.
        window->showStatusMessage(QString(), 0);
        QString question;
        std::shared_ptr<bool> asked;
        // The question comes once the parameters were accepted.
        auto answered = apptest::onModal([&](QWidget* dialog) {
            QTest::mouseClick(buttonOf(dialog, "Ok"), Qt::LeftButton);
            asked = apptest::answerMessageBox(c.answer, nullptr, &question);
        });
        window->p_compare_action_cb();
        EXPECT_TRUE(*answered);
        // The pointer stays null if the parameter dialog never came, so it is tested before the
        // flag is read.
        ASSERT_TRUE(asked && *asked);
        // The default voxel size of 0.4 gives 0.92 / 0.4 = 2.3, 3.24 / 0.4 = 8.1 and 1.52 / 0.4 =
        // 3.8, hence 2 x 8 x 4 samples.
        EXPECT_TRUE(question.startsWith("The voxel size 0.4 makes a grid of 2 x 8 x 4 samples for shells of "
                                        "0.92 x 3.24 x 1.52 units: too coarse"))
            << question.toStdString();
        // The size offered instead is a hundredth of the longest side in three significant digits,
        // 3.24 / 100 or about 0.0324.
        EXPECT_TRUE(
            question.contains(QString("voxel size of %1").arg(largestSideOf(*first) / 100.0, 0, 'g', 3)))
            << question.toStdString();
        EXPECT_EQ(meshes->getSize(), c.meshesAfter);
        if (*c.status)
            EXPECT_TRUE(statusMatches(c.status)) << statusText().toStdString();
    }
    // A grid of 2 x 8 x 4 couldn't hold this many faces, so the merge really ran with the finer
    // size.
    EXPECT_GT(meshes->getLast()->nbFaces(), 1000u);
}

TEST_F(qelMainWindowMeshScaleTest, aMergeThatMakesNothingOrCannotStartSaysWhy)
{
    qelMesh* bunny = open(realModels()[0].path);
    ASSERT_NE(bunny, nullptr);
    // One shell alone: nothing to merge.
    auto answered = answerParameters("Volumetric Mesh Merger", {});
    // The dialog still opens with one shell; the refusal comes once it has been accepted.
    window->p_compare_action_cb();
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(statusMatches("Couldn't merge: select at least two shells to merge."));

    ASSERT_NE(open(realModels()[0].path), nullptr);
    const struct
    {
        double voxel, distance;
        const char* status;
    } cases[] = {
        // A distance band thinner than the gap between the grid points and the surface: no surface.
        // The fields show four decimals at the bunny's scale.
        {0.003, 0.0001,
         R"(Merging made no surface: raise Max Distance \(0.0001\) to a few voxels \(0.003\)\.)"},
        {0.0001, 0.01, R"(Couldn't merge: voxel size 0.0001 makes over 134217728 samples\. Try 0.00156\.)"},
        {0.0, 0.01, R"(Couldn't merge: voxel size 0 makes no grid\. Try 0.00156\.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        window->showStatusMessage(QString(), 0);
        answered = answerParameters("Volumetric Mesh Merger",
                                    {{"Voxel Ratio:", c.voxel}, {"Max Distance:", c.distance}});
        window->p_compare_action_cb();
        EXPECT_TRUE(*answered);
        EXPECT_TRUE(statusMatches(c.status)) << statusText().toStdString();
        // No failed merge may leave an empty mesh behind. The two shells also remain for the next
        // case.
        EXPECT_EQ(meshes->getSize(), 2u);
    }
}

TEST_F(qelMainWindowMeshScaleTest, fineRegistrationAtTheOfferedRadiusBringsASlightlyMovedBunnyBack)
{
    qelMesh* target = open(realModels()[0].path);
    ASSERT_NE(target, nullptr);
    const float side = float(largestSideOf(*target));
    qelMesh* source =
        addMovedCopy(*target, 2.0f, Vector3<float>(0.01f * side, -0.008f * side, 0.006f * side));
    source->setPicked(true);
    const double before = largestDistance(*source, *target);

    double radius = 0.0;
    auto answered = apptest::onModal([&](QWidget* dialog) {
        QTest::mouseClick(buttonOf(dialog, "Fit to Shells"), Qt::LeftButton);
        radius = apptest::rowInput<QDoubleSpinBox>(dialog, "Overlap Radius:")->value();
        QTest::mouseClick(buttonOf(dialog, "Ok"), Qt::LeftButton);
    });
    window->p_align_action_cb();
    ASSERT_TRUE(*answered);
    // The fitted radius is a twentieth of the longest side, just under 0.008 for the bunny.
    EXPECT_NEAR(radius, side / 20.0, 0.001);
    EXPECT_TRUE(statusMatches(R"(Registration done! \(\d+\.\d{3} sec\))")) << statusText().toStdString();
    // The remaining distance must be below a tenth of the first, a stricter demand than in the
    // test with the wavy patch.
    EXPECT_LT(largestDistance(*source, *target), 0.1 * before);
}

TEST_F(qelMainWindowMeshScaleTest, aFineRegistrationNeverLeavesTheShellsFartherApartThanBefore)
{
    // Two bunnies, one moved by half its size, registered with the one-unit radius, larger than
    // the whole bunny, that pairs points with far-away surface. Whatever the pairs do, the
    // command either keeps a fit no worse than before or leaves both shells where they were.
    qelMesh* target = open(realModels()[0].path);
    ASSERT_NE(target, nullptr);
    const float side = float(largestSideOf(*target));
    qelMesh* source = addMovedCopy(*target, 0.0f, Vector3<float>(0.5f * side, 0.0f, 0.0f));
    source->setPicked(true);
    const auto sourceVertices = source->getVertexData()->vertices;
    const auto targetVertices = target->getVertexData()->vertices;
    // Measures to the surface and not from vertex to vertex, in line with the median distance that
    // the command's own message speaks of.
    const double before = qelMeshVtkUtil::medianSurfaceDistance(source, {target});
    ASSERT_GT(before, 0.0);

    auto answered =
        answerParameters("Fine Registration", {{"Global Iterations:", 1}, {"Fine Iterations:", 12}});
    window->p_align_action_cb();
    EXPECT_TRUE(*answered);
    // Both endings are allowed, as either may come of such pairs. What follows depends on which
    // one was reported.
    ASSERT_TRUE(statusMatches(
        R"(Registration done! \(\d+\.\d{3} sec\)|Fine Registration made the fit worse \(median )"
        R"(distance .+ to .+\): the shells stay where they were\..*)"))
        << statusText().toStdString();
    // The target stays put in either case; only the source may move.
    EXPECT_EQ(target->getVertexData()->vertices, targetVertices);
    if (statusText().startsWith("Registration done!"))
        EXPECT_LE(qelMeshVtkUtil::medianSurfaceDistance(source, {target}), before);
    else
        EXPECT_EQ(source->getVertexData()->vertices, sourceVertices);
}

TEST_F(qelMainWindowMeshScaleTest, cancelStopsTheWorkWithinABound)
{
    qelMesh* target = open(realModels()[0].path);
    ASSERT_NE(target, nullptr);
    const float side = float(largestSideOf(*target));
    qelMesh* source = addMovedCopy(*target, 1.0f, Vector3<float>(0.02f * side, 0.0f, 0.0f));
    source->setPicked(true);
    const struct
    {
        const char* command;
        // Settings that make the work last far longer than the second before the cancel. The rows
        // left out keep their offered values.
        std::map<QString, double> rows;
        void (qelMainWindow::*slot)();
    } cases[] = {
        // A fine grid with a wide distance band: minutes of sampling.
        {"Volumetric Mesh Merger",
         {{"Voxel Ratio:", 0.0006}, {"Max Distance:", 0.05}},
         &qelMainWindow::p_compare_action_cb},
        // A radius beyond the model and thousands of fits: minutes of work.
        {"Fine Registration", {{"Fine Iterations:", 100000}}, &qelMainWindow::p_align_action_cb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Taken anew for each command, though a cancelled one should have changed nothing.
        const auto sourceVertices = source->getVertexData()->vertices;
        const std::size_t meshesBefore = meshes->getSize();
        auto answered = answerParameters(c.command, c.rows);
        auto cancelled =
            apptest::onWidget([this]() -> QWidget* { return window->getBusyRunner()->getBusyDialog(); },
                              [](QWidget* widget) {
                                  // Well into the work before the user gives up and presses Cancel.
                                  QTest::qWait(1000);
                                  // Presses the button itself, so the test also covers its
                                  // connection to the running work.
                                  for (auto* button : widget->findChildren<QPushButton*>())
                                      if (button->text() == "Cancel")
                                          QTest::mouseClick(button, Qt::LeftButton);
                              });
        (window.get()->*c.slot)();
        EXPECT_TRUE(*answered);
        ASSERT_TRUE(*cancelled);
        // The work done after the cancel, as the process's processor time while the GUI thread waits:
        // a busy machine stretches the wait but not the work (tens of milliseconds on an idle machine,
        // where the whole command takes minutes).
        const std::clock_t stopping = std::clock();
        // Blocks until the worker has noticed the cancel and ended. If it ran on to the end of its
        // work, the processor time would pass the limit by far.
        window->getBusyRunner()->waitForWorkers();
        EXPECT_LT(double(std::clock() - stopping) / CLOCKS_PER_SEC, 3.0);
        EXPECT_EQ(source->getVertexData()->vertices, sourceVertices);
        EXPECT_EQ(meshes->getSize(), meshesBefore);
        EXPECT_TRUE(statusMatches(".* cancelled\\.")) << statusText().toStdString();
    }
}

TEST_F(qelMainWindowMeshScaleTest, smoothTranslateAndRemoveSayWhatTheyDid)
{
    qelMesh* bunny = open(realModels()[0].path);
    ASSERT_NE(bunny, nullptr);
    const struct
    {
        void (qelMainWindow::*slot)();
        bool selected;
        const char* status;
    } cases[] = {
        {&qelMainWindow::p_smooth_action_cb, false, "Couldn't smooth: no shell is selected."},
        {&qelMainWindow::p_smooth_action_cb, true, "Smoothing done! 1 shell smoothed once."},
        {&qelMainWindow::mesh_translate_centroid_cb, false, "Nothing moved: no selected shell has vertices."},
        {&qelMainWindow::mesh_translate_centroid_cb, true, "Moved the centroid of 1 shell to the origin."},
        {&qelMainWindow::p_statusbar_clear_btn_cb, false, "Nothing removed: no shell is selected."},
        {&qelMainWindow::p_statusbar_clear_btn_cb, true, "Removed 1 shell."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        window->showStatusMessage(QString(), 0);
        // Sets the selection for this case on the one mesh in the view.
        if (meshes->getSize() > 0)
            meshes->setPickedFlag(c.selected);
        const auto vertices = bunny->getVertexData()->vertices;
        (window.get()->*c.slot)();
        EXPECT_TRUE(statusMatches(c.status)) << statusText().toStdString();
        // The removal is left out because the mesh no longer exists after it, and reading its
        // vertices would touch freed memory.
        if (c.selected && c.slot != &qelMainWindow::p_statusbar_clear_btn_cb)
            EXPECT_NE(bunny->getVertexData()->vertices, vertices);
    }
    EXPECT_EQ(meshes->getSize(), 0u);
}

TEST_F(qelMainWindowMeshScaleTest, theLengthFieldsShowAndTakeWhatTheModelsScaleNeeds)
{
    const struct
    {
        const char* model;
        std::string path;
        int decimals;
        const char* typed;
        // The typed values use all the decimals each model needs: 0.0005 needs four, 0.035 three.
        // A field with fewer would refuse the last digit.
        double value;
    } models[] = {{"bunny", realModels()[0].path, 4, "0.0005", 0.0005},
                  {"Wuson", realModels()[1].path, 3, "0.035", 0.035}};
    const struct
    {
        const char* title;
        const char* row;
        void (qelMainWindow::*slot)();
    } fields[] = {
        {"Fine Registration", "Overlap Radius:", &qelMainWindow::p_align_action_cb},
        {"Volumetric Mesh Merger", "Voxel Ratio:", &qelMainWindow::p_compare_action_cb},
        {"Volumetric Mesh Merger", "Max Distance:", &qelMainWindow::p_compare_action_cb},
        {"Generate Mesh - Delaunay2D", "Alpha:", &qelMainWindow::p_tomesh_action_cb},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.model);
        meshes->setPickedFlag(true);
        window->p_statusbar_clear_btn_cb();
        ASSERT_NE(open(m.path), nullptr);
        // Opened twice because Fine Registration refuses to start with fewer than two shells.
        ASSERT_NE(open(m.path), nullptr);
        const std::size_t meshesBefore = meshes->getSize();
        for (const auto& f : fields) {
            SCOPED_TRACE(f.row);
            int decimals = 0;
            double taken = -1.0;
            auto answered = apptest::onModal([&](QWidget* dialog) {
                EXPECT_EQ(dialog->windowTitle(), f.title);
                auto* field = apptest::rowInput<QDoubleSpinBox>(dialog, f.row);
                // If the row is missing, the dialog is still cancelled below, so the slot returns
                // and the checks after it report the failure.
                if (field) {
                    decimals = field->decimals();
                    typeInto(field, m.typed);
                    taken = field->value();
                }
                // Cancelled after reading, so no command runs and the same two shells serve all
                // four fields.
                QTest::mouseClick(buttonOf(dialog, "Cancel"), Qt::LeftButton);
            });
            (window.get()->*f.slot)();
            ASSERT_TRUE(*answered);
            EXPECT_GE(decimals, m.decimals);
            // Exact to the last typed digit, which also fails if the field was never reached and
            // the value stayed at -1.
            EXPECT_DOUBLE_EQ(taken, m.value);
            EXPECT_EQ(meshes->getSize(), meshesBefore);
        }
    }
}
