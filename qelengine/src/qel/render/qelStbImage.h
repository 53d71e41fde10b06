#pragma once
// stb_image, compiled into this library for the formats OpenCV has no reader
// for (TGA, GIF and Softimage PIC) and nothing else, so that its other
// readers never see a byte, and read through callbacks that know when it asks
// for bytes past the end of the file: stb_image then goes on with zeros, and
// keeps for rows it could not fill whatever the allocator gave it.
#include <cstddef>
#include <string>

#include <opencv2/core.hpp>

#include "qel/render/qelImageHeader.h"

namespace QVD {

class qelStbImage
{
public:
    // The image of a file whose header has been read and accepted, as
    // cv::imread gives images: grey, BGR or BGRA (grey with alpha as BGRA).
    // A GIF gives its first picture at the picture's own size. Empty, with why
    // in `reason`, when stb_image refuses it or reads past its end.
    static cv::Mat decode(const unsigned char* bytes, std::size_t size, const qelImageHeader& header,
                          std::string& reason);
};

}  // namespace QVD
