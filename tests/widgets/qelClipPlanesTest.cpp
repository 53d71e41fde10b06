/*
 * Tests a set of clip planes from picking and dragging to the cut they make in drawn geometry.
 * Geometry is clipped when drawn between enableClipping and disableClipping, and only if clipping
 * has been turned on. A drag needs the picker on, a visible plane and a picked one; it then
 * updates both the plane's position and its equation. An equation (a, b, c, d) keeps the points
 * with ax + by + cz + d >= 0, and the tests check it directly and by the columns left lit.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qelClipPlanes.h"
#include "support/GLContextFixture.h"
#include "support/GLQuery.h"
#include "support/PixelCamera.h"

using namespace QVD;
using qeltest::pixelNear;

namespace {

using V = Vector3<float>;
using Equation = std::array<double, 4>;

// Copies the four numbers out of the plane's own storage, so that two equations compare by value.
Equation equation(const qelClipPlaneWidget& plane)
{
    const double* e = plane.getEquation();
    return {e[0], e[1], e[2], e[3]};
}

// A 128 x 128 view, one unit per pixel: world (x, y, 0) at pixel (x + 64, y + 64),
// clicked at (x + 64, 64 - y); eye depths -100 .. 100.
class ClipPlanesGL : public qeltest::GLContextFixture
{
protected:
    ClipPlanesGL()
    {
        width = 128;
        height = 128;
    }
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
        qeltest::loadPixelProjection(camera, -100, 100);
        planes.addDefaultPlanes();
    }
    // A white square from -40 to 40 drawn between the planes' switches.
    void drawClipped()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        planes.enableClipping();
        glColor3f(1, 1, 1);
        glRectf(-40, -40, 40, 40);
        planes.disableClipping();
    }
    // The lit columns of the middle row.
    std::pair<int, int> litColumns()
    {
        const qeltest::PixelRegion row = pixelsUnlike(0, 64, 128, 1, {0, 0, 0});
        return {row.left, row.right};
    }
    bool dragTo(float x, float y, const AABB<float>& box)
    {
        // A copy, not a reference: the drag changes the plane in place and the old equation is
        // needed for the comparison.
        const qelClipPlaneWidget before = *planes.get(0);
        planes.onDrag(int(x) + 64, 64 - int(y), box);
        return equation(before) != equation(*planes.get(0));
    }

    qelGLCamera camera{128, 128};
    qelClipPlanes planes;
};

TEST_F(ClipPlanesGL, UntouchedPlanesKeepXFromMinusOne)
{
    ASSERT_EQ(planes.getSize(), 3u);
    EXPECT_EQ(planes.get(2)->getLabel(), "qel_default_plane_name_XY");
    EXPECT_FALSE(planes.isVisible());
    drawClipped();
    // The square covers x from -40 to 40, that is columns 24 to 103, since pixel 104 already lies
    // past its right edge.
    EXPECT_EQ(litColumns(), std::make_pair(24, 103)) << "clipping off";
    planes.setClippingEnabled(true);
    planes.enableClipping();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0 + i));
        double e[4];
        glGetClipPlane(GL_CLIP_PLANE0 + i, e);
        // GL returns the equation in eye coordinates, so the exact match also relies on a
        // modelview matrix that leaves it unchanged.
        EXPECT_EQ((Equation{e[0], e[1], e[2], e[3]}), (Equation{1, 0, 0, 1}));
    }
    planes.disableClipping();
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE1));
    drawClipped();
    // (1, 0, 0, 1) keeps x + 1 >= 0, so the first lit column is 64 - 1 = 63.
    EXPECT_EQ(litColumns(), std::make_pair(63, 103)) << "x >= -1 kept, hidden planes clip too";
}

TEST_F(ClipPlanesGL, DraggingTheYZPlaneMovesItsCutAndReversingKeepsTheOtherSide)
{
    planes.setClippingEnabled(true);
    planes.setPickerEnabled(true);
    planes.setVisibility(true);
    planes.get(0)->setPicked(true);
    const AABB<float> box(V(-10, -10, -10), V(10, 10, 10));
    ASSERT_TRUE(dragTo(2, 5, box));
    // This reads -x + 2 >= 0: the side with x up to 2 is kept, which makes 65 the last lit column
    // below.
    EXPECT_EQ(equation(*planes.get(0)), (Equation{-1, 0, 0, 2}));
    EXPECT_EQ(planes.get(0)->getPosition(), V(2, -5, 5)) << "centred on the scene in y and z";
    drawClipped();
    // The two untouched planes still keep x >= -1.
    EXPECT_EQ(litColumns(), std::make_pair(63, 65)) << "x > 2 cut away";

    // Reversing negates all four numbers, so the cut stays at x = 2 and only the kept side
    // changes. The later drag to 3 keeps the new sign.
    planes.get(0)->reverseEquation();
    EXPECT_EQ(equation(*planes.get(0)), (Equation{1, 0, 0, -2}));
    EXPECT_EQ(planes.get(0)->getSign(), 1.0);
    ASSERT_TRUE(dragTo(3, 0, box));
    EXPECT_EQ(equation(*planes.get(0)), (Equation{1, 0, 0, -3}));
    drawClipped();
    EXPECT_EQ(litColumns(), std::make_pair(67, 103)) << "x >= 3 kept";

    // Dropping the selection leaves the picker and visibility on, so the refused drag is due to
    // the missing pick alone.
    planes.unselectClippingPlanes();
    EXPECT_FALSE(dragTo(5, 0, box)) << "nothing picked";
}

TEST_F(ClipPlanesGL, DragsStayWithinTheSceneBoxWidenedByItsDiagonal)
{
    planes.setPickerEnabled(true);
    planes.setVisibility(true);
    planes.get(0)->setPicked(true);
    // The diagonal is 10, so x may go from 0 - 10 to 10 + 10, both ends included: -10 and 20 are
    // taken, -11 and 21 are not.
    const AABB<float> box(V(0, 0, 0), V(10, 0, 0));
    const struct
    {
        float x;
        bool taken;
    } cases[] = {{-10, true}, {20, true}, {-11, false}, {21, false}, {15, true}};
    for (const auto& c : cases) {
        // A drag shows up as a changed equation, so each accepted value must differ from the one
        // before it. The last case proves that a refusal does not block later drags.
        EXPECT_EQ(dragTo(c.x, 0, box), c.taken) << c.x;
        if (c.taken) {
            EXPECT_DOUBLE_EQ(planes.get(0)->getEquation()[3], c.x);
        }
    }
    // Without the picker or with every plane hidden nothing moves.
    planes.setPickerDisabled();
    EXPECT_FALSE(dragTo(1, 0, box));
    planes.setPickerEnabled(true);
    planes.setVisibility(false);
    EXPECT_FALSE(dragTo(1, 0, box));
}

TEST_F(ClipPlanesGL, TheXYPlaneTestsTheZItMovesTo)
{
    planes.setPickerEnabled(true);
    planes.setVisibility(true);
    qelClipPlaneWidget& xy = *planes.get(2);
    xy.setPicked(true);
    // Box diagonal 10: new z = -hx within -10 .. 10.
    const AABB<float> box(V(0, 0, 0), V(6, 8, 0));
    planes.onDrag(64 + 4, 64, box);
    // A hit at x = 4 becomes z = -4. In x and y the plane is centred on the box centre (3, 4),
    // with its corner 5 lower on each axis.
    EXPECT_EQ(xy.getPosition(), V(3 - 5, 4 - 5, -4));
    EXPECT_EQ(equation(xy), (Equation{0, 0, -1, -4}));
    // A hit with a y inside the box's z range but an x far outside it.
    planes.onDrag(64 + 50, 64, box);
    EXPECT_FLOAT_EQ(xy.getPosition().z, -4.0f) << "z = -50 would leave the scene";
}

TEST_F(ClipPlanesGL, PicksByIdAndNeverTheHiddenPlanes)
{
    // Two planes facing the view, their ids the reverse of their places.
    qelClipPlanes two;
    qelClipPlaneWidget* left = two.add(1, "left");
    // The right plane has id 0 but list index 1; code that mixed up the two would pick the left
    // one.
    qelClipPlaneWidget* right = two.add(0, "right");
    for (qelClipPlaneWidget* p : {left, right}) {
        p->setWidth(20);
        p->setHeight(20);
        p->setColor(Color4<float>(0, 0, 1, 0.5f));
        p->setEnabled();
    }
    left->setPosition(V(-40, -10, 0));
    right->setPosition(V(20, -10, 0));
    two.setPickerEnabled(true);
    // The click falls on world (30, 0), inside the right plane, which spans x from 20 to 40 and y
    // from -10 to 10.
    ASSERT_TRUE(two.runPicker(&camera, 64 + 30, 64, 2 + 1024));
    EXPECT_EQ(two.getPickedObjectId(), 0);
    EXPECT_TRUE(right->isPicked());
    EXPECT_FALSE(left->isPicked());
    EXPECT_EQ(right->getColor(), Color4<float>(1, 1, 1, 0.5f)) << "white, alpha kept";
    two.unselectClippingPlanes();
    EXPECT_EQ(right->getColor(), Color4<float>(0, 0, 1, 0.5f));

    EXPECT_FALSE(two.runPicker(&camera, 64, 64, 1026)) << "between the planes";
    right->setDisabled();
    // The same click as the successful one, so hiding the plane is what makes it miss.
    EXPECT_FALSE(two.runPicker(&camera, 64 + 30, 64, 1026)) << "hidden";
    EXPECT_FALSE(right->isPicked());
}

TEST_F(ClipPlanesGL, IdsBeyondTheGLClipPlanesAreRefused)
{
    EXPECT_GE(qeltest::glInteger(GL_MAX_CLIP_PLANES), 6);
    qelClipPlanes set;
    // A refused id returns null and leaves the list empty, so callers must check the result of
    // add.
    EXPECT_EQ(set.add(qelClipPlanes::kMaxPlanes, "beyond"), nullptr);
    EXPECT_EQ(set.getSize(), 0u);
    qelClipPlaneWidget* plane = set.add(7, "last");
    ASSERT_NE(plane, nullptr);
    plane->setId(40);  // renamed out of range: it can no longer clip
    set.setClippingEnabled(true);
    set.enableClipping();
    set.disableClipping();
    // Passing GL a plane number beyond its limit would record GL_INVALID_ENUM, so an empty error
    // string shows that the renamed plane was skipped.
    EXPECT_EQ(glErrors(), "");
}

TEST_F(ClipPlanesGL, DefaultPlanesCanBeSetAcrossTheSceneCentre)
{
    planes.setupDefaultPlanes(V(1, 2, 3), 4, 6);
    // Each plane passes through the centre (1, 2, 3): -x + 1 is zero at x = 1, and likewise for y
    // = 2 and z = 3.
    EXPECT_EQ(equation(*planes.get(0)), (Equation{-1, 0, 0, 1}));
    EXPECT_EQ(equation(*planes.get(1)), (Equation{0, -1, 0, 2}));
    EXPECT_EQ(equation(*planes.get(2)), (Equation{0, 0, -1, 3}));
    // The position is a corner: half the height, 3, below the centre's y, and half the width, 2,
    // beyond its z of 3, which gives 5.
    EXPECT_EQ(planes.get(0)->getPosition(), V(1, 2 - 3, 2 + 3));
    EXPECT_EQ(planes.get(2)->getPosition(), V(1 - 2, 2 - 3, 3));
    EXPECT_FLOAT_EQ(planes.get(1)->getRotationAngle(), -90.0f);
    // A plane of another name follows the hit on its drag plane.
    qelClipPlaneWidget* other = planes.add(3, "other");
    planes.unselectClippingPlanes();
    other->setPicked(true);
    other->setEnabled();
    planes.setPickerEnabled(true);
    // The window point (71, 55) is world (7, 9). That is far outside the unit box even when
    // widened by its diagonal of about 1.73, yet this plane takes both coordinates.
    planes.onDrag(64 + 7, 64 - 9, AABB<float>(V(0, 0, 0), V(1, 1, 1)));
    EXPECT_EQ(other->getPosition(), V(7, 9, 0));
}

}  // namespace
