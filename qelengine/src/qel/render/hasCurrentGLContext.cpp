#include "qel/render/hasCurrentGLContext.h"

#include <GL/glew.h>

namespace QVD {

bool hasCurrentGLContext()
{
    // glGetString is an OpenGL 1.1 entry point, always linked; it gives null
    // when no context is current.
    return glGetString(GL_VERSION) != nullptr && glGenerateMipmap != nullptr &&
           glGenFramebuffers != nullptr && glActiveTexture != nullptr;
}

}  // namespace QVD
