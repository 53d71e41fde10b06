/*
 * Reads each image of a model once and gives it to every mesh that asks for it. Both public calls
 * build a key and go through load(), which keeps failures as well as images in m_read.
 */
#include "qel/meshio/qelTextureImages.h"

#include "qel/meshio/qelModelTexture.h"
#include "qel/render/qelImageFile.h"

namespace QVD {

bool qelTextureImages::loadFile(qelMesh& mesh, const std::string& path)
{
    if (path.empty())
        return false;
    return load(mesh, "file:" + path, "'" + path + "'", path,
                [&path](std::string& reason) { return qelImageFile::read(path, reason); });
}

bool qelTextureImages::loadEmbedded(qelMesh& mesh, const std::string& name,
                                    const std::function<cv::Mat(std::string& reason)>& decode)
{
    // The key prefixes keep an embedded image apart from a file of the same name. The image path
    // stays empty, as there is no file to name.
    return load(mesh, "embedded:" + name, name, "", decode);
}

bool qelTextureImages::load(qelMesh& mesh, const std::string& key, const std::string& quoted,
                            const std::string& imagePath,
                            const std::function<cv::Mat(std::string& reason)>& read)
{
    auto found = m_read.find(key);
    if (found == m_read.end()) {
        // A failed read is stored with an empty image, so later calls return false below without
        // reading or noting again.
        Read first;
        first.image = read(first.reason);
        if (first.image.empty())
            noteUnreadTexture(quoted, first.reason);
        found = m_read.emplace(key, std::move(first)).first;
    }
    if (found->second.image.empty())
        return false;
    return setMeshTextureImage(mesh, found->second.image, imagePath);
}

}  // namespace QVD
