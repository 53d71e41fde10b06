#pragma once
// The real camera captures of fringes in tests/data/fringe-real (see its README), and the
// measures by which one unwrapping of them is held against another: whole-cycle agreement
// over the pixels of strong fringes, and the whole-cycle seams between neighbours.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "qel/scan/PhaseCycles.h"

namespace qeltest {

// The two three-step sets of object1: first 0 (pat00-pat02, the finer fringes) or 3
// (pat03-pat05), as 8-bit grey images; an image that cannot be read comes back empty.
inline std::vector<cv::Mat> fringeCaptureSet(const std::string& folder, int first)
{
    std::vector<cv::Mat> frames;
    for (int k = first; k < first + 3; ++k)
        frames.push_back(cv::imread(folder + "/pat0" + std::to_string(k) + ".png", cv::IMREAD_GRAYSCALE));
    return frames;
}

// The fringe amplitude of a three-step set (shifts -120, 0, 120 degrees) in grey levels:
// frames a + b cos(phase + shift) give b.
inline cv::Mat threeStepAmplitude(const std::vector<cv::Mat>& frames)
{
    cv::Mat amplitude(frames[0].size(), CV_32F);
    for (int r = 0; r < amplitude.rows; ++r)
        for (int c = 0; c < amplitude.cols; ++c) {
            const double i0 = frames[0].at<unsigned char>(r, c), i1 = frames[1].at<unsigned char>(r, c),
                         i2 = frames[2].at<unsigned char>(r, c);
            const double y = std::sqrt(3.0) * (i0 - i2), x = 2.0 * i1 - i0 - i2;
            amplitude.at<float>(r, c) = static_cast<float>(std::sqrt(x * x + y * y) / 3.0);
        }
    return amplitude;
}

// One unwrapping (CV_32F, cycles) against a reference unwrapping of the same wrapped map.
struct UnwrapAgreement
{
    std::size_t compared = 0;  // pixels
    std::size_t agreeing = 0;  // at the commonest whole-cycle offset from the reference
    long offset = 0;           // that offset
    // Between compared 4-neighbours: steps of the unwrapping that differ from the wrapped
    // step by a whole cycle, those of the reference, and those of the unwrapping where the
    // reference has none.
    std::size_t seams = 0;
    std::size_t referenceSeams = 0;
    std::size_t extraSeams = 0;

    double agreeingShare() const { return compared ? static_cast<double>(agreeing) / compared : 0.0; }
};

// Over the pixels where compared (CV_8U) is nonzero.
inline UnwrapAgreement compareUnwrappings(const cv::Mat& wrapped, const cv::Mat& unwrapped,
                                          const cv::Mat& reference, const cv::Mat& compared)
{
    UnwrapAgreement result;
    std::map<long, std::size_t> offsets;
    const int rows = wrapped.rows, cols = wrapped.cols;
    auto jumps = [&](const cv::Mat& u, int r0, int c0, int r1, int c1) {
        const double step = u.at<float>(r1, c1) - u.at<float>(r0, c0);
        const double wrappedStep =
            QVD::wrapPhaseDifference(wrapped.at<float>(r1, c1) - wrapped.at<float>(r0, c0));
        return std::fabs(step - wrappedStep) > 0.5;
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (!compared.at<unsigned char>(r, c))
                continue;
            ++result.compared;
            ++offsets[std::lround(unwrapped.at<float>(r, c) - reference.at<float>(r, c))];
            const int next[2][2] = {{r, c + 1}, {r + 1, c}};
            for (const auto& [r1, c1] : next) {
                if (r1 >= rows || c1 >= cols || !compared.at<unsigned char>(r1, c1))
                    continue;
                const bool ours = jumps(unwrapped, r, c, r1, c1), theirs = jumps(reference, r, c, r1, c1);
                result.seams += ours;
                result.referenceSeams += theirs;
                result.extraSeams += ours && !theirs;
            }
        }
    for (const auto& [offset, count] : offsets)
        if (count > result.agreeing) {
            result.agreeing = count;
            result.offset = offset;
        }
    return result;
}

}  // namespace qeltest
