#include "qel/render/qelImageFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stb_image.h>

#include "qel/util/qelStringUtil.h"

namespace QVD {

namespace {

// stb_image allocates the whole image before it reads the pixels, and reads a
// file cut short as black: a header may claim no more pixels than its bytes
// can hold in the tightest of the run-length codes these formats use (PIC's,
// near 16 000 pixels a byte), and no more than a texture can sensibly take.
constexpr std::uint64_t kMaxPixelsPerByte = 65536;
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " by " + std::to_string(height) + " pixels";
}

cv::Mat decodeWithStb(const unsigned char* bytes, std::size_t size, std::string& reason)
{
    if (size > static_cast<std::size_t>(INT_MAX)) {
        reason = "the file is too large to read as an image (" + std::to_string(size) + " bytes)";
        return {};
    }
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
        reason = std::string("neither OpenCV nor stb_image can read it (") + stbi_failure_reason() + ")";
        return {};
    }
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (pixels > kMaxPixels) {
        reason = "it claims " + sizeText(width, height) + ", more than a texture can take";
        return {};
    }
    if (pixels > kMaxPixelsPerByte * size) {
        reason = "it claims " + sizeText(width, height) + ", more than its " + std::to_string(size) +
                 " bytes can hold";
        return {};
    }
    // OpenCV has no grey-with-alpha images: those come as BGRA.
    const int wanted = channels == 2 ? 4 : channels;
    const std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_memory(bytes, length, &width, &height, &channels, wanted), stbi_image_free);
    if (!data) {
        reason = std::string("stb_image cannot read it (") + stbi_failure_reason() + ")";
        return {};
    }
    const cv::Mat rgb(height, width, CV_8UC(wanted), data.get());
    cv::Mat image;
    if (wanted == 3)
        cv::cvtColor(rgb, image, cv::COLOR_RGB2BGR);
    else if (wanted == 4)
        cv::cvtColor(rgb, image, cv::COLOR_RGBA2BGRA);
    else
        image = rgb.clone();
    return image;
}

}  // namespace

cv::Mat qelImageFile::read(const std::string& path, std::string& reason)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        reason = "the file does not exist";
        return {};
    }
    if (std::filesystem::is_directory(status)) {
        reason = "it is a folder, not a file";
        return {};
    }
    // OpenCV throws for some damaged files; stb_image has its say on them below.
    try {
        cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
        if (!image.empty())
            return image;
    } catch (const cv::Exception&) {
    }
    std::ifstream in(path, std::ios::binary);
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!in || error) {
        reason = std::string("the file cannot be opened: ") + std::strerror(errno);
        return {};
    }
    if (size > static_cast<std::uintmax_t>(INT_MAX)) {
        reason = "the file is too large to read as an image (" + std::to_string(size) + " bytes)";
        return {};
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        reason = "the file cannot be read to its end";
        return {};
    }
    return decodeWithStb(bytes.data(), bytes.size(), reason);
}

cv::Mat qelImageFile::decode(const unsigned char* bytes, std::size_t size, std::string& reason)
{
    if (!bytes || size == 0) {
        reason = "it holds no bytes";
        return {};
    }
    try {
        const cv::Mat encoded(1, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), CV_8UC1,
                              const_cast<unsigned char*>(bytes));
        cv::Mat image = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
        if (!image.empty())
            return image;
    } catch (const cv::Exception&) {
    }
    return decodeWithStb(bytes, size, reason);
}

const std::vector<std::string>& qelImageFile::getStbExtensions()
{
    static const std::vector<std::string> extensions{"tga", "psd", "gif", "hdr", "pic"};
    return extensions;
}

bool qelImageFile::hasStbExtension(const std::string& path)
{
    const std::string ext = qelStringUtil::convertToLower(qelStringUtil::extractFileExt(path));
    const std::vector<std::string>& known = getStbExtensions();
    return std::find(known.begin(), known.end(), ext) != known.end();
}

}  // namespace QVD
