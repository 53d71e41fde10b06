/*
 * Draws a translucent filled rectangle with an optional stippled outline through the
 * fixed-function GL pipeline. render picks a window path or a scene path from the mode. Both save
 * the GL state, apply the same overlay state, translate by the position and end in
 * renderFillAndOutline, so a change there shows in every mode. Copying through copyFrom goes by
 * way of getClone and so follows the clone's rules, not those of plain assignment.
 */
#include "qel/widgets/qelRectWidget.h"

#include <GL/glew.h>

#include "qel/render/qelGLCamera.h"
#include "qel/widgets/qelGLUtil.h"

namespace QVD {

qelRectWidget::qelRectWidget(unsigned int id, const std::string& label)
    : qelRect<float>(0.0f, 0.0f, 300.0f, 300.0f), m_id(id), m_label(label)
{}

qelRectWidget* qelRectWidget::getClone() const
{
    // Members not assigned below keep the constructor's values: the first corner is (0, 0) and the
    // rotation angle 0.
    auto* clone = new qelRectWidget(m_id, m_label);
    clone->m_enabled = m_enabled;
    clone->m_boundaryEnabled = m_boundaryEnabled;
    clone->m_position = m_position;
    clone->width = width;
    clone->height = height;
    clone->m_colour = m_colour;
    clone->m_originalColour = m_colour;
    clone->m_boundaryColour = m_boundaryColour;
    clone->m_boundaryWidth = m_boundaryWidth;
    clone->m_renderMode = m_renderMode;
    clone->m_dashLength = m_dashLength;
    clone->m_dashPattern = m_dashPattern;
    return clone;
}

void qelRectWidget::copyFrom(const qelRectWidget& other)
{
    // The clone is complete before the assignment starts, so copying a widget onto itself works.
    // Going through it also makes the other's current colour the original colour here, which
    // operator= would not do.
    const qelRectWidget* clone = other.getClone();
    *this = *clone;
    delete clone;
}

void qelRectWidget::render()
{
    if (!m_enabled)
        return;
    switch (m_renderMode) {
    case Mode2D:
        render2D(false);
        break;
    case Mode2DFlat:
        render2D(true);
        break;
    case Mode3D:
        render3D();
        break;
    default:
        break;
    }
}

namespace {

// Changes global GL state and restores nothing, so callers save the state first. Without the depth
// test the rectangle covers what is already drawn, and without culling the order of its corners
// does not matter.
void setOverlayState()
{
    glShadeModel(GL_FLAT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

void qelRectWidget::render2D(bool flat)
{
    qelGLCamera::saveGLState2D(-1.0f, 1.0f);
    setOverlayState();
    glPushMatrix();
    // The flat mode drops z, so a position such as the default z of -100 cannot push the rectangle
    // out of the -1 to 1 range set above.
    glTranslatef(m_position.x, m_position.y, flat ? 0.0f : m_position.z);
    renderFillAndOutline();
    glPopMatrix();
    qelGLCamera::restoreGLState2D();
}

void qelRectWidget::render3D()
{
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // The attribute stack does not hold the matrices, hence the separate glPushMatrix. The pops
    // run in reverse order of the pushes.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    setOverlayState();
    glPushMatrix();
    glTranslatef(m_position.x, m_position.y, m_position.z);
    // The default axis is (0, 0, 0), which gives no direction to turn about, so an angle of 0
    // skips the call. The rotation follows the translation and therefore turns about the position.
    if (m_rotationAngle != 0.0f)
        glRotatef(m_rotationAngle, m_rotationAxis.x, m_rotationAxis.y, m_rotationAxis.z);
    renderFillAndOutline();
    glPopMatrix();
    glPopAttrib();
    glPopClientAttrib();
}

void qelRectWidget::renderFillAndOutline() const
{
    const Vector3<float> p(x, y, 0.0f);
    const Vector3<float> q(width, height, 0.0f);
    glColor4f(m_colour.r, m_colour.g, m_colour.b, m_colour.a);
    qelGLUtil::drawQuad(p, q, GL_QUADS);
    if (!m_boundaryEnabled)
        return;
    // A dash length of 0 or less gives a solid outline.
    const bool dashed = m_dashLength > 0;
    if (dashed) {
        // The pattern is read from its lowest bit, each bit repeated by the dash length: 0xAAAA
        // with length 4 gives 4 pixels off, then 4 on.
        glLineStipple(m_dashLength, m_dashPattern);
        glEnable(GL_LINE_STIPPLE);
    }
    glColor4f(m_boundaryColour.r, m_boundaryColour.g, m_boundaryColour.b, m_boundaryColour.a);
    glLineWidth(m_boundaryWidth);
    qelGLUtil::drawQuad(p, q, GL_LINE_LOOP);
    if (dashed) {
        glLineStipple(1, 0xFFFF);
        glDisable(GL_LINE_STIPPLE);
    }
}

// Alpha and m_originalColour stay as they are, so the highlight keeps the translucency and
// revertOriginalColor can undo it.
void qelRectWidget::setPickedColor(const Color4<float>& c)
{
    m_colour.r = c.r;
    m_colour.g = c.g;
    m_colour.b = c.b;
}

}  // namespace QVD
