/*
 * Manages a view's clip planes: it switches them on and off in GL, draws them, and lets the mouse
 * pick and drag one. Picking marks a plane as picked, and dragging then looks for that mark, so a
 * drag does nothing until a pick has succeeded. Moving a default plane updates its rectangle and
 * its equation together, so what is shown and what is cut agree. Plane ids serve both as GL clip
 * indices and as selection names.
 */
#include "qel/widgets/qelClipPlanes.h"

#include <GL/glew.h>

#include <algorithm>

#include "qel/render/qelGLCamera.h"

namespace QVD {

// These texts are keys as well as labels: onDrag and setupDefaultPlanes compare a plane's label
// with them, so a default plane given another label is handled as a custom one.
const char* const qelClipPlanes::kYZName = "qel_default_plane_name_YZ";
const char* const qelClipPlanes::kXZName = "qel_default_plane_name_XZ";
const char* const qelClipPlanes::kXYName = "qel_default_plane_name_XY";

namespace {

// The planes GL can clip with in the current context, at most kMaxPlanes.
unsigned int clipPlaneLimit()
{
    // Stays 0 if the query fails, and then no plane is clipped with.
    GLint n = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &n);
    return std::min<unsigned int>(n > 0 ? static_cast<unsigned int>(n) : 0u, qelClipPlanes::kMaxPlanes);
}

}  // namespace

qelClipPlaneWidget* qelClipPlanes::add(unsigned int id, const std::string& label)
{
    // Refused here, before the list can hold a plane whose id has no GL index.
    if (id >= kMaxPlanes)
        return nullptr;
    return qelList<qelClipPlaneWidget>::add(id, label);
}

void qelClipPlanes::addDefaultPlanes()
{
    struct Default
    {
        const char* name;
        Vector3<float> position;
        float angle;
        Vector3<float> axis;
        Color4<float> colour;
    };
    // A turn of 90 degrees about y takes local +x to -z, so the YZ rectangle starts at z = 5 and
    // ends at -5. The XZ one does the same with local +y.
    const Default planes[3] = {
        {kYZName, {0.0f, -5.0f, 5.0f}, 90.0f, {0.0f, 1.0f, 0.0f}, {0.7f, 0.0f, 0.0f, 0.1f}},
        {kXZName, {-5.0f, 0.0f, 5.0f}, -90.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.7f, 0.0f, 0.1f}},
        {kXYName, {-5.0f, -5.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.1f}}};
    for (unsigned int id = 0; id < 3; ++id) {
        // The ids 0 to 2 pass the bound in add. Equations are not set here; setupDefaultPlanes and
        // onDrag set them.
        qelClipPlaneWidget* plane = add(id, planes[id].name);
        plane->setWidth(10.0f);
        plane->setHeight(10.0f);
        plane->setDisabled();
        plane->setRenderMode(qelRectWidget::Mode3D);
        plane->setBoundaryWidth(2.0f);
        plane->setBoundaryDashPattern(0xFFFF);
        plane->setColor(planes[id].colour);
        plane->setPosition(planes[id].position);
        plane->setRotationAngle(planes[id].angle);
        plane->setRotationAxis(planes[id].axis);
    }
}

// Call it with the modelview matrix in whose coordinates the equations are given, since GL
// transforms them at that moment. The clipping switch must not change before the matching
// disableClipping, which does nothing while it is off.
void qelClipPlanes::enableClipping()
{
    if (!m_clipping)
        return;
    const unsigned int limit = clipPlaneLimit();
    for (qelClipPlaneWidget* plane : m_list)
        if (plane->getId() < limit)
            qelClipPlaneWidget::enableClippingPlane(static_cast<int>(plane->getId()), plane->getEquation());
}

void qelClipPlanes::disableClipping()
{
    if (!m_clipping)
        return;
    const unsigned int limit = clipPlaneLimit();
    for (qelClipPlaneWidget* plane : m_list)
        if (plane->getId() < limit)
            qelClipPlaneWidget::disableClippingPlane(static_cast<int>(plane->getId()));
}

void qelClipPlanes::setVisibility(bool on)
{
    for (qelClipPlaneWidget* plane : m_list)
        plane->setEnabled(on);
}

bool qelClipPlanes::isVisible() const
{
    return std::any_of(m_list.begin(), m_list.end(),
                       [](const qelClipPlaneWidget* p) { return p->isEnabled(); });
}

void qelClipPlanes::render()
{
    for (qelClipPlaneWidget* plane : m_list)
        plane->render();
}

void qelClipPlanes::renderForPicker()
{
    for (qelClipPlaneWidget* plane : m_list) {
        if (!plane->isEnabled() || plane->getId() >= kMaxPlanes)
            continue;
        // Loading a name replaces the top of GL's name stack, so hits from the following drawing
        // are reported under this plane's id.
        if (isPickerEnabled())
            glLoadName(plane->getId());
        plane->render();
    }
}

void qelClipPlanes::onPicking()
{
    // Comes before the checks, so a click that hits nothing clears the old pick, and at most one
    // plane is picked afterwards.
    unselectClippingPlanes();
    const int name = getPickedObjectId();
    if (getTotalPickedObjects() == 0 || name < 0)
        return;
    // The selection name is the plane's id, not its place in the list.
    qelClipPlaneWidget* plane = getById(static_cast<unsigned int>(name));
    if (!plane || !plane->isEnabled())
        return;
    plane->setPicked(true);
    plane->setPickedColor(Color4<float>(1.0f, 1.0f, 1.0f, 1.0f));
}

void qelClipPlanes::unselectClippingPlanes()
{
    for (qelClipPlaneWidget* plane : m_list) {
        plane->setPicked(false);
        plane->revertOriginalColor();
    }
}

void qelClipPlanes::onDrag(int x, int y, const AABB<float>& box)
{
    if (!isPickerEnabled() || !isVisible())
        return;
    const auto picked =
        std::find_if(m_list.begin(), m_list.end(), [](const qelClipPlaneWidget* p) { return p->isPicked(); });
    if (picked == m_list.end())
        return;
    qelClipPlaneWidget& plane = **picked;
    const Vector3<float> c = box.getCenter();
    // The box diagonal is the slack on both sides: a cube from 0 to 10 has D = 17.3, so positions
    // from -17.3 to 27.3 are accepted.
    const float D = (box.maxPoint - box.minPoint).length();
    const Vector3<float>& lo = box.minPoint;
    const Vector3<float>& hi = box.maxPoint;
    // With x = 0 this is half the width, the shift that centres the rectangle on the box.
    const float u = (plane.x + plane.width) / 2.0f;
    const float v = (plane.y + plane.height) / 2.0f;
    auto within = [D](float value, float min, float max) { return min - D <= value && value <= max + D; };
    float hit[3];

    const std::string& name = plane.getLabel();
    if (name == kYZName || name == kXZName || name == kXYName) {
        if (!qelGLCamera::getHitPositionIn3D(x, y, 0.0f, hit, "XY"))
            return;
        if (name == kYZName) {
            if (!within(hit[0], lo.x, hi.x))
                return;
            plane.setPosition(Vector3<float>(hit[0], c.y - v, u + c.z));
            // The plane x = hit: (1, 0, 0, -3) describes x = 3. The widget's sign decides which
            // side is kept.
            plane.setEquation(1.0, 0.0, 0.0, -hit[0]);
        } else if (name == kXZName) {
            if (!within(hit[1], lo.y, hi.y))
                return;
            plane.setPosition(Vector3<float>(c.x - u, hit[1], v + c.z));
            plane.setEquation(0.0, 1.0, 0.0, -hit[1]);
        } else {
            // The plane moves to z = -hx: that z must stay near the scene.
            const float z = -hit[0];
            if (!within(z, lo.z, hi.z))
                return;
            plane.setPosition(Vector3<float>(c.x - u, c.y - v, z));
            // With hit x = 2 the rectangle goes to z = -2, and z + 2 = 0 is the same plane.
            plane.setEquation(0.0, 0.0, 1.0, hit[0]);
        }
        return;
    }
    static const char* const dragPlanes[3] = {"YZ", "XZ", "XY"};
    // setDragType(int) casts unchecked numbers, so the value is tested before it indexes the
    // table.
    if (m_dragType < DragYZ || m_dragType > DragXY)
        return;
    // Custom planes change position here; their equation is left as it was.
    if (qelGLCamera::getHitPositionIn3D(x, y, 0.0f, hit, dragPlanes[m_dragType]))
        plane.setPosition(Vector3<float>(hit[0], hit[1], hit[2]));
}

// Resizes every plane, but places only those with a default label. The shifts repeat those in
// onDrag, so a later drag carries on without a jump sideways; change both together.
void qelClipPlanes::setupDefaultPlanes(const Vector3<float>& centre, float width, float height)
{
    for (qelClipPlaneWidget* plane : m_list) {
        plane->setWidth(width);
        plane->setHeight(height);
        plane->setRenderMode(qelRectWidget::Mode3D);
        const float u = (width + plane->x) / 2.0f;
        const float v = (height + plane->y) / 2.0f;
        const std::string& name = plane->getLabel();
        if (name == kYZName) {
            plane->setPosition(Vector3<float>(centre.x, centre.y - v, u + centre.z));
            plane->setRotationAngle(90.0f);
            plane->setRotationAxis(Vector3<float>(0.0f, 1.0f, 0.0f));
            plane->setEquation(1.0, 0.0, 0.0, -centre.x);
        } else if (name == kXZName) {
            plane->setPosition(Vector3<float>(centre.x - u, centre.y, v + centre.z));
            plane->setRotationAngle(-90.0f);
            plane->setRotationAxis(Vector3<float>(1.0f, 0.0f, 0.0f));
            plane->setEquation(0.0, 1.0, 0.0, -centre.y);
        } else if (name == kXYName) {
            plane->setPosition(Vector3<float>(centre.x - u, centre.y - v, centre.z));
            plane->setEquation(0.0, 0.0, 1.0, -centre.z);
        }
    }
}

}  // namespace QVD
