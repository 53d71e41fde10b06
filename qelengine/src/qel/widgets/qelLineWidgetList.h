#pragma once
// Owning list of line widgets: distance measurements, the legs of an angle,
// the three arrows of an axes widget and the skeleton's line bones.
#include <string>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/render/qelPickerHandler.h"
#include "qel/util/qelList.h"
#include "qel/widgets/qelLineWidget.h"

namespace QVD {

class qelGLCamera;

// Window coordinates: clicks, picks and drags take Qt's (origin top left),
// runAnnotatePicker the GL window's (origin bottom left).
class qelLineWidgetList : public qelList<qelLineWidget>, public qelPickerHandler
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
    // The end-point lists' pickers with the list's flag; on only while the
    // list is enabled and holds lines.
    void setEndPointsPickerEnabled();
    void setEndPointsPickerDisabled();
    bool isEndPointsPickerEnabled() const { return m_endPointPicker; }
    void setDragType(DragType t) { m_dragType = t; }
    DragType getDragType() const { return m_dragType; }

    // One surface point of the measurement under way; the second makes the
    // line, "-Line", and returns true.
    bool addOnClick(qelGLCamera* camera, int x, int y, float size);
    // Picks an end point, from the last line to the first.
    bool runEndPointsPicker(qelGLCamera* camera, int x, int y, int width, int height);
    bool runAnnotatePicker(int x, int y);
    // Moves the first picked label by the mouse move; true when one moved.
    bool dragAnnotate(int x, int y, int lastX, int lastY);
    // Moves the picked end points, else the picked line by the drag type;
    // false when a label was dragged instead.
    bool dragPoints(int x, int y, int lastX, int lastY);
    void setPickedFlag(bool on);
    // With the end-point picker on: deletes every line that is picked or
    // has a picked end point.
    void deletePicked();

    void setPoint1(const Vector3<float>& p);
    void setPoint2(const Vector3<float>& p);
    void setPoint1Radius(float r);
    void setPoint2Radius(float r);
    void setArrow1Enabled(bool on);
    void setArrow2Enabled(bool on);
    void setColor(const Color4<float>& c);
    void setAlpha(float a);
    void setEndPoint1Color(const Color4<float>& c);
    void setEndPoint2Color(const Color4<float>& c);
    void setLineType(qelLineWidget::RenderType t);
    void setEndPoint1Type(qelPointWidget::PointType t);
    void setEndPoint2Type(qelPointWidget::PointType t);
    // The solid size of a sphere end point, the vertex size of a GL point.
    void setEndPoint1Size(float s);
    void setEndPoint2Size(float s);
    void setAxesEnabled();
    void setAxesDisabled();
    void setAxesLength(float length);
    // The labels of the three axes of each line's axes widget.
    void setAxesLabelsEnabled();
    void setAxesLabelsDisabled();
    // Every dimension line rebuilt over its line, its spheres sized from the
    // line's solid radius (the first and the last twice that).
    void setQuotedLinePointsRange(int start, int end, float gap);

    // Every line, then every enabled line's label over them.
    void render();

protected:
    void renderForPicker() override;
    void onPicking() override;

private:
    void setAxesLabels(bool on);
    bool hasValidHit() const { return getTotalPickedObjects() > 0 && getPickedObjectId() >= 0; }

    bool m_endPointPicker = false;
    bool m_addOnClick = false;
    bool m_enabled = true;
    unsigned int m_nextLineId = 0;
    int m_clickCount = 0;
    DragType m_dragType = DragXY;
    Vector3<float> m_pendingPoints[2];
};

}  // namespace QVD
