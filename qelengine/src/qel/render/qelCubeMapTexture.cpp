/*
 * Turns six images into one GL cube map and draws it on a box around the origin. createCubeMap
 * needs a current GL context and does the costly work once: it fits the faces, uploads them and
 * builds mipmaps. After that render only binds the result, reapplies the sampling state and draws.
 * The update methods act on the cube map that is bound, so a bind must come before them.
 */
#include "qel/render/qelCubeMapTexture.h"

#include <GL/glew.h>

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "qel/math/qelMath.h"
#include "qel/render/hasCurrentGLContext.h"
#include "qel/render/qelBoxFaces.h"
#include "qel/render/qelTextureUpload.h"

namespace QVD {

qelCubeMapTexture::qelCubeMapTexture(unsigned int id, const std::string& label)
    : qelTextureAbstract(id, label)
{
    m_envMode = EnvReplace;
}

// The caller owns the returned object and gives it images before calling createCubeMap on it.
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
    // Turned off here and not turned on again by disableGLTexture; render relies on glPopAttrib to
    // restore it.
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
    // Zero means that there is no wrap mode to apply, and the texture keeps the one it has.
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
    // GL completes a cube map only with six square faces of one size: every
    // face is fitted to the largest power-of-two square that the smallest side
    // of any face (and GL) allows.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Starts at GL's limit, so the faces can only lower it. With sides of 1024 and one of 700 the
    // loop ends at 700, and the power of two is 512.
    int side = maxSize;
    for (int i = 0; i < 6; ++i) {
        const cv::Mat& image = m_images[i];
        if (image.empty())
            return false;
        side = std::min({side, image.cols, image.rows});
    }
    side = static_cast<int>(qelMath::getPowerOf2(static_cast<unsigned int>(side)));
    // Comes after every check on the images, so a rejected set leaves the older texture in place.
    deleteTexture();
    glGenTextures(1, &m_textureName);
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_textureName);
    for (int i = 0; i < 6; ++i) {
        cv::Mat& image = m_images[i];
        if (image.cols != side || image.rows != side) {
            cv::Mat square;
            cv::resize(image, square, cv::Size(side, side), 0, 0, cv::INTER_LINEAR);
            // The reference puts the fitted face into m_images, so a later call finds it at the
            // right size. It replaces the Mat rather than writing into its pixels, which other
            // Mats may share.
            image = square;
        }
        // The six face targets are consecutive GL constants in the order of the images, so adding
        // i selects the face.
        uploadTextureImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, image, m_bgr, false);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_textureName);
    // Must follow all six uploads, because the smaller levels are computed from the finished
    // faces.
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    updateFilteringOption();
    updateTextureWrap();
    updateTextureEnvMode();
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glFlush();
    return true;
}

void qelCubeMapTexture::render(float size)
{
    if (!m_enabled)
        return;
    // Both stacks are saved, client arrays and server state, so the texture and array changes
    // below do not reach the caller's later drawing.
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(0xFFFFF);
    // renderBoxFaces sets its texture coordinates on the client-active unit, so unit 0 is selected
    // first.
    glClientActiveTexture(GL_TEXTURE0);
    bindTexture();
    updateLargestSupportedAnisotropy();
    updateFilteringOption();
    updateTextureWrap();
    updateTextureEnvMode();
    enableGLTexture();
    // The two sizes add up to the edge length: 2000 with the default 10000 gives 6000, a box from
    // -6000 to 6000.
    const float half = 0.5f * (size + m_cubeSize);
    Vector3<float> corners[24];
    getBoxFaceVertices(Vector3<float>(-half, -half, -half), Vector3<float>(half, half, half), corners);
    renderBoxFaces(corners);
    glClientActiveTexture(GL_TEXTURE0);
    unbindTexture();
    disableGLTexture();
    glPopAttrib();
    glPopClientAttrib();
}

}  // namespace QVD
