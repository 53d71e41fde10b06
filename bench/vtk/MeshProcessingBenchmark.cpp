// Mesh processing against its peers, each on one thread:
// - merging two overlapping halves of the Stanford bunny (millimetres, voxel
//   1 mm, distance 2 mm): our distance modeller and contouring against
//   vtkImplicitModeller and vtkContourFilter on the same grid (target: at
//   most 1.2x); our whole merging pipeline is timed too;
// - contouring a 256^3 field: ours against vtkSynchronizedTemplates3D
//   (target: at most 1.2x);
// - one fine-registration iteration on two overlapping crops of the Stanford
//   dragon (millimetres, 0.5 degrees and 0.3 mm apart) against one iteration
//   of Open3D's point-to-plane ICP on the same views (target: at most 3x),
//   with the accuracy both reach printed;
// - hole detection on a grid of 1M triangles with 400 holes against
//   vtkFeatureEdges and vtkStripper (target: at most 1x).
// Needs the npm models of scripts/setup.sh; Open3D is Debian's python3-open3d
// (run by /usr/bin/python3, or QEL_PYTHON).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCleanPolyData.h>
#include <vtkContourFilter.h>
#include <vtkFeatureEdges.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkImplicitModeller.h>
#include <vtkLandmarkTransform.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkPointLocator.h>
#include <vtkStripper.h>
#include <vtkSynchronizedTemplates3D.h>

#include "RatioReporter.h"
#include "qel/io/qelPLYFileHandler.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/mesh/qelMeshFunctions.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkChain.h"
#include "qel/vtk/qelVtkRegistration.h"
#include "qel/vtk/qelvtkContourFilter.h"
#include "qel/vtk/qelvtkImplicitModeller.h"
#include "qel/vtk/qelvtkSynchronizedTemplates3D.h"
#include "vtk/RegistrationScene.h"

namespace {

using namespace QVD;

const std::string kNpm = std::string(QEL_SOURCE_DIR) + "/.testdata/node_modules";
const std::string kScratch = std::filesystem::temp_directory_path().string();

// Ends the whole process with status 1, as a missing model leaves nothing to compare. Being
// noreturn, it lets callers carry on as if their check had succeeded.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// ---- Merging

// The two halves of the bunny (in mm) overlapping by 6 mm, appended and
// pre-cleaned as the merger sees them, with the merger's grid.
struct Halves
{
    // Filled in order by the constructor: list, appended, cleaned, grid, fraction, each made from
    // the ones before it. Later readers share them, so they must stay unchanged.
    qelMeshList list;
    vtkSmartPointer<vtkPolyData> appended;
    vtkSmartPointer<vtkPolyData> cleaned;
    qelMeshVtkUtil::MergerGrid grid;
    double fraction = 0.0;
    static constexpr double kVoxel = 1.0;
    static constexpr double kDistance = 2.0;

    Halves()
    {
        qelSTLFileHandler stl;
        stl.setDuplicateRemovalFlagEnabled(true);
        if (!stl.execute((kNpm + "/stl-models/objects/bunny.bin.stl").c_str()))
            fail("cannot read the bunny; run scripts/setup.sh");
        std::vector<Vector3<float>> v;
        // The factor of 1000 brings the model to millimetres, the unit of kVoxel, kDistance and
        // the 3 mm margins below.
        for (const auto& p : stl.getPositions())
            v.push_back(p * 1000.0f);
        float lo = v[0].x, hi = v[0].x;
        for (const auto& p : v) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        const float mid = 0.5f * (lo + hi);
        for (int side = 0; side < 2; ++side) {
            // Both halves keep the full vertex list, so the triangles' indices stay valid without
            // renumbering.
            qelMesh* half = list.add(unsigned(side + 1), side ? "right" : "left");
            half->getVertexData()->vertices = v;
            for (const auto& t : stl.getTriangles()) {
                // A triangle is placed by the x of its centroid. With mid = 10, a centroid at 8
                // goes to both halves (8 < 13 and 8 > 7), one at 4 only to the left and one at 15
                // only to the right.
                const float x = (v[t.V1()].x + v[t.V2()].x + v[t.V3()].x) / 3.0f;
                if (side ? x > mid - 3.0f : x < mid + 3.0f)
                    half->getFaceData()->triangles.push_back(t);
            }
        }
        std::unique_ptr<qelMesh> all(list.getAppendedAsset());
        if (!all || !qelMeshVtkUtil::toVTK(all.get(), appended))
            fail("cannot append the halves");
        cleaned = qelVtkChain::update(qelVtkChain::makePreCleaning(false), appended);
        if (!cleaned || !qelMeshVtkUtil::volumetricMergerGrid(cleaned->GetBounds(), kVoxel, grid))
            fail("cannot grid the halves");
        // The modellers take their maximum distance as a fraction of the model's size, not in
        // millimetres, so the conversion has to wait for the grid.
        fraction = grid.distanceFraction(kDistance);
    }
};

// Built on the first call, which each merging benchmark makes before its timed loop.
const Halves& halves()
{
    static const Halves h;
    return h;
}

// Times the distance field and the contour only, on the cleaned input and ready grid. The filters
// are made anew in each iteration because a VTK pipeline with unchanged inputs does not execute
// again on Update().
void mergeCoreOurs(benchmark::State& state)
{
    const Halves& h = halves();
    for (auto _ : state) {
        auto modeller = vtkSmartPointer<qelvtkImplicitModeller>::New();
        modeller->SetInputData(h.cleaned);
        modeller->SetModelBounds(const_cast<double*>(h.grid.bounds));
        modeller->SetSampleDimensions(const_cast<int*>(h.grid.dimensions));
        modeller->SetMaximumDistance(h.fraction);
        modeller->SetNumberOfThreads(1);
        modeller->AdjustBoundsOff();
        modeller->CappingOff();
        auto contour = vtkSmartPointer<qelvtkContourFilter>::New();
        contour->SetInputConnection(modeller->GetOutputPort());
        contour->UseScalarTreeOn();
        contour->SetValue(0, 0.0);
        contour->Update();
        state.counters["triangles"] = double(contour->GetOutput()->GetNumberOfPolys());
    }
    // The first factor is made a double so that the product of the three dimensions is not
    // computed in int.
    state.counters["samples"] = double(h.grid.dimensions[0]) * h.grid.dimensions[1] * h.grid.dimensions[2];
}

// The same input, grid, distance and thread count as mergeCoreOurs; any change to one must be made
// in the other or the ratio loses its meaning.
void mergeCoreVtk(benchmark::State& state)
{
    const Halves& h = halves();
    for (auto _ : state) {
        auto modeller = vtkSmartPointer<vtkImplicitModeller>::New();
        modeller->SetInputData(h.cleaned);
        modeller->SetModelBounds(const_cast<double*>(h.grid.bounds));
        modeller->SetSampleDimensions(const_cast<int*>(h.grid.dimensions));
        modeller->SetMaximumDistance(h.fraction);
        modeller->SetNumberOfThreads(1);
        // Per-voxel mode computes each sample's distance from the nearby cells, and it is the mode
        // in which VTK's thread count applies.
        modeller->SetProcessModeToPerVoxel();
        // Keeps VTK from enlarging the bounds, so both modellers sample the same grid. Capping
        // would overwrite the outer samples to close the surface at the border.
        modeller->AdjustBoundsOff();
        modeller->CappingOff();
        modeller->SetOutputScalarTypeToFloat();
        auto contour = vtkSmartPointer<vtkContourFilter>::New();
        contour->SetInputConnection(modeller->GetOutputPort());
        contour->UseScalarTreeOn();
        // VTK's field is unsigned: its surface half a voxel off the scans.
        contour->SetValue(0, 0.5 * Halves::kVoxel);
        contour->Update();
        state.counters["triangles"] = double(contour->GetOutput()->GetNumberOfPolys());
    }
}

// Starts from the appended halves before cleaning, and passes voxel and distance in millimetres,
// where the core benchmarks get the finished grid and fraction.
void mergeWholeOurs(benchmark::State& state)
{
    const Halves& h = halves();
    for (auto _ : state) {
        vtkSmartPointer<vtkPolyData> out;
        if (!qelMeshVtkUtil::volumetricMeshMergerPipeline(h.appended, out, Halves::kVoxel, Halves::kDistance))
            state.SkipWithError("merging failed");
        else
            state.counters["triangles"] = double(out->GetNumberOfPolys());
    }
}

// ---- Contouring

// f = |x| + 0.15 sin(5x) sin(5y) sin(5z) on [-1, 1]^3, 256 samples per axis.
vtkImageData* field()
{
    // Made once and held by the static pointer, so the raw pointer returned stays valid until
    // exit.
    static const vtkSmartPointer<vtkImageData> image = [] {
        const int n = 256;
        auto img = vtkSmartPointer<vtkImageData>::New();
        img->SetDimensions(n, n, n);
        img->SetOrigin(-1, -1, -1);
        // 256 samples span 255 intervals, so h = 2 / 255 and the last sample falls on +1.
        const double h = 2.0 / (n - 1);
        img->SetSpacing(h, h, h);
        auto a = vtkSmartPointer<vtkFloatArray>::New();
        a->SetName("field");
        a->SetNumberOfTuples(vtkIdType(n) * n * n);
        float* p = a->GetPointer(0);
        // x runs fastest and z slowest, the order in which vtkImageData numbers its points;
        // another nesting would swap the axes.
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const double x = -1 + i * h, y = -1 + j * h, z = -1 + k * h;
                    *p++ = float(std::sqrt(x * x + y * y + z * z) +
                                 0.15 * std::sin(5 * x) * std::sin(5 * y) * std::sin(5 * z));
                }
        img->GetPointData()->SetScalars(a);
        return img;
    }();
    return image;
}

// One body for both filters, so they get identical input and settings. Filter needs the usual VTK
// calls used below.
template <class Filter>
void contourField(benchmark::State& state)
{
    vtkImageData* input = field();
    for (auto _ : state) {
        auto f = vtkSmartPointer<Filter>::New();
        f->SetInputData(input);
        // The sine term is at most 0.15 in size, so the 0.6 surface lies between radius 0.45 and
        // 0.75 and closes inside the box.
        f->SetValue(0, 0.6);
        f->Update();
        state.counters["triangles"] = double(f->GetOutput()->GetNumberOfPolys());
    }
}

// ---- Registration

struct Views
{
    // Crop 0 is the fixed reference and crop 1 the moving view. Only the moving view's pose
    // changes, so the locator over the reference is built once and stays valid.
    regscene::Crops crops;
    RegistrationEntry reference, moving;
    vtkSmartPointer<vtkPointLocator> locator = vtkSmartPointer<vtkPointLocator>::New();
    std::vector<vtkIdType> features;

    // The angle and shift (0.3 / sqrt(2) = 0.212) are repeated in printAccuracy, and must match
    // there for the timing and the accuracy to describe the same misalignment.
    Views() : crops(dragon(), 0.5, 0.3 / std::sqrt(2.0))
    {
        if (!qelMeshVtkUtil::toVTK(crops.list.get(0), reference.polyData) ||
            !qelMeshVtkUtil::toVTK(crops.list.get(1), moving.polyData))
            fail("cannot convert the crops");
        // Links give the cells around each point, which polygon data does not hold until they are
        // built.
        reference.polyData->BuildLinks();
        locator->SetDataSet(reference.polyData);
        locator->BuildLocator();
        // Both curvatures must be in place before featurePoints, which takes the moving entry as
        // its input.
        moving.maximumCurvature = curvature(VTK_CURVATURE_MAXIMUM);
        moving.minimumCurvature = curvature(VTK_CURVATURE_MINIMUM);
        features = qelVtkRegistration::featurePoints(moving, 0.5);
    }

    static const regscene::Shape& dragon()
    {
        const regscene::Shape& d = regscene::dragon(kNpm, kScratch, 2);
        if (d.vertices.empty())
            fail("cannot read the dragon; run scripts/setup.sh");
        return d;
    }

    // Returns the filter itself, already updated, since the entry stores the filter and not just
    // its output.
    vtkSmartPointer<vtkCurvatures> curvature(int type)
    {
        auto c = vtkSmartPointer<vtkCurvatures>::New();
        c->SetInputData(moving.polyData);
        c->SetCurvatureType(type);
        c->Update();
        return c;
    }
};

// Not const, because each fine iteration moves the moving view. That movement lasts beyond the
// benchmark, so code needing the original misalignment must build new Crops.
Views& views()
{
    static Views v;
    return v;
}

// One fine iteration: pairs, rigid fit, move.
void fineIterationOurs(benchmark::State& state)
{
    Views& v = views();
    // Declared outside the loop so that the pair count of the last iteration can be read after it.
    auto source = vtkSmartPointer<vtkPoints>::New();
    auto target = vtkSmartPointer<vtkPoints>::New();
    for (auto _ : state) {
        double mean = 0.0;
        qelVtkRegistration::findRegistrationCorrespondences(v.moving, v.locator, v.features, 1.0, 1e-4,
                                                            source, target, mean);
        // The transform maps the moving points onto their partners in the reference. Rigid-body
        // mode allows rotation and translation but no scaling.
        auto fit = vtkSmartPointer<vtkLandmarkTransform>::New();
        fit->SetSourceLandmarks(source);
        fit->SetTargetLandmarks(target);
        fit->SetModeToRigidBody();
        fit->Update();
        double m[16];
        vtkMatrix4x4::DeepCopy(m, fit->GetMatrix());
        // The next iteration starts from the pose reached here, so only the first one sees the
        // full initial misalignment.
        qelVtkRegistration::transformRegistrationEntry(v.moving, m);
    }
    state.counters["features"] = double(v.features.size());
    state.counters["pairs"] = double(source->GetNumberOfPoints());
}

std::string python()
{
    const char* p = std::getenv("QEL_PYTHON");
    return p ? p : "/usr/bin/python3";
}

// Open3D's output lines for the two views: its timings and its matrix.
struct Open3dRun
{
    // Stays negative until the script's timing line is read; the callers test this to tell whether
    // there is a result.
    double iterationMs = -1.0;
    double kdTreeMs = -1.0;
    double matrix[16] = {};
};

// The script runs once, on the first call, and its result serves both the timing entry and
// printAccuracy.
const Open3dRun& open3d()
{
    static const Open3dRun run = [] {
        Open3dRun r;
        Views& v = views();
        std::string paths[2];
        for (int c = 0; c < 2; ++c) {
            // The order is reversed: c = 0 writes crop 1, the moving view, and c = 1 writes crop
            // 0. The matrix therefore applies to crop 1, as printAccuracy uses it.
            const qelMesh* mesh = v.crops.list.get(std::size_t(1 - c));
            paths[c] = kScratch + "/qel_view" + std::to_string(1 - c) + ".ply";
            if (!qelPLYFileHandler::Export(paths[c].c_str(), mesh->getVertexData()->vertices, {}, {}, {},
                                           mesh->getFaceData()->triangles, "view"))
                fail("cannot write the views");
        }
        // The 20 is the number of timed calls and the 30 the ICP iterations behind the matrix.
        const std::string command =
            python() + " " + QEL_OPEN3D_SCRIPT + " " + paths[0] + " " + paths[1] + " 1.0 20 30";
        FILE* pipe = ::popen(command.c_str(), "r");
        char line[4096];
        // Each line is a key followed by its values, such as "one_iteration_ms 12.5"; lines with
        // other keys are ignored. The matrix line carries 16 numbers, row by row.
        while (pipe && std::fgets(line, sizeof line, pipe)) {
            std::istringstream in(line);
            std::string key;
            in >> key;
            if (key == "one_iteration_ms")
                in >> r.iterationMs;
            else if (key == "kdtree_ms")
                in >> r.kdTreeMs;
            else if (key == "matrix")
                for (double& x : r.matrix)
                    in >> x;
        }
        // pclose waits for the script and yields its exit status, and is reached only if the pipe
        // opened.
        if (!pipe || ::pclose(pipe) != 0 || r.iterationMs < 0)
            std::fprintf(stderr, "Open3D did not run (install python3-open3d, or set QEL_PYTHON)\n");
        return r;
    }();
    return run;
}

// Does no work of its own: it hands the script's time to the benchmark library, converted to
// seconds (12.5 ms becomes 0.0125). This depends on UseManualTime in the registration.
void fineIterationOpen3d(benchmark::State& state)
{
    const Open3dRun& r = open3d();
    if (r.iterationMs < 0) {
        state.SkipWithError("Open3D missing");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(r.iterationMs / 1000.0);
    state.counters["kd-tree ms"] = r.kdTreeMs;
}

void printAccuracy()
{
    const regscene::Shape& d = Views::dragon();
    // New crops rather than views(), whose moving view the benchmark has already shifted.
    regscene::Crops ours(d, 0.5, 0.3 / std::sqrt(2.0));
    std::vector<unsigned int> moved;
    qelMeshVtkUtil::registerMeshes(&ours.list, 9, 100, 1.0, 0.5, 0.8, 1e-4, &moved);
    const regscene::Error e = regscene::errorOf(ours.list.get(1)->getVertexData()->vertices, ours.truth[1]);
    std::printf("fine registration (dialog defaults, three crops): crop 1 off by %.5f deg, RMS %.5f mm\n",
                e.degrees, e.rms);
    const Open3dRun& r = open3d();
    if (r.iterationMs < 0)
        return;
    // A second set with the same parameters, since the registration above has moved the first;
    // both methods thus start from the same pose.
    regscene::Crops fresh(d, 0.5, 0.3 / std::sqrt(2.0));
    std::vector<Vector3<float>> p = fresh.list.get(1)->getVertexData()->vertices;
    for (auto& x : p) {
        // The old coordinates are copied first, so that all three results are computed from the
        // unmoved point.
        const double q[3] = {x.x, x.y, x.z};
        double o[3];
        // Row i starts at 4 * i and ends with its translation: y, for i = 1, uses entries 4 to 7.
        for (int i = 0; i < 3; ++i)
            o[i] = r.matrix[4 * i] * q[0] + r.matrix[4 * i + 1] * q[1] + r.matrix[4 * i + 2] * q[2] +
                   r.matrix[4 * i + 3];
        x = Vector3<float>(float(o[0]), float(o[1]), float(o[2]));
    }
    const regscene::Error o = regscene::errorOf(p, fresh.truth[1]);
    std::printf("Open3D point-to-plane ICP (30 iterations, two crops): crop 1 off by %.5f deg, RMS %.5f mm\n",
                o.degrees, o.rms);
}

// ---- Hole detection

// A grid of 707 x 707 cells (999,698 triangles) with 400 single-cell holes.
const qelMesh& holedGrid()
{
    static const std::unique_ptr<qelMesh> mesh = [] {
        // w is the number of vertices per row, one more than the cells: 708, or 501,264 vertices
        // in all.
        const unsigned int n = 707, w = n + 1;
        auto m = std::make_unique<qelMesh>(1, "grid");
        auto& v = m->getVertexData()->vertices;
        for (unsigned int j = 0; j <= n; ++j)
            for (unsigned int i = 0; i <= n; ++i)
                v.emplace_back(float(i), float(j), 0.0f);
        auto& t = m->getFaceData()->triangles;
        for (unsigned int j = 0; j < n; ++j)
            for (unsigned int i = 0; i < n; ++i) {
                // Hits 17, 52, ... 682, which is 20 positions per axis and so 400 cells. They are
                // 35 cells apart and clear of the border, so no two holes touch.
                if (i % 35 == 17 && j % 35 == 17)
                    continue;
                // a is the cell's lower-left vertex. Cell i = 2, j = 1 gives a = 710 and the
                // corners 711, 1419 and 1418. Both triangles run counter-clockwise seen from +z,
                // so the shared diagonal is used in opposite directions.
                const unsigned int a = j * w + i;
                t.emplace_back(a, a + 1, a + w + 1);
                t.emplace_back(a, a + w + 1, a + w);
            }
        m->computeBoundingBox();
        return m;
    }();
    return *mesh;
}

void holesOurs(benchmark::State& state)
{
    int found = 0;
    // Each call reports its merged duplicates on the standard output.
    std::ostringstream quiet;
    // Must be undone before quiet is destroyed, or std::cout would keep a pointer to a dead
    // buffer.
    std::streambuf* out = std::cout.rdbuf(quiet.rdbuf());
    for (auto _ : state) {
        state.PauseTiming();
        // Each call gets its own clone, so it never sees a mesh that an earlier call has worked
        // on. Cloning and destroying a million triangles would distort the time, hence the pauses
        // around both.
        auto list = std::make_unique<qelMeshList>();
        list->add(holedGrid().getClone());
        state.ResumeTiming();
        found = qelMeshFunctions::detectHoles(list.get(), 10.0f);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    std::cout.rdbuf(out);
    state.counters["holes"] = found;
}

// Finds holes as boundary edges, those used by a single triangle, joined into polylines by the
// stripper. The grid's outer border qualifies as well: 4 * 707 = 2828 edges beside the holes'
// 1600, so the loop count covers more than the 400 holes.
void holesVtk(benchmark::State& state)
{
    vtkSmartPointer<vtkPolyData> data;
    // The conversion to VTK data happens once, outside the timed loop.
    std::unique_ptr<qelMesh> grid(holedGrid().getClone());
    qelMeshVtkUtil::toVTK(grid.get(), data);
    vtkIdType loops = 0;
    for (auto _ : state) {
        auto edges = vtkSmartPointer<vtkFeatureEdges>::New();
        edges->SetInputData(data);
        edges->BoundaryEdgesOn();
        edges->FeatureEdgesOff();
        edges->NonManifoldEdgesOff();
        edges->ManifoldEdgesOff();
        auto stripper = vtkSmartPointer<vtkStripper>::New();
        stripper->SetInputConnection(edges->GetOutputPort());
        stripper->Update();
        loops = stripper->GetOutput()->GetNumberOfLines();
    }
    state.counters["loops"] = double(loops);
}

}  // namespace

int main(int argc, char** argv)
{
    // VTK's own filters on one thread, as ours.
    ::setenv("VTK_SMP_BACKEND_IN_USE", "Sequential", 1);
    qelVtkChain::silenceWarnings();
    benchmark::Initialize(&argc, argv);
    // The names given here are the keys for printRatio and ran below, so a renamed benchmark must
    // be renamed there too.
    const auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        return benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    };
    add("merge bunny halves/ours modeller+contour", mergeCoreOurs);
    add("merge bunny halves/vtk modeller+contour", mergeCoreVtk);
    add("merge bunny halves/ours whole pipeline", mergeWholeOurs);
    add("contour 256^3/ours", contourField<qelvtkSynchronizedTemplates3D>);
    add("contour 256^3/vtk", contourField<vtkSynchronizedTemplates3D>);
    add("fine registration iteration/ours", fineIterationOurs);
    // Open3D's time is measured by its script, over 20 calls.
    benchmark::RegisterBenchmark("fine registration iteration/open3d", fineIterationOpen3d)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    add("detect holes 1M triangles/ours", holesOurs);
    add("detect holes 1M triangles/vtk", holesVtk);
    qelbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatio("merge bunny halves/ours modeller+contour", "merge bunny halves/vtk modeller+contour",
                        1.2);
    reporter.printRatio("contour 256^3/ours", "contour 256^3/vtk", 1.2);
    reporter.printRatio("fine registration iteration/ours", "fine registration iteration/open3d", 3.0);
    reporter.printRatio("detect holes 1M triangles/ours", "detect holes 1M triangles/vtk", 1.0);
    // The accuracy runs repeat whole registrations, so they are done only when the filter let our
    // registration benchmark run.
    if (reporter.ran("fine registration iteration/ours"))
        printAccuracy();
    benchmark::Shutdown();
    // The ratios are only printed: a missed target does not change the exit status.
    return 0;
}
