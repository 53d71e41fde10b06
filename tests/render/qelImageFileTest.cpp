#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "qel/render/qelImageFile.h"
#include "qel/render/qelImageHeader.h"
#include "qel/render/qelStbImage.h"
#include "qel/util/qelFileReport.h"
#include "support/ImageCompare.h"
#include "support/LargestAllocation.h"
#include "support/Processes.h"
#include "support/TestData.h"
#include "support/TgaImage.h"

using QVD::qelFileReport;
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
         "it is no image of a format this program reads"},
        {qeltest::writeFile(dir, "empty.png", ""), "it holds no bytes"},
        {qeltest::writeFile(dir, "huge.tga", huge), "the file ends before its pixels"},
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
    EXPECT_EQ(reason, "the file ends before its pixels");
}

TEST(qelImageFile, ExtraExtensionsInAnyLetterCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"duckCM.tga", true}, {"/a/b.TGA", true}, {"x.psd", true}, {"x.Gif", true},      {"x.hdr", true},
        {"x.pic", true},      {"x.png", false},   {"tga", false},  {"x.tga.png", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(qelImageFile::hasExtraExtension(path), expected) << path;
}

namespace {

std::string hostile(const std::string& name)
{
    return qeltest::repoTestDataDir() + "/images-hostile/" + name;
}

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// The helper process that decodes images for this one, started by a read of
// a small picture if none runs.
pid_t imageHelper()
{
    std::vector<pid_t> helpers = qeltest::childProcesses(::getpid(), "OrlixScannerImageHelper");
    if (helpers.empty()) {
        std::string reason;
        EXPECT_FALSE(qelImageFile::decode(reinterpret_cast<const unsigned char*>(kOnePixelGif.data()),
                                          kOnePixelGif.size(), reason)
                         .empty())
            << reason;
        helpers = qeltest::childProcesses(::getpid(), "OrlixScannerImageHelper");
    }
    EXPECT_EQ(helpers.size(), 1u);
    return helpers.empty() ? 0 : helpers.front();
}

}  // namespace

// Files of every kind that once crashed, aborted or hung the program, filled
// a texture with heap contents, took gigabytes or minutes for a few
// kilobytes: each is refused with its reason, read from a path and from
// memory, while neither this process nor the helper that decodes takes more
// than a few megabytes. Those the header tells are refused by the header
// alone, before any decoder allocates a byte.
TEST(qelImageFile, HostileFilesAreRefusedWithTheirReasonAndStaySmall)
{
    ASSERT_TRUE(qeltest::LargestAllocation::available()) << "the allocation check needs the sanitizer build";
    const std::string kShort = "the file ends before its pixels";
    const std::string kAborted = "OpenCV's DICOM decoder crashed on it (Aborted)";
    const auto holds = [](const char* claim, int bytes) {
        return std::string("it claims ") + claim + " pixels, more than its " + std::to_string(bytes) +
               " bytes of pixel data can hold";
    };
    const struct
    {
        const char* file;
        std::string reason;
        bool byHeader;
    } cases[] = {
        {"zero.ppm", "it claims 0 by 0 pixels", true},
        {"two-bytes.ppm", kShort, true},
        {"zero.gif", "it claims 0 by 0 pixels", true},
        {"zero.psd", "it claims 0 by 0 pixels", true},
        {"zero.hdr", "it claims 0 by 0 pixels", true},
        {"zero-height.bmp", "it claims 5 by 0 pixels", true},
        {"zero.pic", "it claims 0 by 0 pixels", true},
        {"short.pic", kShort, true},
        {"short-rle.hdr", kShort, true},
        {"short.tga", kShort, true},
        {"tiny-claim.tga", kShort, true},
        {"half.tga", kShort, true},
        {"short-rle.tga", kShort, false},
        {"short.psd", kShort, true},
        {"short.gif", kShort, true},
        {"chunk-past-end.png", kShort, true},
        {"short-pixels.dcm", kShort, true},
        {"huge-rle.tga", holds("16384 by 16384", 4076), true},
        {"huge.psd", kShort, true},
        {"huge.pic", holds("16384 by 16384", 3990), true},
        {"tiny-claim.gif", holds("16384 by 16384", 2), true},
        {"comment-64k.gif", holds("12000 by 12000", 4), true},
        {"padded.webp", holds("8192 by 4096", 1300), true},
        {"comment.jp2", holds("8192 by 4000", 100), true},
        {"shared-strips.tif", holds("16384 by 16384", 8192), true},
        {"no-channel.pic", "the PIC file's channel packets are not read", true},
        {"graphic-control.gif", "its GIF graphic control block is 5 bytes long, where it has 4", true},
        {"two-widths.tif", "its TIFF directory gives the image width twice", true},
        {"many-scans.jpg", "its JPEG data has 1000 scans, where encoders write a dozen; 100 at most are read",
         true},
        {"huge-claim.jpg", "it claims 32760 by 32760 pixels, more than a texture can take", true},
        {"dense-claim.jpg", holds("12000 by 12000", 700), true},
        {"narrow-row.psd", "a PSD row does not unpack to its width", false},
        {"bad-huffman.jpg", "OpenCV cannot decode the JPEG data: the file is damaged", false},
        {"palette-without-palette.dcm", kAborted, false},
        {"five-samples.dcm", kAborted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = hostile(c.file);
        ASSERT_TRUE(qeltest::requireFile(path));
        const std::string bytes = qeltest::readFile(path);
        std::string reason;
        {
            const qeltest::PeakMemory helper(imageHelper());
            ASSERT_TRUE(helper.isWatching());
            const qeltest::LargestAllocation watch;
            EXPECT_TRUE(qelImageFile::read(path, reason).empty());
            EXPECT_LT(watch.bytes(), 16 * kMiB);
            EXPECT_LT(helper.growth(), 16 * kMiB);
        }
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(decodeBytes(bytes, reason).empty());
        EXPECT_EQ(reason, c.reason);
        if (c.byHeader) {
            const qeltest::LargestAllocation watch;
            const QVD::qelImageHeader header = QVD::qelImageHeader::inspect(
                reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            EXPECT_EQ(header.reason, c.reason);
            EXPECT_LT(watch.bytes(), kMiB);
        }
    }
}

// A file is judged by the bytes that carry its pixels: zeros after them
// change nothing, and a screen larger than a GIF's picture costs nothing.
TEST(qelImageFile, BytesThatCarryNoPixelsChangeNothing)
{
    for (const char* file : {"padded.webp", "comment.jp2", "tiny-claim.gif", "shared-strips.tif"}) {
        SCOPED_TRACE(file);
        std::string bytes = qeltest::readFile(hostile(file));
        std::string reason, padded;
        EXPECT_TRUE(decodeBytes(bytes, reason).empty());
        bytes.append(64 * 1024, '\0');
        EXPECT_TRUE(decodeBytes(bytes, padded).empty());
        EXPECT_EQ(padded, reason);
    }
    cv::Mat colour(48, 64, CV_8UC3);
    cv::randu(colour, 0, 256);
    for (const char* extension : {".png", ".jpg", ".tif", ".webp", ".jp2", ".bmp"}) {
        SCOPED_TRACE(extension);
        std::vector<uchar> encoded;
        ASSERT_TRUE(cv::imencode(extension, colour, encoded));
        std::string reason;
        const cv::Mat whole = qelImageFile::decode(encoded.data(), encoded.size(), reason);
        ASSERT_EQ(whole.size(), colour.size()) << reason;
        encoded.resize(encoded.size() * 4, 0);
        EXPECT_TRUE(qeltest::sameImage(qelImageFile::decode(encoded.data(), encoded.size(), reason), whole))
            << reason;
    }

    // A 1 by 1 picture on a screen of 3336 by 3336, behind 3 KiB of comment,
    // is its picture.
    std::string reason;
    const qeltest::PeakMemory helper(imageHelper());
    const cv::Mat dot = qelImageFile::read(hostile("screen.gif"), reason);
    ASSERT_EQ(dot.size(), cv::Size(1, 1)) << reason;
    EXPECT_EQ(dot.at<cv::Vec4b>(0, 0), cv::Vec4b(128, 128, 128, 255));
    EXPECT_LT(helper.growth(), 16 * kMiB);
}

// The picture is decoded in the helper and kept where the helper wrote it:
// reading it costs this process the picture and no copy, and the helper
// shares none of this process's memory.
TEST(qelImageFile, APictureCostsThisProcessThePictureAndNothingMore)
{
    // Memory this process holds before the helper starts, which a helper
    // forked from it would share page by page.
    std::vector<char> held(256 * kMiB, 1);
    const std::string dir = qeltest::makeTempDir();
    const cv::Mat flat(8192, 8192, CV_8UC3, cv::Scalar(10, 20, 30));
    const std::string path = dir + "/flat.png";
    ASSERT_TRUE(cv::imwrite(path, flat, {cv::IMWRITE_PNG_COMPRESSION, 1}));
    const std::uint64_t pictureBytes = flat.total() * flat.elemSize();

    const qeltest::PeakMemory self(::getpid());
    ASSERT_TRUE(self.isWatching());
    std::string reason;
    const cv::Mat read = qelImageFile::read(path, reason);
    ASSERT_EQ(read.size(), flat.size()) << reason;
    EXPECT_EQ(cv::sum(read), cv::sum(flat)) << "every pixel as written, and every page of it touched";
    EXPECT_LT(self.growth(), pictureBytes + 64 * kMiB);

    const pid_t helper = imageHelper();
    const std::uint64_t anonymous = qeltest::statusBytes(::getpid(), "Anonymous", "smaps_rollup");
    const std::uint64_t own = qeltest::statusBytes(::getpid(), "Pss_Anon", "smaps_rollup");
    EXPECT_GT(anonymous, held.size());
    EXPECT_LT(anonymous, own + 32 * kMiB) << "anonymous memory shared with another process";
    EXPECT_LT(qeltest::statusBytes(helper, "VmRSS"), held.size() / 2);
}

// A sound file of each format OpenCV writes reads back as written, and every
// cut of it is refused with a reason: nothing of a damaged file is shown as
// if it were the picture.
TEST(qelImageFile, EveryFormatReadsWholeAndIsRefusedCutShort)
{
    cv::Mat grey(64, 96, CV_8UC1), colour(64, 96, CV_8UC3), deep(64, 96, CV_16UC1), light(64, 96, CV_32FC3);
    cv::randu(grey, 0, 256);
    cv::randu(colour, 0, 256);
    cv::randu(deep, 0, 65536);
    cv::randu(light, 0.0f, 4.0f);
    const struct
    {
        const char* extension;
        cv::Mat image;
        bool exact;
        std::vector<int> options;
    } cases[] = {
        {".png", colour, true, {}},
        {".png", deep, true, {}},
        {".bmp", colour, true, {}},
        {".pgm", grey, true, {}},
        {".ppm", colour, true, {}},
        {".pbm", grey, false, {}},
        {".tif", colour, true, {}},
        {".tif", deep, true, {}},
        {".ras", colour, true, {}},
        {".pfm", light, true, {}},
        {".jpg", colour, false, {}},
        {".jpg", colour, false, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
        {".jpg", grey, false, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
        {".webp", colour, false, {}},
        {".jp2", colour, false, {}},
        {".hdr", light, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " of type " + std::to_string(c.image.type()));
        std::vector<uchar> encoded;
        ASSERT_TRUE(cv::imencode(c.extension, c.image, encoded, c.options));
        std::string reason;
        const cv::Mat whole = qelImageFile::decode(encoded.data(), encoded.size(), reason);
        ASSERT_EQ(whole.size(), c.image.size()) << reason;
        if (c.exact) {
            EXPECT_TRUE(qeltest::sameImage(whole, c.image));
        }
        for (const double part : {0.1, 0.5, 0.9}) {
            const std::size_t size = static_cast<std::size_t>(part * static_cast<double>(encoded.size()));
            std::string why;
            EXPECT_TRUE(qelImageFile::decode(encoded.data(), size, why).empty()) << part;
            EXPECT_FALSE(why.empty()) << part;
        }
    }
}

TEST(qelImageFile, TgaGifPsdAndPicOfEveryCodingRead)
{
    // Run-length and colour-mapped TGA: a picture of 300 pixels in runs and raw packets.
    const cv::Vec3b palette[] = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
    cv::Mat expected(3, 100, CV_8UC3);
    std::string runs =
        std::string("\0\0\x0a", 3) + std::string(9, '\0') + std::string("\x64\0\x03\0\x18\x20", 6);
    std::string mapped = std::string("\0\x01\x01\0\0\x03\0\x18", 8) + std::string(4, '\0') +
                         std::string("\x64\0\x03\0\x08\x20", 6);
    for (const cv::Vec3b& p : palette)
        mapped.append(reinterpret_cast<const char*>(&p[0]), 3);
    for (int r = 0; r < 3; ++r) {
        // 60 pixels of one colour as a run, then 40 of changing colours as raw packets.
        const cv::Vec3b run = palette[r];
        runs += static_cast<char>(0x80 | 59);
        runs.append(reinterpret_cast<const char*>(&run[0]), 3);
        runs += static_cast<char>(39);
        for (int x = 0; x < 100; ++x) {
            const cv::Vec3b p = x < 60 ? run : palette[(x + r) % 3];
            expected.at<cv::Vec3b>(r, x) = p;
            if (x >= 60)
                runs.append(reinterpret_cast<const char*>(&p[0]), 3);
            mapped += static_cast<char>(x < 60 ? r : (x + r) % 3);
        }
    }
    std::string reason;
    EXPECT_TRUE(qeltest::sameImage(decodeBytes(runs, reason), expected)) << reason;
    EXPECT_TRUE(qeltest::sameImage(decodeBytes(mapped, reason), expected)) << reason;

    // A GIF whose codes end after 40 of its 64 pixels: those are read, the
    // others are blank, and the report says so.
    const std::string gif = hostile("few-codes.gif");
    ASSERT_TRUE(qeltest::requireFile(gif));
    qelFileReport report;
    const cv::Mat few = qelImageFile::read(gif, reason);
    ASSERT_EQ(few.size(), cv::Size(8, 8)) << reason;
    ASSERT_EQ(few.type(), CV_8UC4);
    for (int i = 0; i < 64; ++i) {
        const cv::Vec4b p = few.at<cv::Vec4b>(i / 8, i % 8);
        EXPECT_EQ(p, i < 40 ? cv::Vec4b(200, 200, 200, 255) : cv::Vec4b(0, 0, 0, 0)) << i;
    }
    ASSERT_EQ(report.getNotes().size(), 1u);
    EXPECT_EQ(report.getNotes()[0],
              "the image '" + gif + "' holds 40 of its 64 pixels; the others are left blank");

    // A Softimage PIC of 2 by 2 in RGBA, its first row a run, its second raw.
    std::string pic("\x53\x80\xf6\x34", 4);
    pic += std::string(84, '\0') + "PICT" + std::string("\0\x02\0\x02", 4) + std::string(8, '\0');
    pic += std::string("\0\x08\x02\xf0", 4) + std::string("\x81\x10\x20\x30\x40", 5);
    pic += std::string("\x01\x01\x02\x03\x04\x05\x06\x07\x08", 9);
    const cv::Mat picRead = decodeBytes(pic, reason);
    const cv::Mat picExpected =
        (cv::Mat_<cv::Vec4b>(2, 2) << cv::Vec4b(0x30, 0x20, 0x10, 0x40), cv::Vec4b(0x30, 0x20, 0x10, 0x40),
         cv::Vec4b(3, 2, 1, 4), cv::Vec4b(7, 6, 5, 8));
    EXPECT_TRUE(qeltest::sameImage(picRead, picExpected)) << reason;

    // A PSD with alpha, merged onto white as Photoshop does; colours below
    // the white come out black, not wrapped around.
    const std::string psd = hostile("dark-under-alpha.psd");
    ASSERT_TRUE(qeltest::requireFile(psd));
    const cv::Mat matte = qelImageFile::read(psd, reason);
    ASSERT_EQ(matte.type(), CV_8UC4) << reason;
    // R, G, B, A planes (0 10 20 30), (0 0 0 0), (5 5 5 5), (128 64 1 254).
    const cv::Vec4b bgra[] = {{0, 0, 0, 128}, {0, 0, 0, 64}, {0, 0, 0, 1}, {4, 0, 29, 254}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(matte.at<cv::Vec4b>(i / 2, i % 2), bgra[i]) << i;

    // PSD in PackBits, grey, 16 bits: 3 by 2, rows (1000, 2000, 3000) and
    // (65535, 0, 256) as a literal packet and as two runs and a literal.
    std::string grey("8BPS\0\x01\0\0\0\0\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\x10\0\x01", 26);
    grey += std::string(12, '\0') + std::string("\0\x01\0\x07\0\x07", 6);
    grey += std::string("\x05\x03\xe8\x07\xd0\x0b\xb8", 7) + std::string("\xff\xff\xff\0\x01\x01\0", 7);
    const cv::Mat greyRead = decodeBytes(grey, reason);
    const cv::Mat greyExpected = (cv::Mat_<uchar>(2, 3) << 0x03, 0x07, 0x0b, 0xff, 0x00, 0x01);
    EXPECT_TRUE(qeltest::sameImage(greyRead, greyExpected)) << reason;
    // A row whose packets give more than its width is refused.
    std::string overlong = grey;
    overlong[overlong.size() - 3] = '\x02';
    EXPECT_TRUE(decodeBytes(overlong, reason).empty());
    EXPECT_EQ(reason, "a PSD row does not unpack to its width");
}

// An 8192 by 8192 JPEG 2000 picture, for which OpenJPEG needs five to six
// times the picture's bytes, gets them.
TEST(qelImageFile, ADecoderGetsTheMemoryItNeeds)
{
    // Steps of 32 pixels, made large from a small picture.
    cv::Mat steps(256, 256, CV_8UC3);
    for (int r = 0; r < steps.rows; ++r)
        for (int c = 0; c < steps.cols; ++c)
            steps.at<cv::Vec3b>(r, c) =
                cv::Vec3b(static_cast<uchar>(r), static_cast<uchar>(c), static_cast<uchar>((r + c) / 2));
    cv::Mat ramp;
    cv::resize(steps, ramp, cv::Size(8192, 8192), 0, 0, cv::INTER_NEAREST);
    const std::string path = qeltest::makeTempDir() + "/ramp.jp2";
    ASSERT_TRUE(cv::imwrite(path, ramp, {cv::IMWRITE_JPEG2000_COMPRESSION_X1000, 10}));
    ramp.release();
    const qeltest::PeakMemory helper(imageHelper());
    std::string reason;
    const cv::Mat read = qelImageFile::read(path, reason);
    ASSERT_EQ(read.size(), cv::Size(8192, 8192)) << reason;
    EXPECT_EQ(read.at<cv::Vec3b>(4095, 1000), cv::Vec3b(127, 31, 79));
    EXPECT_EQ(read.at<cv::Vec3b>(8191, 8191), cv::Vec3b(255, 255, 255));
    EXPECT_GT(helper.growth(), 4 * read.total() * read.elemSize()) << "the decoder's own buffers";
}

// stb_image gives no reason when a GIF ends before its first picture, as
// after blocks it reads otherwise than the header checks: the refusal says so.
TEST(qelImageFile, AnEmptyFailureOfStbImageIsGivenAReason)
{
    const std::string noPicture("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x3b", 20);
    QVD::qelImageHeader header;
    header.format = QVD::qelImageHeader::Format::Gif;
    header.width = header.height = 1;
    header.pictureAt = noPicture.size() - 1;
    // A failure before it, of another reason.
    std::string reason;
    const std::string noImage(40, 'x');
    QVD::qelImageHeader tga;
    tga.format = QVD::qelImageHeader::Format::Tga;
    EXPECT_TRUE(QVD::qelStbImage::decode(reinterpret_cast<const unsigned char*>(noImage.data()),
                                         noImage.size(), tga, reason)
                    .empty());
    EXPECT_EQ(reason, "stb_image cannot read it (unknown image type)");
    EXPECT_TRUE(QVD::qelStbImage::decode(reinterpret_cast<const unsigned char*>(noPicture.data()),
                                         noPicture.size(), header, reason)
                    .empty());
    EXPECT_EQ(reason, "stb_image found no picture in it");
}

TEST(qelImageFile, DicomPicturesReadInTheDecodersProcess)
{
    std::string reason;
    const cv::Mat grey = qelImageFile::read(hostile("grey.dcm"), reason);
    ASSERT_EQ(grey.size(), cv::Size(4, 4)) << reason;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(grey.at<uchar>(i / 4, i % 4), i);
    // A real MR slice of pydicom's test files.
    const std::string slice = qeltest::setupTestDataDir() + "/pydicom/MR1/15820";
    ASSERT_TRUE(qeltest::requireFile(slice));
    const cv::Mat mr = qelImageFile::read(slice, reason);
    EXPECT_EQ(mr.size(), cv::Size(16, 16)) << reason;
    EXPECT_EQ(mr.depth(), CV_16S);
}

// Every picture of Assimp's test models (67 files of PNG, JPEG, BMP and TGA
// of many sizes) reads, as cv::imread gives it where OpenCV reads
// it: the header checks refuse no real texture.
TEST(qelImageFile, EveryPictureOfAssimpsTestModelsReads)
{
    const std::vector<std::string> extensions{".png", ".jpg",  ".jpeg", ".bmp", ".tga", ".gif",
                                              ".tif", ".tiff", ".psd",  ".hdr", ".pic"};
    int files = 0;
    const std::string folder = qeltest::assimpModelsDir();
    ASSERT_TRUE(qeltest::requireFile(folder));
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (!entry.is_regular_file() ||
                std::find(extensions.begin(), extensions.end(), ext) == extensions.end())
                continue;
            ++files;
            const std::string path = entry.path().string();
            std::string reason;
            const cv::Mat image = qelImageFile::read(path, reason);
            EXPECT_FALSE(image.empty()) << path << ": " << reason;
            const cv::Mat opencv = cv::imread(path, cv::IMREAD_UNCHANGED);
            if (!opencv.empty()) {
                EXPECT_TRUE(qeltest::sameImage(image, opencv)) << path;
            }
        }
    }
    EXPECT_EQ(files, 67);
}
