/*
 * Checks the phase-shift wrapping steps: synthetic fringe frames with a known phase go through
 * qelWrapPhase, and the phase, unwrap mask, companion mask and texture it writes are compared with
 * values worked out beforehand. Whole images come from one phase formula plus a list of shifts,
 * single pixels from frame values chosen so that the result can be computed by hand. Phases are in
 * cycles and compared modulo one cycle, because a wrapped phase leaves the whole cycles open. The
 * output maps are prefilled with marker values, so that a test can also show that a refused call
 * wrote nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "ScanMaps.h"
#include "qel/scan/qelImageUtil.h"
#include "qel/scan/qelSinPatterns.h"
#include "qel/scan/qelWrapPhase.h"

using namespace QVD;
using qeltest::ScanMap;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Phase in cycles: a tilted plane with a bump, several fringes across the image.
double truePhase(int r, int c)
{
    // The steepest change along a row is 0.021 + 0.4 * 0.05 = 0.041 cycles a pixel. The value is
    // not wrapped; callers compare it through cycleDistance.
    return 0.021 * c + 0.013 * r + 0.4 * std::sin(c * 0.05) * std::cos(r * 0.07);
}

// The shifts in radians, in the order in which the step for that number of frames reads its
// images. Reordering a list changes the recovered phase. With these lists the 5 and 11 frame steps
// return the phase half a cycle off, which the test cases carry as their offset. The default
// branch gives 11 shifts whatever count was asked for.
std::vector<double> shiftsFor(int frames)
{
    switch (frames) {
    case 3:
        return {-2 * kPi / 3, 0, 2 * kPi / 3};
    case 4:
        return {0, kPi / 2, kPi, 3 * kPi / 2};
    case 5:
        return {-kPi, -kPi / 2, 0, kPi / 2, kPi};
    case 7:
        return {-kPi, -kPi / 2, 0, kPi / 2, kPi, 3 * kPi / 2, 2 * kPi};
    default: {
        std::vector<double> s;
        // Centred on the sixth frame: k = 0 gives -5 pi / 2, k = 5 gives 0 and k = 10 gives 5 pi /
        // 2.
        for (int k = 0; k < 11; ++k)
            s.push_back((k - 5) * kPi / 2);
        return s;
    }
    }
}

// Renders one 8-bit frame per shift. The values run from 0.5 to 254.5, so no fringe is clipped and
// the one error put in is the rounding to whole grey levels. The amplitude of 127 is what the
// unwrap mask is later expected to hold.
std::vector<cv::Mat> makeFrames(int rows, int cols, const std::vector<double>& shifts)
{
    std::vector<cv::Mat> frames;
    for (double shift : shifts) {
        cv::Mat frame(rows, cols, CV_8UC1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                frame.at<unsigned char>(r, c) = cv::saturate_cast<unsigned char>(
                    127.5 + 127.0 * std::cos(2 * kPi * truePhase(r, c) + shift));
        frames.push_back(frame);
    }
    return frames;
}

// Distance of two phases with whole cycles taken out, from 0 to 0.5. For 0.49 and -0.49 the
// difference 0.98 rounds to 1, which leaves 0.02: the two lie close together across the wrap.
double cycleDistance(double a, double b)
{
    const double d = a - b;
    return std::fabs(d - std::round(d));
}

// The output maps of one call, filled with values that show whether they were written: -9 lies
// outside both the wrapped phase and the 0 to 1 texture range, and 7 is neither of the companion
// mask's values 0 and 1.
struct Maps
{
    Maps(int rows, int cols)
        : phase(rows, cols), unwrapMask(rows, cols), companionMask(rows, cols), texture(rows, cols, CV_32FC3)
    {
        phase.fillFloat(-9.0f);
        unwrapMask.fillByte(7);
        companionMask.fillByte(7);
        // The texture holds three floats a pixel, hence three times the pixel count here and in
        // textureUntouched.
        std::fill(texture.f(), texture.f() + 3 * texture.size(), -9.0f);
    }
    // Exact comparison is right here: -9 has an exact float form, so any difference means a write.
    bool untouched() const
    {
        for (int i = 0; i < phase.size(); ++i)
            if (phase.f()[i] != -9.0f || unwrapMask.b()[i] != 7 || companionMask.b()[i] != 7)
                return false;
        return textureUntouched();
    }
    // Separate from untouched() because a successful call without texture writes the other three
    // maps and must still leave this one alone.
    bool textureUntouched() const
    {
        for (int i = 0; i < 3 * texture.size(); ++i)
            if (texture.f()[i] != -9.0f)
                return false;
        return true;
    }
    ScanMap phase, unwrapMask, companionMask, texture;
};

// One pixel per frame value.
std::vector<cv::Mat> pixelFrames(const std::vector<int>& bytes)
{
    std::vector<cv::Mat> frames;
    // A 1 x 1 frame per value, so that the list reads as the intensities one pixel had from frame
    // to frame.
    for (int b : bytes)
        frames.push_back(cv::Mat(1, 1, CV_8UC1, cv::Scalar(b)));
    return frames;
}

}  // namespace

// The offset belongs to the pair of step and shift list: 0.5 for 5 and 11 frames, 0 for the
// others.
struct StepCase
{
    int frames;
    double offset;  // cycles added by the step
};

class WrapSteps : public ::testing::TestWithParam<StepCase>
{};

TEST_P(WrapSteps, RecoverAKnownPhase)
{
    const StepCase& step = GetParam();
    const int rows = 48, cols = 64;
    // With a texture the list is one image longer, and that image must not count as a fringe
    // frame: three frames plus colour are four images but still need the three-frame step.
    for (bool withTexture : {false, true}) {
        std::vector<cv::Mat> images = makeFrames(rows, cols, shiftsFor(step.frames));
        cv::Mat colour(rows, cols, CV_8UC3);
        cv::randu(colour, 0, 256);
        if (withTexture)
            images.push_back(colour);

        Maps maps(rows, cols);
        ASSERT_TRUE(qelWrapPhase::execute(0.05f, 0.02f, images, maps.phase, maps.unwrapMask,
                                          maps.companionMask, !withTexture, cv::Mat(), maps.texture));
        // The largest error is gathered and checked once per run, so a wrong step reports one
        // failure instead of up to 3072.
        double worst = 0.0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const int p = r * cols + c;
                const float phase = maps.phase.f()[p];
                // Both ends are allowed, since -0.5 and 0.5 are the same phase.
                ASSERT_GE(phase, -0.5f);
                ASSERT_LE(phase, 0.5f);
                worst = std::max(worst, cycleDistance(phase, truePhase(r, c) + step.offset));
                EXPECT_NEAR(maps.unwrapMask.b()[p], 127, 1);  // the amplitude in grey levels
                EXPECT_EQ(maps.companionMask.b()[p], 0);
            }
        // Rounding shifts a frame by up to 0.5 in an amplitude of 127, about 0.004 rad or 0.0006
        // cycles, so the limit leaves room for rounding but not for a wrong formula.
        EXPECT_LT(worst, 1e-3) << step.frames << " frames, texture " << withTexture;

        if (withTexture) {
            // OpenCV stores blue first, the texture map red first and scaled to 0..1. Pixel (7, 9)
            // is number 7 * 64 + 9 = 457, so its red value is float 1371.
            const cv::Vec3b bgr = colour.at<cv::Vec3b>(7, 9);
            const float* rgb = maps.texture.f() + 3 * (7 * cols + 9);
            EXPECT_FLOAT_EQ(rgb[0], bgr[2] / 255.0f);
            EXPECT_FLOAT_EQ(rgb[1], bgr[1] / 255.0f);
            EXPECT_FLOAT_EQ(rgb[2], bgr[0] / 255.0f);
        } else {
            EXPECT_TRUE(maps.textureUntouched());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllCounts, WrapSteps,
                         ::testing::Values(StepCase{3, 0.0}, StepCase{4, 0.0}, StepCase{5, 0.5},
                                           StepCase{7, 0.0}, StepCase{11, 0.5}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             // The names must differ and may hold only letters, digits and
                             // underscores, as gtest builds the test names from them.
                             return std::to_string(info.param.frames) + "Frames";
                         });

// Here the shifts come from qelSinPatterns and not from shiftsFor, so the test ties the projected
// patterns to the step that evaluates them. A change to the shift order on one side alone fails
// here.
TEST(WrapPhase, ProjectorSetsGiveThePhaseOfTheirColumns)
{
    const int pitch = 16;
    for (int count : {4, 5, 7}) {
        // Patterns take width before height, Maps rows before columns: both are 64 wide and 4
        // high, four periods of 16 columns.
        qelSinPatterns patterns(64, 4, pitch, 1.5707964f, 127.0f, 127.5f, true);
        ASSERT_TRUE(patterns.create(count));
        const std::vector<cv::Mat> images = patterns.get8U(1.0);
        Maps maps(4, 64);
        ASSERT_TRUE(qelWrapPhase::execute(0.05f, 0.02f, images, maps.phase, maps.unwrapMask,
                                          maps.companionMask, true, cv::Mat(), nullptr));
        const double offset = count == 5 ? 0.5 : 0.0;
        // Reads the second row (index 64 + c). The phase grows from 0 to 1 over each pitch: column
        // 20 is expected at 4 / 16 = 0.25.
        for (int c = 0; c < 64; ++c)
            EXPECT_LT(cycleDistance(maps.phase.f()[64 + c], double(c % pitch) / pitch + offset), 2e-3)
                << count << " images, column " << c;
    }
}

TEST(WrapPhase, BlackPixelGivesZeroPhaseAndDefiniteMasks)
{
    for (int frames : {3, 4, 5, 7, 11}) {
        Maps maps(1, 1);
        ASSERT_TRUE(qelWrapPhase::execute(0.1f, 0.02f, pixelFrames(std::vector<int>(frames, 0)), maps.phase,
                                          maps.unwrapMask, maps.companionMask, true, cv::Mat(), nullptr));
        EXPECT_EQ(maps.phase.f()[0], 0.0f) << frames;
        // No fringe, no phase: also for three frames, whose amplitude measure divides 0 by 0.
        EXPECT_EQ(maps.unwrapMask.b()[0], 0) << frames;
        // The companion mask stays 0 as well, so for a black pixel the unwrap mask alone tells
        // that there is no phase.
        EXPECT_EQ(maps.companionMask.b()[0], 0) << frames;
    }
}

TEST(WrapPhase, FringesFromOneGreyLevelCarryPhaseWithTheirAmplitude)
{
    // With both thresholds at 0 only the fringe amplitude decides: below one grey level the
    // frames differ by their rounding alone. A pixel with phase keeps its amplitude in the
    // unwrap mask, rounded to grey levels.
    struct Case
    {
        std::vector<int> frames;
        double amplitude;  // grey levels
    };
    // The four-frame entry 255, 0, 0, 255 has differences of 255 and -255 between opposite frames,
    // so its amplitude is sqrt(255² + 255²) / 2 = 180.3 and the mask holds 180. The entry 101,
    // 100, 100, 100 shows that a constant background does not raise the amplitude.
    const Case cases[] = {{{1, 0, 0}, 2.0 / 3.0},
                          {{2, 0, 0}, 4.0 / 3.0},
                          {{255, 0, 0}, 170.0},
                          {{1, 0, 0, 0}, 0.5},
                          {{101, 100, 100, 100}, 0.5},
                          {{2, 0, 0, 0}, 1.0},
                          {{255, 0, 0, 255}, 180.3},
                          {{0, 1, 0, 0, 0}, 0.5},
                          {{0, 2, 0, 0, 0}, 1.0},
                          {{0, 200, 0, 0, 0}, 100.0},
                          {{0, 1, 0, 0, 0, 0, 0}, 0.25},
                          {{0, 4, 0, 0, 0, 0, 0}, 1.0},
                          {{0, 0, 160, 0, 0, 0, 0}, 70.0},
                          {{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0.25},
                          {{0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0},
                          {{0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0}, 50.0}};
    for (const Case& c : cases) {
        Maps maps(1, 1);
        ASSERT_TRUE(qelWrapPhase::execute(0.0f, 0.0f, pixelFrames(c.frames), maps.phase, maps.unwrapMask,
                                          maps.companionMask, true, cv::Mat(), nullptr));
        // The case below 1 needs its own branch: lround would turn 0.5 and 2/3 into 1, while such
        // a pixel must get 0.
        EXPECT_EQ(maps.unwrapMask.b()[0], c.amplitude < 1.0 ? 0 : std::lround(c.amplitude))
            << c.frames.size() << " frames of amplitude " << c.amplitude;
    }
}

TEST(WrapPhase, FourStepPixelAgainstTheThresholds)
{
    Maps maps(1, 1);
    ASSERT_TRUE(qelWrapPhase::step4(0.1f, 0.02f, pixelFrames({200, 100, 0, 100}), maps.phase, maps.unwrapMask,
                                    maps.companionMask, cv::Mat(), nullptr));
    // With shifts of 0, 90, 180 and 270 degrees, 200, 100, 0, 100 is 100 + 100 * cos(shift), so
    // the phase is 0.
    EXPECT_EQ(maps.phase.f()[0], 0.0f);
    EXPECT_EQ(maps.unwrapMask.b()[0], 100);  // the amplitude in grey levels
    EXPECT_EQ(maps.companionMask.b()[0], 0);

    // The same pixel under higher thresholds. The first argument acts on the companion mask, which
    // is set to 1 for weak modulation; the second acts on the unwrap mask, which is cleared for
    // low amplitude.
    ASSERT_TRUE(qelWrapPhase::step4(0.3f, 0.5f, pixelFrames({200, 100, 0, 100}), maps.phase, maps.unwrapMask,
                                    maps.companionMask, cv::Mat(), nullptr));
    EXPECT_EQ(maps.unwrapMask.b()[0], 0);     // amplitude 100/255 is below 0.5
    EXPECT_EQ(maps.companionMask.b()[0], 1);  // relative modulation 0.25 is below 0.3

    ASSERT_TRUE(qelWrapPhase::step4(0.1f, 0.02f, pixelFrames({100, 0, 100, 200}), maps.phase, maps.unwrapMask,
                                    maps.companionMask, cv::Mat(), nullptr));
    // The frames 100, 0, 100, 200 follow a phase of 90 degrees, 0.25 cycles. The result is
    // expected just short of it, hence a narrow range instead of equality.
    EXPECT_LT(maps.phase.f()[0], 0.25f);
    EXPECT_GT(maps.phase.f()[0], 0.2499f);
}

TEST(WrapPhase, ResidueTestIsStrictExceptForThreeFrames)
{
    // Four frames 255, 0, 0, 0: relative modulation exactly 0.5.
    Maps maps(1, 1);
    // At equality the four-frame pixel still passes. The next larger float as threshold, the
    // smallest possible change, marks it as weak.
    ASSERT_TRUE(qelWrapPhase::step4(0.5f, 0.0f, pixelFrames({255, 0, 0, 0}), maps.phase, maps.unwrapMask,
                                    maps.companionMask, cv::Mat(), nullptr));
    EXPECT_EQ(maps.companionMask.b()[0], 0);
    ASSERT_TRUE(qelWrapPhase::step4(std::nextafter(0.5f, 1.0f), 0.0f, pixelFrames({255, 0, 0, 0}), maps.phase,
                                    maps.unwrapMask, maps.companionMask, cv::Mat(), nullptr));
    EXPECT_EQ(maps.companionMask.b()[0], 1);

    // Three frames 255, 255, 0: relative modulation sqrt(2) / 2.
    const float ratio = std::sqrt(2.0f) / 2.0f;
    // Three frames are the exception: equality already marks the pixel, and only a threshold one
    // float lower lets it pass.
    ASSERT_TRUE(qelWrapPhase::step3(ratio, 0.0f, pixelFrames({255, 255, 0}), maps.phase, maps.unwrapMask,
                                    maps.companionMask, cv::Mat(), nullptr));
    EXPECT_EQ(maps.companionMask.b()[0], 1);
    ASSERT_TRUE(qelWrapPhase::step3(std::nextafter(ratio, 0.0f), 0.0f, pixelFrames({255, 255, 0}), maps.phase,
                                    maps.unwrapMask, maps.companionMask, cv::Mat(), nullptr));
    EXPECT_EQ(maps.companionMask.b()[0], 0);
}

TEST(WrapPhase, TextureComesFromTheLastImage)
{
    std::vector<cv::Mat> images = pixelFrames({200, 100, 0});
    images.push_back(cv::Mat(1, 1, CV_8UC3, cv::Scalar(10, 20, 30)));
    Maps maps(1, 1);
    ASSERT_TRUE(qelWrapPhase::execute(0.1f, 0.02f, images, maps.phase, maps.unwrapMask, maps.companionMask,
                                      false, cv::Mat(), maps.texture));
    EXPECT_FLOAT_EQ(maps.texture.f()[0], 30 / 255.0f);
    EXPECT_FLOAT_EQ(maps.texture.f()[1], 20 / 255.0f);
    EXPECT_FLOAT_EQ(maps.texture.f()[2], 10 / 255.0f);
    Maps three(1, 1);
    // Called directly with the same four images, the step takes its phase from the first three and
    // ignores the fourth, so both phases agree exactly.
    ASSERT_TRUE(qelWrapPhase::step3(0.1f, 0.02f, images, three.phase, three.unwrapMask, three.companionMask,
                                    cv::Mat(), nullptr));
    EXPECT_EQ(three.phase.f()[0], maps.phase.f()[0]);
}

TEST(WrapPhase, MonochromeTextureIsGrey)
{
    // Four frames and a grey texture make five images, which must not be taken for a five-frame
    // set. The value 51 / 255 = 0.2 goes into all three channels.
    std::vector<cv::Mat> images = pixelFrames({200, 100, 0, 100});
    images.push_back(cv::Mat(1, 1, CV_8UC1, cv::Scalar(51)));
    Maps maps(1, 1);
    ASSERT_TRUE(qelWrapPhase::execute(0.1f, 0.02f, images, maps.phase, maps.unwrapMask, maps.companionMask,
                                      false, cv::Mat(), maps.texture));
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(maps.texture.f()[k], 0.2f);
}

TEST(WrapPhase, NoTextureWithoutHolderOrImage)
{
    const std::vector<cv::Mat> images = pixelFrames({200, 100, 0, 100});
    Maps maps(1, 1);
    // Either half of the texture pair may be missing: first an image without a map to hold it,
    // then a map without an image. Both calls succeed and still write the phase.
    ASSERT_TRUE(qelWrapPhase::step4(0.1f, 0.02f, images, maps.phase, maps.unwrapMask, maps.companionMask,
                                    cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(9)), nullptr));
    ASSERT_TRUE(qelWrapPhase::step4(0.1f, 0.02f, images, maps.phase, maps.unwrapMask, maps.companionMask,
                                    cv::Mat(), maps.texture));
    EXPECT_EQ(maps.phase.f()[0], 0.0f);
    EXPECT_TRUE(maps.textureUntouched());
}

TEST(WrapPhase, RefusedInputChangesNothing)
{
    const int rows = 6, cols = 8;
    const std::vector<cv::Mat> four = makeFrames(rows, cols, shiftsFor(4));
    // Uses fresh maps for each call, so an earlier call cannot hide a write. True only when the
    // call returns false and every marker value is still in place; mapRows lets the maps differ in
    // size from the frames.
    auto refused = [&](const std::vector<cv::Mat>& images, bool noTexture, const cv::Mat& texture,
                       int mapRows) {
        Maps maps(mapRows, cols);
        const bool ok = qelWrapPhase::execute(0.1f, 0.02f, images, maps.phase, maps.unwrapMask,
                                              maps.companionMask, noTexture, texture, maps.texture);
        return !ok && maps.untouched();
    };
    ::testing::internal::CaptureStdout();

    // No step exists for 13 or 6 frames.
    EXPECT_TRUE(refused(std::vector<cv::Mat>(13, four[0]), true, cv::Mat(), rows));
    EXPECT_TRUE(refused(std::vector<cv::Mat>(6, four[0]), true, cv::Mat(), rows));
    // A texture is expected here, but the empty list has no last image to take as one.
    EXPECT_TRUE(refused({}, false, cv::Mat(), rows));
    EXPECT_TRUE(refused(four, true, cv::Mat(), rows + 1));  // maps of another size

    // Count and size are right, so the three channels are the one reason left to refuse.
    std::vector<cv::Mat> colourFrames;
    for (const cv::Mat& f : four) {
        cv::Mat bgr;
        cv::merge(std::vector<cv::Mat>{f, f, f}, bgr);
        colourFrames.push_back(bgr);
    }
    EXPECT_TRUE(refused(colourFrames, true, cv::Mat(), rows));

    std::vector<cv::Mat> mixed = four;
    // The odd frame is the third, so comparing just the first two would miss it.
    mixed[2] = cv::Mat(rows, cols + 1, CV_8UC1, cv::Scalar(3));
    EXPECT_TRUE(refused(mixed, true, cv::Mat(), rows));

    // A separately passed texture is checked even though noTexture is true: in turn one column too
    // narrow, 16 bits deep, and with two channels.
    EXPECT_TRUE(refused(four, true, cv::Mat(rows, cols - 1, CV_8UC3, cv::Scalar::all(1)), rows));
    EXPECT_TRUE(refused(four, true, cv::Mat(rows, cols, CV_16UC3, cv::Scalar::all(1)), rows));
    EXPECT_TRUE(refused(four, true, cv::Mat(rows, cols, CV_8UC2, cv::Scalar::all(1)), rows));

    // A texture taken from the end of the list must match the size of the frames too.
    std::vector<cv::Mat> smallTexture = four;
    smallTexture.push_back(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(1)));
    EXPECT_TRUE(refused(smallTexture, false, cv::Mat(), rows));

    // A step given fewer images than it reads.
    Maps maps(rows, cols);
    EXPECT_FALSE(qelWrapPhase::step4(0.1f, 0.02f, std::vector<cv::Mat>(four.begin(), four.begin() + 3),
                                     maps.phase, maps.unwrapMask, maps.companionMask, cv::Mat(), nullptr));
    EXPECT_FALSE(qelWrapPhase::step4(0.1f, 0.02f, four, nullptr, maps.unwrapMask, maps.companionMask,
                                     cv::Mat(), nullptr));
    EXPECT_TRUE(maps.untouched());
    // Ends the capture begun above. The checks in between are EXPECTs, which do not leave the test
    // early, so the capture is ended even when one fails.
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR:"), std::string::npos);
}

TEST(WrapPhase, CarreRecoversThePhaseOfEqualSteps)
{
    const int rows = 16, cols = 48;
    const double alpha = 0.5;
    // Neighbouring frames lie 2 * alpha = 1 rad apart, not a quarter cycle, and this step is not
    // passed on: step4Carre needs it to be equal between frames, not known.
    const std::vector<cv::Mat> images = makeFrames(rows, cols, {-3 * alpha, -alpha, alpha, 3 * alpha});
    Maps maps(rows, cols);
    ASSERT_TRUE(qelWrapPhase::step4Carre(0.05f, 0.02f, images, maps.phase, maps.unwrapMask,
                                         maps.companionMask, cv::Mat(), nullptr));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            ASSERT_LT(cycleDistance(maps.phase.f()[r * cols + c], truePhase(r, c)), 3e-3) << r << "," << c;
}

TEST(WrapPhase, GetPhaseInRadians)
{
    const int rows = 8, cols = 32;
    const std::vector<cv::Mat> images = makeFrames(rows, cols, shiftsFor(3));
    // Unlike the step functions, getPhase returns a new matrix, in radians from 0 to 2 pi instead
    // of cycles from -0.5 to 0.5.
    const cv::Mat phase = qelWrapPhase::getPhase(images);
    ASSERT_EQ(phase.type(), CV_32FC1);
    ASSERT_EQ(phase.size(), cv::Size(cols, rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const float v = phase.at<float>(r, c);
            ASSERT_GE(v, 0.0f);
            // The margin is needed because 2 pi rounded to float is slightly larger than the
            // double it is compared with.
            ASSERT_LE(v, 2 * kPi + 1e-5);
            EXPECT_LT(cycleDistance(v / (2 * kPi), truePhase(r, c)), 2e-3);
        }
    // Failure shows as an empty matrix: here for too few images, below for frames with three
    // channels.
    EXPECT_TRUE(qelWrapPhase::getPhase({images[0], images[1]}).empty());
    cv::Mat colour;
    cv::merge(std::vector<cv::Mat>{images[0], images[0], images[0]}, colour);
    EXPECT_TRUE(qelWrapPhase::getPhase({colour, colour, colour}).empty());
}

TEST(WrapPhase, HasSameSize)
{
    // Only the sizes matter, so the pixels stay unset. c has as many pixels as a with rows and
    // columns swapped, so comparing the totals would not tell them apart.
    const cv::Mat a(480, 640, CV_8UC1), b(480, 640, CV_8UC3), c(640, 480, CV_8UC1);
    // One image, or none, leaves nothing to compare and counts as false.
    EXPECT_FALSE(qelImageUtil::hasSameSize({a}));
    EXPECT_FALSE(qelImageUtil::hasSameSize({}));
    // The channel counts differ, 1 and 3, but only rows and columns have to agree.
    EXPECT_TRUE(qelImageUtil::hasSameSize({a, b}));
    EXPECT_FALSE(qelImageUtil::hasSameSize({a, c}));
    EXPECT_FALSE(qelImageUtil::hasSameSize({a, a, c}));
}
