#pragma once
// Mouse navigation of one view: an accumulated spin about a pivot, a pan
// offset and a viewing distance, applied to the GL matrix stack. Zoom and pan
// steps scale with the distance (getGranularity).
namespace QVD {

class qelTrackball
{
public:
    qelTrackball();

    // Window point (y down) onto the unit hemisphere over the window's ellipse.
    static void projectToHemiSphere(int x, int y, int width, int height, float out[3]);
    // 1 / |distance| rounded down to a multiple of half a power of ten.
    static float getGranularity(float distance);
    // Angle (degrees) and axis between last and the new hemisphere point; last
    // becomes the new point. False, nothing written, when the point did not move.
    static bool computeAngleAxisOnSpin(int x, int y, float last[3], int width, int height, float& angle,
                                       float axis[3]);

    void setSpinOnClick(int x, int y);
    void setZoomOnClick(int x, int y);
    void setPanOnClick(int x, int y);
    // The modelview matrix mode must be current.
    void updateTrackballOnSpin(int x, int y);
    void updateTrackballOnZoomIn(int x, int y);
    void updateTrackballOnPan(int x, int y);
    void updateTrackballOnWheelUp();
    void updateTrackballOnWheelDown();
    void releaseSpinTrackball() { m_spinning = false; }
    void releaseZoomTrackball() { m_zooming = false; }
    void releasePanTrackball() { m_panning = false; }

    // No rotation, no pan, no pivot; the distance stays.
    void resetTrackball();
    // A world point in the frame that the pan, the distance and the pivot are
    // given in: the frame after the trackball matrix, before the translation.
    void toTrackballFrame(const float world[3], float out[3]) const;
    // Keeps the rotation and puts the world point on the view axis, the given
    // distance in front of the camera, with no pan; later spins turn about it.
    void centerOn(const float world[3], float distance);
    void setTrackballMatrixTo(const float m[16]);
    // Reset, then the rotation by angle degrees about the axis.
    void setTrackballMatrixTo(float angle, float x, float y, float z);
    void setTrackballMatrixTo(float angle, const float axis[3]);
    void setTopView();
    void setBottomView();
    void setLeftView();
    void setRightView();
    void setFrontView();
    void setBackView();

    // glTranslatef by the origin (pan x, pan y, distance).
    void updatePanningAndZooming() const;
    void multiplyTrackballMatrix() const;
    void multiplyInverseTrackballMatrix() const;
    void multiplyTransposeTrackballMatrix() const;
    // The transpose of the inverse: the inverse-transpose of the rotation.
    void multiplyInverseTransposeTrackballMatrix() const;
    void printTrackballMatrix() const;

    const int* getMouseClickPos() const { return m_clickPos; }
    float* getLastMouseClickPos() { return m_lastPos; }
    void setWindowSize(int width, int height);
    void setOrigin(float x, float y, float z);
    void setOrigin(const float* xyz);
    void setOriginX(float x) { m_origin[0] = x; }
    void setOriginY(float y) { m_origin[1] = y; }
    void setOriginZ(float z) { m_origin[2] = z; }
    float* getOrigin() { return m_origin; }
    void setPivotOrigin(const float* xyz);
    float* getPivotOrigin() { return m_pivot; }
    void setZoomSpeed(float s) { m_zoomSpeed = s; }
    void setZoomWheelSpeed(float s) { m_zoomWheelSpeed = s; }
    void setPanSpeed(float s) { m_panSpeed = s; }
    float* getTrackBallMatrix() { return m_matrix; }
    float* getInvTrackBallMatrix() { return m_inverse; }

    // Each pair sets the allowed switch and the motion flag together.
    void setSpinEnabled() { m_spinAllowed = m_spinning = true; }
    void setSpinDisabled() { m_spinAllowed = m_spinning = false; }
    void setZoomEnabled() { m_zoomAllowed = m_zooming = true; }
    void setZoomDisabled() { m_zoomAllowed = m_zooming = false; }
    void setPanEnabled() { m_panAllowed = m_panning = true; }
    void setPanDisabled() { m_panAllowed = m_panning = false; }
    // Whether a spin, zoom or pan drag is in progress.
    bool isSpinEnabled() const { return m_spinning; }
    bool isZoomEnabled() const { return m_zooming; }
    bool isPanEnabled() const { return m_panning; }

private:
    static void matIdentity(float m[16]);
    static void matTranspose(float dst[16], const float src[16]);
    static bool matInvert(const float src[16], float dst[16]);
    static void matInverseTranspose(float dst[16], const float src[16]);
    // Reads the modelview matrix into the trackball matrix and its inverse.
    void readBackMatrix();
    // A distance of 0 or past it becomes -0.0001, or stays at `before` when
    // the view stood nearer than that: zooming in never sends a small model away.
    void clampDistance(float before);

    int m_clickPos[2] = {0, 0};
    float m_lastPos[3] = {0.f, 0.f, 0.f};
    int m_windowWidth = 1024;
    int m_windowHeight = 768;
    float m_origin[3] = {0.f, 0.f, -100.f};
    float m_pivot[3] = {0.f, 0.f, 0.f};
    float m_zoomSpeed = 100.f;
    float m_zoomWheelSpeed = 8.f;
    float m_panSpeed = 800.f;
    float m_matrix[16];
    float m_inverse[16];
    bool m_spinning = true;
    bool m_zooming = false;
    bool m_panning = false;
    bool m_spinAllowed = true;
    bool m_zoomAllowed = true;
    bool m_panAllowed = true;
};

}  // namespace QVD
