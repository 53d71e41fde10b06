#pragma once
// The clip planes of a view: an owning list of plane widgets that switches
// GL's clip planes on around the mesh pass, and a selection-buffer picker that
// lets the mouse pick a shown plane and drag it through the scene.
#include <string>

#include "qel/math/AABB.h"
#include "qel/math/Vector3.h"
#include "qel/render/qelPickerHandler.h"
#include "qel/util/qelList.h"
#include "qel/widgets/qelClipPlaneWidget.h"

namespace QVD {

class qelClipPlanes : public qelList<qelClipPlaneWidget>, public qelPickerHandler
{
public:
    // How planes with other than the default names follow the mouse.
    enum DragType : int
    {
        DragYZ = 0,
        DragXZ = 1,
        DragXY = 2
    };
    // GL guarantees no more clip planes than this here; a plane's id is its
    // GL index, so ids from here on could never clip.
    static constexpr unsigned int kMaxPlanes = 8;
    static const char* const kYZName;
    static const char* const kXZName;
    static const char* const kXYName;

    qelClipPlanes() = default;

    using qelList<qelClipPlaneWidget>::add;
    // Null, adding nothing, for an id of kMaxPlanes or more.
    qelClipPlaneWidget* add(unsigned int id, const std::string& label) override;
    // The three planes x = 0, y = 0 and z = 0 (ids 0 to 2), 10 x 10 about the
    // origin, hidden, filled red, green and blue.
    void addDefaultPlanes();

    // Every plane clips while clipping is on, hidden ones too; planes whose id
    // is beyond the implementation's GL_MAX_CLIP_PLANES are skipped.
    void enableClipping();
    void disableClipping();
    void setClippingEnabled(bool on) { m_clipping = on; }
    bool isClippingEnabled() const { return m_clipping; }
    void setDragType(DragType t) { m_dragType = t; }
    void setDragType(int t) { m_dragType = static_cast<DragType>(t); }
    DragType getDragType() const { return m_dragType; }

    void setVisibility(bool on);
    // Whether any plane is shown.
    bool isVisible() const;
    void render();
    // Unpicks every plane and gives it back its fill colour.
    void unselectClippingPlanes();
    // Moves the picked plane to where the mouse ray meets its drag plane,
    // within the box widened by its diagonal on every side; (x, y) with the
    // origin at the top left.
    void onDrag(int x, int y, const AABB<float>& box);
    // Every plane W x H through the centre, the default ones across their axes.
    void setupDefaultPlanes(const Vector3<float>& centre, float width, float height);

protected:
    void onPicking() override;
    // The shown planes, each under its id.
    void renderForPicker() override;

private:
    bool m_clipping = false;
    DragType m_dragType = DragXY;
};

}  // namespace QVD
