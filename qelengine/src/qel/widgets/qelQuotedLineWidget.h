#pragma once
// A dimension line: small spheres laid between two points at regular
// graduations of a value range (the skeleton's line bones use it).
#include <string>

#include "qel/math/Vector3.h"
#include "qel/widgets/qelPointWidgetList.h"

namespace QVD {

class qelQuotedLineWidget
{
public:
    qelQuotedLineWidget(unsigned int id, const std::string& label);
    virtual ~qelQuotedLineWidget() = default;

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
    int getStartingValue() const { return m_start; }
    int getEndingValue() const { return m_end; }
    float getPointsGapValue() const { return m_gap; }
    qelPointWidgetList& getPoints() { return m_points; }
    const qelPointWidgetList& getPoints() const { return m_points; }
    qelPointWidget* getFirstPoint() const { return m_points.get(0); }
    qelPointWidget* getEndPoint() const;
    float getLength() const { return (m_point2 - m_point1).length(); }

    // At most this many spheres are made, whatever the ending value says.
    static constexpr int kMaxSpheres = 256;

    // Rebuilds the spheres: one per value unit up to end (at most kMaxSpheres).
    void execute(const Vector3<float>& p1, const Vector3<float>& p2, int start, int end, float gap);
    // Lays the spheres out and draws them, when enabled with two or more.
    void render();

private:
    // Places the spheres at the graduations.
    void update();

    qelPointWidgetList m_points;
    unsigned int m_id;
    std::string m_label;
    Vector3<float> m_point1{0.0f, 0.0f, 0.0f};
    Vector3<float> m_point2{0.0f, 0.0f, 0.0f};
    int m_start = 0;
    int m_end = 10;
    float m_gap = -1.0f;
    bool m_enabled = true;
};

}  // namespace QVD
