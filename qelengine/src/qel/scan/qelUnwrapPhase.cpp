/*
 * Unwraps phase in cycles by giving a pixel the value of a neighbour already done plus the wrapped
 * difference between the two. The three unwrappers differ in the path: best quality first, breadth
 * first from a start point, or along each row. Nonzero unwrapMask bytes are the pixels still open,
 * and a pixel reached from a neighbour is cleared in both masks. qualityGuided gathers its results
 * in copies and writes them back at the end, while floodFill and leftToRight change the maps in
 * place.
 */
#include "qel/scan/qelUnwrapPhase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qel/scan/PhaseCycles.h"
#include "qel/scan/qelQualityPath.h"
#include "qel/scan/qelUnwrapStart.h"

namespace QVD {

namespace {

// Views the map's bytes as floats without a check of its own; the three unwrappers test the
// element size with isCvMatUsable before they come here.
float* floats(CvMat** map)
{
    return reinterpret_cast<float*>((*map)->data);
}

}  // namespace

// Signed step from b to a, so swapping the arguments flips the direction; calculateResidues relies
// on that to go round its loop.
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
    // The marker map is looked at only when mark is set, so it may be null otherwise; a null
    // qualityMap just means that the quality is not handed back.
    if (mark && !isCvMatUsable(markerMap, rows, cols, sizeof(float)))
        return false;
    if (qualityMap && !isCvMatUsable(qualityMap, rows, cols, sizeof(float)))
        return false;

    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    if (n > 0xFFFFFFFFu)
        return false;  // pixel indices and insertion counts are 32-bit
    // The walk needs the wrapped phase w and the unwrapped phase u of the same pixel side by side,
    // hence the copies. Since u starts at 0, a pixel the walk never reaches ends with phase 0.
    const std::vector<float> w(floats(phase), floats(phase) + n);
    std::vector<unsigned char> m((*unwrapMask)->data, (*unwrapMask)->data + n);
    std::vector<unsigned char> m2((*companionMask)->data, (*companionMask)->data + n);
    std::vector<float> u(n, 0.0f), k(mark ? n : 0, 0.0f), q(n);
    {
        // The inner block releases both scratch maps before the walk allocates its own memory.
        std::vector<float> differences(n), variance(n);
        qelQualityPath::calculateQuality(w.data(), rows, cols, q.data(), differences.data(), variance.data());
    }

    const std::size_t start = qelUnwrapStart::find(m.data(), rows, cols);
    // follow does not call reach for the start pixel, so its phase has to be set before the walk
    // first reads u[from].
    u[start] = w[start];
    qelQualityPath::follow(
        q.data(), rows, cols, start, [&](std::size_t n) { return m[n] != 0; },
        [&](std::size_t from, std::size_t to) {
            // With w going from 0.9 to 0.1 and u[from] = 3.9, the difference -0.8 wraps to 0.2 and
            // u[to] becomes 4.1: the fringe jump is gone.
            u[to] = u[from] + wrapPhaseDifference(w[to] - w[from]);
            m[to] = 0;
            m2[to] = 0;
            if (mark)
                k[to] = kUnwrappedMarker;
        });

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

// Tests the 2 x 2 block whose upper left pixel is (row, col) and closes pixels in the mask where
// the phase is inconsistent or too steep. Border pixels are left out, which also keeps the
// accesses to the next row and column inside the map.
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
    // The four steps go right, down, left and up. Phases 0, 0.3, 0.6 and 0.9 in that order give
    // 0.3 + 0.3 + 0.3 + 0.1 = 1, a whole cycle gained on the way round, so no path may cross the
    // block.
    if (loop > residueLimit || loop < -residueLimit)
        mask[i] = mask[i + 1] = mask[i + cols] = mask[i + cols + 1] = 0;

    const float gradient = calculatePhaseGradient(p[i + 1], p[i]);
    if (gradient > gradientLimit || gradient < -gradientLimit) {
        // The phase is zeroed only after the loop sum has read it. In a row by row scan no later
        // block reads the zeros either: the right pixel is now masked and returns early, and the
        // next row uses only itself and the one below.
        p[i] = p[i + 1] = 0.0f;
        mask[i] = mask[i + 1] = 0;
    }
}

// Counts the nonzero image bytes in a square around each pixel whose mask is nonzero, at a cost
// per pixel that does not grow with radius. The caller owns the returned map and has to free both
// its data and the struct.
CvMat* qelUnwrapPhase::calculateFastBlurFloodFill(CvMat* image, CvMat* mask, int radius)
{
    const int rows = image->rows, cols = image->cols;
    CvMat* counts = createIntCvMat(rows, cols);
    auto* out = reinterpret_cast<std::int32_t*>(counts->data);

    // Inclusive summed-area table of the nonzero image bytes, in 64 bits so that no image
    // size can overflow it.
    std::vector<std::int64_t> table(static_cast<std::size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r) {
        std::int64_t rowSum = 0;
        for (int c = 0; c < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            rowSum += image->data[i] != 0;
            table[i] = rowSum + (r > 0 ? table[i - cols] : 0);
        }
    }
    auto T = [&](int r, int c) { return table[static_cast<std::size_t>(r) * cols + c]; };
    // Keeps all four table corners inside the map; pixels closer than radius to an edge get no
    // count written.
    for (int r = radius; r < rows - radius; ++r)
        for (int c = radius; c < cols - radius; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            if (mask->data[i] == 0)
                continue;
            // Four corners of the inclusive table give rows r - radius + 1 to r + radius, and
            // columns likewise: with radius 64 that is 128 x 128 pixels, a count of 16384 at most.
            out[i] = static_cast<std::int32_t>(T(r + radius, c + radius) - T(r - radius, c + radius) +
                                               T(r - radius, c - radius) - T(r + radius, c - radius));
        }
    return counts;
}

// Picks the pixel with the most open mask pixels around it and, in the same scan, runs
// calculateResidues over the map, so it changes phase and mask as well as finding the start. The
// counts are taken first and reflect the mask before that cleaning.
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
            // The strict comparison keeps the first pixel in row order among equal counts.
            if (count[i] > count[best])
                best = i;
        }
    delete[] counts->data;
    delete counts;
    return {static_cast<int>(best % cols), static_cast<int>(best / cols)};
}

// Unwraps one pixel against reference, the unwrapped phase of the neighbour it is reached from,
// and queues it so that its own neighbours follow. Clearing the mask before queueing lets a pixel
// enter the queue only once, although up to four neighbours may try it.
void qelUnwrapPhase::unwrapFloodFill(pixelQueue* queue, CvMat** phase, CvMat** unwrapMask,
                                     CvMat** companionMask, CvMat** markerMap, bool mark, float reference,
                                     int row, int col)
{
    const std::size_t i = static_cast<std::size_t>(row) * (*phase)->cols + col;
    if ((*unwrapMask)->data[i] == 0)
        return;
    float* p = floats(phase);
    // Only the fraction of reference enters the difference, and its whole cycles come back with
    // the sum: for reference 3.9 and phase 0.2, 0.2 - 0.9 = -0.7 wraps to 0.3, giving 4.2.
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
    // The capacity limits the points waiting at one time, not the total number unwrapped.
    qelPixelQueue::PQInit(&queue, 32000);
    // Has to run before the fill, because it also masks the inconsistent pixels that the fill must
    // not cross.
    const cv::Point start = getStartPointFloodFill(*phase, *unwrapMask, gradientLimit, residueLimit);
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    // Cleared before the start pixel is unwrapped, or its marker would be wiped out.
    if (mark)
        std::fill(floats(markerMap), floats(markerMap) + n, 0.0f);

    float* p = floats(phase);
    // The start pixel serves as its own reference, so the wrapped difference is 0 and its phase
    // stays. With an all-zero mask nothing is queued, the loop below ends at once and the result
    // is still true.
    unwrapFloodFill(&queue, phase, unwrapMask, companionMask, markerMap, mark,
                    p[static_cast<std::size_t>(start.y) * cols + start.x], start.y, start.x);
    cv::Point point;
    // Running until the queue is empty also frees every node, as PQRemove deletes them one by one.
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
    // Row 0 and column 0 are not changed: column 0 is the anchor of each row, and rows are
    // unwrapped independently of each other.
    for (int r = 1; r < rows; ++r)
        for (int c = 1; c < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            if (mask[i] == 0)
                continue;
            // Going left to right, this value is final by now, either unwrapped one step earlier
            // or left as it came.
            const float left = p[i - 1];
            // For left = 2.25 and phase 0.95, 0.95 - 0.25 = 0.7 wraps to -0.3 and the pixel
            // becomes 1.95.
            p[i] = left + wrapPhaseDifference(p[i] - (left - std::floor(left)));
            mask[i] = companion[i] = 0;
            if (mark)
                floats(markerMap)[i] = 1.0f;
        }
    return true;
}

}  // namespace QVD
