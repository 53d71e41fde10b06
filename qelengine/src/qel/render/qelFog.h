#pragma once
// Fixed-function fog parameters; the defaults equal OpenGL's own.
#include "qel/math/Color4.h"

namespace QVD {

class qelFog
{
public:
    // 0 GL_EXP, 1 GL_EXP2, 2 GL_LINEAR.
    enum FogMode : int
    {
        Exponential = 0,
        ExponentialSquared = 1,
        Linear = 2
    };

    qelFog();
    explicit qelFog(const Color4<float>& color);
    qelFog(FogMode mode, const Color4<float>& color);
    qelFog(FogMode mode, float density, const Color4<float>& color);
    qelFog(FogMode mode, float start, float end, const Color4<float>& color);
    qelFog(FogMode mode, float density, float start, float end, const Color4<float>& color);

    // Disabled: only GL_FOG is switched off. Enabled: mode, its parameters and
    // the colour are sent and GL_FOG is switched on.
    void render() const;
    // Sends mode, parameters and colour; leaves GL_FOG on or off as it is.
    static void set(const qelFog& fog);
    // Reads GL's fog parameters; the enabled flag is not touched.
    static void get(qelFog& fog);
    static qelFog get();

    void setEnabled() { m_enabled = true; }
    void setEnabled(bool on) { m_enabled = on; }
    void setDisabled() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }

    void setMode(FogMode mode) { m_mode = mode; }
    FogMode getMode() const { return m_mode; }
    void setDensity(float density) { m_density = density; }
    float getDensity() const { return m_density; }
    void setStart(float start) { m_start = start; }
    float getStart() const { return m_start; }
    void setEnd(float end) { m_end = end; }
    float getEnd() const { return m_end; }
    void setColor(const Color4<float>& color) { m_color = color; }
    const Color4<float>& getColor() const { return m_color; }

private:
    FogMode m_mode = Exponential;
    float m_density = 1.f;
    float m_start = 0.f;
    float m_end = 1.f;
    Color4<float> m_color{0.f, 0.f, 0.f, 0.f};
    bool m_enabled = false;
};

}  // namespace QVD
