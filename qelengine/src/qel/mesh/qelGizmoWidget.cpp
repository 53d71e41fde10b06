/*
 * Draws a set of handles (sphere, arrows, rings and cubes) and turns mouse drags on the picked one
 * into moves, scalings and rotations of the mesh that owns the widget. Drawing in selection mode
 * tags each handle with a name, onPicking turns the picked name into a flag and a highlight, and
 * drag acts on that flag, so a pick has to come before a drag. Each edit is also folded into
 * m_undo before the mesh changes, which lets redo map the vertices back to where the record began.
 */
#include "qel/mesh/qelGizmoWidget.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "qel/mesh/qelMesh.h"
#include "qel/util/qelStringUtil.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/widgets/qelCircleWidget.h"
#include "qel/widgets/qelGLUtil.h"
#include "qel/widgets/qelShapeWidgets.h"

namespace QVD {

// Each \xB0 is followed by a comma or a newline; a hex digit there would be read as part of the
// escape. The nine conversions match the nine values renderDisplay passes.
qelGizmoWidget::qelGizmoWidget()
    : m_info(0, ""), m_format("3D Gizmo Info:\nTranslated Distance (mm): %.3f, %.3f, %.4f\n"
                              "Rotated Angle: %.3f\xB0, %.3f\xB0, %.3f\xB0\n"
                              "Scale Factor: %.3f, %.3f, %.3f")
{
    m_info.setEnabled(true);
    m_info.setMarkerLineLength(0.0f);
    m_info.setMarginX(40.0f);
    m_info.setMarginY(20.0f);
    m_info.setPosition(20.0f, -90.0f, 0.0f);
    setDefaultColors();
}

void qelGizmoWidget::setDefaultColors()
{
    const float a = m_alpha;
    // The sphere has a fixed faint alpha of its own and ignores m_alpha, so the handles inside it
    // stay visible.
    m_colours[Sphere] = Color4<float>(0.0f, 0.7f, 1.0f, 0.1f);
    m_colours[ArrowX] = Color4<float>(0.8f, 0.0f, 0.0f, a);
    m_colours[ArrowY] = Color4<float>(0.0f, 0.8f, 0.0f, a);
    m_colours[ArrowZ] = Color4<float>(0.0f, 0.7f, 1.0f, a);
    m_colours[CircleZ] = Color4<float>(0.4f, 0.4f, 0.85f, a);
    m_colours[CircleY] = Color4<float>(0.4f, 0.85f, 0.4f, a);
    m_colours[CircleX] = Color4<float>(0.85f, 0.4f, 0.4f, a);
    m_colours[CubeX] = Color4<float>(0.8f, 0.0f, 0.0f, a);
    m_colours[CubeY] = Color4<float>(0.0f, 0.8f, 0.0f, a);
    m_colours[CubeZ] = Color4<float>(0.0f, 0.7f, 1.0f, a);
}

void qelGizmoWidget::setAlpha(float a)
{
    // Stopping before Sphere leaves its alpha alone. Storing the value in m_alpha makes later
    // calls of setDefaultColors keep it.
    for (int h = 0; h < Sphere; ++h)
        m_colours[h].a = a;
    m_alpha = a;
}

// Drops only the selection and its highlight; position, angles, scale and the undo record stay as
// they are.
void qelGizmoWidget::reset()
{
    clearSelection();
}

// The caller owns the returned object. Selection flags, the undo record and the annotation format
// are not carried over.
qelGizmoWidget* qelGizmoWidget::getClone() const
{
    auto* clone = new qelGizmoWidget();
    clone->m_enabled = m_enabled;
    clone->m_infoEnabled = m_infoEnabled;
    clone->m_length = m_length;
    clone->m_radius = m_radius;
    clone->m_displayPosition = m_displayPosition;
    clone->m_position = m_position;
    clone->m_angles = m_angles;
    clone->m_scale = m_scale;
    clone->m_pickedMeshId = m_pickedMeshId;
    clone->m_translationSpeed = m_translationSpeed;
    clone->m_scaleSpeed = m_scaleSpeed;
    clone->m_rotationSpeed = m_rotationSpeed;
    clone->m_colours = m_colours;
    return clone;
}

void qelGizmoWidget::copyFrom(const qelGizmoWidget& other)
{
    // Assigning from a clone instead of from other gives this widget the same omissions as
    // getClone, so its own undo record is replaced too.
    const std::unique_ptr<qelGizmoWidget> clone(other.getClone());
    *this = *clone;
}

void qelGizmoWidget::setEnabled(bool on)
{
    // An actual switch on or off discards the recorded edits, so redo can no longer revert them.
    // Setting the current state again keeps the record.
    if (on != m_enabled)
        m_undo = Undo();
    m_enabled = on;
}

bool qelGizmoWidget::setSpeed(float& speed, float value)
{
    // The negated comparison also rejects NaN. drag divides by the translation and scale speeds,
    // so zero must never be stored; a refused value leaves the old one in place.
    if (!(value > 0.0f) || !std::isfinite(value))
        return false;
    speed = value;
    return true;
}

bool qelGizmoWidget::setAnnotateFormat(const std::string& f)
{
    std::string kinds;
    // renderDisplay supplies exactly nine doubles, so a format with another number or kind of
    // conversions would not match its arguments. A refused format leaves the old one active.
    if (!qelStringUtil::getFormatConversions(f, kinds) || kinds != "fffffffff")
        return false;
    m_format = f;
    return true;
}

void qelGizmoWidget::render()
{
    if (!m_enabled)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // OpenGL applies the last call to the points first: the handles turn about z, then y, then x,
    // and are moved into place last.
    glTranslatef(m_position.x, m_position.y, m_position.z);
    if (m_angles.x != 0.0f)
        glRotatef(m_angles.x, 1.0f, 0.0f, 0.0f);
    if (m_angles.y != 0.0f)
        glRotatef(m_angles.y, 0.0f, 1.0f, 0.0f);
    if (m_angles.z != 0.0f)
        glRotatef(m_angles.z, 0.0f, 0.0f, 1.0f);
    draw();
    glPopMatrix();
}

void qelGizmoWidget::renderForPicker()
{
    // The same drawing serves both cases, because draw asks OpenGL for the render mode and loads
    // names only during selection.
    render();
}

void qelGizmoWidget::draw()
{
    // Both attribute stacks are saved because the state below is changed freely; the pops at the
    // end must mirror these pushes in reverse order.
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushMatrix();
    // Without the depth test the handles show through the mesh, and drawing order decides what is
    // on top. That is why the sphere comes first.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    // Names matter only to a pick, whose name stack is set up.
    auto handle = [&](Name name, Handle h) {
        if (mode == GL_SELECT)
            glLoadName(static_cast<GLuint>(name));
        // Passing the address of r hands over four consecutive floats, so the colour's components
        // must lie in the order r, g, b, a.
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m_colours[h].r);
    };
    const Vector3<float> origin(0.0f, 0.0f, 0.0f);

    handle(SphereName, Sphere);
    qelSphereWidget::Render(m_length / 1.5f, origin, 3);

    const float arrow = 2.0f * m_radius;
    handle(ArrowXName, ArrowX);
    qelLeftRightArrowWidget::Render(arrow, m_length, 90.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 18);
    handle(ArrowYName, ArrowY);
    qelLeftRightArrowWidget::Render(arrow, m_length, -90.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 18);
    handle(ArrowZName, ArrowZ);
    qelLeftRightArrowWidget::Render(arrow, m_length, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 18);

    const float emission[4] = {0.35f, 0.35f, 0.35f, 1.0f};
    // The glow applies to the rings and cubes drawn from here on, not to the arrows above;
    // glPopAttrib removes it again.
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);

    const float ring = m_length / 1.5f;
    handle(CircleZName, CircleZ);
    qelCircleWidget::render(ring, 0.0f, Vector3<float>(0.0f, 0.0f, 0.0f), origin, 1.8f, 72,
                            qelCircleWidget::LineLoop);
    handle(CircleYName, CircleY);
    qelCircleWidget::render(ring, 90.0f, Vector3<float>(1.0f, 0.0f, 0.0f), origin, 1.8f, 72,
                            qelCircleWidget::LineLoop);
    handle(CircleXName, CircleX);
    qelCircleWidget::render(ring, 90.0f, Vector3<float>(0.0f, 1.0f, 0.0f), origin, 1.8f, 72,
                            qelCircleWidget::LineLoop);

    // Each cube begins where its arrow's length ends. With length 10 and radius 0.5 the centre is
    // at 11 and the half edge is 1, so the cube spans 10 to 12.
    const float d = static_cast<float>(2.0 * double(m_radius) + double(m_length));
    const float half = 2.0f * m_radius;
    const Name cubes[3] = {CubeXName, CubeYName, CubeZName};
    const Handle cubeHandles[3] = {CubeX, CubeY, CubeZ};
    for (int axis = 0; axis < 3; ++axis) {
        glPushMatrix();
        Vector3<float> shift(0.0f, 0.0f, 0.0f);
        shift[axis] = d;
        glTranslatef(shift.x, shift.y, shift.z);
        handle(cubes[axis], cubeHandles[axis]);
        qelGLUtil::renderBox(Vector3<float>(-half, -half, -half), Vector3<float>(half, half, half));
        glPopMatrix();
    }

    glDisable(GL_CULL_FACE);
    glPopMatrix();
    glPopAttrib();
    glPopClientAttrib();
}

void qelGizmoWidget::clearSelection()
{
    m_flags.fill(false);
    setDefaultColors();
}

void qelGizmoWidget::onPicking()
{
    if (!m_enabled)
        return;
    // Indexed by the picked name, so the entries must follow the order of the Name values; slot 0
    // is a filler.
    static const Handle byName[11] = {HandleCount, Sphere,  ArrowX, ArrowY, ArrowZ, CircleZ,
                                      CircleY,     CircleX, CubeX,  CubeY,  CubeZ};
    // Clearing first keeps at most one flag set, and a pick that hits no handle leaves nothing for
    // drag to act on.
    clearSelection();
    const int name = getPickedObjectId();
    if (getTotalPickedObjects() > 0 && name >= SphereName && name <= CubeZName) {
        const Handle h = byName[name];
        m_flags[h] = true;
        m_colours[h] =
            h == Sphere ? Color4<float>(0.95f, 0.95f, 0.0f, 0.5f) : Color4<float>(0.95f, 0.95f, 0.0f, 1.0f);
        return;
    }
    resetPicker();
}

bool qelGizmoWidget::ownedBy(const qelMesh* mesh) const
{
    // The box is required because the edits take its centre and diagonal without a further check.
    return mesh && mesh->getGizmoWidget().get() == this && mesh->getBBox();
}

namespace {

// Column-major 3 x 3 products: out = a b.
void multiply3(const double a[9], const double b[9], double out[9])
{
    // The local result allows out to be one of the inputs, as in compose, which multiplies
    // m_undo.A in place.
    double r[9];
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r[3 * c + row] = a[row] * b[3 * c] + a[3 + row] * b[3 * c + 1] + a[6 + row] * b[3 * c + 2];
    std::copy(r, r + 9, out);
}

Vector3<double> apply3(const double m[9], const Vector3<double>& v)
{
    return Vector3<double>(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                           m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

// The inverse by the adjugate; false for a singular matrix.
bool invert3(const double m[9], double out[9])
{
    // The letters name the matrix row by row (a, b, c is the first row), while m is stored by
    // columns. The result below is written by columns again.
    const double a = m[0], b = m[3], c = m[6], d = m[1], e = m[4], f = m[7], g = m[2], h = m[5], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double r[9] = {(e * i - f * h) / det,  -(d * i - f * g) / det, (d * h - e * g) / det,
                         -(b * i - c * h) / det, (a * i - c * g) / det,  -(a * h - b * g) / det,
                         (b * f - c * e) / det,  -(a * f - c * d) / det, (a * e - b * d) / det};
    std::copy(r, r + 9, out);
    return true;
}

}  // namespace

// m_undo.A and m_undo.b hold the map from the vertices at the start of the record to the present
// ones. Starting from the identity, a scaling of x by 2 about centre 5 gives b = 2 * (0 - 5) + 5 =
// -5, so x = 7 goes to 9.
void qelGizmoWidget::compose(const double L[9], const Vector3<float>& c, const Vector3<float>& t,
                             bool rotation)
{
    // New map: p -> L (A p + b - c) + c + t.
    multiply3(L, m_undo.A, m_undo.A);
    const Vector3<double> centre(c.x, c.y, c.z);
    const Vector3<double> b = apply3(L, Vector3<double>(m_undo.b[0], m_undo.b[1], m_undo.b[2]) - centre) +
                              centre + Vector3<double>(t.x, t.y, t.z);
    m_undo.b[0] = b.x;
    m_undo.b[1] = b.y;
    m_undo.b[2] = b.z;
    // Rotations are also gathered on their own, because redo turns the normals back without any
    // scaling or shift.
    if (rotation)
        multiply3(L, m_undo.R, m_undo.R);
    m_undo.active = true;
}

void qelGizmoWidget::translateMesh(qelMesh& mesh, int axis, float t)
{
    Vector3<float> step(0.0f, 0.0f, 0.0f);
    step[axis] = t;
    // m_position places the handles while m_displayPosition sums the drags; redo subtracts the
    // second from the first, so both must advance together.
    m_position[axis] += t;
    m_displayPosition[axis] += t;
    static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    compose(identity, Vector3<float>(0.0f, 0.0f, 0.0f), step, false);
    mesh.translate(step);
    mesh.updateBuffers(1);
}

void qelGizmoWidget::scaleMesh(qelMesh& mesh, int axis, float s)
{
    // The floor keeps a long backward drag from reaching zero or mirroring the mesh.
    float factor = std::max(1.0f + s, kMinScaleStep);
    const double total = double(m_scale[axis]) * factor;
    // The factor is cut so that the running total lands on the limit. With a limit of 0.01 and a
    // scale of 0.02, a factor of 0.25 would give 0.005 and becomes 0.5.
    if (total < kMinScale)
        factor = static_cast<float>(kMinScale / m_scale[axis]);
    else if (total > 1.0 / kMinScale)
        factor = static_cast<float>(1.0 / kMinScale / m_scale[axis]);
    // A NaN slips through std::max and both comparisons, and is stopped here before it reaches
    // m_scale.
    if (!(factor > 0.0f) || !std::isfinite(factor))
        return;
    m_scale[axis] *= factor;
    Vector3<float> factors(1.0f, 1.0f, 1.0f);
    factors[axis] = factor;
    double L[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    L[4 * axis] = factor;
    // The box centre must be read before the mesh is scaled, since the recorded map refers to the
    // vertices as they are now.
    compose(L, mesh.getBBox()->getCenter(), Vector3<float>(0.0f, 0.0f, 0.0f), false);
    mesh.scale(factors);
    mesh.updateBuffers(1);
}

void qelGizmoWidget::rotateMesh(qelMesh& mesh, int axis, float degrees)
{
    if (degrees == 0.0f || !std::isfinite(degrees))
        return;
    m_angles[axis] += degrees;
    Vector3<double> unit(0.0, 0.0, 0.0);
    unit[axis] = 1.0;
    // The columns are the turned unit vectors, as the mesh turns its points.
    double L[9];
    for (int c = 0; c < 3; ++c) {
        Vector3<double> e(0.0, 0.0, 0.0);
        e[c] = 1.0;
        e.rotateAboutAxis(double(degrees), unit);
        L[3 * c] = e.x;
        L[3 * c + 1] = e.y;
        L[3 * c + 2] = e.z;
    }
    // Recorded before the mesh turns, so that the centre is the one this rotation starts from. The
    // buffers are left to drag, which refreshes them once even after three turns.
    compose(L, mesh.getBBox()->getCenter(), Vector3<float>(0.0f, 0.0f, 0.0f), true);
    if (axis == 0)
        mesh.rotateX(degrees, true);
    else if (axis == 1)
        mesh.rotateY(degrees, true);
    else
        mesh.rotateZ(degrees, true);
}

void qelGizmoWidget::drag(qelMesh* mesh, int x, int y, int px, int py)
{
    if (!m_enabled || !ownedBy(mesh) || m_pickedMeshId < 0)
        return;
    const auto first = std::find(m_flags.begin(), m_flags.end(), true);
    if (first == m_flags.end())
        return;
    const Handle h = static_cast<Handle>(first - m_flags.begin());
    // Converting before subtracting avoids integer overflow for extreme coordinates.
    const float dx = static_cast<float>(x) - static_cast<float>(px);
    const float dy = static_cast<float>(y) - static_cast<float>(py);
    const float halfDiagonal = mesh->getBBox()->getDiagonalLength() / 2.0f;
    const float rs = m_rotationSpeed;
    switch (h) {
    case ArrowX:
    case ArrowY:
    case ArrowZ:
        // The subtraction yields axis 0, 1 or 2, so the X, Y and Z handles must stay consecutive.
        // The step grows with the mesh: half diagonal 50, dx 10 and speed 100 move it by 5.
        translateMesh(*mesh, h - ArrowX, halfDiagonal * dx / m_translationSpeed);
        return;
    case CubeX:
    case CubeY:
    case CubeZ:
        scaleMesh(*mesh, h - CubeX, dx / m_scaleSpeed);
        return;
    case CircleX:
        rotateMesh(*mesh, 0, -dx * rs);
        break;
    case CircleY:
        rotateMesh(*mesh, 1, dx * rs);
        break;
    case CircleZ:
        rotateMesh(*mesh, 2, -dx * rs);
        break;
    default:
        // The sphere turns the mesh about all three axes in sequence: vertical movement drives x,
        // horizontal movement drives y and z.
        rotateMesh(*mesh, 0, dy * rs);
        rotateMesh(*mesh, 1, dx * rs);
        rotateMesh(*mesh, 2, -dx * rs);
        break;
    }
    mesh->updateBuffers(3);
}

// Takes the mesh back by applying the inverse of the recorded map. A singular matrix leaves both
// mesh and record untouched.
void qelGizmoWidget::redo(qelMesh* mesh)
{
    if (!m_undo.active || !ownedBy(mesh))
        return;
    double Ainv[9];
    // The inverse of a rotation is its transpose, so R is read here with rows and columns
    // exchanged.
    const double Rt[9] = {m_undo.R[0], m_undo.R[3], m_undo.R[6], m_undo.R[1], m_undo.R[4],
                          m_undo.R[7], m_undo.R[2], m_undo.R[5], m_undo.R[8]};
    if (!invert3(m_undo.A, Ainv))
        return;
    const Vector3<double> b(m_undo.b[0], m_undo.b[1], m_undo.b[2]);
    VertexData& data = *mesh->getVertexData();
    for (Vector3<float>& p : data.vertices) {
        // Undoes p -> A p + b in reverse order: b comes off first, then the inverse matrix is
        // applied.
        const Vector3<double> q = apply3(Ainv, Vector3<double>(p.x, p.y, p.z) - b);
        p = Vector3<float>(float(q.x), float(q.y), float(q.z));
    }
    for (Vector3<float>& n : data.normals) {
        const Vector3<double> q = apply3(Rt, Vector3<double>(n.x, n.y, n.z));
        n = Vector3<float>(float(q.x), float(q.y), float(q.z));
    }
    // The vertices were written directly, so the box has to be rebuilt before a later drag uses
    // its centre.
    mesh->computeBoundingBox();
    mesh->updateBuffers(3);
    m_position -= m_displayPosition;
    m_displayPosition = Vector3<float>(0.0f, 0.0f, 0.0f);
    m_angles = Vector3<float>(0.0f, 0.0f, 0.0f);
    m_scale = Vector3<float>(1.0f, 1.0f, 1.0f);
    // An empty record makes a second call in a row do nothing.
    m_undo = Undo();
}

void qelGizmoWidget::renderDisplay()
{
    if (!m_enabled || !m_infoEnabled)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    m_info.getTextWidget().setText(qelStringUtil::getFormatedString(
        m_format, double(m_displayPosition.x), double(m_displayPosition.y), double(m_displayPosition.z),
        double(m_angles.x), double(m_angles.y), double(m_angles.z), double(m_scale.x), double(m_scale.y),
        double(m_scale.z)));
    // Taken from the current viewport on each call, so the text keeps its distance from the top
    // edge after a resize: height 600 gives y = 510.
    m_info.setPosition(20.0f, float(viewport[3]) - 90.0f, 0.0f);
    m_info.render();
}

}  // namespace QVD
