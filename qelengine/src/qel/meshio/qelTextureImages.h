#pragma once
// The texture images of one model file, each read once however many of its
// materials name it: a picture that takes seconds to refuse (or to read)
// costs them once, and a refusal is remembered with its reason and noted
// once in the file report.
#include <functional>
#include <map>
#include <string>

#include <opencv2/core.hpp>

namespace QVD {

class qelMesh;

class qelTextureImages
{
public:
    // Gives the mesh the image of the file at `path` (qelImageFile::read),
    // as setMeshTextureImage does. False when it cannot be read (the file
    // report notes why, once) or given to the mesh.
    bool loadFile(qelMesh& mesh, const std::string& path);
    // The same for an image the model embeds under `name` (quoted in a note
    // as it stands), decoded by `decode` at the first call.
    bool loadEmbedded(qelMesh& mesh, const std::string& name,
                      const std::function<cv::Mat(std::string& reason)>& decode);

private:
    struct Read
    {
        cv::Mat image;
        std::string reason;
    };

    bool load(qelMesh& mesh, const std::string& key, const std::string& quoted, const std::string& imagePath,
              const std::function<cv::Mat(std::string& reason)>& read);

    std::map<std::string, Read> m_read;
};

}  // namespace QVD
