/*
 * Checks the fringe images that qelSinPatterns builds and the 8-bit and file output made from
 * them. The constructor fixes size, pitch, shift, mean and amplitude, create() then appends one
 * float image per phase step, and get8U() and save() work from that list. The expected values come
 * from mean + amplitude * cos(phase + 2 pi x / pitch), so a change to the argument order or to the
 * phase tables shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "qel/scan/qelImageUtil.h"
#include "qel/scan/qelSinPatterns.h"
#include "support/TestData.h"

using QVD::qelImageUtil;
using QVD::qelSinPatterns;

namespace {

struct SetType
{
    int type;
    std::vector<float> phases;  // radians, with shift 0.5
};

}  // namespace

class SinPatternPhases : public ::testing::TestWithParam<SetType>
{};

// The shift of 0.5 scales the phases of types 1, 5 and 7 only: type 7 runs from -2 to 4 times the
// shift. Types 3, 4 and 11 have fixed steps of 2 pi / 3 or pi / 2, whatever the shift. Columns 0,
// 4 and 9 are the start, a quarter and just over half of the 16-pixel period, so a reversed
// direction would fail too.
TEST_P(SinPatternPhases, EachImageStartsAtItsPhase)
{
    const SetType& set = GetParam();
    qelSinPatterns patterns(40, 3, 16, 0.5f, 100.0f, 50.0f, true);
    ASSERT_TRUE(patterns.create(set.type));
    ASSERT_EQ(patterns.getImages().size(), set.phases.size());
    for (std::size_t k = 0; k < set.phases.size(); ++k) {
        const cv::Mat& image = patterns.getImages()[k];
        ASSERT_EQ(image.type(), CV_32FC1);
        ASSERT_EQ(image.size(), cv::Size(40, 3));
        for (int col : {0, 4, 9}) {
            const double expected = 100.0 + 50.0 * std::cos(set.phases[k] + 2 * CV_PI * col / 16);
            EXPECT_NEAR(image.at<float>(2, col), expected, 1e-3) << "type " << set.type << " image " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllTypes, SinPatternPhases,
    ::testing::Values(SetType{1, {0.5f}}, SetType{3, {-2.0943952f, 0.0f, 2.0943952f}},
                      SetType{4, {0.0f, 1.5707964f, 3.1415927f, 4.712389f}},
                      SetType{5, {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}},
                      SetType{7, {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f}},
                      SetType{11,
                              {-7.853982f, -6.2831855f, -4.712389f, -3.1415927f, -1.5707964f, 0.0f,
                               1.5707964f, 3.1415927f, 4.712389f, 6.2831855f, 7.853982f}}),
    [](const ::testing::TestParamInfo<SetType>& info) { return "Type" + std::to_string(info.param.type); });

// With mean and amplitude at 127.5, phase 0 gives 255 and phase pi, image 2, gives 0. Column 8 is
// a quarter of the 32-pixel pitch, where the cosine vanishes and the mean remains.
TEST(SinPatterns, DefaultFourStepSet)
{
    qelSinPatterns patterns;
    EXPECT_EQ(patterns.getWidth(), 512);
    EXPECT_EQ(patterns.getPitch(), 32);
    EXPECT_TRUE(patterns.isVertical());
    ASSERT_TRUE(patterns.create(4));
    const std::vector<cv::Mat>& images = patterns.getImages();
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].size(), cv::Size(512, 512));
    EXPECT_FLOAT_EQ(images[0].at<float>(0, 0), 255.0f);
    EXPECT_NEAR(images[2].at<float>(0, 0), 0.0f, 1e-4);
    EXPECT_NEAR(images[0].at<float>(0, 8), 127.5f, 1e-3);
}

// The five phases are multiples of the shift, so a shift of 0 makes them all 0.
TEST(SinPatterns, ZeroShiftFiveStepGivesIdenticalImages)
{
    qelSinPatterns patterns(64, 8, 16, 0.0f, 127.5f, 127.5f, true);
    ASSERT_TRUE(patterns.create(5));
    for (const cv::Mat& image : patterns.getImages())
        EXPECT_EQ(cv::norm(image, patterns.getImages()[0]), 0.0);
}

TEST(SinPatterns, UnknownTypeAddsNothingAndSaysSo)
{
    qelSinPatterns patterns(16, 16, 8, 0.0f, 127.5f, 127.5f, true);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(patterns.create(2));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unknown method...\n");
    EXPECT_TRUE(patterns.getImages().empty());
    // create() appends to the list instead of replacing it, so two four-step sets leave eight
    // images until clear() is called.
    ASSERT_TRUE(patterns.create(4));
    ASSERT_TRUE(patterns.create(4));
    EXPECT_EQ(patterns.getImages().size(), 8u);
    patterns.clear();
    EXPECT_TRUE(patterns.getImages().empty());
}

// The phase is divided by the pitch, so 0 must be turned away before any image is computed.
TEST(SinPatterns, NonPositivePitchIsRefused)
{
    qelSinPatterns patterns(16, 16, 0, 0.0f, 127.5f, 127.5f, true);
    EXPECT_FALSE(patterns.create(4));
    EXPECT_TRUE(patterns.getImages().empty());
    EXPECT_TRUE(qelImageUtil::getSinPattern(16, 16, 0, 0.0f, 1.0f, 1.0f, true).empty());
}

TEST(SinPatterns, PartialLastPeriodRepeatsTheFirstColumns)
{
    // 100 columns hold three periods of 32 and 4 columns more, so column 96 must equal column 0.
    // The comparison is exact, with no tolerance for rounding at a larger angle.
    const cv::Mat vertical = qelImageUtil::getSinPattern(100, 4, 32, 0.3f, 127.5f, 127.5f, true);
    for (int c = 96; c < 100; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(vertical.at<float>(r, c), vertical.at<float>(0, c - 96));

    const cv::Mat horizontal = qelImageUtil::getSinPattern(100, 40, 32, 0.3f, 127.5f, 127.5f, false);
    for (int r = 0; r < 40; ++r) {
        double lo = 0, hi = 0;
        cv::minMaxLoc(horizontal.row(r), &lo, &hi);
        EXPECT_EQ(lo, hi) << "row " << r;
    }
    EXPECT_NE(horizontal.at<float>(0, 0), horizontal.at<float>(5, 0));
}

// A tie goes to the even neighbour: 254.5 gives 254 and 1.5 gives 2, while 0.5 gives 0.
TEST(SinPatterns, Get8URoundsHalfToEvenAndSaturates)
{
    qelSinPatterns patterns;
    patterns.getImages().push_back(
        (cv::Mat_<float>(1, 7) << 254.5f, -0.5f, 0.5f, 1.5f, 300.0f, -20.0f, 12.4f));
    const std::vector<cv::Mat> bytes = patterns.get8U(1.0);
    ASSERT_EQ(bytes.size(), 1u);
    ASSERT_EQ(bytes[0].type(), CV_8UC1);
    const unsigned char expected[] = {254, 0, 0, 2, 255, 0, 12};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bytes[0].at<unsigned char>(0, i), expected[i]) << i;
    // The factor applies before rounding: 12.4 * 2 = 24.8 gives 25, where rounding first would
    // give 24.
    EXPECT_EQ(patterns.get8U(2.0)[0].at<unsigned char>(0, 6), 25);
    EXPECT_TRUE(qelSinPatterns().get8U(1.0).empty());

    // Mean 127 and amplitude 127.5 reach from -0.5 to 254.5, and both ends are ties that round to
    // 0 and 254.
    qelSinPatterns projector(64, 4, 16, 1.5707964f, 127.0f, 127.5f, true);
    ASSERT_TRUE(projector.create(4));
    double lo = 0, hi = 0;
    for (const cv::Mat& image : projector.get8U(1.0)) {
        cv::minMaxLoc(image, &lo, &hi);
        EXPECT_EQ(lo, 0.0);
        EXPECT_EQ(hi, 254.0);
    }
}

// Copying a cv::Mat copies its header, so writing pixels through one pattern set changes the
// other. Self-assignment must not empty the list.
TEST(SinPatterns, CopiesShareImageData)
{
    qelSinPatterns patterns(8, 8, 4, 0.0f, 127.5f, 127.5f, true);
    ASSERT_TRUE(patterns.create(3));
    qelSinPatterns copy(patterns);
    qelSinPatterns assigned;
    assigned = patterns;
    EXPECT_EQ(copy.getImages()[1].data, patterns.getImages()[1].data);
    EXPECT_EQ(assigned.getImages().size(), 3u);
    EXPECT_EQ(assigned.getPitch(), 4);
    assigned = assigned;
    EXPECT_EQ(assigned.getImages().size(), 3u);
}

TEST(SinPatterns, SaveWritesNumberedFilesBesideThePath)
{
    const std::string dir = qeltest::makeTempDir();
    qelSinPatterns patterns(48, 8, 16, 0.0f, 127.0f, 127.5f, true);
    // With no images there is nothing to write, and save() reports that as a failure.
    EXPECT_FALSE(patterns.save(dir + "/fringe.png"));
    ASSERT_TRUE(patterns.create(3));
    ASSERT_TRUE(patterns.save(dir + "/fringe.png"));
    const std::vector<cv::Mat> bytes = patterns.get8U(1.0);
    for (int i = 0; i < 3; ++i) {
        // The image number goes between the stem and the extension. PNG is lossless, so the files
        // must match get8U(1.0) exactly.
        const cv::Mat read = cv::imread(dir + "/fringe_" + std::to_string(i) + ".png", cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(read.empty()) << i;
        EXPECT_EQ(cv::norm(read, bytes[i], cv::NORM_INF), 0.0) << i;
    }
    EXPECT_FALSE(patterns.save(dir + "/missing/fringe.png"));
}
