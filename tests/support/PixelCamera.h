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

// The camera above as the GL projection too, so that what is drawn and what
// is picked agree: the world point (x, y, z) lies at window pixel
// (x + width / 2, y + height / 2) with depth -z / 10. Widgets drawn around
// the origin ask for a depth range in front of the eye and behind it.
inline void loadPixelProjection(QVD::qelGLCamera& camera, double nearPlane = 0, double farPlane = 10)
{
    setPixelCamera(camera);
    camera.setNear(nearPlane);
    camera.setFar(farPlane);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    camera.updateOrtho();
    glMatrixMode(GL_MODELVIEW);
}

// A surface at world z filling the view of the pixel projection, for the
// depth reads of clicks on a model.
inline void drawPixelSurface(int width, int height, float z)
{
    const float w = width / 2.0f, h = height / 2.0f;
    glBegin(GL_QUADS);
    glVertex3f(-w, -h, z);
    glVertex3f(w, -h, z);
    glVertex3f(w, h, z);
    glVertex3f(-w, h, z);
    glEnd();
}

}  // namespace qeltest
