/*
 * Finds, reads, converts, filters, shows and saves images, and builds stripe patterns. The helpers
 * share nothing but a fixed table of extensions, so no call has to come before another. Float maps
 * in CvMat holders reach the cv::Mat helpers through convertToMat, which gives a view without
 * copying; showing or saving a map normalises into a separate image, so the map keeps its values.
 * Input a helper cannot handle typically yields an empty result, false or no change, while
 * mergeChannels throws.
 */
#include "qel/scan/qelImageUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/plot.hpp>

#include "qel/util/qelStringUtil.h"

namespace QVD {

namespace {

// Entries are lower case and without a dot. The support test lowers the extension before
// comparing, and the folder search builds its patterns from the same table, so a new entry serves
// both.
const char* const kSupportedExtensions[] = {"jpg", "jpeg", "jpe", "jp2", "png", "bmp",  "dib", "tif", "tiff",
                                            "pgm", "pbm",  "ppm", "ras", "sr",  "webp", "gif", "dcm"};

bool isEmptyImage(const cv::Mat& image)
{
    return image.data == nullptr || image.dims == 0 || image.total() == 0;
}

// An empty folder returns the bare name; adding the slash there would turn a relative name into
// one at the root.
std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// cv::imwrite throws for an extension without an encoder or parameters it refuses;
// either way the file was not written.
bool writeImage(const std::string& path, const cv::Mat& image, const std::vector<int>& params)
{
    try {
        return cv::imwrite(path, image, params);
    } catch (const cv::Exception& e) {
        std::cerr << "Cannot write " << path << ": " << e.what() << '\n';
        return false;
    }
}

// Byte of a float map value: the low 8 bits of the truncated product, 0 when not finite.
unsigned char lowByte(double v)
{
    // The value wraps instead of saturating: 300.7 becomes 300 and then 44, and -1.5 becomes -1
    // and then 255. The size test has to come before the cast, since converting a double that long
    // long cannot hold is undefined.
    const double t = std::trunc(v);
    if (!std::isfinite(t) || std::fabs(t) >= 9.0e18)
        return 0;
    return static_cast<unsigned char>(static_cast<long long>(t) & 0xFF);
}

bool isOddKernel(int k)
{
    // Shared test of the four smoothing filters. An odd size gives the window a centre pixel, and
    // size 1 is left out because it would change nothing.
    return k >= 3 && k % 2 == 1;
}

}  // namespace

// ---------------------------------------------------------------- files and folders

bool qelImageUtil::isOpenCVSupportedImage(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string ext = qelStringUtil::convertToLower(qelStringUtil::extractFileExt(path));
    return std::any_of(std::begin(kSupportedExtensions), std::end(kSupportedExtensions),
                       [&](const char* e) { return ext == e; });
}

std::vector<std::string> qelImageUtil::getSupportedImageExtensions()
{
    return {std::begin(kSupportedExtensions), std::end(kSupportedExtensions)};
}

std::vector<std::string> qelImageUtil::getDirectoryFiles(const std::string& folder,
                                                         const std::string& extension)
{
    std::vector<cv::String> found;
    try {
        // The last argument keeps the search out of subfolders, so results written to a folder
        // below are not picked up as input.
        cv::glob(joinPath(folder, "*." + extension), found, false);
    } catch (const cv::Exception&) {
        return {};  // the folder does not exist or cannot be listed
    }
    return {found.begin(), found.end()};
}

std::vector<std::string> qelImageUtil::getDirectoryImageFiles(const std::string& folder)
{
    std::vector<std::string> files;
    if (folder.empty())
        return files;
    // Files come grouped by extension in table order, lower case before upper case, so the result
    // as a whole is not sorted by name.
    for (const char* ext : kSupportedExtensions) {
        for (const std::string& e : {std::string(ext), qelStringUtil::convertToUpper(ext)}) {
            const std::vector<std::string> part = getDirectoryFiles(folder, e);
            files.insert(files.end(), part.begin(), part.end());
        }
    }
    return files;
}

// ---------------------------------------------------------------- resizing

cv::Size qelImageUtil::getNewSizeKeepAspectRatio(int width, int height, int boxWidth, int boxHeight)
{
    if (width <= 0 || height <= 0)
        return {0, 0};
    // The width is tried first. A 400 x 200 image in a 100 x 100 box needs height 50 and becomes
    // 100 x 50. A 200 x 400 image would need height 200, so the height is held instead and the
    // result is 50 x 100. Fractions are cut off, which keeps the result inside the box.
    const double fittedHeight = static_cast<double>(height) / width * boxWidth;
    if (boxHeight >= fittedHeight)
        return {boxWidth, static_cast<int>(fittedHeight)};
    return {static_cast<int>(static_cast<double>(width) / height * boxHeight), boxHeight};
}

bool qelImageUtil::resizeImage(cv::Mat& image, int width, int height, bool keepAspectRatio, int interpolation)
{
    cv::Mat resized;
    if (!resizeImage(image, resized, width, height, keepAspectRatio, interpolation))
        return false;
    // Replaced only after success, so a refused request leaves the image as it was. Other cv::Mat
    // headers on the old pixels keep seeing the old picture.
    image = resized;
    return true;
}

bool qelImageUtil::resizeImage(const cv::Mat& source, cv::Mat& target, int width, int height,
                               bool keepAspectRatio, int interpolation)
{
    if (isEmptyImage(source) || width < 1 || height < 1)
        return false;
    cv::Size size(width, height);
    if (keepAspectRatio)
        size = getNewSizeKeepAspectRatio(source.cols, source.rows, width, height);
    // A very slim image can round one side down to 0, which cv::resize refuses.
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    cv::resize(source, target, size, 0, 0, interpolation);
    return true;
}

bool qelImageUtil::batchResize(const std::string& folderWithSeparator, int width, int height,
                               bool keepAspectRatio, int interpolation)
{
    if (folderWithSeparator.empty() || width < 1 || height < 1)
        return false;
    const std::string folder = qelStringUtil::extractFilePath(folderWithSeparator);
    const std::vector<std::string> files = getDirectoryImageFiles(folder);
    if (files.empty())
        return false;

    const std::string outFolder = joinPath(folder, "resized");
    // The error code form does not throw. It also answers false when the folder already exists, so
    // the message appears only for a new one; a folder that could not be made shows up later as
    // failed writes.
    std::error_code ec;
    if (std::filesystem::create_directory(outFolder, ec))
        std::cout << "New directory has been created, named 'resized'." << std::endl;

    bool written = false;
    for (const std::string& file : files) {
        cv::Mat image = cv::imread(file, cv::IMREAD_UNCHANGED);
        // A file that cannot be decoded comes back empty and is passed over, so one bad file does
        // not end the batch.
        if (isEmptyImage(image))
            continue;
        if (image.depth() == CV_16U || image.depth() == CV_16S) {
            double minValue = 0.0, maxValue = 0.0;
            // Seen as one channel, the image yields a single range over all channels. One factor
            // then serves them all and their proportions to each other stay the same.
            cv::minMaxLoc(image.reshape(1), &minValue, &maxValue);
            // A flat image has no range to stretch; it keeps its values (saturated).
            const double scale = maxValue > minValue ? 255.0 / (maxValue - minValue) : 1.0;
            image.convertTo(image, CV_8U, scale);
        }
        cv::Mat resized;
        resizeImage(image, resized, width, height, keepAspectRatio, interpolation);
        written = writeImage(joinPath(outFolder, qelStringUtil::extractFileNameWithExt(file)), resized,
                             {cv::IMWRITE_PNG_COMPRESSION, 5});
    }
    return written;
}

// ---------------------------------------------------------------- channels

std::vector<cv::Mat> qelImageUtil::splitChannels(const cv::Mat& image)
{
    std::vector<cv::Mat> channels;
    cv::split(image, channels);
    return channels;
}

cv::Mat qelImageUtil::mergeChannels(const std::vector<cv::Mat>& channels)
{
    if (channels.empty())
        throw std::invalid_argument("invalid input mat.");
    const cv::Mat& first = channels.front();
    if (first.channels() > 1)
        throw std::invalid_argument("input 0 is not a 1 channel mat.");
    // The type holds depth and channel count together, so comparing it with the first image,
    // already known to have one channel, also rules out multi-channel images further on.
    for (std::size_t i = 1; i < channels.size(); ++i) {
        const cv::Mat& c = channels[i];
        if (c.type() != first.type() || c.rows != first.rows || c.cols != first.cols)
            throw std::invalid_argument("mats have different sizes or depths. (or not 1 channel)");
    }
    cv::Mat merged;
    cv::merge(channels, merged);
    return merged;
}

// ---------------------------------------------------------------- histograms

cv::Mat qelImageUtil::getHistogramImage(const cv::Mat& histogram)
{
    const bool isVector = histogram.rows == 1 || histogram.cols == 1;
    if (isEmptyImage(histogram) || !isVector || histogram.type() != CV_32FC1)
        return {};

    const int width = 640, height = 512;
    cv::Mat canvas(height, width, CV_8UC3, cv::Scalar::all(0));
    cv::Mat values = histogram;  // shares the caller's bins, normalised in place
    // The bins are stretched to 2 .. 510 on a canvas 512 high, so the line of width 2 stays clear
    // of the top and bottom edges.
    cv::normalize(values, values, 2, height - 2, cv::NORM_MINMAX);

    const int bins = static_cast<int>(values.total());
    const float binWidth = static_cast<float>(width) / bins;
    const float* v = values.ptr<float>();
    // Image rows grow downwards, so the value is taken from the height: 510 is drawn at row 2 and
    // 2 at row 510. With 256 bins each step is 2.5 columns wide.
    auto point = [&](int k) { return cv::Point(static_cast<int>(k * binWidth), height - cvRound(v[k])); };
    for (int k = 1; k < bins; ++k) {
        // The last ten segments are drawn in blue (BGR order). With 256 bins, k up to 245 is white
        // and 246 to 255 is blue.
        const cv::Scalar colour = k <= bins - 11 ? cv::Scalar(255, 255, 255) : cv::Scalar(255, 0, 0);
        cv::line(canvas, point(k - 1), point(k), colour, 2, cv::LINE_4);
    }
    return canvas;
}

cv::Mat qelImageUtil::getHistogramImage(const std::vector<cv::Mat>& images)
{
    if (images.empty())
        return {};
    // calcHist needs one common depth and accepts only the three tested below; checking here gives
    // an empty image where OpenCV would throw.
    const int depth = images.front().depth();
    for (const cv::Mat& image : images)
        if (isEmptyImage(image) || image.depth() != depth)
            return {};
    if (depth != CV_8U && depth != CV_16U && depth != CV_32F)
        return {};

    const int channels[] = {0};
    const int histSize[] = {256};
    const float range[] = {0.0f, 255.0f};
    const float* ranges[] = {range};
    cv::Mat histogram;
    cv::calcHist(images.data(), static_cast<int>(images.size()), channels, cv::Mat(), histogram, 1, histSize,
                 ranges, true, false);
    return getHistogramImage(histogram);
}

// ---------------------------------------------------------------- rotation

cv::Mat qelImageUtil::getRotatedImage(const cv::Mat& image, double angleDegrees, int interpolation)
{
    if (isEmptyImage(image))
        return {};
    // This returns a header on the caller's own pixels, not a copy. Every other angle gives a new
    // buffer, so clone the result before writing to it if the source must survive.
    if (angleDegrees == 0.0)
        return image;
    cv::Mat rotated;
    // Quarter turns move pixels without interpolation. Positive angles turn counter-clockwise, as
    // in getRotationMatrix2D: the rows a b / c d become b d / a c. Only exactly 90, 180 and 270
    // come this way; -90 goes through the warp.
    if (angleDegrees == 90.0) {
        cv::transpose(image, rotated);
        cv::flip(rotated, rotated, 0);
        return rotated;
    }
    if (angleDegrees == 180.0) {
        cv::flip(image, rotated, -1);
        return rotated;
    }
    if (angleDegrees == 270.0) {
        cv::transpose(image, rotated);
        cv::flip(rotated, rotated, 1);
        return rotated;
    }
    const cv::Point2f centre(image.cols * 0.5f, image.rows * 0.5f);
    cv::Mat transform = cv::getRotationMatrix2D(centre, angleDegrees, 1.0);
    const cv::Rect canvas =
        cv::RotatedRect(centre, cv::Size2f(static_cast<float>(image.cols), static_cast<float>(image.rows)),
                        static_cast<float>(angleDegrees))
            .boundingRect();
    // The matrix turns about the image centre, while the canvas is the box around the turned
    // image. Adding the difference of the two centres puts the picture in the middle, so its
    // corners are not cut off. getRotationMatrix2D returns doubles, hence at<double>.
    transform.at<double>(0, 2) += canvas.width * 0.5 - centre.x;
    transform.at<double>(1, 2) += canvas.height * 0.5 - centre.y;
    cv::warpAffine(image, rotated, transform, canvas.size(), interpolation, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    return rotated;
}

// ---------------------------------------------------------------- image sequences

std::vector<cv::Mat> qelImageUtil::import(const std::string& firstFile, int count, int startNumber,
                                          int readFlags)
{
    std::vector<cv::Mat> images;
    if (firstFile.empty() || count <= 0)
        return images;

    // The sequence's base name is the first file's base name without its number; names are
    // built by concatenation, so a "%" in a path is just a character.
    std::string base = qelStringUtil::extractFileNameWithoutExt(firstFile);
    // isdigit is undefined for negative values, which a plain char beyond ASCII can have, hence
    // the cast.
    while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back())))
        base.pop_back();
    const std::string prefix = joinPath(qelStringUtil::extractFilePath(firstFile), base);
    const std::string suffix = "." + qelStringUtil::extractFileExt(firstFile);

    // Numbers are written without leading zeros: base img, start 8 and count 3 read img8, img9 and
    // img10. The number is formed in 64 bits, so a start close to the int limit does not overflow.
    for (int i = 0; i < count; ++i) {
        cv::Mat image =
            cv::imread(prefix + std::to_string(static_cast<long long>(startNumber) + i) + suffix, readFlags);
        // Files that cannot be read are left out, so the result may be shorter than count and an
        // index need not match a file number.
        if (!isEmptyImage(image))
            images.push_back(image);
    }
    return images;
}

void qelImageUtil::convertTo8U(std::vector<cv::Mat>& images)
{
    for (cv::Mat& image : images) {
        cv::Mat converted;
        // Values are saturated, not rescaled: a 16-bit 300 becomes 255. The separate target leaves
        // other headers on the old pixels untouched.
        image.convertTo(converted, CV_8U, 1.0, 0.0);
        image = converted;
    }
}

std::vector<cv::Mat> qelImageUtil::convertTo(const std::vector<cv::Mat>& images, int code)
{
    // A monochrome camera already delivers grey frames.
    const bool toGrey = code == cv::COLOR_BGR2GRAY || code == cv::COLOR_RGB2GRAY ||
                        code == cv::COLOR_BGRA2GRAY || code == cv::COLOR_RGBA2GRAY;
    std::vector<cv::Mat> converted;
    for (const cv::Mat& image : images) {
        // Empty frames are dropped, so later frames move up and positions may differ from the
        // input.
        if (isEmptyImage(image))
            continue;
        if (toGrey && image.channels() == 1) {
            // Cloned so that the result never shares pixels with the input, just as for converted
            // frames.
            converted.push_back(image.clone());
            continue;
        }
        // Declared inside the loop on purpose. An outer matrix would keep its buffer for frames of
        // equal size, and all entries would then show the last frame.
        cv::Mat out;
        cv::cvtColor(image, out, code);
        converted.push_back(out);
    }
    return converted;
}

// ---------------------------------------------------------------- windows

void qelImageUtil::show(const cv::Mat& image, const std::string& window, int width, int height)
{
    if (isEmptyImage(image))
        return;
    cv::namedWindow(window, cv::WINDOW_AUTOSIZE);
    if (width > 0 && height > 0)
        cv::resizeWindow(window, width, height);
    // HighGUI paints the window only while its event loop runs, so the caller still has to call
    // something like cv::waitKey.
    cv::imshow(window, image);
}

void qelImageUtil::show(CvMat** map, const std::string& window, int width, int height)
{
    const cv::Mat view = convertToMat(map);
    if (isEmptyImage(view))
        return;
    cv::Mat normalised;
    // imshow expects floats between 0 and 1, so the map's own range is stretched to that.
    // Brightness is therefore relative, and two maps shown this way cannot be compared by eye.
    cv::normalize(view, normalised, 0.0, 1.0, cv::NORM_MINMAX);
    show(normalised, window, width, height);
}

// The three unnamed ints are ignored. Only empty data answers false; data that cannot be drawn as
// a curve still answers true, so true does not prove that a window opened.
bool qelImageUtil::showPlot(const cv::Mat& data, int, int, int, const std::string& window)
{
    if (isEmptyImage(data))
        return false;
    cv::Mat values;
    // The plot module accepts only doubles, so other depths are converted first.
    data.convertTo(values, CV_64F);
    if (values.channels() != 1 || (values.rows != 1 && values.cols != 1))
        return true;  // nothing to plot

    double minValue = 0.0, maxValue = 0.0;
    cv::minMaxLoc(values, &minValue, &maxValue);
    if (!std::isfinite(minValue) || !std::isfinite(maxValue))
        return true;
    cv::Ptr<cv::plot::Plot2d> plot = cv::plot::Plot2d::create(values);
    plot->setMinY(minValue);
    // A flat curve has equal limits, which would leave the axis without height. A constant 3 is
    // drawn on an axis from 3 to 4.
    plot->setMaxY(maxValue > minValue ? maxValue : minValue + 1.0);
    plot->setPlotLineColor(cv::Scalar(0, 0, 255));
    cv::Mat image;
    plot->render(image);
    if (isEmptyImage(image))
        return true;
    cv::putText(image, "Sin Curve", cv::Point(10, 20), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                cv::Scalar(255, 255, 255));
    cv::namedWindow(window, cv::WINDOW_AUTOSIZE);
    cv::imshow(window, image);
    return true;
}

bool qelImageUtil::showPlot(CvMat** map, int a, int b, int c, const std::string& window, int low, int high)
{
    if (!map || !*map)
        return false;
    const cv::Mat view = convertToMat(map);
    cv::Mat normalised;
    // A holder whose record has no pixels leaves the normalised image empty, and the call below
    // then answers false.
    if (!isEmptyImage(view))
        cv::normalize(view, normalised, low, high, cv::NORM_MINMAX);
    return showPlot(normalised, a, b, c, window);
}

// ---------------------------------------------------------------- saving

bool qelImageUtil::save(const cv::Mat& image, const std::string& path, const std::vector<int>& params)
{
    if (isEmptyImage(image))
        return false;
    return writeImage(path, image, params);
}

bool qelImageUtil::save(const std::vector<cv::Mat>& images, const std::string& basePath, int startNumber,
                        const std::string& separator, const std::vector<int>& params,
                        std::vector<std::string>* unwritten)
{
    if (images.empty() || basePath.empty())
        return false;
    const std::string prefix = joinPath(qelStringUtil::extractFilePath(basePath),
                                        qelStringUtil::extractFileNameWithoutExt(basePath)) +
                               separator;
    const std::string suffix = qelStringUtil::extractFileExtWithDot(basePath);

    bool allWritten = true;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (isEmptyImage(images[i]))
            continue;  // keeps its number unused
        // The number follows the index, not the count of written files. With start 5 and the
        // second of three images empty, the files carry 5 and 7.
        const long long number = static_cast<long long>(startNumber) + static_cast<long long>(i);
        const std::string path = prefix + std::to_string(number) + suffix;
        if (writeImage(path, images[i], params))
            continue;
        // The loop goes on after a failure, so the remaining images are still written. Failed
        // paths are appended to the caller's list, which is not cleared first.
        allWritten = false;
        if (unwritten)
            unwritten->push_back(path);
    }
    return allWritten;
}

bool qelImageUtil::save(CvMat** map, const std::string& path, const std::vector<int>& params)
{
    const cv::Mat view = convertToMat(map);
    if (isEmptyImage(view))
        return false;
    cv::Mat normalised;
    // The smallest value becomes 0 and the largest 255, so the file shows relative heights and the
    // original values cannot be read back from it.
    cv::normalize(view, normalised, 0.0, 255.0, cv::NORM_MINMAX);
    return save(normalised, path, params);
}

// ---------------------------------------------------------------- raw pixel buffers

unsigned char* qelImageUtil::getRGBImageData(cv::Mat& image)
{
    if (isEmptyImage(image) || image.depth() != CV_8U)
        return nullptr;
    const int channels = image.channels();
    if (channels != 3 && channels != 4)
        return nullptr;

    // The caller owns this array and must release it with delete[]. It is packed without row
    // padding: 640 x 480 with 3 channels takes 921600 bytes.
    auto* rgb = new unsigned char[image.total() * channels];
    unsigned char* out = rgb;
    for (int r = 0; r < image.rows; ++r) {
        // The row pointer is fetched for each row because a cv::Mat may have gaps between its
        // rows, as a cut-out of a larger image does.
        const unsigned char* in = image.ptr<unsigned char>(r);
        for (int c = 0; c < image.cols; ++c, in += channels, out += channels) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (channels == 4)
                out[3] = in[3];
        }
    }
    return rgb;
}

void qelImageUtil::convertBGRToRGB(unsigned char* pixels, int width, int height, int channels)
{
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return;
    // The pixels are taken as one packed run, so rows must not be padded. A second call swaps the
    // channels back, and a fourth channel stays as it is.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i, pixels += channels)
        std::swap(pixels[0], pixels[2]);
}

void qelImageUtil::convertBGRToRGB(char* pixels, int width, int height, int channels)
{
    convertBGRToRGB(reinterpret_cast<unsigned char*>(pixels), width, height, channels);
}

void qelImageUtil::copyData(char* source, char* target, int width, int height, int channels)
{
    if (!source || !target || width <= 0 || height <= 0 || channels <= 0)
        return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (channels <= 4) {
        // memcpy requires that the two buffers do not overlap, and both must hold width * height *
        // channels bytes.
        std::memcpy(target, source, count * static_cast<std::size_t>(channels));
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        std::cout << "Not supported: channals: " << channels << '\n';
}

// ---------------------------------------------------------------- phase-map bridges

cv::Mat qelImageUtil::getImage8U(CvMat** map, int channels, float scale)
{
    if (!map || !*map || channels <= 0)
        return {};
    const CvMat& m = **map;
    const int n = std::min(channels, 4);
    // The map is tested against its own size, so what counts here is that it has pixels and that
    // each row has room for n floats per pixel.
    if (!isCvMatUsable(map, m.rows, m.cols, n * static_cast<int>(sizeof(float))))
        return {};

    cv::Mat image(m.rows, m.cols, CV_MAKETYPE(CV_8U, n));
    const auto* values = reinterpret_cast<const float*>(m.data);
    for (int r = 0; r < m.rows; ++r) {
        unsigned char* out = image.ptr<unsigned char>(r);
        const float* in = values + static_cast<std::size_t>(r) * m.cols * n;
        // lowByte wraps, so the scaled values should stay within 0 .. 255: with scale 255, a map
        // value of 1.1 gives about 280.5 and ends as 24, darker than its neighbours instead of
        // white.
        for (int k = 0; k < m.cols * n; ++k)
            out[k] = lowByte(static_cast<double>(scale * in[k]));
    }
    return image;
}

void qelImageUtil::copyToCvMat(const cv::Mat& image, CvMat** map, float divisor)
{
    if (isEmptyImage(image) || !map || !*map || image.depth() != CV_8U)
        return;
    const int channels = image.channels();
    if (channels != 1 && channels != 3 && channels != 4)
        return;
    // The target must already have the image's size and room for as many floats per pixel as the
    // image has channels. Otherwise the call returns without a message and the map keeps its
    // contents.
    if (!isCvMatUsable(map, image.rows, image.cols, channels * static_cast<int>(sizeof(float))))
        return;

    auto* values = reinterpret_cast<float*>((*map)->data);
    for (int r = 0; r < image.rows; ++r) {
        const unsigned char* in = image.ptr<unsigned char>(r);
        // Map rows follow each other without gaps, so the offset comes from row * cols * channels,
        // while the source row above uses the image's own step. With divisor 255, byte 51 is
        // stored as 0.2.
        float* out = values + static_cast<std::size_t>(r) * image.cols * channels;
        for (int k = 0; k < image.cols * channels; ++k)
            out[k] = in[k] / divisor;
    }
}

cv::Mat qelImageUtil::convertToMat(CvMat** map)
{
    if (!map || !*map || !(*map)->data || (*map)->rows <= 0 || (*map)->cols <= 0)
        return {};
    const CvMat& m = **map;
    // Only a header on the map's buffer: writes through it change the map, and it must not be used
    // after releaseCvMat. Without a step argument OpenCV assumes packed rows, which is how
    // createCvMat lays them out.
    return cv::Mat(m.rows, m.cols, m.type, m.data);
}

// ---------------------------------------------------------------- brightest pixels

void qelImageUtil::thresholdBrightestPixels(const cv::Mat& image, bool channel0, bool channel1, bool channel2,
                                            int threshold)
{
    const int channels = image.channels();
    if (isEmptyImage(image) || image.depth() != CV_8U || (channels != 3 && channels != 4))
        return;
    if (!channel0 && !channel1 && !channel2)
        return;
    // Only one channel is tested, even when several flags are set: channel 0 goes before 1, and 1
    // before 2.
    const int tested = channel0 ? 0 : channel1 ? 1 : 2;
    // The bright pixels of channel 0 are shown red, of channel 1 green, of channel 2 blue.
    const unsigned char mark[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};

    cv::Mat pixels = image;  // shares the caller's buffer, which is rewritten
    for (int r = 0; r < pixels.rows; ++r) {
        unsigned char* p = pixels.ptr<unsigned char>(r);
        for (int c = 0; c < pixels.cols; ++c, p += channels) {
            // Read before the loop below overwrites the tested channel. The comparison includes
            // the threshold itself, so 0 marks every pixel and 256 none. A fourth channel is not
            // touched.
            const bool bright = p[tested] >= threshold;
            for (int k = 0; k < 3; ++k)
                p[k] = bright ? mark[tested][k] : 0;
        }
    }
}

// ---------------------------------------------------------------- smoothing

void qelImageUtil::gaussianSmoothing(cv::Mat& image, int kernelSize)
{
    if (!isOddKernel(kernelSize) || isEmptyImage(image))
        return;
    // With both sigmas 0, OpenCV derives them from the kernel size, so that size alone sets the
    // strength.
    cv::GaussianBlur(image, image, cv::Size(kernelSize, kernelSize), 0, 0, cv::BORDER_DEFAULT);
}

void qelImageUtil::medianSmoothing(cv::Mat& image, int kernelSize)
{
    if (!isOddKernel(kernelSize) || isEmptyImage(image))
        return;
    // For sizes above 5 OpenCV takes only 8-bit images and throws for others.
    cv::medianBlur(image, image, kernelSize);
}

void qelImageUtil::blurSmoothing(cv::Mat& image, int kernelSize)
{
    if (!isOddKernel(kernelSize) || isEmptyImage(image))
        return;
    cv::blur(image, image, cv::Size(kernelSize, kernelSize), cv::Point(-1, -1), cv::BORDER_DEFAULT);
}

void qelImageUtil::bilateralSmoothing(cv::Mat& image, int kernelSize)
{
    // The filter takes one- and three-channel images only.
    if (!isOddKernel(kernelSize) || isEmptyImage(image))
        return;
    if (image.channels() != 1 && image.channels() != 3)
        return;
    // bilateralFilter cannot work in place, so it gets its own target, which then replaces the
    // caller's header.
    cv::Mat filtered(image.size(), image.type());
    // Both sigmas grow with the kernel: size 5 gives 10 for colour difference and, by integer
    // division, 2 for distance.
    cv::bilateralFilter(image, filtered, kernelSize, 2.0 * kernelSize, kernelSize / 2, cv::BORDER_CONSTANT);
    image = filtered;
}

// ---------------------------------------------------------------- Gray code

std::vector<cv::Mat> qelImageUtil::generateGrayCodePatterns(int width, int height, bool codeColumns,
                                                            bool inverted)
{
    std::vector<cv::Mat> patterns;
    const int extent = codeColumns ? width : height;
    if (extent < 2 || width < 1 || height < 1)
        return patterns;
    // Rounded up so that every position gets its own code: 1024 columns need 10 patterns, and so
    // do 1000.
    const int count = static_cast<int>(std::ceil(std::log2(static_cast<float>(extent))));

    const cv::Vec3b white(255, 255, 255), black(0, 0, 0);
    for (int i = 0; i < count; ++i) {
        // The first pattern carries the highest bit and so has the widest stripes; a decoder must
        // read the bits in the same order.
        const int bit = count - 1 - i;
        cv::Mat pattern(height, width, CV_8UC3);
        for (int r = 0; r < height; ++r) {
            auto* row = pattern.ptr<cv::Vec3b>(r);
            for (int c = 0; c < width; ++c) {
                const int j = codeColumns ? c : r;
                // j ^ (j >> 1) is the Gray code, in which neighbouring positions differ in one
                // bit. Positions 0 to 3 give 00, 01, 11, 10, so the first pattern is black, black,
                // white, white and the second black, white, white, black.
                const bool on = (((j ^ (j >> 1)) >> bit) & 1) != 0;
                row[c] = on != inverted ? white : black;
            }
        }
        patterns.push_back(pattern);
    }
    return patterns;
}

// ---------------------------------------------------------------- fringes and sets

cv::Mat qelImageUtil::getSinPattern(int width, int height, int pitch, float phase, float avgIntensity,
                                    float intensityModulation, bool vertical)
{
    if (width <= 0 || height <= 0 || pitch <= 0)
        return {};
    cv::Mat pattern(height, width, CV_32FC1);
    std::vector<float> profile(static_cast<std::size_t>(pitch));
    float angle = 0.0f;
    for (int j = 0; j < pitch; ++j) {
        // One period is computed once and then repeated, so rounding in the summed angle cannot
        // build up across the image. With pitch 4, phase 0 and both intensities 0.5, the profile
        // is about 1, 0.5, 0, 0.5.
        profile[j] = std::cos(angle + phase) * intensityModulation + avgIntensity;
        angle += 6.2831855f / static_cast<float>(pitch);
    }
    for (int r = 0; r < height; ++r) {
        float* row = pattern.ptr<float>(r);
        // The vertical flag makes the value depend on the column, which gives upright stripes;
        // otherwise it depends on the row.
        for (int c = 0; c < width; ++c)
            row[c] = profile[(vertical ? c : r) % pitch];
    }
    return pattern;
}

bool qelImageUtil::hasSameSize(const std::vector<cv::Mat>& images)
{
    // Fewer than two images answer false, as there is nothing to compare. Only width and height
    // count, so images of different types can still pass.
    if (images.size() < 2)
        return false;
    const cv::Mat& first = images.front();
    return std::all_of(images.begin(), images.end(),
                       [&](const cv::Mat& m) { return m.cols == first.cols && m.rows == first.rows; });
}

}  // namespace QVD
