/*
 * Prepares images for GL and sends them up. fitTextureImage settles the size beforehand;
 * uploadTextureImage then picks the format by channel count and copies the pixels while a
 * qelTightPixelStore holds the unpack state.
 */
#include "qel/render/qelTextureUpload.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace QVD {

void fitTextureImage(cv::Mat& image, int boxWidth, int boxHeight)
{
    if (image.empty() || boxWidth < 1 || boxHeight < 1)
        return;
    // Full width is tried first: 400 x 100 in a 256 x 128 box gives height 64, so 256 x 64. If
    // that is too high, the height rules: 100 x 400 in 128 x 256 would need 512, so it becomes 64
    // x 256.
    const double fittedHeight = static_cast<double>(image.rows) / image.cols * boxWidth;
    cv::Size size(boxWidth, static_cast<int>(fittedHeight));
    if (boxHeight < fittedHeight)
        size =
            cv::Size(static_cast<int>(static_cast<double>(image.cols) / image.rows * boxHeight), boxHeight);
    // A very slim image can round one side down to 0, which cv::resize refuses.
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    cv::Mat resized;
    cv::resize(image, resized, size, 0, 0, cv::INTER_LINEAR);
    image = resized;
}

void getTextureFormat(int channels, bool bgr, GLenum& format, GLint& internalFormat)
{
    switch (channels) {
    case 1:
        format = GL_LUMINANCE;
        // The plain numbers 1 to 4 are GL's legacy internal formats, which name only the component
        // count.
        internalFormat = 1;
        break;
    case 2:
        format = GL_LUMINANCE_ALPHA;
        internalFormat = 2;
        break;
    case 4:
        format = bgr ? GL_BGRA : GL_RGBA;
        internalFormat = 4;
        break;
    default:
        format = bgr ? GL_BGR : GL_RGB;
        internalFormat = 3;
        break;
    }
}

void uploadTextureImage(GLenum target, const cv::Mat& image, bool bgr, bool allocateFirst)
{
    GLenum format;
    GLint internalFormat;
    getTextureFormat(image.channels(), bgr, format, internalFormat);
    qelTightPixelStore store(qelTightPixelStore::Unpack);
    // Rows of a non-continuous image (a view into a larger one) are not packed.
    const cv::Mat pixels = image.isContinuous() ? image : image.clone();
    if (allocateFirst) {
        // Making the storage anew lets the image differ in size from the one uploaded before.
        glTexImage2D(target, 0, internalFormat, pixels.cols, pixels.rows, 0, format, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexSubImage2D(target, 0, 0, 0, pixels.cols, pixels.rows, format, GL_UNSIGNED_BYTE, pixels.data);
    } else {
        glTexImage2D(target, 0, internalFormat, pixels.cols, pixels.rows, 0, format, GL_UNSIGNED_BYTE,
                     pixels.data);
    }
}

qelTightPixelStore::qelTightPixelStore(Direction direction)
{
    if (direction == Pack) {
        const GLenum names[4] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                 GL_PACK_SKIP_PIXELS};
        std::copy(names, names + 4, m_names);
    } else {
        const GLenum names[4] = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                                 GL_UNPACK_SKIP_PIXELS};
        std::copy(names, names + 4, m_names);
    }
    for (int i = 0; i < 4; ++i) {
        glGetIntegerv(m_names[i], &m_saved[i]);
        // Alignment becomes 1 and the rest 0. Under an alignment of 4, a row of five BGR pixels,
        // 15 bytes, would be taken as 16 and the picture would shear.
        glPixelStorei(m_names[i], i == 0 ? 1 : 0);
    }
}

qelTightPixelStore::~qelTightPixelStore()
{
    // The context that was current at construction must still be current here.
    for (int i = 0; i < 4; ++i)
        glPixelStorei(m_names[i], m_saved[i]);
}

}  // namespace QVD
