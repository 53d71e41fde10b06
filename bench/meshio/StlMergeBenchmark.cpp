// Opening an STL file into one surface: reading the facets and joining the
// corners of facets that meet smoothly (what the document's getSTL does
// before the GL upload), on strips of 2k to 256k facets in the plane x = z,
// where Vector3's own hash puts every position of a y into one bucket, and in
// the plane x = 2z, where it does not. In the same run: the merge as it was,
// an unordered_map under Vector3's hash; VTK's vtkSTLReader with its point
// merging on; and Assimp's importer with JoinIdenticalVertices. Prints the
// time per facet of each, which stays flat where the time is linear.
#include "RatioReporter.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/meshdata/FaceData.h"
#include "qel/meshdata/VertexData.h"
#include "qel/meshdata/qelMeshData.h"
#include "qel/meshio/qelFileMeshFactory.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>

#include <cstdio>
#include <filesystem>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

using namespace QVD;

namespace {

const int kSizes[] = {2000, 4000, 8000, 16000, 256000};

std::string folder()
{
    static const std::string dir = [] {
        const std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        const std::string made = (base / ("qel_stl_merge_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(made);
        return made;
    }();
    return dir;
}

// A binary STL strip of `facets` facets (two per step) in the plane x = slope z.
std::string strip(int facets, float slope)
{
    const std::string path =
        folder() + "/strip_" + std::to_string(facets) + "_" + std::to_string(int(slope)) + ".stl";
    if (std::filesystem::exists(path))
        return path;
    std::vector<Vector3<float>> corners, normals;
    std::vector<qelFaceIndices3<unsigned int>> triangles;
    const Vector3<float> normal = Vector3<float>(1.0f, 0.0f, -slope).getNormalize();
    const auto at = [slope](int step, float y) {
        const float z = static_cast<float>(step) / 1000.0f;
        return Vector3<float>(slope * z, y, z);
    };
    for (int i = 0; i < facets / 2; ++i) {
        const Vector3<float> quad[4] = {at(i, 0), at(i + 1, 0), at(i + 1, 1), at(i, 1)};
        static const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const int* tri : halves) {
            const auto first = static_cast<unsigned int>(corners.size());
            for (int k = 0; k < 3; ++k)
                corners.push_back(quad[tri[k]]);
            triangles.emplace_back(first, first + 1, first + 2);
            normals.push_back(normal);
        }
    }
    qelSTLFileHandler::exportAs(path.c_str(), corners, normals, triangles, true);
    return path;
}

void countFacets(benchmark::State& state, int facets, std::size_t vertices)
{
    state.counters["vertices"] = static_cast<double>(vertices);
    // Facets per second stay flat over the sizes where the time is linear.
    state.counters["facets/s"] = benchmark::Counter(facets, benchmark::Counter::kIsIterationInvariantRate);
}

void readOurs(benchmark::State& state, const std::string& path, int facets)
{
    std::size_t vertices = 0;
    for (auto _ : state) {
        qelSTLFileHandler reader;
        reader.execute(path.c_str());
        VertexData vd;
        FaceData fd;
        vd.vertices = reader.getPositions();
        fd.faceNormals = reader.getNormals();
        fd.triangles = reader.getTriangles();
        qelMeshData::weldSmoothCorners(vd, fd, qelFileMeshFactory::kStlCreaseDegrees);
        vertices = vd.vertices.size();
    }
    countFacets(state, facets, vertices);
}

// The merge as it was: every position into an unordered_map under Vector3's hash.
void readBefore(benchmark::State& state, const std::string& path, int facets)
{
    std::size_t vertices = 0;
    for (auto _ : state) {
        qelSTLFileHandler reader;
        reader.execute(path.c_str());
        std::unordered_map<Vector3<float>, unsigned int, Vector3<float>> map;
        map.max_load_factor(1.0f);
        unsigned int next = 0;
        for (const auto& p : reader.getPositions())
            if (map.try_emplace(p, next).second)
                ++next;
        vertices = map.size();
    }
    countFacets(state, facets, vertices);
}

void readVtk(benchmark::State& state, const std::string& path, int facets)
{
    std::size_t vertices = 0;
    for (auto _ : state) {
        vtkNew<vtkSTLReader> reader;
        reader->SetFileName(path.c_str());
        reader->MergingOn();
        reader->Update();
        vertices = static_cast<std::size_t>(reader->GetOutput()->GetNumberOfPoints());
    }
    countFacets(state, facets, vertices);
}

void readAssimp(benchmark::State& state, const std::string& path, int facets)
{
    std::size_t vertices = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices);
        vertices = scene && scene->mNumMeshes ? scene->mMeshes[0]->mNumVertices : 0;
    }
    countFacets(state, facets, vertices);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> groups;
    for (const int slope : {1, 2}) {
        for (const int facets : kSizes) {
            const std::string group =
                "strip x=" + std::string(slope == 1 ? "" : "2") + "z " + std::to_string(facets);
            const std::string path = strip(facets, static_cast<float>(slope));
            groups.push_back(group);
            const std::pair<const char*, void (*)(benchmark::State&, const std::string&, int)> runs[] = {
                {"ours", readOurs}, {"before", readBefore}, {"vtk", readVtk}, {"assimp", readAssimp}};
            for (const auto& [name, run] : runs)
                benchmark::RegisterBenchmark((group + "/" + name).c_str(), [run = run, path,
                                                                            facets](benchmark::State& s) {
                    run(s, path, facets);
                })->Unit(benchmark::kMillisecond);
        }
    }
    qelbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nPeer time / our time (medians under repetitions):\n");
    for (const std::string& group : groups)
        for (const char* peer : {"before", "vtk", "assimp"}) {
            const double ratio = reporter.ratio(group + "/" + peer, group + "/ours");
            if (ratio > 0)
                std::printf("  %-20s vs %-7s %8.2fx\n", group.c_str(), peer, ratio);
        }
    std::filesystem::remove_all(folder());
    benchmark::Shutdown();
    return 0;
}
