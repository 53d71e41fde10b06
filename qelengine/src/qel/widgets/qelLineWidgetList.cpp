/*
 * Applies settings, picking, dragging and drawing to a list of line widgets, and builds new lines
 * from pairs of mouse clicks. A pick marks a line, an end point or a label, and those flags then
 * decide what dragPoints moves and deletePicked removes. Adding by click and picking exclude one
 * another: addOnClick refuses while either picker is on. Settings reach the lines that are in the
 * list at the time of the call, not those added later.
 */
#include "qel/widgets/qelLineWidgetList.h"
#include "qel/widgets/qelLabelPicking.h"

#include <GL/glew.h>

#include <memory>
#include <vector>

#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qelAxesWidget.h"

namespace QVD {

namespace {

// Both end points' labels back to their colour, their label-picked and picked flags cleared.
void releaseEndPoints(qelLineWidget* line)
{
    for (qelPointWidget* p : {line->getEndPoint1(), line->getEndPoint2()}) {
        if (!p)
            continue;
        p->getAnnotateWidget().getRectWidget().revertOriginalColor();
        p->getAnnotateWidget().setPicked(false);
        p->setPicked(false);
    }
}

// The mouse on the surface or on the plane of the drag type through the centre.
bool mouseIn3D(int dragType, int x, int y, const Vector3<float>& centre, Vector3<float>& out)
{
    // Each plane passes through the centre: for DragXY and a centre at z = 5 the mouse is met on z
    // = 5. An unlisted drag type gives false, and the caller then shifts nothing.
    switch (dragType) {
    case qelLineWidgetList::DragOnSurface:
        return qelGLCamera::getViewToWorldCoord(x, y, out.ptr());
    case qelLineWidgetList::DragXY:
        return qelGLCamera::getHitPositionIn3D(x, y, centre.z, out.ptr(), "XY");
    case qelLineWidgetList::DragXZ:
        return qelGLCamera::getHitPositionIn3D(x, y, centre.y, out.ptr(), "XZ");
    case qelLineWidgetList::DragYZ:
        return qelGLCamera::getHitPositionIn3D(x, y, centre.x, out.ptr(), "YZ");
    default:
        return false;
    }
}

}  // namespace

qelLineWidget* qelLineWidgetList::add(unsigned int id, const std::string& label)
{
    // The unique_ptr frees the line if anything throws before the list holds it. Point1 must be
    // added before Point2, since the line finds its end points by their places 0 and 1.
    auto line = std::make_unique<qelLineWidget>(id, label);
    line->getEndPoints()->add(1, "Point1");
    line->getEndPoints()->add(2, "Point2");
    m_list.push_back(line.get());
    return line.release();
}

void qelLineWidgetList::setEnabled(bool all)
{
    m_enabled = true;
    if (all)
        for (qelLineWidget* l : m_list)
            l->setEnabled(true);
}

void qelLineWidgetList::setDisabled(bool all)
{
    m_enabled = false;
    if (all)
        for (qelLineWidget* l : m_list)
            l->setEnabled(false);
}

void qelLineWidgetList::setEndPointsPickerEnabled()
{
    if (!m_enabled || m_list.empty())
        return;
    for (qelLineWidget* l : m_list)
        l->getEndPoints()->setPickerEnabled(true);
    m_endPointPicker = true;
}

void qelLineWidgetList::setEndPointsPickerDisabled()
{
    if (!m_enabled)
        return;
    // Picks are cleared before the mode ends, so that no highlight or picked flag outlives it.
    setPickedFlag(false);
    for (qelLineWidget* l : m_list)
        l->getEndPoints()->setPickerEnabled(false);
    m_endPointPicker = false;
}

// Builds a line from two clicks on the surface. The first is stored and gives false; the second
// completes the line and gives true. A click that misses the surface also gives false and does not
// advance the count, so a pending first point stays.
bool qelLineWidgetList::addOnClick(qelGLCamera* /*camera*/, int x, int y, float size)
{
    if (!m_enabled || m_endPointPicker || isPickerEnabled() || !m_addOnClick)
        return false;
    Vector3<float> surface;
    if (!qelGLCamera::getViewToWorldCoord(x, y, surface.ptr()))
        return false;
    m_pendingPoints[m_clickCount++] = surface;
    if (m_clickCount < 2)
        return false;

    qelLineWidget* line = add(m_nextLineId++, "-Line");
    qelPointWidget* ends[2] = {line->getEndPoint1(), line->getEndPoint2()};
    for (int i = 0; i < 2; ++i) {
        ends[i]->setPosition(m_pendingPoints[i]);
        ends[i]->setSolidPointSize(size);
        ends[i]->setEnabled(true);
        ends[i]->setAnnotateFormat("X: \t%.3f\nY: \t%.3f\nZ: \t%.3f\n3D:\t%.3f");
        ends[i]->getAnnotateWidget().setMarkerLineLength(0.0f);
    }
    // The line needs its own copy of the points, because render moves the markers to the line's
    // points and not the other way round.
    line->setPoint1(m_pendingPoints[0]);
    line->setPoint2(m_pendingPoints[1]);
    line->getSolidLine()->setPoint1Radius(size * 0.25f);
    line->getSolidLine()->setPoint2Radius(size * 0.25f);
    line->setAlwaysVisibleEnabled(true);
    line->getEndPoints()->setEnabled(true);
    line->setEnabled(true);

    qelAnnotateWidget& label = line->getAnnotateWidget();
    label.setMarkerLineLength(0.0f);
    label.setMarginX(15.0f);
    label.setMarginY(15.0f);
    label.setTranslation(10.0f, -8.0f, 0.0f);
    label.getRectWidget().setEnabled(true);
    label.setEnabled(true);
    // m_nextLineId was already advanced above: a line with id 0 sees 1 here and keeps the default
    // box colour, while ids from 1 on get a random one. The alpha is set last so that it holds for
    // either colour.
    if (m_nextLineId > 1)
        label.getRectWidget().setColor(Color4<float>::getRandomColor());
    label.getRectWidget().setAlpha(0.3f);

    // These recolour the end points of the whole list, not just those of the new line.
    setEndPoint1Color(Color4<float>(1.0f, 0.4f, 0.5f, 1.0f));
    setEndPoint2Color(Color4<float>(1.0f, 0.4f, 0.5f, 1.0f));
    m_clickCount = 0;
    return true;
}

bool qelLineWidgetList::runEndPointsPicker(qelGLCamera* camera, int x, int y, int /*width*/, int /*height*/)
{
    if (!m_endPointPicker)
        return false;
    setPickedFlag(false);
    // Walked from the back, so where several lines have an end point under the mouse, the one
    // latest in the list wins.
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it) {
        if ((*it)->getEndPoints()->runPicker(camera, x, y, 1024))
            return true;
        releaseEndPoints(*it);
    }
    return false;
}

void qelLineWidgetList::renderForPicker()
{
    if (!m_enabled || m_list.empty())
        return;
    glPushMatrix();
    for (qelLineWidget* l : m_list) {
        // Labels are left out of the pick pass, so that they cannot count as hits on their line.
        // onPicking finds the line again by the id loaded here as the GL name, so ids must be
        // unique in the list.
        l->sortAnnotateWidgetRendering(false);
        if (isPickerEnabled())
            glLoadName(l->getId());
        l->render();
    }
    glPopMatrix();
}

void qelLineWidgetList::onPicking()
{
    // Without a valid hit the current picks stay; a valid hit clears them even when its id belongs
    // to no line.
    if (!hasValidHit())
        return;
    qelLineWidget* hit = getById(static_cast<unsigned int>(getPickedObjectId()));
    setPickedFlag(false);
    if (!hit)
        return;
    hit->setPicked(true);
    if (hit->getLineType() == qelLineWidget::MeshLine && hit->getLineMesh())
        hit->getLineMesh()->setPicked(true);
}

// The value goes to the lines and to the meshes of mesh lines. End points and labels are released
// whatever it is, so true picks whole lines only.
void qelLineWidgetList::setPickedFlag(bool on)
{
    for (qelLineWidget* l : m_list) {
        releaseEndPoints(l);
        l->getAnnotateWidget().getRectWidget().revertOriginalColor();
        l->getAnnotateWidget().setPicked(false);
        if (l->getLineType() == qelLineWidget::MeshLine && l->getLineMesh())
            l->getLineMesh()->setPicked(on);
        l->setPicked(on);
    }
}

bool qelLineWidgetList::runAnnotatePicker(int x, int y)
{
    if (!m_enabled || m_addOnClick)
        return false;
    // Old picks go first, so at most one label is picked afterwards, and a click beside the labels
    // leaves nothing picked.
    setPickedFlag(false);
    return pickLabelAt(m_list, x, y);
}

// Needs the end-point picker to be on. A mouse step from (100, 200) to (110, 190) moves the picked
// label by (10, 10).
bool qelLineWidgetList::dragAnnotate(int x, int y, int lastX, int lastY)
{
    if (!m_enabled || !m_endPointPicker)
        return false;
    return dragPickedLabel(m_list, x, y, lastX, lastY);
}

// A picked label takes the drag for itself, and the result is then false. Otherwise the result is
// true, whether or not something moved. In each line a dragged end point goes before a drag of the
// whole line, which needs the line picked and a valid hit.
bool qelLineWidgetList::dragPoints(int x, int y, int lastX, int lastY)
{
    if (dragAnnotate(x, y, lastX, lastY))
        return false;
    for (qelLineWidget* l : m_list) {
        qelPointWidget* a = l->getEndPoint1();
        qelPointWidget* b = l->getEndPoint2();
        const bool endMoved = l->getEndPoints()->dragPoints(x, y, lastX, lastY);
        if (!endMoved && l->isPicked() && hasValidHit() && a && b) {
            const Vector3<float> centre = (a->getPosition() + b->getPosition()) * 0.5f;
            Vector3<float> now, before;
            // Both mouse positions are located in the same way and just their difference is
            // applied, so the line does not jump to the mouse: from (2, 1, 5) to (3, 1, 5) both
            // ends move by (1, 0, 0), which keeps length and direction. If either position cannot
            // be found, the line stays.
            if (mouseIn3D(m_dragType, x, y, centre, now) &&
                mouseIn3D(m_dragType, lastX, lastY, centre, before)) {
                const Vector3<float> shift = now - before;
                a->setPosition(a->getPosition() + shift);
                b->setPosition(b->getPosition() + shift);
            }
        }
        // The line takes over the markers' positions; without this the next render would put the
        // markers back.
        if (a)
            l->setPoint1(a->getPosition());
        if (b)
            l->setPoint2(b->getPosition());
    }
    return true;
}

void qelLineWidgetList::deletePicked()
{
    if (!m_endPointPicker)
        return;
    // Collected first, because removing lines from m_list while walking it would upset the loop.
    std::vector<qelLineWidget*> picked;
    for (qelLineWidget* l : m_list) {
        const qelPointWidget* a = l->getEndPoint1();
        const qelPointWidget* b = l->getEndPoint2();
        if (l->isPicked() || (a && a->isPicked()) || (b && b->isPicked()))
            picked.push_back(l);
    }
    for (qelLineWidget* l : picked)
        removeAndDelete(l);
}

void qelLineWidgetList::setPoint1(const Vector3<float>& p)
{
    for (qelLineWidget* l : m_list)
        l->setPoint1(p);
}

void qelLineWidgetList::setPoint2(const Vector3<float>& p)
{
    for (qelLineWidget* l : m_list)
        l->setPoint2(p);
}

void qelLineWidgetList::setPoint1Radius(float r)
{
    for (qelLineWidget* l : m_list)
        if (l->getSolidLine())
            l->getSolidLine()->setPoint1Radius(r);
}

void qelLineWidgetList::setPoint2Radius(float r)
{
    for (qelLineWidget* l : m_list)
        if (l->getSolidLine())
            l->getSolidLine()->setPoint2Radius(r);
}

void qelLineWidgetList::setArrow1Enabled(bool on)
{
    for (qelLineWidget* l : m_list)
        if (l->getSolidLine())
            l->getSolidLine()->setArrow1Enabled(on);
}

void qelLineWidgetList::setArrow2Enabled(bool on)
{
    for (qelLineWidget* l : m_list)
        if (l->getSolidLine())
            l->getSolidLine()->setArrow2Enabled(on);
}

// Each line colours the part of its current type, so set the line type before the colour.
void qelLineWidgetList::setColor(const Color4<float>& c)
{
    for (qelLineWidget* l : m_list)
        l->setColor(c);
}

void qelLineWidgetList::setAlpha(float a)
{
    for (qelLineWidget* l : m_list)
        l->setAlpha(a);
}

void qelLineWidgetList::setEndPoint1Color(const Color4<float>& c)
{
    for (qelLineWidget* l : m_list)
        if (qelPointWidget* p = l->getEndPoint1())
            p->setColor(c);
}

void qelLineWidgetList::setEndPoint2Color(const Color4<float>& c)
{
    for (qelLineWidget* l : m_list)
        if (qelPointWidget* p = l->getEndPoint2())
            p->setColor(c);
}

void qelLineWidgetList::setLineType(qelLineWidget::RenderType t)
{
    for (qelLineWidget* l : m_list)
        l->setLineType(t);
}

void qelLineWidgetList::setEndPoint1Type(qelPointWidget::PointType t)
{
    for (qelLineWidget* l : m_list)
        if (qelPointWidget* p = l->getEndPoint1())
            p->setPointType(t);
}

void qelLineWidgetList::setEndPoint2Type(qelPointWidget::PointType t)
{
    for (qelLineWidget* l : m_list)
        if (qelPointWidget* p = l->getEndPoint2())
            p->setPointType(t);
}

namespace {

// The size goes to the setting that the point's type uses, and other types ignore it. Set the type
// before the size: a sphere sized here and then turned into a vertex point keeps its earlier
// vertex size.
void setEndPointSize(qelPointWidget* p, float s)
{
    if (!p)
        return;
    switch (p->getPointType()) {
    case qelPointWidget::SolidSphere:
    case qelPointWidget::WireSphere:
        p->setSolidPointSize(s);
        break;
    case qelPointWidget::VertexPoint:
    case qelPointWidget::RingedVertexPoint:
        p->setVertexPointSize(s);
        break;
    default:
        break;
    }
}

}  // namespace

void qelLineWidgetList::setEndPoint1Size(float s)
{
    for (qelLineWidget* l : m_list)
        setEndPointSize(l->getEndPoint1(), s);
}

void qelLineWidgetList::setEndPoint2Size(float s)
{
    for (qelLineWidget* l : m_list)
        setEndPointSize(l->getEndPoint2(), s);
}

void qelLineWidgetList::setAxesEnabled()
{
    for (qelLineWidget* l : m_list)
        l->setAxesOn();
}

void qelLineWidgetList::setAxesDisabled()
{
    for (qelLineWidget* l : m_list)
        l->setAxesOff();
}

// Lines without axes are skipped, so setAxesEnabled has to come first.
void qelLineWidgetList::setAxesLength(float length)
{
    for (qelLineWidget* l : m_list)
        if (qelAxesWidget* axes = l->getAxesWidget())
            axes->setLength(length);
}

void qelLineWidgetList::setAxesLabels(bool on)
{
    for (qelLineWidget* l : m_list)
        if (qelAxesWidget* axes = l->getAxesWidget())
            for (qelLineWidget* axis : axes->getLines()->getList())
                if (axis)
                    axis->getAnnotateWidget().setEnabled(on);
}

void qelLineWidgetList::setAxesLabelsEnabled()
{
    setAxesLabels(true);
}

void qelLineWidgetList::setAxesLabelsDisabled()
{
    setAxesLabels(false);
}

void qelLineWidgetList::setQuotedLinePointsRange(int start, int end, float gap)
{
    for (qelLineWidget* l : m_list) {
        qelQuotedLineWidget* quoted = l->getQuotedLine();
        if (!quoted)
            continue;
        quoted->execute(l->getPoint1(), l->getPoint2(), start, end, gap);
        const float r = l->getSolidLine() ? l->getSolidLine()->getPoint1Radius() : 0.0f;
        // The common size is set before the larger ends so that it cannot overwrite them: a radius
        // of 0.5 gives points of 0.5 and a first and last point of 1.0. Without a solid line the
        // sizes are 0.
        quoted->getPoints().setSolidPointSize(r);
        for (qelPointWidget* p : {quoted->getFirstPoint(), quoted->getEndPoint()})
            if (p)
                p->setSolidPointSize(2.0f * r);
    }
}

void qelLineWidgetList::render()
{
    if (!m_enabled || m_list.empty())
        return;
    glPushMatrix();
    // The first pass draws the lines and works out their label positions; the second draws the
    // labels, so that a later line is not drawn over an earlier label. A disabled line got no new
    // position in the first pass, so its label is skipped too. The second pass leaves the flag on,
    // so an enabled line rendered by itself afterwards shows its label.
    for (qelLineWidget* l : m_list) {
        l->sortAnnotateWidgetRendering(false);
        l->render();
    }
    for (qelLineWidget* l : m_list) {
        if (!l->isEnabled())
            continue;
        l->sortAnnotateWidgetRendering(true);
        l->getAnnotateWidget().render();
    }
    glPopMatrix();
}

}  // namespace QVD
