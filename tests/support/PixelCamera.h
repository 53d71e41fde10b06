#pragma once
// The camera of the picking tests: orthographic, one unit per pixel around the
// view centre, eye depths 0..10 onto window depths 0..1, and an identity
// model-view matrix.
#include <GL/glew.h>

#include "qel/render/qelGLCamera.h"

namespace qeltest {

inline void setPixelCamera(QVD::qelGLCamera& camera)
{
    camera.setOrthoEnabled();
    camera.setOrthoZoom(-1000);
    camera.setNear(0);
    camera.setFar(10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace qeltest
