/*
 * Checks an animation object that turns and slides a model. Setters store start, end, speed and
 * switches; each idle() advances the current values by one step, and update() applies them to the
 * current OpenGL matrix without advancing. The getters for the start values return the current
 * ones, which is how the tests follow a motion. The start tick of the time limit is shared by all
 * animations, so the order of calls matters there. The first group needs no graphics; the
 * qelAnimationGL tests need a context and read the matrix back.
 */
#include "qel/render/qelAnimation.h"

#include "support/GLContextFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <thread>

using QVD::qelAnimation;
using QVD::Vector3;

namespace {

void expectVec(const Vector3<float>& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(qelAnimation, DefaultsAreAtRestWithTheDocumentedMotion)
{
    const qelAnimation a;
    EXPECT_FALSE(a.isAnimationTimerEnabled());
    EXPECT_FLOAT_EQ(a.getAnimationTime(), 5.0f);
    EXPECT_FALSE(a.isRotationEnabled());
    EXPECT_FLOAT_EQ(a.getRotationSpeed(), 0.3f);
    EXPECT_FLOAT_EQ(a.getRotationFrom(), 0.0f);
    EXPECT_FLOAT_EQ(a.getRotationTo(), 360.0f);
    expectVec(a.getRotationAxis(), 0, 1, 0);
    EXPECT_TRUE(a.isSingleShotRotationEnabled());
    EXPECT_FALSE(a.isTranslationEnabled());
    expectVec(a.getTranslationSpeed(), 62.5f, 62.5f, 62.5f);
    expectVec(a.getTranslationFrom(), 500, 500, 500);
    expectVec(a.getTranslationTo(), 0, 0, 0);
    // The axis value is a set of bits: 1 is x, 2 is y and 8 is z, so the default slide moves z
    // alone.
    EXPECT_EQ(a.getTranslationAxis(), 8);
    EXPECT_TRUE(a.isSingleShotTranslationEnabled());
}

TEST(qelAnimation, IdleWithBothMotionsOffChangesNothing)
{
    qelAnimation a;
    a.setRotationFrom(10.0f);
    a.idle();
    EXPECT_FLOAT_EQ(a.getRotationFrom(), 10.0f);
    // Only a motion that is switched on takes a step, although the default start and end differ.
    expectVec(a.getTranslationFrom(), 500, 500, 500);
}

TEST(qelAnimation, DefaultTranslationOvershootsAtOnceAndStops)
{
    // +62.5 from 500 towards 0: 562.5 is past the end for a positive speed.
    qelAnimation a;
    a.setTranslationEnabled();
    a.idle();
    // Passing the end sets the value to the end itself, 0, not to 562.5. x and y are not selected
    // and keep 500.
    expectVec(a.getTranslationFrom(), 500, 500, 0);
    EXPECT_FALSE(a.isTranslationEnabled());
}

TEST(qelAnimation, SceneEntrySlideReachesTheEndOnTheEighthStep)
{
    qelAnimation a;
    // The sign of the speed must match the direction of travel. Here 500 / 62.5 gives exactly 8
    // steps.
    a.setTranslationSpeed(Vector3<float>(-62.5f, -62.5f, -62.5f));
    a.setTranslationEnabled(true);
    const float expected[8] = {437.5f, 375.f, 312.5f, 250.f, 187.5f, 125.f, 62.5f, 0.f};
    for (int step = 0; step < 8; ++step) {
        a.idle();
        EXPECT_FLOAT_EQ(a.getTranslationFrom().z, expected[step]) << "step " << step + 1;
        // The step that arrives also switches the motion off, so it is still on after steps 1 to 7
        // only.
        EXPECT_EQ(a.isTranslationEnabled(), step < 7) << "step " << step + 1;
    }
    a.idle();
    EXPECT_FLOAT_EQ(a.getTranslationFrom().z, 0.0f);
    // Switching on again continues from the end value instead of the start.
    a.setTranslationEnabled(true);
    a.idle();
    // The next step from 0 would be -62.5, past the end, so it is set back to 0 and the motion
    // stops again.
    EXPECT_FLOAT_EQ(a.getTranslationFrom().z, 0.0f);
    EXPECT_FALSE(a.isTranslationEnabled());
}

TEST(qelAnimation, RepeatingTranslationJumpsBackWithoutShowingTheEnd)
{
    qelAnimation a;
    a.setSingleShotTranslationEnabled(false);
    a.setTranslationAxis(1);
    a.setTranslationFrom(Vector3<float>(0, 0, 0));
    a.setTranslationTo(Vector3<float>(3, 0, 0));
    a.setTranslationSpeed(Vector3<float>(1, 1, 1));
    a.setTranslationEnabled(true);
    // The third step would give 3, which counts as arrived, so the start value 0 is shown in its
    // place.
    const float expected[7] = {1, 2, 0, 1, 2, 0, 1};
    for (float e : expected) {
        a.idle();
        EXPECT_FLOAT_EQ(a.getTranslationFrom().x, e);
        EXPECT_TRUE(a.isTranslationEnabled());
    }
    // A restart leaves the end value as it was, so the cycle can repeat.
    expectVec(a.getTranslationTo(), 3, 0, 0);
}

TEST(qelAnimation, OnlySelectedAxesMoveAndAnArrivalDoesNotStopTheOthersInThatStep)
{
    qelAnimation a;
    a.setTranslationAxis(1 | 2);
    a.setTranslationFrom(Vector3<float>(0, 0, 7));
    a.setTranslationTo(Vector3<float>(1, 10, 0));
    a.setTranslationSpeed(Vector3<float>(1, 2, 5));
    a.setTranslationEnabled(true);
    a.idle();
    // x arrives and switches translation off; y still moves in the same step.
    expectVec(a.getTranslationFrom(), 1, 2, 7);
    // One switch serves all axes: the first arrival ends the motion, and y stays at 2 although its
    // end is 10.
    EXPECT_FALSE(a.isTranslationEnabled());
    a.idle();
    expectVec(a.getTranslationFrom(), 1, 2, 7);
}

TEST(qelAnimation, TranslationThatNeverArrivesStaysEnabled)
{
    struct Case
    {
        // Axis bits passed to setTranslationAxis.
        int axis;
        Vector3<float> speed;
    };
    // A speed of 0 below the end, and the unused bit 4 that moves nothing.
    const Case cases[] = {{8, Vector3<float>(0, 0, 0)}, {4, Vector3<float>(1, 1, 1)}};
    for (const Case& c : cases) {
        qelAnimation a;
        a.setTranslationAxis(c.axis);
        a.setTranslationFrom(Vector3<float>(0, 0, 0));
        a.setTranslationTo(Vector3<float>(5, 5, 5));
        a.setTranslationSpeed(c.speed);
        a.setTranslationEnabled(true);
        for (int i = 0; i < 10; ++i)
            a.idle();
        expectVec(a.getTranslationFrom(), 0, 0, 0);
        // Nothing ever reaches the end, so callers cannot rely on a single-shot motion switching
        // itself off.
        EXPECT_TRUE(a.isTranslationEnabled()) << "axis bits " << c.axis;
    }
}

TEST(qelAnimation, AMotionThatIsNotFiniteEndsAtItsTargetOnTheNextStep)
{
    // Comparisons with NaN are false, so a plain test for having passed the end would never
    // succeed and the motion would run for ever.
    const float nan = std::nanf(""), inf = INFINITY;
    // A slide whose start overflowed, and one whose speed did (inf + -inf is NaN).
    const std::array<std::array<Vector3<float>, 2>, 2> slides = {
        {{Vector3<float>(nan, nan, nan), Vector3<float>(-1, -1, -1)},
         {Vector3<float>(inf, inf, inf), Vector3<float>(-inf, -inf, -inf)}}};
    // Repeating motions must stop as well, since a restart would only produce the same values
    // again.
    for (bool singleShot : {true, false})
        for (const auto& [from, speed] : slides) {
            qelAnimation a;
            a.setTranslationAxis(qelAnimation::AxisX | qelAnimation::AxisY | qelAnimation::AxisZ);
            a.setSingleShotTranslationEnabled(singleShot);
            a.setTranslationFrom(from);
            a.setTranslationTo(Vector3<float>(0, 0, 0));
            a.setTranslationSpeed(speed);
            a.setTranslationEnabled(true);
            a.idle();
            EXPECT_FALSE(a.isTranslationEnabled()) << singleShot;
            EXPECT_FALSE(a.isRunning());
            // The position becomes the finite target, so no NaN is left for drawing.
            expectVec(a.getTranslationFrom(), 0, 0, 0);
        }
    qelAnimation turn;
    turn.setRotationFrom(0.0f);
    turn.setRotationSpeed(nan);
    turn.setSingleShotRotationEnabled(false);
    turn.setRotationEnabled(true);
    turn.idle();
    EXPECT_FALSE(turn.isRotationEnabled());
    // The rotation follows the same rule: it ends at its end angle although it was set to repeat.
    EXPECT_FLOAT_EQ(turn.getRotationFrom(), turn.getRotationTo());
}

TEST(qelAnimation, AFlyInSlidesFromItsDistanceOrPlacesAModelTooLargeForAFloat)
{
    qelAnimation slide;
    // 2e38 still fits a float, whose largest value is about 3.4e38.
    slide.setFlyIn(2e38);
    EXPECT_TRUE(slide.isTranslationEnabled());
    expectVec(slide.getTranslationFrom(), 2e38f, 2e38f, 2e38f);
    // The speed is a tenth of the distance, towards 0.
    expectVec(slide.getTranslationSpeed(), -2e37f, -2e37f, -2e37f);
    int steps = 0;
    // The bound of 100 keeps a slide that never ends from hanging the test.
    while (slide.isTranslationEnabled() && steps < 100) {
        slide.idle();
        ++steps;
    }
    // Ten steps cover the distance; rounding in float may leave a rest that takes an eleventh.
    EXPECT_LE(steps, 11);
    // Along z, the default axis.
    EXPECT_EQ(slide.getTranslationFrom().z, 0.0f);
    // 4e38 is finite as a double but too large for a float. Like infinity and NaN it gives no
    // slide: the model is put at its target at once.
    for (double distance : {4e38, double(INFINITY), double(NAN)}) {
        qelAnimation placed;
        placed.setFlyIn(distance);
        EXPECT_FALSE(placed.isTranslationEnabled()) << distance;
        EXPECT_FALSE(placed.isRunning()) << distance;
        expectVec(placed.getTranslationFrom(), 0, 0, 0);
    }
}

TEST(qelAnimation, SceneRotationTakes1201TicksPerTurn)
{
    qelAnimation a;
    a.setSingleShotRotationEnabled(false);
    a.setRotationEnabled(true);
    for (int i = 0; i < 1200; ++i)
        a.idle();
    // 360 / 0.3 is 1200, but the rounded float sum is still just below 360 after that many steps,
    // so the turn needs one more.
    EXPECT_LT(a.getRotationFrom(), 360.0f);
    EXPECT_GT(a.getRotationFrom(), 359.0f);
    a.idle();
    // Wrapping returns to the start angle and drops the excess over 360.
    EXPECT_FLOAT_EQ(a.getRotationFrom(), 0.0f);
    EXPECT_TRUE(a.isRotationEnabled());
}

TEST(qelAnimation, SingleShotRotationStopsAtTheEndAndResumesFromThere)
{
    qelAnimation a;
    a.setRotationFrom(80.0f);
    a.setRotationTo(90.0f);
    a.setRotationSpeed(4.0f);
    a.setRotationEnabled();
    a.idle();
    a.idle();
    EXPECT_FLOAT_EQ(a.getRotationFrom(), 88.0f);
    a.idle();
    // 88 + 4 = 92 is past the end, so the angle is set to 90.
    EXPECT_FLOAT_EQ(a.getRotationFrom(), 90.0f);
    EXPECT_FALSE(a.isRotationEnabled());
    a.setRotationEnabled(true);
    a.idle();
    EXPECT_FLOAT_EQ(a.getRotationFrom(), 90.0f);
    EXPECT_FALSE(a.isRotationEnabled());
    // setRotationFrom resets the current angle.
    a.setRotationFrom(5.0f);
    // The setter replaces both the start and the current angle, which switching on again does not
    // do.
    EXPECT_FLOAT_EQ(a.getRotationFrom(), 5.0f);
}

TEST(qelAnimation, CopiesCarryEveryFieldAndStayIndependent)
{
    qelAnimation a;
    a.setAnimationTime(2.5f);
    a.setRotationEnabled(true);
    a.setRotationSpeed(1.5f);
    a.setRotationFrom(12.0f);
    a.setRotationTo(45.0f);
    a.setRotationAxis(Vector3<float>(1, 0, 0));
    a.setSingleShotRotationEnabled(false);
    a.setTranslationEnabled(true);
    a.setTranslationSpeed(Vector3<float>(1, 2, 3));
    a.setTranslationFrom(Vector3<float>(4, 5, 6));
    a.setTranslationTo(Vector3<float>(40, 50, 60));
    a.setTranslationAxis(3);
    a.setSingleShotTranslationEnabled(false);
    // One step before copying makes the current values differ from the start values, so a copy
    // that took only one of the two would be noticed.
    a.idle();

    qelAnimation b(a);
    qelAnimation c;
    c = a;
    for (const qelAnimation* x : {&b, &c}) {
        EXPECT_FLOAT_EQ(x->getAnimationTime(), 2.5f);
        EXPECT_TRUE(x->isRotationEnabled());
        EXPECT_FLOAT_EQ(x->getRotationSpeed(), 1.5f);
        // 12 + 1.5 after the one step.
        EXPECT_FLOAT_EQ(x->getRotationFrom(), 13.5f);
        EXPECT_FLOAT_EQ(x->getRotationTo(), 45.0f);
        expectVec(x->getRotationAxis(), 1, 0, 0);
        EXPECT_FALSE(x->isSingleShotRotationEnabled());
        EXPECT_TRUE(x->isTranslationEnabled());
        expectVec(x->getTranslationSpeed(), 1, 2, 3);
        // Axis bits 3 select x and y: 4 + 1 and 5 + 2, while z keeps 6.
        expectVec(x->getTranslationFrom(), 5, 7, 6);
        expectVec(x->getTranslationTo(), 40, 50, 60);
        EXPECT_EQ(x->getTranslationAxis(), 3);
        EXPECT_FALSE(x->isSingleShotTranslationEnabled());
    }
    // The copies keep the start values: a repeating motion returns to them.
    b.setTranslationTo(Vector3<float>(5.5f, 50, 60));
    b.idle();
    // The step to 6 passes the new end 5.5. The copy returns to the start 4 that was set on the
    // original, not to the 5 it was copied at.
    EXPECT_FLOAT_EQ(b.getTranslationFrom().x, 4.0f);
    EXPECT_FLOAT_EQ(a.getTranslationFrom().x, 5.0f);
}

TEST(qelAnimation, ElapsedTimeLimitHoldsEveryAnimationWithItsTimerOn)
{
    qelAnimation limited;
    limited.setRotationSpeed(1.0f);
    limited.setRotationEnabled(true);
    limited.setAnimationTime(0.0f);
    // Switching the timer on sets the start tick from which the limit is measured.
    limited.setAnimationTimerEnabled(true);
    limited.idle();
    EXPECT_FLOAT_EQ(limited.getRotationFrom(), 0.0f) << "a limit of 0 s has always passed";

    // The copy takes over the timer switch, and its limit is measured from the same shared tick.
    qelAnimation generous = limited;
    generous.setAnimationTime(3600.0f);
    generous.idle();
    EXPECT_FLOAT_EQ(generous.getRotationFrom(), 1.0f);

    limited.setAnimationTime(0.2f);
    // 0.3 s is longer than the limit of 0.2 s, so the next step is held back.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    limited.idle();
    EXPECT_FLOAT_EQ(limited.getRotationFrom(), 0.0f);
    // Any animation switching its timer on restarts the shared start tick.
    qelAnimation other;
    other.setAnimationTimerEnabled(true);
    // Only other was touched, yet limited may move again: less than 0.2 s has passed since the new
    // tick. A pause of that length before this line would make the test fail.
    limited.idle();
    EXPECT_FLOAT_EQ(limited.getRotationFrom(), 1.0f);
    // Switching the limit off lets the motion run again whatever the time.
    limited.setAnimationTime(0.0f);
    limited.setAnimationTimerEnabled(false);
    limited.idle();
    EXPECT_FLOAT_EQ(limited.getRotationFrom(), 2.0f);
}

// ---------------------------------------------------------------- GL side

class qelAnimationGL : public qeltest::GLContextFixture
{
protected:
    // The modelview matrix that update leaves on an identity matrix.
    static std::array<float, 16> appliedMatrix(const qelAnimation& a)
    {
        glMatrixMode(GL_MODELVIEW);
        // update() multiplies onto the current matrix, so without this reset the result of the
        // previous call would be included.
        glLoadIdentity();
        a.update();
        std::array<float, 16> m{};
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        return m;
    }

    static void expectMatrix(const std::array<float, 16>& actual, const std::array<float, 16>& expected)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
    }

    // OpenGL returns matrices column by column, so elements 12 to 14 hold the translation.
    static constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

TEST_F(qelAnimationGL, UpdateTranslatesAlongTheSelectedAxesOnly)
{
    qelAnimation a;
    a.setTranslationFrom(Vector3<float>(3, 4, 5));
    a.setTranslationAxis(1 | 8);
    expectMatrix(appliedMatrix(a), kIdentity);  // translation off
    a.setTranslationEnabled(true);
    // Bits 1 and 8 apply x = 3 and z = 5; the stored y = 4 is ignored.
    expectMatrix(appliedMatrix(a), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 5, 1});
}

TEST_F(qelAnimationGL, UpdateRotatesAfterTranslating)
{
    qelAnimation a;
    a.setRotationFrom(90.0f);
    a.setRotationEnabled(true);
    // Rotation only: 90 degrees about y.
    expectMatrix(appliedMatrix(a), {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    a.setTranslationAxis(2);
    a.setTranslationFrom(Vector3<float>(0, 7, 0));
    a.setTranslationEnabled(true);
    // The rotation part is the same as before, with 7 added in element 13, the y translation.
    expectMatrix(appliedMatrix(a), {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 7, 0, 1});
}

TEST_F(qelAnimationGL, UpdateSkipsAZeroAngleOrAZeroAxis)
{
    qelAnimation a;
    a.setRotationEnabled(true);
    expectMatrix(appliedMatrix(a), kIdentity);  // angle 0
    a.setRotationFrom(30.0f);
    // Normalizing this axis would give a proper y axis and a turn of 30 degrees, so an identity
    // matrix shows that such a short axis is treated as zero.
    a.setRotationAxis(Vector3<float>(0, 5e-8f, 0));
    expectMatrix(appliedMatrix(a), kIdentity);
    EXPECT_EQ(glErrors(), "");
}

TEST_F(qelAnimationGL, UpdateKeepsApplyingTheLastValuesOnceTheTimeIsUp)
{
    qelAnimation a;
    a.setTranslationAxis(1);
    a.setTranslationFrom(Vector3<float>(0, 0, 0));
    a.setTranslationTo(Vector3<float>(100, 0, 0));
    a.setTranslationSpeed(Vector3<float>(2, 0, 0));
    a.setTranslationEnabled(true);
    a.setAnimationTime(3600.0f);
    a.setAnimationTimerEnabled(true);
    // This step is within the hour and moves x to 2.
    a.idle();
    a.setAnimationTime(0.0f);
    // The limit has passed, so this step is held, but the translation stays switched on and
    // update() goes on applying x = 2.
    a.idle();
    expectMatrix(appliedMatrix(a), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1});
}

}  // namespace
