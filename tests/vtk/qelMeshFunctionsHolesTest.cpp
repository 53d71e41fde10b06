/*
 * Reads one bunny STL file twice, through the engine's reader with its hole detection and through
 * a VTK pipeline, and expects the same border loops from both. The loops are compared as sorted
 * vertex counts, so neither their order nor their starting points matter. The fixed counts would
 * also show a change that altered both sides alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include <vtkCellArray.h>
#include <vtkFeatureEdges.h>
#include <vtkIdList.h>
#include <vtkSTLReader.h>
#include <vtkStripper.h>

#include "VtkTestMeshes.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/mesh/qelMeshFunctions.h"
#include "qel/mesh/qelMeshList.h"
#include "support/TestData.h"

using namespace QVD;
using namespace vtktest;

namespace {

// The vertex counts of the border loops, as VTK's boundary edges joined
// into polylines give them.
std::vector<std::size_t> vtkLoopSizes(const std::string& path)
{
    // STL stores the corners of each triangle separately. The reader merges equal points by
    // default; without shared points each triangle edge would look like a boundary.
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(path.c_str());
    auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
    edges->SetInputConnection(reader->GetOutputPort());
    edges->BoundaryEdgesOn();
    edges->FeatureEdgesOff();
    edges->NonManifoldEdgesOff();
    edges->ManifoldEdgesOff();
    auto stripper = vtkSmartPointer<vtkStripper>::New();
    stripper->SetInputConnection(edges->GetOutputPort());
    stripper->Update();
    std::vector<std::size_t> sizes;
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* lines = stripper->GetOutput()->GetLines();
    for (lines->InitTraversal(); lines->GetNextCell(ids);) {
        // A closed polyline repeats its first point at the end.
        const vtkIdType n = ids->GetNumberOfIds();
        sizes.push_back(std::size_t(ids->GetId(0) == ids->GetId(n - 1) ? n - 1 : n));
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

TEST(qelMeshFunctionsHolesTest, BunnyHolesAreTheLoopsVtkFinds)
{
    const std::string path = qeltest::npmTestDataDir() + "/stl-models/objects/bunny.bin.stl";
    ASSERT_TRUE(qeltest::requireFile(path));
    qelSTLFileHandler stl;
    ASSERT_TRUE(stl.execute(path.c_str()));
    qelMeshList list;
    qelMesh* bunny = list.add(1, "bunny");
    bunny->getVertexData()->vertices = stl.getPositions();
    bunny->getFaceData()->triangles = stl.getTriangles();
    bunny->computeBoundingBox();

    std::ostringstream printed;
    // detectHoles prints to std::cout, so its text is caught here. The old buffer goes back before
    // printed is destroyed, or std::cout would be left writing into a dead buffer.
    std::streambuf* old = std::cout.rdbuf(printed.rdbuf());
    const int holes = qelMeshFunctions::detectHoles(&list, 1e9f);
    std::cout.rdbuf(old);
    EXPECT_EQ(printed.str().rfind("Removed duplicates: ", 0), 0u);

    std::vector<std::size_t> sizes;
    for (const auto& loop : bunny->getVertexData()->boundaryLoops)
        sizes.push_back(loop.size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(holes, 5);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{22, 39, 40, 42, 80}));
    EXPECT_EQ(sizes, vtkLoopSizes(path));
}

}  // namespace
