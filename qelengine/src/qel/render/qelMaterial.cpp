/*
 * Holds the front and back surface colours of a fixed-function OpenGL material and hands them to
 * GL in render(). Presets, defaults and the colour setters write only to the fields, so nothing
 * changes on screen until render() is called; updateGLMaterialStates() fills the fields from GL
 * instead. A preset fills one face, the defaults fill both, and plain colour setters act on the
 * front unless their name says Back. Per-vertex colouring is a GL switch of its own, which
 * render() does not touch.
 */
#include "qel/render/qelMaterial.h"

#include <GL/glew.h>

#include <algorithm>

namespace QVD {
namespace {

// One row per preset: ambient rgba, diffuse rgba, specular rgba, shininess.
// Row 7 (the defaults) is never read: setType sends 7 to setDefault.
constexpr float kPresets[30][13] = {
    {0.25f, 0.25f, 0.25f, 1.f, 0.4f, 0.4f, 0.4f, 1.f, 0.5774597f, 0.5774597f, 0.5774597f, 1.f, 25.800003f},
    {0.f, 0.f, 0.f, 1.f, 0.01f, 0.01f, 0.01f, 1.f, 0.5f, 0.5f, 0.5f, 1.f, 32.f},
    {0.02f, 0.02f, 0.02f, 1.f, 0.01f, 0.01f, 0.01f, 1.f, 0.4f, 0.4f, 0.4f, 1.f, 10.f},
    {0.329412f, 0.223529f, 0.027451f, 1.f, 0.780392f, 0.568627f, 0.113725f, 1.f, 0.992157f, 0.941176f,
     0.807843f, 1.f, 27.8974f},
    {0.2125f, 0.1275f, 0.054f, 1.f, 0.714f, 0.4284f, 0.18144f, 1.f, 0.393548f, 0.271906f, 0.166721f, 1.f,
     25.6f},
    {0.25f, 0.25f, 0.25f, 1.f, 0.4f, 0.4f, 0.4f, 1.f, 0.774597f, 0.774597f, 0.774597f, 1.f, 76.8f},
    {0.19125f, 0.0735f, 0.0225f, 1.f, 0.7038f, 0.27048f, 0.0828f, 1.f, 0.256777f, 0.137622f, 0.086014f, 1.f,
     12.8f},
    {},
    {0.0215f, 0.1745f, 0.0215f, 1.f, 0.07568f, 0.61424f, 0.07568f, 1.f, 0.633f, 0.727811f, 0.633f, 1.f,
     76.8f},
    {0.24725f, 0.1995f, 0.0745f, 1.f, 0.75164f, 0.60648f, 0.22648f, 1.f, 0.628281f, 0.555802f, 0.366065f, 1.f,
     51.2f},
    {0.135f, 0.2225f, 0.1575f, 1.f, 0.54f, 0.89f, 0.63f, 1.f, 0.316228f, 0.316228f, 0.316228f, 1.f, 12.8f},
    {0.f, 0.f, 0.f, 1.f, 0.18f, 0.18f, 0.18f, 1.f, 0.45f, 0.45f, 0.45f, 1.f, 60.f},
    {0.f, 0.f, 0.f, 1.f, 0.2f, 0.2f, 0.2f, 1.f, 0.62f, 0.62f, 0.62f, 1.f, 60.75f},
    {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f},
    {0.05375f, 0.05f, 0.06625f, 1.f, 0.18275f, 0.17f, 0.22525f, 1.f, 0.332741f, 0.328634f, 0.346435f, 1.f,
     38.4f},
    {0.25f, 0.20725f, 0.20725f, 1.f, 1.f, 0.829f, 0.829f, 1.f, 0.296648f, 0.296648f, 0.296648f, 1.f, 11.264f},
    {0.105882f, 0.058824f, 0.113725f, 1.f, 0.427451f, 0.470588f, 0.541176f, 1.f, 0.333333f, 0.333333f,
     0.521569f, 1.f, 9.84615f},
    {0.1167f, 0.1167f, 0.1167f, 1.f, 0.05f, 0.05f, 0.05f, 1.f, 0.0305f, 0.0305f, 0.0305f, 1.f, 60.98f},
    {0.25f, 0.148f, 0.06475f, 1.f, 0.4f, 0.2368f, 0.1036f, 1.f, 0.774597f, 0.458561f, 0.200621f, 1.f, 76.8f},
    {0.2295f, 0.08825f, 0.0275f, 1.f, 0.5508f, 0.2118f, 0.066f, 1.f, 0.580594f, 0.223257f, 0.06957f, 1.f,
     51.2f},
    {0.24725f, 0.2245f, 0.0645f, 1.f, 0.34615f, 0.3143f, 0.0903f, 1.f, 0.797357f, 0.723991f, 0.208006f, 1.f,
     83.2f},
    {0.23125f, 0.23125f, 0.23125f, 1.f, 0.2775f, 0.2775f, 0.2775f, 1.f, 0.773911f, 0.773911f, 0.773911f, 1.f,
     89.6f},
    {0.1f, 0.1f, 0.1f, 1.f, 0.99f, 0.99f, 0.99f, 1.f, 0.232156f, 0.232156f, 0.232156f, 1.f, 70.f},
    {0.1745f, 0.01175f, 0.01175f, 1.f, 0.61424f, 0.04136f, 0.04136f, 1.f, 0.727811f, 0.626959f, 0.626959f,
     1.f, 76.8f},
    {0.f, 0.f, 0.f, 1.f, 0.066f, 0.066f, 0.066f, 1.f, 0.44f, 0.44f, 0.44f, 1.f, 60.f},
    {0.f, 0.f, 0.f, 1.f, 0.088f, 0.088f, 0.088f, 1.f, 1.f, 1.f, 1.f, 1.f, 100.f},
    {0.19225f, 0.19225f, 0.19225f, 1.f, 0.50754f, 0.50754f, 0.50754f, 1.f, 0.508273f, 0.508273f, 0.508273f,
     1.f, 51.2f},
    {0.002f, 0.002f, 0.002f, 1.f, 0.27f, 0.27f, 0.27f, 1.f, 0.98f, 0.98f, 0.98f, 1.f, 60.68f},
    {0.75f, 0.6f, 0.465f, 1.f, 0.19f, 0.152f, 0.1178f, 1.f, 0.0784f, 0.08f, 0.048f, 1.f, 60.78f},
    {0.1f, 0.18725f, 0.1745f, 1.f, 0.396f, 0.74151f, 0.69102f, 1.f, 0.297254f, 0.30829f, 0.306678f, 1.f,
     12.8f},
};

// Leaves dst[3] alone, so the three-component setters built on it keep the alpha already stored.
void set3(float* dst, float r, float g, float b)
{
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
}

void set4(float* dst, float r, float g, float b, float a)
{
    set3(dst, r, g, b);
    dst[3] = a;
}

void copy4(float* dst, const float* src)
{
    std::copy(src, src + 4, dst);
}

}  // namespace

// The colours, shininess and emission of both faces come from setDefault(), which matches the
// Default type recorded here.
qelMaterial::qelMaterial(unsigned int id, const std::string& label)
    : m_id(id), m_label(label), m_perVertexColor(false), m_type(Default)
{
    setDefault();
}

// Goes through the assignment operator, unlike getClone(), which copies field by field.
void qelMaterial::copyFrom(const qelMaterial& other)
{
    *this = other;
}

qelMaterial qelMaterial::getClone() const
{
    qelMaterial clone(m_id, m_label);
    copy4(clone.m_frontDiffuse, m_frontDiffuse);
    copy4(clone.m_backDiffuse, m_backDiffuse);
    copy4(clone.m_frontAmbient, m_frontAmbient);
    copy4(clone.m_backAmbient, m_backAmbient);
    copy4(clone.m_frontSpecular, m_frontSpecular);
    copy4(clone.m_backSpecular, m_backSpecular);
    copy4(clone.m_frontEmission, m_frontEmission);
    copy4(clone.m_backEmission, m_backEmission);
    clone.m_frontShininess = m_frontShininess;
    clone.m_backShininess = m_backShininess;
    clone.m_perVertexColor = m_perVertexColor;
    clone.setType(m_type, true);
    return clone;
}

// Allocates with new and keeps no pointer to the result, so the caller has to delete it.
qelMaterial* qelMaterial::getShallowCopy() const
{
    auto* copy = new qelMaterial(m_id, m_label);
    *copy = *this;
    return copy;
}

// The faces are sent separately because their values may differ. GL uses the back set only while
// two-sided lighting is on, see qelLight::setTwoSided(). GL accepts a shininess from 0 to 128.
void qelMaterial::render()
{
    glMaterialfv(GL_FRONT, GL_AMBIENT, m_frontAmbient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, m_frontDiffuse);
    glMaterialfv(GL_FRONT, GL_EMISSION, m_frontEmission);
    glMaterialfv(GL_FRONT, GL_SPECULAR, m_frontSpecular);
    glMaterialf(GL_FRONT, GL_SHININESS, m_frontShininess);
    glMaterialfv(GL_BACK, GL_AMBIENT, m_backAmbient);
    glMaterialfv(GL_BACK, GL_DIFFUSE, m_backDiffuse);
    glMaterialfv(GL_BACK, GL_EMISSION, m_backEmission);
    glMaterialfv(GL_BACK, GL_SPECULAR, m_backSpecular);
    glMaterialf(GL_BACK, GL_SHININESS, m_backShininess);
}

// Applies the m_perVertexColor flag rather than switching on unconditionally: with the flag false,
// this call disables GL_COLOR_MATERIAL. While it is enabled, the current vertex colour replaces
// the material colours selected by glColorMaterial, by GL's default ambient and diffuse of both
// faces.
void qelMaterial::setPerVertexColorEnable()
{
    if (m_perVertexColor)
        glEnable(GL_COLOR_MATERIAL);
    else
        glDisable(GL_COLOR_MATERIAL);
}

// Switches GL only; the flag stays, so a later setPerVertexColorEnable() can turn colouring on
// again.
void qelMaterial::setPerVertexColorDisable()
{
    glDisable(GL_COLOR_MATERIAL);
}

// Writes to GL and leaves this object's fields alone, so the next render() brings the material's
// own values back. The colours are GL's initial ones; the shininess is not, as GL starts at 0.
void qelMaterial::reset()
{
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.f};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.f};
    const float emission[4] = {0.f, 0.f, 0.f, 1.f};
    const float specular[4] = {0.f, 0.f, 0.f, 1.f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100.f);
}

// Overwrites all ten colour and shininess fields but neither the type nor the per-vertex flag. The
// faces are queried one by one because glGetMaterialfv does not accept GL_FRONT_AND_BACK.
void qelMaterial::updateGLMaterialStates()
{
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, m_frontAmbient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, m_frontDiffuse);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, m_frontEmission);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, m_frontSpecular);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &m_frontShininess);
    glGetMaterialfv(GL_BACK, GL_AMBIENT, m_backAmbient);
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, m_backDiffuse);
    glGetMaterialfv(GL_BACK, GL_EMISSION, m_backEmission);
    glGetMaterialfv(GL_BACK, GL_SPECULAR, m_backSpecular);
    glGetMaterialfv(GL_BACK, GL_SHININESS, &m_backShininess);
}

// Reads into a new material, so this object's fields are not changed. The result still carries the
// Default type, whatever colours GL returned.
qelMaterial qelMaterial::getGLMaterialStates()
{
    qelMaterial material;
    material.updateGLMaterialStates();
    return material;
}

// The enumerator's value is the row number in kPresets, so enum and table must keep the same
// order. The type is recorded before the range test, and a value outside the table gets the
// default colours.
void qelMaterial::setType(MaterialType type, bool front)
{
    m_type = type;
    // The defaults fill both faces, so `front` has no effect on this branch.
    if (type < Aluminium || type > Turquoise || type == Default)
        setDefault();
    else
        setMaterialArray(kPresets[type], front);
}

// Indexes the table with no range test and leaves m_type as it was, unlike setType(). Pass only a
// type that has a filled row, which rules out Default.
void qelMaterial::setPreset(MaterialType type, bool front)
{
    setMaterialArray(kPresets[type], front);
}

// Like the other named setters down to setTurquoise(), this loads one table row into the front
// face when `front` is true and into the back face otherwise. The other face keeps its values, so
// covering both takes two calls.
void qelMaterial::setAluminium(bool front)
{
    setPreset(Aluminium, front);
}
void qelMaterial::setBlackPlastic(bool front)
{
    setPreset(BlackPlastic, front);
}
void qelMaterial::setBlackRubber(bool front)
{
    setPreset(BlackRubber, front);
}
void qelMaterial::setBrass(bool front)
{
    setPreset(Brass, front);
}
void qelMaterial::setBronze(bool front)
{
    setPreset(Bronze, front);
}
void qelMaterial::setChrome(bool front)
{
    setPreset(Chrome, front);
}
void qelMaterial::setCopper(bool front)
{
    setPreset(Copper, front);
}
void qelMaterial::setEmerald(bool front)
{
    setPreset(Emerald, front);
}
void qelMaterial::setGold(bool front)
{
    setPreset(Gold, front);
}
void qelMaterial::setJade(bool front)
{
    setPreset(Jade, front);
}
void qelMaterial::setMetalized(bool front)
{
    setPreset(Metalized, front);
}
void qelMaterial::setNeon(bool front)
{
    setPreset(Neon, front);
}
void qelMaterial::setNoNe(bool front)
{
    setPreset(NoNe, front);
}
void qelMaterial::setObsidian(bool front)
{
    setPreset(Obsidian, front);
}
void qelMaterial::setPearl(bool front)
{
    setPreset(Pearl, front);
}
void qelMaterial::setPewter(bool front)
{
    setPreset(Pewter, front);
}
void qelMaterial::setPlaster(bool front)
{
    setPreset(Plaster, front);
}
void qelMaterial::setPolishedBronze(bool front)
{
    setPreset(PolishedBronze, front);
}
void qelMaterial::setPolishedCopper(bool front)
{
    setPreset(PolishedCopper, front);
}
void qelMaterial::setPolishedGold(bool front)
{
    setPreset(PolishedGold, front);
}
void qelMaterial::setPolishedSilver(bool front)
{
    setPreset(PolishedSilver, front);
}
void qelMaterial::setOrlix(bool front)
{
    setPreset(Orlix, front);
}
void qelMaterial::setRuby(bool front)
{
    setPreset(Ruby, front);
}
void qelMaterial::setSatin(bool front)
{
    setPreset(Satin, front);
}
void qelMaterial::setShinyPlastic(bool front)
{
    setPreset(ShinyPlastic, front);
}
void qelMaterial::setSilver(bool front)
{
    setPreset(Silver, front);
}
void qelMaterial::setSteel(bool front)
{
    setPreset(Steel, front);
}
void qelMaterial::setStone(bool front)
{
    setPreset(Stone, front);
}
void qelMaterial::setTurquoise(bool front)
{
    setPreset(Turquoise, front);
}

// Resets emission as well, which presets do not, and makes the back face darker than the front:
// diffuse 0.2 against 0.6. m_type is not changed here; setType() records it.
void qelMaterial::setDefault()
{
    set4(m_frontDiffuse, 0.6f, 0.6f, 0.6f, 1.f);
    set4(m_backDiffuse, 0.2f, 0.2f, 0.2f, 1.f);
    set4(m_frontAmbient, 0.05f, 0.05f, 0.05f, 1.f);
    set4(m_backAmbient, 0.f, 0.f, 0.f, 1.f);
    set4(m_frontSpecular, 0.2f, 0.2f, 0.2f, 1.f);
    set4(m_backSpecular, 0.f, 0.f, 0.f, 1.f);
    m_frontShininess = 100.f;
    m_backShininess = 100.f;
    set4(m_frontEmission, 0.f, 0.f, 0.f, 1.f);
    set4(m_backEmission, 0.f, 0.f, 0.f, 1.f);
}

// A row is split as 0 to 3 ambient, 4 to 7 diffuse, 8 to 11 specular, 12 shininess. The first row
// thus gives ambient 0.25, diffuse 0.4 and shininess 25.800003. Alpha is overwritten too, so
// setAlpha() has to come after a preset to last. Emission is not in the row and stays.
void qelMaterial::setMaterialArray(const float recipe[13], bool front)
{
    copy4(front ? m_frontAmbient : m_backAmbient, recipe);
    copy4(front ? m_frontDiffuse : m_backDiffuse, recipe + 4);
    copy4(front ? m_frontSpecular : m_backSpecular, recipe + 8);
    (front ? m_frontShininess : m_backShininess) = recipe[12];
}

// Sets the front diffuse colour and keeps its alpha: after setAlpha(0.5f), setColor(1, 0, 0)
// leaves (1, 0, 0, 0.5).
void qelMaterial::setColor(float r, float g, float b)
{
    set3(m_frontDiffuse, r, g, b);
}
void qelMaterial::setColor(float r, float g, float b, float a)
{
    set4(m_frontDiffuse, r, g, b, a);
}
// Reads three floats, whereas setDiffuseColor() with a pointer reads four, so the two can't be
// swapped for an rgb array.
void qelMaterial::setColor(const float* rgb)
{
    set3(m_frontDiffuse, rgb[0], rgb[1], rgb[2]);
}
// Also reads only three floats from the pointer; the alpha comes from the second argument.
void qelMaterial::setColor(const float* rgb, float alpha)
{
    set4(m_frontDiffuse, rgb[0], rgb[1], rgb[2], alpha);
}
void qelMaterial::setDiffuseColor(float r, float g, float b)
{
    set3(m_frontDiffuse, r, g, b);
}
void qelMaterial::setDiffuseColor(float r, float g, float b, float a)
{
    set4(m_frontDiffuse, r, g, b, a);
}
// The array must hold four floats, and its last one replaces the alpha. The same goes for the
// other pointer setters below.
void qelMaterial::setDiffuseColor(const float* rgba)
{
    copy4(m_frontDiffuse, rgba);
}

// Changes how the front reacts to ambient light only; the alpha of a lit surface comes from the
// diffuse colour.
void qelMaterial::setAmbientColor(float r, float g, float b)
{
    set3(m_frontAmbient, r, g, b);
}
void qelMaterial::setAmbientColor(float r, float g, float b, float a)
{
    set4(m_frontAmbient, r, g, b, a);
}
void qelMaterial::setAmbientColor(const float* rgba)
{
    copy4(m_frontAmbient, rgba);
}
void qelMaterial::setSpecularColor(float r, float g, float b)
{
    set3(m_frontSpecular, r, g, b);
}
void qelMaterial::setSpecularColor(float r, float g, float b, float a)
{
    set4(m_frontSpecular, r, g, b, a);
}
void qelMaterial::setSpecularColor(const float* rgba)
{
    copy4(m_frontSpecular, rgba);
}
// Emission is added to the lit colour whatever the lights do, so it shows even with every light
// off.
void qelMaterial::setEmissionColor(float r, float g, float b)
{
    set3(m_frontEmission, r, g, b);
}
void qelMaterial::setEmissionColor(float r, float g, float b, float a)
{
    set4(m_frontEmission, r, g, b, a);
}
void qelMaterial::setEmissionColor(const float* rgba)
{
    copy4(m_frontEmission, rgba);
}

// The back setters mirror the front ones: three components keep the stored alpha, four replace it.
// What they set is seen only under two-sided lighting.
void qelMaterial::setBackAmbientColor(float r, float g, float b)
{
    set3(m_backAmbient, r, g, b);
}
void qelMaterial::setBackAmbientColor(float r, float g, float b, float a)
{
    set4(m_backAmbient, r, g, b, a);
}
void qelMaterial::setBackAmbientColor(const float* rgba)
{
    copy4(m_backAmbient, rgba);
}
void qelMaterial::setBackDiffuseColor(float r, float g, float b)
{
    set3(m_backDiffuse, r, g, b);
}
void qelMaterial::setBackDiffuseColor(float r, float g, float b, float a)
{
    set4(m_backDiffuse, r, g, b, a);
}
void qelMaterial::setBackDiffuseColor(const float* rgba)
{
    copy4(m_backDiffuse, rgba);
}
// Back shininess is not affected; it changes with a preset, the defaults or a read-back from GL.
void qelMaterial::setBackSpecularColor(float r, float g, float b)
{
    set3(m_backSpecular, r, g, b);
}
void qelMaterial::setBackSpecularColor(float r, float g, float b, float a)
{
    set4(m_backSpecular, r, g, b, a);
}
void qelMaterial::setBackSpecularColor(const float* rgba)
{
    copy4(m_backSpecular, rgba);
}
void qelMaterial::setBackEmissionColor(float r, float g, float b)
{
    set3(m_backEmission, r, g, b);
}
void qelMaterial::setBackEmissionColor(float r, float g, float b, float a)
{
    set4(m_backEmission, r, g, b, a);
}
void qelMaterial::setBackEmissionColor(const float* rgba)
{
    copy4(m_backEmission, rgba);
}

// Only the diffuse alpha is set, because GL takes a lit vertex's alpha from the diffuse material.
// Both faces get the same value, and blending has to be enabled elsewhere for it to show.
void qelMaterial::setAlpha(float alpha)
{
    m_frontDiffuse[3] = alpha;
    m_backDiffuse[3] = alpha;
}

void qelMaterial::setContrast(float factor)
{
    for (int i = 0; i < 3; ++i)
        m_frontDiffuse[i] *= factor;
}

void qelMaterial::setLabel(const std::string& label)
{
    // Skips the copy when the caller passes a reference to this material's own label.
    if (&label != &m_label)
        m_label = label;
}

}  // namespace QVD
