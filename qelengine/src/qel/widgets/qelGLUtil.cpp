#include "qel/widgets/qelGLUtil.h"

#include <GL/glew.h>

#include <climits>

#include "qel/render/qelOverlayState.h"
#include "qel/render/renderClientArrays.h"

namespace QVD {

namespace {

int drawCount(unsigned int count)
{
    return count > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

}  // namespace

void qelGLUtil::renderLines(const Vector3<float>* points, unsigned int count, const Color4<float>& colour,
                            float width, unsigned int mode)
{
    pushOverlayState();
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    glLineWidth(width);
    renderClientVertices(points, drawCount(count), mode);
    popOverlayState();
}

void qelGLUtil::renderPoints(const Vector3<float>* points, unsigned int count, const Color4<float>& colour,
                             float size)
{
    pushOverlayState();
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 0.99999999);
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    glPointSize(size);
    renderClientVertices(points, drawCount(count), GL_POINTS);
    popOverlayState();
}

}  // namespace QVD
