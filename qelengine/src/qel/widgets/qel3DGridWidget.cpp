/*
 * Builds one line strip from three resolutions and draws it scaled by the step length. buildPoints
 * works in lattice steps, so its coordinates depend on the resolutions alone, and render applies
 * getSize through the modelview matrix. An empty result means the lattice is over the point limit,
 * and render then returns before touching any GL state.
 */
#include "qel/widgets/qel3DGridWidget.h"

#include <GL/glew.h>

#include "qel/render/renderClientArrays.h"

namespace QVD {

// Corner order matters because the strip also draws the joins between rectangles. With positive
// resolutions they stay on box edges: the last z slice ends at (-X, -Y, Z), where the first x
// slice starts, and the last x slice ends at (X, -Y, Z), where the y slices start.
std::vector<Vector3<float>> qel3DGridWidget::buildPoints() const
{
    const long long rx = m_resolutionX > 0 ? m_resolutionX : 0;
    const long long ry = m_resolutionY > 0 ? m_resolutionY : 0;
    const long long rz = m_resolutionZ > 0 ? m_resolutionZ : 0;
    // The y axis has no closing slice, hence no + 1 for ry; the z and x slices already draw the
    // lines at +Y. The default resolutions give 5 * (71 + 70 + 71) = 1060 points.
    if (5 * (rx + 1 + ry + rz + 1) > kMaxPoints)
        return {};
    const float X = float(m_resolutionX) / 2.0f, Y = float(m_resolutionY) / 2.0f,
                Z = float(m_resolutionZ) / 2.0f;
    std::vector<Vector3<float>> points;
    points.reserve(static_cast<std::size_t>(5 * (rx + 1 + ry + rz + 1)));
    auto rectangle = [&](const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                         const Vector3<float>& d) {
        points.insert(points.end(), {a, b, c, d, a});
    };
    auto zSlice = [&](float z) {
        rectangle(Vector3<float>(-X, -Y, z), Vector3<float>(X, -Y, z), Vector3<float>(X, Y, z),
                  Vector3<float>(-X, Y, z));
    };
    auto xSlice = [&](float x) {
        rectangle(Vector3<float>(x, -Y, Z), Vector3<float>(x, Y, Z), Vector3<float>(x, Y, -Z),
                  Vector3<float>(x, -Y, -Z));
    };
    for (long long k = 0; k < rz; ++k)
        zSlice(-Z + float(k));
    zSlice(Z);
    for (long long k = 0; k < rx; ++k)
        xSlice(-X + float(k));
    xSlice(X);
    for (long long k = 0; k < ry; ++k) {
        const float y = -Y + float(k);
        rectangle(Vector3<float>(X, y, Z), Vector3<float>(-X, y, Z), Vector3<float>(-X, y, -Z),
                  Vector3<float>(X, y, -Z));
    }
    return points;
}

void qel3DGridWidget::render()
{
    if (!m_enabled)
        return;
    const std::vector<Vector3<float>> points = buildPoints();
    if (points.empty())
        return;
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glShadeModel(GL_FLAT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(m_colour.r, m_colour.g, m_colour.b, m_colour.a);
    glLineWidth(m_lineWidth);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const float k = getSize();
    glScalef(k, k, k);
    renderClientVertices(points.data(), static_cast<int>(points.size()), GL_LINE_STRIP);
    // Must precede glPopAttrib, which restores the saved matrix mode; the pop has to act on the
    // modelview stack.
    glPopMatrix();
    glPopAttrib();
    glPopClientAttrib();
}

}  // namespace QVD
