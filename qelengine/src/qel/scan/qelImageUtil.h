#pragma once
// Static helpers for OpenCV images, image files and folders, numbered image sequences,
// the CvMat phase-map record and projector patterns. Paths are joined with "/".
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "qel/scan/CvMat.h"

namespace QVD {

class qelImageUtil
{
public:
    qelImageUtil() = default;
    qelImageUtil(const qelImageUtil&) = default;
    qelImageUtil(qelImageUtil&&) = default;
    // The class has no data; assignment has nothing to do.
    qelImageUtil& operator=(const qelImageUtil&) { return *this; }
    qelImageUtil& operator=(qelImageUtil&&) { return *this; }

    // Pixel accessors for 8-bit images: column x, row y, address data + y * step + x * channels.
    // Nothing is checked; the caller passes an image of the matching type and coordinates inside it.
    static unsigned char getPixelGrayscale(cv::Mat& m, int x, int y) { return *pixel(m, x, y, 1); }
    static cv::Vec<unsigned char, 2> getPixelGA(cv::Mat& m, int x, int y) { return get<2>(m, x, y); }
    static cv::Vec<unsigned char, 3> getPixelBGR(cv::Mat& m, int x, int y) { return get<3>(m, x, y); }
    static cv::Vec<unsigned char, 4> getPixelBGRA(cv::Mat& m, int x, int y) { return get<4>(m, x, y); }
    static void setPixel(cv::Mat& m, int x, int y, unsigned char v) { *pixel(m, x, y, 1) = v; }
    static void setPixel(cv::Mat& m, int x, int y, const cv::Vec<unsigned char, 2>& v) { set(m, x, y, v); }
    static void setPixel(cv::Mat& m, int x, int y, const cv::Vec<unsigned char, 3>& v) { set(m, x, y, v); }
    static void setPixel(cv::Mat& m, int x, int y, const cv::Vec<unsigned char, 4>& v) { set(m, x, y, v); }

    // Files and folders.
    // True when the lower-cased extension is one that OpenCV's reader handles.
    static bool isOpenCVSupportedImage(const std::string& path);
    // The extensions isOpenCVSupportedImage takes, in lower case.
    static std::vector<std::string> getSupportedImageExtensions();
    // Full paths of folder/*.extension, case-sensitive, sorted by name; empty for a missing folder.
    static std::vector<std::string> getDirectoryFiles(const std::string& folder,
                                                      const std::string& extension);
    // Every supported image of the folder, grouped by extension (lower-case, then upper-case).
    static std::vector<std::string> getDirectoryImageFiles(const std::string& folder);

    // Resizing. With the aspect ratio kept, the largest size of the image's proportions
    // that fits the box, one side equal to the box's.
    static cv::Size getNewSizeKeepAspectRatio(int width, int height, int boxWidth, int boxHeight);
    static bool resizeImage(cv::Mat& image, int width, int height, bool keepAspectRatio, int interpolation);
    static bool resizeImage(const cv::Mat& source, cv::Mat& target, int width, int height,
                            bool keepAspectRatio, int interpolation);
    // Resizes every image of the folder part of folderWithSeparator (e.g. "photos/") into
    // its sub-folder "resized"; the answer is that of the last write.
    static bool batchResize(const std::string& folderWithSeparator, int width, int height,
                            bool keepAspectRatio, int interpolation);

    // Channels. mergeChannels throws std::invalid_argument for a list it cannot merge.
    static std::vector<cv::Mat> splitChannels(const cv::Mat& image);
    static cv::Mat mergeChannels(const std::vector<cv::Mat>& channels);

    // A 640 x 512 drawing of a one-row or one-column float histogram, which is min-max
    // normalised in place; the last ten segments are blue.
    static cv::Mat getHistogramImage(const cv::Mat& histogram);
    // The 256-bin histogram of channel 0 over the images, drawn as above.
    static cv::Mat getHistogramImage(const std::vector<cv::Mat>& images);

    // Quarter turns are exact; other angles rotate counter-clockwise onto a canvas that
    // holds the whole rotated image.
    static cv::Mat getRotatedImage(const cv::Mat& image, double angleDegrees, int interpolation);

    // Image sequences: file i is folder/<base><separator><start + i><.ext>.
    // Reads count files numbered from startNumber; firstFile names the sequence, whose number
    // (the trailing digits of its base name) is replaced. Missing files are left out.
    static std::vector<cv::Mat> import(const std::string& firstFile, int count, int startNumber,
                                       int readFlags);
    static void convertTo8U(std::vector<cv::Mat>& images);
    // Colour conversion of every non-empty image; to grey, one-channel images pass unchanged.
    static std::vector<cv::Mat> convertTo(const std::vector<cv::Mat>& images, int code);

    // Windows (OpenCV's window system; needs a display).
    static void show(const cv::Mat& image, const std::string& window, int width, int height);
    static void show(CvMat** map, const std::string& window, int width, int height);

    // Saving; every form answers false when a file could not be written.
    static bool save(const cv::Mat& image, const std::string& path, const std::vector<int>& params);
    // Every image is tried; the paths that could not be written go to `unwritten` when given.
    static bool save(const std::vector<cv::Mat>& images, const std::string& basePath, int startNumber,
                     const std::string& separator, const std::vector<int>& params,
                     std::vector<std::string>* unwritten = nullptr);
    // Writes the map min-max normalised to 0..255.
    static bool save(CvMat** map, const std::string& path, const std::vector<int>& params);

    // Plots one row or column of numbers in a window; false for empty data.
    static bool showPlot(const cv::Mat& data, int, int, int, const std::string& window);
    static bool showPlot(CvMat** map, int, int, int, const std::string& window, int low, int high);

    // Raw pixel buffers.
    // A new RGB (or RGBA) copy of an 8-bit BGR (or BGRA) image, deleted with delete[]; null otherwise.
    static unsigned char* getRGBImageData(cv::Mat& image);
    static void convertBGRToRGB(unsigned char* pixels, int width, int height, int channels);
    static void convertBGRToRGB(char* pixels, int width, int height, int channels);
    static void copyData(char* source, char* target, int width, int height, int channels);

    // Phase-map bridges; maps are read and written as consecutive floats.
    // Byte = low 8 bits of the truncated scale * value (no saturation).
    static cv::Mat getImage8U(CvMat** map, int channels, float scale);
    static void copyToCvMat(const cv::Mat& image, CvMat** map, float divisor);
    // A header over the map's buffer, sharing it; empty for a null map.
    static cv::Mat convertToMat(CvMat** map);

    // Rewrites an 8-bit 3- or 4-channel image in place (its buffer is shared): with the first
    // set switch's channel tested, pixels reaching the threshold become (0, 0, 255) for
    // channel 0, (0, 255, 0) for channel 1, (255, 0, 0) for channel 2, all others black.
    static void thresholdBrightestPixels(const cv::Mat& image, bool channel0, bool channel1, bool channel2,
                                         int threshold);

    // In-place smoothing; nothing happens unless the kernel size is odd and at least 3.
    static void gaussianSmoothing(cv::Mat& image, int kernelSize);
    static void medianSmoothing(cv::Mat& image, int kernelSize);
    static void blurSmoothing(cv::Mat& image, int kernelSize);
    static void bilateralSmoothing(cv::Mat& image, int kernelSize);

    // Reflected binary code of the columns (or rows), most significant bit first.
    static std::vector<cv::Mat> generateGrayCodePatterns(int width, int height, bool codeColumns,
                                                         bool inverted);

    // One sinusoidal fringe image (height x width, CV_32FC1) of the given phase in radians;
    // empty when a size or the pitch is not positive.
    static cv::Mat getSinPattern(int width, int height, int pitch, float phase, float avgIntensity,
                                 float intensityModulation, bool vertical);
    // False for fewer than two images; else whether all share the first image's size.
    static bool hasSameSize(const std::vector<cv::Mat>& images);

private:
    static unsigned char* pixel(cv::Mat& m, int x, int y, int channels)
    {
        return m.data + static_cast<std::size_t>(y) * m.step[0] + static_cast<std::size_t>(x) * channels;
    }
    template <int N>
    static cv::Vec<unsigned char, N> get(cv::Mat& m, int x, int y)
    {
        const unsigned char* p = pixel(m, x, y, N);
        cv::Vec<unsigned char, N> v;
        for (int i = 0; i < N; ++i)
            v[i] = p[i];
        return v;
    }
    template <int N>
    static void set(cv::Mat& m, int x, int y, const cv::Vec<unsigned char, N>& v)
    {
        unsigned char* p = pixel(m, x, y, N);
        for (int i = 0; i < N; ++i)
            p[i] = v[i];
    }
};

}  // namespace QVD
