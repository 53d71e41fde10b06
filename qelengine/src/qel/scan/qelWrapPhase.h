#pragma once
// Phase wrapping: for every pixel of a set of phase-shifted fringe images, the wrapped
// phase in cycles (-0.5 to 0.5), two byte masks that judge the fringe modulation against
// two thresholds, and optionally the colour texture.
//
// Frames are 8-bit one-channel images of one size; Ik = byte / 255. Maps (see CvMat.h):
// phase one float per pixel; unwrap mask nonzero where the fringe amplitude measure exceeds the range
// threshold and the amplitude reaches one grey level (below that a pixel carries no phase), holding the
// amplitude in grey levels (rounded, 1 or more); companion mask 1 where the relative modulation is below
// the residue threshold (at most, for 3 frames); texture three floats red, green, blue per pixel. Every
// function checks the frames, the texture and the maps before reading a byte and answers false, changing
// nothing, when they do not fit.
#include <vector>

#include <opencv2/core.hpp>

#include "qel/scan/CvMat.h"

namespace QVD {

class qelWrapPhase
{
public:
    // Chooses the step by the image count: 3, 4, 5, 7 or 11 frames; without noTextureImage
    // the set holds one more image, its last, which is the texture (8-bit, 1, 3 or 4 channels).
    // False for a count no step serves.
    static bool execute(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                        CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, bool noTextureImage,
                        const cv::Mat& texture, CvMat** textureMap);

    // The N-frame steps on the first N images of the set. The texture is written only when
    // textureMap is not null and texture is not empty. step5 and step11 give the phase plus
    // half a cycle (reference and object alike, so phase differences are unaffected).
    static bool step3(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                      CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                      CvMat** textureMap);
    static bool step4(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                      CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                      CvMat** textureMap);
    static bool step5(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                      CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                      CvMat** textureMap);
    static bool step7(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                      CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                      CvMat** textureMap);
    static bool step11(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                       CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                       CvMat** textureMap);
    // Carré's four-frame step for equal phase steps of any size.
    static bool step4Carre(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                           CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                           CvMat** textureMap);

    // Three-frame phase in radians (0 to 2 pi) of one-channel images, CV_32FC1; empty for
    // fewer than three images or images that are not one-channel of one size.
    static cv::Mat getPhase(const std::vector<cv::Mat>& images);
};

}  // namespace QVD
