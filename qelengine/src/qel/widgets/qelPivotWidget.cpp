/*
 * Draws three rings of one radius around a point given in eye coordinates. render() saves the GL
 * state, replaces the modelview matrix by the stored rotation with the position as its
 * translation, and then draws one circle three times, each time turned to another axis and in that
 * axis's colour.
 */
#include "qel/widgets/qelPivotWidget.h"

#include <GL/glew.h>

#include "qel/widgets/qelCircleWidget.h"

namespace QVD {

void qelPivotWidget::render()
{
    if (!m_enabled)
        return;
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The translation is overwritten, not added to, so the stored matrix can be drawn again and
    // again without drifting.
    m_matrix.setTranslation(m_position);
    glMultMatrixf(m_matrix.ptr());
    const float emission[4] = {0.35f, 0.35f, 0.35f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    const Vector3<float> origin(0.0f, 0.0f, 0.0f);
    struct Ring
    {
        const Color4<float>& colour;
        float angle;
        Vector3<float> axis;
    };
    // The unturned circle serves the Z axis; a quarter turn about X carries it round to Y, and one
    // about Y round to X.
    const Ring rings[3] = {{m_colourZ, 0.0f, Vector3<float>(0.0f, 0.0f, 0.0f)},
                           {m_colourY, 90.0f, Vector3<float>(1.0f, 0.0f, 0.0f)},
                           {m_colourX, 90.0f, Vector3<float>(0.0f, 1.0f, 0.0f)}};
    for (const Ring& ring : rings) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &ring.colour.r);
        qelCircleWidget::render(m_size, ring.angle, ring.axis, origin, m_lineWidth, 108,
                                qelCircleWidget::LineLoop);
    }
    // The matrix is popped while the modelview stack is still the current one; glPopAttrib then
    // brings back the caller's matrix mode.
    glPopMatrix();
    glPopAttrib();
    glPopClientAttrib();
}

}  // namespace QVD
