#pragma once
// The marker of the point the trackball turns the view about: three rings,
// one around each axis, turned by the trackball's rotation and placed in eye
// coordinates.
#include "qel/math/Color4.h"
#include "qel/math/Matrix4x4.h"
#include "qel/math/Vector3.h"

namespace QVD {

class qelPivotWidget
{
public:
    qelPivotWidget() = default;

    // Drops the caller's view transform: the rings sit at the position in eye
    // coordinates. Nothing, and no GL call, while disabled.
    void render();

    void setEnabled(bool on) { m_enabled = on; }
    void setEnabled() { m_enabled = true; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    // Its translation is replaced by the position at each draw.
    void setTrackballMatrix(const Matrix4x4<float>& m) { m_matrix = m; }
    const Matrix4x4<float>& getTrackballMatrix() const { return m_matrix; }
    void setPosition(const Vector3<float>& p) { m_position = p; }
    const Vector3<float>& getPosition() const { return m_position; }
    void setColorX(const Color4<float>& c) { m_colourX = c; }
    const Color4<float>& getColorX() const { return m_colourX; }
    void setColorY(const Color4<float>& c) { m_colourY = c; }
    const Color4<float>& getColorY() const { return m_colourY; }
    void setColorZ(const Color4<float>& c) { m_colourZ = c; }
    const Color4<float>& getColorZ() const { return m_colourZ; }
    void setLineWidth(float w) { m_lineWidth = w; }
    float getLineWidth() const { return m_lineWidth; }
    // The rings' radius.
    void setSize(float s) { m_size = s; }
    float getSize() const { return m_size; }
    void setAlpha(float a) { m_colourX.a = m_colourY.a = m_colourZ.a = a; }
    float getAlpha() const { return m_colourX.a; }

private:
    bool m_enabled = true;
    Matrix4x4<float> m_matrix;
    Vector3<float> m_position{0.0f, 0.0f, 0.0f};
    Color4<float> m_colourX{0.85f, 0.4f, 0.4f, 1.0f};
    Color4<float> m_colourY{0.4f, 0.85f, 0.4f, 1.0f};
    Color4<float> m_colourZ{0.4f, 0.4f, 0.85f, 1.0f};
    float m_lineWidth = 1.1f;
    float m_size = 100.0f;
};

}  // namespace QVD
