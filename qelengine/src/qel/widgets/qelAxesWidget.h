#pragma once
// A coordinate frame: X, Y and Z arrows (line widgets) from a common origin
// marked by a gold sphere, drawn in the scene or in window pixels.
#include <memory>
#include <string>

#include "qel/math/Matrix4x4.h"
#include "qel/math/Vector3.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "qel/widgets/qelPointWidget.h"

namespace QVD {

class qelAxesWidget
{
public:
    enum RenderMode : int
    {
        Mode2D = 0,
        Mode3D = 1
    };

    explicit qelAxesWidget(unsigned int id = 0, const std::string& label = "");
    qelAxesWidget(const qelAxesWidget&) = delete;
    // Takes over what getClone copies; the lines and origin stay this widget's own.
    qelAxesWidget& operator=(const qelAxesWidget& other);
    virtual ~qelAxesWidget();

    // A new widget with the switches, placement, each line's type, radii and
    // material and the origin's material, size and switch; the caller owns it.
    qelAxesWidget* getClone() const;
    void copyFrom(const qelAxesWidget& other);

    // The three arrows and the origin, in the scene at the position (3D) or
    // in window pixels from the lower-left corner (2D), turned by the matrix
    // (whose own translation is replaced by the position). Nothing while
    // disabled, for a length of 0 or less, or another render mode.
    virtual void render();

    qelLineWidget* getLineX() const { return m_lines ? m_lines->get(0) : nullptr; }
    qelLineWidget* getLineY() const { return m_lines ? m_lines->get(1) : nullptr; }
    qelLineWidget* getLineZ() const { return m_lines ? m_lines->get(2) : nullptr; }
    qelLineWidgetList* getLines() const { return m_lines.get(); }
    qelPointWidget* getOriginPoint() const { return m_origin.get(); }

    void setPosition(const Vector3<float>& p) { m_position = p; }
    const Vector3<float>& getPosition() const { return m_position; }
    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    void setEnabled() { m_enabled = true; }
    void setEnabled(bool on) { m_enabled = on; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void setLength(float l) { m_length = l; }
    float getLength() const { return m_length; }
    void setMatrix(const Matrix4x4<float>& m) { m_matrix = m; }
    const Matrix4x4<float>& getMatrix() const { return m_matrix; }
    void setRenderMode(RenderMode m) { m_renderMode = m; }
    void setRenderMode(int m) { m_renderMode = static_cast<RenderMode>(m); }
    RenderMode getRenderMode() const { return m_renderMode; }

private:
    virtual void render3D();
    virtual void render2D();
    void renderParts();

    std::unique_ptr<qelLineWidgetList> m_lines;
    std::unique_ptr<qelPointWidget> m_origin;
    Vector3<float> m_position{0.0f, 0.0f, 0.0f};
    unsigned int m_id;
    std::string m_label;
    bool m_enabled = true;
    float m_length = 1.0f;
    Matrix4x4<float> m_matrix;
    RenderMode m_renderMode = Mode3D;
};

}  // namespace QVD
