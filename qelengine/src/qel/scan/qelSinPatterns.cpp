/*
 * Builds sets of fringe images that differ only in phase. create turns a set type into a list of
 * phases and appends one float image per phase; get8U and save then work on whatever has been
 * collected. Setters affect later create calls only, and a second create adds to the first set
 * unless clear is called between them.
 */
#include "qel/scan/qelSinPatterns.h"

#include <iostream>

#include "qel/scan/qelImageUtil.h"

namespace QVD {

qelSinPatterns::qelSinPatterns(int width, int height, int pitch, float shift, float avgIntensity,
                               float intensityModulation, bool vertical)
    : width(width), height(height), pitch(pitch), shift(shift), avgIntensity(avgIntensity),
      intensityModulation(intensityModulation), vertical(vertical)
{}

void qelSinPatterns::clear()
{
    images.clear();
}

bool qelSinPatterns::create(int type)
{
    const float s = shift;
    std::vector<float> phases;
    switch (type) {
    case 1:
        phases = {s};
        break;
    case 3:
        phases = {-2.0943952f, 0.0f, 2.0943952f};
        break;
    case 4:
        phases = {0.0f, 1.5707964f, 3.1415927f, 4.712389f};
        break;
    case 5:
        // Multiples of the shift: with a shift of 1.57 the phases are -3.14, -1.57, 0, 1.57 and
        // 3.14.
        phases = {-2 * s, -s, 0.0f, s, 2 * s};
        break;
    case 7:
        phases = {-2 * s, -s, 0.0f, s, 2 * s, 3 * s, 4 * s};
        break;
    case 11:
        phases = {-7.853982f, -6.2831855f, -4.712389f, -3.1415927f, -1.5707964f, 0.0f,
                  1.5707964f, 3.1415927f,  4.712389f,  6.2831855f,  7.853982f};
        break;
    default:
        std::cout << "Unknown method..." << std::endl;
        return false;
    }
    if (width <= 0 || height <= 0 || pitch <= 0)
        return false;
    for (float phase : phases)
        images.push_back(qelImageUtil::getSinPattern(width, height, pitch, phase, avgIntensity,
                                                     intensityModulation, vertical));
    return true;
}

std::vector<cv::Mat> qelSinPatterns::get8U(double scale) const
{
    std::vector<cv::Mat> converted;
    converted.reserve(images.size());
    for (const cv::Mat& image : images) {
        // A fresh Mat per image: convertTo reuses a buffer of matching size and type, so one Mat
        // shared by all rounds would leave every entry showing the last image.
        cv::Mat out;
        image.convertTo(out, CV_8U, scale);
        converted.push_back(out);
    }
    return converted;
}

bool qelSinPatterns::save(const std::string path) const
{
    if (images.empty())
        return false;
    return qelImageUtil::save(images, path, 0, "_", {});
}

}  // namespace QVD
