#include "qel/scan/unwrapPhasePCG.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelCosineTransform.h"
#include "qel/scan/qelQualityPath.h"
#include "qel/scan/qelUnwrapStart.h"
#include "qel/util/qelLargeArrayAllocator.h"

namespace QVD {

namespace {

constexpr unsigned char kExcluded = 0x20;
// A pixel without phase (unwrap mask 0): weight 0, no part in the solve.
constexpr unsigned char kNoPhase = 0x40;
constexpr int kMaxIterations = 20;
constexpr int kHistogramBins = 10000;
// Weight of the steepest usable pixel: small, so that it hardly pulls its neighbours, but
// not 0, which would drop a valid patch from the result.
constexpr float kMinimumWeight = 0.1f;
// Weight of a pixel of weak fringe modulation or next to one: below every measured pixel,
// so that its doubtful phase hardly pulls its neighbours, but not 0, which would cut it
// (and whatever lies behind it, such as the plane around an object's dark rim) off the
// result.
constexpr float kWeakWeight = 0.05f;
// Gradients (cycles per pixel) closer than this are equal: float rounding of the wrapped
// phase must not turn a clean ramp into a spread of weights.
constexpr double kEqualGradientTolerance = 1e-5;

// Working maps of whole images.
using Floats = std::vector<float, qelLargeArrayAllocator<float>>;
using Bytes = std::vector<unsigned char, qelLargeArrayAllocator<unsigned char>>;

// A width x height region of a working array whose rows are `stride` elements long.
struct Region
{
    int width;
    int height;
    int stride;
    std::size_t at(int row, int col) const { return static_cast<std::size_t>(row) * stride + col; }
};

// The smallest 2^k + 1 (k >= 0) not below n.
long long paddedSize(int n)
{
    long long p = 1;
    while (p + 1 < n)
        p *= 2;
    return p + 1;
}

// A pixel is excluded when it or one of its 8 neighbours was excluded before.
void growExcludedBorder(Bytes& flags, int width, int height)
{
    cv::Mat excluded(height, width, CV_8U), grown;
    const std::size_t pixels = flags.size();
    for (std::size_t i = 0; i < pixels; ++i)
        excluded.data[i] = flags[i] & kExcluded;
    // The default border of dilation never wins, so the window is cut at the image edge.
    cv::dilate(excluded, grown, cv::Mat::ones(3, 3, CV_8U));
    for (std::size_t i = 0; i < pixels; ++i)
        flags[i] |= grown.data[i];
}

// Working images of the gradient quality, laid over scratch arrays of at least W x H floats
// that the solver uses later.
struct GradientScratch
{
    cv::Mat gradient;
    cv::Mat magnitude;
    cv::Mat windowMax;
    cv::Mat sum;
};

// Adds to (or, when first, sets) s.sum the largest |s.gradient| over a window of
// non-excluded pixels: 2b + 1 rows by 2b columns (one fewer column right of the pixel
// than left) for a template size of 3 or more, the pixel alone below 3.
void accumulateGradient(GradientScratch& s, const Bytes& flags, int templateSize, bool first)
{
    const std::size_t pixels = flags.size();
    const float* d = s.gradient.ptr<float>();
    float* magnitude = s.magnitude.ptr<float>();
    for (std::size_t i = 0; i < pixels; ++i)
        magnitude[i] = (flags[i] & kExcluded) ? 0.0f : std::fabs(d[i]);
    const cv::Mat* term = &s.magnitude;
    if (templateSize >= 3) {
        const int b = templateSize / 2;
        // Outside the image the default border of dilation never wins the maximum.
        cv::dilate(s.magnitude, s.windowMax, cv::Mat::ones(2 * b + 1, 2 * b, CV_8U), cv::Point(b, b));
        term = &s.windowMax;
    }
    if (first)
        term->copyTo(s.sum);
    else
        s.sum += *term;
}

// Weights from the maximum phase gradient: 1 for the smoothest usable pixel, falling
// linearly towards kMinimumWeight, which the steepest reaches when the gradients spread
// over at least half of it; 1 everywhere when all gradients are equal (a clean ramp);
// kWeakWeight for excluded pixels with phase, 0 for pixels without.
void calculateMaxPhaseGradientQuality(Floats& w, const Floats& psi, const Bytes& flags, int templateSize,
                                      const Region& g, GradientScratch& s)
{
    const int width = g.width, height = g.height;

    std::printf("Extracting dx gradients\n");
    for (int row = 0; row < height; ++row) {
        const float* p = psi.data() + g.at(row, 0);
        float* d = s.gradient.ptr<float>(row);
        for (int col = 0; col + 1 < width; ++col)
            d[col] = wrapPhaseDifference(p[col + 1] - p[col]);
        // The last column looks back.
        d[width - 1] = width > 1 ? wrapPhaseDifference(p[width - 2] - p[width - 1]) : 0.0f;
    }
    std::printf("Extracting dx max's\n");
    accumulateGradient(s, flags, templateSize, true);

    std::printf("Extracting dy gradients\n");
    for (int row = 0; row < height; ++row) {
        const float* p = psi.data() + g.at(row, 0);
        // The last row looks back.
        const float* q = row + 1 < height ? p + g.stride : (row > 0 ? p - g.stride : p);
        float* d = s.gradient.ptr<float>(row);
        for (int col = 0; col < width; ++col)
            d[col] = wrapPhaseDifference(q[col] - p[col]);
    }
    std::printf("Extracting dy max's\n");
    accumulateGradient(s, flags, templateSize, false);

    // Only usable pixels set the scale, so an excluded outlier cannot flatten it.
    const float* quality = s.sum.ptr<float>();
    const std::size_t pixels = flags.size();
    float minG = 0.0f, maxG = 0.0f;
    bool any = false;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (flags[i] & kExcluded)
            continue;
        minG = any ? std::min(minG, quality[i]) : quality[i];
        maxG = any ? std::max(maxG, quality[i]) : quality[i];
        any = true;
    }
    std::printf("Min&max 'max phase gradient' = %lf %lf\n", static_cast<double>(minG),
                static_cast<double>(maxG));

    // The weights fall over the spread of the gradients, but over no less than half the
    // steepest one: differences that small (rounding of the fringe images) say nothing
    // about reliability and must not be stretched into a 10 : 1 weight contrast.
    const double spread = static_cast<double>(maxG) - minG;
    const double span = spread > kEqualGradientTolerance ? std::max(spread, 0.5 * std::fabs(maxG)) : 0.0;
    for (int row = 0; row < height; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * width;
        float* out = w.data() + g.at(row, 0);
        for (int col = 0; col < width; ++col) {
            const unsigned char f = flags[base + col];
            float v = 0.0f;
            if (!(f & kExcluded))
                v = span > 0.0 ? static_cast<float>(1.0 - (1.0 - kMinimumWeight) *
                                                              (quality[base + col] - minG) / span)
                               : 1.0f;
            else if (!(f & kNoPhase))
                v = kWeakWeight;
            out[col] = v;
        }
    }
}

// Histogram of the counted (non-excluded) weights in kHistogramBins bins over 0..1; weights
// outside 0..1 are clamped in place after a warning. Prints the ten-bin summary.
std::vector<long long> buildHistogram(Floats& w, const Bytes& flags, const Region& g, long long counted)
{
    std::vector<long long> histogram(kHistogramBins, 0);
    bool warned = false;
    double minQ = 0.0, maxQ = 0.0;
    bool any = false;
    for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width; ++col) {
            if (flags[static_cast<std::size_t>(row) * g.width + col] & kExcluded)
                continue;
            float& v = w[g.at(row, col)];
            if (!warned && (v < -0.00001f || v > 1.00001f)) {
                std::printf("WARNING: Quality values must be between 0 and 1!\n");
                std::printf("(Found a magnitude of %f.)\n", static_cast<double>(v));
                std::printf("Results of this run may be invalid!\n\n");
                warned = true;
            }
            minQ = any ? std::min(minQ, static_cast<double>(v)) : v;
            maxQ = any ? std::max(maxQ, static_cast<double>(v)) : v;
            any = true;
            v = std::min(std::max(v, 0.0f), 1.0f);
            const int bin = std::min(static_cast<int>(v * kHistogramBins), kHistogramBins - 1);
            ++histogram[bin];
        }
    std::printf("Min & max qual = %lf, %lf\nHistogram (percentages) = \n", minQ, maxQ);
    for (int tenth = 0; tenth < 10; ++tenth) {
        long long sum = 0;
        for (int bin = tenth * kHistogramBins / 10; bin < (tenth + 1) * kHistogramBins / 10; ++bin)
            sum += histogram[bin];
        std::printf("Bins %.3f-%.3f:  %d\n", tenth / 10.0, (tenth + 1) / 10.0,
                    static_cast<int>(std::lround(100.0 * sum / counted)));
    }
    return histogram;
}

// The first bin at which the running count reaches `percent` of the counted pixels.
int binAtPercent(const std::vector<long long>& histogram, long long counted, double percent)
{
    long long running = 0;
    for (int bin = 0; bin < kHistogramBins; ++bin) {
        running += histogram[bin];
        if (100.0 * running >= percent * counted)
            return bin;
    }
    return kHistogramBins - 1;
}

// Stretches the weights between their 5% and 95% points, then cuts them to 0 or 1 at the
// first trough of their histogram (at the median when there is none).
void applyQualityThreshold(Floats& w, const Bytes& flags, const Region& g)
{
    long long counted = 0;
    for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width; ++col)
            if (!(flags[static_cast<std::size_t>(row) * g.width + col] & kExcluded))
                ++counted;
    if (counted == 0)
        return;
    auto forCounted = [&](auto&& apply) {
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                if (!(flags[static_cast<std::size_t>(row) * g.width + col] & kExcluded))
                    apply(w[g.at(row, col)]);
    };

    std::printf("Computing histogram, equalizing & applying threshold\n");
    std::vector<long long> histogram = buildHistogram(w, flags, g, counted);
    const double lo = binAtPercent(histogram, counted, 5.0) / static_cast<double>(kHistogramBins);
    double hi = binAtPercent(histogram, counted, 95.0) / static_cast<double>(kHistogramBins);
    if (lo >= hi)
        hi = lo + 0.0001;
    forCounted(
        [&](float& v) { v = v < lo ? 0.0f : (v > hi ? 1.0f : static_cast<float>((v - lo) / (hi - lo))); });

    std::printf("Stretching histogram...\n");
    histogram = buildHistogram(w, flags, g, counted);

    std::printf("Looking for trough of histogram to set threshold...\n");
    double percent = -1.0;
    for (int groups = 10; groups <= 100 && percent < 0.0; groups += 10) {
        std::vector<double> h(static_cast<std::size_t>(groups), 0.0);
        for (int bin = 0; bin < kHistogramBins; ++bin)
            h[static_cast<std::size_t>(static_cast<long long>(bin) * groups / kHistogramBins)] +=
                100.0 * histogram[bin] / counted;
        bool downhill = false;
        for (int i = 1; i < groups; ++i) {
            if (!downhill) {
                if (h[i] < h[i - 1] - 1.0) {
                    std::printf("Downhill at %d\n", i);
                    downhill = true;
                }
            } else if (h[i] > h[i - 1] + 0.5) {
                std::printf("Uphill at %d\n", i);
                percent = 0.0;
                for (int j = 0; j < i; ++j)
                    percent += h[j];
                break;
            }
        }
    }
    const bool found = percent >= 0.0;
    if (!found) {
        std::printf("Could not find min of histogram.\n");
        std::printf("Setting thresh at 50%%.\n");
        percent = 50.0;
    }
    const double threshold = std::min(
        (binAtPercent(histogram, counted, percent) + 1) / static_cast<double>(kHistogramBins), 0.9999);
    if (found)
        std::printf("Found trough.  Setting threshold to %g (%g%%).\n", threshold, percent);
    std::printf("Threshold = %lf\n", threshold);
    long long zeros = 0;
    forCounted([&](float& v) {
        v = v < threshold ? 0.0f : 1.0f;
        if (v == 0.0f)
            ++zeros;
    });
    std::printf("%lg percent of the weights are now zero-weights\n", 100.0 * zeros / counted);
}

// Runs rowWork(row, sums) over the rows of a grid in parallel and adds up the N sums it
// accumulates, in double. Blocks of rows are fixed and their sums added in order, so the
// result does not depend on how the threads share the work.
template <int N, class RowWork>
std::array<double, N> overRows(int height, RowWork rowWork)
{
    constexpr int kRowsPerBlock = 16;
    const int blocks = (height + kRowsPerBlock - 1) / kRowsPerBlock;
    std::vector<std::array<double, N>> partial(static_cast<std::size_t>(blocks));
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range& range) {
        for (int block = range.start; block < range.end; ++block) {
            std::array<double, N> sums{};
            const int end = std::min(height, (block + 1) * kRowsPerBlock);
            for (int row = block * kRowsPerBlock; row < end; ++row)
                rowWork(row, sums);
            partial[block] = sums;
        }
    });
    std::array<double, N> total{};
    for (const std::array<double, N>& sums : partial)
        for (int i = 0; i < N; ++i)
            total[i] += sums[i];
    return total;
}

// The linear system on the padded W' x H' grid. Pixel k is linked to each 4-neighbour n
// with the weight min(w_k^2, w_n^2); a missing neighbour at the grid border is replaced by
// its mirror (the left neighbour of column 0 is column 1, and so on), so a border pixel
// counts its inner link twice. That operator A is not symmetric, but H A is, with H = 1/2
// per grid border side a pixel lies on: conjugate gradients take their inner products
// with H.
class LinearSystem
{
public:
    const int width;
    const int height;

    // w: the weights on the grid (0 or more); the system keeps a reference to them.
    LinearSystem(const Floats& w, int width, int height) : width(width), height(height), w(w) {}

    // The right-hand side: r_k = sum over the links of weight * wrap(psi_k - psi_n).
    void rightHandSide(const float* psi, float* r) const
    {
        overRows<1>(height, [&](int row, std::array<double, 1>&) { applyRow<true>(row, psi, r); });
    }
    // out = A x (the sum over the links of weight * (x_k - x_n)); answers the H-weighted
    // inner product of x and out.
    double applyOperator(const float* x, float* out) const
    {
        return overRows<1>(height, [&](int row, std::array<double, 1>& sums) {
            applyRow<false>(row, x, out);
            sums[0] += rowDot(row, x, out);
        })[0];
    }

    // H weights: 1/2 on the first and last row and column, 1/4 at the corners.
    double rowWeight(int row) const { return row == 0 || row == height - 1 ? 0.5 : 1.0; }
    // Sum over row of H a b, without the row's own weight.
    double rowDot(int row, const float* a, const float* b) const
    {
        const std::size_t base = static_cast<std::size_t>(row) * width;
        const float* ar = a + base;
        const float* br = b + base;
        const int last = width - 1;
        double sum = 0.5 * (static_cast<double>(ar[0]) * br[0] + static_cast<double>(ar[last]) * br[last]);
        for (int col = 1; col < last; ++col)
            sum += static_cast<double>(ar[col]) * br[col];
        return rowWeight(row) * sum;
    }
    // Sum over row of H a, with the row's weight.
    double rowSum(int row, const float* a) const
    {
        const float* ar = a + static_cast<std::size_t>(row) * width;
        const int last = width - 1;
        double sum = 0.5 * (static_cast<double>(ar[0]) + ar[last]);
        for (int col = 1; col < last; ++col)
            sum += ar[col];
        return rowWeight(row) * sum;
    }
    double weightedDot(const float* a, const float* b) const
    {
        return overRows<1>(height,
                           [&](int row, std::array<double, 1>& sums) { sums[0] += rowDot(row, a, b); })[0];
    }
    // The sum of the H weights: the H-weighted mean is the H-weighted sum over it.
    // Subtracting it from the residual keeps H r summing to 0, as it must for the singular
    // system to stay consistent.
    double weightTotal() const { return (height - 1.0) * (width - 1.0); }

private:
    const Floats& w;

    template <bool Wrapped>
    static float difference(float a, float b)
    {
        return Wrapped ? wrapPhaseDifference(a - b) : a - b;
    }

    template <bool Wrapped>
    void applyRow(int row, const float* x, float* out) const
    {
        const std::ptrdiff_t stride = width;
        const std::size_t base = static_cast<std::size_t>(row) * width;
        const float* xr = x + base;
        const float* wr = w.data() + base;
        // Rows above and below, mirrored at the border.
        const std::ptrdiff_t upStep = row > 0 ? -stride : stride;
        const std::ptrdiff_t downStep = row + 1 < height ? stride : -stride;
        float* o = out + base;
        // min(w_k^2, w_n^2) = min(w_k, w_n)^2 for weights of 0 or more.
        auto link = [&](int col, std::ptrdiff_t step) {
            const float weight = std::min(wr[col], wr[col + step]);
            return weight * weight * difference<Wrapped>(xr[col], xr[col + step]);
        };
        // The border columns count their inner link twice; the inner ones run branch-free.
        const int last = width - 1;
        o[0] = 2.0f * link(0, 1) + link(0, upStep) + link(0, downStep);
        for (int col = 1; col < last; ++col)
            o[col] = link(col, -1) + link(col, 1) + link(col, upStep) + link(col, downStep);
        o[last] = 2.0f * link(last, -1) + link(last, upStep) + link(last, downStep);
    }
};

// Solves the unweighted Poisson problem with mirrored borders in place: forward cosine
// transform, division by the operator's eigenvalues (0 for the constant term), inverse
// transform; the transform runs the three in one go.
bool solvePoissonDCT(qelCosineTransform& transform, cv::Mat& z)
{
    std::printf("Forward transform...\n");
    std::printf("Scaling...\n");
    std::printf("Inverse transform...\n");
    return transform.solvePoisson(z.ptr<float>(), z.cols, z.rows);
}

// At most kMaxIterations of conjugate gradients on A phi = r, preconditioned by the
// Poisson solver; phi ends with mean 0. False only when the cosine transform lacks memory.
// The search direction keeps its mean: a constant changes neither A p nor the H-weighted
// inner products, and phi's mean is removed at the end; DELTA still reports p without it.
bool solvePCG(Floats& residual, Floats& scratch, Floats& direction, Floats& solution,
              const LinearSystem& system, double convergenceLimit)
{
    const int width = system.width, height = system.height;
    float* r = residual.data();
    float* z = scratch.data();
    float* p = direction.data();
    float* phi = solution.data();
    const double n = static_cast<double>(residual.size());
    auto rowOf = [&](float* a, int row) { return a + static_cast<std::size_t>(row) * width; };

    // Each iteration makes five passes over the grid, each doing all it can of the
    // iteration's steps on one row at a time.
    const std::array<double, 2> start = overRows<2>(height, [&](int row, std::array<double, 2>& sums) {
        const float* rr = rowOf(r, row);
        for (int col = 0; col < width; ++col)
            sums[0] += static_cast<double>(rr[col]) * rr[col];
        sums[1] += system.rowSum(row, r);
    });
    const double r0 = std::sqrt(start[0] / n);
    // A zero right-hand side (consistent constant phase) is solved by phi = 0.
    if (!(r0 > 0.0) || !std::isfinite(r0))
        return true;
    double rMean = start[1] / system.weightTotal();

    qelCosineTransform transform;
    double betaPrevious = 0.0;
    for (int t = 0; t < kMaxIterations; ++t) {
        const float shift = static_cast<float>(rMean);
        overRows<1>(height, [&](int row, std::array<double, 1>&) {
            float* rr = rowOf(r, row);
            float* zr = rowOf(z, row);
            for (int col = 0; col < width; ++col)
                zr[col] = rr[col] -= shift;
        });
        cv::Mat zImage(height, width, CV_32F, z);
        if (!solvePoissonDCT(transform, zImage))
            return false;
        const double beta = system.weightedDot(r, z);
        std::printf("beta = %lf\n", beta);
        // beta 0: the residual left nothing to correct.
        if (!(beta != 0.0) || !std::isfinite(beta))
            break;
        const float ratio = t == 0 ? 0.0f : static_cast<float>(beta / betaPrevious);
        overRows<1>(height, [&](int row, std::array<double, 1>&) {
            float* pr = rowOf(p, row);
            const float* zr = rowOf(z, row);
            for (int col = 0; col < width; ++col)
                pr[col] = t == 0 ? zr[col] : zr[col] + ratio * pr[col];
        });
        betaPrevious = beta;
        const double pz = system.applyOperator(p, z);
        if (!(pz != 0.0) || !std::isfinite(beta / pz))
            break;
        const double alpha = beta / pz;
        std::printf("alpha = %lf\n", alpha);
        const float step = static_cast<float>(alpha);
        const std::array<double, 4> after = overRows<4>(height, [&](int row, std::array<double, 4>& sums) {
            float* rr = rowOf(r, row);
            float* phir = rowOf(phi, row);
            const float* zr = rowOf(z, row);
            const float* pr = rowOf(p, row);
            for (int col = 0; col < width; ++col) {
                rr[col] -= step * zr[col];
                phir[col] += step * pr[col];
                sums[0] += static_cast<double>(rr[col]) * rr[col];
                sums[1] += pr[col];
                sums[2] += static_cast<double>(pr[col]) * pr[col];
            }
            sums[3] += system.rowSum(row, r);
        });
        rMean = after[3] / system.weightTotal();
        const double epsilon = std::sqrt(after[0] / n) / r0;
        const double pMean = after[1] / n;
        const double delta = std::fabs(alpha) * std::sqrt(std::max(after[2] / n - pMean * pMean, 0.0));
        std::printf("ITER %d: EPSI %lf DELTA %lf\n", t, epsilon, delta);
        if (convergenceLimit > epsilon) {
            std::printf("Breaking out of main loop (due to convergence)\n");
            break;
        }
    }
    const double phiMean = overRows<1>(height,
                                       [&](int row, std::array<double, 1>& sums) {
                                           const float* phir = rowOf(phi, row);
                                           for (int col = 0; col < width; ++col)
                                               sums[0] += phir[col];
                                       })[0] /
                           n;
    const float phiShift = static_cast<float>(phiMean);
    overRows<1>(height, [&](int row, std::array<double, 1>&) {
        float* phir = rowOf(phi, row);
        for (int col = 0; col < width; ++col)
            phir[col] -= phiShift;
    });
    return true;
}

struct ResultRegion
{
    std::size_t anchor;            // the pixel count when no pixel is usable
    std::size_t islandPixels = 0;  // usable pixels left out
    std::size_t islands = 0;       // their 4-connected patches
};

// The pixels whose phase the solution fixes: the usable ones (usable holds their fringe
// amplitude, 0 elsewhere) joined by links of usable pixels to the anchor, the quality-guided
// unwrapper's start over the usable pixels. Weak pixels are usable, so only pixels without
// phase (or cut by the quality threshold) can part an island from the anchor; nothing ties
// its fringe order to the anchor's, and it is left out.
ResultRegion markResultRegion(const Bytes& usable, int width, int height, Bytes& inResult)
{
    const std::size_t pixels = usable.size();
    inResult.assign(pixels, 0);
    const std::size_t start = qelUnwrapStart::find(usable.data(), height, width);
    ResultRegion region{usable[start] ? start : pixels};
    if (region.anchor == pixels)
        return region;
    std::vector<std::uint32_t> queue;
    queue.reserve(pixels);
    // Marks in seen the usable pixels joined to start.
    auto fill = [&](std::size_t start, Bytes& seen) {
        queue.assign(1, static_cast<std::uint32_t>(start));
        seen[start] = 1;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t i = queue[head];
            const int row = static_cast<int>(i / width), col = static_cast<int>(i % width);
            const std::size_t next[4] = {col > 0 ? i - 1 : i, col + 1 < width ? i + 1 : i,
                                         row > 0 ? i - width : i, row + 1 < height ? i + width : i};
            for (std::size_t n : next)
                if (!seen[n] && usable[n]) {
                    seen[n] = 1;
                    queue.push_back(static_cast<std::uint32_t>(n));
                }
        }
    };
    fill(region.anchor, inResult);
    Bytes seen(pixels, 0);
    for (std::size_t i = 0; i < pixels; ++i)
        if (usable[i] && !inResult[i] && !seen[i]) {
            fill(i, seen);
            region.islandPixels += queue.size();
            ++region.islands;
        }
    return region;
}

void reportAllocationFailure(const char* item)
{
    std::fprintf(stderr, "%s\nItem: %s\n", "Cannot allocate memory", item);
}

}  // namespace

bool unwrapPhasePCG(CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, CvMat** markerMap,
                    CvMat** weightMap, bool mark, int qualityTemplateSize, float convergenceLimit,
                    int thresholdEnabled)
{
    if (!phase || !*phase)
        return false;
    const int rows = (*phase)->rows, cols = (*phase)->cols;
    if (!isCvMatUsable(phase, rows, cols, 4) || !isCvMatUsable(unwrapMask, rows, cols, 1) ||
        !isCvMatUsable(companionMask, rows, cols, 1))
        return false;
    if (mark && !isCvMatUsable(markerMap, rows, cols, 4))
        return false;
    if (weightMap && !isCvMatUsable(weightMap, rows, cols, 4))
        return false;

    const int width = cols, height = rows;
    const long long paddedWidth = paddedSize(width), paddedHeight = paddedSize(height);
    if (paddedWidth != width || paddedHeight != height)
        std::printf("Dim's increased from %dx%d to %dx%d for FFT/DCT's\n", width, height,
                    static_cast<int>(std::min<long long>(paddedWidth, INT_MAX)),
                    static_cast<int>(std::min<long long>(paddedHeight, INT_MAX)));
    // Pixel indices of the result search are 32-bit.
    if (static_cast<long long>(width) * height > 0xFFFFFFFFLL || paddedWidth > INT_MAX ||
        paddedHeight > INT_MAX ||
        paddedWidth * paddedHeight > PTRDIFF_MAX / static_cast<long long>(8 * sizeof(float))) {
        reportAllocationFailure("working arrays");
        return false;
    }
    const int pw = static_cast<int>(paddedWidth), ph = static_cast<int>(paddedHeight);
    const Region image{width, height, pw};
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    const std::size_t cells = static_cast<std::size_t>(pw) * ph;

    float* phaseData = reinterpret_cast<float*>((*phase)->data);
    unsigned char* unwrapData = (*unwrapMask)->data;
    unsigned char* companionData = (*companionMask)->data;

    Floats psi, w, phi, cycles;
    Bytes inResult;
    const char* item = "working arrays";
    try {
        psi.assign(cells, 0.0f);
        w.assign(cells, 0.0f);
        Bytes flags(pixels, 0);
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const std::size_t i = static_cast<std::size_t>(row) * width + col;
                if (companionData[i])
                    flags[i] = kExcluded;
                if (unwrapData[i] && std::isfinite(phaseData[i]))
                    psi[image.at(row, col)] = phaseData[i];
                else
                    flags[i] |= kNoPhase;
            }

        item = "temp array";
        growExcludedBorder(flags, width, height);
        // A pixel without phase takes no part in the solve (its psi of 0 would pull its
        // neighbours), but unlike a low-modulation pixel it does not spoil theirs.
        for (unsigned char& f : flags)
            if (f & kNoPhase)
                f |= kExcluded;

        // The solver's arrays, lent to the quality stage first.
        Floats r(cells, 0.0f), z(cells, 0.0f), p(cells, 0.0f);
        phi.assign(cells, 0.0f);
        item = "temp data";
        GradientScratch scratch{
            cv::Mat(height, width, CV_32F, r.data()), cv::Mat(height, width, CV_32F, z.data()),
            cv::Mat(height, width, CV_32F, p.data()), cv::Mat(height, width, CV_32F, phi.data())};
        calculateMaxPhaseGradientQuality(w, psi, flags, qualityTemplateSize, image, scratch);
        if (thresholdEnabled)
            applyQualityThreshold(w, flags, image);
        std::fill(phi.begin(), phi.end(), 0.0f);

        item = "working arrays";
        const LinearSystem system(w, pw, ph);
        std::printf("Unwrapping...\n");
        system.rightHandSide(psi.data(), r.data());

        item = "cosine terms";
        if (!solvePCG(r, z, p, phi, system, static_cast<double>(convergenceLimit))) {
            std::fprintf(stderr, "Cannot allocate memory for cosine transf.\n");
            return false;
        }
        std::printf("\nFinished\n");
        std::printf("Finding min, max of %s...", "solution");
        const auto range = std::minmax_element(phi.begin(), phi.end());
        std::printf("Min %f, max %f\n", static_cast<double>(*range.first),
                    static_cast<double>(*range.second));

        item = "result region";
        Bytes usable(pixels);
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const std::size_t i = static_cast<std::size_t>(row) * width + col;
                const float weight = w[image.at(row, col)];
                // The fringe amplitude of a usable pixel, by which the anchor is chosen.
                usable[i] = !(flags[i] & kNoPhase) && weight * weight > 0.0f ? unwrapData[i] : 0;
            }
        const ResultRegion region = markResultRegion(usable, width, height, inResult);
        const std::size_t anchor = region.anchor;
        if (region.islands > 0)
            std::printf("%zu valid pixels in %zu %s without a valid path to the anchor left out\n",
                        region.islandPixels, region.islands, region.islands == 1 ? "patch" : "patches");
        // Whole cycles are settled along the quality-guided walk from the anchor, which
        // keeps its wrapped value: each pixel takes the whole cycles that put it nearest to
        // the pixel it is reached from plus the solution's step between the two. Rounding the
        // solution pixel by pixel instead cut flat surfaces of real captures with seams: even
        // converged it strays by more than half a cycle over wide smooth areas, spreading the
        // inconsistency of shadows and object edges, while its steps between neighbours
        // stay sound.
        cycles.swap(r);
        if (anchor < pixels) {
            float* quality = z.data();
            qelQualityPath::calculateQuality(phaseData, height, width, quality, p.data(), cycles.data());
            // The solution re-laid in rows of the image's width, in place: each row moves to a
            // lower address, where the rows before it have already moved out of its way.
            for (int row = 1; row < height; ++row)
                std::memmove(phi.data() + static_cast<std::size_t>(row) * width,
                             phi.data() + image.at(row, 0), static_cast<std::size_t>(width) * sizeof(float));
            cycles[anchor] = 0.0f;
            qelQualityPath::follow(
                quality, height, width, anchor, [&](std::size_t i) { return inResult[i] != 0; },
                [&](std::size_t from, std::size_t to) {
                    const double reached =
                        static_cast<double>(phaseData[from]) + cycles[from] + (phi[to] - phi[from]);
                    cycles[to] = static_cast<float>(std::floor(reached - phaseData[to] + 0.5));
                });
        }
    } catch (const std::bad_alloc&) {
        reportAllocationFailure(item);
        return false;
    } catch (const cv::Exception&) {
        reportAllocationFailure(item);
        return false;
    }

    // Nothing below allocates: the maps change only once the whole solution is there.
    float* markerData = mark ? reinterpret_cast<float*>((*markerMap)->data) : nullptr;
    float* weightData = weightMap ? reinterpret_cast<float*>((*weightMap)->data) : nullptr;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const std::size_t i = static_cast<std::size_t>(row) * width + col;
            const std::size_t k = image.at(row, col);
            if (w[k] == 0.0f) {
                unwrapData[i] = 0;
                companionData[i] = 0;
            }
            // An unwrapped weak pixel is measured like any other, as the quality-guided
            // unwrapper leaves it.
            if (inResult[i])
                companionData[i] = 0;
            if (weightData)
                weightData[i] = w[k];
            phaseData[i] = inResult[i] ? phaseData[i] + cycles[i] : 0.0f;
            if (markerData)
                markerData[i] = inResult[i] ? kUnwrappedMarker : 0.0f;
        }
    return true;
}

}  // namespace QVD
