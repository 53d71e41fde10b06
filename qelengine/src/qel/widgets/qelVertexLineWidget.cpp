/*
 * Draws one line segment either in the scene or in window space. Both modes share the fixed state
 * and draw(), and differ in how GL state is saved and restored.
 */
#include "qel/widgets/qelVertexLineWidget.h"

#include <GL/glew.h>

#include "qel/render/qelGLCamera.h"
#include "qel/render/renderClientArrays.h"

namespace QVD {

namespace {

void setLineState()
{
    glShadeModel(GL_FLAT);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
}

}  // namespace

void qelVertexLineWidget::render()
{
    if (!m_enabled)
        return;
    if (m_renderMode == Mode3D) {
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        setLineState();
        // Scales depth slightly towards the viewer, 0.5 becoming 0.499995, so a line lying on a
        // surface is not lost in it. glPopAttrib restores the range.
        glDepthRange(0.0, 0.99999);
        draw();
        glPopAttrib();
        glPopClientAttrib();
    } else if (m_renderMode == Mode2D) {
        qelGLCamera::saveGLState2D(-1.0f, 1.0f);
        setLineState();
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDepthRange(0.0, 0.999);
        draw();
        glDepthRange(0.0, 1.0);
        qelGLCamera::restoreGLState2D();
    }
}

void qelVertexLineWidget::draw() const
{
    glLineWidth(m_width);
    glColor4f(m_colour.r, m_colour.g, m_colour.b, m_colour.a);
    if (m_dashMode) {
        // Each pattern bit covers m_dashLength pixels, lowest bit first: 0xAAAA with length 4
        // gives 4 pixels off, then 4 on.
        glLineStipple(m_dashLength, m_dashPattern);
        glEnable(GL_LINE_STIPPLE);
    }
    const Vector3<float> points[2] = {m_point1, m_point2};
    renderClientVertices(points, 2, GL_LINES);
    if (m_dashMode) {
        glLineStipple(1, 0xFFFF);
        glDisable(GL_LINE_STIPPLE);
    }
}

}  // namespace QVD
