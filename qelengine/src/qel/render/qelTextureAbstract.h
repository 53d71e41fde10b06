#pragma once
// Base of the GL texture kinds (2D, 3D, cube map): id, label, the GL texture
// name and the sampling state re-applied by owners at every draw. Copies share
// the GL texture; only deleteTexture releases it.
#include <string>

namespace QVD {

class qelTextureAbstract
{
public:
    enum GLTextureWrapMode : int
    {
        WrapRepeat = 0,
        WrapClamp = 1,
        WrapClampToEdge = 2,
        WrapMirroredRepeat = 3
    };
    enum GLTextureEnvMode : int
    {
        EnvModulate = 0,
        EnvReplace = 1,
        EnvAdd = 2,
        EnvDecal = 3
    };

    explicit qelTextureAbstract(unsigned int id = 0, const std::string& label = "") : m_id(id), m_label(label)
    {}
    qelTextureAbstract(const qelTextureAbstract&) = default;
    qelTextureAbstract& operator=(const qelTextureAbstract&) = default;
    // Never deletes the GL texture.
    virtual ~qelTextureAbstract();

    // Takes the base fields (texture name included) of the other's clone.
    virtual void copyFrom(const qelTextureAbstract& other);
    virtual qelTextureAbstract* getClone() const = 0;
    virtual void deleteTexture();
    virtual void bindTexture(unsigned int name) = 0;
    virtual void bindTexture() = 0;
    virtual void unbindTexture() = 0;
    virtual void enableGLTexture() = 0;
    virtual void disableGLTexture() = 0;
    virtual void updateLargestSupportedAnisotropy() = 0;
    virtual void updateFilteringOption() = 0;
    virtual void updateTextureWrap() = 0;
    virtual void updateTextureEnvMode();

    bool isCreated() const;
    void setActive(bool client, unsigned int unit);

    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    unsigned int getTextureId() const { return m_textureName; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    bool isBGRFormatEnabled() const { return m_bgr; }
    void setBGRFormatEnabled(bool on) { m_bgr = on; }
    GLTextureWrapMode getTextureWrapMode() const { return m_wrapMode; }
    void setTextureWrapMode(GLTextureWrapMode mode) { m_wrapMode = mode; }
    void setTextureWrapMode(int mode) { m_wrapMode = static_cast<GLTextureWrapMode>(mode); }
    GLTextureEnvMode getTextureEnvMode() const { return m_envMode; }
    void setTextureEnvMode(GLTextureEnvMode mode) { m_envMode = mode; }
    void setTextureEnvMode(int mode) { m_envMode = static_cast<GLTextureEnvMode>(mode); }
    bool isMipMapFilteringEnabled() const { return m_mipmap; }
    void setMipMapFilteringEnabled(bool on) { m_mipmap = on; }
    bool isLinearFilteringEnabled() const { return m_linear; }
    void setLinearFilteringEnabled(bool on) { m_linear = on; }
    bool isLargestSupportedAnisotropyEnabled() const { return m_anisotropy; }
    void setLargestSupportedAnisotropyEnabled(bool on) { m_anisotropy = on; }

protected:
    // Shared by the kinds, each for its own target.
    void applyAnisotropy(unsigned int target) const;
    void applyFiltering(unsigned int target) const;
    // GL value of the wrap mode; 0 for a value outside the table.
    int wrapValue() const;
    // Copies the sampling switches and modes (not id, label or texture name).
    void copySamplingState(const qelTextureAbstract& other);

    unsigned int m_id;
    std::string m_label;
    unsigned int m_textureName = 0;
    bool m_enabled = false;
    bool m_bgr = true;
    GLTextureWrapMode m_wrapMode = WrapClampToEdge;
    GLTextureEnvMode m_envMode = EnvModulate;
    bool m_mipmap = false;
    bool m_linear = true;
    bool m_anisotropy = false;
};

}  // namespace QVD
