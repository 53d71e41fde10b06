#pragma once
// A lattice of lines filling a box about the origin: the outlines of equally
// spaced slices along each axis, drawn as one line strip.
#include <vector>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"

namespace QVD {

class qel3DGridWidget
{
public:
    // Lattices of more points draw nothing.
    static constexpr long long kMaxPoints = 1 << 20;

    qel3DGridWidget() = default;

    // Nothing while disabled or past kMaxPoints.
    void render();
    // The strip's points in lattice steps (before the scaling by getSize).
    std::vector<Vector3<float>> buildPoints() const;

    qel3DGridWidget* getClone() const { return new qel3DGridWidget(*this); }
    void copyFrom(const qel3DGridWidget& other) { *this = other; }

    void setEnabled(bool on) { m_enabled = on; }
    void setEnabled() { m_enabled = true; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void setLineWidth(float w) { m_lineWidth = w; }
    float getLineWidth() const { return m_lineWidth; }
    void setResolutionX(int n) { m_resolutionX = n; }
    int getResolutionX() const { return m_resolutionX; }
    void setResolutionY(int n) { m_resolutionY = n; }
    int getResolutionY() const { return m_resolutionY; }
    void setResolutionZ(int n) { m_resolutionZ = n; }
    int getResolutionZ() const { return m_resolutionZ; }
    void setSize(float s) { m_size = s; }
    // The size plus the expansion: the length of one lattice step.
    float getSize() const { return m_size + m_expansion; }
    void expand(float e) { m_expansion = e; }
    void setColor(const Color4<float>& c) { m_colour = c; }
    const Color4<float>& getColor() const { return m_colour; }
    void setAlpha(float a) { m_colour.a = a; }
    float getAlpha() const { return m_colour.a; }

private:
    bool m_enabled = false;
    float m_lineWidth = 1.0f;
    int m_resolutionX = 70;
    int m_resolutionY = 70;
    int m_resolutionZ = 70;
    float m_size = 10.0f;
    float m_expansion = 0.0f;
    Color4<float> m_colour{0.7f, 0.7f, 0.7f, 1.0f};
};

}  // namespace QVD
