/*
 * Keeps the gizmo's state as one copyable value: switches, placement, sizes, speeds, the label
 * with its format, and two arrays indexed by Handle, one of drag flags and one of colours. The
 * inline setters store what they are given, without range checks and without touching other
 * fields. Colours can be set one by one, by alpha across nine handles, or all at once from the
 * defaults, and the last call wins.
 */
#pragma once
// The handle set that moves, rotates and scales one mesh with the mouse:
// three arrows, three rings, three cubes and a centre sphere, with an info
// label of the accumulated translation, rotation and scale.
#include <array>
#include <string>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/widgets/qelAnnotateWidget.h"

namespace QVD {

class qelMesh;

class qelGizmoWidget
{
public:
    // Handle order of the drag flags and colours.
    enum Handle : int
    {
        ArrowX = 0,
        ArrowY,
        ArrowZ,
        CubeX,
        CubeY,
        CubeZ,
        CircleX,
        CircleY,
        CircleZ,
        // Must stay directly before HandleCount with the other handles ahead of it, because
        // setAlpha stops here. A handle added earlier gets its alpha there, but also needs its own
        // entry in setDefaultColors.
        Sphere,
        // Not a handle but the array size, 10 with the present list.
        HandleCount
    };

    qelGizmoWidget();
    // The defaulted copies and moves take over every field, including the label, its format, the
    // drag flags and the mesh pointer, which getClone leaves at their constructed values.
    qelGizmoWidget(const qelGizmoWidget&) = default;
    qelGizmoWidget(qelGizmoWidget&&) = default;
    qelGizmoWidget& operator=(const qelGizmoWidget&) = default;
    qelGizmoWidget& operator=(qelGizmoWidget&&) = default;

    // A new gizmo taking over the switches, sizes, placement, accumulated
    // motion, picked mesh id, speeds and colours; the caller owns it.
    qelGizmoWidget* getClone() const;
    // Unlike the assignment operator, this carries over just what getClone does, so a drag flag
    // set in this object is cleared.
    void copyFrom(const qelGizmoWidget& other);

    // The ten handle colours from the current alpha field.
    void setDefaultColors();
    // Alpha of the nine arrow, cube and ring colours (not the sphere's).
    void setAlpha(float a);
    // Reads the X arrow's colour, not the alpha field: after setArrowXColor with alpha 1 it
    // returns 1, even if setAlpha last stored 0.5.
    float getAlpha() const { return m_colours[ArrowX].a; }
    // Clears the drag flags and restores the default colours.
    void reset();
    // The index is not checked, so HandleCount must not be passed; it would read past the array.
    bool isHandleSelected(Handle h) const { return m_flags[h]; }

    bool isEnabled() const { return m_enabled; }
    // Called without an argument it switches the gizmo on.
    void setEnabled(bool on = true) { m_enabled = on; }
    void setDisabled() { m_enabled = false; }
    void setInfoEnabled(bool on) { m_infoEnabled = on; }
    void setInfoEnabled() { m_infoEnabled = true; }
    void setInfoDisabled() { m_infoEnabled = false; }
    bool isInfoEnabled() const { return m_infoEnabled; }

    const Vector3<float>& getDisplayPosition() const { return m_displayPosition; }
    void setDisplayPosition(const Vector3<float>& p) { m_displayPosition = p; }
    const Vector3<float>& getPosition() const { return m_position; }
    void setPosition(const Vector3<float>& p) { m_position = p; }
    const Vector3<float>& getAngles() const { return m_angles; }
    void setAngles(const Vector3<float>& a) { m_angles = a; }
    const Vector3<float>& getScale() const { return m_scale; }
    void setScale(const Vector3<float>& s) { m_scale = s; }
    float getLength() const { return m_length; }
    void setLength(float l) { m_length = l; }
    float getRadius() const { return m_radius; }
    void setRadius(float r) { m_radius = r; }
    float getTranslationSpeed() const { return m_translationSpeed; }
    void setTranslationSpeed(float s) { m_translationSpeed = s; }
    float getScaleSpeed() const { return m_scaleSpeed; }
    void setScaleSpeed(float s) { m_scaleSpeed = s; }
    float getRotationSpeed() const { return m_rotationSpeed; }
    void setRotationSpeed(float s) { m_rotationSpeed = s; }
    int getPickedMeshId() const { return m_pickedMeshId; }
    void setPickedMeshId(int id) { m_pickedMeshId = id; }
    // Gives the label itself, so changes through the reference take effect in this gizmo;
    // setAnnotateWidget and copyFrom overwrite the same object.
    qelAnnotateWidget& getAnnotateWidget() { return m_info; }
    void setAnnotateWidget(const qelAnnotateWidget& a) { m_info = a; }
    const std::string& getAnnotateFormat() const { return m_format; }
    void setAnnotateFormat(const std::string& f) { m_format = f; }

    // The colour setters take the alpha inside the given colour and leave the alpha field alone,
    // so the next reset discards them. For the sphere this is the way to an alpha other than the
    // default 0.1.
    void setSphereColor(const Color4<float>& c) { m_colours[Sphere] = c; }
    const Color4<float>& getSphereColor() const { return m_colours[Sphere]; }
    void setArrowXColor(const Color4<float>& c) { m_colours[ArrowX] = c; }
    const Color4<float>& getArrowXColor() const { return m_colours[ArrowX]; }
    void setArrowYColor(const Color4<float>& c) { m_colours[ArrowY] = c; }
    const Color4<float>& getArrowYColor() const { return m_colours[ArrowY]; }
    void setArrowZColor(const Color4<float>& c) { m_colours[ArrowZ] = c; }
    const Color4<float>& getArrowZColor() const { return m_colours[ArrowZ]; }
    void setCircleXColor(const Color4<float>& c) { m_colours[CircleX] = c; }
    const Color4<float>& getCircleXColor() const { return m_colours[CircleX]; }
    void setCircleYColor(const Color4<float>& c) { m_colours[CircleY] = c; }
    const Color4<float>& getCircleYColor() const { return m_colours[CircleY]; }
    void setCircleZColor(const Color4<float>& c) { m_colours[CircleZ] = c; }
    const Color4<float>& getCircleZColor() const { return m_colours[CircleZ]; }
    void setCubeXColor(const Color4<float>& c) { m_colours[CubeX] = c; }
    const Color4<float>& getCubeXColor() const { return m_colours[CubeX]; }
    void setCubeYColor(const Color4<float>& c) { m_colours[CubeY] = c; }
    const Color4<float>& getCubeYColor() const { return m_colours[CubeY]; }
    void setCubeZColor(const Color4<float>& c) { m_colours[CubeZ] = c; }
    const Color4<float>& getCubeZColor() const { return m_colours[CubeZ]; }

private:
    // Not owned: the class has no destructor that frees it, and copies share the same pointer.
    qelMesh* m_mesh = nullptr;
    bool m_enabled = false;
    Vector3<float> m_displayPosition{0.0f, 0.0f, 0.0f};
    // Starts far out at -1000000 on each axis, whereas the display position starts at the origin.
    Vector3<float> m_position{-1000000.0f, -1000000.0f, -1000000.0f};
    Vector3<float> m_angles{0.0f, 0.0f, 0.0f};
    Vector3<float> m_scale{1.0f, 1.0f, 1.0f};
    float m_length = 4.0f;
    float m_radius = 0.2f;
    float m_translationSpeed = 300.0f;
    float m_scaleSpeed = 1000.0f;
    float m_rotationSpeed = 0.1f;
    // Already 0.5 when the constructor body calls setDefaultColors, because member initializers
    // run first.
    float m_alpha = 0.5f;
    int m_pickedMeshId = -1;
    qelAnnotateWidget m_info;
    std::string m_format;
    // Indexed by Handle; the empty braces start every flag as false.
    std::array<bool, HandleCount> m_flags{};
    bool m_infoEnabled = true;
    std::array<Color4<float>, HandleCount> m_colours;
};

}  // namespace QVD
