#pragma once
// An axis-aligned box drawn in the 3D view as wireframe faces, corner marks or
// a quoted box with rulers, optionally labelled with its extents. The widget
// is the box itself: owners write its minimum and maximum directly.
#include <string>

#include "qel/math/AABB.h"
#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/widgets/qelAnnotateWidget.h"

namespace QVD {

class qelBoudingBoxWidget : public AABB<float>
{
public:
    enum BoxType : int
    {
        Box = 0,
        Corners = 1,
        QuotedBox = 2
    };

    explicit qelBoudingBoxWidget(unsigned int id = 0, const std::string& label = "");
    qelBoudingBoxWidget(const qelBoudingBoxWidget&) = default;
    qelBoudingBoxWidget& operator=(const qelBoudingBoxWidget&) = default;
    virtual ~qelBoudingBoxWidget() = default;

    // The box in its style, then the three extent labels while the note is
    // on. Nothing while disabled, for the all-zero box or for a null box
    // (minimum above maximum on some axis).
    virtual void render();

    // Same id, label, switches, style and box, with a deep copy of the note;
    // the caller owns it.
    qelBoudingBoxWidget* getClone() const;
    void copyFrom(const qelBoudingBoxWidget& other);

    void setId(unsigned int id) { m_id = id; }
    unsigned int getId() const { return m_id; }
    void setLabel(const std::string& label) { m_label = label; }
    const std::string& getLabel() const { return m_label; }
    void setEnabled(bool on) { m_enabled = on; }
    void setEnabled() { m_enabled = true; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void setWireFrameEnabled(bool on) { m_wireframe = on; }
    void setWireFrameEnabled() { m_wireframe = true; }
    void setWireFrameDisabled() { m_wireframe = false; }
    bool isWireFrameEnabled() const { return m_wireframe; }
    void setLineStippleEnabled(bool on) { m_lineStipple = on; }
    void setLineStippleEnabled() { m_lineStipple = true; }
    void setLineStippleDisabled() { m_lineStipple = false; }
    bool isLineStippleEnabled() const { return m_lineStipple; }
    void setLineWidth(float w) { m_lineWidth = w; }
    float getLineWidth() const { return m_lineWidth; }
    void setColor(const Color4<float>& c) { m_colour = c; }
    const Color4<float>& getColor() const { return m_colour; }
    void setAlpha(float a) { m_colour.a = a; }
    float getAlpha() const { return m_colour.a; }
    void setBoxType(BoxType t) { m_boxType = t; }
    BoxType getBoxType() const { return m_boxType; }
    void setCornerSize(float s) { m_cornerSize = s; }
    float getCornerSize() const { return m_cornerSize; }
    void setSkew(const Vector3<float>& s) { m_skew = s; }
    const Vector3<float>& getSkew() const { return m_skew; }
    void setTickDistance(float d) { m_tickDistance = d; }
    float getTickDistance() const { return m_tickDistance; }
    void setOffset(float o) { m_offset = o; }
    float getOffset() const { return m_offset; }
    qelAnnotateWidget& getAnnotateWidget() { return m_note; }
    const qelAnnotateWidget& getAnnotateWidget() const { return m_note; }
    void setAnnotateWidget(qelAnnotateWidget& note) { m_note = note; }

protected:
    // Wireframe or filled faces.
    void renderBox();
    void renderCorners();
    // A ruler along the box edge of each axis that reads best on screen,
    // pushed out from the centre line by the offset factor.
    void renderQuotedBox();

private:
    void renderLabels();

    qelAnnotateWidget m_note;
    unsigned int m_id;
    std::string m_label;
    bool m_enabled = false;
    bool m_wireframe = true;
    bool m_lineStipple = false;
    float m_lineWidth = 1.5f;
    Color4<float> m_colour{0.0f, 1.0f, 1.0f, 0.2f};
    Vector3<float> m_skew{0.0f, 0.0f, 0.0f};
    float m_cornerSize = 5.0f;
    BoxType m_boxType = Box;
    float m_tickDistance = -1.0f;
    float m_offset = 1.15f;
};

// A small box turning slowly at a fixed window position, its centre position.x
// pixels left of the viewport's right edge and position.y above its bottom.
class qelBoudingBoxWidget2D : public qelBoudingBoxWidget
{
public:
    qelBoudingBoxWidget2D();

    // The rotation step of one idle tick, kept within [0, 360).
    void idle();
    void render() override;

    // A cube of edge s about the origin.
    void setSize(float s);
    void setPosition(const Vector2<float>& p) { m_position = p; }
    const Vector2<float>& getPosition() const { return m_position; }
    void setRotationSpeed(float degrees) { m_rotationSpeed = degrees; }
    float getRotationSpeed() const { return m_rotationSpeed; }
    float getRotationAngle() const { return m_rotationAngle; }
    void setRotationAngle(float degrees) { m_rotationAngle = degrees; }

private:
    Vector2<float> m_position{35.0f, 45.0f};
    float m_rotationSpeed = 0.2f;
    float m_rotationAngle = 0.0f;
};

}  // namespace QVD
