#pragma once
// A set of phase-shifted sinusoidal fringe images for the projector. The phase shifts of
// each set type are those the wrapping steps of qelWrapPhase expect.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace QVD {

class qelSinPatterns
{
public:
    qelSinPatterns() = default;
    qelSinPatterns(int width, int height, int pitch, float shift, float avgIntensity,
                   float intensityModulation, bool vertical);
    // Copies share the images' pixel data (cv::Mat semantics).
    qelSinPatterns(const qelSinPatterns&) = default;
    qelSinPatterns& operator=(const qelSinPatterns&) = default;
    ~qelSinPatterns() = default;

    void clear();

    int getWidth() const { return width; }
    void setWidth(int value) { width = value; }
    int getHeight() const { return height; }
    void setHeight(int value) { height = value; }
    int getPitch() const { return pitch; }
    void setPitch(int value) { pitch = value; }
    float getShift() const { return shift; }
    void setShift(float value) { shift = value; }
    float getAvgIntensity() const { return avgIntensity; }
    void setAvgIntensity(float value) { avgIntensity = value; }
    float getIntensityModulation() const { return intensityModulation; }
    void setIntensityModulation(float value) { intensityModulation = value; }
    bool isVertical() const { return vertical; }
    void setVertical(bool value) { vertical = value; }
    std::vector<cv::Mat>& getImages() { return images; }
    const std::vector<cv::Mat>& getImages() const { return images; }

    // Appends the images of a set type (1, 3, 4, 5, 7 or 11 phases). Prints
    // "Unknown method..." and appends nothing for another type; false also when the
    // width, height or pitch is not positive.
    bool create(int type);
    // Each image as 8-bit: value * scale rounded half to even and saturated to 0..255.
    std::vector<cv::Mat> get8U(double scale) const;
    // Writes image i to <folder>/<name>_<i>.<ext> of the path; false for an empty set or
    // when a file could not be written.
    bool save(const std::string path) const;

private:
    std::vector<cv::Mat> images;  // CV_32FC1, in creation order
    int width = 512;
    int height = 512;
    int pitch = 32;      // fringe period in pixels
    float shift = 0.0f;  // phase step in radians of the 1-, 5- and 7-image sets
    float avgIntensity = 127.5f;
    float intensityModulation = 127.5f;
    bool vertical = true;  // intensity varies along the columns
};

}  // namespace QVD
