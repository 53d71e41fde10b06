#pragma once
// Owning list of line widgets: distance measurements, the legs of an angle,
// the three arrows of an axes widget and the skeleton's line bones.
#include <string>

#include "qel/math/Vector3.h"
#include "qel/util/qelList.h"
#include "qel/widgets/qelLineWidget.h"

namespace QVD {

class qelLineWidgetList : public qelList<qelLineWidget>
{
public:
    enum DragType : int
    {
        DragOnSurface = 0,
        DragXY = 1,
        DragXZ = 2,
        DragYZ = 3
    };

    using qelList<qelLineWidget>::add;
    // A new line with the end points "Point1" (id 1) and "Point2" (id 2).
    qelLineWidget* add(unsigned int id, const std::string& label) override;

    bool isEnabled() const { return m_enabled; }
    // The list's flag, and with all also every line's.
    void setEnabled(bool all);
    void setDisabled(bool all);
    void setAddOnClickEnabled(bool on) { m_addOnClick = on; }
    bool isAddOnClickEnabled() const { return m_addOnClick; }
    void setEndPointsPickerEnabled() { m_endPointPicker = true; }
    void setEndPointsPickerDisabled() { m_endPointPicker = false; }
    bool isEndPointsPickerEnabled() const { return m_endPointPicker; }
    void setDragType(DragType t) { m_dragType = t; }
    DragType getDragType() const { return m_dragType; }

private:
    bool m_endPointPicker = false;
    bool m_addOnClick = false;
    bool m_enabled = true;
    unsigned int m_nextLineId = 0;
    int m_clickCount = 0;
    DragType m_dragType = DragXY;
    Vector3<float> m_pendingPoints[2];
};

}  // namespace QVD
