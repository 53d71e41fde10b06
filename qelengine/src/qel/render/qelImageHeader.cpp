/*
 * Tells an image file's format from its leading bytes and checks the size its header claims.
 * inspect() calls recognize(), then hands the whole file to that format's reader, which reports
 * back through the one qelImageHeader it is given. claimSize(), boundBy(), cutShort() and refuse()
 * share its reason field: the first reason set stands and later ones are dropped. boundBy() works
 * on the width and height that claimSize() stores, so the size has to be claimed first.
 */
#include "qel/render/qelImageHeader.h"

#include <algorithm>
#include <cstring>

#include "qel/render/qelImageFormats.h"

namespace QVD {

namespace {

using Format = qelImageHeader::Format;

// Tests the six characters std::isspace() accepts in the C locale, so the result does not vary
// with the program's locale.
bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The first match wins, so the order of the tests is part of the result: firm signatures come
// first, the guess for TGA last.
Format formatOf(const qelByteReader& in)
{
    const unsigned char* b = in.data();
    const std::size_t n = in.size();
    // Lengths are passed explicitly because several signatures contain NUL bytes, where a C string
    // would end.
    if (in.startsWith("\x89PNG\r\n\x1a\n", 8))
        return Format::Png;
    if (in.startsWith("\xff\xd8\xff", 3))
        return Format::Jpeg;
    if (in.startsWith("GIF87a", 6) || in.startsWith("GIF89a", 6))
        return Format::Gif;
    if (in.startsWith("8BPS", 4))
        return Format::Psd;
    if (in.startsWith("II*\0", 4) || in.startsWith("MM\0*", 4) || in.startsWith("II+\0", 4) ||
        in.startsWith("MM\0+", 4))
        return Format::Tiff;
    // Bytes 4 to 7 are the RIFF chunk size, which differs from file to file, so only the tags on
    // either side are compared.
    if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0)
        return Format::WebP;
    if (in.startsWith("\0\0\0\x0cjP  \r\n\x87\n", 12) || in.startsWith("\xff\x4f\xff\x51", 4))
        return Format::Jpeg2000;
    if (in.startsWith("\x59\xa6\x6a\x95", 4))
        return Format::SunRaster;
    if (in.startsWith("#?RADIANCE\n", 11) || in.startsWith("#?RGBE\n", 7))
        return Format::Hdr;
    // The second tag ends at byte 88 + 4 = 92, hence the length test before the memcmp.
    if (in.startsWith("\x53\x80\xf6\x34", 4) && n >= 92 && std::memcmp(b + 88, "PICT", 4) == 0)
        return Format::Pic;
    if (in.startsWith("BM", 2))
        return Format::Bmp;
    // P1 to P7 count only when white space or the end of the data follows, so text such as "P3x"
    // is not taken for an image.
    if (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7' && (n == 2 || isSpace(b[2])))
        return Format::Pnm;
    if (n >= 3 && b[0] == 'P' && (b[1] == 'F' || b[1] == 'f') && isSpace(b[2]))
        return Format::Pfm;
    // After every signature OpenCV's other decoders know, as OpenCV asks its
    // DICOM decoder only when none of them takes the file.
    if (n >= 132 && std::memcmp(b + 128, "DICM", 4) == 0)
        return Format::Dicom;
    // TGA has no signature at its start, so it is judged by plausibility, and only after
    // everything else has declined.
    if (imageformats::looksLikeTga(in))
        return Format::Tga;
    return Format::Unknown;
}

}  // namespace

// Checks the reader before the numbers: once it has run out, width and height can't be trusted as
// the file's own, so the file is refused as cut short and its size is not claimed.
bool imageformats::claimReadSize(const qelByteReader& in, qelImageHeader& header, std::int64_t width,
                                 std::int64_t height)
{
    if (in.ranOut()) {
        header.cutShort();
        return false;
    }
    return header.claimSize(width, height);
}

qelImageHeader::Format qelImageHeader::recognize(const unsigned char* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return Format::Unknown;
    // The cap of 132 bytes reaches just past the furthest signature, DICOM's tag at bytes 128 to
    // 131.
    return formatOf(qelByteReader(bytes, std::min(size, kSignatureBytes)));
}

qelImageHeader qelImageHeader::inspect(const unsigned char* bytes, std::size_t size)
{
    qelImageHeader header;
    if (!bytes || size == 0) {
        header.reason = "it holds no bytes";
        return header;
    }
    qelByteReader in(bytes, size);
    header.format = recognize(bytes, size);
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a format is added.
    switch (header.format) {
    case Format::Unknown:
        header.reason = "it is no image of a format this program reads";
        return header;
    case Format::Png:
        imageformats::inspectPng(in, header);
        break;
    case Format::Jpeg:
        imageformats::inspectJpeg(in, header);
        break;
    case Format::Bmp:
        imageformats::inspectBmp(in, header);
        break;
    case Format::Pnm:
        imageformats::inspectPnm(in, header);
        break;
    case Format::Pfm:
        imageformats::inspectPfm(in, header);
        break;
    case Format::Tiff:
        imageformats::inspectTiff(in, header);
        break;
    case Format::WebP:
        imageformats::inspectWebP(in, header);
        break;
    case Format::Jpeg2000:
        imageformats::inspectJpeg2000(in, header);
        break;
    case Format::SunRaster:
        imageformats::inspectSunRaster(in, header);
        break;
    case Format::Hdr:
        imageformats::inspectHdr(in, header);
        break;
    case Format::Dicom:
        imageformats::inspectDicom(in, header);
        break;
    case Format::Gif:
        imageformats::inspectGif(in, header);
        break;
    case Format::Psd:
        imageformats::inspectPsd(in, header);
        break;
    case Format::Pic:
        imageformats::inspectPic(in, header);
        break;
    case Format::Tga:
        imageformats::inspectTga(in, header);
        break;
    }
    return header;
}

const char* qelImageHeader::formatName() const
{
    switch (format) {
    case Format::Unknown:
        break;
    case Format::Png:
        return "PNG";
    case Format::Jpeg:
        return "JPEG";
    case Format::Bmp:
        return "BMP";
    case Format::Pnm:
        return "PNM";
    case Format::Pfm:
        return "PFM";
    case Format::Tiff:
        return "TIFF";
    case Format::WebP:
        return "WebP";
    case Format::Jpeg2000:
        return "JPEG 2000";
    case Format::SunRaster:
        return "Sun raster";
    case Format::Hdr:
        return "Radiance HDR";
    case Format::Dicom:
        return "DICOM";
    case Format::Gif:
        return "GIF";
    case Format::Psd:
        return "PSD";
    case Format::Pic:
        return "Softimage PIC";
    case Format::Tga:
        return "TGA";
    }
    return "unknown";
}

// PSD is answered first because isReadByOpenCV() is false for it too, and the line below would
// credit it to stb_image.
std::string qelImageHeader::decoderName() const
{
    if (format == Format::Psd)
        return "the PSD reader";
    return std::string(isReadByOpenCV() ? "OpenCV's " : "stb_image's ") + formatName() + " decoder";
}

// Stores the size only when it passes; on refusal width and height keep their old values. It also
// returns false when an earlier check has already refused the file.
bool qelImageHeader::claimSize(std::int64_t claimedWidth, std::int64_t claimedHeight)
{
    if (!reason.empty())
        return false;
    const std::string claim =
        "it claims " + std::to_string(claimedWidth) + " by " + std::to_string(claimedHeight) + " pixels";
    if (claimedWidth <= 0 || claimedHeight <= 0) {
        reason = claim;
        return false;
    }
    // Each side is bounded before multiplying, so the product is at most 2^28 * 2^28 = 2^56 and
    // can't overflow. 16384 by 16384 is exactly the limit and passes; 16385 by 16384 does not.
    if (claimedWidth > static_cast<std::int64_t>(kMaxPixels) ||
        claimedHeight > static_cast<std::int64_t>(kMaxPixels) ||
        std::uint64_t(claimedWidth) * std::uint64_t(claimedHeight) > kMaxPixels) {
        reason = claim + ", more than a texture can take";
        return false;
    }
    width = static_cast<int>(claimedWidth);
    height = static_cast<int>(claimedHeight);
    return true;
}

// Caps the density at 8256 pixels per byte, then compares. With 100 bytes at the cap there is room
// for 825600 pixels, so 1000 by 1000 is refused and 900 by 900 passes.
void qelImageHeader::boundBy(double pixelsPerByte, std::uint64_t bytes)
{
    if (!reason.empty())
        return;
    if (pixelsPerByte > static_cast<double>(kMaxPixelsPerByte))
        pixelsPerByte = static_cast<double>(kMaxPixelsPerByte);
    // The product is taken in double, as a large byte count times the density could overflow an
    // integer.
    if (static_cast<double>(pixels()) > pixelsPerByte * static_cast<double>(bytes))
        reason = "it claims " + std::to_string(width) + " by " + std::to_string(height) +
                 " pixels, more than its " + std::to_string(bytes) + " bytes of pixel data can hold";
}

void qelImageHeader::cutShort()
{
    if (reason.empty())
        reason = "the file ends before its pixels";
}

void qelImageHeader::refuse(const std::string& why)
{
    if (reason.empty())
        reason = why;
}

}  // namespace QVD
