#pragma once
// One marked 3D point: a small sphere or GL point in its material's colour,
// with a window-space label.
#include <string>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelAnnotateWidget.h"

namespace QVD {

class qelPointWidget
{
public:
    enum PointType : int
    {
        SolidSphere = 0,
        WireSphere = 1,
        VertexPoint = 2,
        RingedVertexPoint = 3
    };

    qelPointWidget(unsigned int id, const std::string& label);

    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled() { m_enabled = true; }
    void setEnabled(bool on) { m_enabled = on; }
    void setDisabled() { m_enabled = false; }
    bool isPicked() const { return m_picked; }
    void setPicked(bool on) { m_picked = on; }
    bool isAlwaysVisibleEnabled() const { return m_alwaysVisible; }
    void setAlwaysVisibleEnabled(bool on) { m_alwaysVisible = on; }
    const Vector3<float>& getPosition() const { return m_position; }
    void setPosition(const Vector3<float>& p) { m_position = p; }
    float getSolidPointSize() const { return m_solidPointSize; }
    void setSolidPointSize(float s) { m_solidPointSize = s; }
    float getVertexPointSize() const { return m_vertexPointSize; }
    void setVertexPointSize(float s) { m_vertexPointSize = s; }
    PointType getPointType() const { return m_pointType; }
    void setPointType(PointType t) { m_pointType = t; }
    int getPointResolution() const { return m_resolution; }
    void setPointResolution(int r) { m_resolution = r; }
    const std::string& getAnnotateFormat() const { return m_labelFormat; }
    // The label's printf format: an optional integer conversion (the id), then
    // up to four floating ones (x, y, z, distance from the origin). Another
    // format is not taken: it would read values that are not passed.
    void setAnnotateFormat(const std::string& f);
    void setVisibilitySorting(bool on) { m_labelInRender = on; }
    qelAnnotateWidget& getAnnotateWidget() { return m_annotate; }
    const qelAnnotateWidget& getAnnotateWidget() const { return m_annotate; }
    void setAnnotateWidget(const qelAnnotateWidget& a) { m_annotate = a; }
    qelMaterial& getMaterial() { return m_material; }
    const qelMaterial& getMaterial() const { return m_material; }
    void setMaterial(const qelMaterial& m) { m_material = m; }

    // The material's colour.
    void setColor(const Color4<float>& c) { m_material.setColor(c.r, c.g, c.b, c.a); }
    const float* getColor() const { return m_material.getColor(); }

    // Nothing while disabled. The marker by point type (none for an unknown
    // type), then the label text and its window position; the label itself
    // too while the label-in-render flag is set.
    void render();

private:
    void renderSolidSphere(bool wire);
    void renderVertexPoint(bool rings);

    qelAnnotateWidget m_annotate;
    qelMaterial m_material;
    unsigned int m_id;
    std::string m_label;
    Vector3<float> m_position{0.0f, 0.0f, 0.0f};
    PointType m_pointType = SolidSphere;
    std::string m_labelFormat = "Id:\t%d\nX: \t%.3f\nY: \t%.3f\nZ: \t%.3f\n3D:\t%.3f";
    float m_solidPointSize = 10.0f;
    float m_vertexPointSize = 6.0f;
    bool m_enabled = false;
    bool m_picked = false;
    bool m_alwaysVisible = false;
    int m_resolution = 2;
    bool m_labelInRender = true;
};

}  // namespace QVD
