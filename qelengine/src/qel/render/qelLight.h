#pragma once
// One fixed-function OpenGL light: colours, intensity, position, focal point,
// spot cone and attenuation, loaded into a GL light by render().
#include <string>

namespace QVD {

class qelLight
{
public:
    qelLight(unsigned int id = 0, const std::string& label = "");

    // Loads the light into the GL light name given (GL_LIGHT0 + i); positions
    // are taken in the coordinates of the current modelview matrix. Does not
    // switch the GL light on or off.
    void render(int light);
    // Back to the reset values; id and label stay.
    void reset();

    // Switch GL_LIGHT0 + id on or off, and ask GL for it.
    void setEnabled();
    void setDisabled();
    bool isEnabled() const;

    // Reads GL light GL_LIGHT0 + id back into the fields.
    void loadGLLightStates();
    static void loadGLLightStates(unsigned int light, qelLight& target);

    static void setLocalViewer(bool on);
    static void setTwoSided(bool on);
    static void setGlobalAmbient(const float rgba[4]);
    static void setLightingEnabled(bool on);
    static bool isLightingEnabled();

    void setId(unsigned int id) { m_id = id; }
    int getId() const { return static_cast<int>(m_id); }
    void setLabel(const std::string& label) { m_label = label; }
    const std::string& getLabel() const { return m_label; }

    void setAmbientColor(float r, float g, float b);
    void setAmbientColor(const float* rgb);
    float* getAmbientColor() { return m_ambient; }
    void setDiffuseColor(float r, float g, float b);
    void setDiffuseColor(const float* rgb);
    float* getDiffuseColor() { return m_diffuse; }
    void getDiffuseColor(float* rgb) const;
    void setSpecularColor(float r, float g, float b);
    void setSpecularColor(const float* rgb);
    float* getSpecularColor() { return m_specular; }
    // Diffuse and specular together.
    void setColor(float r, float g, float b);
    void setColor(const float* rgb);

    void setFocalPoint(float x, float y, float z);
    float* getFocalPoint() { return m_focalPoint; }
    void setPosition(float x, float y, float z);
    void setPositionX(float x) { m_position[0] = x; }
    void setPositionY(float y) { m_position[1] = y; }
    void setPositionZ(float z) { m_position[2] = z; }
    float* getPosition() { return m_position; }

    void setIntensity(float intensity) { m_intensity = intensity; }
    float getIntensity() const { return m_intensity; }
    // false: directional light; true: point or spot light.
    void setPositionalEnabled(bool on) { m_positional = on; }
    bool isPositionalEnabled() const { return m_positional; }
    void setExponent(float exponent) { m_exponent = exponent; }
    float getExponent() const { return m_exponent; }
    // Spot cut-off in degrees; 180 means no spot.
    void setConeAngle(float degrees) { m_coneAngle = degrees; }
    float getConeAngle() const { return m_coneAngle; }
    void setAttenuation(float constant, float linear, float quadratic);
    void setConstantAttenuation(float a) { m_attenuation[0] = a; }
    void setLinearAttenuation(float a) { m_attenuation[1] = a; }
    void setQuadricAttenuation(float a) { m_attenuation[2] = a; }
    float* getAttenuation() { return m_attenuation; }

private:
    unsigned int m_id;
    std::string m_label;
    float m_ambient[3] = {0.2f, 0.2f, 0.2f};
    float m_diffuse[3] = {1.f, 1.f, 1.f};
    float m_specular[3] = {1.f, 1.f, 1.f};
    float m_focalPoint[3] = {0.f, 0.f, 0.f};
    float m_position[3] = {0.f, -1.f, 0.f};
    float m_intensity = 1.f;
    // The position or direction last handed to GL.
    float m_glVector[4] = {0.f, 0.f, 0.f, 0.f};
    bool m_positional = false;
    float m_exponent = 1.f;
    float m_coneAngle = 180.f;
    float m_attenuation[3] = {1.f, 0.f, 0.f};
};

}  // namespace QVD
