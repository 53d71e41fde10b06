#include "qel/render/qelImageDecoder.h"

#include <cstring>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>

#include "qel/render/qelPsdImage.h"
#include "qel/render/qelStbImage.h"

namespace QVD {

namespace {

// Room for what the helper maps besides the picture: its threads' stacks,
// the allocator's arenas, the codecs' tables.
constexpr std::uint64_t kBaseMemory = std::uint64_t(256) << 20;

// The address space each decoder took beyond the file's bytes, as a multiple
// of its picture's bytes, measured on pictures of 1024 to 8192 pixels a side
// (in brackets), with room above it.
double decoderNeed(qelImageHeader::Format format)
{
    using Format = qelImageHeader::Format;
    switch (format) {
    case Format::Png:        // 1.0: the picture, row by row
    case Format::Bmp:        // 1.0
    case Format::Pnm:        // 1.0
    case Format::SunRaster:  // 1.0
        return 1.5;
    case Format::Jpeg:  // 1.0 baseline; progressive 2.0 at 4:2:0, 3.0 at 4:4:4 (its coefficients), 3.7 CMYK
        return 4.0;
    case Format::Tiff:  // 2.0 uncompressed, 1.6 LZW, 1.4 at 16 bits: the picture and a strip buffer
        return 2.5;
    case Format::WebP:  // 2.65
        return 3.5;
    case Format::Jpeg2000:  // 5.4 to 5.9 at 8 bits, 3.3 to 3.5 at 16: OpenJPEG's 32-bit samples
        return 7.0;
    case Format::Pfm:  // 4.9: the file's floats and their conversion
        return 6.0;
    case Format::Hdr:  // 2.0
        return 3.0;
    case Format::Dicom:  // 2.0: GDCM's buffer and the picture
        return 4.0;
    case Format::Gif:  // 2.25: stb_image's picture, background and history
    case Format::Tga:  // 2.0: the picture and its conversion
    case Format::Pic:  // 1.0
    case Format::Psd:  // 2.0: the channels' planes and the merged picture
        return 3.0;
    case Format::Unknown:
        break;
    }
    return 4.0;
}

}  // namespace

std::uint64_t qelImageDecoder::getMemoryNeed(const qelImageHeader& header)
{
    const double picture = static_cast<double>(header.pixels()) * std::max(header.bytesPerPixel, 1);
    return kBaseMemory + static_cast<std::uint64_t>(decoderNeed(header.format) * picture);
}

cv::Mat qelImageDecoder::decode(const unsigned char* bytes, std::size_t size, int file,
                                const qelImageHeader& header, std::string& reason)
{
    if (header.format == qelImageHeader::Format::Psd)
        return qelPsdImage::decode(bytes, size, reason);
    if (!header.isReadByOpenCV())
        return qelStbImage::decode(bytes, size, header, reason);
    if (file < 0) {
        reason = "OpenCV reads the " + std::string(header.formatName()) + " data only from a file";
        return {};
    }
    // OpenCV reads the file itself, by a name of the descriptor: its decoders
    // that read only from files (Radiance HDR, DICOM) then need no copy of it.
    const cv::Mat image = cv::imread("/proc/self/fd/" + std::to_string(file), cv::IMREAD_UNCHANGED);
    if (image.empty() || image.dims != 2) {
        reason =
            std::string("OpenCV cannot decode the ") + header.formatName() + " data: the file is damaged";
        return {};
    }
    if (image.total() > header.pixels()) {
        reason = header.decoderName() + " gave back " + std::to_string(image.cols) + " by " +
                 std::to_string(image.rows) + " pixels, more than the header claims";
        return {};
    }
    return image;
}

void qelImageDecoder::serve(const qelIsolatedService::Request& request, qelIsolatedService::Reply& reply)
{
    const std::string_view file = request.bytes();
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const qelImageHeader header = qelImageHeader::inspect(bytes, file.size());
    if (!header.isAccepted())
        throw std::runtime_error(header.reason);
    qelIsolatedService::allowAddressSpace(getMemoryNeed(header));
    std::string reason;
    const cv::Mat image = decode(bytes, file.size(), request.descriptor(), header, reason);
    if (image.empty())
        throw std::runtime_error(reason);

    Answer answer;
    answer.rows = image.rows;
    answer.columns = image.cols;
    answer.type = image.type();
    answer.noteBytes = static_cast<std::uint32_t>(header.note.size());
    reply.write(&answer, sizeof answer);
    reply.write(header.note);
    const char padding[64] = {};
    reply.write(padding, answer.pixelsAt() - sizeof answer - header.note.size());
    const std::size_t rowBytes = image.cols * image.elemSize();
    if (image.isContinuous())
        reply.write(image.data, rowBytes * static_cast<std::size_t>(image.rows));
    else
        for (int r = 0; r < image.rows; ++r)
            reply.write(image.ptr(r), rowBytes);
}

}  // namespace QVD
