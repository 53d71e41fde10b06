/*
 * Turns a set of phase-shifted 8-bit fringe frames into a wrapped phase map, two modulation masks
 * and an optional colour texture. The public entry picks a step by frame count, and the N-frame
 * steps supply little more than a per-pixel formula. One shared template does the rest: it
 * validates the frames and maps, then walks the pixels, runs the formula and applies the
 * thresholds. Because validation comes before the first write, a refused call leaves the maps as
 * they were. The three-frame radian phase at the end stands apart: it works on whole OpenCV
 * matrices and uses neither thresholds nor masks.
 */
#include "qel/scan/qelWrapPhase.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "qel/util/qelLogger.h"

namespace QVD {

namespace {

constexpr float kTwoPi = 6.2831855f;

// What a step's formula returns for one pixel. The steps fill it by position in braces, so the
// order of the fields must not change. P and Q have no common scale across the steps: for fringes
// a + b cos(...), P is b in step4, 8b in step5 and 32b in step7 and step11. A threshold tuned for
// one frame count therefore does not carry over to another.
struct PixelPhase
{
    float phase;      // cycles
    float P;          // fringe amplitude measure, tested against the range threshold
    float Q;          // relative modulation, tested against the residue threshold
    float amplitude;  // of the fringes, in the frames' 0..1 units
};

// A fringe amplitude below one grey level of the 8-bit frames is their rounding, not a
// fringe: such a pixel (black in every frame among them) carries no phase whatever the
// thresholds say. Just under one level, so that an amplitude of exactly one survives the
// float arithmetic.
constexpr float kMinimumFringeAmplitude = 0.99f / 255.0f;

// The unwrap mask's byte of a pixel with phase: its fringe amplitude in grey levels, rounded,
// by which the unwrappers tell fringes from a dark area's noise. From 1 (the floor above) to
// about 180, the most that any step finds in 8-bit frames.
unsigned char greyLevels(float amplitude)
{
    // Callers test the amplitude floor first, so the smallest value arriving here, 0.99 of a
    // level, rounds to 1 and cannot be mistaken for the 0 that means no phase. The upper limit
    // keeps the cast from wrapping round.
    return static_cast<unsigned char>(std::min(std::lround(amplitude * 255.0f), 255L));
}

// The angle of the vector (x, y) as a fraction of a turn, -0.5 to 0.5: y = x = 1 gives 0.125. With
// both at zero the replaced x makes the result 0, and with only x at zero it lands within a hair
// of a quarter cycle, on the side of y's sign.
float atanCycles(float y, float x)
{
    // x = 0 would make the quadrant of atan2 depend on the sign of a zero.
    if (x == 0.0f)
        x = 0.00001f;
    return std::atan2(y, x) / kTwoPi;
}

bool fail(const std::string& message)
{
    qelLogger logger;
    logger.error("WRAP") << message;
    return false;
}

// Checks everything a step reads or writes before the first byte is touched.
bool checkInputs(int frames, const std::vector<cv::Mat>& images, CvMat** phase, CvMat** unwrapMask,
                 CvMat** companionMask, const cv::Mat& texture, CvMat** textureMap, bool& writeTexture)
{
    // Comes first because images[0] is read right after it. A longer set passes: execute hands
    // over the whole set, texture image included, and only the first `frames` images are checked
    // and read as fringes.
    if (static_cast<int>(images.size()) < frames)
        return fail("Phase wrapping needs " + std::to_string(frames) + " images, got " +
                    std::to_string(images.size()) + ".");
    const int rows = images[0].rows, cols = images[0].cols;
    if (rows <= 0 || cols <= 0)
        return fail("Phase wrapping got an empty image.");
    for (int k = 0; k < frames; ++k) {
        if (images[k].type() != CV_8UC1)
            return fail("Phase wrapping needs 8-bit one-channel images; image " + std::to_string(k) +
                        " is not.");
        if (images[k].rows != rows || images[k].cols != cols)
            return fail("Phase wrapping needs images of one size.");
    }
    // The pixel loop writes the maps at r * cols + c without further bounds checks, so their sizes
    // must match here.
    if (!isCvMatUsable(phase, rows, cols, sizeof(float)) || !isCvMatUsable(unwrapMask, rows, cols, 1) ||
        !isCvMatUsable(companionMask, rows, cols, 1))
        return fail("Phase wrapping needs phase and mask maps of the images' size.");

    // A null map or an empty texture means that no texture is wanted, which is not an error. The
    // format checks below apply only when the texture will be written.
    writeTexture = textureMap != nullptr && !texture.empty();
    if (writeTexture) {
        const int channels = texture.channels();
        if (texture.depth() != CV_8U || (channels != 1 && channels != 3 && channels != 4))
            return fail("The texture image must be 8-bit with 1, 3 or 4 channels.");
        if (texture.rows != rows || texture.cols != cols)
            return fail("The texture image must have the size of the fringe images.");
        if (!isCvMatUsable(textureMap, rows, cols, 3 * sizeof(float)))
            return fail("The texture map must hold three floats per pixel of the images.");
    }
    return true;
}

// The pixel loop shared by the N-frame steps. formula receives the N intensities of one pixel,
// scaled to 0..1, and returns a PixelPhase. inclusiveResidue decides whether a modulation exactly
// at the residue threshold counts as low.
template <int N, class Formula>
bool runStep(bool inclusiveResidue, float residueThreshold, float rangeThreshold,
             const std::vector<cv::Mat>& images, CvMat** phase, CvMat** unwrapMask, CvMat** companionMask,
             const cv::Mat& texture, CvMat** textureMap, Formula formula)
{
    bool writeTexture = false;
    if (!checkInputs(N, images, phase, unwrapMask, companionMask, texture, textureMap, writeTexture))
        return false;

    const int rows = images[0].rows, cols = images[0].cols;
    auto* phaseOut = reinterpret_cast<float*>((*phase)->data);
    unsigned char* unwrapOut = (*unwrapMask)->data;
    unsigned char* companionOut = (*companionMask)->data;
    float* textureOut = writeTexture ? reinterpret_cast<float*>((*textureMap)->data) : nullptr;
    const int textureChannels = texture.channels();

    const unsigned char* rowOf[N];
    float I[N];
    for (int r = 0; r < rows; ++r) {
        // Row pointers are fetched anew for every row because the rows of a cv::Mat may be padded,
        // while the output maps are indexed as one packed block.
        for (int k = 0; k < N; ++k)
            rowOf[k] = images[k].ptr<unsigned char>(r);
        const unsigned char* textureRow = writeTexture ? texture.ptr<unsigned char>(r) : nullptr;
        for (int c = 0; c < cols; ++c) {
            const std::size_t p = static_cast<std::size_t>(r) * cols + c;
            for (int k = 0; k < N; ++k)
                I[k] = rowOf[k][c] / 255.0f;
            const PixelPhase result = formula(I);
            // Written for every pixel, including those the unwrap mask rejects below, so a phase
            // value means something only where that mask is nonzero.
            phaseOut[p] = result.phase;
            // Written so that a NaN measure of a fringe gives the pixel phase and companion mask 0.
            unwrapOut[p] = rangeThreshold >= result.P || result.amplitude < kMinimumFringeAmplitude
                               ? 0
                               : greyLevels(result.amplitude);
            // The two comparisons differ only at equality: an evenly lit pixel with Q = 0 and a
            // threshold of 0 is flagged by the inclusive form and not by the strict one. A NaN Q
            // compares false in both.
            const bool lowModulation =
                inclusiveResidue ? residueThreshold >= result.Q : residueThreshold > result.Q;
            companionOut[p] = lowModulation ? 1 : 0;
            if (textureOut) {
                const unsigned char* px = textureRow + static_cast<std::size_t>(c) * textureChannels;
                float* rgb = textureOut + 3 * p;
                if (textureChannels == 1) {
                    rgb[0] = rgb[1] = rgb[2] = px[0] / 255.0f;
                } else {
                    // OpenCV keeps colour pixels as blue, green, red, and the texture map wants
                    // red first. A fourth channel is skipped over by the pixel step and not read.
                    rgb[0] = px[2] / 255.0f;
                    rgb[1] = px[1] / 255.0f;
                    rgb[2] = px[0] / 255.0f;
                }
            }
        }
    }
    return true;
}

}  // namespace

bool qelWrapPhase::execute(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                           CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, bool noTextureImage,
                           const cv::Mat& texture, CvMat** textureMap)
{
    // Five images are five frames when noTextureImage is set, else four frames and a texture. An
    // empty set gives 0 or -1 and ends in the default case.
    const int frames = static_cast<int>(images.size()) - (noTextureImage ? 0 : 1);
    // The empty test guards back(), which is undefined on an empty vector. When the set brings its
    // own texture, the texture argument is ignored.
    const cv::Mat& textureImage = noTextureImage || images.empty() ? texture : images.back();
    switch (frames) {
    case 3:
        return step3(residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask, textureImage,
                     textureMap);
    case 4:
        return step4(residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask, textureImage,
                     textureMap);
    case 5:
        return step5(residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask, textureImage,
                     textureMap);
    case 7:
        return step7(residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask, textureImage,
                     textureMap);
    case 11:
        return step11(residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask,
                      textureImage, textureMap);
    default:
        return fail("No phase wrapping step takes " + std::to_string(images.size()) + " images" +
                    (noTextureImage ? "." : " with a texture image."));
    }
}

// With frames a + b cos(phi + (k - 1) 2 pi / 3), y is 3b sin(phi) and x is 3b cos(phi), hence the
// division by 3 for the amplitude.
bool qelWrapPhase::step3(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                         CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                         CvMat** textureMap)
{
    return runStep<3>(
        true, residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask, texture, textureMap,
        [](const float* I) {
            const float y = 1.7320508f * (I[0] - I[2]);
            const float x = 2 * I[1] - I[0] - I[2];
            const float M = std::sqrt((I[2] - I[1]) * (I[2] - I[1]) +
                                      (2 * I[0] - I[1] - I[2]) * (2 * I[0] - I[1] - I[2]));
            // P is a ratio here, not an amplitude. With I[1] = I[2] = 0 and I[0] lit it becomes
            // infinite and passes any finite range threshold; with all three black it is NaN, and
            // the amplitude floor rejects the pixel.
            const float P = M / (I[1] + I[2]);
            return PixelPhase{atanCycles(y, x), P, P / (I[0] + I[1] + I[2]), std::sqrt(x * x + y * y) / 3};
        });
}

// Frames a + b cos(phi + k pi / 2) give y = 2b sin(phi) and x = 2b cos(phi), so A is b. For a =
// 0.5, b = 0.2, phi = 0 the frames are 0.7, 0.5, 0.3, 0.5: phase 0, A = 0.2, Q = 0.2 / 2 = 0.1,
// and the unwrap mask holds 51.
bool qelWrapPhase::step4(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                         CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                         CvMat** textureMap)
{
    return runStep<4>(false, residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask,
                      texture, textureMap, [](const float* I) {
                          const float y = I[3] - I[1];
                          const float x = I[0] - I[2];
                          const float A = 0.5f * std::sqrt(x * x + y * y);
                          return PixelPhase{atanCycles(y, x), A, A / (I[0] + I[1] + I[2] + I[3]), A};
                      });
}

// With frames a + b cos(phi + (k - 2) pi / 2), y is -4b sin(phi) and x is -4b cos(phi); the two
// minus signs are the half cycle of offset. S is the length of that vector, 4b.
bool qelWrapPhase::step5(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                         CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                         CvMat** textureMap)
{
    return runStep<5>(false, residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask,
                      texture, textureMap, [](const float* I) {
                          const float y = -2 * (I[1] - I[3]);
                          const float x = I[0] - 2 * I[2] + I[4];
                          const float S = std::sqrt(4 * (I[1] - I[3]) * (I[1] - I[3]) +
                                                    (I[0] + I[4] - 2 * I[2]) * (I[0] + I[4] - 2 * I[2]));
                          const float sum = I[0] + 2 * (I[1] + I[2] + I[3] + I[4]);
                          return PixelPhase{atanCycles(y, x), 2 * S, 2 * S / sum, S / 4};
                      });
}

// With frames a + b cos(phi + (k - 2) pi / 2), y is 16b sin(phi) and x is 16b cos(phi), so S is
// 16b. The weights of y and of x each add up to 0, which cancels the background a.
bool qelWrapPhase::step7(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                         CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                         CvMat** textureMap)
{
    return runStep<7>(false, residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask,
                      texture, textureMap, [](const float* I) {
                          const float odd = I[1] - 2 * I[3] + I[5];
                          const float y = 4 * odd;
                          const float x = 7 * I[2] - I[0] - 7 * I[4] + I[6];
                          const float S = std::sqrt(16 * odd * odd + x * x);
                          // These weights add up to 32, so the sum is 32a and Q = 32b / 32a is the
                          // plain fringe contrast b / a.
                          const float sum =
                              I[0] + 4 * I[1] + 7 * I[2] + 8 * I[3] + 7 * I[4] + 4 * I[5] + I[6];
                          return PixelPhase{atanCycles(y, x), 2 * S, 2 * S / sum, S / 16};
                      });
}

bool qelWrapPhase::step11(float residueThreshold, float rangeThreshold, const std::vector<cv::Mat>& images,
                          CvMat** phase, CvMat** unwrapMask, CvMat** companionMask, const cv::Mat& texture,
                          CvMat** textureMap)
{
    return runStep<11>(false, residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask,
                       texture, textureMap, [](const float* I) {
                           // With frames a + b cos(phi + (k - 5) pi / 2) the even frames give
                           // y = -32 b sin(phi) and these odd frames x = -32 b cos(phi).
                           const float y = (I[10] - I[0]) - 7 * (I[8] - I[2]) + 8 * (I[6] - I[4]);
                           const float x = -(I[1] - 8 * I[3] + 14 * I[5] - 8 * I[7] + I[9]);
                           // For the same frames even is -4b sin(phi) and odd is 16b cos(phi); the
                           // factor 16 on even * even brings both to one scale, and S is 16b
                           // whatever the phase.
                           const float even = I[2] - 2 * I[4] + I[6];
                           const float odd = I[1] - 7 * I[3] + 7 * I[5] - I[7];
                           const float S = std::sqrt(16 * even * even + odd * odd);
                           // An unweighted sum, close to 11a, so Q is about 32b / 11a and not the
                           // b / a of step7.
                           float sum = 0.0f;
                           for (int k = 0; k < 11; ++k)
                               sum += I[k];
                           return PixelPhase{atanCycles(y, x), 2 * S, 2 * S / sum, S / 16};
                       });
}

// execute sends four frames to step4, so this step has to be called directly. A is the measure of
// step4, which equals the fringe amplitude b when the phase step is a quarter cycle.
bool qelWrapPhase::step4Carre(float residueThreshold, float rangeThreshold,
                              const std::vector<cv::Mat>& images, CvMat** phase, CvMat** unwrapMask,
                              CvMat** companionMask, const cv::Mat& texture, CvMat** textureMap)
{
    return runStep<4>(false, residueThreshold, rangeThreshold, images, phase, unwrapMask, companionMask,
                      texture, textureMap, [](const float* I) {
                          const float A =
                              0.5f * std::sqrt((I[0] - I[2]) * (I[0] - I[2]) + (I[3] - I[1]) * (I[3] - I[1]));
                          const float d03 = I[0] - I[3], d12 = I[1] - I[2];
                          // For frames at phi - 3s, phi - s, phi + s and phi + 3s, sqrt(v) and x
                          // share the factor 8b sin(s)^2 cos(s), which leaves |sin(phi)| against
                          // cos(phi): the step s drops out. The absolute values keep noise from
                          // putting a negative number under the root.
                          const float v = std::fabs(3 * d12 - d03) * std::fabs(d03 + d12);
                          const float x = (I[1] + I[2]) - (I[0] + I[3]);
                          float phase =
                              (v == 0.0f && x == 0.0f) ? 0.0f : std::atan2(std::sqrt(v), x) / kTwoPi;
                          // The root has lost the sign of the sine, so atan2 yields only 0 to 0.5.
                          // d12 is 2b sin(phi) sin(s) and brings the sign back, for steps with
                          // sin(s) above 0.
                          if (d12 < 0)
                              phase = -phase;
                          return PixelPhase{phase, A, A / (I[0] + I[1] + I[2] + I[3]), A};
                      });
}

// Uses the y and x of step3 on the first three images and ignores later ones. The intensities stay
// unscaled, since a common factor does not change the angle. Any pixel depth is accepted; only
// channel count and size are checked.
cv::Mat qelWrapPhase::getPhase(const std::vector<cv::Mat>& images)
{
    if (images.size() < 3)
        return {};
    const cv::Size size = images[0].size();
    for (int k = 0; k < 3; ++k)
        if (images[k].empty() || images[k].channels() != 1 || images[k].size() != size)
            return {};

    cv::Mat I[3];
    // Float is needed before subtracting: 8-bit matrices saturate, so 10 - 20 would give 0 instead
    // of -10.
    for (int k = 0; k < 3; ++k)
        images[k].convertTo(I[k], CV_32F);
    const cv::Mat x = 2 * I[1] - I[0] - I[2];
    const cv::Mat y = 1.7320508f * (I[0] - I[2]);
    cv::Mat phase;
    cv::phase(x, y, phase);
    return phase;
}

}  // namespace QVD
