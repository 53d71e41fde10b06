#include "qel/scan/qelUnwrapPhase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <queue>
#include <vector>

#include "qel/scan/PhaseCycles.h"

namespace QVD {

namespace {

float* floats(CvMat** map)
{
    return reinterpret_cast<float*>((*map)->data);
}

// Variance of the 3 x 3 window around every pixel, cut at the border. The interior uses
// column sums sliding along each row; negative rounding residue there is clamped to 0.
void localVariance(const std::vector<float>& d, int rows, int cols, std::vector<float>& var)
{
    auto at = [&](int r, int c) { return static_cast<double>(d[static_cast<std::size_t>(r) * cols + c]); };
    auto direct = [&](int r, int c) {
        double s1 = 0.0, s2 = 0.0;
        int n = 0;
        for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, rows - 1); ++rr)
            for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, cols - 1); ++cc) {
                const double v = at(rr, cc);
                s1 += v;
                s2 += v * v;
                ++n;
            }
        return n > 1 ? static_cast<float>((s2 - s1 * s1 / n) / (n - 1)) : 0.0f;
    };

    std::vector<double> col1(static_cast<std::size_t>(cols)), col2(static_cast<std::size_t>(cols));
    for (int r = 1; r < rows - 1; ++r) {
        for (int c = 0; c < cols; ++c) {
            const double a = at(r - 1, c), b = at(r, c), e = at(r + 1, c);
            col1[c] = a + b + e;
            col2[c] = a * a + b * b + e * e;
        }
        double s1 = 0.0, s2 = 0.0;
        for (int c = 0; c < 2 && c < cols; ++c) {
            s1 += col1[c];
            s2 += col2[c];
        }
        for (int c = 1; c < cols - 1; ++c) {
            s1 += col1[c + 1];
            s2 += col2[c + 1];
            if (c >= 2) {
                s1 -= col1[c - 2];
                s2 -= col2[c - 2];
            }
            const double v = (s2 - s1 * s1 / 9.0) / 8.0;
            var[static_cast<std::size_t>(r) * cols + c] = v < 0.0 ? 0.0f : static_cast<float>(v);
        }
    }
    for (int r = 0; r < rows; ++r) {
        const bool borderRow = r == 0 || r == rows - 1;
        for (int c = 0; c < cols; c += (borderRow || c == cols - 1) ? 1 : cols - 1)
            var[static_cast<std::size_t>(r) * cols + c] = direct(r, c);
    }
}

// Quality of the wrapped phase w: 1 / (1 + variance of the horizontal differences +
// variance of the vertical differences). High values mean smooth, trustworthy phase.
void computeQuality(const std::vector<float>& w, int rows, int cols, std::vector<float>& quality)
{
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    std::vector<float> d(n, 100.0f), vx(n), vy(n);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            d[i] = wrapPhaseDifference(w[i + 1] - w[i]);
        }
    localVariance(d, rows, cols, vx);
    // The last row keeps its horizontal differences.
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            d[i] = wrapPhaseDifference(w[i + cols] - w[i]);
        }
    localVariance(d, rows, cols, vy);
    for (std::size_t i = 0; i < n; ++i)
        quality[i] = 1.0f / (vx[i] + vy[i] + 1.0f);
}

// Frontier order in one integer: quality first (the bits of a non-negative float order
// like the float), then earlier insertion first among equal qualities.
struct FrontierEntry
{
    std::uint64_t key;
    std::uint32_t index;
    bool operator<(const FrontierEntry& other) const { return key < other.key; }
};

FrontierEntry makeFrontierEntry(float quality, std::uint32_t order, std::uint32_t index)
{
    // NaN and non-positive qualities (never produced for finite phase) go last.
    std::uint32_t bits = 0;
    if (quality > 0.0f)
        std::memcpy(&bits, &quality, sizeof bits);
    return {(static_cast<std::uint64_t>(bits) << 32) | (0xFFFFFFFFu - order), index};
}

}  // namespace

float qelUnwrapPhase::calculatePhaseGradient(float a, float b)
{
    return wrapPhaseDifference(a - b);
}

bool qelUnwrapPhase::qualityGuided(CvMat** phase, CvMat** unwrapMask, CvMat** companionMask,
                                   CvMat** markerMap, CvMat** qualityMap, bool mark, float, float)
{
    if (!phase || !*phase)
        return false;
    const int rows = (*phase)->rows, cols = (*phase)->cols;
    if (!isCvMatUsable(phase, rows, cols, sizeof(float)) || !isCvMatUsable(unwrapMask, rows, cols, 1) ||
        !isCvMatUsable(companionMask, rows, cols, 1))
        return false;
    if (mark && !isCvMatUsable(markerMap, rows, cols, sizeof(float)))
        return false;
    if (qualityMap && !isCvMatUsable(qualityMap, rows, cols, sizeof(float)))
        return false;

    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    if (n > 0xFFFFFFFFu)
        return false;  // pixel indices and insertion counts are 32-bit
    const std::vector<float> w(floats(phase), floats(phase) + n);
    std::vector<unsigned char> m((*unwrapMask)->data, (*unwrapMask)->data + n);
    std::vector<unsigned char> m2((*companionMask)->data, (*companionMask)->data + n);
    std::vector<float> u(n, 0.0f), k(mark ? n : 0, 0.0f), q(n);
    std::vector<unsigned char> visited(n, 0);
    computeQuality(w, rows, cols, q);

    std::priority_queue<FrontierEntry> frontier;
    std::uint32_t order = 0;
    auto push = [&](std::size_t i) {
        frontier.push(makeFrontierEntry(q[i], order++, static_cast<std::uint32_t>(i)));
        visited[i] = 1;
    };

    const std::size_t start = static_cast<std::size_t>(rows / 2) * cols + cols / 2;
    u[start] = w[start];
    push(start);
    while (!frontier.empty()) {
        const std::size_t p = frontier.top().index;
        frontier.pop();
        const int row = static_cast<int>(p / cols), col = static_cast<int>(p % cols);
        const bool inside[4] = {col > 0, col + 1 < cols, row > 0, row + 1 < rows};
        const std::ptrdiff_t offset[4] = {-1, 1, -cols, cols};
        for (int j = 0; j < 4; ++j) {
            if (!inside[j])
                continue;
            const std::size_t nb = p + offset[j];
            if (visited[nb] || m[nb] == 0)
                continue;
            u[nb] = u[p] + wrapPhaseDifference(w[nb] - w[p]);
            m[nb] = 0;
            m2[nb] = 0;
            if (mark)
                k[nb] = kUnwrappedMarker;
            push(nb);
        }
    }

    float* phaseOut = floats(phase);
    unsigned char* unwrapOut = (*unwrapMask)->data;
    unsigned char* companionOut = (*companionMask)->data;
    for (std::size_t i = 0; i < n; ++i) {
        phaseOut[i] = u[i];
        const bool zeroQuality = q[i] == 0.0f;
        unwrapOut[i] = zeroQuality ? 0 : m[i];
        companionOut[i] = zeroQuality ? 0 : m2[i];
    }
    if (qualityMap)
        std::memcpy(floats(qualityMap), q.data(), n * sizeof(float));
    if (mark)
        std::memcpy(floats(markerMap), k.data(), n * sizeof(float));
    return true;
}

void qelUnwrapPhase::calculateResidues(int row, int col, CvMat** phase, CvMat** unwrapMask,
                                       float gradientLimit, float residueLimit)
{
    const int rows = (*phase)->rows, cols = (*phase)->cols;
    if (row < 1 || row >= rows - 1 || col < 1 || col >= cols - 1)
        return;
    const std::size_t i = static_cast<std::size_t>(row) * cols + col;
    unsigned char* mask = (*unwrapMask)->data;
    if (mask[i] == 0)
        return;
    float* p = floats(phase);

    // The loop around the 2 x 2 block sums to 0 for consistent phase.
    const float loop =
        calculatePhaseGradient(p[i + 1], p[i]) + calculatePhaseGradient(p[i + cols + 1], p[i + 1]) +
        calculatePhaseGradient(p[i + cols], p[i + cols + 1]) + calculatePhaseGradient(p[i], p[i + cols]);
    if (loop > residueLimit || loop < -residueLimit)
        mask[i] = mask[i + 1] = mask[i + cols] = mask[i + cols + 1] = 0;

    const float gradient = calculatePhaseGradient(p[i + 1], p[i]);
    if (gradient > gradientLimit || gradient < -gradientLimit) {
        p[i] = p[i + 1] = 0.0f;
        mask[i] = mask[i + 1] = 0;
    }
}

CvMat* qelUnwrapPhase::calculateFastBlurFloodFill(CvMat* image, CvMat* mask, int radius)
{
    const int rows = image->rows, cols = image->cols;
    CvMat* counts = createIntCvMat(rows, cols);
    auto* out = reinterpret_cast<std::int32_t*>(counts->data);

    // Inclusive summed-area table of the image bytes, in 64 bits so that no image size
    // can overflow it.
    std::vector<std::int64_t> table(static_cast<std::size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r) {
        std::int64_t rowSum = 0;
        for (int c = 0; c < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            rowSum += image->data[i];
            table[i] = rowSum + (r > 0 ? table[i - cols] : 0);
        }
    }
    auto T = [&](int r, int c) { return table[static_cast<std::size_t>(r) * cols + c]; };
    for (int r = radius; r < rows - radius; ++r)
        for (int c = radius; c < cols - radius; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            if (mask->data[i] == 0)
                continue;
            out[i] = static_cast<std::int32_t>(T(r + radius, c + radius) - T(r - radius, c + radius) +
                                               T(r - radius, c - radius) - T(r + radius, c - radius));
        }
    return counts;
}

cv::Point qelUnwrapPhase::getStartPointFloodFill(CvMat* phase, CvMat* unwrapMask, float gradientLimit,
                                                 float residueLimit)
{
    const int rows = phase->rows, cols = phase->cols;
    CvMat* counts = calculateFastBlurFloodFill(unwrapMask, unwrapMask, 64);
    const auto* count = reinterpret_cast<const std::int32_t*>(counts->data);
    std::size_t best = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            calculateResidues(r, c, &phase, &unwrapMask, gradientLimit, residueLimit);
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            if (count[i] > count[best])
                best = i;
        }
    delete[] counts->data;
    delete counts;
    return {static_cast<int>(best % cols), static_cast<int>(best / cols)};
}

void qelUnwrapPhase::unwrapFloodFill(pixelQueue* queue, CvMat** phase, CvMat** unwrapMask,
                                     CvMat** companionMask, CvMat** markerMap, bool mark, float reference,
                                     int row, int col)
{
    const std::size_t i = static_cast<std::size_t>(row) * (*phase)->cols + col;
    if ((*unwrapMask)->data[i] == 0)
        return;
    float* p = floats(phase);
    p[i] = reference + wrapPhaseDifference(p[i] - (reference - std::floor(reference)));
    (*unwrapMask)->data[i] = 0;
    (*companionMask)->data[i] = 0;
    if (mark)
        floats(markerMap)[i] = kUnwrappedMarker;
    // A full queue refuses the point: it stays unwrapped, but no path continues from it.
    qelPixelQueue::PQAdd(queue, cv::Point(col, row));
}

bool qelUnwrapPhase::floodFill(CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, CvMat** markerMap,
                               bool mark, float gradientLimit, float residueLimit)
{
    if (!phase || !*phase)
        return false;
    const int rows = (*phase)->rows, cols = (*phase)->cols;
    if (!isCvMatUsable(phase, rows, cols, sizeof(float)) || !isCvMatUsable(unwrapMask, rows, cols, 1) ||
        !isCvMatUsable(companionMask, rows, cols, 1))
        return false;
    if (mark && !isCvMatUsable(markerMap, rows, cols, sizeof(float)))
        return false;

    pixelQueue queue;
    qelPixelQueue::PQInit(&queue, 32000);
    const cv::Point start = getStartPointFloodFill(*phase, *unwrapMask, gradientLimit, residueLimit);
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    if (mark)
        std::fill(floats(markerMap), floats(markerMap) + n, 0.0f);

    float* p = floats(phase);
    unwrapFloodFill(&queue, phase, unwrapMask, companionMask, markerMap, mark,
                    p[static_cast<std::size_t>(start.y) * cols + start.x], start.y, start.x);
    cv::Point point;
    while (qelPixelQueue::PQRemove(&queue, &point)) {
        const float reference = p[static_cast<std::size_t>(point.y) * cols + point.x];
        if (point.y > 0)
            unwrapFloodFill(&queue, phase, unwrapMask, companionMask, markerMap, mark, reference, point.y - 1,
                            point.x);
        if (point.y + 1 < rows)
            unwrapFloodFill(&queue, phase, unwrapMask, companionMask, markerMap, mark, reference, point.y + 1,
                            point.x);
        if (point.x > 0)
            unwrapFloodFill(&queue, phase, unwrapMask, companionMask, markerMap, mark, reference, point.y,
                            point.x - 1);
        if (point.x + 1 < cols)
            unwrapFloodFill(&queue, phase, unwrapMask, companionMask, markerMap, mark, reference, point.y,
                            point.x + 1);
    }
    return true;
}

bool qelUnwrapPhase::leftToRight(CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, CvMat** markerMap,
                                 bool mark, float, float)
{
    if (!phase || !*phase)
        return false;
    const int rows = (*phase)->rows, cols = (*phase)->cols;
    if (!isCvMatUsable(phase, rows, cols, sizeof(float)) || !isCvMatUsable(unwrapMask, rows, cols, 1) ||
        !isCvMatUsable(companionMask, rows, cols, 1))
        return false;
    if (mark && !isCvMatUsable(markerMap, rows, cols, sizeof(float)))
        return false;

    float* p = floats(phase);
    unsigned char* mask = (*unwrapMask)->data;
    unsigned char* companion = (*companionMask)->data;
    if (mark)
        std::fill(floats(markerMap), floats(markerMap) + static_cast<std::size_t>(rows) * cols, 0.0f);
    for (int r = 1; r < rows; ++r)
        for (int c = 1; c < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            if (mask[i] == 0)
                continue;
            const float left = p[i - 1];
            p[i] = left + wrapPhaseDifference(p[i] - (left - std::floor(left)));
            mask[i] = companion[i] = 0;
            if (mark)
                floats(markerMap)[i] = 1.0f;
        }
    return true;
}

}  // namespace QVD
