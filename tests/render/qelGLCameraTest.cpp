/*
 * Checks the camera's own numbers without a context, and the matrices it loads into the
 * fixed-function pipeline with one, taking GL's and GLU's results as the reference. In the
 * camera-driven tests updateView comes first: it adopts the current GL viewport and loads
 * projection and modelview. The static conversions between window and world take no camera object,
 * so the tests call them only after that state, and where needed the depth buffer, has been set
 * up. Output arrays are often pre-filled with marker values to show that a failed call leaves them
 * alone.
 */
#include "qel/render/qelGLCamera.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

using QVD::qelGLCamera;
using QVD::qelRect;
using QVD::Vector3;

namespace {

using M16 = std::array<float, 16>;
using qeltest::glMatrix;

const M16 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The tolerance is relative for entries above 1 and absolute below: an expected 50 may be off by
// 5e-4, an expected 0.5 by 1e-5.
void expectNear(const M16& actual, const M16& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * std::max(1.f, std::fabs(expected[i])))
            << "element " << i;
}

// What GL itself builds for the projection, for comparison.
M16 glOrthoMatrix(double l, double r, double b, double t, double n, double f)
{
    glMatrixMode(GL_PROJECTION);
    // Saving and restoring the projection lets a caller compare this result with the camera's own
    // matrix in one expression, whichever argument is evaluated first. The matrix mode, however,
    // is always left at modelview.
    glPushMatrix();
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
    const M16 m = glMatrix(GL_PROJECTION_MATRIX);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return m;
}

void expectVec(const float* v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

// Needs its own name because googletest does not allow TEST and TEST_F in the same suite.
class qelGLCameraGL : public qeltest::GLContextFixture
{};

}  // namespace

TEST(qelGLCamera, Defaults)
{
    const qelGLCamera camera(1024, 768);
    // The eye starts a little off the centre, which is at the origin; with both at the same point
    // the view would have no direction.
    EXPECT_EQ(camera.getPosition().z, 0.1f);
    EXPECT_EQ(camera.getCenter().lengthSquared(), 0.f);
    EXPECT_EQ(camera.getUp().y, 1.f);
    EXPECT_EQ(camera.getNear(), 0.1);
    EXPECT_EQ(camera.getFar(), 10000000.0);
    EXPECT_EQ(camera.getYFOV(), 45.0);
    EXPECT_EQ(camera.getHFOV(), 45.0);
    EXPECT_EQ(camera.getMovementSpeed(), 1.f);
    EXPECT_FALSE(camera.isOrthoEnabled());
    EXPECT_FALSE(camera.isScissorEnabled());
    EXPECT_EQ(camera.getViewport().width, 1024);
    EXPECT_EQ(camera.getScissorRect().height, 768);
    EXPECT_NEAR(camera.getAspectRatio(), 1.3333, 1e-4);
}

TEST(qelGLCamera, AspectRatioFromTheFieldsOfView)
{
    qelGLCamera camera(100, 100);
    // With the viewport aspect on, 100 by 100 would give 1. Off, the ratio is tan(90/2) /
    // tan(60/2) = 1 / 0.577 = 1.732.
    camera.setViewportAspectEnabled(false);
    camera.setYFOV(60);
    camera.setHFOV(90);
    EXPECT_NEAR(camera.getAspectRatio(), 1.0 / std::tan(M_PI / 6), 1e-9);
    // The static form takes radians, the vertical angle first.
    EXPECT_NEAR(qelGLCamera::getAspectRatio(static_cast<float>(M_PI / 3), static_cast<float>(M_PI / 2)),
                1.7320508f, 1e-5f);
    EXPECT_NEAR(qelGLCamera::getHorizontalFOV(-1, 1, 1), M_PI / 2, 1e-6);
    // Only the extent counts, not where it lies: 0 to 2 at distance 1 gives 2 * atan(1), a right
    // angle, just like -1 to 1. Measuring the off-centre edges themselves would give atan(2),
    // about 63 degrees.
    EXPECT_NEAR(qelGLCamera::getVerticalFOV(0, 2, 1), M_PI / 2, 1e-6);
}

TEST(qelGLCamera, MovesShiftEyeAndCentreTogether)
{
    qelGLCamera camera(100, 100);
    camera.setPosition(Vector3<float>(0, 0, 10));
    camera.setMovementSpeed(2);
    // A step is the speed along the unit view direction, whatever the distance to the centre: the
    // eye goes from 10 to 8 and the centre from 0 to -2.
    camera.moveForward();
    EXPECT_EQ(camera.getPosition().z, 8.f);
    EXPECT_EQ(camera.getCenter().z, -2.f);
    camera.moveLeft();
    EXPECT_EQ(camera.getPosition().x, -2.f);
    EXPECT_EQ(camera.getCenter().x, -2.f);
    camera.moveRight();
    camera.moveRight();
    EXPECT_EQ(camera.getPosition().x, 2.f);
    camera.moveBackward();
    EXPECT_EQ(camera.getPosition().z, 10.f);
    EXPECT_EQ(camera.getCenter().z, 0.f);
}

TEST_F(qelGLCameraGL, UpdateViewSetsViewportScissorProjectionAndLookAt)
{
    // Differs from the 10 by 10 passed to the constructor, so the values read back below can only
    // come from GL.
    glViewport(4, 2, 50, 40);
    qelGLCamera camera(10, 10);
    camera.setPosition(Vector3<float>(1, 2, 10));
    camera.setCenter(Vector3<float>(1, 2, 0));
    camera.setNear(1);
    camera.setFar(100);
    // Starting in projection mode makes the later modelview check meaningful.
    glMatrixMode(GL_PROJECTION);
    camera.updateView();

    EXPECT_EQ(camera.getViewport().x, 4);
    EXPECT_EQ(camera.getViewport().height, 40);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // While the camera's own scissor is off, the box follows the viewport, yet the GL scissor test
    // is still switched on.
    EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{4, 2, 50, 40}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The aspect is 1.25 from the adopted viewport, not 1 from the constructor's size.
    gluPerspective(45, 50.0 / 40.0, 1, 100);
    const M16 expected = glMatrix(GL_PROJECTION_MATRIX);
    // The pop brings the camera's projection back, and the comparison below reads that one.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    expectNear(glMatrix(GL_PROJECTION_MATRIX), expected);

    glPushMatrix();
    glLoadIdentity();
    gluLookAt(1, 2, 10, 1, 2, 0, 0, 1, 0);
    const M16 lookAt = glMatrix(GL_MODELVIEW_MATRIX);
    glPopMatrix();
    expectNear(glMatrix(GL_MODELVIEW_MATRIX), lookAt);

    camera.setScissorEnabled(true);
    camera.setScissorRect(qelRect<int>(5, 6, 7, 8));
    camera.updateView();
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{5, 6, 7, 8}));
}

TEST_F(qelGLCameraGL, OrthoZoomScalesWithTheTrackballDistance)
{
    glViewport(0, 0, 800, 600);
    struct Case
    {
        float zoom;
        double l, r, b, t;
    };
    // The half extents are half the viewport times -zoom / 1000: -500 gives 400 * 0.5 = 200 and
    // 300 * 0.5 = 150. A positive zoom swaps the sides and so mirrors both axes.
    for (const Case c : {Case{-1000, -400, 400, -300, 300}, Case{-500, -200, 200, -150, 150},
                         Case{1000, 400, -400, 300, -300}}) {
        qelGLCamera camera(800, 600);
        camera.setOrthoEnabled();
        camera.setOrthoZoom(c.zoom);
        camera.setNear(1);
        camera.setFar(50);
        camera.updateView();
        expectNear(glMatrix(GL_PROJECTION_MATRIX), glOrthoMatrix(c.l, c.r, c.b, c.t, 1, 50));
    }
}

TEST_F(qelGLCameraGL, NonPositiveNearLeavesTheProjectionIdentity)
{
    // A perspective frustum needs a near distance above 0; glFrustum rejects anything else.
    for (double zNear : {0.0, -1.0}) {
        qelGLCamera camera(64, 64);
        camera.setNear(zNear);
        camera.updateView();
        EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), kIdentity) << zNear;
    }
}

TEST_F(qelGLCameraGL, AFarPlaneBeyondTheFloatRangeKeepsTheProjectionFinite)
{
    // The renderer sets a far plane some fifty scene diagonals away: past the largest float for a
    // scene 1e37 across.
    glViewport(0, 0, 64, 64);
    for (bool ortho : {false, true}) {
        qelGLCamera camera(64, 64);
        camera.setOrthoEnabled(ortho);
        camera.setOrthoZoom(-1000);
        camera.setNear(4.0);
        // Fits a double but not a float, whose largest value is about 3.4e38. Narrowing the far
        // distance too early would give infinity, and infinity divided by infinity gives NaN.
        camera.setFar(4e39);
        camera.updateView();
        for (GLfloat v : glMatrix(GL_PROJECTION_MATRIX))
            ASSERT_TRUE(std::isfinite(v)) << (ortho ? "ortho" : "perspective");
    }
}

TEST_F(qelGLCameraGL, ADeepProjectionIsScaledDownAndProjectsAlike)
{
    // A scene some 1e38 across, seen from 1.7e38 away: the far plane lies past the float range.
    glViewport(0, 0, 64, 64);
    qelGLCamera camera(64, 64);
    camera.setNear(1.2);
    camera.setFar(2.3e40);
    camera.updateView();
    const M16 p = glMatrix(GL_PROJECTION_MATRIX);
    const double eye[4] = {1e38, -1.5e38, -3e38, 1};
    double clip[4] = {0, 0, 0, 0};
    // GL stores matrices by column, hence 4 * column + row. The sums are kept in double so that
    // the check itself cannot overflow.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            clip[row] += double(p[4 * column + row]) * eye[column];
    // Far below the float range, which the clipper's sums of two of them would overflow.
    for (double c : clip)
        EXPECT_LT(std::fabs(c), 1e30) << c;
    // Where the unscaled frustum puts the point, and within the depth range.
    const double focal = 1.0 / std::tan(M_PI / 8);
    // Scaling the whole matrix by one factor cancels in the division by w. Here x is 2.414 * 1e38
    // / 3e38 = 0.805; the viewport is square, so no aspect factor enters.
    EXPECT_NEAR(clip[0] / clip[3], focal * eye[0] / -eye[2], 1e-5);
    EXPECT_NEAR(clip[1] / clip[3], focal * eye[1] / -eye[2], 1e-5);
    EXPECT_GT(clip[2] / clip[3], -1.0);
    // Equality is allowed because the depth is about 1 - 2.4 / 3e38, which rounds to 1 in double.
    EXPECT_LE(clip[2] / clip[3], 1.0);
}

TEST_F(qelGLCameraGL, TwoAnglePerspective)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    qelGLCamera::setPerspective2(60, 90, 1, 10);
    // The near distance is 1, so the half extents equal the tangents of the half angles: 0.577
    // vertically and 1 horizontally.
    const double hy = std::tan(M_PI / 6), hx = 1.0;
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-hx, hx, -hy, hy, 1, 10);
    const M16 expected = glMatrix(GL_PROJECTION_MATRIX);
    glPopMatrix();
    expectNear(glMatrix(GL_PROJECTION_MATRIX), expected);
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(qelGLCameraGL, PickMatrixEqualsGLUs)
{
    glViewport(10, 20, 300, 200);
    qelGLCamera camera(64, 64);
    camera.updateView();  // takes the viewport over
    const GLint viewport[4] = {10, 20, 300, 200};
    struct Case
    {
        double x, y, w, h;
    };
    // Besides ordinary picks, the rows include a fractional centre in the far corner pixel and a
    // centre outside the viewport.
    for (const Case c :
         {Case{50, 60, 6, 6}, Case{10, 20, 1, 1}, Case{309.5, 219.5, 12, 4}, Case{-5, 400, 30, 2}}) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPickMatrix(c.x, c.y, c.w, c.h, const_cast<GLint*>(viewport));
        const M16 expected = glMatrix(GL_PROJECTION_MATRIX);
        // A pick matrix multiplies the current one, so without this reset the camera's would stack
        // on GLU's.
        glLoadIdentity();
        camera.setPickMatrix(c.x, c.y, c.w, c.h);
        expectNear(glMatrix(GL_PROJECTION_MATRIX), expected);
    }
    // GLU ignores an empty or negative pick region, and the camera likewise leaves the matrix as
    // it was. Projection mode is still active from the loop above.
    for (const Case c : {Case{50, 60, 0, 6}, Case{50, 60, 6, 0}, Case{50, 60, -1, 6}}) {
        glLoadIdentity();
        camera.setPickMatrix(c.x, c.y, c.w, c.h);
        EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), kIdentity);
    }
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(qelGLCameraGL, UnprojectThroughTheDepthBuffer)
{
    qelGLCamera camera(64, 64);
    camera.setPosition(Vector3<float>(0, 0, 10));
    camera.setNear(1);
    camera.setFar(100);
    camera.updateView();
    // GL writes depth only while the depth test is enabled; without it the wall would leave the
    // cleared value behind and look like background.
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A wall at z = -5, covering the right half of the view only.
    glBegin(GL_QUADS);
    glVertex3f(0, -50, -5);
    glVertex3f(50, -50, -5);
    glVertex3f(50, 50, -5);
    glVertex3f(0, 50, -5);
    glEnd();

    float out[3] = {7, 7, 7};
    EXPECT_FALSE(qelGLCamera::getViewToWorldCoord(10, 32, out)) << "background";
    expectVec(out, 7, 7, 7, 0);

    // Pixel 48 from the left and 16 from the top, at depth of the wall.
    ASSERT_TRUE(qelGLCamera::getViewToWorldCoord(48, 16, out));
    // The eye is at z = 10 and the wall at -5, so h is 0.414 * 15 = 6.21.
    const double h = std::tan(45.0 * M_PI / 360.0) * 15.0;  // half height at distance 15
    // Halfway from the centre to the edge, 0.5 * 6.21 = 3.11. No half pixel is added to the input;
    // doing so would shift the result by about 0.1, far beyond the tolerance.
    EXPECT_NEAR(out[0], (48 - 32) / 32.0 * h, 1e-3);
    EXPECT_NEAR(out[1], (48 - 32) / 32.0 * h, 1e-3);
    EXPECT_NEAR(out[2], -5, 1e-3);

    // The given-depth form reaches the near and far planes.
    qelGLCamera::getViewToWorldCoord(32, 32, 0.f, out);
    // Depth 0 is the near plane, 10 - 1 = 9, and depth 1 the far plane, 10 - 100 = -90. The far
    // check is looser because depth loses precision with distance.
    expectVec(out, 0, 0, 9);
    EXPECT_EQ(out[0], 0.f) << "near-zero components are snapped to 0";
    EXPECT_EQ(out[1], 0.f);
    qelGLCamera::getViewToWorldCoord(32, 32, 1.f, out);
    expectVec(out, 0, 0, -90, 1e-2f);
}

TEST_F(qelGLCameraGL, WorldToViewIsGluProject)
{
    qelGLCamera camera(64, 64);
    camera.setPosition(Vector3<float>(3, 4, 20));
    camera.setCenter(Vector3<float>(1, 0, 0));
    camera.setNear(1);
    camera.setFar(100);
    camera.updateView();
    const M16 mv = glMatrix(GL_MODELVIEW_MATRIX);
    const M16 pr = glMatrix(GL_PROJECTION_MATRIX);
    double mvd[16], prd[16];
    for (int i = 0; i < 16; ++i) {
        mvd[i] = mv[i];
        prd[i] = pr[i];
    }
    const GLint viewport[4] = {0, 0, 64, 64};
    double ex, ey, ez;
    ASSERT_TRUE(gluProject(2, -1, 5, mvd, prd, viewport, &ex, &ey, &ez));
    float point[3] = {2, -1, 5};
    // Input and output may be the same array, so all three components must be read before the
    // first is written.
    qelGLCamera::getWorldToViewCoord(point, point);  // in place
    EXPECT_NEAR(point[0], ex, 1e-3);
    // Window y counts from the bottom here, as in gluProject, while getViewToWorldCoord takes it
    // from the top. Feeding one result into the other needs a flip.
    EXPECT_NEAR(point[1], ey, 1e-3);
    EXPECT_NEAR(point[2], ez, 1e-5);

    // The eye itself has clip w 0: the output stays as it was.
    const float eye[3] = {3, 4, 20};
    float window[3] = {-1, -2, -3};
    qelGLCamera::getWorldToViewCoord(eye, window);
    expectVec(window, -1, -2, -3, 0);
}

TEST_F(qelGLCameraGL, HitPositionOnAxisPlanes)
{
    // Looking straight down the y axis at the origin.
    qelGLCamera camera(64, 64);
    camera.setPosition(Vector3<float>(0, 100, 0));
    // The default up vector is parallel to this view direction and would leave the look-at without
    // a sideways axis.
    camera.setUp(Vector3<float>(0, 0, -1));
    camera.setNear(1);
    camera.setFar(1000);
    camera.updateView();

    float out[3] = {9, 9, 9};
    // The letters name the axes that span the plane, and the number is its offset along the
    // remaining one, here y = 5.
    ASSERT_TRUE(qelGLCamera::getHitPositionIn3D(32, 32, 5.f, out, "XZ"));
    EXPECT_EQ(out[0], 0.f);
    EXPECT_NEAR(out[1], 5.f, 1e-3);
    EXPECT_EQ(out[2], 0.f);

    // Lower case is not "XZ": the plane z = 5 runs parallel to this ray.
    float untouched[3] = {9, 9, 9};
    EXPECT_FALSE(qelGLCamera::getHitPositionIn3D(32, 32, 5.f, untouched, "xz"));
    // A hit exactly at the origin counts as none.
    EXPECT_FALSE(qelGLCamera::getHitPositionIn3D(32, 32, 0.f, untouched, "XZ"));
    // A plane above the eye is not crossed.
    EXPECT_FALSE(qelGLCamera::getHitPositionIn3D(32, 32, 200.f, untouched, "XZ"));
    expectVec(untouched, 9, 9, 9, 0);

    // Off-centre on the plane y = 0 and on x = 2.
    ASSERT_TRUE(qelGLCamera::getHitPositionIn3D(48, 32, -50.f, out, "XZ"));
    // The plane y = -50 lies 150 below the eye, so h is about 62.1 and the hit at half of that, x
    // = 31.1.
    const double h = std::tan(45.0 * M_PI / 360.0) * 150.0;
    EXPECT_NEAR(out[0], 0.5 * h, 1e-2);
    EXPECT_NEAR(out[1], -50, 1e-3);
    // This needs the off-centre pixel: the central ray runs parallel to x = 2, while this one
    // drifts towards positive x and crosses it about 9.7 below the eye.
    ASSERT_TRUE(qelGLCamera::getHitPositionIn3D(48, 32, 2.f, out, "YZ"));
    EXPECT_NEAR(out[0], 2, 1e-3);
}

TEST_F(qelGLCameraGL, CurrentViewAndUpDirections)
{
    // gluLookAt multiplies the current matrix, so it has to start from the identity.
    glLoadIdentity();
    gluLookAt(0, 0, 0, 3, 0, 0, 0, 0, 1);
    float dir[3], up[3];
    qelGLCamera::getCurrentViewDirection(dir);
    qelGLCamera::getCurrentUpDirection(up);
    // The directions come back with unit length although the centre is 3 away.
    expectVec(dir, 1, 0, 0, 1e-6f);
    expectVec(up, 0, 0, 1, 1e-6f);
}

TEST_F(qelGLCameraGL, State2DIsPixelAlignedAndRestored)
{
    glViewport(0, 0, 64, 32);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    const M16 projection = glMatrix(GL_PROJECTION_MATRIX);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    // Switched off between save and restore, so finding it on again shows that enable flags are
    // restored along with the matrices.
    glEnable(GL_LIGHTING);

    const qelRect<int> viewport = qelGLCamera::saveGLState2D(-1, 1);
    EXPECT_EQ(viewport.width, 64);
    EXPECT_EQ(viewport.height, 32);
    // One unit equals one pixel of the 64 by 32 viewport, which lets the rectangle below fill a
    // single pixel and leave its neighbours black.
    expectNear(glMatrix(GL_PROJECTION_MATRIX), glOrthoMatrix(0, 64, 0, 32, -1, 1));
    EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), kIdentity);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glDisable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0, 0, 1);
    glRecti(10, 5, 11, 6);  // exactly pixel (10, 5)
    EXPECT_TRUE(qeltest::pixelNear(readPixel(10, 5), {0, 0, 255}));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(11, 5), {0, 0, 0}));
    EXPECT_TRUE(qeltest::pixelNear(readPixel(10, 6), {0, 0, 0}));

    qelGLCamera::restoreGLState2D();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // Exact equality holds because the saved matrix is brought back rather than computed again.
    // Element 14 below is the z translation set before the save.
    EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX)[14], 3.f);
}
