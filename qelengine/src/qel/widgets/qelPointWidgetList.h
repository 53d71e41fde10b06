#pragma once
// Owning list of point widgets: point measurements, the end points of a line
// widget, the spheres of a dimension line and the axes' origin marker.
#include "qel/math/Color4.h"
#include "qel/render/qelPickerHandler.h"
#include "qel/util/qelList.h"
#include "qel/widgets/qelPointWidget.h"

namespace QVD {

class qelGLCamera;

// Window coordinates: addOnClick and dragPoints take Qt's (origin top left),
// runAnnotatePicker and dragAnnotate's label boxes the GL window's (origin
// bottom left).
class qelPointWidgetList : public qelList<qelPointWidget>, public qelPickerHandler
{
public:
    // How a picked point follows the mouse: onto the surface, or in the plane
    // parallel to XY, XZ or YZ through the point.
    enum DragType : int
    {
        DragOnSurface = 0,
        DragXY = 1,
        DragXZ = 2,
        DragYZ = 3
    };

    bool isEnabled() const { return m_enabled; }
    // The list's flag, and with all also every point's.
    void setEnabled(bool all);
    void setDisabled(bool all);
    void setAddOnClickEnabled(bool on) { m_addOnClick = on; }
    bool isAddOnClickEnabled() const { return m_addOnClick; }
    void setDragType(DragType t) { m_dragType = t; }
    DragType getDragType() const { return m_dragType; }

    void setPointType(qelPointWidget::PointType t);
    void setVertexPointSize(float s);
    void setSolidPointSize(float s);
    void setColor(const Color4<float>& c);
    void setAlpha(float a);
    void setPickedFlag(bool on);
    void setPicked(bool on) { setPickedFlag(on); }
    void setAnnotatePickedFlag(bool on);
    bool isPicked() const;

    // A point of the given marker size on the surface under the mouse;
    // refused unless the list is enabled, adding is on and picking off.
    bool addOnClick(qelGLCamera* camera, int x, int y, float size);
    // Moves every picked point to the mouse by the drag type; false when a
    // label was dragged instead or nothing is picked.
    bool dragPoints(int x, int y, int lastX, int lastY);
    // Picks the first enabled label whose last drawn box holds the point.
    bool runAnnotatePicker(int x, int y);
    // Moves the first picked label by the mouse move; true when one moved.
    bool dragAnnotate(int x, int y, int lastX, int lastY);
    // Deletes the picked points after a pick that hit one.
    void deletePicked();
    // The markers of every point, then every enabled point's label over them.
    void render();

protected:
    void renderForPicker() override;
    void onPicking() override;

private:
    unsigned int m_nextPointId = 0;
    bool m_addOnClick = false;
    bool m_enabled = true;
    DragType m_dragType = DragOnSurface;
};

}  // namespace QVD
