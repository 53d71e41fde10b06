#pragma once
// Sampling state of a GL 3D texture; it has no upload of its own.
#include <string>

#include "qel/render/qelTextureAbstract.h"

namespace QVD {

class qelTexture3D : public qelTextureAbstract
{
public:
    explicit qelTexture3D(unsigned int id = 0, const std::string& label = "") : qelTextureAbstract(id, label)
    {}

    // Same id, label and sampling state, no GL texture.
    qelTextureAbstract* getClone() const override;
    void bindTexture(unsigned int name) override;
    void bindTexture() override;
    void unbindTexture() override;
    void enableGLTexture() override;
    void disableGLTexture() override;
    void updateLargestSupportedAnisotropy() override;
    void updateFilteringOption() override;
    void updateTextureWrap() override;

    // Deletes count GL textures and frees the caller's new[]-allocated array.
    static void deleteTextures(unsigned int count, unsigned int* names);
};

}  // namespace QVD
