/*
 * Draws one marked point and keeps its label up to date. render() picks the sphere or the GL point
 * path by the point type, and each path wraps its GL state in an attribute push and pop. It then
 * rewrites the label's text and window position at each draw, even when a list draws the label
 * itself later. A label format is checked both when it is set and before it is used, as its
 * conversions must match the values passed.
 */
#include "qel/widgets/qelPointWidget.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "qel/render/qelGLCamera.h"
#include "qel/render/renderClientArrays.h"
#include "qel/util/qelStringUtil.h"
#include "qel/widgets/qelShapeWidgets.h"

namespace QVD {

namespace {

// An optional integer, then up to four floating conversions.
bool isPointFormat(const std::string& format, bool& leadingInteger)
{
    // The kinds hold one letter for each conversion, 'i' for an integer. An 'i' with four others
    // after it passes; a fifth other, or an 'i' in any later place, is refused.
    std::string kinds;
    if (!qelStringUtil::getFormatConversions(format, kinds))
        return false;
    leadingInteger = !kinds.empty() && kinds[0] == 'i';
    const std::string floats = kinds.substr(leadingInteger ? 1 : 0);
    return floats.size() <= 4 && floats.find('i') == std::string::npos;
}

}  // namespace

qelPointWidget::qelPointWidget(unsigned int id, const std::string& label)
    : m_annotate(0, ""), m_material(id, label), m_id(id), m_label(label)
{
    // Label and point both start disabled, so a new widget draws nothing until it is enabled, and
    // its label needs enabling as well.
    m_annotate.setDisabled();
    m_annotate.setMarginX(15.0f);
    m_annotate.setMarginY(15.0f);
    m_material.setType(qelMaterial::Emerald, true);
    m_material.setEmerald(false);
    m_material.setColor(1.0f, 0.4f, 0.5f, 1.0f);
}

void qelPointWidget::setAnnotateFormat(const std::string& f)
{
    bool leadingInteger = false;
    // A refused format leaves the former one in force.
    if (isPointFormat(f, leadingInteger))
        m_labelFormat = f;
}

void qelPointWidget::render()
{
    if (!m_enabled)
        return;
    glPushMatrix();
    switch (m_pointType) {
    case SolidSphere:
        renderSolidSphere(false);
        break;
    case WireSphere:
        renderSolidSphere(true);
        break;
    case VertexPoint:
        renderVertexPoint(false);
        break;
    case RingedVertexPoint:
        renderVertexPoint(true);
        break;
    default:
        break;
    }
    bool leadingInteger = false;
    // An empty format leaves the label's text alone, so a text set directly on the label widget
    // survives the draw.
    if (!m_labelFormat.empty() && isPointFormat(m_labelFormat, leadingInteger)) {
        // Floating printf conversions read doubles, hence the widening. A point at (3, 4, 0) gives
        // the distance 5.
        const double x = m_position.x, y = m_position.y, z = m_position.z;
        const double distance = std::sqrt(m_position.x * m_position.x + m_position.y * m_position.y +
                                          m_position.z * m_position.z);
        m_annotate.getTextWidget().setText(
            leadingInteger ? qelStringUtil::getFormatedString(m_labelFormat, m_id, x, y, z, distance)
                           : qelStringUtil::getFormatedString(m_labelFormat, x, y, z, distance));
    }
    // The conversion works in place on a copy, so the 3D position stays as it was. It is done even
    // with the label flag off, because qelPointWidgetList::render() draws the label afterwards
    // from this window position.
    Vector3<float> window = m_position;
    qelGLCamera::getWorldToViewCoord(window.ptr(), window.ptr());
    m_annotate.setPosition(window);
    if (m_labelInRender)
        m_annotate.render();
    glPopMatrix();
}

void qelPointWidget::renderSolidSphere(bool wire)
{
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    if (wire)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Without the depth test the marker shows even where other geometry lies in front of it.
    if (m_alwaysVisible)
        glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glDisable(GL_COLOR_MATERIAL);
    m_material.render();
    qelSphereWidget::Render(m_solidPointSize, m_position, m_resolution);
    if (wire)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    qelMaterial::reset();
    glPopAttrib();
    glPopClientAttrib();
}

void qelPointWidget::renderVertexPoint(bool rings)
{
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glShadeModel(GL_FLAT);
    if (m_alwaysVisible)
        glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 0.99999999);
    float current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);

    // Preset so that a query that fails still leaves a usable range.
    float range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    // s is half the drawn size, so it is capped at half the largest size GL offers. A vertex size
    // of 6 gives 12 pixels; with a limit of 10, s becomes 5 and the point 10 pixels.
    const float s = std::min(m_vertexPointSize, range[1] / 2.0f);
    const float size = 2.0f * s;
    const Color4<float> colour(m_material.getColor());
    auto point = [this](float pointSize, const Color4<float>& c) {
        glPointSize(pointSize);
        renderClientPoints(&m_position, &c, 1);
    };
    if (!rings) {
        point(size, colour);
    } else {
        // The rings are discs at one position, drawn from the largest to the smallest; GL_LEQUAL
        // lets each cover the middle of the one before. Their step d grows with the root of s
        // above 7: s = 6 gives d = 1 and sizes 12, 10, 8 and 5, while s = 28 gives d = 2 and 56,
        // 52, 48 and 42.
        const float d = s > 7.0f ? std::sqrt(s / 7.0f) : 1.0f;
        point(size, colour);
        point(size - 2.0f * d, Color4<float>(0.0f, 0.0f, 0.0f, colour.a));
        point(size - 4.0f * d, colour);
        // The floor of 3 keeps the centre dot visible on small points: s = 4 would leave it 1
        // pixel.
        point(std::max(size - 7.0f * d, 3.0f), Color4<float>(0.5f, 0.0f, 0.0f, colour.a));
    }
    glDepthRange(0.0, 1.0);
    glColor4fv(current);
    glPopAttrib();
    glPopClientAttrib();
}

}  // namespace QVD
