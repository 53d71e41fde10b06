#pragma once
// A translucent frame along the window edge, drawn as nested line loops
// (widths w, w - 2, ...) whose colours add up towards the edge.
#include <string>

namespace QVD {

class qelWinBorderWidget
{
public:
    explicit qelWinBorderWidget(unsigned int id = 0, const std::string& label = "");

    void setEnabled() { m_enabled = true; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void setColor(float r, float g, float b, float a);
    void setColor(const float* rgba) { setColor(rgba[0], rgba[1], rgba[2], rgba[3]); }
    float* getColor() { return m_colour; }
    void setAlpha(float a) { m_colour[3] = a; }
    float getAlpha() const { return m_colour[3]; }
    void setLineWidth(float w) { m_lineWidth = w; }
    float getLineWidth() const { return m_lineWidth; }
    void setId(unsigned int id) { m_id = id; }
    unsigned int getId() const { return m_id; }
    void setLabel(const std::string& label) { m_label = label; }
    const std::string& getLabel() const { return m_label; }

    // Nothing while disabled or for a width of 0 or less; a width beyond
    // GL's widest line starts at the widest line.
    void render();

private:
    unsigned int m_id;
    std::string m_label;
    bool m_enabled = false;
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 0.3f};
    float m_lineWidth = 6.0f;
};

}  // namespace QVD
