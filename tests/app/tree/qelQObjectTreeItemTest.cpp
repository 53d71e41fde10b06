/*
 * Checks the tree rows for points, lines, angles and notes against the objects they stand for. A
 * click on column 0 flips whether the object is shown, a click on column 1 carries the row's check
 * state over to the object, and showObjectState goes the other way and sets the row from the
 * object. Lists supplies one object of each sort with the functions to read and remove it, so that
 * the same steps run over all four. Rows must also survive the loss of their object or of the
 * whole list, in which case their clicks report false.
 */
#include "qelAnglesItems.h"
#include "qelLinesItems.h"
#include "qelNotesItems.h"
#include "qelPointsItems.h"

#include "qel/mesh/qelMesh.h"
#include "qel/widgets/qelAngleWidgetList.h"
#include "qel/widgets/qelAnnotateList.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "qel/widgets/qelPointWidgetList.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace QVD;

namespace {

// One measurement or note of a renderer's lists and the row that shows it.
struct RowCase
{
    const char* name;
    // The word the tool tips use: the three measurements say "shell", only a note says "note".
    const char* noun;
    // Each call makes a new row for the same object, so two rows can be compared.
    std::function<std::unique_ptr<qelQObjectTreeItem>()> make;
    std::function<bool()> enabled;
    std::function<bool()> picked;
    // Deletes the widget behind the row; the other functions of this case read that widget and
    // must not be called afterwards.
    std::function<void()> removeObject;
};

// Owns the four lists and keeps plain pointers to the one widget in each. The lists are declared
// first because the widgets' initializers add to them. The functions made by cases() hold a
// pointer to this object, so they must not be called once it is gone.
struct Lists
{
    std::shared_ptr<qelPointWidgetList> points = std::make_shared<qelPointWidgetList>();
    std::shared_ptr<qelLineWidgetList> lines = std::make_shared<qelLineWidgetList>();
    std::shared_ptr<qelAngleWidgetList> angles = std::make_shared<qelAngleWidgetList>();
    std::shared_ptr<qelAnnotateList> notes = std::make_shared<qelAnnotateList>();
    qelPointWidget* point = points->add(5, "P5");
    qelLineWidget* line = lines->add(6, "Distance");
    qelAngleWidget* angle = angles->add(7, "Angle");
    qelAnnotateWidget* note = notes->add(8, "Note A");

    std::vector<RowCase> cases()
    {
        return {
            {"point", "shell", [this] { return std::make_unique<qelPointsItems>(points, point); },
             [this] { return point->isEnabled(); }, [this] { return point->isPicked(); },
             [this] { points->removeAndDelete(point); }},
            {"line", "shell", [this] { return std::make_unique<qelLinesItems>(lines, line); },
             [this] { return line->isEnabled(); }, [this] { return line->isPicked(); },
             [this] { lines->removeAndDelete(line); }},
            {"angle", "shell", [this] { return std::make_unique<qelAnglesItems>(angles, angle); },
             [this] { return angle->isEnabled(); }, [this] { return angle->getPicked(); },
             [this] { angles->removeAndDelete(angle); }},
            {"note", "note", [this] { return std::make_unique<qelNotesItems>(notes, note); },
             [this] { return note->isEnabled(); }, [this] { return note->getPicked(); },
             [this] { notes->removeAndDelete(note); }},
        };
    }
};

const Color4<float> highlight(0.01f, 0.71f, 0.81f);

// Compares red, green and blue only; alpha is left to the caller, since the highlight keeps the
// alpha of the box.
void expectRgb(const Color4<float>& colour, const Color4<float>& expected)
{
    EXPECT_FLOAT_EQ(colour.r, expected.r);
    EXPECT_FLOAT_EQ(colour.g, expected.g);
    EXPECT_FLOAT_EQ(colour.b, expected.b);
}

}  // namespace

TEST(qelQObjectTreeItemTest, measurementAndNoteRowsShowIdAndLabelAndSwitchShownAndPicked)
{
    Lists lists;
    const QString texts[] = {"5 P5", "6 Distance", "7 Angle", "8 Note A"};
    int index = 0;
    for (const RowCase& entry : lists.cases()) {
        SCOPED_TRACE(entry.name);
        // The texts stand in the order of cases(), so a case added there needs its text at the
        // same place.
        const QString text = texts[index++];
        std::unique_ptr<qelQObjectTreeItem> row = entry.make();
        EXPECT_EQ(row->text(1), text);
        EXPECT_EQ(row->toolTip(0), QString("Toggle visibility of this %1 %2").arg(entry.noun, text));
        EXPECT_EQ(row->toolTip(1), QString("Toggle selection of this %1 %2").arg(entry.noun, text));
        EXPECT_TRUE(row->toolTip(2).isEmpty());

        // The starting state is read, not assumed; two clicks must flip it and bring it back.
        const bool shown = entry.enabled();
        EXPECT_TRUE(row->click(0));
        EXPECT_EQ(entry.enabled(), !shown);
        EXPECT_TRUE(row->click(0));
        EXPECT_EQ(entry.enabled(), shown);

        // A click on column 1 does not flip the tick itself, so the test sets it first, as the
        // tree does before it reports a click on a check box.
        row->setCheckState(1, Qt::Checked);
        row->click(1);
        EXPECT_TRUE(entry.picked());
        row->setCheckState(1, Qt::Unchecked);
        row->click(1);
        EXPECT_FALSE(entry.picked());
        // A new row reads the states back from the object.
        row->setCheckState(1, Qt::Checked);
        row->click(1);
        // Hiding is flipped too, so that the new row has to read a state other than the starting
        // one.
        row->click(0);
        std::unique_ptr<qelQObjectTreeItem> again = entry.make();
        again->showObjectState();
        EXPECT_EQ(again->checkState(1), Qt::Checked);
        // QIcon has no comparison, so the pixels of the two eye icons are compared.
        EXPECT_EQ(again->icon(0).pixmap(16, 16).toImage(), row->icon(0).pixmap(16, 16).toImage());
    }
}

TEST(qelQObjectTreeItemTest, rowsWhoseObjectsWereDeletedOrWhoseListsWentTouchNothing)
{
    // Run under the address sanitizer: any use of a freed widget fails the test.
    std::vector<std::unique_ptr<qelQObjectTreeItem>> rows;
    // Here the lists live on and only the widgets are deleted; in the block below the lists go
    // with their widgets. A row that kept its list alive would still have an object in the second
    // case.
    Lists removed;
    for (const RowCase& entry : removed.cases()) {
        rows.push_back(entry.make());
        entry.removeObject();
    }
    {
        Lists gone;
        for (const RowCase& entry : gone.cases())
            rows.push_back(entry.make());
    }
    for (const auto& row : rows) {
        EXPECT_FALSE(row->hasObject());
        EXPECT_FALSE(row->click(0));
        row->setCheckState(1, Qt::Checked);
        EXPECT_FALSE(row->click(1));
        row->showObjectState();
    }
    // With neither list nor object the text falls back to id 0 and the label Untitled.
    EXPECT_EQ(qelPointsItems(nullptr, nullptr).text(1), "0 Untitled");
    EXPECT_EQ(qelNotesItems(nullptr, nullptr).toolTip(0), "Toggle visibility of this note 0 Untitled");
}

TEST(qelQObjectTreeItemTest, aLineOrAngleRowIsTickedWhileOneOfItsEndPointsIsPicked)
{
    Lists lists;
    // A line of the list comes with its two end points, an angle with its two legs.
    qelPointWidget* end = lists.line->getEndPoint2();
    ASSERT_NE(end, nullptr);
    qelLinesItems lineRow(lists.lines, lists.line);
    lineRow.showObjectState();
    EXPECT_EQ(lineRow.checkState(1), Qt::Unchecked);
    end->setPicked(true);
    // The row does not follow the object by itself; the tick changes when the state is read again.
    lineRow.showObjectState();
    EXPECT_EQ(lineRow.checkState(1), Qt::Checked);

    qelLineWidget* leg = lists.angle->getLine2();
    ASSERT_NE(leg, nullptr);
    qelPointWidget* legEnd = leg->getEndPoint1();
    ASSERT_NE(legEnd, nullptr);
    qelAnglesItems angleRow(lists.angles, lists.angle);
    angleRow.showObjectState();
    EXPECT_EQ(angleRow.checkState(1), Qt::Unchecked);
    // Two levels down: picking one end point of one leg is enough to tick the angle's row.
    legEnd->setPicked(true);
    angleRow.showObjectState();
    EXPECT_EQ(angleRow.checkState(1), Qt::Checked);

    // Unticking clears the angle's legs with it.
    angleRow.setCheckState(1, Qt::Unchecked);
    angleRow.click(1);
    EXPECT_FALSE(leg->isPicked());
    angleRow.setCheckState(1, Qt::Checked);
    angleRow.click(1);
    EXPECT_TRUE(leg->isPicked());
    // Unticking a line clears its end points.
    lineRow.setCheckState(1, Qt::Unchecked);
    lineRow.click(1);
    EXPECT_FALSE(end->isPicked());
}

TEST(qelQObjectTreeItemTest, tickingALineMeasuredOnAMeshPicksTheMeshAndUntickingLeavesIt)
{
    Lists lists;
    auto* mesh = new qelMesh(3, "line mesh");
    mesh->setPicked(false);
    lists.line->setMesh(mesh);
    qelLinesItems row(lists.lines, lists.line);
    // The solid line comes first, while the mesh is still unpicked. In the other order the mesh
    // would already be picked by the measured line, and nothing would show that a solid line
    // leaves it alone.
    for (auto type : {qelLineWidget::SolidLine, qelLineWidget::MeshLine}) {
        lists.line->setLineType(type);
        row.setCheckState(1, Qt::Checked);
        row.click(1);
        EXPECT_EQ(lists.line->getMesh()->isPicked(), type == qelLineWidget::MeshLine);
    }
    row.setCheckState(1, Qt::Unchecked);
    row.click(1);
    EXPECT_TRUE(lists.line->getMesh()->isPicked());
}

TEST(qelQObjectTreeItemTest, tickingHighlightsLabelBoxesAndUntickingRestoresTheirColour)
{
    Lists lists;
    // Differs from the highlight in each channel, so a box that was not recoloured or not restored
    // is noticed.
    const Color4<float> own(0.2f, 0.3f, 0.4f, 0.5f);
    qelRectWidget& pointBox = lists.point->getAnnotateWidget().getRectWidget();
    qelRectWidget& lineBox = lists.line->getAnnotateWidget().getRectWidget();
    qelRectWidget& angleBox = lists.angle->getAnnotateWidget().getRectWidget();
    qelRectWidget& noteBox = lists.note->getRectWidget();
    for (qelRectWidget* box : {&pointBox, &lineBox, &angleBox, &noteBox})
        box->setColor(own);

    std::vector<std::unique_ptr<qelQObjectTreeItem>> rows;
    for (const RowCase& entry : lists.cases()) {
        // The rows are kept because the ones that ticked their objects also untick them below.
        rows.push_back(entry.make());
        rows.back()->setCheckState(1, Qt::Checked);
        rows.back()->click(1);
    }
    // A point keeps its colour; the others take the highlight, alpha unchanged.
    expectRgb(pointBox.getColor(), own);
    for (qelRectWidget* box : {&lineBox, &angleBox, &noteBox}) {
        expectRgb(box->getColor(), highlight);
        EXPECT_FLOAT_EQ(box->getColor().a, own.a);
    }
    EXPECT_TRUE(lists.angle->getAnnotateWidget().getPicked());

    // Ticking the point's row left its box alone, so the label is given the highlight and picked
    // directly; unticking the row must clear that as well.
    pointBox.setPickedColor(highlight);
    lists.point->getAnnotateWidget().setPicked(true);
    for (const auto& row : rows) {
        row->setCheckState(1, Qt::Unchecked);
        row->click(1);
    }
    for (qelRectWidget* box : {&pointBox, &lineBox, &angleBox, &noteBox})
        expectRgb(box->getColor(), own);
    EXPECT_FALSE(lists.point->getAnnotateWidget().getPicked());
    EXPECT_FALSE(lists.line->getAnnotateWidget().getPicked());
    EXPECT_FALSE(lists.angle->getAnnotateWidget().getPicked());
}
