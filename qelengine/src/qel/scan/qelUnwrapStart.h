#pragma once
// Where an unwrapper starts its walk over the pixels that carry phase (joins[i] nonzero, a
// map of rows x cols bytes, pixel i = row * cols + col). Regions are the 4-connected sets of
// such pixels; only the region of the start is unwrapped.
//
// The centre pixel, as long as its region is more than a speck: a small object in the
// middle of the picture is the one scanned. Otherwise, where the centre falls on a dark area
// or on a speck of noise in one, the start is the pixel nearest the centre (breadth-first
// over the image, 4-neighbours left, right, up, down) of a region that holds at least 1 % of
// the pixels with phase, so that the object is scanned wherever it sits in the picture; the
// largest region when none is that large. With no pixel of phase at all, the centre.
#include <cstddef>

namespace QVD {

class qelUnwrapStart
{
public:
    // Regions below this many pixels are specks, but where 1 % of the pixels with phase is
    // fewer: a small image counts small regions.
    static constexpr std::size_t kSpeckPixels = 256;

    static std::size_t find(const unsigned char* joins, int rows, int cols);
};

}  // namespace QVD
