#include "qel/render/qelStbImage.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "qel/render/adoptImageMemory.h"

// The implementation of Debian's stb_image header, with its functions static
// to this file: only its TGA, GIF and PIC readers, reading from memory.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_ONLY_PIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace QVD {

namespace {

// The file's bytes as stb_image reads them through its callbacks, with a few
// of them read as others (a GIF's screen cut to its picture).
struct Source
{
    const unsigned char* bytes;
    std::size_t size;
    std::size_t at;
    bool pastEnd;
    std::vector<std::pair<std::size_t, unsigned char>> replaced;
};

int readBytes(void* user, char* data, int wanted)
{
    Source& s = *static_cast<Source*>(user);
    const std::size_t left = s.size - s.at;
    if (left == 0) {
        s.pastEnd = true;
        return 0;
    }
    const std::size_t n = std::min(left, static_cast<std::size_t>(std::max(wanted, 0)));
    std::copy(s.bytes + s.at, s.bytes + s.at + n, data);
    for (const auto& [at, byte] : s.replaced)
        if (at >= s.at && at < s.at + n)
            data[at - s.at] = static_cast<char>(byte);
    s.at += n;
    return static_cast<int>(n);
}

void skipBytes(void* user, int count)
{
    Source& s = *static_cast<Source*>(user);
    if (count < 0) {
        s.at -= std::min(s.at, static_cast<std::size_t>(-static_cast<long long>(count)));
    } else if (static_cast<std::size_t>(count) > s.size - s.at) {
        s.at = s.size;
        s.pastEnd = true;
    } else {
        s.at += static_cast<std::size_t>(count);
    }
}

int atEnd(void* user)
{
    const Source& s = *static_cast<Source*>(user);
    return s.at >= s.size;
}

// A GIF's logical screen becomes its first picture's extent, and the picture
// moves to the screen's corner: stb_image allocates three buffers of the
// screen, and what lies outside the picture on the first frame carries no pixels.
void cutScreenToPicture(Source& source, const qelImageHeader& header)
{
    const auto little = [&](std::size_t at, int value) {
        source.replaced.emplace_back(at, static_cast<unsigned char>(value & 0xff));
        source.replaced.emplace_back(at + 1, static_cast<unsigned char>(value >> 8));
    };
    little(6, header.width);
    little(8, header.height);
    little(header.pictureAt + 1, 0);
    little(header.pictureAt + 3, 0);
}

// RGB(A) rows become BGR(A) where they are.
void swapRedAndBlue(cv::Mat& image)
{
    const int channels = image.channels();
    for (int r = 0; r < image.rows; ++r) {
        unsigned char* p = image.ptr(r);
        for (int x = 0; x < image.cols; ++x, p += channels)
            std::swap(p[0], p[2]);
    }
}

}  // namespace

cv::Mat qelStbImage::decode(const unsigned char* bytes, std::size_t size, const qelImageHeader& header,
                            std::string& reason)
{
    Source source{bytes, size, 0, false, {}};
    if (header.format == qelImageHeader::Format::Gif)
        cutScreenToPicture(source, header);
    const stbi_io_callbacks callbacks{readBytes, skipBytes, atEnd};
    int width = 0, height = 0, channels = 0;
    // A TGA keeps its channels; PIC and GIF come as RGBA, which stb_image
    // makes of them anyway (asked for fewer, it converts a PIC it failed to read).
    const int wanted = header.format == qelImageHeader::Format::Tga ? 0 : 4;
    std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_callbacks(&callbacks, &source, &width, &height, &channels, wanted), stbi_image_free);
    if (source.pastEnd) {
        reason = "the file ends before its pixels";
        return {};
    }
    if (!data) {
        // stb_image gives no reason when a GIF ends before its first picture.
        const char* why = stbi_failure_reason();
        reason = why && *why ? std::string("stb_image cannot read it (") + why + ")"
                             : std::string("stb_image found no picture in it");
        return {};
    }
    const int got = wanted ? wanted : channels;
    if (width <= 0 || height <= 0 || got < 1 || got > 4) {
        reason = "stb_image read no pixels";
        return {};
    }
    if (got == 2) {
        const cv::Mat read(height, width, CV_8UC(got), data.get());
        // OpenCV has no grey-with-alpha images.
        cv::Mat planes[2];
        cv::split(read, planes);
        const cv::Mat bgra[] = {planes[0], planes[0], planes[0], planes[1]};
        cv::Mat image;
        cv::merge(bgra, 4, image);
        return image;
    }
    stbi_uc* pixels = data.release();
    cv::Mat image =
        adoptImageMemory(height, width, CV_8UC(got), pixels, [pixels] { stbi_image_free(pixels); });
    if (got >= 3)
        swapRedAndBlue(image);
    return image;
}

}  // namespace QVD
