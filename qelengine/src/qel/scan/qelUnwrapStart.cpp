#include "qel/scan/qelUnwrapStart.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace QVD {

namespace {

// Breadth-first from start over the pixels accept() lets in, marking them in seen; visit()
// sees each pixel as it leaves the queue and ends the search by answering true. Answers the
// pixel that ended it, or the pixel count.
template <class Accept, class Visit>
std::size_t breadthFirst(std::size_t start, int rows, int cols, std::vector<unsigned char>& seen,
                         std::vector<std::uint32_t>& queue, Accept accept, Visit visit)
{
    queue.assign(1, static_cast<std::uint32_t>(start));
    seen[start] = 1;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t i = queue[head];
        if (visit(i))
            return i;
        const int row = static_cast<int>(i / cols), col = static_cast<int>(i % cols);
        const bool inside[4] = {col > 0, col + 1 < cols, row > 0, row + 1 < rows};
        const std::size_t next[4] = {i - 1, i + 1, i - cols, i + cols};
        for (int j = 0; j < 4; ++j)
            if (inside[j] && !seen[next[j]] && accept(next[j])) {
                seen[next[j]] = 1;
                queue.push_back(static_cast<std::uint32_t>(next[j]));
            }
    }
    return seen.size();
}

}  // namespace

std::size_t qelUnwrapStart::find(const unsigned char* fringes, int rows, int cols)
{
    const std::size_t pixels = static_cast<std::size_t>(rows) * cols;
    const std::size_t centre = static_cast<std::size_t>(rows / 2) * cols + cols / 2;
    std::size_t withPhase = 0, wellModulated = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        withPhase += fringes[i] != 0;
        wellModulated += fringes[i] >= kWellModulated;
    }
    if (withPhase == 0)
        return centre;
    const unsigned char least = wellModulated > 0 ? kWellModulated : 1;
    const std::size_t counted = wellModulated > 0 ? wellModulated : withPhase;
    const std::size_t speck = std::min(kSpeckPixels, (counted + 99) / 100);
    auto hasPhase = [&](std::size_t i) { return fringes[i] != 0; };

    // Most scans: the centre's region reaches the speck size within a few hundred pixels.
    std::vector<unsigned char> seen(pixels, 0);
    std::vector<std::uint32_t> queue;
    if (fringes[centre]) {
        std::size_t met = 0;
        if (breadthFirst(centre, rows, cols, seen, queue, hasPhase, [&](std::size_t i) {
                met += fringes[i] >= least;
                return met >= speck;
            }) < pixels)
            return centre;
        std::fill(seen.begin(), seen.end(), 0);
    }

    // Outwards from the centre, each region measured when first met, until the regions not
    // yet met cannot hold more counted pixels between them than the best one so far. A region
    // is measured only until it holds more than the best so far and more than all the counted
    // pixels not yet measured: it is then the largest, whatever its full count, and the search
    // ends on it. Every other region is measured whole, so that the best so far is a true count
    // in whatever order the regions are met.
    std::vector<unsigned char> measured(pixels, 0);
    std::vector<std::uint32_t> regionQueue;
    std::size_t best = 0, bestStart = centre, unmeasured = counted;
    breadthFirst(
        centre, rows, cols, seen, queue, [](std::size_t) { return true; },
        [&](std::size_t i) {
            if (!fringes[i] || measured[i])
                return false;
            std::size_t size = 0;
            breadthFirst(i, rows, cols, measured, regionQueue, hasPhase, [&](std::size_t j) {
                size += fringes[j] >= least;
                return size > best && 2 * size > unmeasured;
            });
            unmeasured -= size;
            if (size > best) {
                best = size;
                bestStart = i;
            }
            return best >= unmeasured;
        });
    return bestStart;
}

}  // namespace QVD
