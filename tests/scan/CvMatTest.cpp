/*
 * Checks the CvMat helpers: the layout and zeroed buffer of a new map, empty and negative sizes,
 * element sizes against OpenCV's own, assignment, and the usability test. Maps made by the create
 * functions go back through releaseCvMat, which takes a pointer to the map pointer.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include <opencv2/core.hpp>

#include "qel/scan/CvMat.h"

using namespace QVD;

TEST(CvMat, CreateSetsLayoutAndZeroedBuffer)
{
    CvMat** map = createCvMatHolder(3, 5, CV_32FC3);
    EXPECT_EQ((*map)->type, CV_32FC3);
    EXPECT_EQ((*map)->rows, 3);
    EXPECT_EQ((*map)->cols, 5);
    EXPECT_EQ((*map)->step, 5 * 12);
    ASSERT_NE((*map)->data, nullptr);
    // Reads 4 bytes beyond the 3 rows of 60, so the buffer must hold at least 184 zeroed bytes.
    for (int i = 0; i < 3 * 60 + 4; ++i)
        ASSERT_EQ((*map)->data[i], 0) << i;
    releaseCvMat(map);
}

TEST(CvMat, EmptySizeHasNoBuffer)
{
    CvMat* m = createCvMat(0, 5, CV_32FC1);
    // The step is still 5 columns of 4 bytes although there are no rows.
    EXPECT_EQ(m->step, 20);
    EXPECT_EQ(m->data, nullptr);
    CvMat** holder = new CvMat*(m);
    releaseCvMat(holder);
    releaseCvMat(nullptr);
}

TEST(CvMat, NegativeSizeThrows)
{
    try {
        createCvMat(-1, 5, CV_32FC1);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Non-positive width or height");
    }
    EXPECT_THROW(createCvMat(4, -2, CV_8UC1), std::invalid_argument);
}

TEST(CvMat, ElementSizeFollowsOpenCV)
{
    for (int type : {CV_8UC1, CV_8SC2, CV_16UC3, CV_16SC1, CV_32SC1, CV_32FC1, CV_32FC3, CV_64FC2, CV_8UC4})
        EXPECT_EQ(getCvMatElementSize(type), static_cast<int>(CV_ELEM_SIZE(type))) << type;
    // 21 is CV_32FC3 as a number: depth 5 plus (3 - 1) * 8, so three floats of 4 bytes.
    EXPECT_EQ(getCvMatElementSize(21), 12);
    EXPECT_EQ(getCvMatElementSize(0), 1);
    CvMat** ints = new CvMat*(createIntCvMat(2, 3));
    EXPECT_EQ((*ints)->type, CV_32SC1);
    EXPECT_EQ((*ints)->step, 12);
    releaseCvMat(ints);
}

TEST(CvMat, AssignmentsCopyFieldsAndShareTheBuffer)
{
    unsigned char buffer[8] = {};
    CvMat source{5, 8, buffer, 1, 2};
    CvMat copy;
    copy = source;
    EXPECT_EQ(copy.data, buffer);
    CvMat moved;
    moved = std::move(source);
    EXPECT_EQ(moved.data, buffer);
    // A move leaves the source pointing at the same buffer, so it hands over no sole ownership.
    EXPECT_EQ(source.data, buffer);
    EXPECT_EQ(moved.type, 5);
    EXPECT_EQ(moved.step, 8);
    EXPECT_EQ(moved.rows, 1);
    EXPECT_EQ(moved.cols, 2);
}

TEST(CvMat, UsableChecksSizeAndRoom)
{
    CvMat** floats = createCvMatHolder(4, 6, CV_32FC1);
    EXPECT_TRUE(isCvMatUsable(floats, 4, 6, 4));
    EXPECT_TRUE(isCvMatUsable(floats, 4, 6, 1));
    EXPECT_FALSE(isCvMatUsable(floats, 4, 6, 12));  // not room for three floats a pixel
    // Swapped sides give the same 24 pixels, yet rows and columns must each match.
    EXPECT_FALSE(isCvMatUsable(floats, 6, 4, 4));
    EXPECT_FALSE(isCvMatUsable(nullptr, 4, 6, 4));
    CvMat* none = nullptr;
    EXPECT_FALSE(isCvMatUsable(&none, 4, 6, 4));
    releaseCvMat(floats);
}
