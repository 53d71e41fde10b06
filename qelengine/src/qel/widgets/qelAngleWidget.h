#pragma once
// The angle at a vertex between two legs: three points, two line widgets as
// legs (each with its length label and end points) and a label at the vertex
// showing the angle in degrees.
#include <memory>
#include <string>

#include "qel/math/Vector3.h"
#include "qel/widgets/qelAnnotateWidget.h"
#include "qel/widgets/qelLineWidgetList.h"

namespace QVD {

class qelAngleWidget
{
public:
    qelAngleWidget(unsigned int id, const std::string& label);
    qelAngleWidget(const qelAngleWidget&) = delete;
    qelAngleWidget& operator=(const qelAngleWidget&) = delete;

    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled() { m_enabled = true; }
    void setEnabled(bool on) { m_enabled = on; }
    void setDisabled() { m_enabled = false; }
    bool getPicked() const { return m_picked; }
    void setPicked(bool on) { m_picked = on; }
    // Point 2 is the vertex.
    const Vector3<float>& getPoint1() const { return m_point1; }
    void setPoint1(const Vector3<float>& p) { m_point1 = p; }
    const Vector3<float>& getPoint2() const { return m_point2; }
    void setPoint2(const Vector3<float>& p) { m_point2 = p; }
    const Vector3<float>& getPoint3() const { return m_point3; }
    void setPoint3(const Vector3<float>& p) { m_point3 = p; }
    qelLineWidgetList* getLines() const { return m_legs.get(); }
    qelLineWidget* getLine1() const { return m_legs->get(0); }
    qelLineWidget* getLine2() const { return m_legs->get(1); }
    const std::string& getAnnotationFormat() const { return m_labelFormat; }
    // The label's printf format, filled with the angle in degrees: at most one
    // floating conversion; another format is not taken.
    void setAnnotationFormat(const std::string& f);
    qelAnnotateWidget& getAnnotateWidget() { return m_annotate; }
    const qelAnnotateWidget& getAnnotateWidget() const { return m_annotate; }
    void setAnnotateWidget(const qelAnnotateWidget& a) { m_annotate = a; }

    // Degrees between the legs at the vertex; 90 when a leg has no length.
    float getAngle() const;
    // Nothing while disabled: the legs on the three points, then the label at
    // the vertex.
    void render();

private:
    unsigned int m_id;
    std::string m_label;
    bool m_enabled = true;
    bool m_picked = false;
    Vector3<float> m_point1{0.0f, 0.0f, 0.0f};
    Vector3<float> m_point2{0.0f, 0.0f, 0.0f};
    Vector3<float> m_point3{0.0f, 0.0f, 0.0f};
    std::unique_ptr<qelLineWidgetList> m_legs;
    qelAnnotateWidget m_annotate;
    // UTF-8 degree sign: FTGL draws it as it draws Latin-1 0xB0, and Qt's
    // trees read it right.
    std::string m_labelFormat = " %.3f\xC2\xB0";
};

}  // namespace QVD
