#pragma once
// Image files read for textures and pictures, from anywhere: a model names
// its textures, and a user opens pictures found on the web. Every decoder of
// their bytes, stb_image and our PSD reader as well as OpenCV's codecs (which
// come from many libraries that we cannot mend, and GDCM's DICOM decoder
// aborts on damaged files), runs in the helper program's image service
// (qelImageDecoder), behind the checks of the file's header, under a time
// limit and a memory limit fitted to the picture: a fault, a hang or a
// runaway allocation costs the picture, not the program, and the program
// takes no more memory than the picture itself, which it keeps where the
// helper wrote it. The helper is started at the first read and kept, and
// started anew after a fault.
// The caller gets what cv::imread(path, IMREAD_UNCHANGED) would give: grey,
// BGR or BGRA, of 8 or more bits a channel. Nothing is thrown.
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

#include <opencv2/core.hpp>

namespace QVD {

class qelImageFile
{
public:
    // Longest the helper may take for one image.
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

    // Starts the helper that decodes pictures, when it does not run, without
    // waiting for it: an import whose model may name textures lets it load
    // while the model is read.
    static void startDecoder();

    // The extensions (lower case, no dot) of the image formats read beyond
    // those of qelImageUtil::getSupportedImageExtensions.
    static const std::vector<std::string>& getExtraExtensions();
    // Whether the path's extension, in any letter case, is one of them.
    static bool hasExtraExtension(const std::string& path);
};

}  // namespace QVD
