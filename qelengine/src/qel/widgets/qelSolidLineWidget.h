/*
 * Keeps the end points, thickness, arrow switches and material of a solid line, plus the rotation
 * derived from the points. The setters just store values; nothing is recomputed until computeAxis
 * runs, which renderLine does on each draw. Changes made between draws therefore take effect
 * together at the next one.
 */
#pragma once
// A segment drawn as a lit solid cylinder, optionally with arrow heads.
#include <string>

#include "qel/math/Vector3.h"
#include "qel/render/qelMaterial.h"

namespace QVD {

class qelSolidLineWidget
{
public:
    qelSolidLineWidget(unsigned int id, const std::string& label);

    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled() { m_enabled = true; }
    void setEnabled(bool on) { m_enabled = on; }
    void setDisabled() { m_enabled = false; }
    const Vector3<float>& getPoint1() const { return m_point1; }
    void setPoint1(const Vector3<float>& p) { m_point1 = p; }
    const Vector3<float>& getPoint2() const { return m_point2; }
    void setPoint2(const Vector3<float>& p) { m_point2 = p; }
    float getPoint1Radius() const { return m_point1Radius; }
    void setPoint1Radius(float r) { m_point1Radius = r; }
    float getPoint2Radius() const { return m_point2Radius; }
    void setPoint2Radius(float r) { m_point2Radius = r; }
    int getResolution() const { return m_resolution; }
    // Passed to the shape tables as the segment count; a count they do not have draws with 18
    // segments.
    void setResolution(int r) { m_resolution = r; }
    bool isWireframeEnabled() const { return m_wireframe; }
    void setWireframeEnabled() { m_wireframe = true; }
    void setWireframeEnabled(bool on) { m_wireframe = on; }
    void setWireframeDisabled() { m_wireframe = false; }
    bool getPicked() const { return m_picked; }
    void setPicked(bool on) { m_picked = on; }
    // Arrow 1 puts a head at point 1 and arrow 2 one at point 2; with both on, a double-headed
    // arrow is drawn. The heads lie within the segment's length.
    bool isArrow1Enabled() const { return m_arrow1; }
    void setArrow1Enabled(bool on) { m_arrow1 = on; }
    bool isArrow2Enabled() const { return m_arrow2; }
    void setArrow2Enabled(bool on) { m_arrow2 = on; }
    // Angle and axis are those of the last computeAxis call, 0 and (0, 0, 0) before the first.
    // Moving a point does not update them.
    float getAngle() const { return m_angle; }
    const Vector3<float>& getAxis() const { return m_axis; }
    // Edits through this reference change the widget's own material and show at the next draw.
    qelMaterial& getMaterial() { return m_material; }
    const qelMaterial& getMaterial() const { return m_material; }
    void setMaterial(const qelMaterial& m) { m_material = m; }

    // Measured from the points directly, leaving the stored angle and axis alone.
    float getLength() const;
    // Rotation (degrees) that turns the z axis onto the segment; returns the length.
    float computeAxis();

    // renderLine while enabled.
    void render();
    // The lit cylinder (or arrow) of diameter 2 x the radius at point 1.
    void renderLine();

private:
    // Declared first and so constructed before m_id and m_label; the constructor therefore builds
    // it from its parameters, not from those members.
    qelMaterial m_material;
    unsigned int m_id;
    std::string m_label;
    Vector3<float> m_point1{0.0f, 0.0f, 0.0f};
    Vector3<float> m_point2{0.0f, 0.0f, 2.0f};
    // Not of unit length, as it carries the factor dz; glRotatef normalises it.
    Vector3<float> m_axis{0.0f, 0.0f, 0.0f};
    // In degrees, negative when point 2 has the smaller z.
    float m_angle = 0.0f;
    bool m_enabled = true;
    float m_point1Radius = 0.2f;
    float m_point2Radius = 0.2f;
    bool m_wireframe = false;
    bool m_arrow1 = false;
    bool m_arrow2 = false;
    bool m_picked = false;
    int m_resolution = 18;
};

}  // namespace QVD
