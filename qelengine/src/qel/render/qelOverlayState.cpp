/*
 * Saves and restores GL state through OpenGL's own attribute stacks, so the two calls must come in
 * pairs, on one context, innermost first.
 */
#include "qel/render/qelOverlayState.h"

#include <GL/glew.h>

namespace QVD {

void pushOverlayState()
{
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void popOverlayState()
{
    glPopAttrib();
    glPopClientAttrib();
}

}  // namespace QVD
