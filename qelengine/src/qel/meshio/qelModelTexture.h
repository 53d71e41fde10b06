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
// The same with the image read from the file (all its channels).
bool loadMeshTextureFile(qelMesh& mesh, const std::string& imagePath);

}  // namespace QVD
