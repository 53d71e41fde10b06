/*
 * Checks the helpers that open windows, for plain mats and for phase maps. Each test calls show or
 * showPlot under its own window name and then asks OpenCV whether that window exists. Empty and
 * null input must open none.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>

#include "ScanMaps.h"
#include "qel/scan/qelImageUtil.h"

using namespace QVD;
using qeltest::ScanMap;

// OpenCV's windows need a display; these tests run under xvfb-run.
class ImageUtilWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        // A fatal failure in SetUp keeps the test body from running, so no window call is made
        // without a display.
        ASSERT_TRUE(display && *display) << "no display: run the window tests under xvfb-run";
    }
    void TearDown() override { cv::destroyAllWindows(); }

    static bool windowExists(const std::string& name)
    {
        // Gives the window system a moment to handle pending events before the query.
        cv::waitKey(1);
        try {
            // The property is negative for a name that has no window.
            return cv::getWindowProperty(name, cv::WND_PROP_AUTOSIZE) >= 0;
        } catch (const cv::Exception&) {
            return false;  // the window system has not been started: no window at all
        }
    }
};

TEST_F(ImageUtilWindow, ShowOpensANamedWindow)
{
    qelImageUtil::show(cv::Mat(), "empty", 0, 0);
    EXPECT_FALSE(windowExists("empty"));
    qelImageUtil::show(cv::Mat(40, 60, CV_8UC3, cv::Scalar(0, 0, 255)), "image", 0, 0);
    EXPECT_TRUE(windowExists("image"));

    ScanMap map(8, 8);
    for (int i = 0; i < 64; ++i)
        map.f()[i] = static_cast<float>(i);
    qelImageUtil::show(static_cast<CvMat**>(nullptr), "null map", 0, 0);
    EXPECT_FALSE(windowExists("null map"));
    qelImageUtil::show(map, "phase map", 200, 200);
    EXPECT_TRUE(windowExists("phase map"));
    // Displaying the map must not rescale its own values.
    EXPECT_EQ(map.f()[63], 63.0f);
}

TEST_F(ImageUtilWindow, ShowPlotDrawsOneRowOfData)
{
    EXPECT_FALSE(qelImageUtil::showPlot(cv::Mat(), 0, 0, 0, "no data"));
    EXPECT_FALSE(windowExists("no data"));
    EXPECT_FALSE(qelImageUtil::showPlot(static_cast<CvMat**>(nullptr), 0, 0, 0, "null map", 0, 255));

    cv::Mat curve(1, 100, CV_32FC1);
    for (int i = 0; i < 100; ++i)
        curve.at<float>(i) = std::sin(i * 0.1f);
    EXPECT_TRUE(qelImageUtil::showPlot(curve, 0, 0, 0, "curve"));
    EXPECT_TRUE(windowExists("curve"));

    ScanMap row(1, 50);
    for (int i = 0; i < 50; ++i)
        row.f()[i] = static_cast<float>(i % 7);
    // The last two arguments give the value range of the plot.
    EXPECT_TRUE(qelImageUtil::showPlot(row, 0, 0, 0, "map curve", 0, 100));
    EXPECT_TRUE(windowExists("map curve"));

    // A block of data is no curve: nothing to plot, no window.
    EXPECT_TRUE(qelImageUtil::showPlot(cv::Mat(5, 5, CV_32FC1, cv::Scalar(1)), 0, 0, 0, "block"));
    EXPECT_FALSE(windowExists("block"));
}
