#pragma once
// Weighted least-squares phase unwrapping (the "Improved" depth-map algorithm).
//
// Finds the phase whose 4-neighbour differences best match the wrapped differences of the
// measured phase, weighted by a maximum-phase-gradient quality map (optionally cut to 0/1
// by a histogram threshold). The system is solved by at most 20 conjugate-gradient
// iterations preconditioned by an exact Poisson solver on the type-I cosine transform;
// the working arrays are padded to 2^k + 1 pixels per side for it. Progress goes to the
// standard output line by line.
//
// Before the optional threshold, weights run from 1 (smoothest pixel) down to 0.1
// (steepest), never to 0 for a pixel that carries phase, and are 1 throughout a clean ramp. The least-squares
// solution is then made congruent with the wrapped phase (each pixel keeps its wrapped value plus a whole
// number of cycles) and anchored like the quality-guided unwrapper: the centre pixel (or, when it is not
// usable, the usable pixel nearest to it) keeps its wrapped value. Reference and object phases unwrapped this
// way share their fringe order, so depth carries no arbitrary offset.
//
// Maps (see CvMat.h; all rows x cols):
//   phase          float, wrapped in (cycles), unwrapped out;
//   unwrapMask     byte, nonzero = the pixel carries phase;
//   companionMask  byte, nonzero = the pixel is excluded (it and its 8 neighbours get
//                  weight 0);
//   markerMap      float, kUnwrappedMarker for every unwrapped pixel, 0 elsewhere; needed
//                  only when mark is true;
//   weightMap      float, receives the final weights; may be null.
// A pixel whose weight ends at 0 gets both masks cleared. Unwrapped are the usable pixels
// (unwrap mask set, weight above 0) joined to the anchor by links of usable pixels; every
// other pixel ends with phase 0.0 (and marker 0.0), its masks as the weight rule left them.
#include "qel/scan/CvMat.h"

namespace QVD {

// qualityTemplateSize: 3 or more takes the largest |gradient| in a window of
// 2 (size / 2) + 1 rows by 2 (size / 2) columns; below 3 the pixel's own |gradient|.
// convergenceLimit: the solver stops after the first iteration whose relative residual is
// below it (0: always 20 iterations). thresholdEnabled: nonzero cuts the weights to 0 or 1
// at the trough of their histogram.
// Answers false and changes no map when a map is missing or of another size, or when
// working memory cannot be had (with a message on the standard error).
bool unwrapPhasePCG(CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, CvMat** markerMap,
                    CvMat** weightMap, bool mark, int qualityTemplateSize, float convergenceLimit,
                    int thresholdEnabled);

}  // namespace QVD
