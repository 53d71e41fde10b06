// Whole scans at 640 x 480 and 1280 x 1024: a reference plane, then a Gaussian bump of
// height 30 on it (pitch 16, D 463, L 1000, W 480, H 360), three-step fringe images.
//
// BM_Scan times the scan phase processor (reference, object, mesh) for both unwrapping
// algorithms; BM_ScanStages times the same work stage by stage (wrap, unwrap, depth,
// faces); BM_OpenCV times OpenCV contrib's SinusoidalPattern (computePhaseMap +
// unwrapPhaseMap, PSP) on the same fringe images. After the runs it prints the split, the
// ratio of our object scan (phase, depth and triangles) to OpenCV's object phase, and the
// RMS depth error of every pipeline against the ground truth. OpenCV's unwrapped phases
// carry an arbitrary whole-cycle offset between reference and object; it is removed
// (median phase difference rounded) before its depth is measured, in its favour. Last it
// scans the scenes shaped like real scans (FringeScene's realScanScenes, 481 x 361) with
// both algorithms and prints their RMS depth error, noise-free and with noise of 2 grey
// levels.
#include "QuietStdout.h"
#include "Stopwatch.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/structured_light.hpp>

#include "support/FringeScene.h"
#include "qel/scan/CvMat.h"
#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelPhaseProcessor.h"
#include "qel/scan/qelPhaseToCoord.h"
#include "qel/scan/qelUnwrapPhase.h"
#include "qel/scan/qelWrapPhase.h"
#include "qel/scan/unwrapPhasePCG.h"

namespace {

using namespace QVD;
using qelbench::Clock;
using qelbench::msSince;
constexpr double kPi = 3.14159265358979323846;

struct Scene
{
    qeltest::FringeScene geometry;
    std::vector<cv::Mat> reference;  // three fringe images
    std::vector<cv::Mat> object;     // three fringe images and the texture
};

// Builds the images of a size on the first request and keeps them for the life of the program, so
// the benchmarks of one size share the same input. They call it before their timed loops, which
// keeps the rendering out of the times. The reference stays valid as the map grows, because each
// scene sits behind its own pointer.
const Scene& sceneOf(int cols, int rows)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Scene>> scenes;
    // The subscript inserts an empty pointer for a new size, and since this is a reference to that
    // entry, filling it below also fills the cache.
    std::unique_ptr<Scene>& scene = scenes[{cols, rows}];
    if (!scene) {
        scene = std::make_unique<Scene>();
        scene->geometry.cols = cols;
        scene->geometry.rows = rows;
        scene->geometry.steps = 3;
        scene->geometry.height = qeltest::gaussianBump(30.0, 90.0, -40.0, 30.0);
        scene->reference = scene->geometry.referenceImages();
        scene->object = scene->geometry.objectImages(cv::Vec3b(40, 80, 160));
    }
    return *scene;
}

// algorithm is 0 for the row printed as Old and 1 for Improved. The image lists are copied as
// cv::Mat headers that share their pixels with the cached scene, so the images must not be written
// to through the processor.
void configure(qelPhaseProcessor& processor, const Scene& scene, int algorithm)
{
    processor.algorithm = algorithm;
    processor.pitch = static_cast<float>(scene.geometry.pitch);
    processor.referenceImages = scene.reference;
    processor.objectImages = scene.object;
}

// Compares each vertex with the true height at the vertex's own x and y, so a sideways shift
// counts only as far as the surface slopes there. Errors of 0.3 and 0.4 give sqrt(0.25 / 2) =
// 0.354. No vertices give -1, which a real RMS cannot be.
double rmsDepthError(const std::vector<Vector3<float>>& vertices, const Scene& scene)
{
    double sum = 0.0;
    for (const Vector3<float>& v : vertices) {
        const double e = v.z - scene.geometry.height(v.x, v.y);
        sum += e * e;
    }
    return vertices.empty() ? -1.0 : std::sqrt(sum / vertices.size());
}

// Results for the closing table, keyed by "cols x rows".
struct Row
{
    double ours[2][3] = {};    // per algorithm: reference, object, mesh (ms)
    double stages[2][4] = {};  // per algorithm: wrap, unwrap, depth, faces (ms)
    double oursRms[2] = {-1, -1};
    std::size_t oursVertices[2] = {};
    double opencvReference = 0, opencvObject = 0, opencvRms = -1;
};
// The keys sort as text, so "1280 x 1024" is printed before "640 x 480". An entry starts with zero
// times and RMS values of -1, and those stay for a benchmark that was not run.
std::map<std::string, Row> results;

std::string keyOf(int cols, int rows)
{
    return std::to_string(cols) + " x " + std::to_string(rows);
}

void BM_Scan(benchmark::State& state)
{
    const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    const int algorithm = static_cast<int>(state.range(2));
    const Scene& scene = sceneOf(cols, rows);
    double reference = 0, object = 0, mesh = 0;
    std::vector<Vector3<float>> vertices;
    for (auto _ : state) {
        // A fresh processor for each iteration, so no phase carries over from the last one. Its
        // set-up lies before the first clock reading and is missing from the three counters, but
        // the library's own time per iteration includes it.
        qelPhaseProcessor processor;
        configure(processor, scene, algorithm);
        QuietStdout quiet;
        auto t = Clock::now();
        if (!processor.computeReferencePhase())
            state.SkipWithError("reference failed");
        reference += msSince(t);
        t = Clock::now();
        if (!processor.computeObjectPhase())
            state.SkipWithError("object failed");
        object += msSince(t);
        t = Clock::now();
        if (!processor.computeMesh())
            state.SkipWithError("mesh failed");
        mesh += msSince(t);
        // Overwritten in each iteration; the error is measured after the loop on the last mesh
        // alone, outside the three times.
        vertices = processor.vertices;
    }
    // The figures are means over the iterations, not medians: each sum is divided by the count
    // that sizes() fixes at 3.
    const double n = static_cast<double>(state.iterations());
    Row& row = results[keyOf(cols, rows)];
    row.ours[algorithm][0] = reference / n;
    row.ours[algorithm][1] = object / n;
    row.ours[algorithm][2] = mesh / n;
    row.oursRms[algorithm] = rmsDepthError(vertices, scene);
    row.oursVertices[algorithm] = vertices.size();
    state.counters["reference_ms"] = reference / n;
    state.counters["object_ms"] = object / n;
    state.counters["mesh_ms"] = mesh / n;
}

// The processor's work, stage by stage, on maps of our own.
void BM_ScanStages(benchmark::State& state)
{
    const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    const int algorithm = static_cast<int>(state.range(2));
    const Scene& scene = sceneOf(cols, rows);
    const qeltest::FringeScene& g = scene.geometry;
    double wrap = 0, unwrap = 0, depth = 0, faces = 0;
    for (auto _ : state) {
        // The maps are made anew in each iteration and released at its end, both outside the four
        // stage times.
        auto make = [&](int type) { return createCvMatHolder(rows, cols, type); };
        CvMat** refPhase = make(CV_32FC1);
        CvMat** refUnwrap = make(CV_32FC1);
        CvMat** refCompanion = make(CV_32FC1);
        CvMat** refQuality = make(CV_32FC1);
        CvMat** phase = make(CV_32FC1);
        CvMat** unwrapMask = make(CV_32FC1);
        CvMat** companion = make(CV_32FC1);
        CvMat** marker = make(CV_32FC1);
        CvMat** texture = make(CV_32FC3);
        CvMat** quality = make(CV_32FC1);
        QuietStdout quiet;

        auto t = Clock::now();
        // The reference is wrapped without a texture; the object call below also gets the last
        // image of its set, the texture that follows the three fringe images, and a map for it.
        qelWrapPhase::execute(0.1f, 0.02f, scene.reference, refPhase, refUnwrap, refCompanion, true,
                              cv::Mat(), nullptr);
        qelWrapPhase::execute(0.1f, 0.02f, scene.object, phase, unwrapMask, companion, false,
                              scene.object.back(), texture);
        wrap += msSince(t);

        t = Clock::now();
        // 0 selects the quality-guided unwrapper and anything else the least-squares one. In both
        // branches the reference is unwrapped without a marker map, while the object's marker is
        // kept, because the depth and face stages need it.
        if (algorithm == 0) {
            qelUnwrapPhase::qualityGuided(refPhase, refUnwrap, refCompanion, nullptr, refQuality, false, 0,
                                          0);
            qelUnwrapPhase::qualityGuided(phase, unwrapMask, companion, marker, quality, true, 0, 0);
        } else {
            unwrapPhasePCG(refPhase, refUnwrap, refCompanion, nullptr, refQuality, false, 1, 0.0001f, 0);
            unwrapPhasePCG(phase, unwrapMask, companion, marker, quality, true, 4, 0.0f, 0);
        }
        unwrap += msSince(t);

        t = Clock::now();
        // The grid links the next stages: it starts at zero, goes through getNumberOfVertices and
        // calculateDepth, and getFacesCCW takes it together with the vertices. The stages must
        // therefore run in this order and with the same grid.
        qelPhaseToCoord::VertexGrid grid(rows, std::vector<int>(cols, 0));
        const int count = qelPhaseToCoord::getNumberOfVertices(grid, companion, marker, 3);
        // Must come before calculateDepth, which takes the object's phase and the reference's
        // phase together and so needs their fringe orders to match.
        qelPhaseToCoord::alignFringeOrder(phase, refPhase, companion, marker);
        std::vector<Vector3<float>> vertices(count);
        std::vector<Color4<float>> colours(count);
        const int made = qelPhaseToCoord::calculateDepth(
            vertices, colours, grid, phase, texture, refPhase, companion, marker, static_cast<float>(g.pitch),
            g.D, 0, g.L, 0, g.W, g.H, Vector3<float>(1, 1, 1), 3, 3, true);
        // The first count only sized the buffer; calculateDepth answers how many vertices it made,
        // and the rest is cut off before the faces are built.
        vertices.resize(made);
        depth += msSince(t);

        t = Clock::now();
        std::vector<qelFaceIndices3<unsigned int>> triangles(
            qelPhaseToCoord::getNumberOfFacesCCW(*marker, 3));
        // The factor 0.017453 turns degrees into radians, so the limit passed is the cosine of 10
        // degrees, about 0.985.
        const int kept =
            qelPhaseToCoord::getFacesCCW(grid, *marker, 3, std::cos(10.0f * 0.017453f), vertices, triangles);
        // Marks the result as used, so that the optimiser cannot drop the face stage as dead work.
        benchmark::DoNotOptimize(kept);
        faces += msSince(t);

        // The holders are raw pointers, so each of the ten made above has to appear in this list;
        // one left out would leak a map in every iteration.
        for (CvMat** map : {refPhase, refUnwrap, refCompanion, refQuality, phase, unwrapMask, companion,
                            marker, texture, quality})
            releaseCvMat(map);
    }
    const double n = static_cast<double>(state.iterations());
    // Points into the table entry itself, so the four means serve both the closing summary and the
    // counters below.
    double* split = results[keyOf(cols, rows)].stages[algorithm];
    split[0] = wrap / n;
    split[1] = unwrap / n;
    split[2] = depth / n;
    split[3] = faces / n;
    state.counters["wrap_ms"] = split[0];
    state.counters["unwrap_ms"] = split[1];
    state.counters["depth_ms"] = split[2];
    state.counters["faces_ms"] = split[3];
}

// OpenCV's PSP wants the shifts 0, 2pi/3, 4pi/3; the set holds -2pi/3, 0, 2pi/3.
std::vector<cv::Mat> pspOrder(const std::vector<cv::Mat>& frames)
{
    // Picking frames 1, 2, 0 gives the shifts 0, 2pi/3 and -2pi/3, and the last is the same as
    // 4pi/3 a full turn later.
    return {frames[1], frames[2], frames[0]};
}

// Depth of OpenCV's unwrapped phases (radians) by our depth step, aligned as said above.
double opencvRms(const cv::Mat& refPhase, const cv::Mat& objPhase, const cv::Mat& refMask,
                 const cv::Mat& objMask, const Scene& scene)
{
    const int rows = refPhase.rows, cols = refPhase.cols;
    const qeltest::FringeScene& g = scene.geometry;
    // Our phase grows along the columns; follow OpenCV's sign to it.
    const double slope =
        refPhase.at<float>(rows / 2, cols / 2 + 8) - refPhase.at<float>(rows / 2, cols / 2 - 8);
    const double sign = slope < 0 ? -1.0 : 1.0;
    std::vector<double> differences;
    // Every fourth row and column is enough for a median: at most 160 x 120 = 19200 samples for
    // 640 x 480. Each is reference minus object in cycles, taken only where both masks are set.
    for (int r = 0; r < rows; r += 4)
        for (int c = 0; c < cols; c += 4)
            if (refMask.at<unsigned char>(r, c) && objMask.at<unsigned char>(r, c))
                differences.push_back(sign * (refPhase.at<float>(r, c) - objPhase.at<float>(r, c)) /
                                      (2 * kPi));
    // Without a common valid pixel there is no median to take. Leaving here also comes before the
    // maps are made, so there is nothing to release.
    if (differences.empty())
        return -1.0;
    // Only the middle element is needed, so a partial ordering does instead of a full sort.
    std::nth_element(differences.begin(), differences.begin() + differences.size() / 2, differences.end());
    // Only whole cycles are removed, so the part of the difference that comes from depth stays. A
    // reference of 5.08 and an object of 3.00 cycles differ by 2.08; the offset is 2 and the
    // object becomes 5.00, which leaves 0.08.
    const double offset = std::round(differences[differences.size() / 2]);

    CvMat** object = createCvMatHolder(rows, cols, CV_32FC1);
    CvMat** reference = createCvMatHolder(rows, cols, CV_32FC1);
    CvMat** mask = createCvMatHolder(rows, cols, CV_32FC1);
    CvMat** marker = createCvMatHolder(rows, cols, CV_32FC1);
    float* o = reinterpret_cast<float*>((*object)->data);
    float* ref = reinterpret_cast<float*>((*reference)->data);
    float* m = reinterpret_cast<float*>((*marker)->data);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int i = r * cols + c;
            ref[i] = static_cast<float>(sign * refPhase.at<float>(r, c) / (2 * kPi));
            o[i] = static_cast<float>(sign * objPhase.at<float>(r, c) / (2 * kPi) + offset);
            (*mask)->data[i] = 0;
            // The marker alone tells which pixels are valid here: it is set where both OpenCV
            // masks are, and the mask bytes are zero for all pixels.
            m[i] =
                refMask.at<unsigned char>(r, c) && objMask.at<unsigned char>(r, c) ? kUnwrappedMarker : 0.0f;
        }
    qelPhaseToCoord::VertexGrid grid(rows, std::vector<int>(cols, 0));
    std::vector<Vector3<float>> vertices(qelPhaseToCoord::getNumberOfVertices(grid, mask, marker, 3));
    // Left empty, with a null texture in the call below, because only the positions are compared.
    std::vector<Color4<float>> colours;
    // The same geometry and step arguments as in BM_ScanStages, so the RMS values differ by the
    // phases and not by the depth step. alignFringeOrder is not called here; the rounded offset
    // has done that work.
    const int made = qelPhaseToCoord::calculateDepth(vertices, colours, grid, object, nullptr, reference,
                                                     mask, marker, static_cast<float>(g.pitch), g.D, 0, g.L,
                                                     0, g.W, g.H, Vector3<float>(1, 1, 1), 3, 3, true);
    vertices.resize(made);
    for (CvMat** map : {object, reference, mask, marker})
        releaseCvMat(map);
    return rmsDepthError(vertices, scene);
}

void BM_OpenCV(benchmark::State& state)
{
    const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    const Scene& scene = sceneOf(cols, rows);
    auto params = cv::makePtr<cv::structured_light::SinusoidalPattern::Params>();
    params->width = cols;
    params->height = rows;
    // The number of fringes across the image: with a pitch of 16, 640 columns give 40 and 1280
    // give 80.
    params->nbrOfPeriods = cols / scene.geometry.pitch;
    params->shiftValue = static_cast<float>(2 * kPi / 3);
    params->methodId = cv::structured_light::PSP;
    const cv::Ptr<cv::structured_light::SinusoidalPattern> sinusoidal =
        cv::structured_light::SinusoidalPattern::create(params);
    const std::vector<cv::Mat> referenceFrames = pspOrder(scene.reference);
    // The object set ends with the texture, which is no fringe image, so only its first three
    // images are passed on.
    const std::vector<cv::Mat> objectFrames =
        pspOrder(std::vector<cv::Mat>(scene.object.begin(), scene.object.begin() + 3));
    double reference = 0, object = 0;
    // Declared outside the loop so that the phases and masks of the last iteration survive it for
    // opencvRms, which runs untimed.
    cv::Mat refUnwrapped, objUnwrapped, refMask, objMask;
    for (auto _ : state) {
        cv::Mat wrapped;
        auto t = Clock::now();
        sinusoidal->computePhaseMap(referenceFrames, wrapped, refMask);
        sinusoidal->unwrapPhaseMap(wrapped, refUnwrapped, cv::Size(cols, rows), refMask);
        reference += msSince(t);
        t = Clock::now();
        sinusoidal->computePhaseMap(objectFrames, wrapped, objMask);
        sinusoidal->unwrapPhaseMap(wrapped, objUnwrapped, cv::Size(cols, rows), objMask);
        object += msSince(t);
    }
    const double n = static_cast<double>(state.iterations());
    Row& row = results[keyOf(cols, rows)];
    row.opencvReference = reference / n;
    row.opencvObject = object / n;
    row.opencvRms = opencvRms(refUnwrapped, objUnwrapped, refMask, objMask, scene);
    state.counters["reference_ms"] = row.opencvReference;
    state.counters["object_ms"] = row.opencvObject;
}

// Registers both sizes, each with algorithms 0 and 1 when asked, which makes four runs. Without
// algorithms the inner loop still goes round once, on a value that is not passed on, and makes
// two. The argument order has to match the state.range indices in the benchmarks.
void sizes(benchmark::internal::Benchmark* b, bool withAlgorithm)
{
    for (const auto& size : {std::pair<int, int>{640, 480}, std::pair<int, int>{1280, 1024}})
        for (int algorithm : withAlgorithm ? std::vector<int>{0, 1} : std::vector<int>{0})
            b->Args(withAlgorithm ? std::vector<int64_t>{size.first, size.second, algorithm}
                                  : std::vector<int64_t>{size.first, size.second});
    // A fixed count keeps the library from choosing its own number of iterations, so every
    // pipeline is averaged over three.
    b->Unit(benchmark::kMillisecond)->Iterations(3);
}

// Apply wants a function of the benchmark alone, so the lambda supplies the second argument.
BENCHMARK(BM_Scan)->Apply([](benchmark::internal::Benchmark* b) { sizes(b, true); });
BENCHMARK(BM_ScanStages)->Apply([](benchmark::internal::Benchmark* b) { sizes(b, true); });
BENCHMARK(BM_OpenCV)->Apply([](benchmark::internal::Benchmark* b) { sizes(b, false); });

// RMS depth error of both algorithms on each scene shaped like a real scan: noise-free,
// then with noise of 2 grey levels.
void printRealScans()
{
    std::printf("\nScenes shaped like real scans (481 x 361, four-step fringes): RMS depth error\n");
    std::printf("  %-16s %10s %10s %10s %10s\n", "", "Old", "+noise", "Improved", "+noise");
    // One processor per algorithm serves all the scenes, and its reference phase is computed only
    // for the first. This holds only as long as the scenes share their pitch and reference images.
    std::unique_ptr<qelPhaseProcessor> scanners[2];
    for (const qeltest::NamedScene& named : qeltest::realScanScenes()) {
        const qeltest::FringeScene& scene = named.scene;
        // The surface points are found once per scene and used twice: to render the images and as
        // the truth that the scans are compared with.
        const std::vector<qeltest::SeenPoint> seen = scene.surface();
        const std::vector<cv::Mat> images[2] = {scene.objectImages(seen, cv::Vec3b(40, 80, 160)),
                                                scene.objectImages(seen, cv::Vec3b(40, 80, 160), 2.0, 5)};
        // A -1 stays in the table where the phase or the mesh failed.
        double rms[2][2] = {{-1, -1}, {-1, -1}};  // per algorithm: noise-free, with noise
        {
            // The inner block ends this object's life before the table row is printed below.
            QuietStdout quiet;
            for (int algorithm : {0, 1}) {
                std::unique_ptr<qelPhaseProcessor>& scanner = scanners[algorithm];
                if (!scanner) {
                    scanner = std::make_unique<qelPhaseProcessor>();
                    scanner->algorithm = algorithm;
                    scanner->pitch = static_cast<float>(scene.pitch);
                    scanner->referenceImages = scene.referenceImages();
                    scanner->computeReferencePhase();
                }
                for (int noise : {0, 1}) {
                    scanner->objectImages = images[noise];
                    // The mesh is tried only if the object phase succeeded, so a failed scan is
                    // never measured on the mesh of the scan before.
                    if (scanner->computeObjectPhase() && scanner->computeMesh())
                        rms[algorithm][noise] = qeltest::compareWithSeen(*scanner, seen).rms;
                }
            }
        }
        std::printf("  %-16s %10.4f %10.4f %10.4f %10.4f\n", named.name.c_str(), rms[0][0], rms[0][1],
                    rms[1][0], rms[1][1]);
    }
}

// Reads only what the benchmarks left in results. If a filter on the command line skipped some,
// their columns show zero times and an RMS of -1.
void printSummary()
{
    std::printf("\nScan of a bump of height 30 (three-step fringes); times in ms per scan\n");
    for (const auto& [size, row] : results) {
        std::printf("\n%s\n", size.c_str());
        for (int algorithm = 0; algorithm < 2; ++algorithm) {
            const double* o = row.ours[algorithm];
            const double* s = row.stages[algorithm];
            std::printf(
                "  %-9s reference %7.1f  object %7.1f  mesh %6.1f | wrap %6.1f  unwrap %7.1f  depth %5.1f  "
                "faces %5.1f | RMS %.4f over %zu vertices\n",
                algorithm == 0 ? "Old" : "Improved", o[0], o[1], o[2], s[0], s[1], s[2], s[3],
                row.oursRms[algorithm], row.oursVertices[algorithm]);
        }
        std::printf("  %-9s reference %7.1f  object %7.1f (phase only)                                       "
                    "| RMS %.4f\n",
                    "OpenCV", row.opencvReference, row.opencvObject, row.opencvRms);
        // Object phase plus mesh, without the reference, which is a separate time for both sides.
        // With 40 ms, 10 ms and 100 ms for OpenCV the ratio is 0.50.
        const double improvedObject = row.ours[1][1] + row.ours[1][2];
        // The time is still 0 when BM_OpenCV did not run for this size, and the division is then
        // left out.
        if (row.opencvObject > 0)
            std::printf("  object scan, Improved (phase, depth, triangles) / OpenCV (phase): %.2f\n",
                        improvedObject / row.opencvObject);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Takes the library's own options out of the argument list, so whatever is left at the next
    // check is unknown and ends the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Has to follow the runs, which fill the table it prints. printRealScans does its own scans
    // and so runs whatever benchmarks were selected.
    printSummary();
    printRealScans();
    return 0;
}
