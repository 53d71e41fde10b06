/*
 * Drives the renderer the way a host window would, through its initialise, reshape, display, idle
 * and mouse calls, on a subclass that logs the hooks it receives. The first tests have no context
 * and check defaults, animation steps and sharing; the rest use a fixture that initialises a view
 * on a GL context and check events, camera numbers, GL state and pixels. Projection works from the
 * last frame drawn, so tests display a frame after moving the view and before projecting points or
 * clicking. The skeleton tests import files through the document and compare whole frames.
 */
#include "qel/renderer/qelGLRenderer.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelGizmoWidget.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelAnimation.h"
#include "qel/render/qelGLCamera.h"
#include "qel/render/qelLightList.h"
#include "qel/render/qelTrackball.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/skeleton/qelSkeletonRenderer.h"
#include "qel/widgets/qelAnnotateList.h"
#include "qel/widgets/qelAnnotateWidget.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/widgets/qelClipPlanes.h"
#include "qel/widgets/qelGridWidget.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "qel/widgets/qelPointWidgetList.h"
#include "qel/widgets/qelRectWidget.h"
#include "qel/widgets/qelWinBackgroundWidget.h"
#include "qel/widgets/qelWinBorderWidget.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"
#include "support/MeshFixtures.h"
#include "support/TestData.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace QVD;
using qeltest::glInteger;
using qeltest::glLight4;

namespace {

using V = Vector3<float>;
using T = qelFaceIndices3<unsigned int>;

// The host: records the hooks and makes the test's context current.
class RecordingView : public qelGLRenderer
{
public:
    RecordingView(int width, int height, qeltest::GLContext* context)
        : qelGLRenderer(1, "3D-View", width, height), m_context(context)
    {}

    void glUpdate() override { events.push_back("update"); }
    void glMakeCurrent() override
    {
        // Logged before the null check, so requests are counted even in a view that has no
        // context.
        events.push_back("current");
        if (m_context)
            m_context->makeCurrent();
    }
    void onMeshPicked(bool picked) override { events.push_back(picked ? "mesh picked" : "mesh missed"); }
    void onPointsWidgetChanged() override { events.push_back("points"); }
    void onLinesWidgetChanged() override { events.push_back("lines"); }
    void onAnglesWidgetChanged() override { events.push_back("angles"); }
    void onNotesWidgetChanged() override { events.push_back("notes"); }

    std::vector<std::string> events;

private:
    // Borrowed, and null in the tests that run without GL. It has to outlive the view, which is
    // why the fixture destroys the view first.
    qeltest::GLContext* m_context;
};

using Events = std::vector<std::string>;

// A square of half size `half` about (x, y, z) facing +z; buffers only with a context.
qelMesh* square(unsigned int id, float half, float x = 0, float y = 0, float z = 0, bool buffers = true)
{
    auto* mesh = new qelMesh(id, "square");
    mesh->getVertexData()->vertices = {V(x - half, y - half, z), V(x + half, y - half, z),
                                       V(x + half, y + half, z), V(x - half, y + half, z)};
    // Both triangles run counter-clockwise seen from +z. With half size 0 the four corners fall on
    // one point, which one of the tests uses as a scene without extent.
    mesh->getFaceData()->triangles = {T(0u, 1u, 2u), T(2u, 3u, 0u)};
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->setPicked(false);
    // Creating buffers needs a current context. It comes after the geometry and normals are
    // complete, because those are what the buffers hold.
    if (buffers) {
        mesh->setAttributesEnabled(true);
        mesh->createBuffers();
    }
    return mesh;
}

// A closed cube of half size `half` about (x, y, z), its faces wound outwards.
qelMesh* cube(unsigned int id, float half, float x, float y, float z)
{
    // makeCube() takes the edge length and the lowest corner, so half size 1 about (30, 20, 5)
    // becomes edge 2 from (29, 19, 4).
    const qeltest::MeshFixture shape = qeltest::makeCube(2 * half, V(x - half, y - half, z - half));
    auto* mesh = new qelMesh(id, "cube");
    mesh->getVertexData()->vertices = shape.vd->vertices;
    mesh->getFaceData()->triangles = shape.fd->triangles;
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->setAttributesEnabled(true);
    mesh->createBuffers();
    return mesh;
}

TEST(qelGLRenderer, IsBuiltBeforeAnyContextWithTheViewsDefaults)
{
    RecordingView view(800, 600, nullptr);
    EXPECT_EQ(view.getClearColor(), Color4<float>(138 / 255.0f, 148 / 255.0f, 163 / 255.0f, 1));
    EXPECT_EQ(view.getGLClear(), unsigned(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    EXPECT_EQ(view.getFpsCounter().getText(), "FPS: 300.8");
    EXPECT_EQ(view.getFpsCounter().getFormat(), "FPS: %4.1f");
    EXPECT_TRUE(view.isRealtimeRubberBandSelectionEnabled());
    EXPECT_FALSE(view.isGLInitialized());

    // Each entry is the id, the label and \" on\" for an enabled plane. No expected entry has that
    // suffix, so the planes must also start switched off.
    std::vector<std::string> planes;
    for (const qelClipPlaneWidget* plane : view.getClipPlanes()->getList())
        planes.push_back(std::to_string(plane->getId()) + " " + plane->getLabel() +
                         (plane->isEnabled() ? " on" : ""));
    EXPECT_EQ(planes, (std::vector<std::string>{"0 qel_default_plane_name_YZ", "1 qel_default_plane_name_XZ",
                                                "2 qel_default_plane_name_XY"}));
    const qelRectWidget& band = *view.getRubberbandWidget();
    EXPECT_FALSE(band.isEnabled());
    EXPECT_EQ(band.getRenderMode(), qelRectWidget::Mode2DFlat);
    EXPECT_FLOAT_EQ(band.getAlpha(), 0.1f);
    EXPECT_FLOAT_EQ(band.getOriginalColor().a, 0.1f);
    EXPECT_EQ(band.getPosition(), V(0, 0, 0)) << "drawn where the selection is";
    EXPECT_TRUE(view.getWinBorderWidget()->isEnabled());
    EXPECT_FALSE(view.getGridWidget()->isEnabled());
    EXPECT_FLOAT_EQ(view.getGridWidget()->getHeight(), -1.8f);
    EXPECT_EQ(view.getAxesWidget()->getLineY()->getAnnotateWidget().getTextWidget().getText(), "Y");
    EXPECT_EQ(view.getOriginAxesWidget()->getLineX()->getLineType(), qelLineWidget::VertexLine);

    // The scene turns by 0.3 degrees a tick and starts again after 1201 ticks.
    qelAnimation& scene = *view.getSceneAnimation();
    scene.setRotationEnabled();
    for (int tick = 0; tick < 1200; ++tick)
        view.glIdle();
    // 1200 float steps of 0.3 add up to about 360 but not exactly, hence a lower bound. The tick
    // after it sets the angle to exactly 0, which can be compared for equality.
    EXPECT_GT(scene.getRotationFrom(), 359.0f);
    view.glIdle();
    EXPECT_EQ(scene.getRotationFrom(), 0.0f);
    EXPECT_TRUE(scene.isRotationEnabled());
}

TEST(qelGLRenderer, IdleStepsTheAnimatedBoxTheSceneAndEveryMesh)
{
    RecordingView view(800, 600, nullptr);
    qelMesh* mesh = square(1, 1, 0, 0, 0, false);
    mesh->getAnimation().setTranslationEnabled();
    mesh->getAnimation().setTranslationSpeed(V(0, 0, -50));
    view.getMainDoc()->getMeshes()->add(mesh);
    // The null entry stays in the list during all the ticks below, so both glIdle() and
    // isAnimating() have to step over it. It is taken out again at the end.
    view.getMainDoc()->getMeshes()->getList().push_back(nullptr);
    view.getSceneAnimation()->setTranslationEnabled();
    const float boxAngle = view.getAnimatedBoxWidget()->getRotationAngle();

    view.glIdle();
    // Slides start at 500 on each axis and here only z moves. The mesh loses 50 a tick and arrives
    // after 10 ticks; the scene loses 62.5, so it stands at 437.5 after one tick and at 0 after 8.
    EXPECT_EQ(mesh->getAnimation().getTranslationFrom(), V(500, 500, 450));
    EXPECT_EQ(view.getSceneAnimation()->getTranslationFrom(), V(500, 500, 437.5f));
    EXPECT_GT(view.getAnimatedBoxWidget()->getRotationAngle(), boxAngle);
    for (int tick = 1; tick < 8; ++tick)
        view.glIdle();
    EXPECT_EQ(view.getSceneAnimation()->getTranslationFrom(), V(500, 500, 0));
    EXPECT_FALSE(view.getSceneAnimation()->isTranslationEnabled()) << "the scene slides in over 8 ticks";
    // The mesh slides two ticks more; the box's endless turn is no animation a
    // host must draw for.
    EXPECT_TRUE(view.isAnimating());
    view.glIdle();
    EXPECT_TRUE(view.isAnimating());
    view.glIdle();
    EXPECT_EQ(mesh->getAnimation().getTranslationFrom(), V(500, 500, 0));
    EXPECT_FALSE(view.isAnimating()) << "nothing moves but the box";
    view.getMainDoc()->getMeshes()->getList().pop_back();
}

TEST(qelGLRenderer, RefusesNullObjects)
{
    RecordingView view(100, 100, nullptr);
    // Holding the first camera and document keeps them alive, so the comparisons below cannot be
    // met by a new object that happens to reuse the address.
    const std::shared_ptr<qelGLCamera> camera = view.getCamera();
    const std::shared_ptr<qelMainDoc> document = view.getMainDoc();
    view.setCamera(nullptr);
    view.setTrackball(nullptr);
    view.setClipPlanes(nullptr);
    view.setMainDoc(nullptr);
    // A document without a mesh list is refused like a null one, although the pointer itself is
    // valid.
    auto listless = std::make_shared<qelMainDoc>();
    listless->setML(nullptr);
    view.setMainDoc(listless);
    EXPECT_EQ(view.getCamera(), camera);
    EXPECT_TRUE(view.getTrackball());
    EXPECT_TRUE(view.getClipPlanes());
    EXPECT_EQ(view.getMainDoc(), document);
    view.shareRendererWidgets(nullptr);
    view.setRenderer(nullptr);
    EXPECT_EQ(view.getMainDoc(), document);

    // Shows that the setter does accept a complete document, so the refusals above are not just a
    // setter that does nothing.
    auto other = std::make_shared<qelMainDoc>();
    view.setMainDoc(other);
    EXPECT_EQ(view.getMainDoc(), other);
}

TEST(qelGLRenderer, SharesTheWidgetsItIsToldToAndKeepsItsOwnView)
{
    RecordingView first(100, 100, nullptr), second(50, 50, nullptr);
    second.shareRendererWidgets(&first);
    EXPECT_EQ(second.getMainDoc(), first.getMainDoc());
    EXPECT_EQ(second.getClipPlanes(), first.getClipPlanes());
    EXPECT_EQ(second.getPointsWidget(), first.getPointsWidget());
    EXPECT_EQ(second.getRubberbandWidget(), first.getRubberbandWidget());
    EXPECT_NE(second.getCamera(), first.getCamera());
    EXPECT_NE(second.getTrackball(), first.getTrackball());
    EXPECT_NE(second.getNotesWidget(), first.getNotesWidget());
    EXPECT_NE(second.getSceneAnimation(), first.getSceneAnimation());

    // setRenderer() goes further than sharing the widgets: the camera becomes the first view's
    // too, and the width goes from 50 to 100.
    second.setRenderer(&first);
    EXPECT_EQ(second.getCamera(), first.getCamera());
    EXPECT_EQ(second.getWidth(), 100);
}

// Gives each test a fresh, initialised view on the fixture's context. Clicks are given in window
// pixels with rows counted from the top.
class RendererGL : public qeltest::GLContextFixture
{
protected:
    RendererGL()
    {
        width = 160;
        height = 120;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function. Without this check the
        // view would be built and initialised on a context that was never made.
        if (HasFatalFailure())
            return;
        view = std::make_unique<RecordingView>(width, height, &context);
        view->glInitialize();
        ASSERT_TRUE(view->isGLInitialized());
        view->glReshape(width, height);
    }
    void TearDown() override
    {
        // The view goes first, while the context it may need for releasing GL objects still
        // exists.
        view.reset();
        qeltest::GLContextFixture::TearDown();
    }

    qelMeshList& meshes() { return *view->getMainDoc()->getMeshes(); }
    // The view 10 units from the origin: a unit is about 14.5 pixels.
    void lookFromTen()
    {
        // The frame makes the clicks that follow meet the new position of the trackball. Clearing
        // the log afterwards leaves a test only the events of its own calls.
        view->getTrackball()->setOriginZ(-10);
        view->glDisplay();
        view->events.clear();
    }
    // The pixel of the window centre, rows from the top.
    int cx() const { return width / 2; }
    int cy() const { return height / 2; }

    std::unique_ptr<RecordingView> view;
};

TEST_F(RendererGL, InitialisationSwitchesOnlyTheFrontLightOn)
{
    for (int light = 0; light < 8; ++light)
        EXPECT_EQ(glIsEnabled(GL_LIGHT0 + light) == GL_TRUE, light == 0) << "light " << light;
    // The fourth component 0 makes these directional lights: light 0 shines from the viewer's side
    // along z and light 1 from the opposite side.
    EXPECT_EQ(glLight4(GL_LIGHT0, GL_POSITION), (std::array<float, 4>{0, 0, 1e7f, 0}));
    EXPECT_EQ(glLight4(GL_LIGHT0, GL_DIFFUSE), (std::array<float, 4>{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(glLight4(GL_LIGHT1, GL_POSITION), (std::array<float, 4>{0, 0, -1e7f, 0}));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(glInteger(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(glInteger(GL_LIGHT_MODEL_TWO_SIDE), 1);

    // If the second call appended its lights, the count would be 12.
    view->glInitialize();
    EXPECT_EQ(view->getLights()->getSize(), 6u) << "a second initialisation replaces the lights";
}

TEST_F(RendererGL, AFailedExtensionLoadIsReportedAndDrawsNothing)
{
    RecordingView dark(width, height, &context);
    dark.getMainDoc()->getMeshes()->add(square(1, 1));
    // Painted before the failing start, so blue still found at the centre at the end shows that
    // nothing was drawn over it.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // With no context current, loading the extensions has to fail. This also relies on
    // glInitialize() not calling glMakeCurrent() itself, since the view's override would bind the
    // context and let the load succeed; the empty event log below confirms that.
    context.releaseCurrent();
    testing::internal::CaptureStderr();
    dark.glInitialize();
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(context.makeCurrent());
    EXPECT_NE(report.find(" - GlewInit failed, something is seriously wrong.\n"), std::string::npos)
        << report;
    EXPECT_FALSE(dark.isGLInitialized());

    dark.glDisplay();
    dark.updateBuffers(507);
    dark.createBuffers();
    EXPECT_TRUE(dark.getScreenshot(false, false).empty());
    EXPECT_TRUE(dark.events.empty()) << "no upload asked for the context";
    EXPECT_TRUE(qeltest::pixelNear(readPixel(cx(), cy()), {0, 0, 255}));
}

TEST_F(RendererGL, NearAndFarFollowTheScene)
{
    // The eye (0, 0, 0.1) and the trackball at z = -100 stand 100.1 apart.
    const double d = 100.1;
    struct Case
    {
        const char* what;
        float half;  // of the square; 0 for no mesh, -1 for a single point
        bool grid;
        double nearPlane, farPlane;
    };
    // Near is the distance d over the scene's half diagonal, and a scene without extent counts as
    // 5: 100.1 / 5 = 20.02. Far is then (2 * 5 + 100.1 + 20.02) * 50 = 6506.
    const float emptyNear = 1.0f / (5.0f / float(d));
    // A square of half size 50 has the half diagonal 70.71, so near is 100.1 / 70.71 = 1.416 and
    // far is (141.42 + 100.1 + 1.416) * 50, about 12147.
    const float bigNear = 1.0f / (float(50 * std::sqrt(2.0)) / float(d));
    const double bigHalf = 50 * std::sqrt(2.0);
    // Below a half diagonal of 5 the distance plays no part: the planes are the half diagonal
    // divided and multiplied by 1000. A grid adds 12 half diagonals to far and divides near by 10,
    // but a small scene's near, which would be 0.00014, is held at 0.001.
    const Case cases[] = {
        {"no mesh", 0, false, emptyNear, (10 + d + emptyNear) * 50},
        {"one point", -1, false, emptyNear, (10 + d + emptyNear) * 50},
        {"half diagonal below 5", 1, false, std::sqrt(2.0) / 1000, std::sqrt(2.0) * 1000},
        {"small scene on a grid", 1, true, 0.001, std::sqrt(2.0) * 1000 + std::sqrt(2.0) * 12},
        {"big scene", 50, false, bigNear, (2 * bigHalf + d + bigNear) * 50},
        {"big scene on a grid", 50, true, bigNear / 10, (2 * bigHalf + d + bigNear) * 50 + bigHalf * 12},
    };
    for (const Case& c : cases) {
        // Each row needs a new view, because the expected numbers assume the trackball's initial
        // position and updateCameraView() moves it at the end of the row.
        RecordingView scene(width, height, &context);
        scene.glInitialize();
        if (c.half > 0)
            scene.getMainDoc()->getMeshes()->add(square(1, c.half));
        if (c.half < 0) {
            // All four corners lie on (3, 3, 3), so the mesh has a bounding box, but one with
            // diagonal 0. It must give the same planes as no mesh.
            qelMesh* point = square(1, 0, 3, 3, 3);
            scene.getMainDoc()->getMeshes()->add(point);
        }
        scene.getGridWidget()->setEnabled(c.grid);
        scene.glDisplay();
        EXPECT_NEAR(scene.getCamera()->getNear(), c.nearPlane, 1e-5 * c.nearPlane) << c.what;
        EXPECT_NEAR(scene.getCamera()->getFar(), c.farPlane, 1e-5 * c.farPlane) << c.what;

        scene.updateCameraView();
        // Framing puts the trackball at twice the diagonal: z = -5.66 for half size 1, where the
        // diagonal is 2.83. Scenes without extent count as diagonal 50, which gives the initial
        // -100 again.
        const float diagonal = c.half > 0 ? 2 * c.half * std::sqrt(2.0f) : 50;
        EXPECT_FLOAT_EQ(scene.getTrackball()->getOrigin()[2], -2 * diagonal) << c.what;
    }
}

TEST_F(RendererGL, AFramedSceneStaysCentredWhileTheViewTurnsAndZooms)
{
    view->glDisplay();
    // Taken while the document is still empty, as the colour the cube has to replace at the
    // centre.
    const std::array<int, 4> background = readPixel(cx(), cy());
    // Far from the world origin, as scans and many model files are.
    meshes().add(cube(1, 1, 30, 20, 5));
    view->updateCameraView();
    const float centre[3] = {30, 20, 5};
    const auto expectCentred = [&](const char* after) {
        view->glDisplay();
        // Starts outside the window and behind the near plane, so a projection that wrote nothing
        // would fail the checks.
        float window[3] = {-1, -1, -1};
        qelGLCamera::getWorldToViewCoord(centre, window);
        EXPECT_NEAR(window[0], width / 2.0f, 1.0f) << after;
        EXPECT_NEAR(window[1], height / 2.0f, 1.0f) << after;
        EXPECT_GT(window[2], 0.0f) << after << ": in front of the camera";
        EXPECT_LT(window[2], 1.0f) << after;
        EXPECT_FALSE(qeltest::pixelNear(readPixel(cx(), cy()), {background[0], background[1], background[2]}))
            << after << ": the cube covers the view's centre";
    };
    // Twice the diagonal from the box's centre.
    const float diagonal = 2 * std::sqrt(3.0f);
    // The cube's edge is 2, so its diagonal is 3.46 and the trackball goes to z = -6.93, although
    // the cube itself stands well away from the origin.
    EXPECT_FLOAT_EQ(view->getTrackball()->getOrigin()[2], -2 * diagonal);
    expectCentred("framing");

    // About a quarter turn, in steps as a drag delivers them.
    view->leftMouseButtonPress(cx(), cy());
    for (int step = 1; step <= 10; ++step)
        view->leftMouseButtonDrag(cx() + 8 * step, cy() + 3 * step);
    view->leftMouseButtonRelease();
    expectCentred("a turn");

    for (int step = 0; step < 8; ++step)
        view->mouseWheelForward();
    expectCentred("eight wheel steps nearer");
    for (int step = 0; step < 16; ++step)
        view->mouseWheelBackward();
    expectCentred("eight wheel steps farther than framed");

    view->rightMouseButtonPress(cx(), cy());
    // The drag ends at row 260 of a view 120 high, as it can when a host goes on reporting the
    // mouse outside its window.
    view->rightMouseButtonDrag(cx(), cy() + 200);
    view->rightMouseButtonRelease();
    expectCentred("a zoom drag of 200 pixels");

    view->leftMouseButtonPress(cx(), cy());
    view->leftMouseButtonDrag(cx() - 60, cy() - 50);
    view->leftMouseButtonRelease();
    expectCentred("a second turn about another axis");

    // A second model far away: framing takes in both, whatever the turn.
    meshes().add(cube(2, 1, -30, 20, 5));
    view->updateCameraView();
    // The boxes reach from x = -31 to 31 together and agree in y and z, so the middle of both is
    // (0, 20, 5). No mesh stands there, so only the projection is checked, not the pixel.
    const float both[3] = {0, 20, 5};
    view->glDisplay();
    float window[3];
    qelGLCamera::getWorldToViewCoord(both, window);
    EXPECT_NEAR(window[0], width / 2.0f, 1.0f);
    EXPECT_NEAR(window[1], height / 2.0f, 1.0f);
}

// The eye stands a tenth of a unit before the point it looks at, and less before a model smaller
// than a quarter unit: a model of any size fills as much of the view, and the wheel brings each
// one nearer.
TEST_F(RendererGL, AModelOfAnySizeIsFramedAlikeAndTheWheelBringsItNearer)
{
    // The pixels across the view that the box's width covers at its centre's depth.
    const auto across = [&](float half, const V& centre) {
        // The projection uses the last frame's matrices, so a frame is drawn before measuring. The
        // width is the difference in window x between the two side points at the depth of the
        // centre.
        view->glDisplay();
        const float left[3] = {centre.x - half, centre.y, centre.z};
        const float right[3] = {centre.x + half, centre.y, centre.z};
        float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        qelGLCamera::getWorldToViewCoord(left, a);
        qelGLCamera::getWorldToViewCoord(right, b);
        return b[0] - a[0];
    };
    float reference = 0;
    // Half size 1 has to come first, because its width on screen is the reference for the others.
    for (const float half : {1.0f, 1e4f, 0.1f, 1e-3f, 1e-5f}) {
        SCOPED_TRACE(half);
        meshes().clear();
        // The offset from the origin grows with the model, so each pass shows the same arrangement
        // at another scale.
        const V centre = V(3, -2, 1.5f) * half;
        meshes().add(cube(1, half, centre.x, centre.y, centre.z));
        view->updateCameraView();
        // At half size 0.1 the eye still stands where it does for larger models; for the two
        // smaller sizes it may move closer, so its position is not checked.
        if (half >= 0.1f) {
            EXPECT_EQ(view->getCamera()->getPosition(), V(0, 0, 0.1f)) << "the eye of ordinary models";
        }
        float seen = across(half, centre);
        if (half == 1.0f)
            reference = seen;
        // The eye's tenth of a unit is a different share of each distance, so the widths agree
        // only roughly. Half size 0.1 is framed at 0.69 plus 0.1, about 14 percent farther than
        // its size alone would give, which a factor of 1.3 allows for.
        EXPECT_GT(seen, reference / 1.3f);
        EXPECT_LT(seen, reference * 1.3f);
        for (int step = 1; step <= 3; ++step) {
            view->mouseWheelForward();
            const float nearer = across(half, centre);
            // Each step is compared with the one before it, not with the framed view, so a wheel
            // that stopped working after the first step would fail.
            EXPECT_GT(nearer, seen * 1.1f) << "wheel step " << step;
            seen = nearer;
        }
    }
}

TEST_F(RendererGL, MeshesHideTheBackgroundAndTheBorderLiesOverEverything)
{
    // Each frame is judged by two pixels: the centre, which the border must leave alone, and one
    // on the left edge, which it must cover.
    view->getTrackball()->setOriginZ(-10);
    auto frame = [&] {
        view->glDisplay();
        return std::array<std::array<int, 4>, 2>{readPixel(cx(), cy()), readPixel(0, cy())};
    };
    // A dim light keeps the mesh far from the white of the border.
    qelLight& front = *view->getLights()->get(0);
    front.setDiffuseColor(0.2f, 0.2f, 0.2f);
    front.setSpecularColor(0, 0, 0);
    view->getWinBorderWidget()->setDisabled();
    const auto background = frame();
    // At this distance the view shows about 5.5 units to either side, so a half size of 20 covers
    // the edge pixel as well as the centre.
    meshes().add(square(1, 20));
    const auto mesh = frame();
    view->getWinBorderWidget()->setEnabled();
    const auto bordered = frame();

    EXPECT_FALSE(qeltest::pixelNear(mesh[0], {background[0][0], background[0][1], background[0][2]}, 10));
    EXPECT_TRUE(qeltest::pixelNear(mesh[1], {mesh[0][0], mesh[0][1], mesh[0][2]}, 10))
        << "the mesh fills the view";
    EXPECT_TRUE(qeltest::pixelNear(bordered[0], {mesh[0][0], mesh[0][1], mesh[0][2]}, 1));
    EXPECT_FALSE(qeltest::pixelNear(bordered[1], {mesh[1][0], mesh[1][1], mesh[1][2]}, 10))
        << "the border lies over the mesh";

    // What every frame leaves behind.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    // Initialisation set GL_LEQUAL, but after a frame the depth function is GL's own default
    // again.
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(glInteger(GL_STENCIL_VALUE_MASK), 0xFF);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

TEST_F(RendererGL, BufferUploadsMakeTheHostCurrentOncePerMesh)
{
    for (int count : {0, 1, 2}) {
        meshes().clear();
        for (int i = 0; i < count; ++i)
            meshes().add(square(unsigned(i), 1));
        // The null entry must neither be followed nor cost a switch of context: two meshes and a
        // null give exactly two requests, and a null alone gives none.
        meshes().getList().push_back(nullptr);
        view->events.clear();
        view->updateBuffers(507);
        EXPECT_EQ(view->events, Events(std::size_t(count), "current"));
        view->events.clear();
        view->createBuffers();
        EXPECT_EQ(view->events, Events(std::size_t(count), "current"));
        meshes().getList().pop_back();
    }
}

TEST_F(RendererGL, AClickOnEmptySpaceReportsAMissAndRunsEveryStep)
{
    meshes().add(square(1, 1));
    meshes().get(0)->setSelectableEnabled(true);
    meshes().setPickerEnabled(true);
    view->getNotesWidget()->setAddOnClickEnabled(true);
    lookFromTen();

    // The square covers about 15 pixels on each side of the centre (80, 60), so (5, 7) is well
    // clear of it.
    view->leftMouseButtonPress(5, 7);
    EXPECT_EQ(view->events, (Events{"mesh missed", "notes"}));
    EXPECT_EQ(view->getNotesWidget()->getSize(), 1u);
    // The band's y counts up from the bottom: row 7 of 120 becomes 120 - 1 - 7 = 112. Its width
    // and height hold the opposite corner, not a size, so right after the press both corners are
    // (5, 112).
    const qelRectWidget& band = *view->getRubberbandWidget();
    EXPECT_EQ((std::array<float, 4>{band.x, band.y, band.width, band.height}),
              (std::array<float, 4>{5, float(height - 8), 5, float(height - 8)}));
    EXPECT_EQ(view->getLastMousePostionX(), 5);
    EXPECT_EQ(view->getLastMousePostionY(), 7);
    EXPECT_TRUE(view->getTrackball()->isSpinEnabled());

    view->events.clear();
    view->leftMouseButtonPress(cx(), cy());
    EXPECT_EQ(view->events, (Events{"mesh picked", "notes"}));
}

TEST_F(RendererGL, AClickThatAddsAPointReportsItOnceAndTheLaterStepsStillRun)
{
    meshes().add(square(1, 20));
    lookFromTen();
    view->getPointsWidget()->setAddOnClickEnabled(true);
    view->getLinesWidget()->setAddOnClickEnabled(true);
    view->getNotesWidget()->setAddOnClickEnabled(true);

    // The square fills the view, so both clicks land on it. A line needs two points: the first
    // click reports only the point and the note, and the second, 20 pixels to the right, completes
    // the line and reports it between them.
    view->leftMouseButtonPress(cx(), cy());
    EXPECT_EQ(view->events, (Events{"points", "notes"}));
    view->leftMouseButtonRelease();
    view->events.clear();
    view->leftMouseButtonPress(cx() + 20, cy());
    EXPECT_EQ(view->events, (Events{"points", "lines", "notes"}));
    EXPECT_EQ(view->getPointsWidget()->getSize(), 2u);
    EXPECT_EQ(view->getLinesWidget()->getSize(), 1u) << "the line took both clicks";
}

TEST_F(RendererGL, OnlyTheFirstPickedMeshsGizmoIsTried)
{
    // The click always lands on the centre mesh's gizmo. With the other mesh first in the list,
    // its gizmo is tried and missed, and the centre one must then stay untouched although it lies
    // under the mouse.
    for (bool centreFirst : {true, false}) {
        meshes().clear();
        // Lets the view turn again at the start of each pass, whatever the pass before left.
        view->getTrackball()->setSpinEnabled();
        qelMesh* centre = square(1, 1);
        // 4 units to the right is about 58 pixels, so this gizmo is out of the click's reach.
        qelMesh* aside = square(2, 1, 4);
        for (qelMesh* mesh : {centre, aside}) {
            mesh->setPicked(true);
            qelGizmoWidget& gizmo = *mesh->getGizmoWidget();
            gizmo.setEnabled(true);
            gizmo.setPickerEnabled(true);
            gizmo.setPosition(mesh->getBBox()->getCenter());
            gizmo.setLength(1);
            gizmo.setRadius(0.3f);
        }
        meshes().add(centreFirst ? centre : aside);
        meshes().add(centreFirst ? aside : centre);
        lookFromTen();

        view->leftMouseButtonPress(cx(), cy());
        EXPECT_EQ(centre->getGizmoWidget()->getTotalPickedObjects() > 0, centreFirst);
        EXPECT_EQ(aside->getGizmoWidget()->getTotalPickedObjects(), 0u);
        // A handle hit keeps the view from turning until the release.
        const float* m = view->getTrackball()->getTrackBallMatrix();
        // m points at the trackball's own matrix and shows the new values after the drag, so the
        // state before it has to be copied.
        const std::vector<float> before(m, m + 16);
        view->leftMouseButtonDrag(cx(), cy() + 30);
        EXPECT_EQ(std::vector<float>(m, m + 16) == before, centreFirst);
        view->leftMouseButtonRelease();
    }
}

TEST_F(RendererGL, AClipPlaneClickMovesThePlaneWithoutTurningTheViewAndTheNextDragTurnsIt)
{
    meshes().add(square(1, 3, 0, 0, -1));
    qelClipPlanes& planes = *view->getClipPlanes();
    planes.setPickerEnabled(true);
    qelClipPlaneWidget& xy = *planes.get(2);
    xy.setEnabled(true);
    // A 2 x 2 plane from the corner (-1, -1, 0) is centred on the origin and so lies under the
    // click. The square stands one unit behind it.
    xy.setWidth(2);
    xy.setHeight(2);
    xy.setPosition(V(-1, -1, 0));
    lookFromTen();
    auto trackball = [&] {
        const float* m = view->getTrackball()->getTrackBallMatrix();
        return std::vector<float>(m, m + 16);
    };
    const std::vector<float> still = trackball();

    view->leftMouseButtonPress(cx(), cy());
    EXPECT_TRUE(xy.isPicked());
    view->leftMouseButtonDrag(cx() - 15, cy() + 10);
    EXPECT_NE(xy.getPosition().z, 0.0f) << "the plane follows the mouse";
    EXPECT_EQ(trackball(), still);
    view->leftMouseButtonRelease();
    EXPECT_FALSE(xy.isPicked());

    // Draws the plane where the drag left it before the next click, which at (5, 5) has to miss
    // it.
    view->glDisplay();
    view->leftMouseButtonPress(5, 5);
    view->leftMouseButtonDrag(25, 15);
    EXPECT_NE(trackball(), still) << "a drag off the plane turns the view";
}

TEST_F(RendererGL, TheRubberBandSelectsByItsCornersAndIsResetOnEveryRelease)
{
    // 16 points in a 4 x 4 lattice about the origin; the band from the centre
    // to the lower right corner holds the 4 with x > 0 and y < 0.
    struct Case
    {
        bool enabled, realtime;
        int whileDragging, afterRelease;
    };
    // With realtime on, the four points count as selected during the drag already. With it off
    // they count only from the release, and a disabled band selects nothing whatever realtime
    // says.
    const Case cases[] = {{true, true, 4, 4}, {true, false, 0, 4}, {false, true, 0, 0}};
    for (const Case& c : cases) {
        meshes().clear();
        view->resetSceneView();
        auto* cloud = new qelMesh(1, "cloud");
        for (float y : {-1.5f, -0.5f, 0.5f, 1.5f})
            for (float x : {-1.5f, -0.5f, 0.5f, 1.5f})
                cloud->getVertexData()->vertices.push_back(V(x, y, 0));
        cloud->getVertexData()->resetSelectionData();
        cloud->getFaceData()->resetSelectionData();
        cloud->computeBoundingBox();
        cloud->getGLProperty().setRenderMode(qelGLProperty::RenderPoints);
        cloud->setAttributesEnabled(true);
        cloud->createBuffers();
        cloud->setPicked(true);
        meshes().add(cloud);
        view->getRubberbandWidget()->setEnabled(c.enabled);
        view->realtimeRubberBandSelectionEnabled(c.realtime);
        lookFromTen();

        view->leftMouseButtonPress(cx(), cy());
        // (159, 119) is the last pixel at the lower right, so the band covers that whole quarter
        // of the view.
        view->leftMouseButtonDrag(width - 1, height - 1);
        EXPECT_EQ(cloud->getVertexData()->selectionCount, c.whileDragging);
        view->leftMouseButtonRelease();
        const std::vector<std::uint32_t>& flags = cloud->getVertexData()->selectionFlags;
        EXPECT_EQ(cloud->getVertexData()->selectionCount, c.afterRelease);
        if (c.afterRelease) {
            // The points were added row by row from the lowest y, with x rising in each row. Of
            // the first two rows, which have y < 0, the last two points have x > 0: indices 2, 3,
            // 6 and 7.
            EXPECT_EQ(flags, (std::vector<std::uint32_t>{0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
        }
        const qelRectWidget& band = *view->getRubberbandWidget();
        // The expected array is four zeros: the release puts both corners back, even when the band
        // was disabled.
        EXPECT_EQ((std::array<float, 4>{band.x, band.y, band.width, band.height}), (std::array<float, 4>{}));
        EXPECT_EQ(band.getPosition(), V(0, 0, 0));
    }
}

TEST_F(RendererGL, AWheelStepPastTheSceneStopsJustShortOfIt)
{
    qelTrackball& trackball = *view->getTrackball();
    trackball.setZoomWheelSpeed(0.5f);
    trackball.setOriginZ(-1);
    // The step is too large for the distance of 1 that is left. The origin must stay just below 0,
    // and a step back from there must still move it away, so the wheel cannot get stuck at the
    // scene.
    view->mouseWheelForward();
    EXPECT_EQ(trackball.getOrigin()[2], -0.0001f);
    view->mouseWheelBackward();
    EXPECT_LT(trackball.getOrigin()[2], -0.0001f);

    view->rightMouseButtonPress(10, 10);
    EXPECT_TRUE(trackball.isZoomEnabled());
    view->rightMouseButtonRelease();
    EXPECT_FALSE(trackball.isZoomEnabled());
}

// An 800 x 600 view, as the host shows it.
class LargeRendererGL : public RendererGL
{
protected:
    // Runs after the base constructor, so it replaces 160 x 120 before SetUp() builds the view
    // from these members.
    LargeRendererGL()
    {
        width = 800;
        height = 600;
    }
};

TEST_F(LargeRendererGL, TheMouseTextCountsRowsUpFromTheBottomAndTheRateShowsBesideIt)
{
    struct Case
    {
        int x, y;
        const char* text;
    };
    // The text shows height - 1 - y, because the mouse counts rows from the top: row 0 gives 599,
    // row 599 gives 0 and row 100 gives 499.
    for (const Case& c : {Case{0, 0, "(0, 599)"}, Case{0, 599, "(0, 0)"}, Case{12, 100, "(12, 499)"}}) {
        view->mouseMove(c.x, c.y);
        view->glDisplay();
        EXPECT_EQ(view->getFpsWidget()->getTextWidget().getText(), c.text);
    }
    // The rate is drawn in the last 55 pixels of the bottom rows.
    view->getWinBorderWidget()->setDisabled();
    // With the border, the turning box and the background widget off, the corner holds only the
    // plain clear colour and the rate's text.
    view->getAnimatedBoxWidget()->setDisabled();
    view->getBackgroundWidget()->setDisabled();
    view->glDisplay();
    // One pixel outside the text gives the ground colour. More than 20 pixels unlike it must
    // appear with the text on and none with it off, which ties them to the text.
    const auto background = readPixel(width - 1, height - 1);
    const std::array<int, 3> ground{background[0], background[1], background[2]};
    EXPECT_GT(pixelsUnlike(width - 55, 0, 55, 20, ground, 30).count, 20);
    view->getFpsWidget()->setDisabled();
    view->glDisplay();
    EXPECT_EQ(pixelsUnlike(width - 55, 0, 55, 20, ground, 30).count, 0);
}

std::string backflipAsf()
{
    return qeltest::repoTestDataDir() + "/mocap/backflip.asf";
}

// Imports through the document, the readers' progress lines kept off the log.
bool importQuietly(qelGLRenderer& view, const std::string& path)
{
    testing::internal::CaptureStdout();
    const bool read = view.getMainDoc()->importMesh(path);
    testing::internal::GetCapturedStdout();
    return read;
}

// The pixels in which two frames differ by more than 10 in some channel, and
// the rectangle around them (rows from the bottom, as GL reads them).
struct Changes
{
    int count = 0;
    cv::Rect box;
};

Changes pixelsChanged(const cv::Mat& a, const cv::Mat& b)
{
    Changes changes;
    // The bounds start inside out, so the first differing pixel sets all four of them. Both images
    // must have the same size, since b is read at a's coordinates.
    int left = a.cols, right = -1, bottom = a.rows, top = -1;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x) {
            const cv::Vec3b p = a.at<cv::Vec3b>(y, x), q = b.at<cv::Vec3b>(y, x);
            if (std::abs(p[0] - q[0]) > 10 || std::abs(p[1] - q[1]) > 10 || std::abs(p[2] - q[2]) > 10) {
                ++changes.count;
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
        }
    // Without a difference the bounds are still inside out, so the rectangle is left empty. The +
    // 1 is there because both end pixels belong to it: columns 3 to 5 are 3 wide.
    if (changes.count > 0)
        changes.box = cv::Rect(left, bottom, right - left + 1, top - bottom + 1);
    return changes;
}

// The window rectangle (rows from the bottom) that the box's corners project to in the last frame.
cv::Rect projected(const AABB<float>& box)
{
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    // A box in front of the eye projects to an area no wider or higher than that of its corners,
    // so eight points are enough.
    for (unsigned corner = 0; corner < 8; ++corner) {
        float w[3];
        qelGLCamera::getWorldToViewCoord(box.getCornerPoint(corner).ptr(), w);
        left = std::min(left, w[0]), right = std::max(right, w[0]);
        bottom = std::min(bottom, w[1]), top = std::max(top, w[1]);
    }
    // Rounds outwards to whole pixels. A rectangle made from two points leaves out the second one,
    // hence the + 1: a right edge at 10.2 gives 12, and column 11 is the last inside.
    return cv::Rect(cv::Point(int(std::floor(left)), int(std::floor(bottom))),
                    cv::Point(int(std::ceil(right)) + 1, int(std::ceil(top)) + 1));
}

// The frame with only the scene in it: no corner axes, texts or turning box, which change by themselves.
cv::Mat sceneFrame(qelGLRenderer& view)
{
    // The widgets stay off after the call, so later frames of the same view lack them too.
    view.getAxesWidget()->setDisabled();
    view.getFpsWidget()->setDisabled();
    view.getAnimatedBoxWidget()->setDisabled();
    view.glDisplay();
    return view.getScreenshot(false, false);
}

TEST_F(LargeRendererGL, ASkeletonReadByTheDocumentIsDrawnFramedAndSetsTheFarPlaneDeeper)
{
    ASSERT_TRUE(qeltest::requireFile(backflipAsf()));
    ASSERT_TRUE(importQuietly(*view, backflipAsf()));
    qelSkeletonRenderer& figures = *view->getMainDoc()->getSkeletonRenderer();
    ASSERT_EQ(figures.getSL()->getSize(), 1u);
    ASSERT_EQ(figures.getML()->getSize(), 1u) << "the motion beside it";
    // The clip must not move the figure between the frames that are compared below.
    figures.getML()->stop();
    const AABB<float> scene = view->getSceneBox();
    ASSERT_FALSE(scene.isNull());
    EXPECT_EQ(scene, figures.getBBox()) << "no meshes: the skeleton's box";
    // A figure of some 20 to 80 units in this file's units.
    EXPECT_GT(scene.getDiagonalLength(), 20.0f);
    EXPECT_LT(scene.getDiagonalLength(), 80.0f);
    view->updateCameraView();
    EXPECT_FLOAT_EQ(view->getTrackball()->getOrigin()[2], -2 * scene.getDiagonalLength());

    // Switched off, the skeletons neither draw nor count in the box: the frame
    // is that of an empty document seen through the same trackball.
    RecordingView empty(width, height, &context);
    empty.glInitialize();
    empty.glReshape(width, height);
    // The trackball is shared, not copied, so both views look from the same place and their frames
    // can be compared pixel by pixel.
    empty.setTrackball(view->getTrackball());
    // Counted before sceneFrame() switches this view's widgets off. The count for the other view
    // is compared while its widgets are still on as well, so the two are alike.
    const GLuint emptyPrimitives = qeltest::primitivesGenerated([&] { empty.glDisplay(); });
    const cv::Mat bare = sceneFrame(empty);
    figures.setOff();
    EXPECT_TRUE(view->getSceneBox().isNull());
    EXPECT_EQ(qeltest::primitivesGenerated([&] { view->glDisplay(); }), emptyPrimitives);
    EXPECT_EQ(pixelsChanged(bare, sceneFrame(*view)).count, 0);
    figures.setOn();

    // Near and far of the scene's half diagonal, the far plane 10000 deeper.
    view->computeCameraView(scene.getDiagonalLength() * 0.5f);
    // These are the planes for the half diagonal alone. glDisplay() computes them anew below and
    // must arrive at the same near plane and a far plane 10000 deeper.
    const double nearPlane = view->getCamera()->getNear(), farPlane = view->getCamera()->getFar();
    const GLuint primitives = qeltest::primitivesGenerated([&] { view->glDisplay(); });
    EXPECT_DOUBLE_EQ(view->getCamera()->getNear(), nearPlane);
    EXPECT_NEAR(view->getCamera()->getFar(), farPlane + 10000, 1e-6 * farPlane);
    // 30 line bones, each a dimension line of spheres.
    EXPECT_GT(primitives, emptyPrimitives + 10000);
    const Changes figure = pixelsChanged(bare, sceneFrame(*view));
    EXPECT_GT(figure.count, 100) << "the figure is in view";
    // The joints' spheres stand out of the joints' box by a pixel or two.
    const cv::Rect around = projected(scene) + cv::Point(-3, -3) + cv::Size(6, 6);
    // The intersection equals figure.box exactly when that lies wholly inside the other rectangle,
    // which was widened by 3 pixels on every side.
    EXPECT_EQ(figure.box & around, figure.box) << "within its box";
}

// A box `side` units wide about the origin, as an ASCII PLY file.
std::string boxPly(float side)
{
    std::string text =
        "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\n"
        "property float z\nelement face 6\nproperty list uchar int vertex_indices\nend_header\n";
    // The bits of k choose the signs of the corner: bit 0 for x, bit 1 for y, bit 2 for z. With
    // side 6, corner 5 is (3, -3, 3).
    for (int k = 0; k < 8; ++k)
        text += std::to_string((k & 1 ? 0.5f : -0.5f) * side) + " " +
                std::to_string((k & 2 ? 0.5f : -0.5f) * side) + " " +
                std::to_string((k & 4 ? 0.5f : -0.5f) * side) + "\n";
    // Each row is a corner count and four corners, wound counter-clockwise from outside: 0 2 3 1
    // goes along +y and then +x on the lowest z, so its normal points to -z.
    return text + "4 0 2 3 1\n4 4 5 7 6\n4 0 1 5 4\n4 2 6 7 3\n4 0 4 6 2\n4 1 3 7 5\n";
}

// A figure whose skeleton file has a mesh bone beside it casts that bone's shadow in the
// frame: a box on the root, its shadow thrown along z onto a plane behind the figure and
// moved right of it, where nothing else is drawn. Without the shadows the pixels are the
// background's again.
TEST_F(LargeRendererGL, AFiguresMeshBoneCastsItsShadowInTheFrame)
{
    ASSERT_TRUE(qeltest::requireFile(backflipAsf()));
    const std::string dir = qeltest::makeTempDir();
    // The copy sits in a directory of its own with no motion file beside it, so the figure stands
    // still between the two frames.
    const std::string asf = qeltest::writeFile(dir, "fig.asf", qeltest::readFile(backflipAsf()));
    // The inner call writes the box first and returns its path, which becomes the only line of the
    // list. The list shares the base name of the skeleton file, which is how the import finds it.
    qeltest::writeFile(dir, "fig.meshes", qeltest::writeFile(dir, "box.ply", boxPly(6)) + "\n");
    ASSERT_TRUE(importQuietly(*view, asf));
    qelSkeletonRenderer& figures = *view->getMainDoc()->getSkeletonRenderer();
    ASSERT_EQ(figures.getSL()->getSize(), 1u);
    ASSERT_EQ(figures.getSL()->get(0)->getAL()->getSize(), 1u) << "the box, on the root";
    qelMesh& bone = *figures.getSL()->get(0)->getAL()->get(0);
    ASSERT_TRUE(figures.isShadowOn());
    view->updateCameraView();
    view->glDisplay();

    // Where the box stands, and its shadow: its x and y moved right of the figure, at z
    // behind it.
    const AABB<float> scene = view->getSceneBox();
    // The vertices are in the bone's own coordinates, so each goes through its absolute matrix
    // before it can be compared with the scene's box.
    AABB<float> box;
    for (const V& v : bone.getVertexData()->vertices)
        box.add(bone.getAbsMatrix() * v);
    const float behind = scene.getMinPoint().z - 1.0f;
    // Moves the box's lowest x to 2 units beyond the scene's highest x, whatever the figure's
    // pose.
    const V aside(scene.getMaxPoint().x + 2.0f - box.getMinPoint().x, 0, 0);
    // Light along z with a fourth component of 0 keeps x and y as they are. The plane below is z -
    // behind = 0, so the shadow is the box flattened onto z = behind and then moved by aside.
    bone.setShadowLightDirection(Vector4<float>(0, 0, 1, 0));
    bone.setShadowNormalPlane(Vector4<float>(0, 0, 1, -behind));
    bone.setShadowPosition(aside);
    bone.setShadowColor(Color4<float>(1, 0, 1, 1));
    const AABB<float> shadow(V(box.getMinPoint().x, box.getMinPoint().y, behind) + aside,
                             V(box.getMaxPoint().x, box.getMaxPoint().y, behind) + aside);

    figures.setShadowOff();
    const cv::Mat without = sceneFrame(*view);
    figures.setShadowOn();
    const cv::Mat with = sceneFrame(*view);
    const cv::Rect fallsOn = projected(shadow);
    const cv::Rect figure = projected(scene);
    const Changes cast = pixelsChanged(without, with);
    // These two conditions make the pixel counts below mean something: no part of the shadow may
    // be cut off by the window or overlap the figure.
    ASSERT_EQ(fallsOn & cv::Rect(0, 0, width, height), fallsOn) << "in view";
    ASSERT_TRUE((fallsOn & figure).empty()) << "beside the figure";
    // projected() rounds outwards, so the shadow cannot fill its whole rectangle; four fifths of
    // it is enough.
    EXPECT_GT(cast.count, fallsOn.area() * 8 / 10);
    EXPECT_EQ(cast.box & fallsOn, cast.box) << "where the shadow falls";
    const cv::Point centre(fallsOn.x + fallsOn.width / 2, fallsOn.y + fallsOn.height / 2);
    // This colour has equal red and blue, so the comparison does not depend on the channel order.
    EXPECT_EQ(with.at<cv::Vec3b>(centre), cv::Vec3b(255, 0, 255)) << "in the shadow's colour";
}

TEST_F(LargeRendererGL, IdleStepsPlayTheClipsByTheirClockAndCountAsAnimation)
{
    ASSERT_TRUE(importQuietly(*view, backflipAsf()));
    qelSkeletonRenderer& figures = *view->getMainDoc()->getSkeletonRenderer();
    qelSkeletonMotion& clip = *figures.getML()->get(0);
    // The const overload of pause() is the one that answers whether the clip is paused, so
    // std::as_const is needed to choose it.
    ASSERT_FALSE(std::as_const(clip).pause()) << "it plays";
    double now = 0;
    // From here the clip's time moves only when the test adds to now, in milliseconds, so the
    // expected frames do not depend on how fast the machine runs.
    clip.getClock().setSource([&now] { return now; });
    view->updateCameraView();

    EXPECT_TRUE(view->isAnimating()) << "a clip that plays";
    view->glIdle();
    EXPECT_EQ(clip.getCurrentFrame(), 0);
    const cv::Mat first = sceneFrame(*view);
    // 20 ms a tick: ten ticks are 0.2 s, six frames of 0.0333 s.
    for (int tick = 1; tick <= 10; ++tick) {
        now += 20;
        view->glIdle();
        // The quotient is cut to whole frames: tick 1 gives 0.6 and stays on frame 0, tick 2 gives
        // 1.2 and frame 1, tick 10 gives 6.006 and frame 6.
        EXPECT_EQ(clip.getCurrentFrame(), int(tick * 0.020 / 0.0333)) << "tick " << tick;
        EXPECT_TRUE(view->isAnimating());
    }
    const cv::Mat later = sceneFrame(*view);
    const Changes moved = pixelsChanged(first, later);
    EXPECT_GT(moved.count, 100) << "the figure moved";
    const cv::Rect around = projected(figures.getBBox()) + cv::Point(-3, -3) + cv::Size(6, 6);
    EXPECT_EQ(moved.box & around, moved.box);

    // A stopped clip stands still and animates nothing.
    figures.getML()->stop();
    EXPECT_FALSE(view->isAnimating());
    now += 20;
    view->glIdle();
    EXPECT_EQ(clip.getCurrentFrame(), 6);
    figures.getML()->start();
    // The clip is running again here, so only the switched-off skeletons can make isAnimating()
    // false.
    figures.setOff();
    EXPECT_FALSE(view->isAnimating()) << "skeletons that are not drawn";
    figures.setOn();
    EXPECT_TRUE(view->isAnimating());
    figures.getML()->stop();

    // A BVH clip advances when drawn: it plays while its skeleton is on.
    const std::string bvh = qeltest::assimpModelsDir() + "/BVH/01_01.bvh";
    ASSERT_TRUE(qeltest::requireFile(bvh));
    ASSERT_TRUE(importQuietly(*view, bvh));
    EXPECT_TRUE(view->isAnimating());
    // Index 1, because the import put this skeleton behind the first one. The first figure's clip
    // is stopped, so this clip alone kept isAnimating() true.
    figures.getSL()->get(1)->getBVH()->pause();
    EXPECT_FALSE(view->isAnimating());
}

// A click at a joint picks its bone's line; a drag then moves that line, and
// the next frame puts it back on the pose.
TEST_F(LargeRendererGL, AClickAtAJointPicksItsBoneAndADragMovesIt)
{
    ASSERT_TRUE(importQuietly(*view, backflipAsf()));
    qelSkeletonRenderer& figures = *view->getMainDoc()->getSkeletonRenderer();
    // With the clip stopped the pose is the same throughout, so the joint can be compared exactly
    // at the end.
    figures.getML()->stop();
    view->updateCameraView();
    view->glDisplay();
    qelLineWidgetList& bones = *figures.getSL()->get(0)->getLineList();
    const auto picked = [&] {
        std::vector<std::string> names;
        for (const qelLineWidget* line : bones.getList())
            if (line->isPicked())
                names.push_back(line->getLabel());
        return names;
    };

    view->leftMouseButtonPress(5, 5);
    view->leftMouseButtonRelease();
    EXPECT_TRUE(picked().empty()) << "a click beside the figure";

    // The top of the head, where only the head's line ends.
    qelLineWidget* head = bones.getByLabel("head");
    ASSERT_NE(head, nullptr);
    const Vector3<float> top = head->getPoint2();
    float window[3];
    qelGLCamera::getWorldToViewCoord(top.ptr(), window);
    // The projection counts window y from the bottom and the mouse counts from the top, so the row
    // is flipped before it is used for a click.
    const int x = int(std::lround(window[0])), y = height - 1 - int(std::lround(window[1]));
    ASSERT_TRUE(x > 0 && x < width && y > 0 && y < height) << x << ", " << y;
    view->leftMouseButtonPress(x, y);
    EXPECT_EQ(picked(), std::vector<std::string>{"head"});

    view->leftMouseButtonDrag(x + 40, y);
    // The drag is horizontal on the screen, so x has to grow while y stays within half a unit.
    EXPECT_GT(head->getPoint2().x, top.x + 0.5f) << "dragged to the right, in the plane of its joints";
    EXPECT_NEAR(head->getPoint2().y, top.y, 0.5f);
    view->leftMouseButtonRelease();
    view->getTrackball()->resetTrackball();
    view->glDisplay();
    // Exact equality holds because the frame sets the line from the pose again; moving it back by
    // the dragged distance would leave rounding errors.
    EXPECT_EQ(head->getPoint2(), top) << "the pose holds the joints";
}

// A view whose width is no multiple of 4.
class OddRendererGL : public RendererGL
{
protected:
    OddRendererGL()
    {
        // 1023 is 4 * 255 + 3, so three columns have to go: one on the left and two on the right.
        width = 1023;
        height = 8;
    }
};

TEST_F(OddRendererGL, AScreenshotIsCutToAMultipleOf4AboutTheCentre)
{
    view->glDisplay();
    glEnable(GL_SCISSOR_TEST);
    // Paints column 1 alone red over the finished frame. After the cut it must be column 0 of the
    // image, and its neighbour must not be red.
    glScissor(1, 0, 1, height);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    view->events.clear();
    // The screenshot has to make the context current itself, which is the one event expected
    // below.
    const cv::Mat shot = view->getScreenshot(true, true);
    EXPECT_EQ(view->events, Events{"current"});
    ASSERT_EQ(shot.cols, 1020);
    ASSERT_EQ(shot.rows, height);
    EXPECT_EQ(shot.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255)) << "column 1, in BGR";
    EXPECT_NE(shot.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 255));
}

// A double-buffered view, as a window is.
class DoubleBufferedRendererGL : public RendererGL
{
protected:
    // Set in the constructor because SetUp() creates the context afterwards.
    DoubleBufferedRendererGL() { doubleBuffered = true; }
};

TEST_F(DoubleBufferedRendererGL, AScreenshotShowsTheFrameJustDrawn)
{
    ASSERT_EQ(glInteger(GL_DRAW_BUFFER), GL_BACK);
    view->setClearColor(Color4<float>(1, 0, 0, 1));
    // The background widget would otherwise draw over the clear colour that tells the two frames
    // apart.
    view->getBackgroundWidget()->setDisabled();
    view->glDisplay();
    context.swapBuffers();
    view->setClearColor(Color4<float>(0, 0, 1, 1));
    // This frame is not swapped, so the front buffer still holds the red one and only the back
    // buffer is blue. A screenshot read from the front would show the frame before.
    view->glDisplay();
    const cv::Mat shot = view->getScreenshot(false, false);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(shot.at<cv::Vec3b>(height / 2, width / 2), cv::Vec3b(0, 0, 255)) << "blue, in RGB";
}

}  // namespace
