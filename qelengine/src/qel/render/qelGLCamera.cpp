/*
 * Turns a camera's eye, centre, up, clip planes and fields of view into GL matrices, and maps
 * points between window and world. updateView drives a full refresh: it reads the viewport, sets
 * the scissor box, then builds the projection and the look-at from identity. The matrix setters
 * multiply onto GL's current matrix, so a direct caller must choose the matrix mode and load a
 * base first. The coordinate queries read the matrices and viewport back from GL, not from a
 * camera object, so they answer for the view last loaded there.
 */
#include "qel/render/qelGLCamera.h"

#include "qel/math/Matrix4x4.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QVD {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Snapshot of what one conversion needs, so that its steps work on the same matrices and viewport.
struct GLView
{
    qelRect<int> viewport;
    Matrix4x4<float> modelview;
    Matrix4x4<float> projection;
};

qelRect<int> readViewport()
{
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    return qelRect<int>(v[0], v[1], v[2], v[3]);
}

GLView readView()
{
    GLView view;
    view.viewport = readViewport();
    glGetFloatv(GL_MODELVIEW_MATRIX, view.modelview.ptr());
    glGetFloatv(GL_PROJECTION_MATRIX, view.projection.ptr());
    return view;
}

// Post-multiplies the current GL matrix, so the new transform applies to vertices before what is
// already there.
void multiply(const Matrix4x4<float>& m)
{
    glMultMatrixf(m.ptr());
}

// Window point (GL window coordinates) back to world coordinates.
bool unProject(float wx, float wy, float wz, const Matrix4x4<float>& modelview,
               const Matrix4x4<float>& projection, const qelRect<int>& viewport, float& x, float& y, float& z)
{
    // Inverting the product takes normalised device coordinates straight back to world, undoing
    // projection and modelview together.
    const Matrix4x4<float> m = (projection * modelview).getInverse();
    // Maps the viewport to -1..1: in a viewport 800 wide starting at 0, wx 600 gives 600 / 800 * 2
    // - 1 = 0.5. Depth 0..1 is mapped likewise below.
    const float nx = (wx - static_cast<float>(viewport.x)) / static_cast<float>(viewport.width) * 2.f - 1.f;
    const float ny = (wy - static_cast<float>(viewport.y)) / static_cast<float>(viewport.height) * 2.f - 1.f;
    const float nz = 2.f * wz - 1.f;
    float w = 1.f;
    // Elements 3, 7, 11 and 15 are the bottom row of a column-major matrix. If it is (0, 0, 0, 1),
    // as for an orthographic view, w is 1 and needs no computing.
    if (!(m[3] == 0.f && m[7] == 0.f && m[11] == 0.f && m[15] == 1.f)) {
        w = m[3] * nx + m[7] * ny + m[11] * nz + m[15];
        // With w 0 the point lies at infinity and has no world position; the outputs stay
        // unwritten.
        if (w == 0.f)
            return false;
    }
    x = (m[0] * nx + m[4] * ny + m[8] * nz + m[12]) / w;
    y = (m[1] * nx + m[5] * ny + m[9] * nz + m[13]) / w;
    z = (m[2] * nx + m[6] * ny + m[10] * nz + m[14]) / w;
    return true;
}

// Components within 1e-7 of zero are written as exactly 0.
void writeSnapped(float x, float y, float z, float out[3])
{
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        out[i] = (v[i] > -1e-7f && v[i] < 1e-7f) ? 0.f : v[i];
}

// A clip plane's distance as the float the matrices take: a scene too deep for one keeps its far
// plane at the largest float rather than at infinity, which would spoil the whole matrix.
float planeDistance(double distance)
{
    // Clamping happens in double, before the cast, because a double beyond the float range cannot
    // be converted meaningfully.
    return static_cast<float>(std::clamp(distance, -double(std::numeric_limits<float>::max()),
                                         double(std::numeric_limits<float>::max())));
}

// The power of two by which a projection deeper than 2^64 is scaled down, near and far with it:
// the same picture, whose clip coordinates stay far from the float range that the clipper's sums
// would overflow for a scene some 1e38 across. 1 for every shallower one.
double depthScale(double farPlane)
{
    constexpr double kDeepest = 0x1p64;
    // Written as a negated comparison so that NaN also takes the unscaled path.
    if (!(farPlane > kDeepest))
        return 1.0;
    // For a far plane of 2^70 the quotient is 2^6, ilogb gives 6 and the factor is 2^-7, leaving
    // far at 2^63. An infinite far plane keeps factor 1 and is left to planeDistance to clamp.
    return std::isfinite(farPlane) ? std::ldexp(1.0, -std::ilogb(farPlane / kDeepest) - 1) : 1.0;
}

}  // namespace

qelGLCamera::qelGLCamera(int width, int height)
    : m_viewport(0, 0, width, height), m_scissor(0, 0, width, height),
      m_aspectRatio(static_cast<double>(width) / static_cast<double>(height))
{}

void qelGLCamera::updateView()
{
    // Must come before the projection is built: both projection paths take their proportions from
    // m_viewport.
    m_viewport = readViewport();
    glLoadIdentity();
    glViewport(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
    glEnable(GL_SCISSOR_TEST);
    // The scissor test stays on either way; without a box of its own the camera uses the viewport,
    // which also confines glClear to this view.
    const qelRect<int>& box = m_scissorEnabled ? m_scissor : m_viewport;
    glScissor(box.x, box.y, box.width, box.height);

    glMatrixMode(GL_PROJECTION);
    // The projection and look-at calls multiply, so without a fresh identity each refresh would
    // pile onto the last.
    glLoadIdentity();
    if (m_ortho)
        updateOrtho();
    else
        updatePerspective();

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    setLookAt(m_eye, m_centre, m_up);
}

// Multiplies onto the current matrix, so a pick matrix set just before it is kept.
void qelGLCamera::updatePerspective()
{
    const double s = depthScale(m_far);
    const float nearPlane = planeDistance(m_near * s), farPlane = planeDistance(m_far * s);
    if (m_viewportAspect)
        setPerspective(static_cast<float>(m_yFov),
                       static_cast<float>(m_viewport.width) / static_cast<float>(m_viewport.height),
                       nearPlane, farPlane);
    else
        setPerspective2(static_cast<float>(m_yFov), static_cast<float>(m_hFov), nearPlane, farPlane);
    // Scaling eye space by the same factor as near and far multiplies the clip coordinates by one
    // common factor, which the divide by w cancels.
    if (s != 1.0)
        glScaled(s, s, s);
}

void qelGLCamera::updateOrtho()
{
    // The renderer's zoom is the negative trackball distance: a distance of
    // 1000 shows one world unit per pixel.
    const float s = m_orthoZoom * -0.001f;
    // With a zoom of -500, s is 0.5, so a viewport 800 wide gets halfW 200 and shows 400 world
    // units.
    const float halfW = static_cast<float>(m_viewport.width) / 2.f * s;
    const float halfH = static_cast<float>(m_viewport.height) / 2.f * s;
    setOrtho(-halfW, halfW, -halfH, halfH, planeDistance(m_near), planeDistance(m_far));
}

// Needs the modelview mode and a base matrix already loaded; unlike updateView it resets nothing.
void qelGLCamera::updateLookAt()
{
    setLookAt(m_eye, m_centre, m_up);
}

// Moving eye and centre together keeps the viewing direction and their distance unchanged.
void qelGLCamera::shift(const Vector3<float>& step)
{
    m_eye += step;
    m_centre += step;
}

// Normalising makes the step depend on the speed alone: from eye (0, 0, 10) towards the origin at
// speed 2, the eye goes to z 8 and the centre to z -2.
void qelGLCamera::moveForward()
{
    Vector3<float> d = m_centre - m_eye;
    d.normalize();
    shift(d * m_movementSpeed);
}

void qelGLCamera::moveBackward()
{
    Vector3<float> d = m_centre - m_eye;
    d.normalize();
    shift(-d * m_movementSpeed);
}

// The cross product gives a sideways direction: up (0, 1, 0) and view (0, 0, -1) yield (-1, 0, 0).
// The step equals the speed only when up has unit length and is perpendicular to the view.
void qelGLCamera::moveLeft()
{
    Vector3<float> d = m_centre - m_eye;
    d.normalize();
    shift(m_up.cross(d) * m_movementSpeed);
}

void qelGLCamera::moveRight()
{
    Vector3<float> d = m_centre - m_eye;
    d.normalize();
    shift(d.cross(m_up) * m_movementSpeed);
}

// Call it on the projection matrix after the identity and before the projection is multiplied in;
// updateView would discard it. A region without area changes nothing.
void qelGLCamera::setPickMatrix(double x, double y, double width, double height)
{
    if (width <= 0.0 || height <= 0.0)
        return;
    const double vx = m_viewport.x, vy = m_viewport.y, vw = m_viewport.width, vh = m_viewport.height;
    // In an 800 wide viewport at 0, a 4 wide region around x = 100 gives translation 150 and scale
    // 200; its centre, at -0.75, lands on -150 + 150 = 0.
    glTranslatef(static_cast<float>((vw - 2.0 * (x - vx)) / width),
                 static_cast<float>((vh - 2.0 * (y - vy)) / height), 0.f);
    glScalef(static_cast<float>(vw / width), static_cast<float>(vh / height), 1.f);
}

double qelGLCamera::getAspectRatio() const
{
    if (m_viewportAspect)
        return static_cast<double>(m_viewport.width) / static_cast<double>(m_viewport.height);
    // The ratio is of tangents, not angles: 90 degrees across and 45 up give 1 / 0.414, about
    // 2.41, matching the frustum of setPerspective2.
    return std::tan(m_hFov * kPi / 180.0 / 2.0) / std::tan(m_yFov * kPi / 180.0 / 2.0);
}

// The field of view is in degrees and spans the full height, hence the half angle; at 90 degrees h
// equals zNear. zNear must be positive.
void qelGLCamera::setPerspective(float fovy, float aspect, float zNear, float zFar)
{
    const float h = static_cast<float>(std::tan(fovy * kPi / 180.0 / 2.0) * zNear);
    Matrix4x4<float> m;
    m.createFrustum(-h * aspect, h * aspect, -h, h, zNear, zFar);
    multiply(m);
}

void qelGLCamera::setPerspective2(float fovy, float fovx, float zNear, float zFar)
{
    const float hy = static_cast<float>(std::tan(fovy * kPi / 180.0 / 2.0) * zNear);
    const float hx = static_cast<float>(std::tan(fovx * kPi / 180.0 / 2.0) * zNear);
    Matrix4x4<float> m;
    m.createFrustum(-hx, hx, -hy, hy, zNear, zFar);
    multiply(m);
}

void qelGLCamera::setOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4<float> m;
    m.createOrtho(left, right, bottom, top, zNear, zFar);
    multiply(m);
}

void qelGLCamera::setOrtho2D(float left, float right, float bottom, float top)
{
    setOrtho(left, right, bottom, top, -1.f, 1.f);
}

void qelGLCamera::setLookAt(const Vector3<float>& eye, const Vector3<float>& centre, const Vector3<float>& up)
{
    Matrix4x4<float> m;
    m.createLookAt(eye, centre, up);
    multiply(m);
}

// Inverse of the frustum setup for a symmetric window: left -1, right 1 and zNear 1 give 2 *
// atan(1), a right angle in radians.
float qelGLCamera::getHorizontalFOV(float left, float right, float zNear)
{
    return 2.f * std::atan((right - left) / 2.f / zNear);
}

float qelGLCamera::getVerticalFOV(float bottom, float top, float zNear)
{
    return 2.f * std::atan((top - bottom) / 2.f / zNear);
}

float qelGLCamera::getAspectRatio(float fovy, float fovx)
{
    return std::tan(fovx / 2.f) / std::tan(fovy / 2.f);
}

bool qelGLCamera::getViewToWorldCoord(int x, int y, float out[3])
{
    const GLView view = readView();
    // GL counts rows from the bottom, while y comes in from the top.
    const int row = view.viewport.height - y;
    float depth = 1.f;
    glReadPixels(x, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // Background (1) and the near plane find nothing.
    if (!(depth > 1e-7f && depth < 0.999999f))
        return false;
    float wx, wy, wz;
    if (!unProject(static_cast<float>(x), static_cast<float>(row), depth, view.modelview, view.projection,
                   view.viewport, wx, wy, wz))
        return false;
    writeSnapped(wx, wy, wz, out);
    return true;
}

// Reads no depth buffer, so a ray can be cast where nothing was drawn. If the unprojection fails,
// out keeps its old contents.
void qelGLCamera::getViewToWorldCoord(int x, int y, float depth, float out[3])
{
    const GLView view = readView();
    float wx, wy, wz;
    if (unProject(static_cast<float>(x), static_cast<float>(view.viewport.height - y), depth, view.modelview,
                  view.projection, view.viewport, wx, wy, wz))
        writeSnapped(wx, wy, wz, out);
}

bool qelGLCamera::getHitPositionIn3D(int x, int y, float offset, float out[3], const std::string& plane)
{
    Vector3<float> p0, p1;
    // Depths 0 and 1 give the ray's ends on the near and far clip planes.
    getViewToWorldCoord(x, y, 0.f, p0.ptr());
    getViewToWorldCoord(x, y, 1.f, p1.ptr());

    Vector3<float> a, b, c;
    if (plane == "XZ") {
        // The three points only span the plane; the 10s do not limit where a hit may lie.
        a = Vector3<float>(10.f, offset, 10.f);
        b = Vector3<float>(-10.f, offset, 10.f);
        c = Vector3<float>(10.f, offset, -10.f);
    } else if (plane == "YZ") {
        a = Vector3<float>(offset, 10.f, 10.f);
        b = Vector3<float>(offset, -10.f, 10.f);
        c = Vector3<float>(offset, 10.f, -10.f);
    } else {
        a = Vector3<float>(10.f, 10.f, offset);
        b = Vector3<float>(-10.f, 10.f, offset);
        c = Vector3<float>(10.f, -10.f, offset);
    }
    Vector3<float> n = (b - a).cross(c - a);
    n.normalize();

    const float d0 = (p0 - a).dot(n);
    const float d1 = (p1 - a).dot(n);
    // Both ends clearly on one side, or the ray parallel to the plane.
    if (d0 * d1 >= 1e-4f || d0 == d1)
        return false;
    // Signed distances of 2 and -6 give t = -2 / -8 = 0.25, a quarter of the way from near to far.
    const float t = -d0 / (d1 - d0);
    const Vector3<float> hit = p0 + (p1 - p0) * t;
    if (!(hit.lengthSquared() > 0.f))
        return false;
    hit.get(out);
    return true;
}

void qelGLCamera::getWorldToViewCoord(const float world[3], float window[3])
{
    const GLView view = readView();
    const Vector4<float> e = view.modelview * Vector4<float>(world[0], world[1], world[2], 1.f);
    const Vector4<float> c = view.projection * e;
    if (c.getW() == 0.f)
        return;
    const qelRect<int>& v = view.viewport;
    // Viewport transform after the divide by w: normalised x 0.5 in a viewport 800 wide at 0 gives
    // 800 * 1.5 / 2 = 600.
    window[0] = static_cast<float>(v.x) + static_cast<float>(v.width) * (c.getX() / c.getW() + 1.f) / 2.f;
    window[1] = static_cast<float>(v.y) + static_cast<float>(v.height) * (c.getY() / c.getW() + 1.f) / 2.f;
    window[2] = (c.getZ() / c.getW() + 1.f) / 2.f;
}

void qelGLCamera::getCurrentViewDirection(float out[3])
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The third row of the modelview is the eye's z axis in world terms; GL looks down -z, hence
    // the signs. Normalising removes a uniform scale.
    Vector3<float> d(-m[2], -m[6], -m[10]);
    d.normalize();
    d.get(out);
}

void qelGLCamera::getCurrentUpDirection(float out[3])
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The second row is the eye's y axis, that is, the screen's up direction in world terms.
    Vector3<float> u(m[1], m[5], m[9]);
    u.normalize();
    u.get(out);
}

// glPushAttrib does not save matrix contents, so each of the three stacks is pushed by itself. The
// texture stack belongs to the active texture unit, which must be the same again when
// restoreGLState2D pops it.
qelRect<int> qelGLCamera::saveGLState2D(float zNear, float zFar)
{
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(0xFFFFF);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const qelRect<int> viewport = readViewport();
    setOrtho(0.f, static_cast<float>(viewport.width), 0.f, static_cast<float>(viewport.height), zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    return viewport;
}

void qelGLCamera::restoreGLState2D()
{
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Attributes were pushed before the matrices and are popped after them, mirroring the save.
    glPopAttrib();
    glPopClientAttrib();
}

}  // namespace QVD
