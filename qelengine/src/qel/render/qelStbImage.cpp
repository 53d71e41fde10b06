#include "qel/render/qelStbImage.h"

#include <algorithm>
#include <memory>

#include <opencv2/imgproc.hpp>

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

// The file's bytes as stb_image reads them through its callbacks.
struct Source
{
    const unsigned char* bytes;
    std::size_t size;
    std::size_t at;
    bool pastEnd;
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

}  // namespace

cv::Mat qelStbImage::decode(const unsigned char* bytes, std::size_t size, qelImageHeader::Format format,
                            std::string& reason)
{
    Source source{bytes, size, 0, false};
    const stbi_io_callbacks callbacks{readBytes, skipBytes, atEnd};
    int width = 0, height = 0, channels = 0;
    // A TGA keeps its channels; PIC and GIF come as RGBA, which stb_image
    // makes of them anyway (asked for fewer, it converts a PIC it failed to read).
    const int wanted = format == qelImageHeader::Format::Tga ? 0 : 4;
    const std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_callbacks(&callbacks, &source, &width, &height, &channels, wanted), stbi_image_free);
    if (source.pastEnd) {
        reason = "the file ends before its pixels";
        return {};
    }
    if (!data) {
        reason = std::string("stb_image cannot read it (") + stbi_failure_reason() + ")";
        return {};
    }
    const int got = wanted ? wanted : channels;
    if (width <= 0 || height <= 0 || got < 1 || got > 4) {
        reason = "stb_image read no pixels";
        return {};
    }
    const cv::Mat rgb(height, width, CV_8UC(got), data.get());
    cv::Mat image;
    switch (got) {
    case 1:
        image = rgb.clone();
        break;
    case 2:
        // OpenCV has no grey-with-alpha images.
        {
            cv::Mat planes[2];
            cv::split(rgb, planes);
            const cv::Mat bgra[] = {planes[0], planes[0], planes[0], planes[1]};
            cv::merge(bgra, 4, image);
        }
        break;
    case 3:
        cv::cvtColor(rgb, image, cv::COLOR_RGB2BGR);
        break;
    default:
        cv::cvtColor(rgb, image, cv::COLOR_RGBA2BGRA);
        break;
    }
    return image;
}

}  // namespace QVD
