#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <string>
#include <vector>

#include "qel/render/qelImageFile.h"
#include "support/ImageCompare.h"
#include "support/TestData.h"
#include "support/TgaImage.h"

using QVD::qelImageFile;

namespace {

// Every pixel different, so that a flip, a mirror or swapped channels show.
cv::Mat pattern(int rows, int cols, int channels)
{
    cv::Mat image(rows, cols, CV_8UC(channels));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols * channels; ++c)
            image.ptr(r)[c] = static_cast<uchar>(31 * r + 7 * c + 1);
    return image;
}

cv::Mat decodeBytes(const std::string& bytes, std::string& reason)
{
    return qelImageFile::decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), reason);
}

// A GIF of one pixel whose only palette colour is R 0, G 128, B 255.
const std::string kOnePixelGif("GIF89a\x01\x00\x01\x00\x80\x00\x00"
                               "\x00\x80\xff\xff\xff\xff"
                               "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                               "\x02\x02\x44\x01\x00\x3b",
                               35);

}  // namespace

TEST(qelImageFile, TgaImagesComeAsOpenCVWouldGiveThem)
{
    const std::string dir = qeltest::makeTempDir();
    const struct
    {
        const char* what;
        int channels;
        bool topDown;
    } cases[] = {
        {"24 bits, rows bottom-up", 3, false},
        {"24 bits, rows top-down", 3, true},
        {"32 bits with alpha", 4, false},
        {"8-bit grey", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const cv::Mat image = pattern(5, 7, c.channels);
        const std::string bytes = qeltest::encodeTga(image, c.topDown);
        std::string reason;
        const cv::Mat read = qelImageFile::read(qeltest::writeFile(dir, "image.tga", bytes), reason);
        EXPECT_TRUE(qeltest::sameImage(read, image)) << reason;
        EXPECT_TRUE(qeltest::sameImage(decodeBytes(bytes, reason), image)) << reason;
    }

    // A real file written by others: the duck's texture of Assimp's test models.
    const std::string duck = qeltest::assimpModelsDir() + "/Collada/duckCM.tga";
    ASSERT_TRUE(qeltest::requireFile(duck));
    const cv::Mat expected = qeltest::decodeTga(qeltest::readFile(duck));
    ASSERT_EQ(expected.size(), cv::Size(512, 512));
    std::string reason;
    EXPECT_TRUE(qeltest::sameImage(qelImageFile::read(duck, reason), expected)) << reason;

    // A GIF, which OpenCV does not read either.
    const cv::Mat gif = qelImageFile::read(qeltest::writeFile(dir, "dot.gif", kOnePixelGif), reason);
    ASSERT_EQ(gif.size(), cv::Size(1, 1)) << reason;
    ASSERT_GE(gif.channels(), 3);
    EXPECT_EQ(cv::Vec3b(gif.ptr(0)[0], gif.ptr(0)[1], gif.ptr(0)[2]), cv::Vec3b(255, 128, 0)) << "B, G, R";
}

TEST(qelImageFile, WhatOpenCVReadsComesAsItsImreadGivesIt)
{
    // 16 bits stay 16 bits: stb_image would have made them 8.
    const std::string dir = qeltest::makeTempDir();
    cv::Mat deep(3, 4, CV_16UC3);
    cv::randu(deep, 0, 65535);
    const std::string png = dir + "/deep.png";
    ASSERT_TRUE(cv::imwrite(png, deep));
    std::string reason;
    EXPECT_TRUE(qeltest::sameImage(qelImageFile::read(png, reason), deep)) << reason;
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(".png", deep, bytes));
    EXPECT_TRUE(qeltest::sameImage(qelImageFile::decode(bytes.data(), bytes.size(), reason), deep)) << reason;
}

TEST(qelImageFile, WhatCannotBeReadIsEmptyWithTheReason)
{
    const std::string dir = qeltest::makeTempDir();
    // A header that claims 10000 by 10000 pixels, and one of 20000 by 20000 with 8000 bytes behind it.
    std::string huge = qeltest::encodeTga(cv::Mat(1, 1, CV_8UC3), false).substr(0, 18);
    huge[12] = huge[14] = static_cast<char>(10000 & 0xFF);
    huge[13] = huge[15] = static_cast<char>(10000 >> 8);
    std::string large = huge;
    large[12] = large[14] = static_cast<char>(20000 & 0xFF);
    large[13] = large[15] = static_cast<char>(20000 >> 8);
    large.append(8000, '\0');
    const struct
    {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir + "/missing.tga", "the file does not exist"},
        {"", "the file does not exist"},
        {dir, "it is a folder, not a file"},
        {qeltest::writeFile(dir, "text.tga", "no image in here\n"),
         "neither OpenCV nor stb_image can read it (unknown image type)"},
        {qeltest::writeFile(dir, "empty.png", ""),
         "neither OpenCV nor stb_image can read it (unknown image type)"},
        {qeltest::writeFile(dir, "huge.tga", huge),
         "it claims 10000 by 10000 pixels, more than its 18 bytes can hold"},
        {qeltest::writeFile(dir, "large.tga", large),
         "it claims 20000 by 20000 pixels, more than a texture can take"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_TRUE(qelImageFile::read(c.path, reason).empty()) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
    }
    std::string reason;
    EXPECT_TRUE(qelImageFile::decode(nullptr, 0, reason).empty());
    EXPECT_EQ(reason, "it holds no bytes");
    EXPECT_TRUE(decodeBytes(huge, reason).empty());
    EXPECT_EQ(reason, "it claims 10000 by 10000 pixels, more than its 18 bytes can hold");
}

TEST(qelImageFile, StbExtensionsInAnyLetterCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"duckCM.tga", true}, {"/a/b.TGA", true}, {"x.psd", true}, {"x.Gif", true},      {"x.hdr", true},
        {"x.pic", true},      {"x.png", false},   {"tga", false},  {"x.tga.png", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(qelImageFile::hasStbExtension(path), expected) << path;
}
