#pragma once
// What an image file says of itself, read before any decoder sees its bytes.
// Decoders allocate the whole image from the header before they read a pixel,
// and some fill what a file does not hold with whatever the allocator gave
// them, or loop at its end. So the format is told by the file's signature,
// never by its extension, and a file is refused before decoding when its
// header claims no pixels, more than kMaxPixels, or more than the densest code
// of its format can put in the bytes that follow the header, and when its
// pixel data ends early.
#include <cstddef>
#include <cstdint>
#include <string>

namespace QVD {

class qelImageHeader
{
public:
    enum class Format
    {
        Unknown,
        Png,
        Jpeg,
        Bmp,
        Pnm,
        Pfm,
        Tiff,
        WebP,
        Jpeg2000,
        SunRaster,
        Hdr,
        Dicom,
        Gif,
        Psd,
        Pic,
        Tga,
    };

    // No image may have more pixels than this (16384 by 16384).
    static constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;
    // The densest code of any format read: deflate's 1032 bytes out of one in,
    // each byte 8 pixels of one bit (PNG, TIFF). Formats whose code can be
    // denser still (arithmetic JPEG, lossless WebP, JPEG 2000, JPEG-LS in
    // DICOM) are held to it: no picture worth a texture is that uniform.
    static constexpr std::uint64_t kMaxPixelsPerByte = 1032 * 8;

    // Reads the header of the image file in `bytes`.
    static qelImageHeader inspect(const unsigned char* bytes, std::size_t size);
    // The format the file's signature names, from its first kSignatureBytes
    // bytes (or all of a shorter file); Unknown when none does.
    static Format recognize(const unsigned char* bytes, std::size_t size);
    static constexpr std::size_t kSignatureBytes = 132;

    Format format = Format::Unknown;
    int width = 0;
    int height = 0;
    // Bytes a decoded pixel may take at most (channels times bytes per channel).
    int bytesPerPixel = 4;
    // Why the file is refused; empty when it may be decoded.
    std::string reason;
    // Something the user should know of a file that is decoded all the same.
    std::string note;
    // A GIF: where the descriptor of its first picture is. The picture is read
    // alone, at its own size, however large the screen the file lays it on.
    std::size_t pictureAt = 0;

    bool isAccepted() const { return reason.empty(); }
    // Whether OpenCV decodes the format; stb_image reads TGA, GIF and PIC, our own reader PSD.
    bool isReadByOpenCV() const
    {
        return format != Format::Gif && format != Format::Psd && format != Format::Pic &&
               format != Format::Tga;
    }
    // "PNG", "JPEG", ...
    const char* formatName() const;
    // Who decodes the format, as a refusal names it: "OpenCV's PNG decoder",
    // "stb_image's GIF decoder", "the PSD reader".
    std::string decoderName() const;

    // The checks every format's reader makes, each setting `reason` unless
    // one is set already. The claimed size: neither side 0 nor more than
    // kMaxPixels in all.
    bool claimSize(std::int64_t width, std::int64_t height);
    // Pixels that the `bytes` of the file that carry pixels (not its
    // comments, padding or other metadata) can hold at `pixelsPerByte`.
    void boundBy(double pixelsPerByte, std::uint64_t bytes);
    // The pixel data ends before the image does.
    void cutShort();
    // Neither decoder reads the file, for `why`.
    void refuse(const std::string& why);

    std::uint64_t pixels() const { return std::uint64_t(width) * std::uint64_t(height); }
};

}  // namespace QVD
