#pragma once
// The reading of an image file in the image helper (OrlixScannerImageHelper,
// serving with qelIsolatedService): the header is read first
// (qelImageHeader) and a file it refuses reaches no decoder; TGA, GIF and
// Softimage PIC are decoded by stb_image, PSD by our own reader, and what
// OpenCV reads (PNG, JPEG, BMP, PNM, PFM, TIFF, WebP, JPEG 2000, Sun raster,
// Radiance HDR, DICOM) by OpenCV, each under an address-space limit fitted to
// what that decoder needs for the picture the header claims. The picture
// goes back to the program (qelImageFile) in one memory file that the program
// maps and keeps as the image.
#include <cstddef>
#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "qel/render/qelImageHeader.h"
#include "qel/util/qelIsolatedService.h"

namespace QVD {

class qelImageDecoder
{
public:
    // Answers a request whose bytes are an image file: the picture with the
    // header's note, or a throw whose text is why the file is refused.
    static void serve(const qelIsolatedService::Request& request, qelIsolatedService::Reply& reply);

    // The picture of an image file whose header has been read and accepted,
    // as cv::imread(path, IMREAD_UNCHANGED) gives it: grey, BGR or BGRA, of 8
    // or more bits a channel. OpenCV's formats need the bytes as the open
    // file `file` as well (-1 when there is none: they are then refused).
    // Empty, with why in `reason`, when the decoder refuses the file.
    static cv::Mat decode(const unsigned char* bytes, std::size_t size, int file,
                          const qelImageHeader& header, std::string& reason);

    // The address space the decoder of this image may take besides the
    // file's bytes: its picture and the decoder's own buffers, as measured for
    // each decoder, and room for the threads and allocator arenas of the
    // process.
    static std::uint64_t getMemoryNeed(const qelImageHeader& header);

    // The start of an answer: the picture's shape, its note (right after
    // this), and where its pixels start in the answer, on a page of their own.
    struct Answer
    {
        std::int32_t rows = 0;
        std::int32_t columns = 0;
        std::int32_t type = 0;
        std::uint32_t noteBytes = 0;
        std::uint64_t pixelsAt = 0;
    };
    // Where the pixels of an answer start: its first page holds the rest.
    static constexpr std::uint64_t kPixelsAt = 4096;
};

}  // namespace QVD
