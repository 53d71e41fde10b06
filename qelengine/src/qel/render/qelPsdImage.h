#pragma once
// The merged picture of a Photoshop (PSD) file: RGB or grey, 8 or 16 bits a
// channel, raw or PackBits. Read here rather than by stb_image, whose PSD
// reader takes out the white matte of a picture with alpha by a division
// that overflows a byte for colours below the matte.
#include <cstddef>
#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "qel/render/qelByteReader.h"
#include "qel/render/qelImageHeader.h"

namespace QVD {

class qelPsdImage
{
public:
    struct Layout
    {
        int channels = 0;      // in the file
        int readChannels = 0;  // of them, those that make the picture
        int bytesPerSample = 1;
        bool grey = false;
        bool packBits = false;
        std::size_t rowCountsAt = 0;  // PackBits: each row's byte count
        std::size_t pixelsAt = 0;
    };

    // Reads the header and where the pixels are into `layout`, checking that
    // the file holds them; sets `header`'s size, or its reason.
    static void readLayout(qelByteReader& in, Layout& layout, qelImageHeader& header);

    // The picture as BGRA (grey as one channel, grey with alpha as BGRA);
    // empty, with why in `reason`, when it cannot be read.
    static cv::Mat decode(const unsigned char* bytes, std::size_t size, std::string& reason);
};

}  // namespace QVD
