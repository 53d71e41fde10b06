#include "qel/render/qelCubeMapTexture.h"

#include <GL/glew.h>

#include "qel/math/qelMath.h"
#include "qel/render/hasCurrentGLContext.h"
#include "qel/render/qelTextureUpload.h"

namespace QVD {

qelCubeMapTexture::qelCubeMapTexture(unsigned int id, const std::string& label)
    : qelTextureAbstract(id, label)
{
    m_envMode = EnvReplace;
}

qelTextureAbstract* qelCubeMapTexture::getClone() const
{
    auto* clone = new qelCubeMapTexture(m_id, m_label);
    clone->m_enabled = m_enabled;
    clone->copySamplingState(*this);
    clone->createCubeMap();
    return clone;
}

void qelCubeMapTexture::bindTexture(unsigned int name)
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
}
void qelCubeMapTexture::bindTexture()
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_textureName);
}
void qelCubeMapTexture::unbindTexture()
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

void qelCubeMapTexture::enableGLTexture()
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_CUBE_MAP);
}

void qelCubeMapTexture::disableGLTexture()
{
    glDisable(GL_TEXTURE_CUBE_MAP);
}
void qelCubeMapTexture::updateLargestSupportedAnisotropy()
{
    applyAnisotropy(GL_TEXTURE_CUBE_MAP);
}
void qelCubeMapTexture::updateFilteringOption()
{
    applyFiltering(GL_TEXTURE_CUBE_MAP);
}

void qelCubeMapTexture::updateTextureWrap()
{
    const int wrap = wrapValue();
    if (wrap == 0)
        return;
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, wrap);
}

bool qelCubeMapTexture::createCubeMap()
{
    if (m_images.size() < 6 || !hasCurrentGLContext())
        return false;
    deleteTexture();
    glGenTextures(1, &m_textureName);
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_textureName);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    for (int i = 0; i < 6; ++i) {
        cv::Mat& image = m_images[i];
        int boxWidth, boxHeight;
        if (image.cols > maxSize || image.rows > maxSize) {
            boxWidth = boxHeight = maxSize;
        } else {
            boxWidth = static_cast<int>(qelMath::getPowerOf2(image.cols));
            boxHeight = static_cast<int>(qelMath::getPowerOf2(image.rows));
        }
        fitTextureImage(image, boxWidth, boxHeight);
        uploadTextureImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, image, m_bgr, false);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_textureName);
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    updateFilteringOption();
    updateTextureWrap();
    updateTextureEnvMode();
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glFlush();
    return true;
}

}  // namespace QVD
