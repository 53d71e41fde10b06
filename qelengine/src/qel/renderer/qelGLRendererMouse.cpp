// qelGLRenderer: mouse input, the pick chain and the drags.
#include "qel/renderer/qelGLRenderer.h"

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelGizmoWidget.h"
#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelGLCamera.h"
#include "qel/render/qelTrackball.h"
#include "qel/skeleton/qelSkeletonRenderer.h"
#include "qel/widgets/qelAngleWidget.h"
#include "qel/widgets/qelAngleWidgetList.h"
#include "qel/widgets/qelAnnotateList.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/widgets/qelClipPlanes.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "qel/widgets/qelPivotWidget.h"
#include "qel/widgets/qelPointWidgetList.h"
#include "qel/widgets/qelRectWidget.h"

namespace QVD {

namespace {

// A pick that found an object: at least one hit and an id of 0 or more.
bool holdsPick(const qelPickerHandler& picker)
{
    return picker.getTotalPickedObjects() > 0 && picker.getPickedObjectId() >= 0;
}

// Shared by all three buttons. The right and middle buttons widen the pivot on the press, the left
// one only once a drag begins, so a plain left click leaves the width alone until its release.
constexpr float kPressedPivotWidth = 1.8f;
constexpr float kReleasedPivotWidth = 1.1f;

}  // namespace

// Runs the pick chain from meshes to clip planes, then starts the rubber band and the spin. The
// groups do not exclude one another: one press can report a mesh and also pick a measurement in
// front of it. Camera pickers take y as the window gives it, while label and note pickers take the
// flipped row.
void qelGLRenderer::leftMouseButtonPress(int x, int y)
{
    qelMeshList* list = meshes();
    const int row = glRow(y);
    qelGLCamera* camera = m_camera.get();

    if (list) {
        if (list->runPicker(camera, x, y, static_cast<int>(list->getSize()) + 1024))
            onMeshPicked(true);
        else if (list->isPickerEnabled())
            onMeshPicked(false);
    }
    // Marker size of measurements added on the surface.
    const float size = (list ? list->getBBox().getDiagonalLength() : 0.0f) * 0.5f / 50.0f;

    // The || chain stops at the first success, so a press that adds a point does not go on to pick
    // a label or a point. The marker size is a hundredth of the meshes' box diagonal: 200 gives 2,
    // and no mesh list gives 0.
    if (m_points->isEnabled() &&
        (m_points->addOnClick(camera, x, y, size) || m_points->runAnnotatePicker(x, row) ||
         m_points->runPicker(camera, x, y, 1024)))
        onPointsWidgetChanged();
    // End points are tried before whole lines, so a press on an end takes that end rather than the
    // line it belongs to.
    if (m_lines->isEnabled() &&
        (m_lines->addOnClick(camera, x, y, size) || m_lines->runAnnotatePicker(x, row) ||
         m_lines->runEndPointsPicker(camera, x, y, m_width, m_height) ||
         m_lines->runPicker(camera, x, y, 1024)))
        onLinesWidgetChanged();
    if (m_angles->isEnabled() &&
        (m_angles->addOnClick(camera, x, y, size) || m_angles->runAnnotatePicker(x, row) ||
         m_angles->runPicker(camera, x, y, m_width, m_height)))
        onAnglesWidgetChanged();
    // Unlike the three measurement lists, notes are not gated by an isEnabled test here.
    if (m_notes->addOnClick(x, row) || m_notes->runPicker(x, row))
        onNotesWidgetChanged();
    if (qelSkeletonRenderer* figures = skeletons())
        figures->getSL()->runPicker(camera, x, y, m_width, m_height);

    // Spin goes off when a gizmo handle is held, so that the coming drag moves the gizmo instead
    // of turning the view; the release turns it on again.
    if (qelMesh* mesh = gizmoMesh()) {
        qelGizmoWidget& gizmo = *mesh->getGizmoWidget();
        if (gizmo.runPicker(camera, x, y, 1035) && holdsPick(gizmo))
            m_trackball->setSpinDisabled();
    }
    if (anyClipPlaneEnabled() &&
        m_clipPlanes->runPicker(camera, x, y, static_cast<int>(m_clipPlanes->getSize()) + 1024) &&
        holdsPick(*m_clipPlanes))
        m_trackball->setSpinDisabled();

    // The band keeps two corners, not a corner and a size: width and height hold the opposite
    // corner. In a view 600 high, a press at (100, 50) stores 100, 549, 100, 549; a drag to (180,
    // 90) then makes it 100, 549, 180, 509.
    m_rubberBand->set(qelRect<float>(static_cast<float>(x), static_cast<float>(row), static_cast<float>(x),
                                     static_cast<float>(row)));

    // When no world point is found under the cursor, the pivot origin stays where it was.
    if (m_trackballPivotPoint) {
        float p[3];
        if (qelGLCamera::getViewToWorldCoord(x, y, p))
            m_trackball->setPivotOrigin(p);
    }
    m_trackball->setSpinOnClick(x, y);
    setLastMousePostion(x, y);
}

// Treats each move as a step from the last stored position to the new one.
void qelGLRenderer::leftMouseButtonDrag(int x, int y)
{
    const int row = glRow(y);
    if (!m_pivotVisibility)
        m_pivot->setEnabled();
    m_pivot->setLineWidth(kPressedPivotWidth);

    qelMeshList* list = meshes();
    if (m_rubberBand->isEnabled()) {
        m_rubberBand->setWidth(static_cast<float>(x));
        m_rubberBand->setHeight(static_cast<float>(row));
        // In realtime mode the selection is redone on every move; otherwise it waits for the
        // release.
        if (m_realtimeRubberBand && list) {
            const float corners[4] = {m_rubberBand->x, m_rubberBand->y, m_rubberBand->width,
                                      m_rubberBand->height};
            list->doRubberBandSelection(corners);
        }
    }

    m_points->dragPoints(x, y, m_lastX, m_lastY);
    m_lines->dragPoints(x, y, m_lastX, m_lastY);
    m_angles->dragPoints(x, y, m_lastX, m_lastY);
    m_notes->dragPoints(static_cast<float>(x), static_cast<float>(row));

    if (qelMesh* mesh = gizmoMesh()) {
        qelGizmoWidget& gizmo = *mesh->getGizmoWidget();
        if (holdsPick(gizmo))
            m_trackball->setSpinDisabled();
        gizmo.drag(mesh, x, y, m_lastX, m_lastY);
    }
    m_clipPlanes->onDrag(x, y, *m_boundingBox);
    if (qelSkeletonRenderer* figures = skeletons())
        figures->getSL()->onPickingTransform(x, y, m_lastX, m_lastY);
    m_trackball->updateTrackballOnSpin(x, y);
    // Must stay last: the drags above need the previous position. Moving from x 100 to 108 passes
    // 108 and 100, and only then stores 108.
    setLastMousePostion(x, y);
}

// Ends whatever the press and drag began. The host hooks fire whenever the matching picker is on,
// even if nothing had been picked.
void qelGLRenderer::leftMouseButtonRelease()
{
    if (m_points->isPickerEnabled()) {
        for (qelPointWidget* point : m_points->getList())
            if (point)
                point->setPicked(false);
        onPointsWidgetChanged();
    }
    if (m_lines->isPickerEnabled() || m_lines->isEndPointsPickerEnabled()) {
        m_lines->setPickedFlag(false);
        onLinesWidgetChanged();
    }
    // An angle's picking state is read from its legs; one angle with a leg picker on is enough to
    // clear the picked flag on the whole list.
    bool anglesPicking = false;
    for (const qelAngleWidget* angle : m_angles->getList()) {
        const qelLineWidgetList* legs = angle ? angle->getLines() : nullptr;
        if (legs && (legs->isPickerEnabled() || legs->isEndPointsPickerEnabled()))
            anglesPicking = true;
    }
    if (anglesPicking) {
        m_angles->setPickedFlag(false);
        onAnglesWidgetChanged();
    }
    if (m_notes->isPickerEnabled()) {
        m_notes->setPickedFlag(false);
        onNotesWidgetChanged();
    }

    if (qelMesh* mesh = gizmoMesh()) {
        mesh->getGizmoWidget()->reset();
        m_trackball->setSpinEnabled();
    }
    // Undoes the enabling done by the drag, so a pivot not set to stay visible shows only while
    // dragging.
    if (!m_pivotVisibility)
        m_pivot->setDisabled();
    m_pivot->setLineWidth(kReleasedPivotWidth);
    m_trackball->releaseSpinTrackball();

    qelMeshList* list = meshes();
    // Has to run before the band is zeroed below, since it reads the final corners from it.
    if (m_rubberBand->isEnabled() && !m_realtimeRubberBand && list) {
        const float corners[4] = {m_rubberBand->x, m_rubberBand->y, m_rubberBand->width,
                                  m_rubberBand->height};
        list->doRubberBandSelection(corners);
    }
    m_rubberBand->setPosition(Vector3<float>(0.0f, 0.0f, 0.0f));
    m_rubberBand->set(qelRect<float>(0.0f, 0.0f, 0.0f, 0.0f));

    if (anyClipPlaneEnabled()) {
        m_clipPlanes->unselectClippingPlanes();
        m_trackball->setSpinEnabled();
    }
}

void qelGLRenderer::rightMouseButtonPress(int x, int y)
{
    m_pivot->setLineWidth(kPressedPivotWidth);
    m_trackball->setZoomOnClick(x, y);
}

// Leaves m_lastX and m_lastY alone; only left-button input stores them here.
void qelGLRenderer::rightMouseButtonDrag(int x, int y)
{
    m_trackball->updateTrackballOnZoomIn(x, y);
}

void qelGLRenderer::rightMouseButtonRelease()
{
    m_pivot->setLineWidth(kReleasedPivotWidth);
    m_trackball->releaseZoomTrackball();
}

void qelGLRenderer::middleMouseButtonPress(int x, int y)
{
    m_pivot->setLineWidth(kPressedPivotWidth);
    m_trackball->setPanOnClick(x, y);
}

void qelGLRenderer::middleMouseButtonDrag(int x, int y)
{
    m_trackball->updateTrackballOnPan(x, y);
}

void qelGLRenderer::middleMouseButtonRelease()
{
    m_pivot->setLineWidth(kReleasedPivotWidth);
    m_trackball->releasePanTrackball();
}

void qelGLRenderer::mouseWheelForward()
{
    m_trackball->updateTrackballOnWheelUp();
}

void qelGLRenderer::mouseWheelBackward()
{
    m_trackball->updateTrackballOnWheelDown();
}

}  // namespace QVD
