#pragma once
// Texture images named by model files: their paths made usable here, and the
// image given to a mesh's 2D texture.
#include <string>

#include <opencv2/core.hpp>

namespace QVD {

class qelMesh;

// The image a model file names, relative to the model's folder unless
// absolute. Backslashes count as separators; without a folder the name is
// taken as it is; when the joined path does not exist but the bare file name
// does beside the model, that one.
std::string resolveTexturePath(const std::string& modelPath, const std::string& texturePath);

// Keeps the image (flipped vertically) in the mesh's 2D texture under the
// path, then creates and enables the GL texture. False when the image is
// empty or no GL context is current; in the latter case the image stays held.
bool setMeshTextureImage(qelMesh& mesh, const cv::Mat& image, const std::string& imagePath);
// The note of a texture image that was not read (the model is used
// untextured); `image` names it, quoted: its path, or the name of one a model
// file embeds.
void noteUnreadTexture(const std::string& image, const std::string& reason);

}  // namespace QVD
