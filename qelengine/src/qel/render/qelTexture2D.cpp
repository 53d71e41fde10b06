/*
 * Keeps one picture as 8-bit pixels in m_image and mirrors it into a GL texture. setImage
 * converts, flips and fits the pixels but leaves the texture alone; createTexture2D or
 * updateTexture2D then sends them through uploadImage, which also re-applies the sampling state
 * held by the base class. buildFBO makes the same texture a drawing target, so the texture must
 * exist first, and it has to run again once createTexture2D has replaced the name. The read-back
 * methods go the other way, from a texture or a colour buffer into a cv::Mat, and need a current
 * GL context.
 */
#include "qel/render/qelTexture2D.h"

#include <GL/glew.h>

#include <iostream>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "qel/math/qelMath.h"
#include "qel/render/hasCurrentGLContext.h"
#include "qel/render/qelImageFile.h"
#include "qel/render/qelTextureUpload.h"

namespace QVD {

namespace {

// Image type and GL format of a read-back of 1..4 channels.
bool readFormat(int type, bool bgr, int& cvType, GLenum& format)
{
    // The outputs are set only when the result is true; callers pass them uninitialised and must
    // test the result first. The bgr choice matters for 3 and 4 channels alone.
    switch (type) {
    case 1:
        cvType = CV_8UC1;
        format = GL_LUMINANCE;
        return true;
    case 2:
        cvType = CV_8UC2;
        format = GL_LUMINANCE_ALPHA;
        return true;
    case 3:
        cvType = CV_8UC3;
        format = bgr ? GL_BGR : GL_RGB;
        return true;
    case 4:
        cvType = CV_8UC4;
        format = bgr ? GL_BGRA : GL_RGBA;
        return true;
    default:
        return false;
    }
}

// GL takes the pixels as bytes: deeper images are scaled to 8 bits (16-bit
// integers from their positive range, floating point from 0..1) instead of
// being uploaded as garbage.
cv::Mat to8Bit(const cv::Mat& image)
{
    // An 8-bit image comes back as a second header on the caller's pixels, not as a copy.
    if (image.depth() == CV_8U)
        return image;
    double scale = 1.0;  // 8-bit signed and 32-bit integers saturate
    switch (image.depth()) {
    case CV_16U:
        // Full range maps to full range: 65535 becomes 255 and 257 becomes 1. For the signed case
        // below 32767 becomes 255, and negative values saturate to 0.
        scale = 255.0 / 65535.0;
        break;
    case CV_16S:
        scale = 255.0 / 32767.0;
        break;
    case CV_16F:
    case CV_32F:
    case CV_64F:
        scale = 255.0;
        break;
    default:
        break;
    }
    cv::Mat converted;
    image.convertTo(converted, CV_8U, scale);
    return converted;
}

}  // namespace

qelTexture2D::qelTexture2D(unsigned int id, const std::string& label) : qelTextureAbstract(id, label) {}

// The caller owns the result. The sampling state is copied before createTexture2D because the
// upload reads m_bgr and applies the filters and modes. An image given through setImage without a
// path is not carried over, since the pixels are read from m_imagePath again.
qelTextureAbstract* qelTexture2D::getClone() const
{
    auto* clone = new qelTexture2D(m_id, m_label);
    clone->m_enabled = m_enabled;
    clone->m_imagePath = m_imagePath;
    clone->loadImage(m_imagePath, true);
    clone->copySamplingState(*this);
    clone->createTexture2D();
    return clone;
}

void qelTexture2D::bindTexture(unsigned int name)
{
    glBindTexture(GL_TEXTURE_2D, name);
}
void qelTexture2D::bindTexture()
{
    glBindTexture(GL_TEXTURE_2D, m_textureName);
}
void qelTexture2D::unbindTexture()
{
    glBindTexture(GL_TEXTURE_2D, 0);
}
void qelTexture2D::enableGLTexture()
{
    glEnable(GL_TEXTURE_2D);
}
void qelTexture2D::disableGLTexture()
{
    glDisable(GL_TEXTURE_2D);
}
void qelTexture2D::updateLargestSupportedAnisotropy()
{
    applyAnisotropy(GL_TEXTURE_2D);
}
void qelTexture2D::updateFilteringOption()
{
    applyFiltering(GL_TEXTURE_2D);
}

void qelTexture2D::updateTextureWrap()
{
    // An unknown mode leaves the wrap parameters of the bound texture as they were.
    const int wrap = wrapValue();
    if (wrap == 0)
        return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Changes only the held image; the GL texture shows it after the next createTexture2D or
// updateTexture2D. m_image is assigned last, so a refused image leaves the former one in place.
bool qelTexture2D::setImage(const cv::Mat& image, bool flipVertically)
{
    if (image.empty() || image.total() == 0)
        return false;
    cv::Mat stored = to8Bit(image);
    if (flipVertically) {
        // Into new pixels: stored may still share the caller's.
        cv::Mat flipped;
        cv::flip(stored, flipped, 0);
        stored = flipped;
    }
    // Without a context GL reports no maximum; then no halving applies, so that
    // the kept image does not depend on whether a view happened to be current.
    GLint maxSize = 0;
    if (hasCurrentGLContext())
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const int rows = stored.rows;
    const int cols = stored.cols;
    int boxWidth, boxHeight;
    // The sum of the sides is compared, not each side. With a maximum of 16384, 8000 x 6000
    // (14000) takes its box from the full sides, while 12000 x 9000 (21000) takes it from 6000 and
    // 4500.
    if (maxSize <= 0 || rows + cols < maxSize) {
        boxWidth = static_cast<int>(qelMath::getPowerOf2(cols));
        boxHeight = static_cast<int>(qelMath::getPowerOf2(rows));
    } else {
        boxWidth = static_cast<int>(qelMath::getPowerOf2(cols / 2));
        boxHeight = static_cast<int>(qelMath::getPowerOf2(rows / 2));
    }
    fitTextureImage(stored, boxWidth, boxHeight);
    m_image = stored;
    return true;
}

bool qelTexture2D::loadImage(const std::string& path, bool, std::string* reason)
{
    // This text stands only for an empty path, where the && below stops before the read. A failed
    // read keeps the former image. m_imagePath is not set here, so a later getClone depends on
    // setImagePath.
    std::string why = "no file was named";
    const bool loaded = !path.empty() && setImage(qelImageFile::read(path, why), true);
    if (!loaded && reason)
        *reason = why;
    return loaded;
}

bool qelTexture2D::saveImage(const std::string& path) const
{
    // What is written is the held image: 8 bits deep, at its fitted size and in its stored row
    // order, not the file it came from.
    if (m_image.empty())
        return false;
    // The writer throws for an extension it has no encoder for.
    try {
        return cv::imwrite(path, m_image);
    } catch (const cv::Exception& e) {
        std::cerr << "qelTexture2D::saveImage: " << e.what() << '\n';
        return false;
    }
}

// Works on the texture bound to GL_TEXTURE_2D, so callers bind first, and the unbinding has to
// follow the parameter calls. Mipmaps are built from level 0, hence after the pixels. They are
// built whatever m_mipmap says, so mipmap filtering can be switched on later without a new upload.
void qelTexture2D::uploadImage(bool subImage)
{
    uploadTextureImage(GL_TEXTURE_2D, m_image, m_bgr, subImage);
    glGenerateMipmap(GL_TEXTURE_2D);
    updateLargestSupportedAnisotropy();
    updateFilteringOption();
    updateTextureWrap();
    updateTextureEnvMode();
    glBindTexture(GL_TEXTURE_2D, 0);
    glFlush();
}

bool qelTexture2D::createTexture2D()
{
    // The context test comes before deleteTexture, which calls GL. Copies of this object share the
    // texture name, so the deletion takes the texture from them too.
    if (m_image.empty() || !hasCurrentGLContext())
        return false;
    deleteTexture();
    glGenTextures(1, &m_textureName);
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    uploadImage(false);
    return true;
}

bool qelTexture2D::updateTexture2D()
{
    // isCreated asks GL about the name and so stands after the context test. The name is kept, so
    // copies and a frame buffer built on it go on using this texture.
    if (m_image.empty() || !hasCurrentGLContext() || !isCreated())
        return false;
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    uploadImage(true);
    return true;
}

void qelTexture2D::setBorderColor(const Color4<float>& colour)
{
    // A texture with a name needs a current context here, and it stays bound afterwards. Of the
    // wrap modes in wrapValue, only GL_CLAMP can blend the border colour in.
    if (!isCreated())
        return;
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, rgba);
}

bool qelTexture2D::buildFBO()
{
    if (m_image.empty() || !hasCurrentGLContext())
        return false;
    // Names from an earlier call are released before new ones are made, so repeated calls do not
    // pile up GL objects.
    if (m_framebufferName != 0 && glIsFramebuffer(m_framebufferName))
        glDeleteFramebuffers(1, &m_framebufferName);
    glGenFramebuffers(1, &m_framebufferName);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebufferName);
    if (m_renderbufferName != 0 && glIsRenderbuffer(m_renderbufferName))
        glDeleteRenderbuffers(1, &m_renderbufferName);
    glGenRenderbuffers(1, &m_renderbufferName);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbufferName);
    // The depth buffer takes its size from m_image, which should be the image last uploaded; after
    // an upload of another size the frame buffer has to be built again.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, m_image.cols, m_image.rows);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebufferName);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbufferName);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureName, 0);
    m_framebufferComplete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (m_framebufferComplete)
        std::cout << m_image.channels() << "  GL_DRAW_FRAMEBUFFER supported...\n";
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // True means the objects were made, not that GL accepts the combination; isFramebufferComplete
    // tells that.
    return true;
}

void qelTexture2D::bindFramebuffer() const
{
    // Only drawing is redirected; reads still come from the current read frame buffer. Before
    // buildFBO the name is 0, which selects the default frame buffer.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebufferName);
}

void qelTexture2D::unbindBindFramebuffer()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void qelTexture2D::readTextureImage(cv::Mat& out, cv::Size size, int type, bool bgr)
{
    int cvType;
    GLenum format;
    // type is a channel count, not an OpenCV type code. A count outside 1..4 leaves both out and
    // the texture binding untouched.
    if (!readFormat(type, bgr, cvType, format))
        return;
    bindTexture();
    // GL writes the whole level whatever size it is told: a size other than the
    // texture's own would write past the image, so nothing is read then.
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width == size.width && height == size.height) {
        // A view into a larger image has padded rows; GL writes packed ones.
        if (!out.isContinuous())
            out.release();
        // create keeps a buffer that already has this size and type, so other cv::Mat headers
        // sharing it see the new pixels as well.
        out.create(size.height, size.width, cvType);
        qelTightPixelStore packing(qelTightPixelStore::Pack);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data);
    }
    unbindTexture();
}

cv::Mat qelTexture2D::readFrameBufferImage(int width, int height, int type, bool flipVertically, bool bgr,
                                           bool widthMultipleOf4)
{
    return readFrameBufferImage(width, height, type, flipVertically, bgr, widthMultipleOf4, GL_FRONT);
}

cv::Mat qelTexture2D::readFrameBufferImage(int width, int height, int type, bool flipVertically, bool bgr,
                                           bool widthMultipleOf4, unsigned int colourBuffer)
{
    int cvType;
    GLenum format;
    if (width < 1 || height < 0 || !readFormat(type, bgr, cvType, format))
        return cv::Mat();
    int x = 0;
    if (widthMultipleOf4) {
        // The surplus columns are dropped from both sides: for 1023, r is 3, the width becomes
        // 1020 and x is 1, so one column goes on the left and two on the right. A width below 4
        // becomes 0.
        const int r = width % 4;
        width -= r;
        x = r / 2;
    }
    cv::Mat image(height, width, cvType);
    // Scale and bias would alter the colours glReadPixels returns. They are set to neutral and
    // stay so after the call, unlike the read buffer, which is put back below.
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    glPixelTransferf(GL_RED_BIAS, 0.0f);
    glPixelTransferf(GL_GREEN_BIAS, 0.0f);
    glPixelTransferf(GL_BLUE_BIAS, 0.0f);
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(colourBuffer);
    glFlush();
    glFinish();
    {
        qelTightPixelStore packing(qelTightPixelStore::Pack);
        glReadPixels(x, 0, width, height, format, GL_UNSIGNED_BYTE, image.data);
    }
    // GL delivers the bottom row first, while OpenCV takes the first row as the top.
    if (flipVertically)
        cv::flip(image, image, 0);
    glReadBuffer(readBuffer);
    return image;
}

}  // namespace QVD
