/*
 * Checks the writer's defaults and refusals, and records short clips that OpenCV's own reader then
 * decodes, so the checks rest on what is in the file. Settings go in before open(), and release()
 * comes before reading because it finishes the file. FFV1 is lossless, which allows frames to be
 * compared pixel by pixel.
 */
#include "qel/capture/qelVideoWriter.h"

#include "support/CaptureTestMedia.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

using namespace QVD;

namespace {

std::vector<cv::Mat> readAll(const std::string& path)
{
    std::vector<cv::Mat> frames;
    cv::VideoCapture capture(path);
    EXPECT_TRUE(capture.isOpened()) << path;
    cv::Mat frame;
    // Copying a cv::Mat shares its pixels, and read() may reuse the buffer; without clone() the
    // stored frames could all show the last picture.
    while (capture.read(frame))
        frames.push_back(frame.clone());
    return frames;
}

}  // namespace

TEST(qelVideoWriter, Defaults)
{
    qelVideoWriter writer;
    EXPECT_EQ(writer.getApiPreference(), cv::CAP_FFMPEG);
    EXPECT_EQ(writer.getFileName(), "");
    EXPECT_EQ(writer.getWidth(), 640);
    EXPECT_EQ(writer.getHeight(), 480);
    EXPECT_EQ(writer.getFps(), 25.0);
    EXPECT_TRUE(writer.isColor());
    EXPECT_FALSE(writer.isDefaultCodec());
    EXPECT_EQ(writer.getCodec(), "H264");
    EXPECT_FALSE(writer.isOpened());
}

class VideoWriterContainers : public ::testing::TestWithParam<const char*>
{};

TEST_P(VideoWriterContainers, FramesOfAnySizeArriveAtTheFileSize)
{
    const std::string path = qeltest::makeTempDir() + "/recording" + GetParam();
    qelVideoWriter writer;
    writer.setFileName(path);
    writer.setCodec("FFV1");
    writer.setSize(640, 480);
    ASSERT_TRUE(writer.open());

    // One frame has to be scaled down, one fits and one has to be scaled up; the last is checked
    // by its size alone.
    const cv::Mat large = captest::makeFrame(1, cv::Size(1280, 720));
    const cv::Mat exact = captest::makeFrame(2, cv::Size(640, 480));
    const cv::Mat small = captest::makeFrame(3, cv::Size(64, 48));
    writer.write(large);
    writer.write(exact);
    writer.write(small);
    writer.write(cv::Mat());  // skipped
    writer.release();
    EXPECT_FALSE(writer.isOpened());

    const auto frames = readAll(path);
    // Four writes give three frames, as the empty one adds nothing. The test must stop here on a
    // wrong count, since frames[0] and frames[1] are read below.
    ASSERT_EQ(frames.size(), 3u);
    for (const cv::Mat& frame : frames)
        EXPECT_EQ(frame.size(), cv::Size(640, 480));
    cv::Mat scaled;
    cv::resize(large, scaled, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
    EXPECT_EQ(cv::norm(frames[0], scaled, cv::NORM_INF), 0) << "scaled bilinearly";
    EXPECT_EQ(cv::norm(frames[1], exact, cv::NORM_INF), 0) << "written unchanged";
}

INSTANTIATE_TEST_SUITE_P(Ffv1, VideoWriterContainers, ::testing::Values(".avi", ".mkv"));

TEST(qelVideoWriter, FrameRateIsStored)
{
    const std::string path = qeltest::makeTempDir() + "/rate.avi";
    qelVideoWriter writer;
    writer.setFileName(path);
    writer.setCodec("FFV1");
    writer.setSize(64, 48);
    writer.setFps(10.0);
    ASSERT_TRUE(writer.open());
    writer.write(captest::makeFrame(0));
    writer.release();
    cv::VideoCapture capture(path);
    EXPECT_DOUBLE_EQ(capture.get(cv::CAP_PROP_FPS), 10.0);
}

TEST(qelVideoWriter, CodecMustBeFourCharacters)
{
    const std::string dir = qeltest::makeTempDir();
    // Three, five and no characters: a near miss on either side of four, and the empty case.
    for (const char* codec : {"FFV", "FFV1X", ""}) {
        qelVideoWriter writer;
        writer.setFileName(dir + "/bad.avi");
        writer.setCodec(codec);
        EXPECT_FALSE(writer.open()) << '"' << codec << '"';
        EXPECT_FALSE(writer.isOpened());
    }
}
