#pragma once
// Shared by the io tests: writing inputs, and the same file as Assimp and VTK
// read it, for cross-checks against readers nobody here wrote.
#include <gtest/gtest.h>

#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "support/TestData.h"

#include <string>
#include <vector>

namespace iotest {

using qeltest::readFile;
using qeltest::writeFile;
bool fileExists(const std::string& path);

// A triangle mesh as a peer reader sees it.
struct PeerMesh
{
    bool ok = false;
    std::vector<QVD::Vector3<float>> points;
    std::vector<QVD::qelFaceIndices3<unsigned int>> triangles;
};

// Assimp with triangulation only (no joining or reordering), all meshes appended.
PeerMesh readWithAssimp(const std::string& path);
// vtkPLYReader or vtkSTLReader (point merging off) by extension.
PeerMesh readWithVtk(const std::string& path);

// Every triangle's corners agree, triangle by triangle, within the tolerance
// relative to magnitudes above 1 (Assimp parses text numbers approximately).
::testing::AssertionResult sameTriangles(const std::vector<QVD::Vector3<float>>& positions,
                                         const std::vector<QVD::qelFaceIndices3<unsigned int>>& triangles,
                                         const PeerMesh& peer, float tolerance = 1e-6f);

std::string stlModel(const std::string& relative);
std::string assimpModel(const std::string& relative);

}  // namespace iotest
