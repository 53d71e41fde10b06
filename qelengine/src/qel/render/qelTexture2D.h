#pragma once
// A 2D GL texture made from an image held as cv::Mat, optionally the colour
// target of a frame-buffer object; also reads the visible frame buffer back.
#include <string>

#include <opencv2/core.hpp>

#include "qel/math/Color4.h"
#include "qel/render/qelTextureAbstract.h"

namespace QVD {

class qelTexture2D : public qelTextureAbstract
{
public:
    explicit qelTexture2D(unsigned int id = 0, const std::string& label = "");
    qelTexture2D(const qelTexture2D&) = default;
    qelTexture2D& operator=(const qelTexture2D&) = default;
    // Releases the image; touches no GL object.
    ~qelTexture2D() override = default;

    // New texture from the image file (not the held image), with the same
    // sampling state; no image and no texture when the path is empty.
    qelTextureAbstract* getClone() const override;
    void bindTexture(unsigned int name) override;
    void bindTexture() override;
    void unbindTexture() override;
    void enableGLTexture() override;
    void disableGLTexture() override;
    void updateLargestSupportedAnisotropy() override;
    void updateFilteringOption() override;
    void updateTextureWrap() override;

    // Keeps the image (flipped when asked, scaled to 8 bits per channel) fitted
    // into a power-of-two box; false for an empty image, which changes nothing.
    bool setImage(const cv::Mat& image, bool flipVertically);
    // Reads the file with all its channels (qelImageFile: TGA too) and keeps it
    // flipped vertically; why it could not be read goes to `reason` when given.
    bool loadImage(const std::string& path, bool flip, std::string* reason = nullptr);
    bool saveImage(const std::string& path) const;
    const cv::Mat& getImage() const { return m_image; }
    void setImagePath(const std::string& path) { m_imagePath = path; }
    const std::string& getImagePath() const { return m_imagePath; }

    // createTexture2D, updateTexture2D and buildFBO report false and touch
    // nothing without a current GL context.
    bool createTexture2D();
    bool updateTexture2D();
    void setBorderColor(const Color4<float>& colour);

    bool buildFBO();
    void bindFramebuffer() const;
    static void unbindBindFramebuffer();
    bool isFramebufferComplete() const { return m_framebufferComplete; }

    // Reads level 0 as 1..4 channels; reads nothing when size is not the
    // texture's own.
    void readTextureImage(cv::Mat& out, cv::Size size, int type, bool bgr);
    static cv::Mat readFrameBufferImage(int width, int height, int type, bool flipVertically, bool bgr,
                                        bool widthMultipleOf4);
    // The same from the given colour buffer (GL_FRONT above), such as the
    // draw buffer a frame just went to.
    static cv::Mat readFrameBufferImage(int width, int height, int type, bool flipVertically, bool bgr,
                                        bool widthMultipleOf4, unsigned int colourBuffer);

private:
    // Uploads the held image with glTexImage2D or glTexSubImage2D under the
    // unpack alignment its rows need.
    void uploadImage(bool subImage);

    cv::Mat m_image;
    std::string m_imagePath;
    unsigned int m_framebufferName = 0;
    unsigned int m_renderbufferName = 0;
    bool m_framebufferComplete = false;
};

}  // namespace QVD
