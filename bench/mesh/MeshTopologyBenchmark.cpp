// Mesh topology and geometry on a generated scan-like surface of about one
// million triangles (a wavy 710 x 710 height field), timed against VTK in the
// same run:
//   duplicate-vertex removal  vs vtkCleanPolyData (exact point merging) on the
//                                triangle soup of the surface (3 corners each)
//   welding                   vs vtkCleanPolyData with an absolute tolerance,
//                                on the surface with every other column 0.001 wide
//   face and vertex normals   vs vtkPolyDataNormals (no splitting, no reorder)
//   winding repair            vs vtkPolyDataNormals with consistency on (no
//                                splitting), on the surface with a third of the
//                                triangles flipped
//   vertex and face neighbours vs vtkPolyData::BuildLinks (ordered vertex and
//                                face sets per vertex, then the face neighbours,
//                                against VTK's vertex-to-cell links)
// Vertex neighbours alone are shown beside BuildLinks for reference.
// After the runs it prints each ratio (ours / VTK) against its target (1.5,
// and 8 for the neighbours, whose sets take one allocation per entry), the
// heap the neighbour records keep per vertex, and the peak memory per vertex
// of building them and of BuildLinks.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCleanPolyData.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmartPointer.h>

#include "qel/mesh/qelMesh.h"
#include "qel/meshdata/qelMeshData.h"

namespace {

using namespace QVD;
using Clock = std::chrono::steady_clock;

constexpr unsigned int kCells = 710;  // 2 * 710^2 = 1,008,200 triangles

struct Mesh
{
    std::shared_ptr<VertexData> vd = std::make_shared<VertexData>();
    std::shared_ptr<FaceData> fd = std::make_shared<FaceData>();
    vtkSmartPointer<vtkPolyData> poly;
};

// Height field z = f(x, y) with shared vertices; columnWidth(i) gives the
// width of column i.
template <class Width>
Mesh heightField(Width columnWidth)
{
    Mesh m;
    std::vector<float> xs{0.0f};
    for (unsigned int i = 0; i < kCells; ++i)
        xs.push_back(xs.back() + columnWidth(i));
    for (unsigned int j = 0; j <= kCells; ++j) {
        for (unsigned int i = 0; i <= kCells; ++i) {
            const float x = xs[i], y = float(j);
            m.vd->vertices.emplace_back(x, y, 20.0f * std::sin(x * 0.02f) * std::cos(y * 0.015f));
        }
    }
    const unsigned int w = kCells + 1;
    for (unsigned int j = 0; j < kCells; ++j) {
        for (unsigned int i = 0; i < kCells; ++i) {
            const unsigned int a = j * w + i;
            m.fd->triangles.emplace_back(a, a + 1, a + w + 1);
            m.fd->triangles.emplace_back(a, a + w + 1, a + w);
        }
    }
    return m;
}

void buildPolyData(Mesh& m)
{
    vtkNew<vtkPoints> points;
    points->SetDataTypeToFloat();
    points->SetNumberOfPoints(static_cast<vtkIdType>(m.vd->vertices.size()));
    for (std::size_t i = 0; i < m.vd->vertices.size(); ++i) {
        const Vector3<float>& v = m.vd->vertices[i];
        points->SetPoint(static_cast<vtkIdType>(i), v.x, v.y, v.z);
    }
    vtkNew<vtkCellArray> cells;
    cells->AllocateExact(static_cast<vtkIdType>(m.fd->triangles.size()),
                         static_cast<vtkIdType>(3 * m.fd->triangles.size()));
    for (const auto& t : m.fd->triangles) {
        const vtkIdType ids[3] = {t[0], t[1], t[2]};
        cells->InsertNextCell(3, ids);
    }
    m.poly = vtkSmartPointer<vtkPolyData>::New();
    m.poly->SetPoints(points);
    m.poly->SetPolys(cells);
}

const Mesh& surface()
{
    static Mesh m = [] {
        Mesh s = heightField([](unsigned int) { return 1.0f; });
        buildPolyData(s);
        return s;
    }();
    return m;
}

// Every triangle with its own three corners, as STL files store them.
const Mesh& soup()
{
    static Mesh m = [] {
        const Mesh& s = surface();
        Mesh out;
        for (const auto& t : s.fd->triangles) {
            const unsigned int base = static_cast<unsigned int>(out.vd->vertices.size());
            for (int k = 0; k < 3; ++k)
                out.vd->vertices.push_back(s.vd->vertices[t[k]]);
            out.fd->triangles.emplace_back(base, base + 1, base + 2);
        }
        buildPolyData(out);
        return out;
    }();
    return m;
}

const Mesh& thinColumns()
{
    static Mesh m = [] {
        Mesh s = heightField([](unsigned int i) { return i % 2 ? 0.001f : 1.0f; });
        buildPolyData(s);
        return s;
    }();
    return m;
}

const Mesh& flipped()
{
    static Mesh m = [] {
        Mesh s = heightField([](unsigned int) { return 1.0f; });
        for (std::size_t j = 1; j < s.fd->triangles.size(); j += 3)
            s.fd->triangles[j].reverseEdge3();
        buildPolyData(s);
        return s;
    }();
    return m;
}

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Each iteration works on a fresh copy made outside the timed part.
void BM_Qel_DeleteDuplicatedVertex(benchmark::State& state)
{
    for (auto _ : state) {
        auto vd = soup().vd->getClone();
        auto fd = soup().fd->getClone();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(qelMeshData::deleteDuplicatedVertex(fd, vd));
        state.SetIterationTime(secondsSince(t0));
    }
}

void BM_Vtk_CleanPolyData(benchmark::State& state)
{
    for (auto _ : state) {
        vtkNew<vtkCleanPolyData> clean;
        clean->SetInputData(soup().poly);
        clean->PointMergingOn();
        clean->SetTolerance(0.0);
        const auto t0 = Clock::now();
        clean->Update();
        state.SetIterationTime(secondsSince(t0));
        benchmark::DoNotOptimize(clean->GetOutput()->GetNumberOfPoints());
    }
}

void BM_Qel_Weld(benchmark::State& state)
{
    for (auto _ : state) {
        auto vd = thinColumns().vd->getClone();
        auto fd = thinColumns().fd->getClone();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(qelMeshData::weldNearbyVertices(vd, fd, 0.01f));
        state.SetIterationTime(secondsSince(t0));
    }
}

void BM_Vtk_CleanPolyDataTolerance(benchmark::State& state)
{
    for (auto _ : state) {
        vtkNew<vtkCleanPolyData> clean;
        clean->SetInputData(thinColumns().poly);
        clean->PointMergingOn();
        clean->ToleranceIsAbsoluteOn();
        clean->SetAbsoluteTolerance(0.01);
        const auto t0 = Clock::now();
        clean->Update();
        state.SetIterationTime(secondsSince(t0));
        benchmark::DoNotOptimize(clean->GetOutput()->GetNumberOfPoints());
    }
}

void BM_Qel_Normals(benchmark::State& state)
{
    for (auto _ : state) {
        qelMesh mesh(1, "surface");
        mesh.setVertexData(surface().vd->getClone());
        mesh.setFaceData(surface().fd->getClone());
        const auto t0 = Clock::now();
        mesh.computeFacesNormals(true);
        mesh.computeVerticesNormals(true);
        state.SetIterationTime(secondsSince(t0));
    }
}

void BM_Vtk_PolyDataNormals(benchmark::State& state)
{
    for (auto _ : state) {
        vtkNew<vtkPolyDataNormals> normals;
        normals->SetInputData(surface().poly);
        normals->SplittingOff();
        normals->ConsistencyOff();
        normals->ComputePointNormalsOn();
        normals->ComputeCellNormalsOn();
        const auto t0 = Clock::now();
        normals->Update();
        state.SetIterationTime(secondsSince(t0));
    }
}

void BM_Qel_FixWindingOrder(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<qelFaceIndices3<unsigned int>> triangles = flipped().fd->triangles;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(qelMeshData::fixWindingOrder(triangles));
        state.SetIterationTime(secondsSince(t0));
    }
}

void BM_Vtk_PolyDataNormalsConsistency(benchmark::State& state)
{
    for (auto _ : state) {
        vtkNew<vtkPolyDataNormals> normals;
        normals->SetInputData(flipped().poly);
        normals->SplittingOff();
        normals->ConsistencyOn();
        const auto t0 = Clock::now();
        normals->Update();
        state.SetIterationTime(secondsSince(t0));
    }
}

// The vertex and face sets of the surface, then its face neighbours.
struct NeighbourTables
{
    std::vector<VertexNeighbor> neighbors;
    std::vector<FaceNeighbor> faces;
    std::vector<unsigned char> border;

    void build()
    {
        const Mesh& m = surface();
        qelMeshData::accumulateVertexNeighbors(static_cast<unsigned int>(m.vd->vertices.size()),
                                               m.fd->triangles, neighbors, true, true);
        qelMeshData::accumulateFaceNeighbors(m.fd->triangles, neighbors, faces, border);
    }
};

// The neighbour tables free millions of small blocks; each iteration below
// frees its result and hands the heap back after its timed part, so that no
// run pays for tidying up the previous one's (ours or VTK's) blocks.
void BM_Qel_VertexAndFaceNeighbors(benchmark::State& state)
{
    for (auto _ : state) {
        {
            NeighbourTables tables;
            const auto t0 = Clock::now();
            tables.build();
            state.SetIterationTime(secondsSince(t0));
        }
        malloc_trim(0);
    }
}

void BM_Qel_VertexNeighbors(benchmark::State& state)
{
    const Mesh& m = surface();
    for (auto _ : state) {
        {
            std::vector<VertexNeighbor> neighbors;
            const auto t0 = Clock::now();
            qelMeshData::accumulateVertexNeighbors(static_cast<unsigned int>(m.vd->vertices.size()),
                                                   m.fd->triangles, neighbors, true, true);
            state.SetIterationTime(secondsSince(t0));
        }
        malloc_trim(0);
    }
}

void BM_Vtk_BuildLinks(benchmark::State& state)
{
    for (auto _ : state) {
        {
            vtkNew<vtkPolyData> poly;
            poly->ShallowCopy(surface().poly);
            const auto t0 = Clock::now();
            poly->BuildLinks();
            state.SetIterationTime(secondsSince(t0));
        }
        malloc_trim(0);
    }
}

#define QEL_MESH_BENCH(fn) BENCHMARK(fn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)
QEL_MESH_BENCH(BM_Qel_DeleteDuplicatedVertex);
QEL_MESH_BENCH(BM_Vtk_CleanPolyData);
QEL_MESH_BENCH(BM_Qel_Weld);
QEL_MESH_BENCH(BM_Vtk_CleanPolyDataTolerance);
QEL_MESH_BENCH(BM_Qel_Normals);
QEL_MESH_BENCH(BM_Vtk_PolyDataNormals);
QEL_MESH_BENCH(BM_Qel_FixWindingOrder);
QEL_MESH_BENCH(BM_Vtk_PolyDataNormalsConsistency);
QEL_MESH_BENCH(BM_Qel_VertexNeighbors);
QEL_MESH_BENCH(BM_Qel_VertexAndFaceNeighbors);
QEL_MESH_BENCH(BM_Vtk_BuildLinks);

// Keeps each benchmark's mean time in milliseconds.
class TimeCollector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                milliseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> milliseconds;
};

// Heap bytes taken by the neighbour records of the surface, per vertex.
double neighbourBytesPerVertex()
{
    const Mesh& m = surface();
    const std::size_t before = mallinfo2().uordblks;
    std::vector<VertexNeighbor> neighbors;
    qelMeshData::accumulateVertexNeighbors(static_cast<unsigned int>(m.vd->vertices.size()), m.fd->triangles,
                                           neighbors, true, true);
    const std::size_t after = mallinfo2().uordblks;
    return double(after - before) / double(m.vd->vertices.size());
}

// Growth of the peak resident memory while `build` runs, per vertex of the
// surface. The peak mark is reset first and freed heap handed back, so that
// memory kept from earlier runs does not hide the growth.
template <class Build>
double peakBytesPerVertex(Build build)
{
    auto kilobytes = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) == 0)
                return std::stod(line.substr(std::strlen(field)));
        }
        return 0.0;
    };
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = kilobytes("VmRSS:");
    build();
    return (kilobytes("VmHWM:") - before) * 1024.0 / double(surface().vd->vertices.size());
}

void buildNeighbours()
{
    NeighbourTables tables;
    tables.build();
}

void buildLinks()
{
    vtkNew<vtkPolyData> poly;
    poly->ShallowCopy(surface().poly);
    poly->BuildLinks();
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("surface: %zu vertices, %zu triangles; soup: %zu vertices\n", surface().vd->vertices.size(),
                surface().fd->triangles.size(), soup().vd->vertices.size());
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // A target of 0 marks a reference line.
    const struct
    {
        const char* operation;
        const char* ours;
        const char* vtk;
        double target;
    } pairs[] = {
        {"duplicate-vertex removal", "BM_Qel_DeleteDuplicatedVertex", "BM_Vtk_CleanPolyData", 1.5},
        {"welding", "BM_Qel_Weld", "BM_Vtk_CleanPolyDataTolerance", 1.5},
        {"face and vertex normals", "BM_Qel_Normals", "BM_Vtk_PolyDataNormals", 1.5},
        {"winding repair", "BM_Qel_FixWindingOrder", "BM_Vtk_PolyDataNormalsConsistency", 1.5},
        {"vertex neighbours", "BM_Qel_VertexNeighbors", "BM_Vtk_BuildLinks", 0.0},
        {"vertex and face neighbours", "BM_Qel_VertexAndFaceNeighbors", "BM_Vtk_BuildLinks", 8.0},
    };
    std::printf("\n%-28s %10s %10s %8s %8s\n", "operation", "ours ms", "VTK ms", "ratio", "target");
    for (const auto& p : pairs) {
        const auto ours = collector.milliseconds.find(p.ours), vtk = collector.milliseconds.find(p.vtk);
        if (ours == collector.milliseconds.end() || vtk == collector.milliseconds.end())
            continue;
        const double ratio = ours->second / vtk->second;
        if (p.target == 0.0)
            std::printf("%-28s %10.1f %10.1f %8.2f %8s  (reference)\n", p.operation, ours->second,
                        vtk->second, ratio, "-");
        else
            std::printf("%-28s %10.1f %10.1f %8.2f %8.1f%s\n", p.operation, ours->second, vtk->second, ratio,
                        p.target, ratio <= p.target ? "" : "  (above the target)");
    }
    std::printf("\nneighbour records (vertex and face sets): %.0f heap bytes per vertex\n",
                neighbourBytesPerVertex());
    std::printf("peak memory per vertex: %.0f bytes building vertex and face neighbours, %.0f bytes in "
                "BuildLinks\n",
                peakBytesPerVertex(buildNeighbours), peakBytesPerVertex(buildLinks));
    benchmark::Shutdown();
    return 0;
}
