#pragma once
// Quality-guided path following over a wrapped phase map (cycles), the walk of the
// quality-guided unwrapper; the least-squares unwrapper settles its whole cycles along the
// same walk.
//
// The quality of a pixel is 1 / (1 + the local variance of the horizontal wrapped
// differences + that of the vertical ones), over 3 x 3 windows cut at the image border:
// high where the phase is smooth and trustworthy. A walk starts at one pixel and always
// continues at the frontier pixel of highest quality (the earliest reached among equal
// qualities), which reaches its 4-neighbours in the order left, right, up, down. Maps are
// rows x cols, row after row (pixel i = row * cols + col).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace QVD {

class qelQualityPath
{
public:
    // quality[i] for every pixel of the wrapped map. differences and variance are scratch
    // maps of rows x cols floats; none of the four maps may overlap another.
    static void calculateQuality(const float* wrapped, int rows, int cols, float* quality, float* differences,
                                 float* variance);

    // Walks from start over the pixels that joins(pixel) lets in, in the order above:
    // reach(from, to) is called once for every pixel the walk reaches, start excluded,
    // with the frontier pixel it was reached from. At most 2^32 - 1 pixels.
    template <class Joins, class Reach>
    static void follow(const float* quality, int rows, int cols, std::size_t start, Joins joins, Reach reach)
    {
        const std::size_t pixels = static_cast<std::size_t>(rows) * cols;
        std::vector<unsigned char> reached(pixels, 0);
        Frontier frontier;
        std::uint32_t order = 0;
        auto enter = [&](std::size_t i) {
            frontier.push(makeEntry(quality[i], order++, static_cast<std::uint32_t>(i)));
            reached[i] = 1;
        };
        enter(start);
        while (!frontier.empty()) {
            const std::size_t p = frontier.pop();
            const int row = static_cast<int>(p / cols), col = static_cast<int>(p % cols);
            const bool inside[4] = {col > 0, col + 1 < cols, row > 0, row + 1 < rows};
            const std::ptrdiff_t offset[4] = {-1, 1, -cols, cols};
            for (int j = 0; j < 4; ++j) {
                if (!inside[j])
                    continue;
                const std::size_t n = p + offset[j];
                if (reached[n] || !joins(n))
                    continue;
                reach(p, n);
                enter(n);
            }
        }
    }

private:
    // Frontier order in one integer: quality first (the bits of a non-negative float order
    // like the float), then earlier insertion first among equal qualities. Keys are unique,
    // so the order in which entries leave does not depend on how the heap keeps them.
    struct FrontierEntry
    {
        std::uint64_t key;
        std::uint32_t index;
    };

    // A max-heap with four children per node: half the levels of a binary heap, and the
    // children of a node side by side in memory.
    class Frontier
    {
    public:
        bool empty() const { return entries.empty(); }
        void push(FrontierEntry entry)
        {
            std::size_t at = entries.size();
            entries.push_back(entry);
            while (at > 0) {
                const std::size_t parent = (at - 1) / 4;
                if (entries[parent].key >= entry.key)
                    break;
                entries[at] = entries[parent];
                at = parent;
            }
            entries[at] = entry;
        }
        // Removes the entry of the largest key and answers its pixel.
        std::size_t pop()
        {
            const std::uint32_t top = entries.front().index;
            const FrontierEntry last = entries.back();
            entries.pop_back();
            const std::size_t size = entries.size();
            if (size > 0) {
                std::size_t at = 0;
                for (;;) {
                    const std::size_t first = 4 * at + 1;
                    if (first >= size)
                        break;
                    std::size_t best = first;
                    const std::size_t end = std::min(first + 4, size);
                    for (std::size_t child = first + 1; child < end; ++child)
                        if (entries[child].key > entries[best].key)
                            best = child;
                    if (entries[best].key <= last.key)
                        break;
                    entries[at] = entries[best];
                    at = best;
                }
                entries[at] = last;
            }
            return top;
        }

    private:
        std::vector<FrontierEntry> entries;
    };

    static FrontierEntry makeEntry(float quality, std::uint32_t order, std::uint32_t index)
    {
        // NaN and non-positive qualities (never produced for finite phase) go last.
        std::uint32_t bits = 0;
        if (quality > 0.0f)
            std::memcpy(&bits, &quality, sizeof bits);
        return {(static_cast<std::uint64_t>(bits) << 32) | (0xFFFFFFFFu - order), index};
    }
};

}  // namespace QVD
