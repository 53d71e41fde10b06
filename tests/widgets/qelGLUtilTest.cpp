/*
 * Draws with the qelGLUtil helpers in a real OpenGL context and judges them by what GL reports:
 * pixels read back, counts of generated primitives, scene points and state queries. GLUtilGL
 * resets the view before a test, so the scene range -1 to 1 fills the 64 x 64 window until the
 * test loads matrices of its own. The drawing calls go as lambdas into measuring helpers that run
 * them and return the result, which therefore depends on the matrices and GL state current at that
 * moment. ScreenshotGL uses a small window of odd width to test reading pixels into cv::Mat
 * images.
 */
#include "qel/render/qelBoxFaces.h"
#include "qel/widgets/qelGLUtil.h"

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

using namespace QVD;
using qeltest::glFloat;
using qeltest::glInteger;
using qeltest::pixelNear;
using qeltest::primitivesGenerated;

namespace {

using V = Vector3<float>;
using C = Color4<float>;

class GLUtilGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this check keeps
        // resetView from calling GL without a working context.
        if (HasFatalFailure())
            return;
        resetView();
    }
};

TEST_F(GLUtilGL, LinesAndPointsDrawUnlitInTheirColourAndRestoreTheState)
{
    // Pixel centres of a square around the middle of the 64 x 64 view.
    const float p = 15.5f / 32.0f;
    // In window pixels -p lands on 32 - 15.5 = 16.5 and p on 47.5, the centres of pixels 16 and
    // 47, so the pixel checks don't depend on how GL rounds at a pixel's border.
    const std::vector<V> corners{V(-p, -p, 0), V(p, -p, 0), V(p, p, 0), V(-p, p, 0)};
    // Lighting, blue, width 3 and size 7 differ both from GL's defaults and from what the draws
    // below pass. The checks at the end can thus tell a true restore from a reset to the defaults.
    glEnable(GL_LIGHTING);
    glColor4f(0, 0, 1, 1);
    glLineWidth(3);
    glPointSize(7);
    // GL_LINE_LOOP closes itself, so four corners give four segments.
    EXPECT_EQ(primitivesGenerated(
                  [&] { qelGLUtil::renderLines(corners.data(), 4, C(1, 0, 0, 1), 1.0f, GL_LINE_LOOP); }),
              4u);
    // Pixel (32, 16) lies on the bottom edge. Pure red also shows that lighting was off during the
    // draw, since a lit vertex takes its colour from the material and not from the colour set.
    EXPECT_TRUE(pixelNear(readPixel(32, 16), {255, 0, 0}));
    EXPECT_TRUE(pixelNear(readPixel(32, 32), {0, 0, 0}));

    // Points lie over what is nearer (a depth buffer cleared to 0): the
    // depth test is off for them.
    glClearDepth(0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    EXPECT_EQ(primitivesGenerated([&] { qelGLUtil::renderPoints(corners.data(), 4, C(0, 1, 0, 1), 3.0f); }),
              4u);
    // A point of size 3 centred on 47.5 covers 46 to 49, so pixels 46 to 48 are green and 50 stays
    // black.
    EXPECT_TRUE(pixelNear(readPixel(47, 47), {0, 255, 0}));
    EXPECT_TRUE(pixelNear(readPixel(48, 48), {0, 255, 0})) << "three pixels wide";
    EXPECT_TRUE(pixelNear(readPixel(50, 50), {0, 0, 0}));

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 3.0f);
    EXPECT_EQ(glFloat(GL_POINT_SIZE), 7.0f);
    EXPECT_EQ(qeltest::glFloats<4>(GL_CURRENT_COLOR), (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    // A null array with a count of 4 and a valid array with a count of 0 must both end without
    // drawing.
    EXPECT_EQ(primitivesGenerated([&] { qelGLUtil::renderLines(nullptr, 4, C(1, 0, 0, 1), 1, GL_LINES); }),
              0u);
    EXPECT_EQ(primitivesGenerated([&] { qelGLUtil::renderPoints(corners.data(), 0, C(1, 0, 0, 1), 1); }), 0u);
}

TEST_F(GLUtilGL, BoxesTakeTheirFacesCornersAndTriangles)
{
    // Six faces of four corners each. The face is found by position, so the order of the faces is
    // part of what is checked: the -X face is the fourth and starts at index 3 x 4 = 12.
    Vector3<float> faces[24];
    getBoxFaceVertices(V(0, 0, 0), V(1, 2, 3), faces);
    const V minusX[4] = {V(0, 2, 3), V(0, 2, 0), V(0, 0, 0), V(0, 0, 3)};
    EXPECT_TRUE(std::equal(minusX, minusX + 4, faces + 12)) << "the -X face";
    EXPECT_EQ(primitivesGenerated([] { qelGLUtil::renderBox(V(0, 0, 0), V(1, 2, 3)); }), 6u);
    // The single-size form draws a cube centred on the origin, so size 4 spans -2 to 2. Corners
    // come back once for each face that uses them; sorting and dropping repeats leaves the eight
    // distinct ones, the lowest first and the highest last.
    std::vector<V> drawn = qeltest::scenePoints<V>([] { qelGLUtil::renderBox(4.0f); });
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    EXPECT_EQ(drawn.size(), 8u);
    EXPECT_EQ(drawn.front(), V(-2, -2, -2));
    EXPECT_EQ(drawn.back(), V(2, 2, 2));

    const std::vector<V> corners = qeltest::scenePoints<V>(
        [] { qelGLUtil::renderBoxCorners(V(0, 0, 0), V(10, 10, 10), V(0, 0, 0), 4.0f); });
    // Eight corners with three lines each and two points per line make 48.
    ASSERT_EQ(corners.size(), 48u);
    const std::vector<V> first(corners.begin(), corners.begin() + 6);
    // A line's length is the box edge over the last argument, 10 / 4 = 2.5. The lines run along x,
    // y and z in turn, each starting again at the corner.
    EXPECT_EQ(first, (std::vector<V>{V(0, 0, 0), V(2.5f, 0, 0), V(0, 0, 0), V(0, 2.5f, 0), V(0, 0, 0),
                                     V(0, 0, 2.5f)}));
    // At the far corner the lines must point back into the box, so 10 - 2.5 = 7.5.
    const std::vector<V> last(corners.end() - 6, corners.end());
    EXPECT_EQ(last, (std::vector<V>{V(10, 10, 10), V(7.5f, 10, 10), V(10, 10, 10), V(10, 7.5f, 10),
                                    V(10, 10, 10), V(10, 10, 7.5f)}));
    const std::vector<V> skewed = qeltest::scenePoints<V>(
        [] { qelGLUtil::renderBoxCorners(V(0, 0, 0), V(10, 10, 10), V(1, 0, 0), 4.0f); });
    // Index 3 is the end of the first corner's y line. Without skew it would be (0, 2.5, 0); the
    // skew of 1 in x moves it to (1, 2.5, 0).
    EXPECT_EQ(skewed[3], V(1, 2.5f, 0)) << "the skew moves the other coordinates of the end";

    // Six faces of two triangles each.
    EXPECT_EQ(primitivesGenerated([] { qelGLUtil::renderTriangularCube(2, 5, 0, 0); }), 12u);
    // The unit cube is shifted by (5, 6, 7), so its points must span 5 to 6, 6 to 7 and 7 to 8.
    const std::vector<V> cube =
        qeltest::scenePoints<V>([] { qelGLUtil::renderTriangularCube(V(0, 0, 0), V(1, 1, 1), 5, 6, 7); });
    for (const V& p : cube)
        ASSERT_TRUE(p.x >= 5 && p.x <= 6 && p.y >= 6 && p.y <= 7 && p.z >= 7 && p.z <= 8);
    // Element 12 of GL's column-major matrix is the x translation. Zero shows that the shift of 5
    // did not stay on the caller's matrix.
    EXPECT_EQ(qeltest::glMatrix(GL_MODELVIEW_MATRIX)[12], 0.0f);
}

TEST_F(GLUtilGL, QuadsPlanesStarsAndSpiralsDrawTheirVertices)
{
    // The whole quad lies at the z of the second corner, 5, and the 9 of the first is ignored.
    // Lines come back as pairs of points, so the four sides give eight.
    EXPECT_EQ(qeltest::scenePoints<V>([] { qelGLUtil::drawQuad(V(1, 2, 9), V(3, 4, 5), GL_LINE_LOOP); }),
              (std::vector<V>{V(3, 4, 5), V(1, 4, 5), V(1, 4, 5), V(1, 2, 5), V(1, 2, 5), V(3, 2, 5),
                              V(3, 2, 5), V(3, 4, 5)}));
    // With GL_POINTS just the second corner is drawn, not the four corners of the outline.
    EXPECT_EQ(qeltest::scenePoints<V>([] { qelGLUtil::drawQuad(V(1, 2, 9), V(3, 4, 5), GL_POINTS); }),
              std::vector<V>{V(3, 4, 5)});

    // GL hands polygons back as triangles: compare the corners drawn.
    auto corners = [](std::vector<V> points) {
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        return points;
    };
    // The six bounds are chosen so that mixing up two axes shows in the result. The plane's own
    // axis takes the 7 instead of its bounds: the X plane uses y from 1 to 4 and z from 2 to 5.
    const float lo[3] = {0, 1, 2}, hi[3] = {3, 4, 5};
    EXPECT_EQ(corners(qeltest::scenePoints<V>([&] { qelGLUtil::drawPlaneX(7, lo, hi, 1, 0, 0, 1); })),
              corners({V(7, 4, 2), V(7, 1, 2), V(7, 1, 5), V(7, 4, 5)}));
    EXPECT_EQ(corners(qeltest::scenePoints<V>([&] { qelGLUtil::drawPlaneY(7, lo, hi, 1, 0, 0, 1); })),
              corners({V(0, 7, 5), V(0, 7, 2), V(3, 7, 2), V(3, 7, 5)}));
    EXPECT_EQ(corners(qeltest::scenePoints<V>([&] { qelGLUtil::drawPlaneZ(7, lo, hi, 0, 1, 0, 0.5f); })),
              corners({V(0, 4, 7), V(0, 1, 7), V(3, 1, 7), V(3, 4, 7)}));
    // Unlike renderLines and renderPoints, the plane functions leave their colour as the current
    // one.
    EXPECT_EQ(qeltest::glFloats<4>(GL_CURRENT_COLOR), (std::array<float, 4>{0, 1, 0, 0.5f}));

    const std::vector<V> star = qeltest::scenePoints<V>([] { qelGLUtil::buildLineStar(4); });
    // Nine segments of two points each.
    ASSERT_EQ(star.size(), 18u);
    for (std::size_t i = 0; i < 18; i += 2) {
        // Two ends that add up to zero are mirror images about the origin, so the segment passes
        // through it and is centred there.
        EXPECT_EQ(star[i] + star[i + 1], V(0, 0, 0)) << "segment " << i / 2 << " runs through the origin";
        // Size 4 means a reach of at least 4 / 2 = 2 to either side; diagonal segments may be
        // longer.
        EXPECT_GE(star[i].length(), 2.0f);
    }
    glEnable(GL_LIGHTING);
    EXPECT_EQ(primitivesGenerated([] { qelGLUtil::renderLineStar(4, 2, 1, 1, 0); }), 9u);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // The depth range and the line width must read the same as before the star was drawn with
    // width 2.
    EXPECT_EQ(qeltest::glFloats<2>(GL_DEPTH_RANGE), (std::array<float, 2>{0, 1}));
    EXPECT_EQ(glFloat(GL_LINE_WIDTH), 1.0f);

    EXPECT_EQ(primitivesGenerated([] { qelGLUtil::drawSpiral(true); }), 99u);
}

TEST_F(GLUtilGL, HighlightFramesTheViewportAndRestoresTheMatrices)
{
    // These matrices would misplace a frame drawn through them: a square from -1 to 1 would cover
    // x from 32 to 64 and y from 16 to 48. Finding the frame on the window's border shows that
    // they were set aside for the draw.
    glMatrixMode(GL_PROJECTION);
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 0, 0);
    const auto projection = qeltest::glMatrix(GL_PROJECTION_MATRIX);
    const auto modelView = qeltest::glMatrix(GL_MODELVIEW_MATRIX);
    glEnable(GL_DEPTH_TEST);
    qelGLUtil::HighlightGLWindow(1, 1, 0, 1);
    // One pixel on the left border, one on the top border and one in the middle, which must stay
    // black.
    EXPECT_TRUE(pixelNear(readPixel(0, 32), {255, 255, 0}));
    EXPECT_TRUE(pixelNear(readPixel(32, 63), {255, 255, 0}));
    EXPECT_TRUE(pixelNear(readPixel(32, 32), {0, 0, 0}));
    EXPECT_EQ(qeltest::glMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(qeltest::glMatrix(GL_MODELVIEW_MATRIX), modelView);
    // The matrix mode counts as state too: if it stayed on GL_PROJECTION, the caller's next
    // transform would change the wrong matrix.
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(GLUtilGL, CylindersAndArrowsRunBetweenTheirPoints)
{
    const float tolerance = 2e-3f;
    // Takes the points of a shape along the x axis and checks that none leaves the given x range
    // or radius. It proves bounds and that something was drawn, not the exact shape. An assertion
    // that fails in here leaves just the lambda, and the test goes on with the next shape.
    auto within = [&](const std::vector<V>& points, float x0, float x1, float radius) {
        ASSERT_FALSE(points.empty());
        for (const V& p : points) {
            ASSERT_GE(p.x, x0 - tolerance);
            ASSERT_LE(p.x, x1 + tolerance);
            ASSERT_LE(std::sqrt(p.y * p.y + p.z * p.z), radius + tolerance);
        }
    };
    const V from(0, 0, 0), to(10, 0, 0);
    // With end radii 1 and 2 the larger one is the bound.
    within(qeltest::scenePoints<V>([&] { qelGLUtil::drawSolidCylinder(from, to, 1, 2, false); }), 0, 10, 2);
    within(qeltest::scenePoints<V>([&] { qelGLUtil::drawSolidCylinder(from, to, 1, 1, 8, true); }), 0, 10, 1);
    // The shaft has radius 0.5 while the bound is 1, which leaves room for a head twice as wide.
    within(qeltest::scenePoints<V>([&] { qelGLUtil::drawArrow(from, to, 0.5f, 12, false); }), 0, 10, 1);
    // The head starts four radii before the end.
    for (const V& p : qeltest::scenePoints<V>([&] { qelGLUtil::drawArrow(from, to, 0.5f, 12, false); })) {
        // A point farther out than the shaft can only belong to the rim of the head, which must
        // lie at 10 - 4 x 0.5 = 8.
        if (std::sqrt(p.y * p.y + p.z * p.z) > 0.5f + tolerance) {
            ASSERT_NEAR(p.x, 8.0f, tolerance);
        }
    }
    // Pointing down z, and between equal points.
    within(qeltest::scenePoints<V>([] {
               // The lambda above measures along x only, so a quarter turn about y brings the
               // cylinder there: z = -4 becomes x = -4. The matrix can be reset right after the
               // draw because GL transforms the vertices as they are drawn.
               glRotatef(90, 0, 1, 0);
               qelGLUtil::drawSolidCylinder(V(0, 0, 0), V(0, 0, -4), 1, 1, false);
               glLoadIdentity();
           }),
           -4, 0, 1);
    // Equal end points give no direction to align the cylinder with. The call must still draw
    // something and cause no GL error.
    EXPECT_GT(
        primitivesGenerated([] { qelGLUtil::drawSolidCylinder(V(1, 1, 1), V(1, 1, 1), 1, 1, 8, false); }),
        0u);
    EXPECT_EQ(glErrors(), "");
}

TEST_F(GLUtilGL, MaterialsDragsAndInformation)
{
    qelGLUtil::setGLMaterial(1, 0.5f, 0.25f, 0.8f, 0.1f, 0.5f, 1.0f, 20);
    // The diffuse colour is (1, 0.5, 0.25) times the factor 0.5, while the alpha of 0.8 is not
    // scaled. This reads the back side and the next line the front, since the material is set for
    // both.
    EXPECT_EQ(qeltest::glMaterial4(GL_BACK, GL_DIFFUSE), (std::array<float, 4>{0.5f, 0.25f, 0.125f, 0.8f}));
    EXPECT_EQ(qeltest::glMaterial1(GL_FRONT, GL_SHININESS), 20.0f);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    qelGLUtil::setGLMaterialToDefaultState();
    // The reset has values of its own: GL's initial specular alpha is 1, here it is 0.
    EXPECT_EQ(qeltest::glMaterial4(GL_FRONT, GL_SPECULAR), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));

    EXPECT_EQ(qelGLUtil::getDraggedPos_XY(2, 3), V(2, 3, 0));
    // Seen from above (the view turned 90 degrees about x), a drag right
    // moves along +x and a drag up along -z.
    glRotatef(90, 1, 0, 0);
    // With this turn a scene point (x, 0, z) shows at (x, -z), so a drag of (2, 3) needs z = -3.
    // The tolerance is there because the cosine of 90 degrees may not come out as an exact zero.
    const V xz = qelGLUtil::getDraggedPos_XZ(2, 3);
    EXPECT_NEAR(xz.x, 2, 1e-6f);
    EXPECT_NEAR(xz.y, 0, 1e-6f);
    EXPECT_NEAR(xz.z, -3, 1e-6f);

    // The query must hand its results back in the struct and print nothing.
    testing::internal::CaptureStdout();
    const qelGLInfoStruct info = qelGLUtil::getGLInfo();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(info.vendor, nullptr);
    ASSERT_NE(info.gluVersion, nullptr);
    EXPECT_EQ(info.reserved, nullptr);
    // GL guarantees at least eight lights, so this holds for whatever driver runs the test.
    EXPECT_GE(info.maxLights, 8);
    EXPECT_EQ(info.maxTextureSize, glInteger(GL_MAX_TEXTURE_SIZE));
    EXPECT_GT(info.maxViewportHeight, 0);
    EXPECT_GE(info.pointSizeMax, info.pointSizeMin);
    EXPECT_EQ(info.depthBits, 24);
    EXPECT_EQ(info.stencilBits, 8);
}

TEST_F(GLUtilGL, RulersGoOnTheEdgeFarthestFromTheCentreOnScreen)
{
    double modelView[16], projection[16];
    int viewport[4];
    // The projection and the viewport stay the same for the whole test; the model view is read
    // again after the rotation because the functions work on the arrays passed in.
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double start[3], end[3];
    // Exact comparison works because the expected ends are corner values of the box.
    auto expectEdge = [&](std::array<double, 3> s, std::array<double, 3> e) {
        EXPECT_EQ((std::array<double, 3>{start[0], start[1], start[2]}), s);
        EXPECT_EQ((std::array<double, 3>{end[0], end[1], end[2]}), e);
    };
    // Looking along z at a centred cube all four z edges are equally far: the first wins.
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    qelGLUtil::ChooseZForDottedLine(V(-0.5f, -0.5f, -0.5f), V(0.5f, 0.5f, 0.5f), modelView, projection,
                                    viewport, start, end);
    expectEdge({-0.5, -0.5, -0.5}, {-0.5, -0.5, 0.5});
    // Tilted 30 degrees about x, the x edges at (y, z) = (1, 0) and (0, 1) lie
    // farthest; the first of them wins.
    glRotatef(30, 1, 0, 0);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    // Heights on screen are y cos 30 - z sin 30, with the centre at 0.183. The x edges at (y, z) =
    // (0, 0) and (1, 1) lie 0.183 away from it, those at (1, 0) and (0, 1) lie 0.683 away.
    qelGLUtil::ChooseXForDottedLine(V(0, 0, 0), V(1, 1, 1), modelView, projection, viewport, start, end);
    expectEdge({0, 1, 0}, {1, 1, 0});
    // By symmetry the four y edges are equally far from the centre, so again the first wins, the
    // one at x = 0 and z = 0.
    qelGLUtil::ChooseYForDottedLine(V(0, 0, 0), V(1, 1, 1), modelView, projection, viewport, start, end);
    expectEdge({0, 0, 0}, {0, 1, 0});
}

// Rulers without labels send their points in order: major ticks, minor
// ticks, end points. The ruler runs from scene x = -10 (value a) to 10 (b).
TEST_F(GLUtilGL, RulersTickTheMultiplesOfTheStepBetweenTheirValues)
{
    struct Case
    {
        float a, b, step;
        std::vector<float> majors;  // values
        int minors;                 // -1: not checked
        // Two end points, or three when the value 0 lies inside the range and its point follows
        // them.
        int ends;
    };
    // Major ticks fall on multiples of the step, not on steps counted from a: from -3 to 3 by 2
    // gives -2, 0 and 2. Multiples that coincide with an end are left to the end points. At 0.3
    // the tick of 1 is 0.7 away and stays; at 0.9 it is 0.1 away, under the 0.25 limit, and goes.
    // Fifty minor ticks match a spacing of a tenth of the step, 10 / 0.2.
    const Case cases[] = {
        {0, 10, 2, {2, 4, 6, 8}, 50, 2},
        {-3, 3, 2, {-2, 0, 2}, -1, 3},  // the point of value 0 joins the ends
        {0.3f, 5, 1, {1, 2, 3, 4}, -1, 2},
        {0.9f, 5, 1, {2, 3, 4}, -1, 2},   // 1 lies closer than a quarter step
        {0, 10, 0, {2, 4, 6, 8}, 50, 2},  // no step: a fifth of the range
        {5, 5, 1, {}, 0, 2},              // no range: the ends only
        {5, 2, 1, {}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " .. " << c.b << " step " << c.step);
        const std::vector<V> points = qeltest::scenePoints<V>([&] {
            qelGLUtil::renderDottedLine(V(-10, 0, 0), V(10, 0, 0), c.a, c.b, c.step, C(1, 0, 0, 1),
                                        C(0, 1, 0, 1), 2.0f, false, false, false);
        });
        const std::size_t majors = c.majors.size();
        // The checks below index from both ends of the list, so they need at least this many
        // points.
        ASSERT_GE(points.size(), majors + c.ends);
        // The ruler is 20 units long. For -3 to 3 the value -2 belongs at -10 + 1 x 20 / 6 =
        // -6.67. An empty range gets 0 to avoid dividing by zero; it has no major ticks to place.
        const float scale = c.b > c.a ? 20.0f / (c.b - c.a) : 0.0f;
        for (std::size_t i = 0; i < majors; ++i)
            EXPECT_NEAR(points[i].x, -10.0f + (c.majors[i] - c.a) * scale, 1e-3f) << i;
        if (c.minors >= 0) {
            EXPECT_EQ(points.size(), majors + std::size_t(c.minors) + std::size_t(c.ends));
        }
        // The end points come last, so they are found by counting back from the end of the list:
        // start, end and then the point of value 0, if there is one.
        EXPECT_FLOAT_EQ(points[points.size() - c.ends].x, -10.0f);
        EXPECT_FLOAT_EQ(points[points.size() - c.ends + 1].x, 10.0f);
        if (c.ends == 3) {
            EXPECT_FLOAT_EQ(points.back().x, 0.0f);
        }
    }
}

TEST_F(GLUtilGL, RulersStayBoundedForFineStepsAndWideValues)
{
    // A step of 2^-20 on a range of 10 would make ten million ticks: it is
    // widened tenfold until at most 1000 major ticks remain (10^5 x 2^-20).
    const std::vector<V> points = qeltest::scenePoints<V>([] {
        qelGLUtil::renderDottedLine(V(-10, 0, 0), V(10, 0, 0), 0, 10, std::ldexp(1.0f, -20), C(1, 0, 0, 1),
                                    C(0, 1, 0, 1), 1.0f, false, false, false);
    });
    // About 0.0954. One widening less, 0.00954, would still leave some 1048 major ticks on a range
    // of 10, more than the 1000 allowed.
    const float major = 1e5f * std::ldexp(1.0f, -20);
    ASSERT_GT(points.size(), 2u);
    // At most 1000 major ticks with ten minor ones each, plus the end points, stay below this
    // bound.
    EXPECT_LT(points.size(), 12000u);
    // Ten values on 20 scene units make two units per value.
    EXPECT_NEAR(points[1].x - points[0].x, 2.0f * major, 1e-3f);
    // Values where a float no longer changes by the step: the ticks are counted, not stepped.
    const GLuint drawn = primitivesGenerated([] {
        // Near 1e8 neighbouring floats are 8 apart, so adding 1 gives the same number back and a
        // loop that steps the value would never finish.
        qelGLUtil::renderDottedLine(V(-10, 0, 0), V(10, 0, 0), 1e8f, 1e8f + 1000.0f, 1.0f, C(1, 0, 0, 1),
                                    C(0, 1, 0, 1), 1.0f, false, false, false);
    });
    // A range of 1000 by 1 has 999 ticks between its ends; drawing more than these and the two
    // ends shows that minor ticks are there too.
    EXPECT_GT(drawn, 999u + 2u);
    EXPECT_LT(drawn, 12000u);
}

TEST_F(GLUtilGL, RulerLabelsShowTheChosenCoordinate)
{
    glMatrixMode(GL_PROJECTION);
    // One scene unit per pixel: the ruler at y = -20 lies on row 12, and x = -30 is column 2.
    glOrtho(-32, 32, -32, 32, -32, 32);
    glMatrixMode(GL_MODELVIEW);
    // Black ticks on black: only the green labels show.
    auto ruler = [](bool label) {
        qelGLUtil::renderDottedLine(V(-30, -20, 0), V(30, -20, 0), -30, 30, 20, C(0, 0, 0, 1), C(0, 1, 0, 1),
                                    1.0f, label, false, false);
    };
    // This draw leaves the window black, so what shows after the second draw comes from the labels
    // alone.
    ruler(false);
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0) << "no labels without a flag";
    ruler(true);
    // Labels at -30, -20, 0, 20 and 30 start on the ruler's row (12) and run up and right.
    const qeltest::PixelRegion text = pixelsUnlike({0, 0, 0});
    EXPECT_GT(text.count, 20);
    EXPECT_GE(text.bottom, 12);
    EXPECT_LT(text.top, 12 + 14);
    EXPECT_LE(text.left, 8);
    EXPECT_GT(pixelsUnlike(32, 12, 10, 14, {0, 0, 0}).count, 0) << "the label of 0";
}

class ScreenshotGL : public qeltest::GLContextFixture
{
protected:
    ScreenshotGL()
    {
        // A row of 101 pixels of three bytes takes 303 bytes, which GL's default alignment of 4
        // would pad to 304. Rows read without care for this would drift by a byte each. The size
        // is set in the constructor because that runs before SetUp.
        width = 101;
        height = 4;
    }
};

TEST_F(ScreenshotGL, ReadsTightRowsIntoEightBitImagesOnly)
{
    // Each row its own colour.
    glEnable(GL_SCISSOR_TEST);
    for (int y = 0; y < height; ++y) {
        // glClear obeys the scissor box, so each pass paints a single row. Row y gets red 0.2y and
        // green 1 - 0.2y.
        glScissor(0, y, width, 1);
        glClearColor(0.2f * float(y), 1.0f - 0.2f * float(y), 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // A row length of 7 would spoil a read that relied on the caller's pack settings, and the
    // checks after the loop show that both settings are put back.
    glPixelStorei(GL_PACK_ROW_LENGTH, 7);

    for (bool flip : {false, true}) {
        cv::Mat image(height, width, CV_8UC3, cv::Scalar(9, 9, 9));
        ASSERT_TRUE(qelGLUtil::getGLScreenshot(0, 0, image, flip, true));
        for (int row = 0; row < height; ++row) {
            // GL counts rows from the bottom, so without flip the image's row 0 is the bottom row
            // of the window; with flip it is the top one.
            const int y = flip ? height - 1 - row : row;
            // The image is in blue, green, red order. For y = 1 this gives (128, 204, 51), and one
            // level of difference is allowed for GL's rounding.
            const cv::Vec3b expected(128, static_cast<uchar>(std::lround(255 * (1.0 - 0.2 * y))),
                                     static_cast<uchar>(std::lround(255 * 0.2 * y)));
            for (int x = 0; x < width; ++x)
                ASSERT_LE(cv::norm(image.at<cv::Vec3b>(row, x), expected, cv::NORM_INF), 1.0)
                    << "row " << row << ", column " << x << (flip ? ", flipped" : "");
        }
    }
    EXPECT_EQ(glInteger(GL_PACK_ALIGNMENT), 4);
    EXPECT_EQ(glInteger(GL_PACK_ROW_LENGTH), 7);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);

    cv::Mat big(height * 2, width, CV_8UC3, cv::Scalar(9, 9, 9));
    // Refused are 16-bit channels, five channels, a view of 50 columns whose rows are not adjacent
    // in memory, and an image without any pixels.
    cv::Mat refused[] = {cv::Mat(height, width, CV_16UC3, cv::Scalar(9, 9, 9)),
                         cv::Mat(height, width * 5, CV_8U, cv::Scalar(9)).reshape(5), big.colRange(0, 50),
                         cv::Mat()};
    for (cv::Mat& image : refused) {
        // clone copies the pixels, so the comparison shows that a refused image was not written
        // to. The empty one has nothing to compare.
        const cv::Mat before = image.clone();
        EXPECT_FALSE(qelGLUtil::getGLScreenshot(0, 0, image, false, true));
        if (!image.empty()) {
            EXPECT_EQ(cv::norm(image, before, cv::NORM_INF), 0.0);
        }
    }
}

}  // namespace
