#pragma once
// One mesh as Assimp's exporters take it: one mesh, one material, one node,
// with vertex normals when they are given; and the timing of those exporters.
#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

namespace qelbench {

inline std::unique_ptr<aiScene> makeAssimpScene(
    const std::vector<QVD::Vector3<float>>& vertices,
    const std::vector<QVD::qelFaceIndices3<unsigned int>>& triangles,
    const std::vector<QVD::Vector3<float>>& normals = {})
{
    auto scene = std::make_unique<aiScene>();
    auto* mesh = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = static_cast<unsigned>(vertices.size());
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    for (unsigned i = 0; i < mesh->mNumVertices; ++i)
        mesh->mVertices[i] = aiVector3D(vertices[i].x, vertices[i].y, vertices[i].z);
    if (normals.size() == vertices.size()) {
        mesh->mNormals = new aiVector3D[mesh->mNumVertices];
        for (unsigned i = 0; i < mesh->mNumVertices; ++i)
            mesh->mNormals[i] = aiVector3D(normals[i].x, normals[i].y, normals[i].z);
    }
    mesh->mNumFaces = static_cast<unsigned>(triangles.size());
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3]{triangles[f].V1(), triangles[f].V2(), triangles[f].V3()};
    }
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { mesh };
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial };
    scene->mRootNode = new aiNode("mesh");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1]{0};
    return scene;
}

// Assimp's exporter of the format writes the scene to the path in every
// iteration; the file's size in MB becomes a counter.
inline void runAssimpExport(benchmark::State& state, const aiScene* scene, const char* format,
                            const std::string& path)
{
    for (auto _ : state) {
        Assimp::Exporter exporter;
        if (exporter.Export(scene, format, path) != aiReturn_SUCCESS)
            state.SkipWithError(exporter.GetErrorString());
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}

}  // namespace qelbench
