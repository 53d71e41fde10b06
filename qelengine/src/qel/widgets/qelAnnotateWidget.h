#pragma once
// A text label in window space: a box sized to its text, the text and an
// optional dashed leader line from its anchor. The label of measurements,
// meshes, bounding boxes and the gizmo, and the element of the notes list.
#include <string>

#include "qel/math/Vector3.h"
#include "qel/widgets/qelRectWidget.h"
#include "qel/widgets/qelTextWidget.h"
#include "qel/widgets/qelVertexLineWidget.h"

namespace QVD {

class qelAnnotateWidget
{
public:
    qelAnnotateWidget(unsigned int id, const std::string& label);
    qelAnnotateWidget(const qelAnnotateWidget&) = default;
    qelAnnotateWidget(qelAnnotateWidget&&) = default;
    qelAnnotateWidget& operator=(const qelAnnotateWidget&) = default;
    qelAnnotateWidget& operator=(qelAnnotateWidget&&) = default;
    ~qelAnnotateWidget() = default;

    // A copy anchored one translation further out; the caller owns it.
    qelAnnotateWidget* getClone() const;
    void copyFrom(const qelAnnotateWidget& other);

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
    void setPosition(const Vector3<float>& p) { m_position = p; }
    void setPosition(float x, float y, float z) { m_position = Vector3<float>(x, y, z); }
    // The anchor plus the translation.
    Vector3<float> getPosition() const { return m_position + m_translation; }
    const Vector3<float>& getTranslation() const { return m_translation; }
    void setTranslation(const Vector3<float>& t) { m_translation = t; }
    void setTranslation(float x, float y, float z) { m_translation = Vector3<float>(x, y, z); }
    float getMarkerLineLength() const { return m_markerLineLength; }
    void setMarkerLineLength(float l) { m_markerLineLength = l; }
    float getMarginX() const { return m_marginX; }
    void setMarginX(float m) { m_marginX = m; }
    float getMarginY() const { return m_marginY; }
    void setMarginY(float m) { m_marginY = m; }
    qelRectWidget& getRectWidget() { return m_box; }
    const qelRectWidget& getRectWidget() const { return m_box; }
    qelTextWidget& getTextWidget() { return m_text; }
    const qelTextWidget& getTextWidget() const { return m_text; }
    qelVertexLineWidget& getLineWidget() { return m_leaderLine; }
    const qelVertexLineWidget& getLineWidget() const { return m_leaderLine; }

    // The box sized to the text plus the margins, its lower-left corner at the
    // anchor plus the translation plus the marker line length on both axes,
    // the text inside it, and with a marker line length above 0 the leader
    // line from the anchor to that corner. Nothing while disabled.
    void render();
    // Whether the window point (origin lower left) lies strictly inside the
    // box as it was last drawn.
    bool isInsideBox(float x, float y) const;

private:
    unsigned int m_id;
    std::string m_label;
    bool m_enabled = true;
    bool m_picked = false;
    Vector3<float> m_position{0.0f, 0.0f, 0.0f};
    Vector3<float> m_translation{0.0f, 0.0f, 0.0f};
    float m_markerLineLength = 0.0f;
    float m_marginX = 8.0f;
    float m_marginY = 8.0f;
    qelRectWidget m_box;
    qelTextWidget m_text;
    qelVertexLineWidget m_leaderLine;
};

}  // namespace QVD
