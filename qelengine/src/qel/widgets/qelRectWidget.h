#pragma once
// Filled translucent rectangle with an optional dashed outline, in window
// space or in the scene: the rubber band, the box behind labels and the base
// of the clip-plane widget. The base's width and height hold the second
// corner, not sizes.
#include <cstdint>
#include <string>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelRect.h"

namespace QVD {

class qelRectWidget : public qelRect<float>
{
public:
    enum RenderMode : int
    {
        Mode2D = 0,
        Mode2DFlat = 1,
        Mode3D = 2
    };

    explicit qelRectWidget(unsigned int id = 0, const std::string& label = "");
    qelRectWidget(const qelRectWidget&) = default;
    qelRectWidget& operator=(const qelRectWidget&) = default;
    // Derived widgets (the clip plane) may be deleted through this class.
    virtual ~qelRectWidget() = default;

    // Nothing while disabled; Mode2D and Mode2DFlat draw in window pixels
    // (origin lower left; only Mode2D keeps the position's z, so it shows
    // only for a z within -1..1), Mode3D in the scene.
    virtual void render();

    // Same id, label, switches, position, second corner, colours and outline;
    // the copy's original colour is this widget's current colour. The caller
    // owns it.
    qelRectWidget* getClone() const;
    void copyFrom(const qelRectWidget& other);

    // Sets the colour and the original colour.
    void setColor(const Color4<float>& c) { m_colour = m_originalColour = c; }
    const Color4<float>& getColor() const { return m_colour; }
    // Alpha of the colour and of the original colour.
    void setAlpha(float a) { m_colour.a = m_originalColour.a = a; }
    float getAlpha() const { return m_colour.a; }
    // Pick highlight: red, green and blue only.
    void setPickedColor(const Color4<float>& c);
    void revertOriginalColor() { m_colour = m_originalColour; }
    const Color4<float>& getOriginalColor() const { return m_originalColour; }

    void setBoundaryColor(const Color4<float>& c) { m_boundaryColour = c; }
    const Color4<float>& getBoundaryColor() const { return m_boundaryColour; }
    void setBoundaryAlpha(float a) { m_boundaryColour.a = a; }
    float getBoundaryAlpha() const { return m_boundaryColour.a; }
    void setBoundaryEnabled(bool on) { m_boundaryEnabled = on; }
    void setBoundaryEnabled() { m_boundaryEnabled = true; }
    void setBoundaryDisabled() { m_boundaryEnabled = false; }
    bool isBoundaryEnabled() const { return m_boundaryEnabled; }
    void setBoundaryWidth(float w) { m_boundaryWidth = w; }
    float getBoundaryWidth() const { return m_boundaryWidth; }
    void setBoundaryDashLength(int n) { m_dashLength = n; }
    int getBoundaryDashLength() const { return m_dashLength; }
    void setBoundaryDashPattern(std::uint16_t p) { m_dashPattern = p; }
    std::uint16_t getBoundaryDashPattern() const { return m_dashPattern; }

    void setPosition(const Vector3<float>& p) { m_position = p; }
    void setPositionX(const float& v) { m_position.x = v; }
    void setPositionY(const float& v) { m_position.y = v; }
    void setPositionZ(const float& v) { m_position.z = v; }
    const Vector3<float>& getPosition() const { return m_position; }
    void setRotationAngle(float a) { m_rotationAngle = a; }
    float getRotationAngle() const { return m_rotationAngle; }
    void setRotationAxis(const Vector3<float>& a) { m_rotationAxis = a; }
    const Vector3<float>& getRotationAxis() const { return m_rotationAxis; }
    void setRenderMode(RenderMode m) { m_renderMode = m; }
    RenderMode getRenderMode() const { return m_renderMode; }

    void setEnabled(bool on) { m_enabled = on; }
    void setEnabled() { m_enabled = true; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void setId(unsigned int id) { m_id = id; }
    unsigned int getId() const { return m_id; }
    void setLabel(const std::string& label) { m_label = label; }
    const std::string& getLabel() const { return m_label; }

private:
    virtual void render2D(bool flat);
    virtual void render3D();
    // The fill, then the outline when it is on, in the current frame at z = 0.
    void renderFillAndOutline() const;

    unsigned int m_id;
    std::string m_label;
    bool m_enabled = false;
    bool m_boundaryEnabled = true;
    float m_boundaryWidth = 1.0f;
    Color4<float> m_colour{0.776f, 0.576f, 0.8f, 0.3f};
    Color4<float> m_boundaryColour{1.0f, 0.83f, 0.5f, 0.5f};
    Color4<float> m_originalColour{0.776f, 0.576f, 0.8f, 0.3f};
    Vector3<float> m_position{10.0f, 10.0f, -100.0f};
    Vector3<float> m_rotationAxis{0.0f, 0.0f, 0.0f};
    RenderMode m_renderMode = Mode2D;
    float m_rotationAngle = 0.0f;
    int m_dashLength = 4;
    std::uint16_t m_dashPattern = 0xAAAA;
};

}  // namespace QVD
