#pragma once
// Image files read for textures and pictures. OpenCV's codecs read what they
// know; stb_image reads the formats OpenCV has no reader for, TGA above all,
// the common texture format of COLLADA, 3DS and OBJ models (also PSD, GIF,
// HDR and PIC). Either way the caller gets what cv::imread(path,
// IMREAD_UNCHANGED) would give: grey, BGR or BGRA.
#include <cstddef>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace QVD {

class qelImageFile
{
public:
    // The image with all its channels; what stb_image reads comes with 8 bits
    // per channel (HDR mapped onto 0..255). Empty, with why in `reason`, when
    // the file is missing, cannot be opened or is no image either library
    // reads.
    static cv::Mat read(const std::string& path, std::string& reason);
    // The same from the bytes of an image file held in memory (a texture a
    // model file embeds).
    static cv::Mat decode(const unsigned char* bytes, std::size_t size, std::string& reason);

    // The extensions (lower case, no dot) of the formats read through stb_image.
    static const std::vector<std::string>& getStbExtensions();
    // Whether the path's extension, in any letter case, is one of them.
    static bool hasStbExtension(const std::string& path);
};

}  // namespace QVD
