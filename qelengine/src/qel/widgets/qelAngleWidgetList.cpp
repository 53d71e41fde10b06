/*
 * Runs the mouse work on a set of angles: collecting clicks into new ones, then picking, dragging
 * and deleting them. Two flags select the mode. addOnClick needs m_addOnClick on and
 * m_endPointPicker off, the pick methods need m_addOnClick off, and dragging a label needs
 * m_endPointPicker on. A pick leaves its marks on the legs, their end points and the labels, and
 * the later drag and delete calls act on those marks, so picking has to come first.
 */
#include "qel/widgets/qelAngleWidgetList.h"
#include "qel/widgets/qelLabelPicking.h"

#include <vector>

#include "qel/render/qelGLCamera.h"

namespace QVD {

namespace {

// Null legs and null end points count as not picked.
bool anyEndPointPicked(const qelAngleWidget* angle)
{
    for (const qelLineWidget* leg : {angle->getLine1(), angle->getLine2()}) {
        if (!leg)
            continue;
        for (const qelPointWidget* p : {leg->getEndPoint1(), leg->getEndPoint2()})
            if (p && p->isPicked())
                return true;
    }
    return false;
}

bool anyLegPicked(const qelAngleWidget* angle)
{
    const qelLineWidget* a = angle->getLine1();
    const qelLineWidget* b = angle->getLine2();
    return (a && a->isPicked()) || (b && b->isPicked());
}

// The look of a leg made by clicking.
void setUpLeg(qelLineWidget* leg, qelLineWidget::AnnotatePosType labelAt, float size)
{
    if (!leg)
        return;
    leg->setAnnotatePositionType(labelAt);
    for (qelPointWidget* p : {leg->getEndPoint1(), leg->getEndPoint2()}) {
        if (!p)
            continue;
        p->setAnnotateFormat("X: \t%.3f\nY: \t%.3f\nZ: \t%.3f\n3D:\t%.3f");
        p->setSolidPointSize(size);
        p->getAnnotateWidget().setMarkerLineLength(0.0f);
    }
    leg->getSolidLine()->setPoint1Radius(size * 0.25f);
    leg->getSolidLine()->setPoint2Radius(size * 0.25f);
    leg->getEndPoints()->setEnabled(true);
    leg->setLineType(qelLineWidget::VertexLine);
    leg->getVertexLine()->setColor(Color4<float>(1.0f, 1.0f, 0.0f, 1.0f));
    leg->getSolidLine()->getMaterial().setColor(1.0f, 1.0f, 0.0f, 1.0f);
    leg->setAlwaysVisibleEnabled(true);
    qelAnnotateWidget& label = leg->getAnnotateWidget();
    label.setMarkerLineLength(0.0f);
    label.setMarginX(15.0f);
    label.setMarginY(15.0f);
    label.setTranslation(10.0f, -8.0f, 0.0f);
    label.getRectWidget().setEnabled(true);
    label.setEnabled(true);
}

}  // namespace

void qelAngleWidgetList::setEnabled(bool enabled, bool all)
{
    m_enabled = enabled;
    if (all)
        for (qelAngleWidget* a : m_list)
            a->setEnabled(enabled);
}

// With an empty list nothing changes, so adding stays on and a first angle can still be clicked.
void qelAngleWidgetList::setEndPointsPickerEnabled()
{
    if (!m_enabled || m_list.empty())
        return;
    for (qelAngleWidget* a : m_list)
        a->getLines()->setEndPointsPickerEnabled();
    m_endPointPicker = true;
    m_addOnClick = false;
}

void qelAngleWidgetList::setEndPointsPickerDisabled()
{
    if (!m_enabled)
        return;
    // Picks are cleared before the pickers go off, so no leg keeps a mark from this mode. Adding
    // is not switched back on here.
    setPickedFlag(false);
    for (qelAngleWidget* a : m_list)
        a->getLines()->setEndPointsPickerDisabled();
    m_endPointPicker = false;
}

// The list keeps no flag of its own for this picker; isLinePickerEnabled asks the legs of each
// angle instead. Unlike the end-point picker, this switches adding off even when the list is
// empty.
void qelAngleWidgetList::setLinePickerEnabled()
{
    if (!m_enabled)
        return;
    for (qelAngleWidget* a : m_list)
        a->getLines()->setPickerEnabled(true);
    m_addOnClick = false;
}

void qelAngleWidgetList::setLinePickerDisabled()
{
    if (!m_enabled)
        return;
    for (qelAngleWidget* a : m_list)
        a->getLines()->setPickerEnabled(false);
}

bool qelAngleWidgetList::isLinePickerEnabled() const
{
    for (const qelAngleWidget* a : m_list)
        if (a->getLines()->isPickerEnabled() || a->getLines()->isEndPointsPickerEnabled())
            return true;
    return false;
}

bool qelAngleWidgetList::addOnClick(qelGLCamera* /*camera*/, int x, int y, float size)
{
    if (!m_enabled || m_endPointPicker || !m_addOnClick)
        return false;
    Vector3<float> surface;
    // A click that misses the surface is ignored, and the points collected so far stay pending.
    if (!qelGLCamera::getViewToWorldCoord(x, y, surface.ptr()))
        return false;
    // The count is 0 to 2 on entry, which keeps the index inside m_pendingPoints. The third click
    // fills index 2, builds the angle and sets the count back to 0 at the end.
    m_pendingPoints[m_clickCount++] = surface;
    if (m_clickCount < 3)
        return false;

    const Color4<float> c = Color4<float>::getRandomColor();
    qelAngleWidget* angle = add(m_nextAngleId++, "-Angle");
    angle->setPoint1(m_pendingPoints[0]);
    angle->setPoint2(m_pendingPoints[1]);
    angle->setPoint3(m_pendingPoints[2]);
    // The id was already advanced by add above: after the first angle it is 1, so that one keeps
    // the default box colour, and from the second angle on, when it is 2 or more, the random
    // colour is used.
    const bool coloured = m_nextAngleId > 1;
    const Color4<float> box(c.r, c.g, c.b, 0.3f);
    // Leg 1 ends at the vertex and leg 2 starts there, so these two positions are the outer ends,
    // away from the angle's own label.
    setUpLeg(angle->getLine1(), qelLineWidget::AtPoint1, size);
    setUpLeg(angle->getLine2(), qelLineWidget::AtPoint2, size);
    if (coloured) {
        for (qelLineWidget* leg : {angle->getLine1(), angle->getLine2()})
            if (leg)
                leg->getAnnotateWidget().getRectWidget().setColor(box);
        angle->getAnnotateWidget().getRectWidget().setColor(box);
    }
    qelLineWidgetList* legs = angle->getLines();
    legs->setEndPoint1Color(Color4<float>(1.0f, 0.4f, 0.5f, 1.0f));
    legs->setEndPoint2Color(Color4<float>(1.0f, 0.4f, 0.5f, 1.0f));
    legs->setEnabled(true);
    angle->setEnabled(true);
    m_clickCount = 0;
    return true;
}

bool qelAngleWidgetList::runPicker(qelGLCamera* camera, int x, int y, int width, int height)
{
    if (!m_enabled || m_addOnClick)
        return false;
    // Clears the earlier pick first, so that a miss leaves nothing picked.
    setPickedFlag(false);
    const int names = static_cast<int>(m_list.size()) + 1024;
    for (qelAngleWidget* a : m_list) {
        qelLineWidgetList* legs = a->getLines();
        // The tests run from label to end points to leg and stop at the first hit, so a label wins
        // over a leg beneath it. The label test takes y from the bottom: with height 600, y = 0
        // becomes 599. The other two count only if this angle's own end point or leg carries the
        // mark afterwards.
        const bool found = legs->runAnnotatePicker(x, height - y - 1) ||
                           (legs->runEndPointsPicker(camera, x, y, width, height) && anyEndPointPicked(a)) ||
                           (legs->runPicker(camera, x, y, names) && anyLegPicked(a));
        if (found) {
            a->setPicked(true);
            return true;
        }
    }
    return false;
}

bool qelAngleWidgetList::runAnnotatePicker(int x, int y)
{
    if (!m_enabled || m_addOnClick)
        return false;
    setPickedFlag(false);
    return pickLabelAt(m_list, x, y);
}

bool qelAngleWidgetList::dragAnnotate(int x, int y, int lastX, int lastY)
{
    if (!m_enabled || !m_endPointPicker)
        return false;
    return dragPickedLabel(m_list, x, y, lastX, lastY);
}

bool qelAngleWidgetList::dragPoints(int x, int y, int lastX, int lastY)
{
    // A label drag takes precedence and keeps the legs still. Otherwise the result is true even if
    // no point moved.
    if (dragAnnotate(x, y, lastX, lastY))
        return false;
    for (qelAngleWidget* a : m_list) {
        a->getLines()->dragPoints(x, y, lastX, lastY);
        // Only an end-point drag is copied back into the angle. Without the copy the next render
        // would set the legs to the old points again. The vertex is read from the first end point
        // of leg 2.
        if (anyLegPicked(a) || !anyEndPointPicked(a))
            continue;
        const qelLineWidget* leg1 = a->getLine1();
        const qelLineWidget* leg2 = a->getLine2();
        if (leg1 && leg1->getEndPoint1())
            a->setPoint1(leg1->getEndPoint1()->getPosition());
        if (leg2 && leg2->getEndPoint1())
            a->setPoint2(leg2->getEndPoint1()->getPosition());
        if (leg2 && leg2->getEndPoint2())
            a->setPoint3(leg2->getEndPoint2()->getPosition());
    }
    return true;
}

// The argument reaches only the angles' own flags; the marks on legs and labels are cleared
// whatever its value, and the label boxes get their original colour back.
void qelAngleWidgetList::setPickedFlag(bool on)
{
    for (qelAngleWidget* a : m_list) {
        a->getLines()->setPickedFlag(false);
        a->getAnnotateWidget().getRectWidget().revertOriginalColor();
        a->getAnnotateWidget().setPicked(false);
        a->setPicked(on);
    }
}

void qelAngleWidgetList::deletePicked()
{
    // Collects first and removes afterwards, because removing an angle changes the list that the
    // loop is walking.
    std::vector<qelAngleWidget*> picked;
    for (qelAngleWidget* a : m_list)
        if (a->getLines()->isEndPointsPickerEnabled() && (anyLegPicked(a) || anyEndPointPicked(a)))
            picked.push_back(a);
    for (qelAngleWidget* a : picked)
        removeAndDelete(a);
}

void qelAngleWidgetList::Render()
{
    // The list's flag hides all the angles without altering their own flags, which each angle
    // checks for itself when it renders.
    if (!m_enabled || m_list.empty())
        return;
    for (qelAngleWidget* a : m_list)
        a->render();
}

}  // namespace QVD
