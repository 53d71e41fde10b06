/*
 * Checks how a line widget hands colour, alpha and radii on to its parts: the solid line, the
 * vertex line, the spheres of the dimension line and the local axes. Values go in through the line
 * and are read back from the parts, so a value that the line merely remembered would not pass.
 * Nothing is rendered and no GL context is opened; the spheres exist once the list has been given
 * a range, which the helper struct does.
 */
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelLineWidget.h"
#include "qel/widgets/qelLineWidgetList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QVD;

namespace {

using C = Color4<float>;
using V = Vector3<float>;

C solidColour(const qelLineWidget& line)
{
    return C(line.getSolidLine()->getMaterial().getColor());
}

C pointColour(const qelPointWidget* point)
{
    return C(point->getColor());
}

// A line from the origin to (5, 0, 0) whose dimension line holds its spheres.
struct DimensionedLine
{
    DimensionedLine()
    {
        qelLineWidget* l = list.add(7, "femur");
        l->setPoint2(V(5, 0, 0));
        list.setQuotedLinePointsRange(0, 5, 0.2f);
    }
    // Index 0, not the id: the line's id is 7.
    qelLineWidget& line() { return *list.get(0); }
    qelLineWidgetList list;
};

}  // namespace

// setColor and getColor act on the part that the line type draws, and leave
// the others as they were; a solid line keeps its alpha.
TEST(qelLineWidget, ColourFollowsTheLineType)
{
    // The four channels of paint differ from one another, so swapped channels would show, and its
    // alpha of 0.5 tells a kept alpha of 1 from a copied one. Yellow is what the solid and vertex
    // lines have before painting.
    const C yellow(1, 1, 0, 1), paint(0.2f, 0.3f, 0.4f, 0.5f), black(0, 0, 0, 1);
    struct Case
    {
        qelLineWidget::RenderType type;
        C read;  // getColor after setColor(paint)
        C solid, vertex;
        bool spheresPainted;
    };
    const Case cases[] = {
        {qelLineWidget::SolidLine, C(0.2f, 0.3f, 0.4f, 1), C(0.2f, 0.3f, 0.4f, 1), yellow, false},
        {qelLineWidget::VertexLine, paint, yellow, paint, false},
        {qelLineWidget::QuotedLine, paint, yellow, yellow, true},
        // Without a mesh there is nothing to paint.
        {qelLineWidget::MeshLine, black, yellow, yellow, false},
    };
    for (const Case& c : cases) {
        DimensionedLine d;
        qelLineWidget& line = d.line();
        // With no spheres the loop below would check nothing and still pass.
        ASSERT_GE(line.getQuotedLine()->getPoints().getSize(), 2u);
        const std::vector<qelPointWidget*>& spheres = line.getQuotedLine()->getPoints().getList();
        std::vector<C> before;
        for (const qelPointWidget* p : spheres)
            before.push_back(pointColour(p));
        line.setLineType(c.type);
        line.setColor(paint);
        EXPECT_EQ(line.getColor(), c.read) << "type " << c.type;
        EXPECT_EQ(solidColour(line), c.solid) << "type " << c.type;
        EXPECT_EQ(line.getVertexLine()->getColor(), c.vertex) << "type " << c.type;
        for (std::size_t k = 0; k < spheres.size(); ++k) {
            // A sphere that had this colour from the start could not show whether it was painted.
            EXPECT_NE(before[k], paint);
            EXPECT_EQ(pointColour(spheres[k]), c.spheresPainted ? paint : before[k]) << "type " << c.type;
        }
    }
}

TEST(qelLineWidget, AlphaReachesEveryDrawingStyle)
{
    DimensionedLine d;
    qelLineWidget& line = d.line();
    line.setLineType(qelLineWidget::SolidLine);
    // Unlike a colour, alpha is not bound to the line type: the type is SolidLine, yet the vertex
    // line and the spheres must take it too.
    line.setAlpha(0.25f);
    EXPECT_FLOAT_EQ(solidColour(line).a, 0.25f);
    EXPECT_FLOAT_EQ(line.getVertexLine()->getAlpha(), 0.25f);
    for (const qelPointWidget* p : line.getQuotedLine()->getPoints().getList())
        EXPECT_FLOAT_EQ(pointColour(p).a, 0.25f);
    // The argument does not decide the result: here 0 goes in and 0.25 comes out, further down
    // 0.25 goes in and 1 comes out.
    EXPECT_FLOAT_EQ(line.getAlpha(0), 0.25f);

    // A dimension line without spheres has no colour: opaque black.
    qelLineWidget bare(1, "bare");
    bare.setLineType(qelLineWidget::QuotedLine);
    bare.setAlpha(0.25f);
    EXPECT_EQ(bare.getColor(), C(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(bare.getAlpha(0.25f), 1.0f);
}

// The local axes are 0.7 times as thick as the line at each end, their origin
// as large as the line's first end.
TEST(qelLineWidget, AxesTakeTheLinesRadii)
{
    qelLineWidget line(4, "tibia");
    line.getSolidLine()->setPoint1Radius(2.0f);
    line.getSolidLine()->setPoint2Radius(3.0f);
    EXPECT_EQ(line.getAxesWidget(), nullptr);
    line.setAxesOn();
    const qelAxesWidget* axes = line.getAxesWidget();
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->getId(), 4u);
    EXPECT_EQ(axes->getLabel(), "tibia");
    EXPECT_EQ(axes->getRenderMode(), qelAxesWidget::Mode3D);
    EXPECT_TRUE(axes->isEnabled());
    for (const qelLineWidget* axis : {axes->getLineX(), axes->getLineY(), axes->getLineZ()}) {
        ASSERT_NE(axis, nullptr);
        // The radii 2 and 3 give 0.7 * 2 = 1.4 and 0.7 * 3 = 2.1; unequal ends show that the two
        // are not mixed up.
        EXPECT_FLOAT_EQ(axis->getSolidLine()->getPoint1Radius(), 1.4f) << axis->getLabel();
        EXPECT_FLOAT_EQ(axis->getSolidLine()->getPoint2Radius(), 2.1f) << axis->getLabel();
    }
    EXPECT_FLOAT_EQ(axes->getOriginPoint()->getSolidPointSize(), 1.4f);

    // Axes made anew from this radius would measure 7, so the 1.4 read below shows that the second
    // setAxesOn left them alone.
    line.getSolidLine()->setPoint1Radius(10.0f);
    line.setAxesOn();
    EXPECT_EQ(line.getAxesWidget(), axes) << "axes that exist stay as they are";
    EXPECT_FLOAT_EQ(axes->getLineX()->getSolidLine()->getPoint1Radius(), 1.4f);
    line.setAxesOff();
    EXPECT_EQ(line.getAxesWidget(), nullptr);
}
