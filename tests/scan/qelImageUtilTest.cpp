/*
 * Exercises the image helpers on small synthetic images: sizing, file listing, saving and loading,
 * channel handling, histograms, rotation, conversion, smoothing and Gray code patterns. Tests that
 * touch the disk work in a folder from makeTempDir and read the results back with OpenCV or with
 * the helper's own import. Expected values are worked out by hand, so rounding, wrapping and
 * channel order are pinned down exactly. Many tests end with empty, null or unsupported input,
 * which the helpers answer with false, an empty result or an unchanged image, while mergeChannels
 * throws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ScanMaps.h"
#include "qel/scan/qelImageUtil.h"
#include "support/TestData.h"

using namespace QVD;
using qeltest::ScanMap;
namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path)
{
    return fs::exists(path);
}

cv::Mat grey(int rows, int cols, int value)
{
    return cv::Mat(rows, cols, CV_8UC1, cv::Scalar(value));
}

// Size and type are compared first because cv::norm throws when they differ; the short circuit
// keeps such pairs away from it.
bool same(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

}  // namespace

TEST(ImageUtil, SupportedImageExtensions)
{
    // Case does not matter and only the last extension counts, so "archive.png.zip" is refused.
    // The dot in "dir.d/file" belongs to the folder and is no extension.
    const std::pair<const char*, bool> cases[] = {
        {"scan.PNG", true}, {"photo.jpeg", true},  {"dir/a.JPE", true},       {"x.dcm", true},
        {"x.webp", true},   {"x.tiff", true},      {"mesh.tga", false},       {"noextension", false},
        {"", false},        {"dir.d/file", false}, {"archive.png.zip", false}};
    for (const auto& [path, supported] : cases)
        EXPECT_EQ(qelImageUtil::isOpenCVSupportedImage(path), supported) << path;
}

TEST(ImageUtil, SizeRuleKeepsTheAspectRatio)
{
    struct Case
    {
        int w, h, boxW, boxH;
        cv::Size expected;
    };
    // The smaller of the two scales wins and fractions are cut off. For 640 x 480 in 100 x 50 the
    // scale is 50 / 480, the width becomes 66.67 and then 66. A zero side gives an empty size.
    const Case cases[] = {{640, 480, 100, 100, {100, 75}},
                          {640, 480, 100, 50, {66, 50}},
                          {480, 640, 100, 100, {75, 100}},
                          {100, 100, 30, 40, {30, 30}},
                          {0, 480, 100, 100, {0, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(qelImageUtil::getNewSizeKeepAspectRatio(c.w, c.h, c.boxW, c.boxH), c.expected)
            << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
}

TEST(ImageUtil, ResizeImage)
{
    cv::Mat image(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
    // The buffer address shows whether a refused call has replaced the image.
    const uchar* before = image.data;
    EXPECT_FALSE(qelImageUtil::resizeImage(image, 0, 50, true, cv::INTER_LINEAR));
    EXPECT_FALSE(qelImageUtil::resizeImage(image, 50, -1, false, cv::INTER_LINEAR));
    EXPECT_EQ(image.data, before);

    cv::Mat target;
    // The overload with a target leaves its source at the old size, while the one without a target
    // replaces the image itself.
    ASSERT_TRUE(qelImageUtil::resizeImage(image, target, 100, 100, true, cv::INTER_LINEAR));
    EXPECT_EQ(target.size(), cv::Size(100, 75));
    EXPECT_EQ(image.size(), cv::Size(640, 480));

    ASSERT_TRUE(qelImageUtil::resizeImage(image, 30, 20, false, cv::INTER_LINEAR));
    EXPECT_EQ(image.size(), cv::Size(30, 20));
    EXPECT_EQ(image.at<cv::Vec3b>(5, 5), cv::Vec3b(1, 2, 3));

    // A sliver would round its short side to 0.
    cv::Mat sliver(1, 1000, CV_8UC1, cv::Scalar(9));
    // The scale is 10 / 1000, which leaves a height of 0.01. It is raised to 1, since an image
    // cannot have a side of 0.
    ASSERT_TRUE(qelImageUtil::resizeImage(sliver, 10, 10, true, cv::INTER_AREA));
    EXPECT_EQ(sliver.size(), cv::Size(10, 1));
    cv::Mat empty;
    EXPECT_FALSE(qelImageUtil::resizeImage(empty, 10, 10, true, cv::INTER_LINEAR));
}

TEST(ImageUtil, DirectoryListings)
{
    const std::string dir = qeltest::makeTempDir();
    for (const char* name : {"a.png", "b.PNG", "c.jpg", "e.png"})
        ASSERT_TRUE(cv::imwrite(dir + "/" + name, grey(2, 2, 1)));
    std::ofstream(dir + "/d.txt") << "text";

    // The extension is matched with its case, so b.PNG is left out here.
    EXPECT_EQ(qelImageUtil::getDirectoryFiles(dir, "png"),
              (std::vector<std::string>{dir + "/a.png", dir + "/e.png"}));
    // The image listing is grouped by extension and sorted within a group, so it is not
    // alphabetical as a whole: c.jpg comes before a.png, and b.PNG comes last.
    EXPECT_EQ(qelImageUtil::getDirectoryImageFiles(dir),
              (std::vector<std::string>{dir + "/c.jpg", dir + "/a.png", dir + "/e.png", dir + "/b.PNG"}));
    EXPECT_TRUE(qelImageUtil::getDirectoryImageFiles("").empty());
    EXPECT_TRUE(qelImageUtil::getDirectoryFiles(dir + "/missing", "png").empty());
}

TEST(ImageUtil, BatchResizeWritesIntoResized)
{
    const std::string dir = qeltest::makeTempDir();
    ASSERT_TRUE(cv::imwrite(dir + "/a.png", grey(20, 40, 80)));
    // A 16-bit image whose values go well past 255, to show how the batch brings it down to 8
    // bits.
    cv::Mat deep(20, 40, CV_16UC1);
    for (int c = 0; c < 40; ++c)
        deep.col(c).setTo(c * 25);  // 0 .. 975
    ASSERT_TRUE(cv::imwrite(dir + "/b.png", deep));

    ::testing::internal::CaptureStdout();
    // The folder is passed with its trailing slash, and the results land in "resized" below it.
    ASSERT_TRUE(qelImageUtil::batchResize(dir + "/", 10, 10, true, cv::INTER_NEAREST));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "New directory has been created, named 'resized'.\n");

    const cv::Mat a = cv::imread(dir + "/resized/a.png", cv::IMREAD_UNCHANGED);
    // 40 x 20 fitted into 10 x 10 with the ratio kept gives 10 x 5.
    ASSERT_EQ(a.size(), cv::Size(10, 5));
    EXPECT_EQ(a.at<uchar>(2, 2), 80);
    const cv::Mat b = cv::imread(dir + "/resized/b.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(b.type(), CV_8UC1);
    double lo = 0, hi = 0;
    cv::minMaxLoc(b, &lo, &hi);
    EXPECT_EQ(lo, 0.0);
    // Nearest sampling keeps every fourth column, so the largest value left is 900. Dividing by
    // 256 would turn that into 3; the check demands that the values are spread over the 8-bit
    // range instead.
    EXPECT_GT(hi, 200.0);

    ::testing::internal::CaptureStdout();
    // On the second run the folder exists, so nothing is printed and the earlier results are
    // overwritten, this time stretched to the full 10 x 10.
    EXPECT_TRUE(qelImageUtil::batchResize(dir + "/", 10, 10, false, cv::INTER_LINEAR));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cv::imread(dir + "/resized/a.png").size(), cv::Size(10, 10));

    EXPECT_FALSE(qelImageUtil::batchResize(dir + "/", 0, 10, true, cv::INTER_LINEAR));
    EXPECT_FALSE(qelImageUtil::batchResize("", 10, 10, true, cv::INTER_LINEAR));
    // A folder without images counts as a failure, not as an empty success.
    EXPECT_FALSE(qelImageUtil::batchResize(qeltest::makeTempDir() + "/", 10, 10, true, cv::INTER_LINEAR));
}

TEST(ImageUtil, SplitAndMergeChannels)
{
    cv::Mat bgr(3, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    const std::vector<cv::Mat> channels = qelImageUtil::splitChannels(bgr);
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[2].at<uchar>(1, 1), 3);
    EXPECT_TRUE(same(qelImageUtil::mergeChannels(channels), bgr));
    EXPECT_EQ(qelImageUtil::mergeChannels({grey(2, 2, 1), grey(2, 2, 2)}).type(), CV_8UC2);

    struct Case
    {
        std::vector<cv::Mat> input;
        const char* message;
    };
    // The cases keep only the pointer from c_str(), so this string has to outlive them.
    const std::string different = "mats have different sizes or depths. (or not 1 channel)";
    // Only the first mat gets a message of its own about channels. A later one with three channels
    // falls under the general message, as the last case shows. The 3 x 4 and 4 x 3 pair has equal
    // pixel counts but still differs.
    const Case cases[] = {
        {{}, "invalid input mat."},
        {{bgr, grey(3, 4, 1)}, "input 0 is not a 1 channel mat."},
        {{grey(3, 4, 1), grey(4, 3, 1)}, different.c_str()},
        {{grey(3, 4, 1), cv::Mat(3, 4, CV_16UC1, cv::Scalar(1))}, different.c_str()},
        {{grey(3, 4, 1), bgr}, different.c_str()},
    };
    for (const Case& c : cases) {
        try {
            qelImageUtil::mergeChannels(c.input);
            // Reached only when nothing was thrown. It records a failure without stopping, so the
            // remaining cases still run.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ImageUtil, HistogramOfSaturatedImageIsFlat)
{
    // All 100 pixels have the value 255, yet no peak may appear: the curve stays at the bottom
    // edge, and rows 0 to 504 are black.
    const cv::Mat canvas = qelImageUtil::getHistogramImage(std::vector<cv::Mat>{grey(10, 10, 255)});
    ASSERT_EQ(canvas.size(), cv::Size(640, 512));
    ASSERT_EQ(canvas.type(), CV_8UC3);
    EXPECT_EQ(canvas.at<cv::Vec3b>(510, 100), cv::Vec3b(255, 255, 255));
    // The right half of the curve is drawn in blue, the left half in white.
    EXPECT_EQ(canvas.at<cv::Vec3b>(510, 630), cv::Vec3b(255, 0, 0));
    cv::Mat grey8;
    cv::cvtColor(canvas, grey8, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::countNonZero(grey8.rowRange(0, 505)), 0);
    EXPECT_TRUE(qelImageUtil::getHistogramImage(std::vector<cv::Mat>{}).empty());
}

TEST(ImageUtil, HistogramDrawingNormalisesInPlace)
{
    cv::Mat histogram(20, 1, CV_32FC1);
    for (int k = 0; k < 20; ++k)
        histogram.at<float>(k) = static_cast<float>(k);
    const cv::Mat canvas = qelImageUtil::getHistogramImage(histogram);
    // The caller's histogram is itself rescaled from 0..19 to 2..510, so pass a copy if the counts
    // are still needed.
    EXPECT_FLOAT_EQ(histogram.at<float>(0), 2.0f);
    EXPECT_FLOAT_EQ(histogram.at<float>(19), 510.0f);
    // Looks up the colour of the segment that ends at bin k, at its middle. Twenty bins on 640
    // pixels are 32 apart, so k = 5 gives x = 144 and y = 512 - 122 = 390. The 5 x 5 search around
    // that point absorbs the rounding of the drawn line.
    auto colourNear = [&](int k) {
        const int x = static_cast<int>((k - 0.5) * 32);
        const int y = 512 - cvRound(2 + 508 * (k - 0.5) / 19);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const cv::Vec3b v = canvas.at<cv::Vec3b>(y + dy, x + dx);
                if (v != cv::Vec3b(0, 0, 0))
                    return v;
            }
        return cv::Vec3b(0, 0, 0);
    };
    EXPECT_EQ(colourNear(5), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(colourNear(9), cv::Vec3b(255, 255, 255));
    // Bin 10 of 20 starts the second half, where the colour changes.
    EXPECT_EQ(colourNear(10), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(colourNear(19), cv::Vec3b(255, 0, 0));
    EXPECT_TRUE(qelImageUtil::getHistogramImage(cv::Mat(3, 3, CV_32FC1, cv::Scalar(1))).empty());
}

TEST(ImageUtil, Rotations)
{
    cv::Mat image(480, 640, CV_8UC1, cv::Scalar(0));
    image.at<uchar>(0, 639) = 1;  // top right
    image.at<uchar>(479, 0) = 2;  // bottom left
    struct Case
    {
        double angle;
        cv::Size size;
        cv::Point one, two;  // where the marked pixels go (x, y)
    };
    // Positive angles turn counterclockwise: at 90 degrees the top right pixel moves to the top
    // left corner. The marks must arrive with their exact values, which blending with the black
    // neighbours would destroy.
    const Case cases[] = {{90, {480, 640}, {0, 0}, {479, 639}},
                          {270, {480, 640}, {479, 639}, {0, 0}},
                          {180, {640, 480}, {0, 479}, {639, 0}}};
    for (const Case& c : cases) {
        const cv::Mat rotated = qelImageUtil::getRotatedImage(image, c.angle, cv::INTER_LINEAR);
        ASSERT_EQ(rotated.size(), c.size) << c.angle;
        EXPECT_EQ(rotated.at<uchar>(c.one), 1) << c.angle;
        EXPECT_EQ(rotated.at<uchar>(c.two), 2) << c.angle;
    }
    // At angle 0 the result shares the pixels of the source, so writing to one changes the other.
    EXPECT_EQ(qelImageUtil::getRotatedImage(image, 0.0, cv::INTER_LINEAR).data, image.data);
    EXPECT_TRUE(qelImageUtil::getRotatedImage(cv::Mat(), 90.0, cv::INTER_LINEAR).empty());

    const cv::Mat white(480, 640, CV_8UC1, cv::Scalar(255));
    // At 45 degrees each side needs (640 + 480) * 0.7071, about 792 pixels, to hold the whole
    // image. The corners not covered by it are black.
    const cv::Mat tilted = qelImageUtil::getRotatedImage(white, 45.0, cv::INTER_LINEAR);
    EXPECT_GT(tilted.cols, 780);
    EXPECT_GT(tilted.rows, 780);
    EXPECT_EQ(tilted.at<uchar>(0, 0), 0);
    EXPECT_EQ(tilted.at<uchar>(tilted.rows - 1, tilted.cols - 1), 0);
    EXPECT_EQ(tilted.at<uchar>(tilted.rows / 2, tilted.cols / 2), 255);
}

TEST(ImageUtil, SequencesSaveAndImportUnderTheSameNames)
{
    const std::string dir = qeltest::makeTempDir();
    // The empty second image uses up number 5 without writing a file, and the save still succeeds.
    const std::vector<cv::Mat> images = {grey(4, 5, 10), cv::Mat(), grey(4, 5, 30)};
    ASSERT_TRUE(qelImageUtil::save(images, dir + "/pattern.bmp", 4, "_", {}));
    EXPECT_TRUE(exists(dir + "/pattern_4.bmp"));
    EXPECT_FALSE(exists(dir + "/pattern_5.bmp"));
    EXPECT_TRUE(exists(dir + "/pattern_6.bmp"));

    const std::vector<cv::Mat> read =
        qelImageUtil::import(dir + "/pattern_4.bmp", 3, 4, cv::IMREAD_GRAYSCALE);
    // Missing numbers are skipped and leave no gap, so the position in the result is not the file
    // number: read[1] is number 6.
    ASSERT_EQ(read.size(), 2u);  // number 5 is missing
    EXPECT_TRUE(same(read[0], images[0]));
    EXPECT_TRUE(same(read[1], images[2]));

    // Numbers of several digits, a base name ending in a digit and a "%" in the name.
    const std::vector<cv::Mat> set = {grey(3, 3, 1), grey(3, 3, 2), grey(3, 3, 3)};
    // In "scan2_10" the digit of the base name must stay apart from the number, and "%s%n" must be
    // kept as plain text and not be taken for a format.
    for (const std::string base : {"/scan.png", "/scan2.png", "/100%s%n.png"}) {
        ASSERT_TRUE(qelImageUtil::save(set, dir + base, 10, "_", {})) << base;
        // Cuts off the four characters of ".png".
        const std::string stem = base.substr(0, base.size() - 4);
        const std::vector<cv::Mat> back =
            qelImageUtil::import(dir + stem + "_10.png", 3, 10, cv::IMREAD_UNCHANGED);
        ASSERT_EQ(back.size(), 3u) << base;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(same(back[i], set[i])) << base << " " << i;
    }
    EXPECT_TRUE(exists(dir + "/100%s%n_12.png"));

    EXPECT_TRUE(qelImageUtil::import(dir + "/pattern_4.bmp", 0, 4, 0).empty());
    EXPECT_TRUE(qelImageUtil::import("", 3, 0, 0).empty());
    EXPECT_FALSE(qelImageUtil::save(std::vector<cv::Mat>{}, dir + "/x.png", 0, "_", {}));
    EXPECT_FALSE(qelImageUtil::save(set, "", 0, "_", {}));
}

TEST(ImageUtil, FailedWritesAreReported)
{
    const std::string dir = qeltest::makeTempDir();
    const cv::Mat image = grey(4, 4, 9);
    // Saving does not create the missing folder.
    EXPECT_FALSE(qelImageUtil::save({image, image}, dir + "/missing/pattern.bmp", 0, "_", {}));
    EXPECT_FALSE(qelImageUtil::save(image, dir + "/missing/one.png", {}));
    // OpenCV's imwrite throws for an extension it has no encoder for; here the caller must see
    // false.
    EXPECT_FALSE(qelImageUtil::save(image, dir + "/one.unknownformat", {}));
    // A single empty image is a failure, unlike an empty one within a sequence.
    EXPECT_FALSE(qelImageUtil::save(cv::Mat(), dir + "/one.png", {}));
    // JPEG is lossy, so only the size is compared afterwards.
    ASSERT_TRUE(qelImageUtil::save(image, dir + "/one.jpg", {cv::IMWRITE_JPEG_QUALITY, 95}));
    EXPECT_EQ(cv::imread(dir + "/one.jpg").size(), cv::Size(4, 4));
}

TEST(ImageUtil, ASequenceWritesWhatItCanAndNamesTheFilesItCouldNot)
{
    const std::string dir = qeltest::makeTempDir();
    // A folder in the way of the second and fourth file; the empty third image is no failure.
    fs::create_directory(dir + "/shot_1.png");
    fs::create_directory(dir + "/shot_3.png");
    const cv::Mat image = grey(4, 4, 9);
    // The entry already present shows that failed names are appended and the list is not cleared
    // first.
    std::vector<std::string> unwritten = {"kept"};
    EXPECT_FALSE(qelImageUtil::save({image, image, cv::Mat(), image, image}, dir + "/shot.png", 0, "_", {},
                                    &unwritten));
    EXPECT_EQ(unwritten, (std::vector<std::string>{"kept", dir + "/shot_1.png", dir + "/shot_3.png"}));
    for (const char* written : {"/shot_0.png", "/shot_4.png"})
        EXPECT_EQ(cv::imread(dir + written).size(), cv::Size(4, 4)) << written;

    unwritten.clear();
    EXPECT_TRUE(qelImageUtil::save({image}, dir + "/other.png", 0, "_", {}, &unwritten));
    EXPECT_TRUE(unwritten.empty());
}

TEST(ImageUtil, PhaseMapSaveNormalises)
{
    const std::string dir = qeltest::makeTempDir();
    ScanMap map(2, 3);
    // Two rows of three. The smallest value, -1, becomes 0, and the largest, 3 at row 1, column 1,
    // becomes 255.
    const float values[] = {-1.0f, 0.0f, 1.0f, 2.0f, 3.0f, -1.0f};
    std::copy(values, values + 6, map.f());
    ASSERT_TRUE(qelImageUtil::save(map, dir + "/unw_obj.bmp", {}));
    const cv::Mat read = cv::imread(dir + "/unw_obj.bmp", cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(read.size(), cv::Size(3, 2));
    EXPECT_EQ(read.at<uchar>(0, 0), 0);
    EXPECT_EQ(read.at<uchar>(1, 1), 255);
    EXPECT_EQ(map.f()[4], 3.0f);  // the map itself is not changed
    // The cast selects the CvMat** overload.
    EXPECT_FALSE(qelImageUtil::save(static_cast<CvMat**>(nullptr), dir + "/none.bmp", {}));
}

TEST(ImageUtil, ConversionsOfLists)
{
    // This conversion saturates: 300 becomes 255 and -5 becomes 0. The phase map conversion tested
    // further down wraps instead.
    std::vector<cv::Mat> floats = {(cv::Mat_<float>(1, 3) << 300.0f, -5.0f, 12.4f)};
    qelImageUtil::convertTo8U(floats);
    ASSERT_EQ(floats[0].type(), CV_8UC1);
    EXPECT_EQ(floats[0].at<uchar>(0), 255);
    EXPECT_EQ(floats[0].at<uchar>(1), 0);
    EXPECT_EQ(floats[0].at<uchar>(2), 12);

    const cv::Mat colour(2, 2, CV_8UC3, cv::Scalar(10, 20, 30));
    // The empty mat is dropped from the result, so the third input ends up at index 1.
    const std::vector<cv::Mat> greys =
        qelImageUtil::convertTo({colour, cv::Mat(), grey(2, 2, 7)}, cv::COLOR_BGR2GRAY);
    ASSERT_EQ(greys.size(), 2u);
    EXPECT_EQ(greys[0].type(), CV_8UC1);
    EXPECT_EQ(greys[1].at<uchar>(0, 0), 7);  // already grey
    EXPECT_TRUE(qelImageUtil::convertTo({}, cv::COLOR_BGR2GRAY).empty());
    EXPECT_EQ(qelImageUtil::convertTo({colour}, cv::COLOR_BGR2RGB)[0].at<cv::Vec3b>(0, 0),
              cv::Vec3b(30, 20, 10));
}

TEST(ImageUtil, RawBuffers)
{
    cv::Mat parent(4, 6, CV_8UC3, cv::Scalar(0, 0, 0));
    // The rows of this view are 18 bytes apart but only 6 bytes long. A straight copy of 12 bytes
    // would pick up black pixels of the parent.
    cv::Mat view = parent(cv::Rect(1, 1, 2, 2));
    view.setTo(cv::Scalar(1, 2, 3));
    // The returned buffer is packed without gaps and belongs to the caller, who frees it with
    // delete[].
    unsigned char* rgb = qelImageUtil::getRGBImageData(view);
    ASSERT_NE(rgb, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rgb[3 * i], 3);
        EXPECT_EQ(rgb[3 * i + 2], 1);
    }
    delete[] rgb;
    cv::Mat bgra(1, 1, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    unsigned char* rgba = qelImageUtil::getRGBImageData(bgra);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba[0], 3);
    EXPECT_EQ(rgba[3], 4);
    delete[] rgba;
    cv::Mat one = grey(2, 2, 1), none;
    EXPECT_EQ(qelImageUtil::getRGBImageData(one), nullptr);
    EXPECT_EQ(qelImageUtil::getRGBImageData(none), nullptr);

    unsigned char pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The arguments are width, height and channels. Bytes 0 and 2 of each pixel trade places, and
    // a fourth byte stays.
    qelImageUtil::convertBGRToRGB(pixels, 2, 1, 4);
    EXPECT_EQ(std::vector<int>(pixels, pixels + 8), (std::vector<int>{3, 2, 1, 4, 7, 6, 5, 8}));
    char three[6] = {1, 2, 3, 4, 5, 6};
    qelImageUtil::convertBGRToRGB(three, 2, 1, 3);
    EXPECT_EQ(std::vector<int>(three, three + 6), (std::vector<int>{3, 2, 1, 6, 5, 4}));
    // Two channels and a null pointer are both ignored, so the array keeps its swapped order.
    qelImageUtil::convertBGRToRGB(three, 2, 1, 2);
    qelImageUtil::convertBGRToRGB(static_cast<unsigned char*>(nullptr), 2, 1, 3);
    EXPECT_EQ(three[0], 3);

    // 2 x 2 pixels of 3 channels are 12 bytes. The 13th source byte is set to show that the copy
    // stops in time.
    char source[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, target[20] = {};
    qelImageUtil::copyData(source, target, 2, 2, 3);
    EXPECT_EQ(target[11], 12);
    EXPECT_EQ(target[12], 0);
    char untouched[20] = {};
    ::testing::internal::CaptureStdout();
    qelImageUtil::copyData(source, untouched, 2, 2, 5);
    const std::string line = "Not supported: channals: 5\n";
    // The message is printed once per pixel, hence four lines for 2 x 2.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), line + line + line + line);
    EXPECT_EQ(untouched[0], 0);
}

TEST(ImageUtil, PhaseMapBridges)
{
    ScanMap map(1, 3);
    map.f()[0] = 1.2f;
    map.f()[1] = -1.0f / 255.0f;
    map.f()[2] = 0.5f;
    const cv::Mat bytes = qelImageUtil::getImage8U(map, 1, 255.0f);
    ASSERT_EQ(bytes.type(), CV_8UC1);
    // 1.2 * 255 = 306, and 306 - 256 = 50. Fractions are cut off, so 127.5 becomes 127.
    EXPECT_EQ(bytes.at<uchar>(0), 50);   // 306 wraps around
    EXPECT_EQ(bytes.at<uchar>(1), 255);  // -1 wraps around
    EXPECT_EQ(bytes.at<uchar>(2), 127);
    EXPECT_TRUE(qelImageUtil::getImage8U(nullptr, 1, 1.0f).empty());
    EXPECT_TRUE(qelImageUtil::getImage8U(map, 0, 1.0f).empty());
    EXPECT_TRUE(qelImageUtil::getImage8U(map, 3, 1.0f).empty());  // the map holds one float a pixel

    ScanMap colourMap(2, 2, CV_32FC3);
    const cv::Mat colour(2, 2, CV_8UC3, cv::Scalar(10, 20, 30));
    // The copy divides by the factor, 10 / 10 = 1, and getImage8U multiplies by it, so the same
    // factor restores the bytes.
    qelImageUtil::copyToCvMat(colour, colourMap, 10.0f);
    EXPECT_FLOAT_EQ(colourMap.f()[0], 1.0f);
    EXPECT_FLOAT_EQ(colourMap.f()[11], 3.0f);
    const cv::Mat back = qelImageUtil::getImage8U(colourMap, 3, 10.0f);
    EXPECT_TRUE(same(back, colour));

    ScanMap small(1, 1, CV_32FC3);
    std::fill(small.f(), small.f() + 3, -7.0f);
    qelImageUtil::copyToCvMat(colour, small, 1.0f);  // size mismatch: nothing written
    EXPECT_EQ(small.f()[0], -7.0f);

    const cv::Mat view = qelImageUtil::convertToMat(colourMap);
    EXPECT_EQ(view.type(), CV_32FC3);
    // The mat is a view on the map's own memory, not a copy.
    EXPECT_EQ(view.data, colourMap.b());
    EXPECT_TRUE(qelImageUtil::convertToMat(nullptr).empty());
}

TEST(ImageUtil, BrightestPixels)
{
    struct Case
    {
        bool c0, c1, c2;
        cv::Vec3b first, second;
    };
    // With threshold 100, a pixel bright in channel 0 is answered with 255 in channel 2, and one
    // bright in channel 2 with 255 in channel 0. With all three flags set, the second pixel still
    // turns black. Without flags nothing changes.
    const Case cases[] = {{true, true, true, {0, 0, 255}, {0, 0, 0}},
                          {false, true, false, {0, 0, 0}, {0, 0, 0}},
                          {false, false, true, {0, 0, 0}, {255, 0, 0}},
                          {false, false, false, {200, 10, 10}, {10, 10, 200}}};
    for (const Case& c : cases) {
        cv::Mat image(1, 2, CV_8UC4);
        image.at<cv::Vec4b>(0, 0) = cv::Vec4b(200, 10, 10, 77);
        image.at<cv::Vec4b>(0, 1) = cv::Vec4b(10, 10, 200, 77);
        qelImageUtil::thresholdBrightestPixels(image, c.c0, c.c1, c.c2, 100);
        const cv::Vec4b a = image.at<cv::Vec4b>(0, 0), b = image.at<cv::Vec4b>(0, 1);
        EXPECT_EQ(cv::Vec3b(a[0], a[1], a[2]), c.first);
        EXPECT_EQ(cv::Vec3b(b[0], b[1], b[2]), c.second);
        EXPECT_EQ(a[3], 77);
    }
    // A one-channel image is left alone although its value exceeds the threshold.
    cv::Mat single = grey(2, 2, 200);
    qelImageUtil::thresholdBrightestPixels(single, true, false, false, 100);
    EXPECT_EQ(single.at<uchar>(0, 0), 200);
}

TEST(ImageUtil, SmoothingNeedsAnOddKernelOfThreeOrMore)
{
    // Mild noise, so that the edge-preserving bilateral filter smooths it too.
    cv::Mat noise(20, 20, CV_8UC3);
    cv::randu(noise, 100, 110);
    using Filter = void (*)(cv::Mat&, int);
    // The pointer type lets one loop hold the four filters to the same rules.
    const Filter filters[] = {qelImageUtil::gaussianSmoothing, qelImageUtil::medianSmoothing,
                              qelImageUtil::blurSmoothing, qelImageUtil::bilateralSmoothing};
    for (Filter filter : filters) {
        // Too small, even, negative and zero kernels must leave the image untouched.
        for (int k : {1, 2, 4, -3, 0}) {
            cv::Mat image = noise.clone();
            filter(image, k);
            EXPECT_TRUE(same(image, noise)) << k;
        }
        cv::Mat image = noise.clone();
        filter(image, 3);
        EXPECT_EQ(image.size(), noise.size());
        EXPECT_GT(cv::norm(image, noise, cv::NORM_L1), 0.0);
        cv::Mat empty;
        filter(empty, 3);
        EXPECT_TRUE(empty.empty());
    }
    // OpenCV's bilateral filter accepts only one or three channels, so a two-channel image has to
    // come back unchanged.
    cv::Mat twoChannels(8, 8, CV_8UC2);
    cv::randu(twoChannels, 0, 256);
    const cv::Mat before = twoChannels.clone();
    qelImageUtil::bilateralSmoothing(twoChannels, 3);
    EXPECT_TRUE(same(twoChannels, before));
}

TEST(ImageUtil, GrayCodePatterns)
{
    EXPECT_TRUE(qelImageUtil::generateGrayCodePatterns(1, 10, true, false).empty());
    // 1024 columns need 10 patterns, as 2 to the power 10 is 1024. The first carries the highest
    // bit and so switches at column 512.
    const std::vector<cv::Mat> columns = qelImageUtil::generateGrayCodePatterns(1024, 3, true, false);
    ASSERT_EQ(columns.size(), 10u);
    ASSERT_EQ(columns[0].size(), cv::Size(1024, 3));
    ASSERT_EQ(columns[0].type(), CV_8UC3);
    const cv::Vec3b black(0, 0, 0), white(255, 255, 255);
    EXPECT_EQ(columns[0].at<cv::Vec3b>(2, 511), black);
    EXPECT_EQ(columns[0].at<cv::Vec3b>(2, 512), white);
    // The lowest bit of c ^ (c >> 1) for c = 0 to 5 is 0, 1, 1, 0, 0, 1.
    const cv::Vec3b last[] = {black, white, white, black, black, white};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(columns[9].at<cv::Vec3b>(1, c), last[c]) << c;
    // Neighbouring columns differ in exactly one pattern.
    for (int c = 0; c + 1 < 1024; c += 37) {
        int differences = 0;
        for (const cv::Mat& p : columns)
            differences += p.at<cv::Vec3b>(0, c) != p.at<cv::Vec3b>(0, c + 1);
        EXPECT_EQ(differences, 1) << c;
    }

    // Eight rows need three patterns. Inversion swaps the colours, so row 0, whose code is 0, is
    // white.
    const std::vector<cv::Mat> rows = qelImageUtil::generateGrayCodePatterns(5, 8, false, true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at<cv::Vec3b>(0, 4), white);  // inverted
    EXPECT_EQ(rows[0].at<cv::Vec3b>(7, 0), black);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(rows[2].at<cv::Vec3b>(r, 0), rows[2].at<cv::Vec3b>(r, 4));
}
