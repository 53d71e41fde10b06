/*
 * Checks how the line between two points becomes a turn away from the z axis: first the length,
 * angle and axis as numbers, then the cylinder drawn from them.
 */
#include <gtest/gtest.h>

#include "qel/widgets/qelSolidLineWidget.h"

using namespace QVD;

namespace {

TEST(SolidLineTest, ComputeAxis)
{
    qelSolidLineWidget line(0, "");
    line.setPoint2(Vector3<float>(0, 0, 5));
    EXPECT_FLOAT_EQ(line.computeAxis(), 5.0f);
    EXPECT_FLOAT_EQ(line.getAngle(), 0.0f);
    line.setPoint2(Vector3<float>(5, 0, 0));
    line.computeAxis();
    EXPECT_NEAR(line.getAngle(), 90.0f, 1e-4);
    // The axis is not normalised; the tight tolerance keeps a zero axis from passing.
    EXPECT_NEAR(line.getAxis().y, 5e-8f, 1e-12);
    line.setPoint2(Vector3<float>(0, 0, -5));
    line.computeAxis();
    EXPECT_NEAR(line.getAngle(), -180.0f, 1e-3);
}

}  // namespace

#include <GL/glew.h>

#include <algorithm>

#include "support/GLContextFixture.h"
#include "support/GLQuery.h"

namespace {

class SolidLineGL : public qeltest::GLContextFixture
{};

TEST_F(SolidLineGL, CylinderRunsFromPoint1ToPoint2WithTheRadiusAtPoint1)
{
    resetView();
    qelSolidLineWidget line(0, "");
    line.setPoint1(Vector3<float>(-5, 2, 0));
    line.setPoint2(Vector3<float>(5, 2, 0));
    line.setPoint1Radius(1);
    const auto points = qeltest::sceneFeedback([&] { line.render(); });
    ASSERT_FALSE(points.empty());
    float lo = 1e9f, hi = -1e9f, far = 0;
    for (const auto& p : points) {
        lo = std::min(lo, p[0]);
        hi = std::max(hi, p[0]);
        // Distance from the line itself, which runs along y = 2, z = 0; its maximum is the radius.
        far = std::max(far, std::hypot(p[1] - 2, p[2]));
    }
    EXPECT_NEAR(lo, -5, 1e-3);
    EXPECT_NEAR(hi, 5, 1e-3);
    EXPECT_NEAR(far, 1, 1e-3);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // Element 12 is the x translation of a column-major matrix, so a transform left behind would
    // show here.
    EXPECT_EQ(qeltest::glMatrix(GL_MODELVIEW_MATRIX)[12], 0.0f);
    line.setDisabled();
    EXPECT_EQ(qeltest::primitivesGenerated([&] { line.render(); }), 0u);
}

}  // namespace
