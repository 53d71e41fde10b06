/*
 * Holds fog settings and exchanges them with GL's fixed-function fog state. render applies the
 * object and switches fog on or off, while the static set and get copy the parameters one way or
 * the other without touching that switch.
 */
#include "qel/render/qelFog.h"

#include <GL/glew.h>

namespace QVD {

qelFog::qelFog() = default;

qelFog::qelFog(const Color4<float>& color) : m_color(color) {}

qelFog::qelFog(FogMode mode, const Color4<float>& color) : m_mode(mode), m_color(color) {}

qelFog::qelFog(FogMode mode, float density, const Color4<float>& color)
    : m_mode(mode), m_density(density), m_color(color)
{}

qelFog::qelFog(FogMode mode, float start, float end, const Color4<float>& color)
    : m_mode(mode), m_start(start), m_end(end), m_color(color)
{}

qelFog::qelFog(FogMode mode, float density, float start, float end, const Color4<float>& color)
    : m_mode(mode), m_density(density), m_start(start), m_end(end), m_color(color)
{}

void qelFog::render() const
{
    if (!m_enabled) {
        // Parameters already in GL stay as they were; only the switch changes.
        glDisable(GL_FOG);
        return;
    }
    set(*this);
    glEnable(GL_FOG);
}

void qelFog::set(const qelFog& fog)
{
    // Each mode sends just the values its formula uses, density for the exponential ones and the
    // start and end distances for the linear one. The others keep their earlier values in GL.
    switch (fog.m_mode) {
    case Exponential:
        glFogi(GL_FOG_MODE, GL_EXP);
        glFogf(GL_FOG_DENSITY, fog.m_density);
        break;
    case ExponentialSquared:
        glFogi(GL_FOG_MODE, GL_EXP2);
        glFogf(GL_FOG_DENSITY, fog.m_density);
        break;
    case Linear:
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, fog.m_start);
        glFogf(GL_FOG_END, fog.m_end);
        break;
    }
    glFogfv(GL_FOG_COLOR, fog.m_color.ptr());
}

void qelFog::get(qelFog& fog)
{
    GLint mode = 0;
    glGetIntegerv(GL_FOG_MODE, &mode);
    // A mode that matches none of the three leaves fog.m_mode unchanged.
    if (mode == GL_EXP)
        fog.m_mode = Exponential;
    else if (mode == GL_EXP2)
        fog.m_mode = ExponentialSquared;
    else if (mode == GL_LINEAR)
        fog.m_mode = Linear;
    glGetFloatv(GL_FOG_DENSITY, &fog.m_density);
    glGetFloatv(GL_FOG_START, &fog.m_start);
    glGetFloatv(GL_FOG_END, &fog.m_end);
    glGetFloatv(GL_FOG_COLOR, fog.m_color.ptr());
}

qelFog qelFog::get()
{
    // Its enabled flag is the default one, since the GL_FOG switch is not read.
    qelFog fog;
    get(fog);
    return fog;
}

}  // namespace QVD
