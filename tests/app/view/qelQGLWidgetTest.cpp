/*
 * Runs the 3D view in a shown window with a live GL context and checks it from outside: mouse,
 * wheel and key events go in, and results are read from grabbed pixels, the trackball, the camera,
 * the override cursor or the stored settings. The fixture puts the view inside a parent that
 * records the keys passed on to it, and waits for GL to be initialised before a test body runs.
 * The settings live in one group, removed before and after each test so that no state carries
 * over. Tests that need geometry make the view's context current, build a mesh with its buffers
 * and add it to the view's document.
 */
#include "qelQGLWidget.h"

#include "AppTestSupport.h"
#include "support/MeshFixtures.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/GLModes.h"
#include "qel/render/qelAnimation.h"
#include "qel/render/qelGLCamera.h"
#include "qel/render/qelTrackball.h"
#include "qel/widgets/qelRectWidget.h"
#include "qel/widgets/qelWinBackgroundWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace QVD;

namespace {

using V = Vector3<float>;

// Holds the view and records the keys that reach it from the view.
class KeyRecorder : public QWidget
{
public:
    std::vector<int> keys;

protected:
    // Qt offers a key event to the parent when the focused widget ignores it, so an entry here
    // means the view did not accept that key. The base class is not called, so the event stays
    // accepted and goes no further.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// The application must have its organization and application names set. QSettings cannot be
// copied; returning it by value relies on the copy elision that C++17 guarantees.
QSettings appSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// Three channels of a grabbed frame; pixel (x, y) counted from the top left.
std::array<int, 3> rgb(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue()};
}

::testing::AssertionResult near(const std::array<int, 3>& actual, const std::array<int, 3>& expected,
                                int tolerance)
{
    // The tolerance holds per channel and is not a distance: with 4, (12, 0, 242) accepts (16, 4,
    // 238) but not (17, 0, 242). The result prints both colours when an EXPECT_TRUE fails and also
    // serves as a plain condition.
    for (int k = 0; k < 3; ++k) {
        if (std::abs(actual[k] - expected[k]) > tolerance)
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") is not within " << tolerance << " of (" << expected[0]
                                                 << ", " << expected[1] << ", " << expected[2] << ")";
    }
    return ::testing::AssertionSuccess();
}

class qelQGLWidgetTest : public ::testing::Test
{
protected:
    static constexpr const char* group = "ViewUnderTest";

    void SetUp() override
    {
        // A run that was cut short never reached TearDown(), so leftovers are removed here as
        // well.
        appSettings().remove(group);
        host = std::make_unique<KeyRecorder>();
        view = new qelQGLWidget(0, "3D-View");
        // The object name is the settings group the view reads from, so it has to be set before
        // readSettings().
        view->setObjectName(group);
        view->readSettings();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        host->resize(320, 240);
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs against
        // a view that never appeared.
        ASSERT_TRUE(apptest::showActive(host.get()));
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isGLInitialized(); }, 5000));
    }

    void TearDown() override
    {
        // The view writes its settings when it is destroyed, so it must go before the group is
        // removed; the other way round would leave the group behind.
        host.reset();
        appSettings().remove(group);
    }

    qelTrackball& trackball() { return *view->getTrackball(); }

    // A square facing the viewer, large enough to fill the view from 10 units away.
    void addSquare(float half)
    {
        // Creating the buffers needs the view's GL context, which is not necessarily current in a
        // test body.
        view->makeCurrent();
        auto* mesh = new qelMesh(1, "square");
        mesh->getVertexData()->vertices = {V(-half, -half, 0), V(half, -half, 0), V(half, half, 0),
                                           V(-half, half, 0)};
        // Both triangles share the diagonal from corner 0 to corner 2 and run counter-clockwise
        // seen from positive z, so their normals face the viewer.
        mesh->getFaceData()->triangles = {{0u, 1u, 2u}, {2u, 3u, 0u}};
        mesh->computeBoundingBox();
        mesh->computeFacesNormals(true);
        mesh->computeVerticesNormals(true);
        mesh->setAttributesEnabled(true);
        // Comes after the normals, so that they exist when the buffers are made.
        mesh->createBuffers();
        view->getMainDoc()->getMeshes()->add(mesh);
        trackball().setOrigin(0, 0, -10);
    }

    // Owns the view too: adding it to the host's layout makes the host its parent. Once host is
    // reset, view dangles and must not be used.
    std::unique_ptr<KeyRecorder> host;
    qelQGLWidget* view = nullptr;
};

TEST_F(qelQGLWidgetTest, IsARendererToQtAndAskedForAFrameWithDepthAndStencil)
{
    EXPECT_STREQ(view->metaObject()->className(), "QVD::qelQGLWidget");
    // qt_metacast() returns an untyped pointer. With several base classes the renderer part may
    // lie at another address than the widget, so the expected value is cast to the renderer first.
    EXPECT_EQ(view->qt_metacast("qelGLRenderer"), static_cast<void*>(static_cast<qelGLRenderer*>(view)));
    EXPECT_EQ(view->sizeHint(), QSize(100, 100));
    EXPECT_EQ(view->minimumSizeHint(), QSize(100, 100));
    EXPECT_EQ(view->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(view->format().depth());
    EXPECT_TRUE(view->format().stencil());
    EXPECT_GE(view->format().depthBufferSize(), 16);
    EXPECT_EQ(view->getWidth(), view->width());
    EXPECT_EQ(view->getHeight(), view->height());
}

TEST_F(qelQGLWidgetTest, ShowsTheRadialBackgroundTheBorderAndTheCornerAxes)
{
    const QImage frame = view->grabFrameBuffer();
    const int w = frame.width(), h = frame.height();
    // The pixel offsets below count on a frame as wide as the window, so a grab at another scale
    // stops the test here.
    ASSERT_EQ(w, 320);
    // Default colours: the inner (204) at the centre, fading towards the outer (43) at radius 2
    // (the window's edge lies at radius 1). The tiny origin axes sit on the centre itself.
    for (const double radius : {0.1, 0.5}) {
        // Radius 0.1 gives 204 - 161 * 0.05, rounded to 196; radius 0.5 gives 204 - 161 * 0.25,
        // rounded to 164. The sampled columns are then 176 and 240. Radii are fractions of half
        // the width across and of half the height upwards.
        const int grey = int(std::lround(204 + (43 - 204) * radius / 2));
        EXPECT_TRUE(near(rgb(frame, int(w / 2 * (1 + radius)), h / 2), {grey, grey, grey}, 4)) << radius;
        EXPECT_TRUE(near(rgb(frame, w / 2, int(h / 2 * (1 - radius))), {grey, grey, grey}, 4)) << radius;
    }
    // The translucent white border lightens the outermost pixels.
    const auto edge = rgb(frame, 0, h / 2);
    // Without the border the edge would be the darker of the two: about 124 at radius 1 against
    // about 130 here, 12 pixels in at radius 0.925. Only the border can turn that round by more
    // than 20.
    const auto inside = rgb(frame, 12, h / 2);
    EXPECT_GT(edge[0], inside[0] + 20);
    // The corner axes start 40 pixels from the lower-left corner: X red to the right, Y green up.
    const auto x = rgb(frame, 58, h - 1 - 40);
    // Both samples lie 18 pixels along an axis from its start, 58 being 40 + 18. Rows count from
    // the top, hence the subtraction from h - 1.
    const auto y = rgb(frame, 40, h - 1 - 58);
    EXPECT_GT(x[0], x[1] + 40) << "red X axis";
    EXPECT_GT(x[0], x[2] + 40) << "red X axis";
    EXPECT_GT(y[1], y[0] + 40) << "green Y axis";
    EXPECT_GT(y[1], y[2] + 40) << "green Y axis";
}

TEST_F(qelQGLWidgetTest, BackgroundColoursRoundTripThroughTheSettingsTruncatingTo255)
{
    // The fixture's view stores its own colours on destruction. It has to go first, or it would
    // overwrite the values planted below.
    host.reset();
    {
        QSettings settings = appSettings();
        settings.beginGroup(group);
        settings.setValue("TopColor", QColor(255, 0, 0, 255));
        settings.setValue("BottomColor", QColor(0, 0, 255, 255));
    }
    auto reread = std::make_unique<qelQGLWidget>(0, "3D-View");
    reread->setObjectName(group);
    reread->readSettings();
    const float* top = reread->getBackgroundWidget()->getColor1();
    const float* bottom = reread->getBackgroundWidget()->getColor2();
    EXPECT_EQ((std::array<float, 4>{top[0], top[1], top[2], top[3]}), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ((std::array<float, 4>{bottom[0], bottom[1], bottom[2], bottom[3]}),
              (std::array<float, 4>{0, 0, 1, 1}));

    reread->resize(200, 200);
    ASSERT_TRUE(apptest::showAndWait(reread.get()));
    const QImage frame = reread->grabFrameBuffer();
    // Pixel 110 of 200 is at radius 0.1, which is 5 percent of the way from the inner to the outer
    // colour: red 0.05 * 255 = 12.75 and blue 0.95 * 255 = 242.25. BottomColor is therefore the
    // inner colour and TopColor the outer one.
    EXPECT_TRUE(near(rgb(frame, 110, 100), {12, 0, 242}, 4)) << "blue inside, red towards the edge";

    // Values chosen to tell truncating from rounding: 0.5 * 255 = 127.5 is stored as 127, 0.999 *
    // 255 = 254.7 as 254 and 0.25 * 255 = 63.75 as 63. Rounding would give 128, 255 and 64.
    reread->getBackgroundWidget()->setColor1(0.5f, 0.5f, 0.5f, 1.0f);
    reread->getBackgroundWidget()->setColor2(0.999f, 0.25f, 0.0f, 1.0f);
    // Destroying the view is what writes the colours back, so the settings are read only
    // afterwards.
    reread.reset();
    QSettings settings = appSettings();
    settings.beginGroup(group);
    EXPECT_EQ(settings.value("TopColor").value<QColor>(), QColor(127, 127, 127, 255));
    EXPECT_EQ(settings.value("BottomColor").value<QColor>(), QColor(254, 63, 0, 255));
    EXPECT_EQ(settings.value("BackgroundImage").toString(), QString());
}

TEST_F(qelQGLWidgetTest, AStoredValueThatIsNoColourGivesAnInvalidColour)
{
    host.reset();
    {
        QSettings settings = appSettings();
        settings.beginGroup(group);
        settings.setValue("TopColor", QString("not a colour"));
    }
    qelQGLWidget reread(0, "3D-View");
    reread.setObjectName(group);
    reread.readSettings();
    // A string that names no colour converts to an invalid QColor, which is also what the default
    // constructor makes. Comparing with it avoids writing down its red value here.
    const QColor invalid;
    EXPECT_FLOAT_EQ(reread.getBackgroundWidget()->getColor1()[0], float(invalid.redF()));
    // The bad entry affects its own colour only; the other one still comes back as the default of
    // 204.
    EXPECT_FLOAT_EQ(reread.getBackgroundWidget()->getColor2()[0], 204.0f / 255.0f);
}

TEST_F(qelQGLWidgetTest, ALeftDragTurnsTheViewWithAClosedHandThatGoesOnRelease)
{
    // Copied into a vector, since the pointer alone would show the later matrix in both readings.
    const std::vector<float> before(trackball().getTrackBallMatrix(), trackball().getTrackBallMatrix() + 16);
    apptest::press(view, Qt::LeftButton, QPoint(100, 120));
    apptest::move(view, QPoint(140, 120));
    apptest::move(view, QPoint(180, 130));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(view->getMousePositionX(), 180);
    EXPECT_EQ(view->getMousePositionY(), 130);
    apptest::release(view, Qt::LeftButton, QPoint(180, 130));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Draws a frame before the matrix is read, so that a turn applied during drawing is counted as
    // well.
    view->grabFrameBuffer();
    const std::vector<float> after(trackball().getTrackBallMatrix(), trackball().getTrackBallMatrix() + 16);
    EXPECT_NE(before, after);
}

TEST_F(qelQGLWidgetTest, RightAndMiddlePressesShowTheZoomAndPanCursors)
{
    struct Case
    {
        Qt::MouseButton button;
        Qt::CursorShape shape;
    };
    for (const Case& c :
         {Case{Qt::RightButton, Qt::SizeVerCursor}, Case{Qt::MiddleButton, Qt::SizeAllCursor}}) {
        apptest::press(view, c.button, QPoint(100, 100));
        ASSERT_NE(QApplication::overrideCursor(), nullptr) << c.button;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), c.shape) << c.button;
        apptest::release(view, c.button, QPoint(100, 100));
        // Override cursors form a stack shared by the whole application. One left behind here
        // would still be on it in the next case and in later tests.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.button;
    }
}

TEST_F(qelQGLWidgetTest, AMoveWithNoButtonDownChangesNothing)
{
    // Marker values that differ from the position of the move below, so a stored position would
    // show.
    view->setMousePostion(7, 9);
    apptest::move(view, QPoint(150, 100));
    EXPECT_EQ(view->getMousePositionX(), 7);
    EXPECT_EQ(view->getMousePositionY(), 9);
}

TEST_F(qelQGLWidgetTest, EachWheelEventIsOneStepWhateverItsSizeAndZeroGoesBack)
{
    const auto stepBy = [&](int delta) {
        // Each step starts from the same depth, so the steps can be compared even if their size
        // depends on the distance. Adding 50 to the new z leaves just the change.
        trackball().setOriginZ(-50);
        QWheelEvent event(QPointF(50, 50), view->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
        return trackball().getOrigin()[2] + 50;
    };
    const float forward = stepBy(120);
    EXPECT_GT(forward, 0);
    EXPECT_FLOAT_EQ(stepBy(1), forward);
    EXPECT_FLOAT_EQ(stepBy(360), forward);
    EXPECT_FLOAT_EQ(stepBy(-120), -forward);
    // Only a delta above zero goes forward, so zero falls in with the negative ones.
    EXPECT_FLOAT_EQ(stepBy(0), -forward);
}

TEST_F(qelQGLWidgetTest, KeysMoveTheCameraAsTabledWhateverTheModifiers)
{
    qelGLCamera& camera = *view->getCamera();
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Expected direction of the eye's move from the viewing direction d and up u.
        V (*direction)(const V& d, const V& u);
    };
    const Case cases[] = {
        {Qt::Key_W, Qt::NoModifier, [](const V& d, const V&) { return d; }},
        {Qt::Key_W, Qt::ShiftModifier, [](const V& d, const V&) { return d; }},
        {Qt::Key_S, Qt::NoModifier, [](const V& d, const V&) { return -d; }},
        // A moves right, D left.
        {Qt::Key_A, Qt::NoModifier, [](const V& d, const V& u) { return d.cross(u); }},
        {Qt::Key_D, Qt::NoModifier, [](const V& d, const V& u) { return u.cross(d); }},
    };
    for (const Case& c : cases) {
        // The previous key has moved the camera, so every case starts again from the same pose.
        camera.setPosition(V(0, 0, 10));
        camera.setCenter(V(0, 0, 0));
        camera.setUp(V(0, 1, 0));
        V d = camera.getCenter() - camera.getPosition();
        d.normalize();
        // In this pose d is (0, 0, -1) and up is (0, 1, 0), so the row for A expects d x u = (1,
        // 0, 0) and the row for D its opposite.
        V expected = c.direction(d, camera.getUp());
        QTest::keyClick(view, c.key, c.modifiers);
        V moved = camera.getPosition() - V(0, 0, 10);
        // Fatal, because a zero move has no direction to normalize.
        ASSERT_GT(moved.length(), 0.0f) << c.key;
        moved.normalize();
        // The dot product of two unit vectors reaches 1 only when they point the same way. The
        // length of the step is left open.
        EXPECT_NEAR(moved.dot(expected), 1.0f, 1e-5f) << c.key;
    }
    // There is no reset before this, so X acts on the camera as the D row left it. Another row
    // after D could change the centre expected here.
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_EQ(camera.getCenter(), V(-1, 0, 0));
    // Only the Shift key itself, which the view does not handle, travels on.
    EXPECT_EQ(host->keys, std::vector<int>{Qt::Key_Shift});
}

TEST_F(qelQGLWidgetTest, EscapeStopsAtTheViewAndOtherKeysTravelOn)
{
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(host->keys.empty());
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(host->keys, std::vector<int>{Qt::Key_F5});
}

TEST_F(qelQGLWidgetTest, CtrlLeftStartsTheRubberBandUntilALeftReleaseWithCtrl)
{
    // Spin, zoom and pan are read together, because the view switches all three off while the band
    // is up and back on when it ends.
    const auto trackballEngaged = [&] {
        return std::array<bool, 3>{trackball().isSpinEnabled(), trackball().isZoomEnabled(),
                                   trackball().isPanEnabled()};
    };
    const auto noneEngaged = std::array<bool, 3>{false, false, false};
    apptest::press(view, Qt::LeftButton, QPoint(50, 50), Qt::ControlModifier);
    EXPECT_EQ(trackballEngaged(), noneEngaged);
    EXPECT_TRUE(view->getRubberbandWidget()->isEnabled());
    // Ctrl let go before the button: the band stays.
    apptest::release(view, Qt::LeftButton, QPoint(90, 80));
    EXPECT_TRUE(view->getRubberbandWidget()->isEnabled());
    EXPECT_EQ(trackballEngaged(), noneEngaged);

    // The first band is still up and the trackball still off here. Only the release that follows,
    // with Ctrl held, ends that state.
    apptest::press(view, Qt::LeftButton, QPoint(50, 50), Qt::ControlModifier);
    apptest::release(view, Qt::LeftButton, QPoint(90, 80), Qt::ControlModifier);
    EXPECT_FALSE(view->getRubberbandWidget()->isEnabled());
    EXPECT_EQ(trackballEngaged(), (std::array<bool, 3>{true, true, true}));
}

TEST_F(qelQGLWidgetTest, ADoubleClickOnASurfaceRecentresOnItAndElsewhereChangesNothing)
{
    const auto origin = [&] {
        const float* o = trackball().getOrigin();
        return std::array<float, 3>{o[0], o[1], o[2]};
    };
    // Nothing under the pointer.
    trackball().setOrigin(0, 0, -10);
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_EQ(origin(), (std::array<float, 3>{0, 0, -10}));

    // From 10 units away a half size of 20 reaches past the edges of the view, so each double
    // click below lands on the surface.
    addSquare(20);
    // The centre of the square is the world origin: nothing to re-centre on.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() / 2, view->height() / 2));
    EXPECT_EQ(origin(), (std::array<float, 3>{0, 0, -10}));

    // Right of and above the centre the surface point has x > 0, y > 0 and z 0.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier,
                       QPoint(view->width() / 2 + 60, view->height() / 2 - 40));
    const auto moved = origin();
    // The trackball origin moves against the point clicked: a point with positive x and y gives
    // negative x and y here.
    EXPECT_LT(moved[0], -0.5f);
    EXPECT_GT(moved[0], -10.0f);
    EXPECT_LT(moved[1], -0.3f);
    // The square faces the viewer, so distances on it are proportional to pixels: 60 across and 40
    // up must give a ratio of 1.5.
    EXPECT_NEAR(moved[0] / moved[1], 60.0f / 40.0f, 0.1f);
    // The depth is replaced too: z goes from -10 to -0.0001 and not to exactly zero.
    EXPECT_FLOAT_EQ(moved[2], -0.0001f);
}

TEST_F(qelQGLWidgetTest, AfterATurnADoubleClickCentresThePointClicked)
{
    // A framed cube beside the world origin, turned by about a quarter turn.
    view->makeCurrent();
    const qeltest::MeshFixture shape = qeltest::makeCube(4, V(2, -2, -2));
    auto* cube = new qelMesh(1, "cube");
    cube->getVertexData()->vertices = shape.vd->vertices;
    cube->getFaceData()->triangles = shape.fd->triangles;
    cube->computeBoundingBox();
    cube->computeFacesNormals(true);
    cube->computeVerticesNormals(true);
    cube->setAttributesEnabled(true);
    cube->createBuffers();
    view->getMainDoc()->getMeshes()->add(cube);
    view->updateCameraView();
    const QPoint centre(view->width() / 2, view->height() / 2);
    // Ten moves of 12 pixels each drag the pointer 120 pixels to the right, in steps as a real
    // drag would send them.
    apptest::press(view, Qt::LeftButton, centre);
    for (int step = 1; step <= 10; ++step)
        apptest::move(view, centre + QPoint(12 * step, 0));
    apptest::release(view, Qt::LeftButton, centre + QPoint(120, 0));

    // The surface point under a pixel off the centre, as the view shows it now.
    const QPoint clicked = centre + QPoint(-25, 20);
    // getViewToWorldCoord() is called without a camera object, so the view's context is made
    // current and a fresh frame drawn for it to work from.
    view->makeCurrent();
    view->glDisplay();
    float point[3];
    ASSERT_TRUE(qelGLCamera::getViewToWorldCoord(clicked.x(), clicked.y(), point));
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, clicked);

    // Drawn again so that the projection below uses the view as the double click left it. The same
    // world point must then land within 1.5 pixels of the centre.
    view->makeCurrent();
    view->glDisplay();
    float window[3];
    qelGLCamera::getWorldToViewCoord(point, window);
    EXPECT_NEAR(window[0], view->width() / 2.0f, 1.5f);
    EXPECT_NEAR(window[1], view->height() / 2.0f, 1.5f);
    EXPECT_GT(window[2], 0.0f) << "in front of the camera";
}

TEST_F(qelQGLWidgetTest, WithMeshPickingOnAClickBesideTheMeshesClearsTheSelection)
{
    // Small enough to leave the corner at (10, 10) empty, which the clicks beside the mesh rely
    // on.
    addSquare(1);
    qelMeshList& list = *view->getMainDoc()->getMeshes();
    list.setPickerEnabled(true);
    qelMesh& square = *list.getList().front();
    square.setSelectableEnabled(true);
    view->grabFrameBuffer();
    // On the mesh: a pick, which without a project tree to show it changes no selection.
    square.setPicked(false);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() / 2, view->height() / 2));
    EXPECT_FALSE(square.isPicked());
    // Shows that the first click did hit: 1 is the id addSquare() gave the mesh. Without this the
    // unchanged selection could just as well mean a miss.
    EXPECT_EQ(list.getPickedObjectId(), 1);
    // Beside it: nothing hit, so the selection is cleared.
    square.setPicked(true);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(square.isPicked());
    // With picking off a miss leaves the selection alone.
    list.setPickerEnabled(false);
    square.setPicked(true);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(square.isPicked());
}

TEST_F(qelQGLWidgetTest, PrintingDrawsAFreshFrameWithTheViewsProportionsCentredOnThePage)
{
    // Shown at once, before any repaint could put the new colours on screen.
    view->getBackgroundWidget()->setColor1(1, 0, 0, 1);
    // With both colours red the gradient is flat, so the printed frame can be found on the page by
    // its colour alone.
    view->getBackgroundWidget()->setColor2(1, 0, 0, 1);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Portrait);
    QPrintPreviewWidget preview(&printer);
    // The preview asks for its pages through this signal, so print() draws on the preview's
    // printer and no file is written.
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, view, &qelQGLWidget::print);
    preview.resize(400, 400);
    preview.fitInView();
    preview.show();
    preview.updatePreview();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QImage page = preview.grab().toImage();
    EXPECT_TRUE(near(rgb(page, page.width() / 2, page.height() / 2), {255, 0, 0}, 10));
    // The red frame on the portrait page: as wide as the page allows, as tall as the view's
    // proportions make it, and white paper above and below it.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    // Collects the bounding box of all reddish pixels. The limits start inverted, so a page
    // without red leaves right at -1 and the assertion after the loop stops the test.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (near(rgb(page, x, y), {255, 0, 0}, 30)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    const double aspect = double(right - left + 1) / double(bottom - top + 1);
    // The mask rounds the width down to a multiple of 4: 320 stays 320, while 322 would also give
    // 320.
    EXPECT_NEAR(aspect, double(view->getWidth() & ~3) / view->getHeight(), 0.05);
    EXPECT_TRUE(near(rgb(page, page.width() / 2, top - 10), {255, 255, 255}, 10));
    EXPECT_TRUE(near(rgb(page, page.width() / 2, bottom + 10), {255, 255, 255}, 10));
    // The preview draws the page with a shadow: the paper's centre is a few pixels off the widget's.
    EXPECT_NEAR((top + bottom) / 2.0, page.height() / 2.0, page.height() / 40.0) << "centred down the page";
}

}  // namespace

TEST_F(qelQGLWidgetTest, TheIdleTickDrawsOnlyWhenSomethingMovedChangedOrTheUserActed)
{
    addSquare(2.0f);
    apptest::PaintCounter counter;
    // The filter sees the view's events before the view does, which lets the counter note paints
    // without changing the view.
    view->installEventFilter(&counter);
    // Whatever the set-up asked for is drawn first. Frames are waited for, however late a busy machine
    // draws them, and then half a second without one: the view at rest.
    EXPECT_GE(counter.paintsUntilRest(0), 0);
    // Counts the paints in a fixed span. That suits the claim that nothing is drawn, for which
    // there is no event to wait for.
    const auto paintsWithin = [&](int milliseconds) {
        counter.paints = 0;
        QTest::qWait(milliseconds);
        return counter.paints;
    };

    // A still scene: the 40 ms ticks draw nothing.
    EXPECT_EQ(paintsWithin(1000), 0);

    // What the frame shows changed in code, without an event: one frame, then rest.
    qelMesh* square = view->getMainDoc()->getMeshes()->getLast();
    // The order matters: the square must be hidden before showing it again is a change at all.
    const struct
    {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"hidden", [&] { square->setEnabled(false); }},
        {"shown", [&] { square->setEnabled(true); }},
        {"buffers to upload", [&] { square->meshChanged(GLModes::AllBuffers); }},
        {"camera turned", [&] { trackball().setTrackballMatrixTo(30.0f, 0.0f, 1.0f, 0.0f); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.apply();
        const int paints = counter.paintsUntilRest(1);
        EXPECT_GE(paints, 1);
        // Two frames are allowed for one change, but not an endless run of them.
        EXPECT_LE(paints, 2);
    }

    // User input anywhere, here a key on another window, may change what a view shows.
    QWidget other;
    // The other window takes the focus, so the key below goes there and the view never receives it
    // as its own event.
    ASSERT_TRUE(apptest::showActive(&other));
    QTest::keyClick(&other, Qt::Key_Space);
    EXPECT_GE(counter.paintsUntilRest(1), 1);

    // A running animation draws tick after tick until it stops.
    view->getSceneAnimation()->setRotationEnabled(true);
    counter.paints = 0;
    // Fifteen frames are far more than the two a single change may cause, so only repeated drawing
    // can reach them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints >= 15; }, apptest::kWidgetWaitLimitMs))
        << counter.paints << " frames";
    view->getSceneAnimation()->setRotationEnabled(false);
    // Lets frames already under way finish first; the half second that follows, about 12 ticks,
    // must then stay empty.
    EXPECT_GE(counter.paintsUntilRest(0), 0);
    EXPECT_EQ(paintsWithin(500), 0);
    // The counter is local to this body, while the view lives on until TearDown(), so the two are
    // parted here.
    view->removeEventFilter(&counter);
}
