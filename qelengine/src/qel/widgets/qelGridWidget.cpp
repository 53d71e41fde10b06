/*
 * Draws the ground grid with fixed-function OpenGL from client memory. Each call builds four
 * corner vertices and four equal colours per cell and sends them as one batch of quads. Nothing
 * built is kept between calls, so a changed setting shows at the next render. The GL state is
 * pushed before the first change and popped at the end, so the caller gets its own state back.
 */
#include "qel/widgets/qelGridWidget.h"

#include <GL/glew.h>

#include <vector>

#include "qel/math/Vector3.h"
#include "qel/render/waitForGpuFence.h"

namespace QVD {

void qelGridWidget::render()
{
    if (!m_enabled)
        return;
    // Negative resolutions become 0 before the product: -5 by -5 would otherwise count as 25
    // cells. The product is taken in long long because two int resolutions can overflow an int.
    const long long nx = m_resolutionX > 0 ? m_resolutionX : 0;
    const long long nz = m_resolutionZ > 0 ? m_resolutionZ : 0;
    const long long cells = nx * nz <= kMaxCells ? nx * nz : 0;

    std::vector<Vector3<float>> positions;
    std::vector<Color4<float>> colours;
    positions.reserve(static_cast<std::size_t>(4 * cells));
    colours.reserve(static_cast<std::size_t>(4 * cells));
    const float s = m_size, h = m_height;
    for (long long i = 0; cells > 0 && i < nx; ++i) {
        // Half the board is subtracted to centre it: 25 cells of size 10 start at x0 = -125, and
        // the last one runs from 115 to 125.
        const float x0 = -float(nx) * s / 2.0f + float(i) * s;
        for (long long j = 0; j < nz; ++j) {
            const float z0 = -float(nz) * s / 2.0f + float(j) * s;
            positions.push_back(Vector3<float>(x0, h, z0));
            positions.push_back(Vector3<float>(x0, h, z0 + s));
            positions.push_back(Vector3<float>(x0 + s, h, z0 + s));
            positions.push_back(Vector3<float>(x0 + s, h, z0));
            const Color4<float>& c = (m_gridType == Checkerboard && (i + j) % 2 == 0) ? m_box2 : m_box1;
            colours.insert(colours.end(), 4, c);
        }
    }
    std::vector<unsigned int> indices(positions.size());
    for (std::size_t k = 0; k < indices.size(); ++k)
        indices[k] = static_cast<unsigned int>(k);

    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glShadeModel(GL_FLAT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float emission[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    if (m_gridType == Wireframe) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_LIGHTING);
    } else {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    glLineWidth(m_lineWidth);
    glNormal3f(0.0f, 0.1f, 0.0f);
    if (!positions.empty()) {
        // With no buffer bound, the pointers below are taken as addresses in client memory; with
        // one bound they would be read as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glColorPointer(4, GL_FLOAT, 0, colours.data());
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        waitForGpuFence();
        glDrawElements(GL_QUADS, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    if (m_gridType == Wireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopAttrib();
    glPopClientAttrib();
}

}  // namespace QVD
