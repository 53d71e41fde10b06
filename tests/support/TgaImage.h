#pragma once
// TGA files made and taken apart here, apart from the engine's readers:
// uncompressed true-colour (24 or 32 bits) and grey (8 bits) images, the
// format's own layout (an 18-byte header, pixels B, G, R, A, rows bottom-up
// unless bit 5 of the descriptor says top-down).
#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace qeltest {

// The file of an 8-bit grey, BGR or BGRA image, its rows bottom-up as most
// writers put them, or top-down.
inline std::string encodeTga(const cv::Mat& image, bool topDown)
{
    const int channels = image.channels();
    std::string bytes(18, '\0');
    bytes[2] = channels == 1 ? 3 : 2;  // uncompressed grey or true colour
    bytes[12] = static_cast<char>(image.cols & 0xFF);
    bytes[13] = static_cast<char>(image.cols >> 8);
    bytes[14] = static_cast<char>(image.rows & 0xFF);
    bytes[15] = static_cast<char>(image.rows >> 8);
    bytes[16] = static_cast<char>(8 * channels);
    bytes[17] = static_cast<char>((topDown ? 0x20 : 0) | (channels == 4 ? 8 : 0));
    for (int i = 0; i < image.rows; ++i) {
        const int row = topDown ? i : image.rows - 1 - i;
        bytes.append(reinterpret_cast<const char*>(image.ptr(row)), image.cols * channels);
    }
    return bytes;
}

// The image of an uncompressed TGA file (no colour map); empty for any other.
inline cv::Mat decodeTga(const std::string& bytes)
{
    if (bytes.size() < 18)
        return {};
    const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const int type = byte(2), bits = byte(16);
    const int cols = byte(12) | byte(13) << 8, rows = byte(14) | byte(15) << 8;
    const int channels = bits / 8;
    if (byte(1) != 0 || (type != 2 && type != 3) || (channels != 1 && channels != 3 && channels != 4))
        return {};
    const std::size_t start = 18 + byte(0);
    const std::size_t rowBytes = static_cast<std::size_t>(cols) * static_cast<std::size_t>(channels);
    if (bytes.size() < start + rowBytes * static_cast<std::size_t>(rows))
        return {};
    const bool topDown = (byte(17) & 0x20) != 0;
    cv::Mat image(rows, cols, CV_8UC(channels));
    for (int i = 0; i < rows; ++i)
        bytes.copy(reinterpret_cast<char*>(image.ptr(topDown ? i : rows - 1 - i)), rowBytes,
                   start + rowBytes * static_cast<std::size_t>(i));
    return image;
}

}  // namespace qeltest
