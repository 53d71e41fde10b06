/*
 * Finds the image a model file names and puts a decoded image into a mesh's 2D texture. The
 * functions keep no state: a loader resolves the path first, reads the image itself, then either
 * sets it on the mesh or notes why it was not read.
 */
#include "qel/meshio/qelModelTexture.h"

#include <algorithm>
#include <filesystem>

#include "qel/mesh/qelMesh.h"
#include "qel/render/qelTexture2D.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelStringUtil.h"

namespace QVD {

std::string resolveTexturePath(const std::string& modelPath, const std::string& texturePath)
{
    std::string texture = texturePath;
    std::replace(texture.begin(), texture.end(), '\\', '/');
    const std::string folder = qelStringUtil::extractFilePath(modelPath);
    if (texture.empty() || texture.front() == '/' || folder.empty())
        return texture;
    std::string joined = folder + "/" + texture;
    std::error_code ec;
    if (!std::filesystem::exists(joined, ec)) {
        // The added "/" gives a bare name a separator to be cut at. For "maps/wood.png" missing
        // below the folder, "wood.png" beside the model is tried; if that is missing too, the
        // first joined path is returned.
        const std::string beside = folder + "/" + qelStringUtil::extractFileNameWithExt("/" + texture);
        if (std::filesystem::exists(beside, ec))
            joined = beside;
    }
    return joined;
}

bool setMeshTextureImage(qelMesh& mesh, const cv::Mat& image, const std::string& imagePath)
{
    qelTexture2D* texture = mesh.getTexture2D();
    if (!texture || !texture->setImage(image, true))
        return false;
    texture->setImagePath(imagePath);
    if (!texture->createTexture2D())
        return false;
    texture->setEnabled(true);
    return true;
}

void noteUnreadTexture(const std::string& image, const std::string& reason)
{
    qelFileReport::note("the texture image " + image + " was not read: " + reason);
}

}  // namespace QVD
