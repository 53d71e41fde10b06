#pragma once
// The handle set that moves, rotates and scales one mesh with the mouse:
// three arrows, three rings, three cubes and a centre sphere, picked through
// the selection buffer, with an info label of the accumulated translation,
// rotation and scale. It edits its mesh's vertices, so it lives with the mesh.
#include <array>
#include <string>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/render/qelPickerHandler.h"
#include "qel/widgets/qelAnnotateWidget.h"

namespace QVD {

class qelMesh;

class qelGizmoWidget : public qelPickerHandler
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
        Sphere,
        HandleCount
    };

    qelGizmoWidget();
    qelGizmoWidget(const qelGizmoWidget&) = default;
    qelGizmoWidget(qelGizmoWidget&&) = default;
    qelGizmoWidget& operator=(const qelGizmoWidget&) = default;
    qelGizmoWidget& operator=(qelGizmoWidget&&) = default;

    // Selection names of the handles.
    enum Name : int
    {
        SphereName = 1,
        ArrowXName,
        ArrowYName,
        ArrowZName,
        CircleZName,
        CircleYName,
        CircleXName,
        CubeXName,
        CubeYName,
        CubeZName
    };
    // A scale step never shrinks a mesh by more than this factor, and the
    // accumulated factor stays within [kMinScale, 1 / kMinScale]: the mesh
    // never flattens or turns inside out, and the undo stays exact.
    static constexpr float kMinScaleStep = 0.1f;
    static constexpr double kMinScale = 1e-3;

    // A new gizmo taking over the switches, sizes, placement, accumulated
    // motion, picked mesh id, speeds and colours; the caller owns it.
    qelGizmoWidget* getClone() const;
    void copyFrom(const qelGizmoWidget& other);

    // The ten handle colours from the current alpha field.
    void setDefaultColors();
    // Alpha of the nine arrow, cube and ring colours (not the sphere's).
    void setAlpha(float a);
    float getAlpha() const { return m_colours[ArrowX].a; }
    // Clears the drag flags and restores the default colours.
    void reset();
    bool isHandleSelected(Handle h) const { return m_flags[h]; }

    bool isEnabled() const { return m_enabled; }
    // Switching on or off forgets what an undo would reverse.
    void setEnabled(bool on = true);
    void setDisabled() { setEnabled(false); }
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
    // Speeds must be finite and above 0; other values are refused (false).
    float getTranslationSpeed() const { return m_translationSpeed; }
    bool setTranslationSpeed(float s) { return setSpeed(m_translationSpeed, s); }
    float getScaleSpeed() const { return m_scaleSpeed; }
    bool setScaleSpeed(float s) { return setSpeed(m_scaleSpeed, s); }
    float getRotationSpeed() const { return m_rotationSpeed; }
    bool setRotationSpeed(float s) { return setSpeed(m_rotationSpeed, s); }
    int getPickedMeshId() const { return m_pickedMeshId; }
    void setPickedMeshId(int id) { m_pickedMeshId = id; }
    qelAnnotateWidget& getAnnotateWidget() { return m_info; }
    void setAnnotateWidget(const qelAnnotateWidget& a) { m_info = a; }
    const std::string& getAnnotateFormat() const { return m_format; }
    // The info text is filled with nine doubles (translation, angles, scale):
    // a format with other than exactly nine floating conversions is refused
    // (false) and the old one kept.
    bool setAnnotateFormat(const std::string& f);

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

    // At the position, turned by the angles; nothing while disabled.
    void render();
    // The info text 20 pixels from the left and 90 from the top, while the
    // gizmo and its info are on.
    void renderDisplay();
    // Applies the selected handle's motion for a mouse move from (px, py) to
    // (x, y) to the mesh, which must be the one this gizmo belongs to.
    void drag(qelMesh* mesh, int x, int y, int px, int py);
    // Undoes on the mesh (the one this gizmo belongs to) everything the drags
    // did since the gizmo was switched on or last undone: positions go back
    // through the inverse of the exact composed transform, normals through
    // the inverse of the rotations, so edits made in between are kept.
    void redo(qelMesh* mesh);
    // Whether drags have left something to undo.
    bool hasUndo() const { return m_undo.active; }

protected:
    void onPicking() override;
    void renderForPicker() override;

private:
    // The motion of the drags so far: p -> A p + b for positions, n -> R n
    // for normals, in double precision.
    struct Undo
    {
        bool active = false;
        double A[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        double b[3] = {0, 0, 0};
        double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    };

    static bool setSpeed(float& speed, float value);
    void draw();
    void clearSelection();
    bool ownedBy(const qelMesh* mesh) const;
    // The step p -> L (p - c) + c + t composed onto the undo record; rotations
    // (L orthonormal) also turn the normals.
    void compose(const double L[9], const Vector3<float>& c, const Vector3<float>& t, bool rotation);
    void translateMesh(qelMesh& mesh, int axis, float t);
    void scaleMesh(qelMesh& mesh, int axis, float s);
    void rotateMesh(qelMesh& mesh, int axis, float degrees);

    bool m_enabled = false;
    Vector3<float> m_displayPosition{0.0f, 0.0f, 0.0f};
    Vector3<float> m_position{-1000000.0f, -1000000.0f, -1000000.0f};
    Vector3<float> m_angles{0.0f, 0.0f, 0.0f};
    Vector3<float> m_scale{1.0f, 1.0f, 1.0f};
    float m_length = 4.0f;
    float m_radius = 0.2f;
    float m_translationSpeed = 300.0f;
    float m_scaleSpeed = 1000.0f;
    float m_rotationSpeed = 0.1f;
    float m_alpha = 0.5f;
    int m_pickedMeshId = -1;
    qelAnnotateWidget m_info;
    std::string m_format;
    std::array<bool, HandleCount> m_flags{};
    bool m_infoEnabled = true;
    std::array<Color4<float>, HandleCount> m_colours;
    Undo m_undo;
};

}  // namespace QVD
