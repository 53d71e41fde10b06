/*
 * Runs qelImageProcessing on small synthetic frames and compares the pixels, sizes and types that
 * come out. The tables go row by row, each row with a lambda that changes a fresh Settings value,
 * and send a copy of the input through a new processor. Expected pixels are fixed numbers or come
 * from calling OpenCV directly. Face tracking differs: it needs a cascade file and keeps one
 * processor over several frames, because the result depends on the frames before.
 */
#include "qel/capture/qelImageProcessing.h"

#include "support/CaptureTestMedia.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <functional>

using namespace QVD;
using Settings = qelImageProcessing::Settings;

namespace {

// process() works in place, so it gets a clone and the caller's input stays usable for comparison.
// A new processor for each call keeps state from one case out of the next.
cv::Mat processed(const cv::Mat& input, const Settings& settings)
{
    qelImageProcessing processing;
    processing.setSettings(settings);
    cv::Mat frame = input.clone();
    processing.process(frame);
    return frame;
}

bool same(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type come first because cv::norm raises an error when they differ. NORM_INF is the
    // largest single difference, so 0 means that all elements match.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The fixed seed repeats the same pixels on every run, and high is exclusive: 100 and 116 give
// values from 100 to 115.
cv::Mat noise(cv::Size size, int type, int low = 0, int high = 256)
{
    cv::Mat frame(size, type);
    cv::RNG rng(7);
    rng.fill(frame, cv::RNG::UNIFORM, low, high);
    return frame;
}

}  // namespace

TEST(qelImageProcessing, DefaultsLeaveTheFrameAlone)
{
    qelImageProcessing processing;
    cv::Mat frame = captest::makeFrame(3, cv::Size(64, 48));
    const cv::Mat original = frame.clone();
    // Comparing the pointer later also catches a step that replaces the buffer with an equal copy.
    const uchar* data = frame.data;
    processing.process(frame);
    EXPECT_EQ(frame.data, data);
    EXPECT_TRUE(same(frame, original));

    cv::Mat empty;
    processing.process(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(qelImageProcessing, SettersReachTheSettings)
{
    qelImageProcessing processing;
    processing.setSmoothingType(3);
    processing.setSmoothingKernel(9);
    processing.setFlipMode(2);
    processing.setGrayscale(true);
    const Settings s = processing.getSettings();
    EXPECT_EQ(s.smoothingType, 3);
    EXPECT_EQ(s.smoothingKernel, 9);
    EXPECT_EQ(s.flipMode, 2);
    EXPECT_TRUE(s.grayscale);
    EXPECT_EQ(s.resize, 100);
    EXPECT_EQ(s.colorConversionCode, -1);
}

TEST(qelImageProcessing, SizesAfterResizeAndRotation)
{
    // resize is a percentage. 33 percent of 640x480 is 211.2 by 158.4, which comes out as 210x158,
    // both even. 1 percent of 64x48 is less than a pixel each way, so the frame keeps its size, as
    // it does for 0 and negative values. Of the angles here, 90 and 270 swap the sides, while 45
    // and 180 keep them.
    const struct
    {
        const char* name;
        cv::Size input;
        std::function<void(Settings&)> set;
        cv::Size expected;
    } cases[] = {
        {"resize 50", {640, 480}, [](Settings& s) { s.resize = 50; }, {320, 240}},
        {"resize 200", {64, 48}, [](Settings& s) { s.resize = 200; }, {128, 96}},
        {"resize 33", {640, 480}, [](Settings& s) { s.resize = 33; }, {210, 158}},
        {"resize 100", {640, 480}, [](Settings& s) { s.resize = 100; }, {640, 480}},
        {"resize 0", {640, 480}, [](Settings& s) { s.resize = 0; }, {640, 480}},
        {"resize -50", {640, 480}, [](Settings& s) { s.resize = -50; }, {640, 480}},
        {"resize to nothing", {64, 48}, [](Settings& s) { s.resize = 1; }, {64, 48}},
        {"rotate 90", {640, 480}, [](Settings& s) { s.rotationAngle = 90; }, {480, 640}},
        {"rotate 270", {640, 480}, [](Settings& s) { s.rotationAngle = 270; }, {480, 640}},
        {"rotate 180", {640, 480}, [](Settings& s) { s.rotationAngle = 180; }, {640, 480}},
        {"rotate 45", {640, 480}, [](Settings& s) { s.rotationAngle = 45; }, {640, 480}},
        {"resize then rotate",
         {640, 480},
         [](Settings& s) {
             // Both orders of these steps give 240x320, so this row shows that they combine, not
             // which runs first.
             s.resize = 50;
             s.rotationAngle = 90;
         },
         {240, 320}},
    };
    for (const auto& c : cases) {
        Settings settings;
        c.set(settings);
        EXPECT_EQ(processed(noise(c.input, CV_8UC3), settings).size(), c.expected) << c.name;
    }
}

TEST(qelImageProcessing, FlipsAndQuarterTurnsMoveCorners)
{
    const cv::Mat input = captest::makeFrame(5, cv::Size(64, 48));
    const int last = 47, right = 63;
    const struct
    {
        const char* name;
        std::function<void(Settings&)> set;
        // Input pixel that must land at the output's top left. The counter-clockwise turn and the
        // mirror both bring up the top right corner, (63, 0); this pixel cannot tell them apart,
        // but the swapped sides checked in SizesAfterResizeAndRotation can.
        cv::Point sourceOfTopLeft;  // (x, y) in the input
    } cases[] = {
        {"flip top to bottom", [](Settings& s) { s.flipMode = 1; }, {0, last}},
        {"mirror", [](Settings& s) { s.flipMode = 2; }, {right, 0}},
        {"flip both", [](Settings& s) { s.flipMode = 3; }, {right, last}},
        {"quarter turn counter-clockwise", [](Settings& s) { s.rotationAngle = 90; }, {right, 0}},
        {"quarter turn clockwise", [](Settings& s) { s.rotationAngle = 270; }, {0, last}},
        {"half turn", [](Settings& s) { s.rotationAngle = 180; }, {right, last}},
    };
    for (const auto& c : cases) {
        Settings settings;
        c.set(settings);
        const cv::Mat out = processed(input, settings);
        EXPECT_EQ(out.at<cv::Vec3b>(0, 0), input.at<cv::Vec3b>(c.sourceOfTopLeft)) << c.name;
    }
    Settings rotate45;
    // The frame keeps its size, so the turned picture no longer covers the corners.
    rotate45.rotationAngle = 45;
    const cv::Mat out = processed(input, rotate45);
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0)) << "outside the turned image is black";
}

TEST(qelImageProcessing, SmoothingNeedsAnOddKernelAboveTwo)
{
    // Faint noise, which every filter type smooths (the bilateral one only sees small steps).
    const cv::Mat input = noise(cv::Size(40, 30), CV_8UC3, 100, 116);
    for (int type = 0; type <= 4; ++type) {
        // Too small or even: these kernels must switch smoothing off, since OpenCV's Gaussian and
        // median filters reject even sizes with an error.
        for (int kernel : {0, 1, 2, 4, 6}) {
            Settings settings;
            settings.smoothingType = type;
            settings.smoothingKernel = kernel;
            EXPECT_TRUE(same(processed(input, settings), input)) << "type " << type << " kernel " << kernel;
        }
        Settings settings;
        settings.smoothingType = type;
        settings.smoothingKernel = 3;
        const cv::Mat out = processed(input, settings);
        EXPECT_EQ(out.size(), input.size()) << "type " << type;
        EXPECT_FALSE(same(out, input)) << "type " << type << " smooths";
    }
    // smoothingType keeps its default here, so this also fixes Gaussian as the default filter. The
    // sigma of 0 makes OpenCV derive it from the kernel size.
    Settings gaussian;
    gaussian.smoothingKernel = 5;
    cv::Mat expected;
    cv::GaussianBlur(input, expected, cv::Size(5, 5), 0);
    EXPECT_TRUE(same(processed(input, gaussian), expected));

    Settings unknownType;
    unknownType.smoothingType = 5;
    unknownType.smoothingKernel = 3;
    EXPECT_TRUE(same(processed(input, unknownType), input));
}

// One-colour frames in, one-colour frames out: the tone and colour steps per value.
TEST(qelImageProcessing, ToneAndColourExamples)
{
    // How some rows come about: exposure fits a factor of 2^((e - 50) / 50), so 100 doubles, 50
    // does nothing and 25 gives 101 * 0.707 = 71.4, stored as 71. Brightness adds 2.55 per unit
    // and drops the fraction: 100 + 25.5 becomes 125 and 100 - 25.5 becomes 74. Gamma 50 fits 255
    // * sqrt(64 / 255) = 127.7, stored as 127; unlike contrast, it changes the fourth channel as
    // well.
    const struct
    {
        const char* name;
        std::function<void(Settings&)> set;
        // Channel order is blue, green, red, alpha. In its row, saturation 50 holds the largest
        // channel and widens the gap of the others to it by half: 200 - 1.5 * 100 = 50 and 200 -
        // 1.5 * 50 = 125. The vibrance row fits a factor of 1.2, giving 80 and 140.
        cv::Scalar input;
        int channels;
        // Hue uses OpenCV's 8-bit scale of 0 to 179, where blue is 120 and red is 0. A shift by 60
        // carries blue to 180, which is red again. A shift by -200 on red stops at 0; wrapping
        // round would end at 160, a pink.
        cv::Scalar expected;
    } cases[] = {
        {"contrast 100 saturates",
         [](Settings& s) { s.contrast = 100; },
         {250, 250, 250},
         3,
         {255, 255, 255}},
        {"contrast 100 grey", [](Settings& s) { s.contrast = 100; }, {250}, 1, {255}},
        {"contrast rounds colour", [](Settings& s) { s.contrast = 100; }, {100, 100, 100}, 3, {18, 18, 18}},
        {"contrast truncates grey", [](Settings& s) { s.contrast = 100; }, {100}, 1, {17}},
        {"contrast keeps alpha",
         [](Settings& s) { s.contrast = 100; },
         {100, 250, 10, 77},
         4,
         {18, 255, 0, 77}},
        {"gamma 50", [](Settings& s) { s.gamma = 50; }, {64, 64, 64}, 3, {127, 127, 127}},
        {"gamma 50 alpha too", [](Settings& s) { s.gamma = 50; }, {64, 0, 255, 64}, 4, {127, 0, 255, 127}},
        {"gamma past 100 saturates", [](Settings& s) { s.gamma = 150; }, {128, 0, 255}, 3, {255, 255, 255}},
        {"brightness 10", [](Settings& s) { s.brightness = 10; }, {100, 240, 0}, 3, {125, 255, 25}},
        {"brightness -10", [](Settings& s) { s.brightness = -10; }, {100, 20}, 2, {74, 0}},
        {"gain 100", [](Settings& s) { s.gain = 100; }, {50, 100, 0}, 3, {200, 255, 0}},
        {"exposure 100", [](Settings& s) { s.exposure = 100; }, {100, 200, 0}, 3, {200, 255, 0}},
        {"exposure 50", [](Settings& s) { s.exposure = 50; }, {100, 200, 7}, 3, {100, 200, 7}},
        {"exposure 25 grey", [](Settings& s) { s.exposure = 25; }, {101}, 1, {71}},
        {"exposure 25 colour", [](Settings& s) { s.exposure = 25; }, {101, 101, 101, 5}, 4, {71, 71, 71, 5}},
        {"saturation 50", [](Settings& s) { s.saturation = 50; }, {100, 150, 200}, 3, {50, 125, 200}},
        {"vibrance 50", [](Settings& s) { s.vibrance = 50; }, {100, 150, 200}, 3, {80, 140, 200}},
        {"sepia 100", [](Settings& s) { s.sepia = 100; }, {100, 150, 200}, 3, {175, 194, 213}},
        {"clip 10", [](Settings& s) { s.clipToExtremes = 10; }, {20, 100, 240}, 3, {0, 100, 255}},
        {"invert", [](Settings& s) { s.invert = true; }, {0, 100, 255}, 3, {255, 155, 0}},
        {"emboss", [](Settings& s) { s.emboss = true; }, {10, 200, 90}, 3, {128, 128, 128}},
        {"hue 60 turns blue red", [](Settings& s) { s.hueShift = 60; }, {255, 0, 0}, 3, {0, 0, 255}},
        {"hue stops at 0", [](Settings& s) { s.hueShift = -200; }, {0, 0, 255}, 3, {0, 0, 255}},
        {"sharpen a flat frame", [](Settings& s) { s.sharpenSigma = 2; }, {40, 80, 120}, 3, {40, 80, 120}},
    };
    for (const auto& c : cases) {
        Settings settings;
        c.set(settings);
        // In a flat frame each pixel has the same neighbours, so one expected colour covers the
        // whole picture, and filters such as emboss and sharpen find no edge.
        const cv::Mat input(8, 8, CV_8UC(c.channels), c.input);
        const cv::Mat out = processed(input, settings);
        ASSERT_EQ(out.type(), input.type()) << c.name;
        EXPECT_TRUE(same(out, cv::Mat(8, 8, input.type(), c.expected)))
            << c.name << ": got " << cv::mean(out) << " expected " << c.expected;
    }
}

TEST(qelImageProcessing, ColourOnlyStepsPassOneChannelFramesUnchanged)
{
    const struct
    {
        const char* name;
        std::function<void(Settings&)> set;
    } cases[] = {
        {"edge-preserving", [](Settings& s) { s.edgePreservingStrength = 20; }},
        {"detail", [](Settings& s) { s.detailStrength = 10; }},
        {"pencil sketch", [](Settings& s) { s.pencilSketchStrength = 20; }},
        {"stylisation", [](Settings& s) { s.stylisationStrength = 20; }},
        {"saturation", [](Settings& s) { s.saturation = 50; }},
        {"vibrance", [](Settings& s) { s.vibrance = 50; }},
        {"hue", [](Settings& s) { s.hueShift = 30; }},
        {"sepia", [](Settings& s) { s.sepia = 60; }},
        {"clip", [](Settings& s) { s.clipToExtremes = 20; }},
    };
    const cv::Mat grey = noise(cv::Size(40, 30), CV_8UC1);
    const cv::Mat colour = noise(cv::Size(40, 30), CV_8UC3);
    for (const auto& c : cases) {
        Settings settings;
        c.set(settings);
        EXPECT_TRUE(same(processed(grey, settings), grey)) << c.name;
        const cv::Mat out = processed(colour, settings);
        EXPECT_EQ(out.type(), CV_8UC3) << c.name;
        // Guards the check on the grey frame: a setting too weak to do anything would pass that
        // one as well.
        EXPECT_FALSE(same(out, colour)) << c.name << " changes a colour frame";
    }
}

TEST(qelImageProcessing, EqualisationByChannelCount)
{
    cv::Mat grey(32, 32, CV_8UC1);
    // Rows run from 100 to 131, a spread of 31, which the result has to exceed.
    for (int y = 0; y < grey.rows; ++y)
        grey.row(y).setTo(100 + y);  // low contrast
    Settings settings;
    settings.equalisationClipLimit = 4.0;

    const cv::Mat outGrey = processed(grey, settings);
    double lo, hi;
    cv::minMaxLoc(outGrey, &lo, &hi);
    EXPECT_GT(hi - lo, 31) << "contrast is stretched";

    cv::Mat bgr, bgra;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    // cvtColor fills the new alpha channel with 255, so finding 33 later shows that the input's
    // own value was kept.
    bgra.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 33; });
    const cv::Mat outBgr = processed(bgr, settings);
    const cv::Mat outBgra = processed(bgra, settings);
    ASSERT_EQ(outBgra.type(), CV_8UC4);
    std::vector<cv::Mat> planes;
    cv::split(outBgra, planes);
    EXPECT_EQ(cv::countNonZero(planes[3] != 33), 0) << "the fourth channel is kept";
    cv::Mat colourPart;
    cv::merge(std::vector<cv::Mat>(planes.begin(), planes.begin() + 3), colourPart);
    EXPECT_TRUE(same(colourPart, outBgr)) << "colour channels as for a 3-channel frame";
    EXPECT_FALSE(same(outBgr, bgr));
}

TEST(qelImageProcessing, GrayscaleAndThreshold)
{
    cv::Mat halves(20, 20, CV_8UC3, cv::Scalar(30, 30, 30));
    halves(cv::Rect(10, 0, 10, 20)).setTo(cv::Scalar(220, 220, 220));
    cv::Mat bgra;
    cv::cvtColor(halves, bgra, cv::COLOR_BGR2BGRA);

    Settings grey;
    grey.grayscale = true;
    EXPECT_EQ(processed(halves, grey).type(), CV_8UC1);
    EXPECT_EQ(processed(bgra, grey).type(), CV_8UC1);
    const cv::Mat one = noise(cv::Size(8, 8), CV_8UC1);
    EXPECT_TRUE(same(processed(one, grey), one)) << "1-channel frames stay as they are";

    Settings threshold;
    threshold.thresholdLevel = 100;  // above 155 becomes 255
    // Run with and without grayscale: the threshold has to bring a colour frame down to one
    // channel by itself, and both settings together must give the same two levels.
    for (const Settings& s : {threshold, [&] {
                                  Settings both = threshold;
                                  both.grayscale = true;
                                  return both;
                              }()}) {
        const cv::Mat out = processed(halves, s);
        ASSERT_EQ(out.type(), CV_8UC1);
        // at() takes row, then column: column 2 lies in the dark half and 17 in the bright one.
        // 220 passes the limit of 155, 30 does not.
        EXPECT_EQ(out.at<uchar>(10, 2), 0);
        EXPECT_EQ(out.at<uchar>(10, 17), 255);
        EXPECT_EQ(cv::countNonZero((out != 0) & (out != 255)), 0) << "two levels only";
    }
}

TEST(qelImageProcessing, ColourConversionCode)
{
    const cv::Mat input = noise(cv::Size(16, 16), CV_8UC3);
    Settings settings;
    settings.colorConversionCode = cv::COLOR_BGR2HSV;
    cv::Mat expected;
    cv::cvtColor(input, expected, cv::COLOR_BGR2HSV);
    EXPECT_TRUE(same(processed(input, settings), expected));
}

TEST(qelImageProcessing, DotMosaic)
{
    const cv::Mat flat(40, 40, CV_8UC1, cv::Scalar(200));
    Settings small;
    small.dotMosaicCell = 5;
    EXPECT_TRUE(same(processed(flat, small), flat)) << "cells of 5 or less do nothing";

    Settings mosaic;
    // Cells of 10 pixels put disc centres at 5, 15, 25 and 35; the corners between the discs stay
    // black.
    mosaic.dotMosaicCell = 10;
    const cv::Mat out = processed(flat, mosaic);
    ASSERT_EQ(out.type(), CV_8UC3) << "grey frames become colour";
    EXPECT_EQ(out.at<cv::Vec3b>(5, 5), cv::Vec3b(200, 200, 200)) << "disc centre";
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0)) << "cell corner";
    EXPECT_EQ(out.at<cv::Vec3b>(35, 35), cv::Vec3b(200, 200, 200));

    cv::Mat bgra(40, 40, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    // Reading Vec3b works only because the mosaic returns three channels for 4-channel input too;
    // on a 4-channel frame the pixel offsets would be wrong.
    EXPECT_EQ(processed(bgra, mosaic).at<cv::Vec3b>(15, 15), cv::Vec3b(10, 20, 30));
}

TEST(qelImageProcessing, FaceTrackingDrawsTheTrackedFace)
{
    const std::string cascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml";
    ASSERT_TRUE(qeltest::requireFile(cascade));
    qelImageProcessing processing;
    Settings settings;
    settings.faceTracking = true;
    processing.setSettings(settings);
    ASSERT_TRUE(processing.loadFaceCascade(cascade));

    const cv::Mat scene = captest::faceScene(cv::Size(640, 480), {{{320, 240}, 100}});
    const cv::Vec3b mark(166, 154, 75);
    // The same scene goes through one processor seven times. The first six results must equal the
    // input; the seventh is the first with a tracked face, so the box is read only then.
    for (int i = 1; i <= 7; ++i) {
        cv::Mat frame = scene.clone();
        processing.process(frame);
        if (i < 7) {
            EXPECT_TRUE(same(frame, scene)) << "nothing tracked yet on frame " << i;
            continue;
        }
        ASSERT_TRUE(processing.getFaceDetector().isFaceFound());
        const cv::Rect face = processing.getFaceDetector().getTrackedFace();
        // The tracked face is in half-size coordinates, so dividing by 0.5 brings it to frame
        // pixels: an x of 130 becomes 260.
        const cv::Rect box(int(face.x / 0.5), int(face.y / 0.5), int(face.width / 0.5),
                           int(face.height / 0.5));
        // Samples the middle of the top, left and bottom sides. The bottom one sits at y + height
        // - 1, since the height counts the top row too.
        EXPECT_EQ(frame.at<cv::Vec3b>(box.y, box.x + box.width / 2), mark);
        EXPECT_EQ(frame.at<cv::Vec3b>(box.y + box.height / 2, box.x), mark);
        EXPECT_EQ(frame.at<cv::Vec3b>(box.y + box.height - 1, box.x + box.width / 2), mark);
    }
}
