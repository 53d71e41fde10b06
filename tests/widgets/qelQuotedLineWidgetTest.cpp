/*
 * Checks how a dimension line turns a range and a gap into spheres. The call to execute fixes
 * their number and render places them, so positions are read only after drawing, which needs the
 * GL fixture.
 */
#include <gtest/gtest.h>

#include "qel/widgets/qelQuotedLineWidget.h"

using namespace QVD;

namespace {

TEST(QuotedLineTest, ExecuteMakesSpheres)
{
    qelQuotedLineWidget line(0, "");
    line.execute(Vector3<float>(0, 0, 0), Vector3<float>(10, 0, 0), 0, 5, 0.2f);
    // One sphere per whole step of the range 0 to 5, without an extra one for the far end.
    ASSERT_EQ(line.getPoints().getSize(), 5u);
    EXPECT_EQ(line.getPoints().get(2)->getLabel(), "DotedLine");
    EXPECT_FLOAT_EQ(line.getEndPoint()->getColor()[0], 1.0f);
    EXPECT_FLOAT_EQ(line.getPoints().get(2)->getColor()[2], 1.0f);
}

}  // namespace

#include <GL/glew.h>

#include "support/GLContextFixture.h"

namespace {

using V = Vector3<float>;

// Drawing lays the spheres out; the identity view is all it needs.
class QuotedLineGL : public qeltest::GLContextFixture
{
protected:
    void SetUp() override
    {
        qeltest::GLContextFixture::SetUp();
        if (HasFatalFailure())
            return;
        resetView();
    }
    static float along(const qelQuotedLineWidget& line, std::size_t i)
    {
        return line.getPoints().get(i)->getPosition().x;
    }
};

TEST_F(QuotedLineGL, SpheresEndAtTheLastGraduationOfTheirIndex)
{
    qelQuotedLineWidget line(0, "");
    line.execute(V(0, 0, 0), V(5, 0, 0), 0, 5, 0.2f);
    line.render();
    // Single-precision steps of 0.2 from 0.2.
    EXPECT_NEAR(along(line, 0), 0.8f, 1e-5);
    EXPECT_NEAR(along(line, 3), 3.8f, 1e-5);
    // The summed steps come to just under 5, so this last graduation still counts for index 4.
    EXPECT_FLOAT_EQ(along(line, 4), 4.9999995f);

    qelQuotedLineWidget tens(0, "");
    tens.execute(V(0, 0, 0), V(10, 0, 0), 0, 10, -1.0f);
    tens.render();
    // The negative gap is replaced by 2 here. Graduations then fall on 2, 4, 6, 8 and 10, so
    // spheres 2, 4, 6 and 8 stand at their own index and the others stay at the line's end.
    EXPECT_FLOAT_EQ(tens.getPointsGapValue(), 2.0f);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(along(tens, i), (i % 2 == 0 && i > 0) ? float(i) : 10.0f) << i;
}

TEST_F(QuotedLineGL, HugeRangesAndTinyGapsStayBounded)
{
    qelQuotedLineWidget line(0, "");
    line.execute(V(0, 0, 0), V(10, 0, 0), 0, 2000000000, 0.2f);
    EXPECT_EQ(line.getPoints().getSize(), std::size_t(qelQuotedLineWidget::kMaxSpheres));
    // The number of spheres is capped, so none stands for the end of the range.
    EXPECT_EQ(line.getEndPoint(), nullptr);
    line.render();
    // Value 3.8 out of 2e9, scaled to a line of length 10.
    EXPECT_NEAR(along(line, 3), 10.0 * 3.8 / 2e9, 1e-9);

    // A gap far below the spacing of single-precision values near 5: float
    // steps would never pass it.
    qelQuotedLineWidget fine(0, "");
    fine.execute(V(0, 0, 0), V(10, 0, 0), 0, 10, 1e-9f);
    fine.render();
    EXPECT_NEAR(along(fine, 4), 5.0f, 1e-5);
    EXPECT_NEAR(along(fine, 9), 10.0f, 1e-5);
}

}  // namespace
