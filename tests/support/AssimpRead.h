/*
 * Loads a model file through Assimp and keeps only its numbers: vertex and face counts per mesh,
 * the scene flags and the texture count. readWithAssimp returns them in an AssimpRead, whose
 * totals are summed from meshes on demand.
 */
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
    // Faces of three corners.
    unsigned int triangles = 0;
    // Vertices some face uses.
    unsigned int usedVertices = 0;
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
    // On failure ok stays false and meshes stays empty, so both totals are 0. The error text is
    // copied into the result because the importer is destroyed on return.
    if (!scene) {
        r.error = importer.GetErrorString();
        return r;
    }
    r.ok = true;
    r.flags = scene->mFlags;
    r.textures = scene->mNumTextures;
    for (unsigned int i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh& m = *scene->mMeshes[i];
        AssimpMeshCounts c{m.mNumVertices, m.mNumFaces, 0, 0};
        // One flag per vertex, so that a shared vertex counts once: triangles 0, 1, 2 and 0, 2, 3
        // give usedVertices 4, not 6.
        std::vector<bool> used(m.mNumVertices, false);
        for (unsigned int f = 0; f < m.mNumFaces; ++f) {
            c.triangles += m.mFaces[f].mNumIndices == 3;
            for (unsigned int k = 0; k < m.mFaces[f].mNumIndices; ++k)
                if (m.mFaces[f].mIndices[k] < m.mNumVertices)
                    used[m.mFaces[f].mIndices[k]] = true;
        }
        for (const bool u : used)
            c.usedVertices += u;
        r.meshes.push_back(c);
    }
    return r;
}

}  // namespace qeltest
