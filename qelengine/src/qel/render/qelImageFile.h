#pragma once
// Image files read for textures and pictures, from anywhere: a model names
// its textures, and a user opens pictures found on the web. The header is
// read first (qelImageHeader), and a file it refuses never reaches a decoder.
// TGA, GIF and Softimage PIC are read by stb_image and PSD by our own reader,
// in this process, behind checks that hold them to the file's bytes. What
// OpenCV reads (PNG, JPEG, BMP, PNM, PFM, TIFF, WebP, JPEG 2000, Sun raster,
// Radiance HDR, DICOM) it decodes in a worker process: its codecs come from
// many libraries that we cannot mend, and GDCM's DICOM decoder aborts on
// damaged files, so a fault of theirs costs the image, not the program. The
// worker is kept for the program's life (forking a program that holds large
// meshes for every image would cost tens of milliseconds each) and started
// anew after a fault.
// Either way the caller gets what cv::imread(path, IMREAD_UNCHANGED) would
// give: grey, BGR or BGRA, of 8 or more bits a channel. Nothing is thrown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace QVD {

class qelImageFile
{
public:
    // Longest OpenCV's decoders may take for one image.
    static constexpr int kMaxDecodeSeconds = 60;

    // The image with all its channels. Empty, with why in `reason`, when the
    // file is missing or cannot be opened, is no image of a format read here,
    // claims more than it can hold, ends before its pixels or cannot be
    // decoded. An image whose file holds fewer pixels than it claims, where
    // the format cannot tell so before decoding, is read with the others left
    // blank, and the file report open on this thread notes it.
    static cv::Mat read(const std::string& path, std::string& reason);
    // The same from the bytes of an image file held in memory (a texture a
    // model file embeds).
    static cv::Mat decode(const unsigned char* bytes, std::size_t size, std::string& reason);

    // The address space OpenCV's decoder may map for an image of these many
    // pixels of these many bytes.
    static std::uint64_t getDecodeMemory(std::uint64_t pixels, int bytesPerPixel);

    // The extensions (lower case, no dot) of the image formats read beyond
    // those of qelImageUtil::getSupportedImageExtensions.
    static const std::vector<std::string>& getExtraExtensions();
    // Whether the path's extension, in any letter case, is one of them.
    static bool hasExtraExtension(const std::string& path);
};

}  // namespace QVD
