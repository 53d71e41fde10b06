// Phase wrapping and quality-guided unwrapping of a 1280 x 1024 four-step set, timed
// against OpenCV's HistogramPhaseUnwrapping and scikit-image's unwrap_phase on the same
// wrapped map. After the runs it prints each time, the ratios, and whether our result
// matches scikit-image's up to a whole-cycle constant on every pixel.
//
// scikit-image runs through python3 (QEL_PYTHON, default /usr/bin/python3, which has
// Debian's python3-skimage).
#include "scan/ScikitImageUnwrap.h"
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/phase_unwrapping.hpp>

#include "qel/scan/CvMat.h"
#include "qel/scan/qelUnwrapPhase.h"
#include "qel/scan/qelWrapPhase.h"

namespace {

using namespace QVD;

// Frames, CvMat buffers and the raw files exchanged with Python share this size: 1024 x 1280 =
// 1,310,720 pixels.
constexpr int kRows = 1024, kCols = 1280;
constexpr double kPi = 3.14159265358979323846;

// Smooth phase in cycles: about 40 fringes across with a broad bump.
double truePhase(int r, int c)
{
    // The bump adds up to 6 cycles around column 700, row 450. Its steepest slope, together with
    // the 1/32 ramp, stays near 0.05 cycles per column, far below the half cycle at which
    // neighbouring wrapped pixels become ambiguous.
    const double dx = (c - 700.0) / 300.0, dy = (r - 450.0) / 250.0;
    return c / 32.0 + r / 97.0 + 6.0 * std::exp(-(dx * dx + dy * dy));
}

// Holds the synthetic frames, the working matrices and a snapshot of the wrapped state. The
// methods are const yet write through the matrix holders, so a const Scene still changes: unwrap()
// leaves its result in phase, and restoreWrapped() must run before the next unwrap().
struct Scene
{
    std::vector<cv::Mat> frames;
    CvMat** phase = createCvMatHolder(kRows, kCols, CV_32FC1);
    CvMat** unwrapMask = createCvMatHolder(kRows, kCols, CV_32FC1);
    CvMat** companionMask = createCvMatHolder(kRows, kCols, CV_32FC1);
    CvMat** marker = createCvMatHolder(kRows, kCols, CV_32FC1);
    CvMat** quality = createCvMatHolder(kRows, kCols, CV_32FC1);
    std::vector<float> wrapped;
    std::vector<unsigned char> mask, companion;

    Scene()
    {
        for (int k = 0; k < 4; ++k) {
            // A new Mat per step is needed: copying a cv::Mat into the vector shares its pixels,
            // so one Mat declared outside the loop would leave four identical frames. Values stay
            // within 7.5 to 247.5 and never clip; at phase 0 the four steps give 247.5, 127.5, 7.5
            // and 127.5 before rounding.
            cv::Mat frame(kRows, kCols, CV_8UC1);
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c)
                    frame.at<unsigned char>(r, c) = cv::saturate_cast<unsigned char>(
                        127.5 + 120.0 * std::cos(2 * kPi * truePhase(r, c) + k * kPi / 2));
            frames.push_back(frame);
        }
        // Must come after the frames are filled and before the snapshot below is taken.
        wrap();
        const std::size_t n = static_cast<std::size_t>(kRows) * kCols;
        const float* p = reinterpret_cast<float*>((*phase)->data);
        wrapped.assign(p, p + n);
        mask.assign((*unwrapMask)->data, (*unwrapMask)->data + n);
        companion.assign((*companionMask)->data, (*companionMask)->data + n);
    }
    ~Scene()
    {
        for (CvMat** m : {phase, unwrapMask, companionMask, marker, quality})
            releaseCvMat(m);
    }
    bool wrap() const
    {
        return qelWrapPhase::execute(0.05f, 0.02f, frames, phase, unwrapMask, companionMask, true, cv::Mat(),
                                     nullptr);
    }
    // Puts back the phase and both masks as wrap() left them, so that each unwrap starts from the
    // same input.
    void restoreWrapped() const
    {
        std::memcpy((*phase)->data, wrapped.data(), wrapped.size() * sizeof(float));
        std::memcpy((*unwrapMask)->data, mask.data(), mask.size());
        std::memcpy((*companionMask)->data, companion.data(), companion.size());
    }
    bool unwrap() const
    {
        return qelUnwrapPhase::qualityGuided(phase, unwrapMask, companionMask, marker, quality, true, 0.0f,
                                             0.0f);
    }
    // Reads the snapshot, not phase, so it gives the wrapped map even after unwrap(). The snapshot
    // is in cycles and the peers take radians: 0.25 becomes 1.5708. Indexing from row 0 across the
    // whole image works because a newly created Mat is continuous.
    cv::Mat wrappedRadians() const
    {
        cv::Mat radians(kRows, kCols, CV_32FC1);
        for (std::size_t i = 0; i < wrapped.size(); ++i)
            radians.ptr<float>()[i] = static_cast<float>(wrapped[i] * 2 * kPi);
        return radians;
    }
};

// Built on the first call. The benchmarks call it ahead of their timed loops, so the setup is not
// measured.
const Scene& scene()
{
    static const Scene s;
    return s;
}

void BM_WrapFourStep(benchmark::State& state)
{
    const Scene& s = scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.wrap());
}

void BM_QualityGuidedUnwrap(benchmark::State& state)
{
    const Scene& s = scene();
    for (auto _ : state) {
        // Unwrapping overwrites its input, so the copy is needed in every iteration; the pause
        // keeps it out of the time.
        state.PauseTiming();
        s.restoreWrapped();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.unwrap());
    }
}

void BM_OpenCVHistogramUnwrap(benchmark::State& state)
{
    const cv::Mat radians = scene().wrappedRadians();
    cv::phase_unwrapping::HistogramPhaseUnwrapping::Params params;
    params.width = kCols;
    params.height = kRows;
    cv::Mat unwrapped;
    for (auto _ : state) {
        // A new unwrapper per iteration, so its construction is part of the measured time.
        cv::Ptr<cv::phase_unwrapping::HistogramPhaseUnwrapping> unwrapper =
            cv::phase_unwrapping::HistogramPhaseUnwrapping::create(params);
        unwrapper->unwrapPhaseMap(radians, unwrapped);
        benchmark::DoNotOptimize(unwrapped.data);
    }
}

BENCHMARK(BM_WrapFourStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QualityGuidedUnwrap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCVHistogramUnwrap)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean wall time in milliseconds.
class TimeCollector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregate rows such as mean and stddev are skipped. A later run of the same name
        // replaces the earlier value. The adjusted time is in the benchmark's own unit, which is
        // milliseconds for the three registered above.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> milliseconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    const Scene& s = scene();
    // The benchmarks may have left phase already unwrapped, so the comparison starts again from
    // the snapshot.
    s.restoreWrapped();
    if (!s.unwrap()) {
        std::cerr << "quality-guided unwrapping refused the map\n";
        return 1;
    }
    // Points into the scene's own buffer: no wrap() or restoreWrapped() may follow before the
    // comparison is done.
    const float* ours = reinterpret_cast<const float*>((*s.phase)->data);

    // The process id keeps two simultaneous runs out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qel_unwrap_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string input = (dir / "wrapped.raw").string(), output = (dir / "skimage.raw").string();
    const cv::Mat radians = s.wrappedRadians();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(radians.data),
               static_cast<std::streamsize>(radians.total() * 4));
    const double skimageMs = runScikitImageUnwrap(QEL_SKIMAGE_SCRIPT, input, kRows, kCols, 3, output);

    std::vector<float> reference(static_cast<std::size_t>(kRows) * kCols);
    // A failed peer run skips the read, and a file that is too short sets the stream's fail bit,
    // so both count as no reference.
    const bool haveReference =
        skimageMs >= 0.0 && std::ifstream(output, std::ios::binary)
                                .read(reinterpret_cast<char*>(reference.data()),
                                      static_cast<std::streamsize>(reference.size() * sizeof(float)))
                                .good();
    std::filesystem::remove_all(dir);

    // The keys are the registered function names; one left out by a filter reads as 0.
    const double qgMs = collector.milliseconds["BM_QualityGuidedUnwrap"];
    const double cvMs = collector.milliseconds["BM_OpenCVHistogramUnwrap"];
    std::printf("\nwrap 4-step 1280x1024:        %8.2f ms\n", collector.milliseconds["BM_WrapFourStep"]);
    std::printf("quality-guided unwrap (ours): %8.2f ms\n", qgMs);
    std::printf("OpenCV HistogramPhaseUnwrap:  %8.2f ms   ours / OpenCV = %.3f\n", cvMs, qgMs / cvMs);
    if (!haveReference) {
        std::printf(
            "scikit-image unwrap_phase:    unavailable (install python3-skimage or set QEL_PYTHON)\n");
        return 1;
    }
    std::printf("scikit-image unwrap_phase:    %8.2f ms   ours / scikit-image = %.3f\n", skimageMs,
                qgMs / skimageMs);

    // Agreement: ours - theirs / 2 pi must be one whole number of cycles everywhere.
    const double constant = ours[0] - reference[0] / (2 * kPi);
    // Starting from the offset's distance to a whole number makes a uniform but fractional shift
    // fail too: an offset of 3.4 gives 0.4, while 2.9996 gives 0.0004 and passes.
    double worst = std::fabs(constant - std::round(constant));
    for (std::size_t i = 0; i < reference.size(); ++i)
        worst = std::max(worst, std::fabs(ours[i] - reference[i] / (2 * kPi) - constant));
    const bool agrees = worst < 1e-3;
    std::printf("agreement with scikit-image:  %s (offset %.0f cycles, worst deviation %.2e cycles)\n",
                agrees ? "every pixel" : "FAILED", std::round(constant), worst);
    return agrees ? 0 : 1;
}
