/*
 * Reads a mesh file with Assimp or VTK into the common PeerMesh form and compares a mesh with it.
 * Both readers report failure through the ok flag, which sameTriangles() tests first, so a caller
 * can pass their result on unchecked. The comparison goes by corner positions and not by indices,
 * so the two sides may number or share their points differently, but triangles and corners must
 * come in the same order.
 */
#include <gtest/gtest.h>

#include "IoTestSupport.h"

#include "support/AssimpMesh.h"
#include "support/TestData.h"

#include <assimp/postprocess.h>
#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPLYReader.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace iotest {

bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

PeerMesh readWithAssimp(const std::string& path)
{
    PeerMesh mesh;
    qeltest::AssimpMesh read = qeltest::readWithAssimp(path, aiProcess_Triangulate);
    mesh.ok = read.ok;
    mesh.points = std::move(read.positions);
    mesh.triangles = std::move(read.triangles);
    return mesh;
}

PeerMesh readWithVtk(const std::string& path)
{
    PeerMesh mesh;
    vtkPolyData* data = nullptr;
    // Both readers live to the end of the function because data points to an output that its
    // reader owns. Declared inside the branches, they would be gone before the points are copied.
    vtkNew<vtkPLYReader> ply;
    vtkNew<vtkSTLReader> stl;
    // The extension is compared as written, and whatever is not exactly ".ply" goes to the STL
    // reader.
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext == ".ply") {
        ply->SetFileName(path.c_str());
        ply->Update();
        data = ply->GetOutput();
    } else {
        stl->SetFileName(path.c_str());
        stl->MergingOff();
        stl->Update();
        data = stl->GetOutput();
    }
    // Returns with ok still false, so a file without points counts as unread.
    if (!data || !data->GetPoints())
        return mesh;
    for (vtkIdType i = 0; i < data->GetNumberOfPoints(); ++i) {
        double p[3];
        data->GetPoint(i, p);
        mesh.points.emplace_back(static_cast<float>(p[0]), static_cast<float>(p[1]),
                                 static_cast<float>(p[2]));
    }
    vtkCellArray* polys = data->GetPolys();
    vtkNew<vtkIdList> ids;
    polys->InitTraversal();
    while (polys->GetNextCell(ids)) {
        // Cuts a polygon into a fan around its first corner: 0 1 2 3 gives (0, 1, 2) and (0, 2,
        // 3). Cells of fewer than three corners give nothing.
        for (vtkIdType k = 1; k + 1 < ids->GetNumberOfIds(); ++k)
            mesh.triangles.emplace_back(static_cast<unsigned>(ids->GetId(0)),
                                        static_cast<unsigned>(ids->GetId(k)),
                                        static_cast<unsigned>(ids->GetId(k + 1)));
    }
    mesh.ok = true;
    return mesh;
}

::testing::AssertionResult sameTriangles(const std::vector<QVD::Vector3<float>>& positions,
                                         const std::vector<QVD::qelFaceIndices3<unsigned int>>& triangles,
                                         const PeerMesh& peer, float tolerance)
{
    if (!peer.ok)
        return ::testing::AssertionFailure() << "the peer could not read the file";
    // Equal sizes let the loop below use one index for both lists.
    if (triangles.size() != peer.triangles.size())
        return ::testing::AssertionFailure()
               << triangles.size() << " triangles, the peer has " << peer.triangles.size();
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (int c = 0; c < 3; ++c) {
            // at() throws on an index beyond the points, so a bad index fails the test instead of
            // reading stray memory.
            const auto& a = positions.at(triangles[t][c]);
            const auto& b = peer.points.at(peer.triangles[t][c]);
            // The tolerance is absolute up to magnitude 1 and relative above it: with 1e-6, a
            // value near 200 may be off by 2e-4.
            const auto differs = [tolerance](float u, float v) {
                return std::abs(u - v) > tolerance * std::max(1.0f, std::abs(v));
            };
            if (differs(a.x, b.x) || differs(a.y, b.y) || differs(a.z, b.z))
                return ::testing::AssertionFailure()
                       << "triangle " << t << " corner " << c << ": (" << a.x << ", " << a.y << ", " << a.z
                       << ") against the peer's (" << b.x << ", " << b.y << ", " << b.z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

std::string stlModel(const std::string& relative)
{
    return qeltest::npmTestDataDir() + "/stl-models/" + relative;
}

std::string assimpModel(const std::string& relative)
{
    return qeltest::assimpModelsDir() + "/" + relative;
}

}  // namespace iotest
