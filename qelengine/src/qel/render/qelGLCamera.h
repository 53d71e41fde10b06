#pragma once
// Viewing parameters of one 3D view and the GL state made from them: viewport,
// scissor box, projection (perspective or orthographic) and look-at. The
// statics work on whatever matrices and viewport GL holds at the call.
#include "qel/math/Vector3.h"
#include "qel/math/qelRect.h"

#include <string>

namespace QVD {

class qelGLCamera
{
public:
    qelGLCamera(int width, int height);

    // Viewport read from GL, then viewport, scissor (left enabled), projection
    // and look-at into GL; modelview stays the current matrix mode.
    void updateView();
    void updatePerspective();
    void updateOrtho();
    void updateLookAt();
    void moveForward();
    void moveBackward();
    void moveLeft();
    void moveRight();
    // GLU's pick matrix over the stored viewport; (x, y) in GL window coordinates.
    void setPickMatrix(double x, double y, double width, double height);
    double getAspectRatio() const;

    static void setPerspective(float fovy, float aspect, float zNear, float zFar);
    static void setPerspective2(float fovy, float fovx, float zNear, float zFar);
    static void setOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    static void setOrtho2D(float left, float right, float bottom, float top);
    static void setLookAt(const Vector3<float>& eye, const Vector3<float>& centre, const Vector3<float>& up);
    // Radians.
    static float getHorizontalFOV(float left, float right, float zNear);
    static float getVerticalFOV(float bottom, float top, float zNear);
    static float getAspectRatio(float fovy, float fovx);

    // Window point (y down from the top edge) to world through the depth
    // buffer; false over background or when the unprojection fails.
    static bool getViewToWorldCoord(int x, int y, float out[3]);
    static void getViewToWorldCoord(int x, int y, float depth, float out[3]);
    // The pick ray through a window point against the plane "XZ" (y = offset),
    // "YZ" (x = offset) or any other name (z = offset).
    static bool getHitPositionIn3D(int x, int y, float offset, float out[3], const std::string& plane);
    // gluProject onto GL window coordinates (y up); a point with clip w 0
    // leaves window untouched. window may be world itself.
    static void getWorldToViewCoord(const float world[3], float window[3]);
    static void getCurrentViewDirection(float out[3]);
    static void getCurrentUpDirection(float out[3]);
    // Pixel-aligned 2D state for overlays (origin lower left); pair every call
    // with restoreGLState2D.
    static qelRect<int> saveGLState2D(float zNear, float zFar);
    static void restoreGLState2D();

    void setPosition(const Vector3<float>& eye) { m_eye = eye; }
    const Vector3<float>& getPosition() const { return m_eye; }
    void setCenter(const Vector3<float>& centre) { m_centre = centre; }
    const Vector3<float>& getCenter() const { return m_centre; }
    void setUp(const Vector3<float>& up) { m_up = up; }
    const Vector3<float>& getUp() const { return m_up; }
    const qelRect<int>& getViewport() const { return m_viewport; }
    void setScissorRect(const qelRect<int>& rect) { m_scissor = rect; }
    const qelRect<int>& getScissorRect() const { return m_scissor; }
    void setScissorEnabled(bool on) { m_scissorEnabled = on; }
    bool isScissorEnabled() const { return m_scissorEnabled; }
    void setOrthoEnabled(bool on) { m_ortho = on; }
    void setOrthoEnabled() { m_ortho = true; }
    void setOrthoDisabled() { m_ortho = false; }
    bool isOrthoEnabled() const { return m_ortho; }
    // Signed: the renderer passes the (negative) trackball distance.
    void setOrthoZoom(float zoom) { m_orthoZoom = zoom; }
    float getOrthoZoom() const { return m_orthoZoom; }
    void setNearFactor(double f) { m_nearFactor = f; }
    double getNearFactor() const { return m_nearFactor; }
    void setNear(double n) { m_near = n; }
    double getNear() const { return m_near; }
    void setFar(double f) { m_far = f; }
    double getFar() const { return m_far; }
    void setFocalLength(double f) { m_focalLength = f; }
    double getFocalLength() const { return m_focalLength; }
    void setYFOV(double degrees) { m_yFov = degrees; }
    double getYFOV() const { return m_yFov; }
    void setHFOV(double degrees) { m_hFov = degrees; }
    double getHFOV() const { return m_hFov; }
    // Stored only: getAspectRatio computes its result.
    void setAspectRatio(double aspect) { m_aspectRatio = aspect; }
    // On (the default) the perspective takes its aspect ratio from the
    // viewport; off, from the two fields of view.
    void setViewportAspectEnabled(bool on) { m_viewportAspect = on; }
    bool isViewportAspectEnabled() const { return m_viewportAspect; }
    void setMovementSpeed(float s) { m_movementSpeed = s; }
    float getMovementSpeed() const { return m_movementSpeed; }

private:
    void shift(const Vector3<float>& step);

    Vector3<float> m_eye{0.f, 0.f, 0.1f};
    Vector3<float> m_centre;
    Vector3<float> m_up{0.f, 1.f, 0.f};
    qelRect<int> m_viewport;
    qelRect<int> m_scissor;
    bool m_scissorEnabled = false;
    bool m_ortho = false;
    float m_orthoZoom = 1000.f;
    double m_nearFactor = 1.0;
    double m_near = 0.1;
    double m_far = 10000000.0;
    double m_focalLength = 0.0;
    double m_yFov = 45.0;
    double m_hFov = 45.0;
    double m_aspectRatio;
    bool m_viewportAspect = true;
    float m_movementSpeed = 1.f;
};

}  // namespace QVD
