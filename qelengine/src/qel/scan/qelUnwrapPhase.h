#pragma once
// Path-following phase unwrappers. Each turns the wrapped phase map (cycles) into a
// continuous one in place and keeps the two masks of the wrapping step and the marker map:
//   phase         float per pixel, wrapped in, unwrapped out;
//   unwrapMask    byte per pixel, nonzero = valid and still to be unwrapped (the wrapping
//                 step writes the fringe amplitude in grey levels); cleared when a pixel is
//                 unwrapped, together with
//   companionMask byte per pixel;
//   markerMap     float per pixel, kUnwrappedMarker (PhaseCycles.h) for unwrapped pixels
//                 when marking is on.
// All maps of a call have the same size (see CvMat.h for the layout). Every function
// answers false and changes nothing when a map it needs is missing or of another size.
// The weighted least-squares unwrapper lives in its own files.
#include <opencv2/core/types.hpp>

#include "qel/scan/CvMat.h"
#include "qel/scan/qelPixelQueue.h"

namespace QVD {

class qelUnwrapPhase
{
public:
    // Grows the unwrapped region from its start (qelUnwrapStart: the centre pixel, unless its
    // region holds no more than a speck of well-modulated fringes), always continuing at the frontier pixel
    // of highest quality (earliest inserted among equals); pixels no path reaches end at 0.0. The quality map
    // (may be null) receives 1 / (1 + local variances of the wrapped differences). The two floats are not
    // used.
    static bool qualityGuided(CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, CvMat** markerMap,
                              CvMat** qualityMap, bool mark, float, float);
    // Masks residues (|loop sum| > residueLimit) and steep pixels (|gradient| > gradientLimit),
    // then unwraps breadth-first from the pixel with the most valid pixels in its
    // 128 x 128 box.
    static bool floodFill(CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, CvMat** markerMap,
                          bool mark, float gradientLimit, float residueLimit);
    // Unwraps each row from its second column against the pixel to the left; row 0 and
    // column 0 stay as they are; marks with 1.0. The two floats are not used.
    static bool leftToRight(CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, CvMat** markerMap,
                            bool mark, float, float);

private:
    static float calculatePhaseGradient(float a, float b);
    static void calculateResidues(int row, int col, CvMat** phase, CvMat** unwrapMask, float gradientLimit,
                                  float residueLimit);
    // Box counts of the nonzero image bytes (pixels with phase, whatever amplitude the mask
    // holds) over (2 radius) x (2 radius) at valid mask pixels at least radius from the
    // border, 0 elsewhere; the caller releases the map.
    static CvMat* calculateFastBlurFloodFill(CvMat* image, CvMat* mask, int radius);
    static cv::Point getStartPointFloodFill(CvMat* phase, CvMat* unwrapMask, float gradientLimit,
                                            float residueLimit);
    static void unwrapFloodFill(pixelQueue* queue, CvMat** phase, CvMat** unwrapMask, CvMat** companionMask,
                                CvMat** markerMap, bool mark, float reference, int row, int col);
};

}  // namespace QVD
