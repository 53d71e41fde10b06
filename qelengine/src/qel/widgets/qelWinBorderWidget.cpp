/*
 * Paints a see-through frame around the current viewport with OpenGL's fixed-function pipeline.
 * render() saves the matrices and the attributes, sets up a projection in which the viewport runs
 * from -1 to 1, blends one line loop per pass and restores what it saved. It needs a current GL
 * context and is skipped while the widget is disabled.
 */
#include "qel/widgets/qelWinBorderWidget.h"

#include <GL/glew.h>

#include <algorithm>

#include "qel/render/waitForGpuFence.h"

namespace QVD {

qelWinBorderWidget::qelWinBorderWidget(unsigned int id, const std::string& label) : m_id(id), m_label(label)
{}

void qelWinBorderWidget::setColor(float r, float g, float b, float a)
{
    m_colour[0] = r;
    m_colour[1] = g;
    m_colour[2] = b;
    m_colour[3] = a;
}

void qelWinBorderWidget::render()
{
    if (!m_enabled)
        return;
    // GL_TRANSFORM_BIT also saves the matrix mode, so the last glPopAttrib gives the caller its
    // own mode back.
    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(m_colour);

    static const float outline[12] = {1, 1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    static const unsigned int indices[4] = {0, 1, 2, 3};
    // GL draws no wider line than its range allows; starting there keeps the
    // passes finite for any width, infinity included.
    float range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    // The default width 6 gives passes of 6, 4 and 2. With alpha 0.3 their coverage grows towards
    // the edge from 0.3 over 0.51 to about 0.66.
    for (float w = std::min(m_lineWidth, range[1]); w > 0.0f; w -= 2.0f) {
        glLineWidth(w);
        // With no buffer bound, the pointers given below are read as addresses in client memory.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glVertexPointer(3, GL_FLOAT, 0, outline);
        glEnableClientState(GL_VERTEX_ARRAY);
        waitForGpuFence();
        glDrawElements(GL_LINE_LOOP, 4, GL_UNSIGNED_INT, indices);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

}  // namespace QVD
