/*
 * Turns mouse drags and wheel steps into a view: m_matrix holds the rotation about m_pivot, and
 * m_origin holds the pan in x and y and the negative distance in z. A click method records the
 * start in m_lastPos and the matching update method applies the movement since then. m_lastPos is
 * a hemisphere point while spinning but window pixels while zooming or panning, so one drag runs
 * at a time. Rotations are composed on the GL modelview stack and read back, with m_inverse
 * refreshed alongside. Drawing code multiplies the results onto the current GL matrix.
 */
#include "qel/render/qelTrackball.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace QVD {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Closest the distance may come to the scene: it stays negative.
constexpr float kNearestDistance = -0.0001f;

}  // namespace

qelTrackball::qelTrackball()
{
    matIdentity(m_matrix);
    matIdentity(m_inverse);
}

void qelTrackball::projectToHemiSphere(int x, int y, int width, int height, float out[3])
{
    // Both sides must be non-zero. In an 800 x 600 window the centre (400, 300) gives (0, 0, 1)
    // and the right edge (800, 300) gives about (1, 0, 0). The radius is capped at 1, so positions
    // further out stay on the rim.
    const float px = static_cast<float>(2 * x - width) / static_cast<float>(width);
    const float py = static_cast<float>(height - 2 * y) / static_cast<float>(height);
    const float r = std::sqrt(px * px + py * py);
    const float pz = static_cast<float>(std::cos(std::min(r, 1.f) * kPi / 2.0));
    const float length = std::sqrt(px * px + py * py + pz * pz);
    out[0] = px / length;
    out[1] = py / length;
    out[2] = pz / length;
}

float qelTrackball::getGranularity(float distance)
{
    // Rounds 1/distance down to a coarse step, so that movements grow with the distance. For 3, v
    // is 0.333, the exponent -1 and a 0.05; v / a is 6.67, floored to 6, giving 0.3. For 0 the max
    // replaces a NaN by 1, the result is infinite and the steps become 0.
    const float v = 1.f / std::fabs(distance);
    const float exponent = std::floor(std::log(v) / std::log(10.f));
    const float a = 0.5f * powf(10.f, exponent);
    return a * std::floor(std::max(1.f, v / a));
}

bool qelTrackball::computeAngleAxisOnSpin(int x, int y, float last[3], int width, int height, float& angle,
                                          float axis[3])
{
    float p[3];
    projectToHemiSphere(x, y, width, height, p);
    // Equal points have no axis between them. The outputs and last then stay as they were.
    if (p[0] == last[0] && p[1] == last[1] && p[2] == last[2])
        return false;
    const float d[3] = {p[0] - last[0], p[1] - last[1], p[2] - last[2]};
    // A chord of length 2 across the hemisphere is half a turn.
    angle = 90.f * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The axis is last x p, not of unit length; glRotatef normalises it. From (0, 0, 1) to (1, 0,
    // 0) the axis is (0, 1, 0) and the angle about 127 degrees.
    axis[0] = last[1] * p[2] - last[2] * p[1];
    axis[1] = last[2] * p[0] - last[0] * p[2];
    axis[2] = last[0] * p[1] - last[1] * p[0];
    std::copy(p, p + 3, last);
    return true;
}

void qelTrackball::setSpinOnClick(int x, int y)
{
    // The projection divides by the window size, so a non-zero size must be set before the first
    // click. Whether spinning is allowed is tested later, on movement.
    projectToHemiSphere(x, y, m_windowWidth, m_windowHeight, m_lastPos);
    m_spinning = true;
    m_clickPos[0] = x;
    m_clickPos[1] = y;
}

void qelTrackball::setZoomOnClick(int x, int y)
{
    if (!m_zoomAllowed)
        return;
    m_lastPos[0] = static_cast<float>(x);
    m_lastPos[1] = static_cast<float>(y);
    m_lastPos[2] = 0.f;
    m_zooming = true;
}

void qelTrackball::setPanOnClick(int x, int y)
{
    if (!m_panAllowed)
        return;
    m_lastPos[0] = static_cast<float>(x);
    m_lastPos[1] = static_cast<float>(y);
    m_lastPos[2] = 0.f;
    m_panning = true;
}

void qelTrackball::updateTrackballOnSpin(int x, int y)
{
    if (!m_spinning || !m_spinAllowed)
        return;
    float angle = 0.f;
    float axis[3];
    if (!computeAngleAxisOnSpin(x, y, m_lastPos, m_windowWidth, m_windowHeight, angle, axis))
        return;
    // The new rotation, given in view coordinates, turns the already rotated
    // scene about the pivot.
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(m_pivot[0], m_pivot[1], m_pivot[2]);
    glRotatef(angle, axis[0], axis[1], axis[2]);
    glTranslatef(-m_pivot[0], -m_pivot[1], -m_pivot[2]);
    glMultMatrixf(m_matrix);
    // The product has to be read before glPopMatrix discards it.
    readBackMatrix();
    glPopMatrix();
}

void qelTrackball::updateTrackballOnZoomIn(int x, int y)
{
    if (!m_zooming)
        return;
    const float before = m_origin[2];
    const float g = getGranularity(before);
    // Dragging down moves the scene away. From -3, where g is 0.3, ten pixels at a zoom speed of
    // 100 subtract 0.333.
    m_origin[2] -= (static_cast<float>(y) - m_lastPos[1]) / (g * m_zoomSpeed);
    clampDistance(before);
    m_lastPos[0] = static_cast<float>(x);
    m_lastPos[1] = static_cast<float>(y);
    m_lastPos[2] = 0.f;
}

void qelTrackball::updateTrackballOnWheelUp()
{
    const float before = m_origin[2];
    // One wheel step needs no click first, so m_zooming is not asked.
    m_origin[2] += 1.f / (getGranularity(before) * m_zoomWheelSpeed);
    clampDistance(before);
}

void qelTrackball::updateTrackballOnWheelDown()
{
    const float before = m_origin[2];
    m_origin[2] -= 1.f / (getGranularity(before) * m_zoomWheelSpeed);
    clampDistance(before);
}

void qelTrackball::updateTrackballOnPan(int x, int y)
{
    if (!m_panning)
        return;
    const float k = 1.f / (getGranularity(m_origin[2]) * m_panSpeed);
    m_origin[0] += (static_cast<float>(x) - m_lastPos[0]) * k;
    // Window y grows downwards and view y upwards, hence the minus.
    m_origin[1] -= (static_cast<float>(y) - m_lastPos[1]) * k;
    m_lastPos[0] = static_cast<float>(x);
    m_lastPos[1] = static_cast<float>(y);
    m_lastPos[2] = 0.f;
}

void qelTrackball::clampDistance(float before)
{
    // Stops a step that would pass the viewer: from -0.5 it ends at -0.0001. If the distance was
    // already nearer than that, the old value stays, so zooming in never moves the scene back.
    if (m_origin[2] >= 0.f)
        m_origin[2] = before < 0.f ? std::max(kNearestDistance, before) : kNearestDistance;
}

// The distance in m_origin[2] is kept, so a reset does not change the zoom.
void qelTrackball::resetTrackball()
{
    matIdentity(m_matrix);
    matIdentity(m_inverse);
    std::fill(m_lastPos, m_lastPos + 3, 0.f);
    m_origin[0] = 0.f;
    m_origin[1] = 0.f;
    std::fill(m_pivot, m_pivot + 3, 0.f);
}

void qelTrackball::toTrackballFrame(const float world[3], float out[3]) const
{
    // The matrix is column-major as in GL: row 0 is made of elements 0, 4, 8 and 12.
    for (int row = 0; row < 3; ++row)
        out[row] = m_matrix[row] * world[0] + m_matrix[row + 4] * world[1] + m_matrix[row + 8] * world[2] +
                   m_matrix[row + 12];
}

void qelTrackball::centerOn(const float world[3], float distance)
{
    float q[3];
    toTrackballFrame(world, q);
    // Moving the point to the frame's origin inside the matrix keeps the
    // distance the zoom steps are scaled by the distance to the point.
    for (int k = 0; k < 3; ++k)
        m_matrix[12 + k] -= q[k];
    matInvert(m_matrix, m_inverse);
    std::fill(m_pivot, m_pivot + 3, 0.f);
    m_origin[0] = 0.f;
    m_origin[1] = 0.f;
    m_origin[2] = -distance;
    // A distance of 0 or less ends up at kNearestDistance.
    clampDistance(kNearestDistance);
}

// Keeps pan, distance and pivot, unlike the angle version, which resets pan and pivot. m must be
// invertible, as m_inverse is derived from it.
void qelTrackball::setTrackballMatrixTo(const float m[16])
{
    glPushMatrix();
    glLoadIdentity();
    glMultMatrixf(m);
    readBackMatrix();
    glPopMatrix();
}

void qelTrackball::setTrackballMatrixTo(float angle, float x, float y, float z)
{
    glPushMatrix();
    // The reset makes m_matrix the identity, so the product below is the given rotation alone.
    resetTrackball();
    glLoadIdentity();
    glRotatef(angle, x, y, z);
    glMultMatrixf(m_matrix);
    readBackMatrix();
    glPopMatrix();
}

void qelTrackball::setTrackballMatrixTo(float angle, const float axis[3])
{
    setTrackballMatrixTo(angle, axis[0], axis[1], axis[2]);
}

void qelTrackball::setTopView()
{
    // A quarter turn about +x brings +y onto +z, towards the viewer. In the same way the left view
    // brings -x there.
    setTrackballMatrixTo(90.f, 1.f, 0.f, 0.f);
}
void qelTrackball::setBottomView()
{
    setTrackballMatrixTo(90.f, -1.f, 0.f, 0.f);
}
void qelTrackball::setLeftView()
{
    setTrackballMatrixTo(90.f, 0.f, 1.f, 0.f);
}
void qelTrackball::setRightView()
{
    setTrackballMatrixTo(90.f, 0.f, -1.f, 0.f);
}
void qelTrackball::setFrontView()
{
    setTrackballMatrixTo(0.f, 0.f, 1.f, 0.f);
}
void qelTrackball::setBackView()
{
    setTrackballMatrixTo(180.f, 0.f, 1.f, 0.f);
}

void qelTrackball::readBackMatrix()
{
    // This names the modelview matrix, whereas the calls before it act on the current matrix mode,
    // so GL_MODELVIEW must be the mode whenever the rotation is changed.
    glGetFloatv(GL_MODELVIEW_MATRIX, m_matrix);
    // Rotations and translations are never singular.
    matInvert(m_matrix, m_inverse);
}

void qelTrackball::updatePanningAndZooming() const
{
    // Called before multiplyTrackballMatrix, the shift is in view coordinates; called after it,
    // the shift would turn with the scene.
    glTranslatef(m_origin[0], m_origin[1], m_origin[2]);
}

void qelTrackball::multiplyTrackballMatrix() const
{
    glMultMatrixf(m_matrix);
}

void qelTrackball::multiplyInverseTrackballMatrix() const
{
    glMultMatrixf(m_inverse);
}

void qelTrackball::multiplyTransposeTrackballMatrix() const
{
    glMultTransposeMatrixf(m_matrix);
}

void qelTrackball::multiplyInverseTransposeTrackballMatrix() const
{
    float m[16];
    matInverseTranspose(m, m_matrix);
    glMultMatrixf(m);
}

void qelTrackball::printTrackballMatrix() const
{
    std::printf("Trackball Matrix:\n");
    for (int i = 0; i < 4; ++i)
        std::printf("%f %f %f %f\n", m_matrix[i], m_matrix[i + 4], m_matrix[i + 8], m_matrix[i + 12]);
}

void qelTrackball::setWindowSize(int width, int height)
{
    m_windowWidth = width;
    m_windowHeight = height;
}

void qelTrackball::setOrigin(float x, float y, float z)
{
    m_origin[0] = x;
    m_origin[1] = y;
    // z is taken as given; the limit on the distance applies at the next zoom step.
    m_origin[2] = z;
}

void qelTrackball::setOrigin(const float* xyz)
{
    std::copy(xyz, xyz + 3, m_origin);
}

void qelTrackball::setPivotOrigin(const float* xyz)
{
    // The pivot lies in the frame m_matrix maps into, so a world point goes through
    // toTrackballFrame first.
    std::copy(xyz, xyz + 3, m_pivot);
}

void qelTrackball::matIdentity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.f : 0.f;
}

void qelTrackball::matTranspose(float dst[16], const float src[16])
{
    // dst and src must be different arrays, or elements would be overwritten before they are read.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst[r * 4 + c] = src[c * 4 + r];
}

// Gauss-Jordan elimination: the steps that turn the copy a into the identity turn dst into the
// inverse. Working on a copy lets src and dst be the same array. Storage order does not matter, as
// the inverse of a transpose is the transpose of the inverse. On false, dst holds a half-finished
// result.
bool qelTrackball::matInvert(const float src[16], float dst[16])
{
    float a[16];
    std::copy(src, src + 16, a);
    matIdentity(dst);
    for (int i = 0; i < 4; ++i) {
        int pivotRow = i;
        for (int j = i + 1; j < 4; ++j)
            if (std::fabs(a[j * 4 + i]) > std::fabs(a[i * 4 + i]))
                pivotRow = j;
        // A regular matrix can have 0 on its diagonal, as a quarter turn about z does at element
        // 0; the swap brings in a row that can be divided by.
        if (pivotRow != i)
            for (int k = 0; k < 4; ++k) {
                std::swap(a[i * 4 + k], a[pivotRow * 4 + k]);
                std::swap(dst[i * 4 + k], dst[pivotRow * 4 + k]);
            }
        const float pivot = a[i * 4 + i];
        if (pivot == 0.f)
            return false;
        for (int k = 0; k < 4; ++k) {
            a[i * 4 + k] /= pivot;
            dst[i * 4 + k] /= pivot;
        }
        // Rows above the pivot are cleared as well, so no back substitution is needed.
        for (int j = 0; j < 4; ++j) {
            if (j == i)
                continue;
            const float f = a[j * 4 + i];
            for (int k = 0; k < 4; ++k) {
                a[j * 4 + k] -= f * a[i * 4 + k];
                dst[j * 4 + k] -= f * dst[i * 4 + k];
            }
        }
    }
    return true;
}

void qelTrackball::matInverseTranspose(float dst[16], const float src[16])
{
    float inverse[16];
    // src must be invertible for the result to mean anything.
    matInvert(src, inverse);
    matTranspose(dst, inverse);
}

}  // namespace QVD
