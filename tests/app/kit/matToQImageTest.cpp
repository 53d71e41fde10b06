/*
 * Converts small matrices of different OpenCV types and checks the resulting QImage pixel by
 * pixel, including channel order, scaling and independence from the source. Input that cannot be
 * converted must give a null image. Each test stands alone and builds its own matrices.
 */
#include "matToQImage.h"

#include "AppTestSupport.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace QVD;

TEST(matToQImageTest, convertsEachSupportedTypeToTheSameColoursInRgbOrder)
{
    struct Case
    {
        const char* name;
        cv::Mat image;
        QColor expected;  // every pixel
    };
    // OpenCV stores blue first, so the scalar 10, 20, 30 is expected as red 30, green 20, blue 10.
    // Of 16-bit values the high byte counts: 0x0A00 gives 10, 0x1400 gives 20 and 0x1E00 gives 30.
    const Case cases[] = {
        {"8UC1", cv::Mat(3, 5, CV_8UC1, cv::Scalar(77)), QColor(77, 77, 77)},
        {"8UC3", cv::Mat(3, 5, CV_8UC3, cv::Scalar(10, 20, 30)), QColor(30, 20, 10)},
        {"8UC4", cv::Mat(3, 5, CV_8UC4, cv::Scalar(10, 20, 30, 40)), QColor(30, 20, 10, 40)},
        {"16UC3", cv::Mat(3, 5, CV_16UC3, cv::Scalar(0x0A00, 0x1400, 0x1E00)), QColor(30, 20, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = matToQImage(c.image);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(5, 3));
        EXPECT_EQ(image.pixelColor(0, 0), c.expected);
        // A row of five three-byte pixels has 15 bytes, not a multiple of four, so a mistake in
        // the row stride shows in the last pixel.
        EXPECT_EQ(image.pixelColor(4, 2), c.expected);
    }
}

TEST(matToQImageTest, colourResultsAreCopiesOfTheImage)
{
    cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    const QImage image = matToQImage(bgr);
    // Overwrites the source after the conversion; an image sharing its memory would change as
    // well.
    bgr.setTo(cv::Scalar(200, 200, 200));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(3, 2, 1));
}

TEST(matToQImageTest, aRawBayerFrameIsDemosaicedFromItsHighBytes)
{
    // Bright only where the frame's blue sites are (odd rows, odd columns); the low bytes
    // must not count.
    cv::Mat raw(8, 8, CV_16UC1, cv::Scalar(0x00FF));
    // The background 0x00FF has a high byte of 0 and must come out black, while 0xFFFF gives 255.
    for (int y = 1; y < raw.rows; y += 2)
        for (int x = 1; x < raw.cols; x += 2)
            raw.at<ushort>(y, x) = 0xFFFF;
    const QImage image = matToQImage(raw);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(8, 8));
    // One blue site and two sites whose blue is interpolated from neighbours, all away from the
    // border.
    for (const QPoint p : {QPoint(3, 3), QPoint(4, 4), QPoint(3, 4)}) {
        SCOPED_TRACE(p.x() * 10 + p.y());
        EXPECT_EQ(image.pixelColor(p), QColor(0, 0, 255));
    }
}

TEST(matToQImageTest, aFloatImageIsScaledToBytesFromItsFiniteRangeAndCopied)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The finite values span -1 to 3, so v becomes (v + 1) / 4 * 255: 0 gives 63.75, rounded to
    // 64, and 1 gives 127.5, rounded to 128. NaN and infinity are left out of the range and become
    // 0.
    cv::Mat phase = (cv::Mat_<float>(2, 3) << -1.0f, 0.0f, 1.0f, 3.0f, nan, inf);
    const QImage image = matToQImage(phase);
    phase.setTo(cv::Scalar(0.5));
    phase.release();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(qGray(image.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(image.pixel(1, 0)), 64);
    EXPECT_EQ(qGray(image.pixel(2, 0)), 128);
    EXPECT_EQ(qGray(image.pixel(0, 1)), 255);
    EXPECT_EQ(qGray(image.pixel(1, 1)), 0);
    EXPECT_EQ(qGray(image.pixel(2, 1)), 0);

    // A constant image has a range of zero, which leaves nothing to divide by; it comes out black,
    // not null.
    const QImage flat = matToQImage(cv::Mat(2, 2, CV_32FC1, cv::Scalar(7.0)));
    ASSERT_FALSE(flat.isNull());
    EXPECT_EQ(qGray(flat.pixel(1, 1)), 0);
}

TEST(matToQImageTest, unsupportedOrUnusableImagesGiveANullImageAndAWarning)
{
    // Capturing starts before the first conversion, and the text is complete only after finish().
    // The empty matrices are checked for the null result alone.
    apptest::StderrCapture capture;
    EXPECT_TRUE(matToQImage(cv::Mat(4, 4, CV_8UC2, cv::Scalar(1, 2))).isNull());
    EXPECT_TRUE(matToQImage(cv::Mat(4, 4, CV_64FC1, cv::Scalar(1))).isNull());
    EXPECT_TRUE(matToQImage(cv::Mat()).isNull());
    EXPECT_TRUE(matToQImage(cv::Mat(0, 0, CV_16UC1)).isNull());
    const std::string text = capture.finish();
    EXPECT_NE(text.find("Couldn't convert to QImage with type (" + std::to_string(CV_8UC2) + ")!"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("type (" + std::to_string(CV_64FC1) + ")"), std::string::npos) << text;
}
