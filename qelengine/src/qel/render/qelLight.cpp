/*
 * Keeps a light's settings in plain fields and copies them to fixed-function OpenGL on request.
 * The setters touch only the fields, so a change shows after the next render();
 * loadGLLightStates() goes the other way and overwrites fields from GL. Switching a light on is
 * separate from loading it, and the static methods set state shared by all lights. Everything that
 * calls GL needs a current context.
 */
#include "qel/render/qelLight.h"

#include <GL/glew.h>

#include <algorithm>

namespace QVD {
namespace {

void set3(float* dst, float a, float b, float c)
{
    dst[0] = a;
    dst[1] = b;
    dst[2] = c;
}

}  // namespace

qelLight::qelLight(unsigned int id, const std::string& label) : m_id(id), m_label(label) {}

// The argument is the GL light name, not an index, and m_id is not consulted; setEnabled() does
// use m_id, so the two must agree for the loaded light to be the one switched on.
void qelLight::render(int light)
{
    const GLenum l = static_cast<GLenum>(light);
    const float k = m_intensity;
    // Intensity has no GL counterpart, so it is multiplied into the three colours here and the
    // stored colours stay unscaled.
    const float ambient[4] = {k * m_ambient[0], k * m_ambient[1], k * m_ambient[2], 1.f};
    const float diffuse[4] = {k * m_diffuse[0], k * m_diffuse[1], k * m_diffuse[2], 1.f};
    const float specular[4] = {k * m_specular[0], k * m_specular[1], k * m_specular[2], 1.f};
    glLightfv(l, GL_AMBIENT, ambient);
    glLightfv(l, GL_DIFFUSE, diffuse);
    glLightfv(l, GL_SPECULAR, specular);

    // A w of 0 makes GL treat the vector as a direction. Position (0, 0, 1) with focal point (0,
    // 0, 0) gives (0, 0, 1, 0). Attenuation is not sent, as GL ignores it for directional lights.
    if (!m_positional) {
        // Direction towards the light.
        for (int i = 0; i < 3; ++i)
            m_glVector[i] = m_position[i] - m_focalPoint[i];
        m_glVector[3] = 0.f;
        // Clears a cone that an earlier positional render() may have left in this GL light.
        glLightf(l, GL_SPOT_EXPONENT, 0.f);
        glLightf(l, GL_SPOT_CUTOFF, 180.f);
        glLightfv(l, GL_POSITION, m_glVector);
        return;
    }

    std::copy(m_position, m_position + 3, m_glVector);
    m_glVector[3] = 1.f;
    glLightfv(l, GL_POSITION, m_glVector);
    glLightf(l, GL_CONSTANT_ATTENUATION, m_attenuation[0]);
    glLightf(l, GL_LINEAR_ATTENUATION, m_attenuation[1]);
    glLightf(l, GL_QUADRATIC_ATTENUATION, m_attenuation[2]);
    // Besides 180, GL accepts cut-offs from 0 to 90 degrees only.
    if (m_coneAngle < 180.f) {
        // The spot points from the light to the focal point, the reverse of the directional vector
        // above.
        for (int i = 0; i < 3; ++i)
            m_glVector[i] = m_focalPoint[i] - m_position[i];
        glLightfv(l, GL_SPOT_DIRECTION, m_glVector);
        glLightf(l, GL_SPOT_EXPONENT, m_exponent);
        glLightf(l, GL_SPOT_CUTOFF, m_coneAngle);
    } else {
        // At 180 GL applies no spot factor, so a leftover exponent or direction has no effect.
        glLighti(l, GL_SPOT_CUTOFF, 180);
    }
}

// Changes fields only. The position becomes (0, 0, 1), not the (0, -1, 0) a new light starts with.
void qelLight::reset()
{
    set3(m_ambient, 0.2f, 0.2f, 0.2f);
    set3(m_diffuse, 1.f, 1.f, 1.f);
    set3(m_specular, 1.f, 1.f, 1.f);
    set3(m_focalPoint, 0.f, 0.f, 0.f);
    set3(m_position, 0.f, 0.f, 1.f);
    m_intensity = 1.f;
    set3(m_glVector, 0.f, 0.f, 0.f);
    m_positional = false;
    m_exponent = 1.f;
    m_coneAngle = 180.f;
    set3(m_attenuation, 1.f, 0.f, 0.f);
}

void qelLight::setEnabled()
{
    glEnable(GL_LIGHT0 + m_id);
}

void qelLight::setDisabled()
{
    glDisable(GL_LIGHT0 + m_id);
}

bool qelLight::isEnabled() const
{
    return glIsEnabled(GL_LIGHT0 + m_id) == GL_TRUE;
}

void qelLight::loadGLLightStates()
{
    loadGLLightStates(GL_LIGHT0 + m_id, *this);
}

// Intensity and focal point keep their values, as GL stores neither. Position and spot direction
// come back in eye coordinates, as GL transformed them when they were set.
void qelLight::loadGLLightStates(unsigned int light, qelLight& target)
{
    float v[4] = {0.f, 0.f, 0.f, 0.f};
    glGetLightfv(light, GL_AMBIENT, v);
    std::copy(v, v + 3, target.m_ambient);
    glGetLightfv(light, GL_DIFFUSE, v);
    std::copy(v, v + 3, target.m_diffuse);
    glGetLightfv(light, GL_SPECULAR, v);
    std::copy(v, v + 3, target.m_specular);
    glGetLightfv(light, GL_POSITION, v);
    std::copy(v, v + 3, target.m_position);
    // The spot direction has three components: v[3] still holds the position's w.
    glGetLightfv(light, GL_SPOT_DIRECTION, v);
    std::copy(v, v + 3, target.m_glVector);
    // Any w other than exactly 0 or 1 leaves the flag as it was.
    if (v[3] == 0.f)
        target.m_positional = false;
    else if (v[3] == 1.f)
        target.m_positional = true;
    glGetLightfv(light, GL_SPOT_CUTOFF, &target.m_coneAngle);
    glGetLightfv(light, GL_SPOT_EXPONENT, &target.m_exponent);
    glGetLightfv(light, GL_CONSTANT_ATTENUATION, &target.m_attenuation[0]);
    glGetLightfv(light, GL_LINEAR_ATTENUATION, &target.m_attenuation[1]);
    glGetLightfv(light, GL_QUADRATIC_ATTENUATION, &target.m_attenuation[2]);
}

void qelLight::setLocalViewer(bool on)
{
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, on ? 1 : 0);
}

// When on, back faces are lit with reversed normals and the back material, which qelMaterial sets
// separately.
void qelLight::setTwoSided(bool on)
{
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, on ? 1 : 0);
}

void qelLight::setGlobalAmbient(const float rgba[4])
{
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, rgba);
}

void qelLight::setLightingEnabled(bool on)
{
    if (on)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
}

bool qelLight::isLightingEnabled()
{
    return glIsEnabled(GL_LIGHTING) == GL_TRUE;
}

void qelLight::setAmbientColor(float r, float g, float b)
{
    set3(m_ambient, r, g, b);
}
void qelLight::setAmbientColor(const float* rgb)
{
    std::copy(rgb, rgb + 3, m_ambient);
}
void qelLight::setDiffuseColor(float r, float g, float b)
{
    set3(m_diffuse, r, g, b);
}
void qelLight::setDiffuseColor(const float* rgb)
{
    std::copy(rgb, rgb + 3, m_diffuse);
}
void qelLight::getDiffuseColor(float* rgb) const
{
    std::copy(m_diffuse, m_diffuse + 3, rgb);
}
void qelLight::setSpecularColor(float r, float g, float b)
{
    set3(m_specular, r, g, b);
}
void qelLight::setSpecularColor(const float* rgb)
{
    std::copy(rgb, rgb + 3, m_specular);
}

// The ambient colour is left as it is.
void qelLight::setColor(float r, float g, float b)
{
    setDiffuseColor(r, g, b);
    setSpecularColor(r, g, b);
}

void qelLight::setColor(const float* rgb)
{
    setDiffuseColor(rgb);
    setSpecularColor(rgb);
}

void qelLight::setFocalPoint(float x, float y, float z)
{
    set3(m_focalPoint, x, y, z);
}
void qelLight::setPosition(float x, float y, float z)
{
    set3(m_position, x, y, z);
}

void qelLight::setAttenuation(float constant, float linear, float quadratic)
{
    set3(m_attenuation, constant, linear, quadratic);
}

}  // namespace QVD
