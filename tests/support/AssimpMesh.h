#pragma once
// A model file as Assimp reads it, for tests that check our files against a
// reader nobody here wrote, and the comparison of our arrays with it.
#include <gtest/gtest.h>

#include "qel/math/Color4.h"
#include "qel/math/Vector2.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"

#include <string>
#include <vector>

namespace qeltest {

// Every mesh of the scene appended in scene order; faces of three corners only.
struct AssimpMesh
{
    bool ok = false;
    std::string error;
    unsigned int meshCount = 0;
    std::vector<QVD::Vector3<float>> positions;
    std::vector<QVD::qelFaceIndices3<unsigned int>> triangles;
    // The first texture-coordinate and colour sets, one per position; empty
    // when some mesh has none.
    std::vector<QVD::Vector2<float>> texCoords;
    std::vector<QVD::Color4<float>> colors;
};

// Reads with the given post-processing flags (aiPostProcessSteps).
AssimpMesh readWithAssimp(const std::string& path, unsigned int flags);
// Triangulated, with the node transforms applied to the positions.
AssimpMesh readSceneWithAssimp(const std::string& path);

struct AssimpMeshCounts
{
    unsigned int vertices = 0;
    unsigned int faces = 0;
    // Faces of three corners.
    unsigned int triangles = 0;
    // Vertices some face uses.
    unsigned int usedVertices = 0;
};

// What Assimp makes of a file, mesh by mesh, counted.
struct AssimpCounts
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

// Reads with the given post-processing flags and counts each mesh.
AssimpCounts countWithAssimp(const std::string& path, unsigned int flags);

// How Assimp's importer turns the axes of a format it reads.
enum class AssimpAxes
{
    Same,
    // z negated and every winding reversed (DirectX).
    MirroredZ,
    // (x, y, z) becomes (x, z, -y) (formats that are z-up).
    ZUpToYUp,
};

// Triangle by triangle in order, every corner of ours agrees with the peer's
// after the axis map, positions within the tolerance relative to magnitudes
// above 1; texture coordinates and colours, when given, within 1e-6.
::testing::AssertionResult sameMesh(const std::vector<QVD::Vector3<float>>& positions,
                                    const std::vector<QVD::qelFaceIndices3<unsigned int>>& triangles,
                                    const AssimpMesh& peer, AssimpAxes axes, float tolerance = 1e-6f,
                                    const std::vector<QVD::Vector2<float>>& texCoords = {},
                                    const std::vector<QVD::Color4<float>>& colors = {});

}  // namespace qeltest
