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
    EXPECT_NEAR(line.getAxis().y, 5e-8f, 1e-12);
    line.setPoint2(Vector3<float>(0, 0, -5));
    line.computeAxis();
    EXPECT_NEAR(line.getAngle(), -180.0f, 1e-3);
}

}  // namespace
