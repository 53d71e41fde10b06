#pragma once
// A plain GL line between two points, solid or stippled, in the scene or in
// window coordinates: the leader line of labels and one style of line widget.
#include <cstdint>
#include <string>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"

namespace QVD {

class qelVertexLineWidget
{
public:
    enum RenderMode : int
    {
        Mode2D = 0,
        Mode3D = 1
    };

    explicit qelVertexLineWidget(unsigned int id = 0, const std::string& label = "")
        : m_id(id), m_label(label)
    {}
    qelVertexLineWidget(const qelVertexLineWidget&) = default;
    qelVertexLineWidget(qelVertexLineWidget&&) = default;
    qelVertexLineWidget& operator=(const qelVertexLineWidget&) = default;
    qelVertexLineWidget& operator=(qelVertexLineWidget&&) = default;

    // A copy of every field; the caller owns it.
    qelVertexLineWidget* getClone() const { return new qelVertexLineWidget(*this); }
    void copyFrom(const qelVertexLineWidget& other) { *this = other; }

    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled() { m_enabled = true; }
    void setEnabled(bool on) { m_enabled = on; }
    void setDisabled() { m_enabled = false; }
    RenderMode getRenderMode() const { return m_renderMode; }
    void setRenderMode(RenderMode m) { m_renderMode = m; }
    const Color4<float>& getColor() const { return m_colour; }
    void setColor(const Color4<float>& c) { m_colour = c; }
    float getAlpha() const { return m_colour.a; }
    void setAlpha(float a) { m_colour.a = a; }
    float getWidth() const { return m_width; }
    void setWidth(float w) { m_width = w; }
    bool isDashModeEnabled() const { return m_dashMode; }
    void setDashModeEnabled() { m_dashMode = true; }
    void setDashModeEnabled(bool on) { m_dashMode = on; }
    void setDashModeDisabled() { m_dashMode = false; }
    int getDashLength() const { return m_dashLength; }
    void setDashLength(int n) { m_dashLength = n; }
    std::uint16_t getDashPattern() const { return m_dashPattern; }
    void setDashPattern(std::uint16_t p) { m_dashPattern = p; }
    const Vector3<float>& getPoint1() const { return m_point1; }
    void setPoint1(const Vector3<float>& p) { m_point1 = p; }
    const Vector3<float>& getPoint2() const { return m_point2; }
    void setPoint2(const Vector3<float>& p) { m_point2 = p; }

    // Nothing while disabled; Mode3D in the scene, Mode2D in window pixels
    // (origin lower left). The stipple state is left off.
    void render();

private:
    void draw() const;

    unsigned int m_id;
    std::string m_label;
    Vector3<float> m_point1{0.0f, 0.0f, 0.0f};
    Vector3<float> m_point2{0.0f, 0.0f, 2.0f};
    Color4<float> m_colour{1.0f, 1.0f, 0.0f, 1.0f};
    RenderMode m_renderMode = Mode3D;
    bool m_enabled = true;
    bool m_dashMode = false;
    float m_width = 1.5f;
    int m_dashLength = 4;
    std::uint16_t m_dashPattern = 0xAAAA;
};

}  // namespace QVD
