// Unwrapping of real camera captures (tests/data/fringe-real/object1, 1936 x 1216, both
// three-step sets): the least-squares unwrapper and the quality-guided unwrapper as an object
// scan calls them, against scikit-image's unwrap_phase on the same wrapped map masked where
// our wrapping step finds no phase. The three take turns, round after round (first argument:
// rounds, default 7), and the medians are printed with the ratios to scikit-image, the
// machine's load, and the agreement of each result with the quality-guided one over the
// pixels of fringes of at least 10 grey levels: the share at the commonest whole-cycle
// offset and the whole-cycle seams between such neighbours (those where the quality-guided
// result has none among them).
#include "QuietStdout.h"
#include "Stopwatch.h"
#include "scan/ScikitImageUnwrap.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "support/FringeCaptures.h"
#include "qel/scan/CvMat.h"
#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelUnwrapPhase.h"
#include "qel/scan/qelWrapPhase.h"
#include "qel/scan/unwrapPhasePCG.h"

namespace {

using namespace QVD;
using qelbench::Clock;
using qelbench::msSince;
constexpr double kPi = 3.14159265358979323846;

// Takes its values by copy, so sorting leaves the caller's list in run order. The element at size
// / 2 is the middle one for odd counts (index 3 of 7) and the upper of the two middle ones for
// even counts (index 2 of 4). An empty list gives 0, as for a peer that never ran.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double loadAverage()
{
    double load = 0.0;
    // getloadavg answers how many samples it filled in; anything but the one asked for is reported
    // as -1, which no real load can be.
    return getloadavg(&load, 1) == 1 ? load : -1.0;
}

// The maps of one unwrapping call, refilled from the wrapped set before every run.
struct Maps
{
    // All five maps are allocated with four-byte elements, the two masks too, although copyFrom
    // and main use the masks as one byte per pixel.
    Maps(int rows, int cols)
        : rows(rows), cols(cols), phase(createCvMatHolder(rows, cols, CV_32FC1)),
          unwrapMask(createCvMatHolder(rows, cols, CV_32FC1)),
          companionMask(createCvMatHolder(rows, cols, CV_32FC1)),
          marker(createCvMatHolder(rows, cols, CV_32FC1)), quality(createCvMatHolder(rows, cols, CV_32FC1))
    {}
    ~Maps()
    {
        for (CvMat** m : {phase, unwrapMask, companionMask, marker, quality})
            releaseCvMat(m);
    }
    // The destructor releases raw holders, so a copied Maps would release the same five maps a
    // second time.
    Maps(const Maps&) = delete;
    Maps& operator=(const Maps&) = delete;
    // The cast comes before the product so that it is formed in size_t and not in int.
    std::size_t pixels() const { return static_cast<std::size_t>(rows) * cols; }
    float* phaseData() const { return reinterpret_cast<float*>((*phase)->data); }
    float* markerData() const { return reinterpret_cast<float*>((*marker)->data); }
    // A header over the phase map's own memory, not a copy: it shows later changes and must not
    // outlive this object.
    cv::Mat phaseImage() const { return cv::Mat(rows, cols, CV_32F, phaseData()); }
    // Both objects must have the same rows and cols, since the lengths come from this one alone.
    // Only the phase and the two masks are refilled; marker and quality keep what the previous run
    // left. The method can be const because it changes the maps behind the holders, not the
    // holders.
    void copyFrom(const Maps& other) const
    {
        std::memcpy(phaseData(), other.phaseData(), pixels() * sizeof(float));
        std::memcpy((*unwrapMask)->data, (*other.unwrapMask)->data, pixels());
        std::memcpy((*companionMask)->data, (*other.companionMask)->data, pixels());
    }

    int rows, cols;
    CvMat** phase;
    CvMat** unwrapMask;
    CvMat** companionMask;
    CvMat** marker;
    CvMat** quality;
};

// One fringe set with its maps, files and times. The wrapping step fills wrapped once and the runs
// only read it; leastSquares and guided are each unwrapper's working maps, and after the last
// round they still hold the results that main compares.
struct CaptureSet
{
    const char* name = "";
    std::vector<cv::Mat> frames;
    std::unique_ptr<Maps> wrapped;
    std::unique_ptr<Maps> leastSquares;
    std::unique_ptr<Maps> guided;
    std::string wrappedFile, maskFile, peerFile;
    std::vector<double> leastSquaresMs, guidedMs, peerMs;
};

// Each run starts from the wrapped maps; the copy is not timed. Answers the milliseconds
// of the call, or a negative value when it refused the maps.
double runLeastSquares(const CaptureSet& set)
{
    const Maps& m = *set.leastSquares;
    m.copyFrom(*set.wrapped);
    QuietStdout quiet;
    const Clock::time_point start = Clock::now();
    const bool ok =
        unwrapPhasePCG(m.phase, m.unwrapMask, m.companionMask, m.marker, m.quality, true, 4, 0.0f, 0);
    // msSince is evaluated before quiet is destroyed, so neither its construction nor its
    // destruction counts in the time. The -1 cannot be mistaken for a duration, and main stops on
    // any negative value.
    return ok ? msSince(start) : -1.0;
}

// Same contract as runLeastSquares, but on maps of its own, so that neither unwrapper overwrites
// the other's result.
double runGuided(const CaptureSet& set)
{
    const Maps& m = *set.guided;
    m.copyFrom(*set.wrapped);
    const Clock::time_point start = Clock::now();
    const bool ok = qelUnwrapPhase::qualityGuided(m.phase, m.unwrapMask, m.companionMask, m.marker, m.quality,
                                                  true, 0.0f, 0.0f);
    return ok ? msSince(start) : -1.0;
}

void printAgreement(const char* what, const qeltest::UnwrapAgreement& a)
{
    std::printf(
        "    %-16s %7.3f %% of %zu strong pixels at one whole-cycle offset; seams %zu (quality-guided %zu, "
        "%zu where it has none)\n",
        what, 100.0 * a.agreeingShare(), a.compared, a.seams, a.referenceSeams, a.extraSeams);
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and the maximum turns that, like 0 or a negative
    // count, into one round: "abc" runs once, no argument runs seven times.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string folder = std::string(QEL_SOURCE_DIR) + "/tests/data/fringe-real/object1";
    // The process id in the name keeps two benchmarks running at the same time from overwriting
    // each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qel_real_unwrap_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    CaptureSet sets[2];
    for (int s = 0; s < 2; ++s) {
        CaptureSet& set = sets[s];
        set.name = s == 0 ? "finer fringes" : "coarser fringes";
        set.frames = qeltest::fringeCaptureSet(folder, 3 * s);
        for (const cv::Mat& frame : set.frames)
            if (frame.empty()) {
                std::fprintf(stderr, "cannot read the captures in %s\n", folder.c_str());
                return 1;
            }
        const int rows = set.frames[0].rows, cols = set.frames[0].cols;
        set.wrapped = std::make_unique<Maps>(rows, cols);
        set.leastSquares = std::make_unique<Maps>(rows, cols);
        set.guided = std::make_unique<Maps>(rows, cols);
        const Maps& w = *set.wrapped;
        // Wrapping happens once per set and outside the timing; its phase and masks are the common
        // input of all three unwrappers.
        if (!qelWrapPhase::execute(0.1f, 0.02f, set.frames, w.phase, w.unwrapMask, w.companionMask, true,
                                   cv::Mat(), nullptr)) {
            std::fprintf(stderr, "the wrapping step refused the captures\n");
            return 1;
        }
        // Our phase is counted in cycles while scikit-image works in radians, so a quarter cycle,
        // 0.25, is written as 1.5708. The peer's result is divided by the same factor before it is
        // compared.
        std::vector<float> radians(w.pixels());
        for (std::size_t i = 0; i < radians.size(); ++i)
            radians[i] = static_cast<float>(w.phaseData()[i] * 2 * kPi);
        set.wrappedFile = (dir / ("wrapped" + std::to_string(s) + ".raw")).string();
        set.maskFile = (dir / ("mask" + std::to_string(s) + ".raw")).string();
        set.peerFile = (dir / ("skimage" + std::to_string(s) + ".raw")).string();
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the script is started on it.
        std::ofstream(set.wrappedFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(radians.data()),
                   static_cast<std::streamsize>(radians.size() * sizeof(float)));
        std::ofstream(set.maskFile, std::ios::binary)
            .write(reinterpret_cast<const char*>((*w.unwrapMask)->data),
                   static_cast<std::streamsize>(w.pixels()));
    }

    const double loadBefore = loadAverage();
    bool peerRuns = true;
    // Rounds are the outer loop, so a slow spell of the machine falls on both sets and all three
    // methods instead of on all the runs of one.
    for (int round = 0; round < rounds; ++round)
        for (CaptureSet& set : sets) {
            const int rows = set.wrapped->rows, cols = set.wrapped->cols;
            const double leastSquares = runLeastSquares(set);
            const double guided = runGuided(set);
            if (leastSquares < 0.0 || guided < 0.0) {
                std::fprintf(stderr, "an unwrapper refused the map\n");
                return 1;
            }
            set.leastSquaresMs.push_back(leastSquares);
            set.guidedMs.push_back(guided);
            const double peer = runScikitImageUnwrap(QEL_SKIMAGE_SCRIPT, set.wrappedFile, rows, cols, 1,
                                                     set.peerFile, set.maskFile);
            // One failed peer run clears the flag for good: later peer times are dropped, the
            // table leaves out the ratios and the program ends with status 1. Our own unwrappers
            // are still timed in full.
            peerRuns = peerRuns && peer >= 0.0;
            if (peerRuns)
                set.peerMs.push_back(peer);
        }
    const double loadAfter = loadAverage();

    std::printf(
        "Unwrapping real captures, 1936 x 1216, medians of %d interleaved rounds (load average %.1f before, "
        "%.1f after)\n",
        rounds, loadBefore, loadAfter);
    if (!peerRuns)
        std::printf("scikit-image unwrap_phase unavailable (install python3-skimage or set QEL_PYTHON)\n");
    for (CaptureSet& set : sets) {
        // With at least one round, and peerRuns still true, peerMs is not empty, so the ratios
        // below never divide by the 0 that median gives for an empty list.
        const double ls = median(set.leastSquaresMs), qg = median(set.guidedMs), peer = median(set.peerMs);
        std::printf("  %s\n", set.name);
        if (peerRuns) {
            std::printf("    least squares   %8.1f ms   / scikit-image %.2f (target 1 or less)\n", ls,
                        ls / peer);
            std::printf("    quality-guided  %8.1f ms   / scikit-image %.2f (target 0.4 or less)\n", qg,
                        qg / peer);
            std::printf("    scikit-image    %8.1f ms\n", peer);
        } else {
            std::printf("    least squares   %8.1f ms\n    quality-guided  %8.1f ms\n", ls, qg);
        }

        // Agreement over the strong pixels that every compared result unwrapped.
        const Maps& l = *set.leastSquares;
        const Maps& g = *set.guided;
        const cv::Mat amplitude = qeltest::threeStepAmplitude(set.frames);
        cv::Mat peerPhase(l.rows, l.cols, CV_32F, cv::Scalar(0));
        // The file is opened only if the peer ran, and a short file fails good(), so a partial
        // result is never compared.
        bool havePeer = peerRuns && std::ifstream(set.peerFile, std::ios::binary)
                                        .read(reinterpret_cast<char*>(peerPhase.data),
                                              static_cast<std::streamsize>(l.pixels() * sizeof(float)))
                                        .good();
        peerPhase /= 2 * kPi;
        const unsigned char* peerValid = (*set.wrapped->unwrapMask)->data;
        cv::Mat compared(l.rows, l.cols, CV_8U, cv::Scalar(0));
        // Each byte becomes 1 or 0. A pixel counts only if its amplitude reaches 10, both our
        // markers say unwrapped and, when there is a peer result, the wrapping step's mask is set
        // there; an amplitude of 9.9 drops the pixel for every method alike.
        for (std::size_t i = 0; i < l.pixels(); ++i)
            compared.data[i] = amplitude.ptr<float>()[i] >= 10.0f && l.markerData()[i] == kUnwrappedMarker &&
                               g.markerData()[i] == kUnwrappedMarker && (!havePeer || peerValid[i]);
        const cv::Mat wrapped = set.wrapped->phaseImage();
        printAgreement("least squares",
                       qeltest::compareUnwrappings(wrapped, l.phaseImage(), g.phaseImage(), compared));
        if (havePeer)
            printAgreement("scikit-image",
                           qeltest::compareUnwrappings(wrapped, peerPhase, g.phaseImage(), compared));
    }
    // Removed only now because the agreement step above still reads the peer's result files.
    std::filesystem::remove_all(dir);
    return peerRuns ? 0 : 1;
}
