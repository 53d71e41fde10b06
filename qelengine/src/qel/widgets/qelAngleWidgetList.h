#pragma once
// Owning list of angle measurements: an angle is built from three clicks on
// the surface (the vertex second), and picked and dragged through its legs.
// Clicks, picks and drags take Qt's window coordinates (origin top left),
// runAnnotatePicker the GL window's (origin bottom left).
#include "qel/math/Vector3.h"
#include "qel/util/qelList.h"
#include "qel/widgets/qelAngleWidget.h"

namespace QVD {

class qelGLCamera;

class qelAngleWidgetList : public qelList<qelAngleWidget>
{
public:
    bool isEnabled() const { return m_enabled; }
    // The list's flag, and with all also every angle's.
    void setEnabled(bool enabled, bool all);
    void setAddOnClickEnabled(bool on) { m_addOnClick = on; }
    bool isAddOnClickEnabled() const { return m_addOnClick; }
    bool isEndPointsPickerEnabled() const { return m_endPointPicker; }
    // Switching a picker on switches adding off.
    void setEndPointsPickerEnabled();
    void setEndPointsPickerDisabled();
    void setLinePickerEnabled();
    void setLinePickerDisabled();
    bool isLinePickerEnabled() const;

    // One surface point of the angle under way; the third makes the angle,
    // "-Angle", and returns true.
    bool addOnClick(qelGLCamera* camera, int x, int y, float size);
    // The first angle whose leg label, end point or leg is under the mouse.
    bool runPicker(qelGLCamera* camera, int x, int y, int width, int height);
    bool runAnnotatePicker(int x, int y);
    // Moves the first picked angle label; true when one moved.
    bool dragAnnotate(int x, int y, int lastX, int lastY);
    // Lets the legs drag; a moved end point moves the angle's points with it.
    bool dragPoints(int x, int y, int lastX, int lastY);
    void setPickedFlag(bool on);
    // Deletes every angle with a picked leg or end point (while its legs'
    // end-point picker is on): an angle never keeps a single leg.
    void deletePicked();

    void Render();

private:
    bool m_endPointPicker = false;
    bool m_addOnClick = false;
    bool m_enabled = true;
    unsigned int m_nextAngleId = 0;
    int m_clickCount = 0;
    Vector3<float> m_pendingPoints[3];
};

}  // namespace QVD
