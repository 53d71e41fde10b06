/*
 * Checks the shape widgets at two levels. The ShapesGL tests draw through a GL context and read
 * back either the transformed points or the number of primitives, so they judge what reaches GL
 * and whether its state is restored afterwards. The plain TESTs for circle, box and torus look at
 * the arrays a widget builds and do without the fixture. Coordinates are compared with small
 * tolerances, counts exactly.
 */
#include "qel/widgets/qelBoxWidget.h"
#include "qel/widgets/qelCircleWidget.h"
#include "qel/widgets/qelShapeWidgets.h"
#include "qel/widgets/qelTorus.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace QVD;
using qeltest::glFloat;
using qeltest::primitivesGenerated;

namespace {

using V = Vector3<float>;

class ShapesGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check
        // resetView() would run after a failed setup.
        if (HasFatalFailure())
            return;
        resetView();
    }

    // Distance from the z axis, ignoring z; subtract the centre first for a shape that stands
    // elsewhere.
    static float radius(const V& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

    static void expectModelViewIdentity()
    {
        // Steps of 5 hit the diagonal of the 16 elements (0, 5, 10, 15). The comparison is exact,
        // so a matrix undone by inverse transforms could fail through rounding where a saved and
        // restored one passes.
        const std::array<float, 16> m = qeltest::glMatrix(GL_MODELVIEW_MATRIX);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[std::size_t(i)], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
    }
};

TEST_F(ShapesGL, SpheresTakeTheirSizeCentreAndLevel)
{
    // The first argument is a diameter: 2 around (1, 0, 0) gives x from 0 to 2 and a distance of 1
    // for each point.
    const std::vector<V> points =
        qeltest::scenePoints<V>([] { qelSphereWidget::Render(2.0f, V(1, 0, 0), 3); });
    ASSERT_FALSE(points.empty());
    const auto [left, right] =
        std::minmax_element(points.begin(), points.end(), [](const V& a, const V& b) { return a.x < b.x; });
    EXPECT_NEAR(left->x, 0.0f, 1e-3f);
    EXPECT_NEAR(right->x, 2.0f, 1e-3f);
    for (const V& p : points)
        ASSERT_NEAR((p - V(1, 0, 0)).length(), 1.0f, 2e-3f);
    expectModelViewIdentity();
    // 128 triangles at level 2 and 8192 at level 5 fit a fourfold growth per level, which puts
    // level 3 at 512. Levels 0, 6 and -1 give that same 512 instead of nothing.
    for (auto [level, triangles] : {std::pair{0, 512u}, {6, 512u}, {-1, 512u}, {2, 128u}, {5, 8192u}})
        EXPECT_EQ(primitivesGenerated([level = level] { qelSphereWidget::Render(1, V(0, 0, 0), level); }),
                  triangles)
            << "level " << level;
}

TEST_F(ShapesGL, CylindersAndConesStandOnTheOrigin)
{
    // Four triangles per segment: 4 * 108 = 432 and 4 * 4 = 16. The counts 100 and 5 both yield 72
    // = 4 * 18, so they are drawn with 18 segments.
    for (auto [segments, triangles] : {std::pair{100, 72u}, {5, 72u}, {108, 432u}, {4, 16u}})
        EXPECT_EQ(
            primitivesGenerated([s = segments] { qelCylinderWidget::Render(1, 1, 0, 0, 0, 0, 0, 0, 0, s); }),
            triangles)
            << segments << " segments";
    // Diameter 2 and height 3, moved to x = 5: z must stay within 0 to 3 and the distance from the
    // moved axis within 1.
    const std::vector<V> cylinder =
        qeltest::scenePoints<V>([] { qelCylinderWidget::Render(2.0f, 3.0f, 0, 0, 0, 0, 5, 0, 0, 36); });
    for (const V& p : cylinder) {
        ASSERT_GE(p.z, -1e-3f);
        ASSERT_LE(p.z, 3.0f + 1e-3f);
        ASSERT_LE(radius(p - V(5, 0, 0)), 1.0f + 1e-3f);
    }
    // Turned by 90 degrees about y, the cone's apex lies at x = -height.
    const std::vector<V> cone =
        qeltest::scenePoints<V>([] { qelConeWidget::Render(2.0f, 4.0f, 90, 0, 1, 0, 0, 0, 0, 18); });
    // A turn of +90 degrees about y carries z onto x, so an apex at x = -4 was at z = -4 before
    // the turn.
    const auto apex =
        std::min_element(cone.begin(), cone.end(), [](const V& a, const V& b) { return a.x < b.x; });
    EXPECT_NEAR(apex->x, -4.0f, 1e-3f);
    expectModelViewIdentity();
}

TEST_F(ShapesGL, ArrowsPutTheirHeadsWhereTheySay)
{
    // A stretch of the arrow along z and the largest distance from the axis allowed in it.
    struct Section
    {
        float from, to, radius;
    };
    // Sections must be given in ascending z, because the first and last one supply the expected
    // ends. The ASSERTs return from this lambda only, so later calls in the test still run.
    auto expectSections = [](const std::vector<V>& points, std::vector<Section> sections) {
        ASSERT_FALSE(points.empty());
        for (const V& p : points) {
            // At a shared border such as z = 8 a point may match either neighbour, which lets the
            // wide base of a head pass where the shaft ends.
            const auto s = std::find_if(sections.begin(), sections.end(), [&](const Section& k) {
                return p.z >= k.from - 1e-3f && p.z <= k.to + 1e-3f && radius(p) <= k.radius + 1e-3f;
            });
            ASSERT_NE(s, sections.end()) << "(" << p.x << ", " << p.y << ", " << p.z << ") lies outside";
        }
        // Lying inside the sections is not enough, since a shorter arrow would do that too; its
        // ends must also reach the outer limits.
        const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                     [](const V& a, const V& b) { return a.z < b.z; });
        EXPECT_NEAR(low->z, sections.front().from, 1e-3f);
        EXPECT_NEAR(high->z, sections.back().to, 1e-3f);
    };
    // Heads are twice as wide as the shaft and as long as they are wide.
    expectSections(
        qeltest::scenePoints<V>([] { qelArrowWidget::Render(1, 10, true, 0, 0, 0, 0, 0, 0, 0, 18); }),
        {{0, 8, 0.5f}, {8, 10, 1}});
    // With false the head sits at the origin end, and the shaft fills the remaining z from 2 to
    // 10.
    expectSections(
        qeltest::scenePoints<V>([] { qelArrowWidget::Render(1, 10, false, 0, 0, 0, 0, 0, 0, 0, 18); }),
        {{0, 2, 1}, {2, 10, 0.5f}});
    // Two heads of length 2 leave 10 - 2 - 2 = 6 for the shaft.
    expectSections(
        qeltest::scenePoints<V>([] { qelLeftRightArrowWidget::Render(1, 10, 0, 0, 0, 0, 0, 0, 0, 18); }),
        {{0, 2, 1}, {2, 8, 0.5f}, {8, 10, 1}});
    // The head's base is a full ring of radius 1 at z = 8.
    const std::vector<V> arrow =
        qeltest::scenePoints<V>([] { qelArrowWidget::Render(1, 10, true, 0, 0, 0, 0, 0, 0, 0, 18); });
    // The sections only set upper limits for the radius, so a head that is too thin is caught
    // here.
    EXPECT_TRUE(std::any_of(arrow.begin(), arrow.end(), [](const V& p) {
        return std::fabs(p.z - 8) < 1e-3f && std::fabs(radius(p) - 1) < 1e-3f;
    }));
    expectModelViewIdentity();
}

TEST_F(ShapesGL, CirclesDrawTheirPointsAndRestoreSizes)
{
    // Both values differ from the size 4 passed to render() below, so a size left behind shows up
    // in the checks that follow.
    glPointSize(3);
    glLineWidth(2);
    EXPECT_EQ(primitivesGenerated([] {
                  qelCircleWidget::render(5, 0, V(0, 0, 1), V(0, 0, 0), 4, 50, qelCircleWidget::Points);
              }),
              36u)
        << "50 points is no built-in circle";
    // A loop closes itself: 18 points give 18 segments, where an open strip would give 17.
    EXPECT_EQ(primitivesGenerated([] {
                  qelCircleWidget::render(5, 0, V(0, 0, 1), V(0, 0, 0), 4, 18, qelCircleWidget::LineLoop);
              }),
              18u);
    // An unsupported point count falls back to 36, but this primitive type draws nothing.
    EXPECT_EQ(primitivesGenerated([] {
                  qelCircleWidget::render(5, 0, V(0, 0, 1), V(0, 0, 0), 4, 18,
                                          static_cast<qelCircleWidget::PrimitiveType>(2));
              }),
              0u);
    EXPECT_EQ(glFloat(GL_POINT_SIZE), 3.0f);
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 2.0f);
    // Here the first argument is a radius, unlike the diameter of the spheres: every point lies 5
    // from the centre.
    const std::vector<V> ring = qeltest::scenePoints<V>(
        [] { qelCircleWidget::render(5, 90, V(1, 0, 0), V(1, 2, 3), 1, 36, qelCircleWidget::Points); });
    ASSERT_EQ(ring.size(), 36u);
    for (const V& p : ring) {
        ASSERT_NEAR((p - V(1, 2, 3)).length(), 5.0f, 1e-3f);
        ASSERT_NEAR(p.y, 2.0f, 1e-3f) << "turned into the xz plane";
    }

    qelCircleWidget circle(4, "ring");
    EXPECT_EQ(circle.getResolution(), 72);
    EXPECT_TRUE(circle.getPoints().empty());
    EXPECT_EQ(primitivesGenerated([&] { circle.render(); }), 0u) << "no points before build";
    // setResolution() truncates 7.9 to 7 and builds the points at once, with no separate build
    // call.
    circle.setResolution(7.9f);
    EXPECT_EQ(circle.getPoints().size(), 7u);
    // Set after the points were built, yet the drawn circle follows it: the first point is at 10 +
    // 2 = 12, so the value acts as a radius.
    circle.setDia(2);
    circle.setPosition(V(10, 0, 0));
    circle.setPrimitiveType(qelCircleWidget::Points);
    const std::vector<V> seven = qeltest::scenePoints<V>([&] { circle.render(); });
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_NEAR(seven[0].x, 12.0f, 1e-3f);
    EXPECT_NEAR((seven[3] - V(10, 0, 0)).length(), 2.0f, 1e-3f);
    circle.setDisabled();
    EXPECT_EQ(primitivesGenerated([&] { circle.render(); }), 0u);
    expectModelViewIdentity();
}

// A float counter stops at 2^24, where adding 1 leaves it unchanged: the
// points are counted in an integer, and circles too large to draw are refused.
TEST(qelCircleWidget, BuildsOnlyCirclesItCanDraw)
{
    struct Case
    {
        float resolution;
        int stored;
        std::size_t points;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // kMaxPoints is the largest count that builds; one more is stored but leaves the points empty.
    // NaN and values beyond int need handling before the conversion, which C++ leaves undefined
    // for them: NaN is stored as 0, the others as the nearest int limit.
    const Case cases[] = {
        {3.0f, 3, 3},
        {float(qelCircleWidget::kMaxPoints), qelCircleWidget::kMaxPoints, qelCircleWidget::kMaxPoints},
        {float(qelCircleWidget::kMaxPoints + 1), qelCircleWidget::kMaxPoints + 1, 0},
        {16777300.0f, 16777300, 0},
        {0.5f, 0, 0},
        {-4.0f, -4, 0},
        {nan, 0, 0},
        {1e30f, std::numeric_limits<int>::max(), 0},
        {-1e30f, std::numeric_limits<int>::min(), 0},
    };
    for (const Case& c : cases) {
        qelCircleWidget circle;
        circle.setResolution(c.resolution);
        EXPECT_EQ(circle.getResolution(), c.stored) << c.resolution;
        // Fatal on purpose: back() below must not be called on an empty vector.
        ASSERT_EQ(circle.getPoints().size(), c.points) << c.resolution;
        if (c.points > 0) {
            // The last point lies one step short of the first, on the circle.
            const V& last = circle.getPoints().back();
            EXPECT_NEAR(last.length(), 1.0f, 1e-5f) << c.resolution;
            // atan2 reports the last angle as negative: with 3 points it is 240 degrees, read as
            // -120, or -2 * pi / 3.
            EXPECT_NEAR(std::atan2(last.y, last.x), -2.0f * 3.14159265f / c.resolution, 1e-5f)
                << c.resolution;
        }
    }
}

TEST(qelBoxWidget, BuildsEightCornersAndTwelveTriangles)
{
    qelBoxWidget box(2, 4, 6);
    EXPECT_TRUE(box.getVertices().empty());
    box.build();
    // Building twice must replace the arrays, not append: 8 corners, not 16.
    box.build();
    ASSERT_EQ(box.getVertices().size(), 8u);
    // Corners lie at half the extents, so 2 x 4 x 6 gives 1, 2 and 3.
    EXPECT_EQ(box.getVertices()[0], V(1, 2, -3));
    EXPECT_EQ(box.getVertices()[5], V(-1, -2, 3));
    EXPECT_EQ(box.getTexCoords()[2], Vector2<float>(1, 0));
    EXPECT_EQ(box.getCornerSigns()[6], V(-1, 1, -1));
    // This is (1, -2, 1) / sqrt(6): the y side weighs twice as much as the other two, so it is not
    // the even diagonal.
    EXPECT_EQ(box.getNormals()[3], V(0.408248f, -0.816497f, 0.408248f));
    ASSERT_EQ(box.getTriangles().size(), 12u);
    EXPECT_EQ(box.getTriangles()[11], qelFaceIndices3<unsigned int>(5u, 1u, 7u));
    box.setWidth(8);
    EXPECT_EQ(box.getVertices()[0].x, 1.0f) << "changing an extent does not rebuild";
    box.clear();
    EXPECT_TRUE(box.getTriangles().empty());
}

TEST(qelTorus, NeedsThreeRingsAndRepeatsItsSeams)
{
    // Three rings with the seam repeated both ways make (3 + 1) * (3 + 1) = 16 vertices, but only
    // 3 * 3 * 2 = 18 triangles. The outermost x is 2 + 0.5.
    qelTorus torus(2, 0.5f, 3);
    ASSERT_TRUE(torus.build());
    EXPECT_EQ(torus.getVertices().size(), 16u);
    EXPECT_EQ(torus.getTriangles().size(), 18u);
    EXPECT_EQ(torus.getVertices()[0], V(2.5f, 0, 0));
    EXPECT_EQ(torus.getVertices()[3], V(2.5f, 0, 0)) << "the profile's seam";
    EXPECT_NEAR(torus.getVertices()[15].x, 2.5f, 1e-6f) << "the sweep's seam";
    // A repeated vertex can carry its own texture coordinate at the seam, which a shared one could
    // not.
    EXPECT_EQ(torus.getTexCoords()[15], Vector2<float>(2, 1));
    for (const V& n : torus.getNormals())
        EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
    // Taken before the refused build, so it serves as the reference for unchanged triangles.
    const qelTorus copy(torus);
    torus.setRings(2);
    EXPECT_FALSE(torus.build());
    EXPECT_EQ(torus.getVertices().size(), 16u) << "a refused build changes nothing";
    EXPECT_EQ(copy.getTriangles(), torus.getTriangles());
    torus.clear();
    EXPECT_TRUE(torus.getVertices().empty());
}

}  // namespace
