/*
 * Checks how qelTrackball turns mouse drags and wheel steps into a view origin and a rotation
 * matrix with its inverse. The plain tests cover what runs without a GL context, such as the
 * hemisphere projection, the step sizes, zoom, pan and wheel. Tests on the GL fixture cover spins,
 * preset views and the calls that act on the OpenGL matrix stack. A drag has a fixed order: the
 * click call stores the start point, update calls move on from it, and a release ends it. Matrices
 * are column-major, and the view distance is a negative origin z that rises towards zero as the
 * view comes nearer.
 */
#include "qel/render/qelTrackball.h"

#include "support/GLContextFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

using QVD::qelTrackball;

namespace {

using M16 = std::array<float, 16>;

// Takes a copy, so a matrix saved before an operation can still be compared after the trackball
// has changed its own.
M16 toArray(const float* m)
{
    M16 a{};
    std::copy(m, m + 16, a.begin());
    return a;
}

// m (column-major) applied to the point p.
std::array<float, 3> apply(const float* m, float x, float y, float z)
{
    // The bottom row is ignored, so the result is right only for affine matrices, whose w stays 1.
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

void expectNear3(const std::array<float, 3>& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

void expectIdentityProduct(const float* a, const float* b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            EXPECT_NEAR(sum, r == c ? 1.f : 0.f, 1e-5f) << r << "," << c;
        }
}

const M16 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// GoogleTest does not allow TEST and TEST_F in one suite, so the tests that need a context get a
// suite name of their own.
class qelTrackballGL : public qeltest::GLContextFixture
{};

}  // namespace

TEST(qelTrackball, Defaults)
{
    qelTrackball t;
    EXPECT_EQ(t.getOrigin()[0], 0.f);
    EXPECT_EQ(t.getOrigin()[2], -100.f);
    EXPECT_EQ(toArray(t.getTrackBallMatrix()), kIdentity);
    EXPECT_EQ(toArray(t.getInvTrackBallMatrix()), kIdentity);
    EXPECT_TRUE(t.isSpinEnabled());
    EXPECT_FALSE(t.isZoomEnabled());
    EXPECT_FALSE(t.isPanEnabled());
    // Window 1024 x 768: its centre maps to the top of the hemisphere.
    t.setSpinOnClick(512, 384);
    expectNear3({t.getLastMouseClickPos()[0], t.getLastMouseClickPos()[1], t.getLastMouseClickPos()[2]}, 0, 0,
                1);
    EXPECT_EQ(t.getMouseClickPos()[0], 512);
    EXPECT_EQ(t.getMouseClickPos()[1], 384);
    // Speeds 100, 8 and 800 show in the step sizes at distance 100.
    t.setZoomOnClick(0, 0);
    t.updateTrackballOnZoomIn(0, 1);
    EXPECT_FLOAT_EQ(t.getOrigin()[2], -101.f);
    // The zoom above left the distance at 101. It goes back to 100 because the expected pan step,
    // 8 pixels for 1 unit, holds at that distance.
    t.setOriginZ(-100);
    t.setPanOnClick(0, 0);
    t.updateTrackballOnPan(8, 0);
    EXPECT_FLOAT_EQ(t.getOrigin()[0], 1.f);
}

TEST(qelTrackball, HemisphereProjection)
{
    float p[3];
    qelTrackball::projectToHemiSphere(50, 40, 100, 80, p);
    expectNear3({p[0], p[1], p[2]}, 0, 0, 1);
    // A point on the edge, a corner and a point outside the window. The corner lies at (-1, 1) in
    // hemisphere units, length sqrt(2), and must be pulled back to the rim, where z is 0 and the
    // length is 1.
    for (const auto& xy :
         {std::array<int, 2>{100, 40}, std::array<int, 2>{0, 0}, std::array<int, 2>{-30, 200}}) {
        qelTrackball::projectToHemiSphere(xy[0], xy[1], 100, 80, p);
        EXPECT_NEAR(p[2], 0.f, 1e-6f);
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.f, 1e-6f);
    }
    // Window y grows downward, the hemisphere's y upward.
    qelTrackball::projectToHemiSphere(50, 0, 100, 80, p);
    EXPECT_NEAR(p[1], 1.f, 1e-6f);
}

TEST(qelTrackball, Granularity)
{
    struct Case
    {
        float z, g;
    };
    // The expected values are 1 / |z| brought to one significant digit: 1 / 300 gives 0.003 and 1
    // / 7 gives 0.1. The relative tolerance would reject the unrounded 0.00333 or 0.143. The sign
    // of z does not matter.
    for (const Case c : {Case{-100, 0.01f}, Case{-50, 0.02f}, Case{-300, 0.003f}, Case{-0.5f, 2.f},
                         Case{-1, 1.f}, Case{-7, 0.1f}, Case{100, 0.01f}})
        EXPECT_NEAR(qelTrackball::getGranularity(c.z), c.g, c.g * 1e-5f) << c.z;
}

TEST(qelTrackball, SpinAngleAndAxis)
{
    float last[3];
    qelTrackball::projectToHemiSphere(50, 50, 100, 100, last);
    float angle = -1, axis[3] = {0, 0, 0};
    // Without movement there is no axis to turn about, so the call returns false. The preset -1
    // shows that the angle is left untouched.
    EXPECT_FALSE(qelTrackball::computeAngleAxisOnSpin(50, 50, last, 100, 100, angle, axis));
    EXPECT_EQ(angle, -1.f);
    // Centre to the right edge: a quarter of the hemisphere, chord sqrt(2).
    ASSERT_TRUE(qelTrackball::computeAngleAxisOnSpin(100, 50, last, 100, 100, angle, axis));
    // The angle is 90 degrees times the chord, not the true arc. From (0, 0, 1) to (1, 0, 0) the
    // chord is sqrt(2), giving about 127.3 degrees. The axis is the cross product of the old and
    // new points, here (0, 1, 0).
    EXPECT_NEAR(angle, 90.f * std::sqrt(2.f), 1e-3f);
    expectNear3({axis[0], axis[1], axis[2]}, 0, 1, 0);
    // The call also writes the new point into last, so the next step of a drag is measured from
    // here and not from the click.
    expectNear3({last[0], last[1], last[2]}, 1, 0, 0);
}

TEST(qelTrackball, ZoomDragAndClamp)
{
    qelTrackball t;
    t.setZoomOnClick(10, 50);
    EXPECT_TRUE(t.isZoomEnabled());
    t.updateTrackballOnZoomIn(10, 60);
    EXPECT_FLOAT_EQ(t.getOrigin()[2], -110.f);

    qelTrackball u;
    u.setZoomOnClick(0, 300);
    // At distance 100 each pixel is worth 1 unit, so 200 pixels upward would carry z from -100 to
    // +100. It stops at -0.0001 instead, still in front of the scene.
    u.updateTrackballOnZoomIn(0, 100);
    EXPECT_EQ(u.getOrigin()[2], -0.0001f);

    // Nearer than that already (a model a few hundredths of a millimetre across): a drag
    // past the scene leaves the view where it was, not farther away.
    qelTrackball near;
    near.setOriginZ(-5e-5f);
    near.setZoomOnClick(0, 300);
    near.updateTrackballOnZoomIn(0, 100);
    EXPECT_EQ(near.getOrigin()[2], -5e-5f);
    // This drag counts 20 pixels, from y = 100, so the refused drag must still have recorded its
    // position. Measured from the click at 300 it would be 220 pixels, which passes the scene
    // again and changes nothing.
    near.updateTrackballOnZoomIn(0, 80);
    EXPECT_LT(near.getOrigin()[2], 0.f);
    EXPECT_GT(near.getOrigin()[2], -5e-5f) << "smaller steps still bring it nearer";
}

TEST(qelTrackball, WheelSteps)
{
    qelTrackball t;
    t.updateTrackballOnWheelUp();
    // One wheel step is an eighth of the distance: 100 / 8 = 12.5.
    EXPECT_FLOAT_EQ(t.getOrigin()[2], -87.5f);
    qelTrackball u;
    u.updateTrackballOnWheelDown();
    EXPECT_FLOAT_EQ(u.getOrigin()[2], -112.5f);
    // Each step is a fraction of the distance: the scene is never passed.
    qelTrackball near;
    // With a flat step of 12.5, eight turns would already reach zero. Steps that shrink with the
    // distance keep z negative after 200.
    for (int i = 0; i < 200; ++i)
        near.updateTrackballOnWheelUp();
    EXPECT_LT(near.getOrigin()[2], 0.f);
    EXPECT_GT(near.getOrigin()[2], -0.01f);
}

TEST(qelTrackball, PanDrag)
{
    qelTrackball t;
    t.setPanOnClick(100, 100);
    t.updateTrackballOnPan(108, 108);
    EXPECT_FLOAT_EQ(t.getOrigin()[0], 1.f);
    // Window y grows downward and view y upward, so a drag down by 8 pixels lowers y by 1.
    EXPECT_FLOAT_EQ(t.getOrigin()[1], -1.f);
    EXPECT_EQ(t.getOrigin()[2], -100.f);
}

TEST(qelTrackball, MotionsNeedTheirClickAndPermission)
{
    qelTrackball released;
    released.setZoomOnClick(0, 0);
    released.releaseZoomTrackball();
    released.updateTrackballOnZoomIn(0, 50);
    EXPECT_EQ(released.getOrigin()[2], -100.f);

    qelTrackball forbidden;
    forbidden.setZoomDisabled();
    forbidden.setPanDisabled();
    forbidden.setZoomOnClick(0, 0);
    forbidden.setPanOnClick(0, 0);
    forbidden.updateTrackballOnZoomIn(0, 50);
    forbidden.updateTrackballOnPan(50, 50);
    // A forbidden zoom ignores the click, so its flag stays false. Spin differs: SpinSwitches
    // expects the click to set the flag even while spinning is disabled.
    EXPECT_FALSE(forbidden.isZoomEnabled());
    EXPECT_EQ(forbidden.getOrigin()[2], -100.f);
    EXPECT_EQ(forbidden.getOrigin()[0], 0.f);
    // The wheel does not ask.
    forbidden.updateTrackballOnWheelDown();
    EXPECT_FLOAT_EQ(forbidden.getOrigin()[2], -112.5f);

    forbidden.setPanEnabled();
    // This holds before any click, whereas a fresh trackball reports false although panning is
    // permitted.
    EXPECT_TRUE(forbidden.isPanEnabled());
    forbidden.setPanOnClick(0, 0);
    forbidden.updateTrackballOnPan(8, 0);
    EXPECT_GT(forbidden.getOrigin()[0], 0.f);
}

TEST(qelTrackball, PrintShowsRowsOfTheColumnMajorMatrix)
{
    qelTrackball t;
    testing::internal::CaptureStdout();
    t.printTrackballMatrix();
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Trackball Matrix:\n"
                   "1.000000 0.000000 0.000000 0.000000\n"
                   "0.000000 1.000000 0.000000 0.000000\n"
                   "0.000000 0.000000 1.000000 0.000000\n"
                   "0.000000 0.000000 0.000000 1.000000\n");
}

TEST_F(qelTrackballGL, SpinTurnsAboutThePivot)
{
    qelTrackball t;
    // The window size must be set before the click, since the projection onto the hemisphere
    // depends on it.
    t.setWindowSize(width, height);
    const float pivot[3] = {1, 2, 3};
    t.setPivotOrigin(pivot);
    t.setSpinOnClick(32, 32);
    t.updateTrackballOnSpin(48, 32);  // drag to the right
    const float* m = t.getTrackBallMatrix();
    // The pivot is the fixed point of the turn, so the matrix has to map it onto itself.
    expectNear3(apply(m, 1, 2, 3), 1, 2, 3, 1e-5f);
    // The side facing the viewer turns to the right: a turn about +y.
    const auto front = apply(m, 1, 2, 4);
    EXPECT_GT(front[0], 1.f);
    EXPECT_NEAR(front[1], 2.f, 1e-5f);
    expectIdentityProduct(m, t.getInvTrackBallMatrix());
    EXPECT_EQ(toArray(t.getTrackBallMatrix()), toArray(m));

    // The GL matrix stack is left as it was.
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(toArray(modelview), kIdentity);
}

TEST_F(qelTrackballGL, SpinsAccumulateInViewCoordinates)
{
    qelTrackball t;
    t.setWindowSize(width, height);
    t.setTopView();
    t.setSpinOnClick(32, 32);
    t.updateTrackballOnSpin(48, 32);
    // New = R(drag) x R(top): the drag turns about the view's y axis.
    float expected[16];
    glPushMatrix();
    glLoadIdentity();
    float last[3], angle, axis[3];
    qelTrackball::projectToHemiSphere(32, 32, width, height, last);
    ASSERT_TRUE(qelTrackball::computeAngleAxisOnSpin(48, 32, last, width, height, angle, axis));
    // glRotatef multiplies on the right, so the call made first becomes the leftmost factor and
    // acts last on a point. Swapping the two calls would turn about the model's y axis instead.
    glRotatef(angle, axis[0], axis[1], axis[2]);
    glRotatef(90, 1, 0, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, expected);
    glPopMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(t.getTrackBallMatrix()[i], expected[i], 1e-5f) << i;
}

TEST_F(qelTrackballGL, SpinSwitches)
{
    qelTrackball t;
    t.setWindowSize(width, height);
    t.setSpinDisabled();
    t.setSpinOnClick(32, 32);
    EXPECT_TRUE(t.isSpinEnabled()) << "the click sets the motion flag";
    t.updateTrackballOnSpin(60, 10);
    EXPECT_EQ(toArray(t.getTrackBallMatrix()), kIdentity);

    t.setSpinEnabled();
    t.setSpinOnClick(32, 32);
    t.updateTrackballOnSpin(60, 10);
    EXPECT_NE(toArray(t.getTrackBallMatrix()), kIdentity);

    // Releasing must stop further turning but keep the turn reached so far.
    const M16 before = toArray(t.getTrackBallMatrix());
    t.releaseSpinTrackball();
    t.updateTrackballOnSpin(10, 60);
    EXPECT_EQ(toArray(t.getTrackBallMatrix()), before);
}

TEST_F(qelTrackballGL, StandardViews)
{
    qelTrackball t;
    t.setPanOnClick(0, 0);
    t.updateTrackballOnPan(80, 0);
    t.setOriginZ(-40);
    const float pivot[3] = {5, 5, 5};
    t.setPivotOrigin(pivot);

    t.setTopView();
    EXPECT_EQ(t.getOrigin()[0], 0.f);
    // A standard view drops the pan and the pivot but keeps the distance, so the user's zoom
    // survives.
    EXPECT_EQ(t.getOrigin()[2], -40.f);
    EXPECT_EQ(t.getPivotOrigin()[0], 0.f);
    expectNear3(apply(t.getTrackBallMatrix(), 0, 1, 0), 0, 0, 1);  // the top faces the viewer
    expectIdentityProduct(t.getTrackBallMatrix(), t.getInvTrackBallMatrix());

    // Each view replaces the one before. If they accumulated, the front view at the end would not
    // give the exact identity.
    t.setBottomView();
    expectNear3(apply(t.getTrackBallMatrix(), 0, -1, 0), 0, 0, 1);
    t.setLeftView();
    expectNear3(apply(t.getTrackBallMatrix(), -1, 0, 0), 0, 0, 1);
    t.setRightView();
    expectNear3(apply(t.getTrackBallMatrix(), 1, 0, 0), 0, 0, 1);
    t.setBackView();
    expectNear3(apply(t.getTrackBallMatrix(), 0, 0, -1), 0, 0, 1);
    t.setFrontView();
    EXPECT_EQ(toArray(t.getTrackBallMatrix()), kIdentity);
}

TEST_F(qelTrackballGL, CentringOnAPointKeepsTheTurnAndLaterSpinsTurnAboutIt)
{
    qelTrackball t;
    t.setTrackballMatrixTo(90, 0, 1, 0);
    const float pivot[3] = {1, 1, 1};
    t.setPivotOrigin(pivot);
    t.setOrigin(5, 6, -7);
    const float point[3] = {1, 2, 3};
    // The turn maps (x, y, z) to (z, y, -x), so the point (1, 2, 3) goes to (3, 2, -1). Bringing
    // it to zero needs the translation (-3, -2, 1) in the matrix, which lets pivot and pan return
    // to zero.
    t.centerOn(point, 10);
    expectNear3({t.getOrigin()[0], t.getOrigin()[1], t.getOrigin()[2]}, 0, 0, -10);
    expectNear3({t.getPivotOrigin()[0], t.getPivotOrigin()[1], t.getPivotOrigin()[2]}, 0, 0, 0);
    float q[3];
    t.toTrackballFrame(point, q);
    expectNear3({q[0], q[1], q[2]}, 0, 0, 0);
    // Still a quarter turn about y: one unit along world z lies along view x.
    const float beside[3] = {1, 2, 4};
    t.toTrackballFrame(beside, q);
    expectNear3({q[0], q[1], q[2]}, 1, 0, 0);
    expectIdentityProduct(t.getTrackBallMatrix(), t.getInvTrackBallMatrix());

    // No window size was set, so the default 1024 x 768 applies and the click lands on its centre.
    t.setSpinOnClick(512, 384);
    t.updateTrackballOnSpin(700, 300);
    t.toTrackballFrame(point, q);
    expectNear3({q[0], q[1], q[2]}, 0, 0, 0);

    // Too close to stand at: the distance stays below zero.
    t.centerOn(point, 0);
    EXPECT_EQ(t.getOrigin()[2], -0.0001f);
}

TEST_F(qelTrackballGL, ResetKeepsTheDistance)
{
    qelTrackball t;
    t.setOrigin(3, 4, -25);
    t.setTrackballMatrixTo(30, 0, 0, 1);
    t.resetTrackball();
    EXPECT_EQ(t.getOrigin()[0], 0.f);
    EXPECT_EQ(t.getOrigin()[1], 0.f);
    EXPECT_EQ(t.getOrigin()[2], -25.f);
    EXPECT_EQ(toArray(t.getTrackBallMatrix()), kIdentity);
    EXPECT_EQ(toArray(t.getInvTrackBallMatrix()), kIdentity);
}

TEST_F(qelTrackballGL, MatrixFromAnArrayAndItsInverse)
{
    // Needs row exchanges: a zero on the diagonal.
    const float m[16] = {0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    qelTrackball t;
    t.setTrackballMatrixTo(m);
    // The columns scale by 2, 3 and 4 and the matrix also translates, so a mere transpose would
    // fail as the inverse.
    EXPECT_EQ(toArray(t.getTrackBallMatrix()), toArray(m));
    expectIdentityProduct(m, t.getInvTrackBallMatrix());
}

TEST_F(qelTrackballGL, MultiplyOperations)
{
    qelTrackball t;
    t.setOrigin(1, 2, -30);
    t.setTrackballMatrixTo(40, 0, 1, 0);
    // Set again so that the translation check does not depend on what setTrackballMatrixTo does to
    // the origin.
    t.setOrigin(1, 2, -30);
    float m[16];

    // The calls under test multiply onto the current matrix, so each check starts from the
    // identity to read their factor alone.
    glLoadIdentity();
    t.updatePanningAndZooming();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    expectNear3({m[12], m[13], m[14]}, 1, 2, -30, 0);

    glLoadIdentity();
    t.multiplyTrackballMatrix();
    t.multiplyInverseTrackballMatrix();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], kIdentity[i], 1e-6f);

    // For a rotation the transpose is the inverse, the inverse-transpose the rotation.
    glLoadIdentity();
    t.multiplyTransposeTrackballMatrix();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], t.getInvTrackBallMatrix()[i], 1e-6f);
    glLoadIdentity();
    t.multiplyInverseTransposeTrackballMatrix();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], t.getTrackBallMatrix()[i], 1e-6f);
    // Leaves the modelview matrix as the identity, as SpinTurnsAboutThePivot expects to find it.
    glLoadIdentity();
}
