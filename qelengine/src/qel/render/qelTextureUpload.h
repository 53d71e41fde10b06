#pragma once
// What every texture does to hand an image to GL: fit it into the texture's
// box, choose the GL format for its channels, and upload it with tight pixel
// rows without leaving the pixel-store state changed.
#include <GL/glew.h>

#include <opencv2/core.hpp>

namespace QVD {

// The image scaled (bilinear) to fit a boxWidth x boxHeight box with its aspect
// ratio kept, each side at least 1 pixel; an empty image or box changes nothing.
void fitTextureImage(cv::Mat& image, int boxWidth, int boxHeight);

// GL pixel format and internal format for 8-bit images of 1 to 4 channels;
// other channel counts go as three-channel pixels.
void getTextureFormat(int channels, bool bgr, GLenum& format, GLint& internalFormat);

// glTexImage2D of an 8-bit image into target (a 2D texture or one cube-map
// face) at level 0; with allocateFirst the storage is made empty first and the
// pixels go in with glTexSubImage2D.
void uploadTextureImage(GLenum target, const cv::Mat& image, bool bgr, bool allocateFirst);

// Rows without padding for reading (pack) or writing (unpack) pixels while it
// lives; the previous alignment, row length and skips come back afterwards.
class qelTightPixelStore
{
public:
    enum Direction
    {
        Pack,
        Unpack
    };
    explicit qelTightPixelStore(Direction direction);
    ~qelTightPixelStore();
    qelTightPixelStore(const qelTightPixelStore&) = delete;
    qelTightPixelStore& operator=(const qelTightPixelStore&) = delete;

private:
    GLenum m_names[4];
    GLint m_saved[4] = {4, 0, 0, 0};
};

}  // namespace QVD
