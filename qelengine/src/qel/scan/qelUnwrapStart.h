#pragma once
// Where an unwrapper starts its walk over the pixels that carry phase. fringes is a map of
// rows x cols bytes (pixel i = row * cols + col): 0 where a pixel carries no phase, else its
// fringe amplitude in grey levels (1 to 255), as the wrapping step's unwrap mask holds it.
// Regions are the 4-connected sets of pixels with phase; only the region of the start is
// unwrapped.
//
// Regions are judged by their well-modulated pixels (kWellModulated grey levels or more): a
// dark area's noise passes the one-grey-level floor of the wrapping step in regions of
// thousands of pixels, whose phase is noise however large they are. Where no pixel of the map
// is well modulated (a dim scene, a map made by hand) every pixel with phase counts.
//
// The centre pixel, as long as its region holds more than a speck of counted pixels: a small
// object in the middle of the picture is the one scanned. Otherwise, where the centre falls
// on a dark area, on a speck or on noise, the region holding the most counted pixels, which
// is the scene the user wants scanned wherever it sits in the picture; the start is its pixel
// nearest the centre (breadth-first over the image, 4-neighbours left, right, up, down), and
// among regions holding as many, the nearest. With no pixel of phase at all, the centre.
#include <cstddef>

namespace QVD {

class qelUnwrapStart
{
public:
    // Fringes of this amplitude stand well above the noise of a dark area, which reaches one
    // or two grey levels.
    static constexpr unsigned char kWellModulated = 10;
    // Regions with fewer counted pixels are specks, but where 1 % of the counted pixels is
    // fewer: a small image counts small regions.
    static constexpr std::size_t kSpeckPixels = 256;

    static std::size_t find(const unsigned char* fringes, int rows, int cols);
};

}  // namespace QVD
