#pragma once
// Fixed-function OpenGL material of one drawable: front and back colours and
// shininess, a per-vertex colour switch and a preset number.
#include <string>

namespace QVD {

class qelMaterial
{
public:
    // Preset numbers; Default (7) and every value outside 0..29 select the defaults.
    enum MaterialType : int
    {
        Aluminium = 0,
        BlackPlastic = 1,
        BlackRubber = 2,
        Brass = 3,
        Bronze = 4,
        Chrome = 5,
        Copper = 6,
        Default = 7,
        Emerald = 8,
        Gold = 9,
        Jade = 10,
        Metalized = 11,
        Neon = 12,
        NoNe = 13,
        Obsidian = 14,
        Pearl = 15,
        Pewter = 16,
        Plaster = 17,
        PolishedBronze = 18,
        PolishedCopper = 19,
        PolishedGold = 20,
        PolishedSilver = 21,
        Orlix = 22,
        Ruby = 23,
        Satin = 24,
        ShinyPlastic = 25,
        Silver = 26,
        Steel = 27,
        Stone = 28,
        Turquoise = 29
    };

    explicit qelMaterial(unsigned int id = 0, const std::string& label = "");
    qelMaterial(const qelMaterial&) = default;
    qelMaterial(qelMaterial&&) = default;
    qelMaterial& operator=(const qelMaterial&) = default;
    qelMaterial& operator=(qelMaterial&&) = default;
    // Virtual so that a material owned through a base pointer is destroyed whole.
    virtual ~qelMaterial() = default;

    void copyFrom(const qelMaterial& other);
    // Same id, label, colours and per-vertex switch, then the source's preset
    // applied again to the front side.
    qelMaterial getClone() const;
    // Heap copy; the caller owns it.
    qelMaterial* getShallowCopy() const;

    // Uploads both sides with glMaterialfv / glMaterialf.
    virtual void render();
    // GL_COLOR_MATERIAL on when the per-vertex switch is on, off otherwise.
    virtual void setPerVertexColorEnable();
    virtual void setPerVertexColorDisable();

    // Neutral GL material on both faces, for widgets after drawing.
    static void reset();
    // Reads the current GL material (both faces) into this object.
    void updateGLMaterialStates();
    static qelMaterial getGLMaterialStates();

    void setType(MaterialType type, bool front);
    MaterialType getType() const { return m_type; }

    // Presets: each writes ambient, diffuse, specular and shininess of one side.
    void setAluminium(bool front);
    void setBlackPlastic(bool front);
    void setBlackRubber(bool front);
    void setBrass(bool front);
    void setBronze(bool front);
    void setChrome(bool front);
    void setCopper(bool front);
    void setEmerald(bool front);
    void setGold(bool front);
    void setJade(bool front);
    void setMetalized(bool front);
    void setNeon(bool front);
    void setNoNe(bool front);
    void setObsidian(bool front);
    void setPearl(bool front);
    void setPewter(bool front);
    void setPlaster(bool front);
    void setPolishedBronze(bool front);
    void setPolishedCopper(bool front);
    void setPolishedGold(bool front);
    void setPolishedSilver(bool front);
    void setOrlix(bool front);
    void setRuby(bool front);
    void setSatin(bool front);
    void setShinyPlastic(bool front);
    void setSilver(bool front);
    void setSteel(bool front);
    void setStone(bool front);
    void setTurquoise(bool front);

    // Front diffuse; the three-component forms keep the alpha.
    void setColor(float r, float g, float b);
    void setColor(float r, float g, float b, float a);
    void setColor(const float* rgb);
    void setColor(const float* rgb, float alpha);
    void setDiffuseColor(float r, float g, float b);
    void setDiffuseColor(float r, float g, float b, float a);
    void setDiffuseColor(const float* rgba);

    void setAmbientColor(float r, float g, float b);
    void setAmbientColor(float r, float g, float b, float a);
    void setAmbientColor(const float* rgba);
    void setSpecularColor(float r, float g, float b);
    void setSpecularColor(float r, float g, float b, float a);
    void setSpecularColor(const float* rgba);
    void setEmissionColor(float r, float g, float b);
    void setEmissionColor(float r, float g, float b, float a);
    void setEmissionColor(const float* rgba);

    void setBackAmbientColor(float r, float g, float b);
    void setBackAmbientColor(float r, float g, float b, float a);
    void setBackAmbientColor(const float* rgba);
    void setBackDiffuseColor(float r, float g, float b);
    void setBackDiffuseColor(float r, float g, float b, float a);
    void setBackDiffuseColor(const float* rgba);
    void setBackSpecularColor(float r, float g, float b);
    void setBackSpecularColor(float r, float g, float b, float a);
    void setBackSpecularColor(const float* rgba);
    void setBackEmissionColor(float r, float g, float b);
    void setBackEmissionColor(float r, float g, float b, float a);
    void setBackEmissionColor(const float* rgba);

    void setShininess(float s) { m_frontShininess = s; }
    void setBackShininess(float s) { m_backShininess = s; }

    const float* getColor() const { return m_frontDiffuse; }
    const float* getDiffuseColor() const { return m_frontDiffuse; }
    const float* getAmbientColor() const { return m_frontAmbient; }
    const float* getSpecularColor() const { return m_frontSpecular; }
    const float* getEmissionColor() const { return m_frontEmission; }
    const float* getBackAmbientColor() const { return m_backAmbient; }
    const float* getBackDiffuseColor() const { return m_backDiffuse; }
    const float* getBackSpecularColor() const { return m_backSpecular; }
    const float* getBackEmissionColor() const { return m_backEmission; }
    float getShininess() const { return m_frontShininess; }
    float getBackShininess() const { return m_backShininess; }

    // Alpha of both diffuse colours; reads the front one.
    void setAlpha(float alpha);
    float getAlpha() const { return m_frontDiffuse[3]; }
    // Scales the front diffuse r, g, b (no clamping).
    void setContrast(float factor);

    void setPerVertexColor(bool on) { m_perVertexColor = on; }
    void setPerVertexColorEnabled() { m_perVertexColor = true; }
    void setPerVertexColorDisabled() { m_perVertexColor = false; }
    bool isPerVertexColorEnabled() const { return m_perVertexColor; }

    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label);

private:
    void setDefault();
    // recipe: ambient rgba, diffuse rgba, specular rgba, shininess.
    void setMaterialArray(const float recipe[13], bool front);
    void setPreset(MaterialType type, bool front);

    unsigned int m_id;
    std::string m_label;
    float m_frontDiffuse[4];
    float m_backDiffuse[4];
    float m_frontAmbient[4];
    float m_backAmbient[4];
    float m_frontSpecular[4];
    float m_backSpecular[4];
    float m_frontShininess;
    float m_backShininess;
    float m_frontEmission[4];
    float m_backEmission[4];
    bool m_perVertexColor;
    MaterialType m_type;
};

}  // namespace QVD
