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
// (steepest) and are 1 throughout a clean ramp; pixels of weak modulation and their
// neighbours get 0.05. No pixel that carries phase gets weight 0, so a dark rim never cuts
// an object off the plane around it. The result is congruent with the wrapped phase (each
// pixel keeps its wrapped value plus a whole number of cycles) and anchored like the
// quality-guided unwrapper: its start over the usable pixels (qelUnwrapStart.h; the centre
// pixel unless its region holds no more than a speck of well-modulated fringes) keeps its wrapped value. The
// whole cycles are settled along the quality-guided walk (qelQualityPath.h) from the anchor, each pixel from
// the one it is reached from and the solution's step between the two, so that flat surfaces come out without
// the whole-cycle seams that rounding the solution itself leaves.
//
// Maps (see CvMat.h; all rows x cols):
//   phase          float, wrapped in (cycles), unwrapped out;
//   unwrapMask     byte, nonzero = the pixel carries phase: its fringe amplitude in grey
//                  levels, by which the anchor's region is chosen (qelUnwrapStart.h);
//   companionMask  byte, nonzero = weak modulation (it and its 8 neighbours get the low
//                  weight); cleared at every unwrapped pixel;
//   markerMap      float, kUnwrappedMarker for every unwrapped pixel, 0 elsewhere; needed
//                  only when mark is true;
//   weightMap      float, receives the final weights; may be null.
// A pixel whose weight ends at 0 (no phase, or cut by the threshold) gets both masks
// cleared. Unwrapped are the usable pixels (phase and a weight above 0) joined to the
// anchor by links of usable pixels. Patches that no such path reaches have no fringe order
// tied to the anchor: they are counted on the standard output and, like every other
// pixel left out, end with phase 0.0 (and marker 0.0), their masks as the weight rule
// left them.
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
