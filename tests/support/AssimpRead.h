#pragma once
// Assimp as an independent reader of model files in tests: what it makes of
// a file with given post-processing flags.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <string>
#include <vector>

namespace qeltest {

struct AssimpMeshCounts
{
    unsigned int vertices = 0;
    unsigned int faces = 0;
    bool operator==(const AssimpMeshCounts& o) const { return vertices == o.vertices && faces == o.faces; }
};

struct AssimpRead
{
    bool ok = false;
    std::string error;
    unsigned int flags = 0;
    std::vector<AssimpMeshCounts> meshes;
    unsigned int textures = 0;

    unsigned int totalVertices() const
    {
        unsigned int n = 0;
        for (const auto& m : meshes)
            n += m.vertices;
        return n;
    }
    unsigned int totalFaces() const
    {
        unsigned int n = 0;
        for (const auto& m : meshes)
            n += m.faces;
        return n;
    }
};

inline AssimpRead readWithAssimp(const std::string& path, unsigned int flags)
{
    AssimpRead r;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, flags);
    if (!scene) {
        r.error = importer.GetErrorString();
        return r;
    }
    r.ok = true;
    r.flags = scene->mFlags;
    r.textures = scene->mNumTextures;
    for (unsigned int i = 0; i < scene->mNumMeshes; ++i)
        r.meshes.push_back({scene->mMeshes[i]->mNumVertices, scene->mMeshes[i]->mNumFaces});
    return r;
}

}  // namespace qeltest
