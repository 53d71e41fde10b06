#include "qel/widgets/qelCircleWidget.h"

#include <GL/glew.h>

#include <cmath>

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
    const int count = static_cast<int>(points.size());
    if (type == qelCircleWidget::Points) {
        glPointSize(size);
        renderClientArraysWithNormals(points.data(), points.data(), count, GL_POINTS);
    } else if (type == qelCircleWidget::LineLoop) {
        glLineWidth(size);
        renderClientArraysWithNormals(points.data(), points.data(), count, GL_LINE_LOOP);
    }
    glPointSize(pointSize);
    glLineWidth(lineWidth);
}

}  // namespace

qelCircleWidget::qelCircleWidget(unsigned int id, const std::string& label) : m_id(id), m_label(label) {}

void qelCircleWidget::build()
{
    m_points.clear();
    const float step = 2.0f * 3.14159265f / static_cast<float>(m_resolution);
    for (float i = 0.0f; i < static_cast<float>(m_resolution); i += 1.0f)
        m_points.push_back(Vector3<float>(m_dia * std::cos(i * step), m_dia * std::sin(i * step), 0.0f));
}

void qelCircleWidget::setDia(float dia)
{
    m_dia = dia;
    build();
}

void qelCircleWidget::setResolution(float resolution)
{
    m_resolution = static_cast<int>(resolution);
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
    glScalef(scale, scale, scale);
    drawCircle(qelShapeTables::circle(segments), primitiveSize, type);
    glPopMatrix();
}

}  // namespace QVD
