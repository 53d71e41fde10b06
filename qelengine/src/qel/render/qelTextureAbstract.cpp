/*
 * Holds what the texture kinds share: the GL name with its release, and the translation of
 * switches and modes into GL parameters. The derived classes call the apply functions with their
 * own target, and these change the texture bound there.
 */
#include "qel/render/qelTextureAbstract.h"

#include <GL/glew.h>

#include <memory>

namespace QVD {

qelTextureAbstract::~qelTextureAbstract()
{
    m_enabled = false;
    m_textureName = 0;
}

void qelTextureAbstract::copyFrom(const qelTextureAbstract& other)
{
    // getClone hands over ownership, so the object is freed here. Its GL texture outlives it,
    // because the destructor deletes none, and this object takes over the name.
    const std::unique_ptr<qelTextureAbstract> clone(other.getClone());
    m_id = clone->m_id;
    m_label = clone->m_label;
    m_textureName = clone->m_textureName;
    m_enabled = clone->m_enabled;
    copySamplingState(*clone);
}

void qelTextureAbstract::copySamplingState(const qelTextureAbstract& other)
{
    m_bgr = other.m_bgr;
    m_wrapMode = other.m_wrapMode;
    m_envMode = other.m_envMode;
    m_mipmap = other.m_mipmap;
    m_linear = other.m_linear;
    m_anisotropy = other.m_anisotropy;
}

void qelTextureAbstract::deleteTexture()
{
    if (m_textureName != 0 && glIsTexture(m_textureName)) {
        glDeleteTextures(1, &m_textureName);
        m_textureName = 0;
    }
}

void qelTextureAbstract::updateTextureEnvMode()
{
    static const GLint modes[4] = {GL_MODULATE, GL_REPLACE, GL_ADD, GL_DECAL};
    // The int setter casts without a check, so the index is tested before the table is read.
    if (m_envMode >= 0 && m_envMode <= 3)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, modes[m_envMode]);
}

bool qelTextureAbstract::isCreated() const
{
    return m_textureName != 0 && glIsTexture(m_textureName) == GL_TRUE;
}

void qelTextureAbstract::setActive(bool client, unsigned int unit)
{
    if (client)
        glClientActiveTexture(GL_TEXTURE0 + unit);
    else
        glActiveTexture(GL_TEXTURE0 + unit);
}

void qelTextureAbstract::applyAnisotropy(unsigned int target) const
{
    GLint largest = 1;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
    // Writing 1 when the switch is off undoes a higher value set earlier.
    glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY, m_anisotropy ? largest : 1);
}

void qelTextureAbstract::applyFiltering(unsigned int target) const
{
    if (m_mipmap)
        glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, m_linear ? GL_LINEAR : GL_NEAREST);
    GLint minFilter;
    // These filters need a full mipmap chain; without one GL treats the texture as incomplete.
    // Magnification has no mipmap variants.
    if (m_mipmap)
        minFilter = m_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    else
        minFilter = m_linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
}

int qelTextureAbstract::wrapValue() const
{
    switch (m_wrapMode) {
    case WrapRepeat:
        return GL_REPEAT;
    case WrapClamp:
        return GL_CLAMP;
    case WrapClampToEdge:
        return GL_CLAMP_TO_EDGE;
    case WrapMirroredRepeat:
        return GL_MIRRORED_REPEAT;
    default:
        return 0;
    }
}

}  // namespace QVD
