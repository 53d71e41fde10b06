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
#include <cstring>
#include <queue>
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
        std::priority_queue<FrontierEntry> frontier;
        std::uint32_t order = 0;
        auto enter = [&](std::size_t i) {
            frontier.push(makeEntry(quality[i], order++, static_cast<std::uint32_t>(i)));
            reached[i] = 1;
        };
        enter(start);
        while (!frontier.empty()) {
            const std::size_t p = frontier.top().index;
            frontier.pop();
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
    // like the float), then earlier insertion first among equal qualities.
    struct FrontierEntry
    {
        std::uint64_t key;
        std::uint32_t index;
        bool operator<(const FrontierEntry& other) const { return key < other.key; }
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
