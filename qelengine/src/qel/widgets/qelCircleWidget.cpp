/*
 * Draws circles with fixed-function GL, either from points the object keeps or from built-in unit
 * circles. Changing the radius or the resolution recomputes the stored points, and drawing just
 * sends them under the object's matrix. Both draw calls end in one helper that puts point size and
 * line width back, and both need a current GL context.
 */
#include "qel/widgets/qelCircleWidget.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel/render/renderClientArrays.h"
#include "qel/widgets/qelShapeTables.h"

namespace QVD {

namespace {

// The points as vertices and as their own normals, point size and line width
// restored afterwards.
void drawCircle(const std::vector<Vector3<float>>& points, float size, qelCircleWidget::PrimitiveType type)
{
    float pointSize = 1.0f, lineWidth = 1.0f;
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    // The cast cannot overflow for built points, because build stops at kMaxPoints.
    const int count = static_cast<int>(points.size());
    if (type == qelCircleWidget::Points) {
        glPointSize(size);
        // Seen from the centre, a point of the circle lies in its own outward direction, so it can
        // serve as the normal.
        renderClientArraysWithNormals(points.data(), points.data(), count, GL_POINTS);
    } else if (type == qelCircleWidget::LineLoop) {
        glLineWidth(size);
        renderClientArraysWithNormals(points.data(), points.data(), count, GL_LINE_LOOP);
    }
    glPointSize(pointSize);
    glLineWidth(lineWidth);
}

}  // namespace

// No points exist yet: nothing is drawn until build or one of the rebuilding setters runs.
qelCircleWidget::qelCircleWidget(unsigned int id, const std::string& label) : m_id(id), m_label(label) {}

void qelCircleWidget::build()
{
    // Clearing before the range check leaves a rejected resolution with an empty circle, not the
    // previous one.
    m_points.clear();
    // Counted in an integer: a float stops counting at 2^24, where adding 1
    // no longer changes it.
    if (m_resolution < 1 || m_resolution > kMaxPoints)
        return;
    m_points.reserve(static_cast<std::size_t>(m_resolution));
    const float step = 2.0f * 3.14159265f / static_cast<float>(m_resolution);
    for (int i = 0; i < m_resolution; ++i) {
        // Multiplied, not summed, so rounding does not pile up. Resolution 4 and dia 2 give (2,0),
        // (0,2), (-2,0), (0,-2); the line loop closes the gap.
        const float angle = static_cast<float>(i) * step;
        m_points.push_back(Vector3<float>(m_dia * std::cos(angle), m_dia * std::sin(angle), 0.0f));
    }
}

void qelCircleWidget::setDia(float dia)
{
    m_dia = dia;
    build();
}

void qelCircleWidget::setResolution(float resolution)
{
    // Converting a float outside the int range is undefined: clamped in double first.
    const double r = std::isnan(resolution) ? 0.0 : static_cast<double>(resolution);
    // 7.9 becomes 7; 1e10 becomes the largest int, which build then rejects.
    m_resolution = static_cast<int>(std::clamp(r, static_cast<double>(std::numeric_limits<int>::min()),
                                               static_cast<double>(std::numeric_limits<int>::max())));
    build();
}

void qelCircleWidget::render()
{
    if (!m_enabled || m_points.empty())
        return;
    glPushMatrix();
    glMultMatrixf(m_matrix.ptr());
    drawCircle(m_points, m_primitiveSize, m_primitiveType);
    glPopMatrix();
}

void qelCircleWidget::render(float scale, float angle, const Vector3<float>& axis,
                             const Vector3<float>& position, float primitiveSize, int segments,
                             PrimitiveType type)
{
    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    if (angle != 0.0f)
        glRotatef(angle, axis.x, axis.y, axis.z);
    // GL applies these to the points in reverse: scaled, then rotated, then moved.
    glScalef(scale, scale, scale);
    drawCircle(qelShapeTables::circle(segments), primitiveSize, type);
    glPopMatrix();
}

}  // namespace QVD
