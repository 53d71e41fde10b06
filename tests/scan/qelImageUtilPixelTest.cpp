/*
 * Checks the static pixel getters and setters for images of one to four channels. The accessors
 * take the column before the row, while cv::Mat::at takes the row first, so the tests use unequal
 * coordinates and compare against at or the raw bytes. The last test works on a view into a larger
 * image, where rows are further apart than their own width.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "qel/scan/qelImageUtil.h"

using QVD::qelImageUtil;

TEST(PixelAccessors, ReadThroughTheRowStep)
{
    cv::Mat image(3, 4, CV_8UC3);
    // Each byte holds its own index, so a read from a wrong offset shows up as a wrong value.
    for (int i = 0; i < static_cast<int>(image.total() * 3); ++i)
        image.data[i] = static_cast<unsigned char>(i);
    const cv::Vec3b bgr = qelImageUtil::getPixelBGR(image, 2, 1);
    // Column 2 of row 1 starts at byte 12 + 2 * 3 = 18.
    const std::size_t at = image.step[0] + 6;
    EXPECT_EQ(bgr, cv::Vec3b(image.data[at], image.data[at + 1], image.data[at + 2]));

    cv::Mat grey(2, 3, CV_8UC1, cv::Scalar(0));
    grey.at<unsigned char>(1, 2) = 77;
    EXPECT_EQ(qelImageUtil::getPixelGrayscale(grey, 2, 1), 77);
}

TEST(PixelAccessors, SetThenGetEveryChannelCount)
{
    cv::Mat g(4, 5, CV_8UC1, cv::Scalar(0)), ga(4, 5, CV_8UC2, cv::Scalar(0));
    cv::Mat bgr(4, 5, CV_8UC3, cv::Scalar(0)), bgra(4, 5, CV_8UC4, cv::Scalar(0));
    qelImageUtil::setPixel(g, 3, 2, static_cast<unsigned char>(9));
    qelImageUtil::setPixel(ga, 3, 2, cv::Vec2b(1, 2));
    qelImageUtil::setPixel(bgr, 3, 2, cv::Vec3b(1, 2, 3));
    qelImageUtil::setPixel(bgra, 3, 2, cv::Vec4b(1, 2, 3, 4));
    EXPECT_EQ(g.at<unsigned char>(2, 3), 9);
    EXPECT_EQ(ga.at<cv::Vec2b>(2, 3), cv::Vec2b(1, 2));
    EXPECT_EQ(bgr.at<cv::Vec3b>(2, 3), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(bgra.at<cv::Vec4b>(2, 3), cv::Vec4b(1, 2, 3, 4));
    EXPECT_EQ(qelImageUtil::getPixelGA(ga, 3, 2), cv::Vec2b(1, 2));
    EXPECT_EQ(qelImageUtil::getPixelBGRA(bgra, 3, 2), cv::Vec4b(1, 2, 3, 4));
    // The setter may touch only its own pixel.
    EXPECT_EQ(cv::countNonZero(g), 1);
}

TEST(PixelAccessors, RegionOfInterestUsesTheParentStride)
{
    cv::Mat parent(6, 8, CV_8UC3, cv::Scalar::all(0));
    // The view starts at column 2, row 1, so its pixel (0, 1) is column 2, row 2 of the parent.
    // Its rows are 24 bytes apart although each holds only 9.
    cv::Mat view = parent(cv::Rect(2, 1, 3, 3));
    qelImageUtil::setPixel(view, 0, 1, cv::Vec3b(10, 20, 30));
    EXPECT_EQ(parent.at<cv::Vec3b>(2, 2), cv::Vec3b(10, 20, 30));
    EXPECT_EQ(qelImageUtil::getPixelBGR(view, 0, 1), cv::Vec3b(10, 20, 30));
}
