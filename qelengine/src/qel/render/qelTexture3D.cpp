/*
 * Points the sampling state of the base class at the GL_TEXTURE_3D target; the update methods act
 * on whichever 3D texture is bound, so binding comes first.
 */
#include "qel/render/qelTexture3D.h"

#include <GL/glew.h>

namespace QVD {

qelTextureAbstract* qelTexture3D::getClone() const
{
    auto* clone = new qelTexture3D(m_id, m_label);
    clone->m_enabled = m_enabled;
    // The clone's texture name stays 0, so its bindTexture() binds no texture.
    clone->copySamplingState(*this);
    return clone;
}

void qelTexture3D::bindTexture(unsigned int name)
{
    glBindTexture(GL_TEXTURE_3D, name);
}
void qelTexture3D::bindTexture()
{
    glBindTexture(GL_TEXTURE_3D, m_textureName);
}
void qelTexture3D::unbindTexture()
{
    glBindTexture(GL_TEXTURE_3D, 0);
}
void qelTexture3D::enableGLTexture()
{
    glEnable(GL_TEXTURE_3D);
}
void qelTexture3D::disableGLTexture()
{
    glDisable(GL_TEXTURE_3D);
}
void qelTexture3D::updateLargestSupportedAnisotropy()
{
    applyAnisotropy(GL_TEXTURE_3D);
}
void qelTexture3D::updateFilteringOption()
{
    applyFiltering(GL_TEXTURE_3D);
}

void qelTexture3D::updateTextureWrap()
{
    const int wrap = wrapValue();
    if (wrap == 0)
        return;
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, wrap);
    // R is the depth axis, which a 2D texture lacks.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, wrap);
}

void qelTexture3D::deleteTextures(unsigned int count, unsigned int* names)
{
    // The array is gone after this call and must not be used again. GL skips zeros and names that
    // are no textures.
    if (!names)
        return;
    glDeleteTextures(static_cast<GLsizei>(count), names);
    delete[] names;
}

}  // namespace QVD
