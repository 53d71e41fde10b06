/*
 * Handles a set of points as one: bulk setters, adding by click, picking, dragging, deleting and
 * drawing. A pick draws the points under their ids, and onPicking() turns the id that was hit into
 * a picked flag; dragPoints() and deletePicked() then act on the flagged points. Labels have
 * picked flags of their own, and a picked label takes a drag before the points do. Adding by click
 * works only while the picker is off, dragging and deleting only while it is on.
 */
#include "qel/widgets/qelPointWidgetList.h"
#include "qel/widgets/qelLabelPicking.h"

#include <GL/glew.h>

#include "qel/render/qelGLCamera.h"

namespace QVD {

void qelPointWidgetList::setEnabled(bool all)
{
    m_enabled = true;
    if (all)
        for (qelPointWidget* p : m_list)
            p->setEnabled(true);
}

void qelPointWidgetList::setDisabled(bool all)
{
    // Without all, the points keep their own flags, so enabling the list again shows the same ones
    // as before.
    m_enabled = false;
    if (all)
        for (qelPointWidget* p : m_list)
            p->setEnabled(false);
}

void qelPointWidgetList::setPointType(qelPointWidget::PointType t)
{
    for (qelPointWidget* p : m_list)
        p->setPointType(t);
}

void qelPointWidgetList::setVertexPointSize(float s)
{
    for (qelPointWidget* p : m_list)
        p->setVertexPointSize(s);
}

void qelPointWidgetList::setSolidPointSize(float s)
{
    for (qelPointWidget* p : m_list)
        p->setSolidPointSize(s);
}

void qelPointWidgetList::setColor(const Color4<float>& c)
{
    for (qelPointWidget* p : m_list)
        p->setColor(c);
}

void qelPointWidgetList::setAlpha(float a)
{
    for (qelPointWidget* p : m_list)
        p->getMaterial().setAlpha(a);
}

void qelPointWidgetList::setPickedFlag(bool on)
{
    for (qelPointWidget* p : m_list)
        p->setPicked(on);
}

void qelPointWidgetList::setAnnotatePickedFlag(bool on)
{
    for (qelPointWidget* p : m_list) {
        p->getAnnotateWidget().getRectWidget().revertOriginalColor();
        p->getAnnotateWidget().setPicked(on);
    }
}

bool qelPointWidgetList::addOnClick(qelGLCamera* /*camera*/, int x, int y, float size)
{
    if (!m_enabled || isPickerEnabled() || !m_addOnClick)
        return false;
    Vector3<float> surface;
    // The surface is looked up before add(), so a click that hits nothing leaves no point behind
    // and uses up no id.
    if (!qelGLCamera::getViewToWorldCoord(x, y, surface.ptr()))
        return false;
    qelPointWidget* point = add(m_nextPointId++, "-Point");
    point->setPosition(surface);
    point->setSolidPointSize(size);
    qelAnnotateWidget& label = point->getAnnotateWidget();
    // The counter has already moved on: the first point has id 0 and sees 1 here, so it keeps the
    // default label colour, and later ones get a random colour.
    if (m_nextPointId > 1)
        label.getRectWidget().setColor(Color4<float>::getRandomColor());
    // Set after the colour, which brings an alpha of its own.
    label.getRectWidget().setAlpha(0.3f);
    label.setMarkerLineLength(0.0f);
    label.setEnabled(true);
    point->setAlwaysVisibleEnabled(true);
    point->setEnabled(true);
    return true;
}

void qelPointWidgetList::renderForPicker()
{
    if (!m_enabled || m_list.empty())
        return;
    glPushMatrix();
    for (qelPointWidget* p : m_list) {
        // Keeps the labels out of the pick drawing, so only the markers can be hit.
        p->setVisibilitySorting(false);
        // A GL name applies to what is drawn after it, so it has to be loaded before the point's
        // render().
        if (isPickerEnabled())
            glLoadName(p->getId());
        p->render();
    }
    glPopMatrix();
}

void qelPointWidgetList::onPicking()
{
    // Id 0 is a valid point, so only a negative id counts as no hit. A miss returns here and
    // leaves the earlier flags set; dragPoints() and deletePicked() therefore test the pick result
    // again.
    if (getTotalPickedObjects() == 0 || getPickedObjectId() < 0)
        return;
    qelPointWidget* hit = getById(static_cast<unsigned int>(getPickedObjectId()));
    // Clearing first makes the pick exclusive: at most one point stays flagged, and none if the id
    // is not in the list.
    setPickedFlag(false);
    if (hit)
        hit->setPicked(true);
}

bool qelPointWidgetList::runAnnotatePicker(int x, int y)
{
    if (!m_enabled || !isPickerEnabled() || m_addOnClick)
        return false;
    // Both kinds of flag are cleared first, so a click beside the labels also drops the picked
    // point.
    setAnnotatePickedFlag(false);
    setPickedFlag(false);
    return pickLabelAt(m_list, x, y);
}

bool qelPointWidgetList::dragAnnotate(int x, int y, int lastX, int lastY)
{
    if (!m_enabled || !isPickerEnabled())
        return false;
    return dragPickedLabel(m_list, x, y, lastX, lastY);
}

bool qelPointWidgetList::dragPoints(int x, int y, int lastX, int lastY)
{
    if (dragAnnotate(x, y, lastX, lastY))
        return false;
    if (!m_enabled || !isPickerEnabled() || getTotalPickedObjects() == 0 || getPickedObjectId() < 0)
        return false;
    for (qelPointWidget* p : m_list) {
        if (!p->isPicked())
            continue;
        // Starts from the old position, since each plane drag takes its fixed coordinate from it:
        // with DragXY a point at (1, 2, 5) stays in the plane z = 5.
        Vector3<float> to = p->getPosition();
        bool moved = false;
        switch (m_dragType) {
        case DragOnSurface:
            moved = qelGLCamera::getViewToWorldCoord(x, y, to.ptr());
            break;
        case DragXY:
            moved = qelGLCamera::getHitPositionIn3D(x, y, to.z, to.ptr(), "XY");
            break;
        case DragXZ:
            moved = qelGLCamera::getHitPositionIn3D(x, y, to.y, to.ptr(), "XZ");
            break;
        case DragYZ:
            moved = qelGLCamera::getHitPositionIn3D(x, y, to.x, to.ptr(), "YZ");
            break;
        default:
            break;
        }
        if (moved)
            p->setPosition(to);
    }
    // True tells that a pick was in force, not that a point moved; where the mouse gives no
    // position, the point stays put.
    return true;
}

void qelPointWidgetList::deletePicked()
{
    if (!m_enabled || !isPickerEnabled() || getTotalPickedObjects() == 0 || getPickedObjectId() < 0)
        return;
    // The points are gathered first because removeAndDelete() changes the list, which must not
    // happen while it is being walked.
    std::vector<qelPointWidget*> picked;
    for (qelPointWidget* p : m_list)
        if (p->isPicked())
            picked.push_back(p);
    for (qelPointWidget* p : picked)
        removeAndDelete(p);
}

void qelPointWidgetList::render()
{
    if (!m_enabled || m_list.empty())
        return;
    glPushMatrix();
    // The first pass draws the markers without labels but still refreshes each enabled point's
    // label text and window position, which the second pass relies on.
    for (qelPointWidget* p : m_list) {
        p->setVisibilitySorting(false);
        p->render();
    }
    for (qelPointWidget* p : m_list) {
        // A disabled point returned early from its render(), so its label was not refreshed.
        if (!p->isEnabled())
            continue;
        // Set again so that a point rendered on its own afterwards draws its label too.
        p->setVisibilitySorting(true);
        p->getAnnotateWidget().render();
    }
    glPopMatrix();
}

bool qelPointWidgetList::isPicked() const
{
    for (const qelPointWidget* p : m_list)
        if (p->isPicked())
            return true;
    return false;
}

}  // namespace QVD
