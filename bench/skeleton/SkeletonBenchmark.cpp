// Reading motion files, timed against peers in one run: our BVH reader against
// Assimp's BVH import on Assimp's three BVH test files, and our AMC reader against
// a plain Python reader (amc_reference.py, run by QEL_PYTHON, default python3 on
// the PATH) on the CMU pirouette clip. Beside the readers, the skeleton
// renderer's whole import of each file as the document opens it: the read, the
// line bones and the sweep of every frame for the box the view frames. After
// the runs it prints each time (the medians under --benchmark_repetitions; the
// Python reader's median of 20 reads), the ratios, and whether both AMC readers
// saw the same frames and values.
//
// The mocap files come from the repository's tests/data; the BVH files from
// Debian's assimp-testmodels.
#include "PeerProcess.h"
#include "QuietStdout.h"
#include "RatioReporter.h"
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/skeleton/qelSkeletonMotion.h"
#include "qel/skeleton/qelSkeletonRenderer.h"

namespace {

using namespace QVD;

const char* const kBvhFiles[] = {"01_01.bvh", "01_03.bvh", "Boxing_Toes.bvh"};

std::string bvhPath(const std::string& name)
{
    return "/usr/share/assimp/models/BVH/" + name;
}

std::string mocapPath(const std::string& name)
{
    return std::string(QEL_SOURCE_DIR) + "/tests/data/mocap/" + name;
}

void ourBvh(benchmark::State& state, const std::string& path)
{
    QuietStdout quiet;
    for (auto _ : state) {
        qelSkeleton skeleton(0, "bvh");
        if (!skeleton.getBVH()->import(path.c_str())) {
            state.SkipWithError("our reader refused the file");
            return;
        }
        benchmark::DoNotOptimize(skeleton.getBVH()->getNumberOfFrames());
    }
}

// As the document opens a BVH file: read, line bones, the clip's extent.
void ourBvhImport(benchmark::State& state, const std::string& path)
{
    QuietStdout quiet;
    for (auto _ : state) {
        qelSkeletonRenderer figures;
        if (!figures.importBVH(path)) {
            state.SkipWithError("our import refused the file");
            return;
        }
        benchmark::DoNotOptimize(figures.getBBox());
    }
}

void assimpBvh(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene) {
            state.SkipWithError("Assimp refused the file");
            return;
        }
        benchmark::DoNotOptimize(scene->mNumAnimations);
    }
}

struct AmcClip
{
    qelSkeleton skeleton{0, "pirouette"};
    qelSkeletonMotion motion{0, "pirouette"};
    bool ok = false;

    AmcClip()
    {
        QuietStdout quiet;
        ok = skeleton.importSkeleton(mocapPath("pirouette.asf"), 1.0f) &&
             motion.importMotionFile(&skeleton, mocapPath("pirouette.amc"), 1.0f);
    }
    // Every value of the file once: the root position repeats translation 0.
    double sum() const
    {
        double total = 0.0;
        for (const qelSkeletonPosture* p : motion.getPostureList()->getList())
            for (const auto* values : {&p->m_Rotations, &p->m_Translations, &p->m_Lengths})
                for (const Vector3<float>& v : *values)
                    total += double(v.x) + v.y + v.z;
        return total;
    }
};

AmcClip& amcClip()
{
    static AmcClip clip;
    return clip;
}

// The clip read, and with `sweep` also swept for its extent, as the skeleton renderer does.
void ourAmc(benchmark::State& state, bool sweep)
{
    AmcClip& clip = amcClip();
    if (!clip.ok) {
        state.SkipWithError("pirouette.asf/.amc did not read (tests/data/mocap)");
        return;
    }
    const std::string path = mocapPath("pirouette.amc");
    QuietStdout quiet;
    for (auto _ : state) {
        qelSkeletonMotion motion(1, "pirouette");
        benchmark::DoNotOptimize(motion.importMotionFile(&clip.skeleton, path, 1.0f));
        if (sweep) {
            motion.computeExtent();
            benchmark::DoNotOptimize(motion.getExtent());
        }
    }
}

struct PythonResult
{
    double milliseconds = -1.0;
    long frames = 0;
    double sum = 0.0;
};

// Runs the Python reader without a shell.
PythonResult runPython(const std::string& amc, int repeats)
{
    PythonResult result;
    const std::string out =
        (std::filesystem::temp_directory_path() / ("qel_amc_bench_" + std::to_string(getpid()))).string();
    if (!runPeerProcess({peerPython("python3"), QEL_AMC_SCRIPT, amc, std::to_string(repeats)}, out))
        return result;
    double seconds = -1.0;
    std::ifstream(out) >> seconds >> result.frames >> result.sum;
    std::filesystem::remove(out);
    result.milliseconds = seconds * 1000.0;
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    for (const char* name : kBvhFiles) {
        benchmark::RegisterBenchmark((std::string("BVH/ours/") + name).c_str(), ourBvh, bvhPath(name))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BVH/Assimp/") + name).c_str(), assimpBvh, bvhPath(name))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BVH/ours-import/") + name).c_str(), ourBvhImport,
                                     bvhPath(name))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("AMC/ours/pirouette.amc", ourAmc, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AMC/ours-import/pirouette.amc", ourAmc, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    qelbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter reads as nan.
    const auto ms = [&reporter](const std::string& name) {
        const auto found = reporter.times().find(name);
        return found == reporter.times().end() ? std::nan("") : found->second;
    };

    bool fastEnough = true;
    std::printf("\n%-18s %12s %12s %14s %18s\n", "BVH file", "ours (ms)", "Assimp (ms)", "Assimp / ours",
                "ours import (ms)");
    for (const char* name : kBvhFiles) {
        const double ours = ms(std::string("BVH/ours/") + name);
        const double assimp = ms(std::string("BVH/Assimp/") + name);
        const double import = ms(std::string("BVH/ours-import/") + name);
        std::printf("%-18s %12.3f %12.3f %14.2f %18.3f\n", name, ours, assimp, assimp / ours, import);
        fastEnough = fastEnough && assimp >= 2.0 * ours;
    }

    std::printf("ours: %s\n", reporter.isMedian("BVH/ours/01_01.bvh")
                                  ? "medians of the repetitions of each benchmark"
                                  : "mean time per read over one run of each benchmark");

    const int pythonReads = 20;
    const PythonResult python = runPython(mocapPath("pirouette.amc"), pythonReads);
    const double oursAmc = ms("AMC/ours/pirouette.amc");
    if (python.milliseconds < 0.0 || !amcClip().ok) {
        std::printf("\nAMC: the Python reference or the mocap files are unavailable\n");
        return 1;
    }
    std::printf("\n%-18s %12s %12s %14s\n", "AMC file", "ours (ms)", "Python (ms)", "Python / ours");
    std::printf("%-18s %12.3f %12.3f %14.2f\n", "pirouette.amc", oursAmc, python.milliseconds,
                python.milliseconds / oursAmc);
    std::printf("Python: median of %d reads in one process; ours read and swept for its extent: %.3f ms\n",
                pythonReads, ms("AMC/ours-import/pirouette.amc"));
    fastEnough = fastEnough && python.milliseconds >= 5.0 * oursAmc;

    const double ourSum = amcClip().sum();
    const bool agrees = python.frames == amcClip().motion.getNumberOfFrames() &&
                        std::fabs(ourSum - python.sum) <= 1e-6 * std::fabs(python.sum);
    std::printf("AMC agreement: %s (%ld frames, value sums %.6f and %.6f)\n",
                agrees ? "same frames and values" : "FAILED", python.frames, ourSum, python.sum);
    std::printf("targets (BVH 2x Assimp, AMC 5x Python): %s\n", fastEnough ? "met" : "MISSED");
    return agrees && fastEnough ? 0 : 1;
}
