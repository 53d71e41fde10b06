#pragma once
// Six images on a GL cube map: the renderer's sky box.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "qel/render/qelTextureAbstract.h"

namespace QVD {

class qelCubeMapTexture : public qelTextureAbstract
{
public:
    explicit qelCubeMapTexture(unsigned int id = 0, const std::string& label = "");

    // Same id, label and sampling state, no images; its createCubeMap fails.
    qelTextureAbstract* getClone() const override;
    void bindTexture(unsigned int name) override;
    void bindTexture() override;
    void unbindTexture() override;
    void enableGLTexture() override;
    void disableGLTexture() override;
    void updateLargestSupportedAnisotropy() override;
    void updateFilteringOption() override;
    void updateTextureWrap() override;

    // Faces +X, -X, +Y, -Y, +Z, -Z.
    void setImages(const std::vector<cv::Mat>& images) { m_images = images; }
    std::vector<cv::Mat>& getImages() { return m_images; }
    const std::vector<cv::Mat>& getImages() const { return m_images; }
    void setCubeSize(float size) { m_cubeSize = size; }
    float getCubeSize() const { return m_cubeSize; }

    // False, keeping any older cube map, with fewer than six images, an empty
    // one among the first six, or without a current GL context. The first six
    // are fitted in place to one power-of-two square, as big as the smallest
    // side among them allows; images after the sixth are ignored.
    bool createCubeMap();
    // The sky box of edge size + cube size about the origin, while enabled.
    void render(float size);

private:
    float m_cubeSize = 10000.0f;
    std::vector<cv::Mat> m_images;
};

}  // namespace QVD
