#include <gtest/gtest.h>

#include "qel/widgets/qelQuotedLineWidget.h"

using namespace QVD;

namespace {

TEST(QuotedLineTest, ExecuteMakesSpheres)
{
    qelQuotedLineWidget line(0, "");
    line.execute(Vector3<float>(0, 0, 0), Vector3<float>(10, 0, 0), 0, 5, 0.2f);
    ASSERT_EQ(line.getPoints().getSize(), 5u);
    EXPECT_EQ(line.getPoints().get(2)->getLabel(), "DotedLine");
    EXPECT_FLOAT_EQ(line.getEndPoint()->getColor()[0], 1.0f);
    EXPECT_FLOAT_EQ(line.getPoints().get(2)->getColor()[2], 1.0f);
}

}  // namespace
