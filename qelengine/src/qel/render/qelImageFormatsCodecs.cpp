#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "qel/render/qelImageFormats.h"

namespace QVD {
namespace imageformats {

namespace {

// Deflate gives back at most 1032 bytes for one.
constexpr double kDeflateBytesPerByte = 1032.0;
// LZW's longest string is 4096 bytes, for a code of 12 bits.
constexpr double kLzwBytesPerByte = 4096.0 / 1.5;
// PackBits repeats a byte 128 times for two.
constexpr double kPackBitsBytesPerByte = 64.0;
// A JPEG scan gives each 8 by 8 block of a component one bit at the least.
constexpr double kJpegPixelsPerByte = 8.0 * 64.0;
// Encoders write a dozen scans or so (libjpeg's progression ten for colour);
// each of them costs a pass over the image.
constexpr std::uint64_t kMaxJpegScans = 100;

// A JPEG's scans and the bytes of their entropy-coded data, from the marker
// at the reader's position to the end of image; false when the file ends
// first. Progressive decoding goes over every block of the image for each
// scan, however few bytes the scan has, so the count of scans bounds the
// time a file may take.
bool walkJpegScans(qelByteReader& in, std::uint64_t& scans, std::uint64_t& coded)
{
    const unsigned char* b = in.data();
    const std::size_t n = in.size();
    std::size_t i = in.at();
    for (;;) {
        while (i < n && b[i] == 0xff)
            ++i;
        if (i >= n)
            return false;
        const int marker = b[i++];
        if (marker == 0xd9)
            return true;
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (i + 2 > n)
            return false;
        const std::size_t length = std::size_t(b[i]) << 8 | b[i + 1];
        if (length < 2 || length > n - i)
            return false;
        i += length;
        if (marker != 0xda)
            continue;
        ++scans;
        // Entropy-coded bytes up to the next marker: 0xff is followed by 0
        // (a stuffed byte) or a restart marker within them.
        const std::size_t start = i;
        while (i + 1 < n && !(b[i] == 0xff && b[i + 1] != 0 && (b[i + 1] < 0xd0 || b[i + 1] > 0xd7)))
            ++i;
        if (i + 1 >= n)
            return false;
        coded += i - start;
    }
}

}  // namespace

void inspectPng(qelByteReader& in, qelImageHeader& header)
{
    in.seek(8);
    const std::uint32_t length = in.u32be();
    if (length != 13 || !in.startsWith("IHDR", 4)) {
        in.ranOut() ? header.cutShort() : header.refuse("its first chunk is not the PNG image header");
        return;
    }
    in.skip(4);
    const std::uint32_t width = in.u32be();
    const std::uint32_t height = in.u32be();
    const int depth = in.u8();
    const int colourType = in.u8();
    if (!claimReadSize(in, header, width, height))
        return;
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const int bitsPerPixel = std::max(1, depth * channels);
    header.bytesPerPixel = depth > 8 ? 8 : 4;
    // The chunks up to the image end: their data must all be in the file.
    in.seek(8);
    std::uint64_t imageData = 0;
    for (;;) {
        const std::uint32_t chunk = in.u32be();
        const bool isData = in.startsWith("IDAT", 4);
        const bool isEnd = in.startsWith("IEND", 4);
        in.skip(4);
        in.skip(std::uint64_t(chunk) + 4);
        if (in.ranOut()) {
            header.cutShort();
            return;
        }
        if (isData)
            imageData += chunk;
        if (isEnd)
            break;
    }
    header.boundBy(kDeflateBytesPerByte * 8.0 / bitsPerPixel, imageData);
}

void inspectJpeg(qelByteReader& in, qelImageHeader& header)
{
    in.seek(2);
    for (;;) {
        // Markers may be padded with any number of 0xff.
        int marker = in.u8();
        if (marker != 0xff) {
            in.ranOut() ? header.cutShort() : header.refuse("its JPEG markers are damaged");
            return;
        }
        while (marker == 0xff)
            marker = in.u8();
        if (in.ranOut()) {
            header.cutShort();
            return;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (marker == 0xd9) {
            header.refuse("the JPEG file ends before its image");
            return;
        }
        const std::size_t segment = in.at();
        const std::uint32_t length = in.u16be();
        const bool isFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (isFrame) {
            in.u8();  // sample precision
            const std::uint32_t height = in.u16be();
            const std::uint32_t width = in.u16be();
            const int components = in.u8();
            int maxH = 1, maxV = 1;
            int factors[256][2];
            for (int c = 0; c < components; ++c) {
                in.u8();
                const int hv = in.u8();
                factors[c][0] = hv >> 4;
                factors[c][1] = hv & 15;
                maxH = std::max(maxH, factors[c][0]);
                maxV = std::max(maxV, factors[c][1]);
                in.u8();
            }
            if (in.ranOut()) {
                header.cutShort();
                return;
            }
            if (!header.claimSize(width, height))
                return;
            if (components == 0) {
                header.refuse("its JPEG frame has no component");
                return;
            }
            double blocks = 0;
            for (int c = 0; c < components; ++c) {
                if (factors[c][0] == 0 || factors[c][1] == 0) {
                    header.refuse("its JPEG frame has a sampling factor of 0");
                    return;
                }
                const double columns = std::ceil(std::ceil(double(width) * factors[c][0] / maxH) / 8.0);
                const double rows = std::ceil(std::ceil(double(height) * factors[c][1] / maxV) / 8.0);
                blocks += columns * rows;
            }
            // OpenCV gives grey for one component, BGR for the others.
            header.bytesPerPixel = components == 1 ? 1 : 3;
            in.seek(segment + length);
            std::uint64_t scans = 0, coded = 0;
            if (!walkJpegScans(in, scans, coded)) {
                header.cutShort();
                return;
            }
            if (scans == 0) {
                header.refuse("the JPEG file ends before its image");
                return;
            }
            if (scans > kMaxJpegScans) {
                header.refuse("its JPEG data has " + std::to_string(scans) +
                              " scans, where encoders write a dozen; " + std::to_string(kMaxJpegScans) +
                              " at most are read");
                return;
            }
            // Pixels per bit of the scans, eight bits a byte.
            const double pixelsPerByte = 8.0 * static_cast<double>(header.pixels()) / blocks;
            header.boundBy(std::min(pixelsPerByte, kJpegPixelsPerByte), coded);
            return;
        }
        if (marker == 0xda) {
            header.refuse("its JPEG scan comes before the frame header");
            return;
        }
        if (length < 2) {
            header.refuse("its JPEG markers are damaged");
            return;
        }
        in.seek(segment + length);
        if (in.ranOut()) {
            header.cutShort();
            return;
        }
    }
}

namespace {

struct TiffEntry
{
    std::uint32_t type = 0;
    std::uint64_t count = 0;
    std::size_t valueAt = 0;  // where the values are
};

std::uint32_t tiffTypeSize(std::uint32_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case 13:
        return 4;
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
        return 8;
    default:
        return 0;
    }
}

// The tags whose values make the picture, as a refusal names them; null for others.
const char* tiffTagName(std::uint64_t tag)
{
    switch (tag) {
    case 256:
        return "the image width";
    case 257:
        return "the image height";
    case 258:
        return "the bits per sample";
    case 259:
        return "the compression";
    case 273:
        return "the strip offsets";
    case 277:
        return "the samples per pixel";
    case 279:
        return "the strip byte counts";
    case 324:
        return "the tile offsets";
    case 325:
        return "the tile byte counts";
    default:
        return nullptr;
    }
}

class TiffReader
{
public:
    TiffReader(qelByteReader& in, bool bigEndian, bool big) : m_in(in), m_bigEndian(bigEndian), m_big(big) {}

    std::uint64_t u16() { return m_bigEndian ? m_in.u16be() : m_in.u16le(); }
    std::uint64_t u32() { return m_bigEndian ? m_in.u32be() : m_in.u32le(); }
    std::uint64_t u64() { return m_bigEndian ? m_in.u64be() : m_in.u64le(); }
    std::uint64_t offset() { return m_big ? u64() : u32(); }

    // Value i of an entry of integer type; 0 for others.
    std::uint64_t value(const TiffEntry& entry, std::uint64_t i)
    {
        const std::uint32_t size = tiffTypeSize(entry.type);
        m_in.seek(entry.valueAt + static_cast<std::size_t>(i * size));
        switch (entry.type) {
        case 1:
            return m_in.u8();
        case 3:
            return u16();
        case 4:
        case 13:
            return u32();
        case 16:
            return u64();
        default:
            return 0;
        }
    }

    // An entry's one value, or `none` when it has none.
    std::uint64_t first(const TiffEntry& entry, std::uint64_t none)
    {
        return entry.count ? value(entry, 0) : none;
    }

    TiffEntry entry()
    {
        TiffEntry e;
        e.type = static_cast<std::uint32_t>(u16());
        e.count = m_big ? u64() : u32();
        const std::size_t inlineBytes = m_big ? 8 : 4;
        const std::size_t here = m_in.at();
        const std::uint64_t bytes = e.count * tiffTypeSize(e.type);
        e.valueAt = bytes <= inlineBytes
                        ? here
                        : static_cast<std::size_t>(std::min<std::uint64_t>(offset(), SIZE_MAX));
        m_in.seek(here + inlineBytes);
        // Values that are not in the file count as none.
        if (tiffTypeSize(e.type) == 0 || e.count > m_in.size() ||
            e.valueAt + e.count * tiffTypeSize(e.type) > m_in.size())
            e.count = 0;
        return e;
    }

private:
    qelByteReader& m_in;
    bool m_bigEndian;
    bool m_big;
};

}  // namespace

void inspectTiff(qelByteReader& in, qelImageHeader& header)
{
    const bool bigEndian = in.data()[0] == 'M';
    const bool big = in.data()[2] == '+' || in.data()[3] == '+';
    TiffReader tiff(in, bigEndian, big);
    in.seek(4);
    if (big)
        in.skip(4);  // the offset size and a reserved word
    in.seek(static_cast<std::size_t>(std::min<std::uint64_t>(tiff.offset(), SIZE_MAX)));
    const std::uint64_t entries = big ? tiff.u64() : tiff.u16();
    if (in.ranOut() || entries > in.left() / (big ? 20 : 12)) {
        header.cutShort();
        return;
    }
    std::uint64_t width = 0, height = 0, compression = 1, samples = 1;
    TiffEntry bits, offsets, counts;
    // Libraries differ in which of two entries of a tag they take, so a
    // header that gives one twice is not read.
    std::vector<std::uint64_t> seen;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t tag = tiff.u16();
        const TiffEntry entry = tiff.entry();
        const std::size_t next = in.at();
        if (const char* what = tiffTagName(tag)) {
            if (std::find(seen.begin(), seen.end(), tag) != seen.end()) {
                header.refuse(std::string("its TIFF directory gives ") + what + " twice");
                return;
            }
            seen.push_back(tag);
        }
        switch (tag) {
        case 256:
            width = tiff.first(entry, 0);
            break;
        case 257:
            height = tiff.first(entry, 0);
            break;
        case 258:
            bits = entry;
            break;
        case 259:
            compression = tiff.first(entry, 1);
            break;
        case 277:
            samples = tiff.first(entry, 1);
            break;
        case 273:
        case 324:
            offsets = entry;
            break;
        case 279:
        case 325:
            counts = entry;
            break;
        default:
            break;
        }
        in.seek(next);
    }
    if (!header.claimSize(static_cast<std::int64_t>(std::min<std::uint64_t>(width, INT64_MAX)),
                          static_cast<std::int64_t>(std::min<std::uint64_t>(height, INT64_MAX))))
        return;
    std::uint64_t bitsPerPixel = 0;
    std::uint64_t bitsPerSample = 1;
    for (std::uint64_t s = 0; s < std::min<std::uint64_t>(samples, bits.count); ++s) {
        bitsPerSample = std::max<std::uint64_t>(bitsPerSample, tiff.value(bits, s));
        bitsPerPixel += tiff.value(bits, s);
    }
    if (bitsPerPixel == 0)
        bitsPerPixel = std::max<std::uint64_t>(1, samples) * bitsPerSample;
    header.bytesPerPixel = static_cast<int>(std::min<std::uint64_t>(4, std::max<std::uint64_t>(samples, 3)) *
                                            std::min<std::uint64_t>(8, (bitsPerSample + 7) / 8));
    // One strip without its byte count runs to the end of the file.
    if (offsets.count == 0 || (offsets.count != counts.count && !(offsets.count == 1 && counts.count == 0))) {
        header.refuse("its TIFF directory does not say where the pixels are");
        return;
    }
    // Every strip or tile must lie in the file; bytes that several of them
    // point at carry pixels once.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
    for (std::uint64_t i = 0; i < offsets.count; ++i) {
        const std::uint64_t at = tiff.value(offsets, i);
        const std::uint64_t count =
            counts.count ? tiff.value(counts, i) : in.size() - std::min<std::uint64_t>(at, in.size());
        if (at > in.size() || count > in.size() - at) {
            header.cutShort();
            return;
        }
        extents.emplace_back(at, at + count);
    }
    std::sort(extents.begin(), extents.end());
    std::uint64_t data = 0, covered = 0;
    for (const auto& [from, to] : extents) {
        if (to > covered)
            data += to - std::max(from, covered);
        covered = std::max(covered, to);
    }
    double bytesPerByte = static_cast<double>(qelImageHeader::kMaxPixelsPerByte);
    switch (compression) {
    case 1:
        bytesPerByte = 1.0;
        break;
    case 5:
        bytesPerByte = kLzwBytesPerByte;
        break;
    case 8:
    case 32946:
        bytesPerByte = kDeflateBytesPerByte;
        break;
    case 32773:
        bytesPerByte = kPackBitsBytesPerByte;
        break;
    case 6:
    case 7:
        header.boundBy(kJpegPixelsPerByte, data);
        return;
    default:
        break;
    }
    header.boundBy(bytesPerByte * 8.0 / static_cast<double>(bitsPerPixel), data);
}

void inspectWebP(qelByteReader& in, qelImageHeader& header)
{
    in.seek(4);
    const std::uint64_t riff = in.u32le();
    if (8 + riff > in.size()) {
        header.cutShort();
        return;
    }
    // What follows the RIFF data (padding, anything) is not the picture's.
    const std::uint64_t end = 8 + riff;
    in.seek(12);
    std::uint64_t width = 0, height = 0;
    if (in.startsWith("VP8 ", 4)) {
        in.seek(20 + 3);
        if (!in.startsWith("\x9d\x01\x2a", 3)) {
            in.left() < 3 ? header.cutShort() : header.refuse("its VP8 frame has no start code");
            return;
        }
        in.skip(3);
        width = in.u16le() & 0x3fff;
        height = in.u16le() & 0x3fff;
    } else if (in.startsWith("VP8L", 4)) {
        in.seek(20);
        if (in.u8() != 0x2f) {
            in.ranOut() ? header.cutShort() : header.refuse("its lossless WebP stream has no signature");
            return;
        }
        const std::uint32_t sizes = in.u32le();
        width = (sizes & 0x3fff) + 1;
        height = ((sizes >> 14) & 0x3fff) + 1;
    } else if (in.startsWith("VP8X", 4)) {
        in.seek(24);
        width = (in.u16le() | std::uint64_t(in.u8()) << 16) + 1;
        height = (in.u16le() | std::uint64_t(in.u8()) << 16) + 1;
    } else {
        header.refuse("its WebP chunk is none of VP8, VP8L and VP8X");
        return;
    }
    if (in.ranOut()) {
        header.cutShort();
        return;
    }
    if (!header.claimSize(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)))
        return;
    // The chunks that carry pixels: the picture's, its alpha's, an animation's frames.
    std::uint64_t data = 0;
    for (std::uint64_t at = 12; at + 8 <= end;) {
        in.seek(static_cast<std::size_t>(at));
        const bool pixels = in.startsWith("VP8 ", 4) || in.startsWith("VP8L", 4) ||
                            in.startsWith("ALPH", 4) || in.startsWith("ANMF", 4);
        in.skip(4);
        const std::uint64_t size = in.u32le();
        if (size > end - at - 8) {
            header.cutShort();
            return;
        }
        if (pixels)
            data += size;
        at += 8 + size + (size & 1);
    }
    header.boundBy(static_cast<double>(qelImageHeader::kMaxPixelsPerByte), data);
}

namespace {

constexpr std::uint64_t kDamagedTiles = ~std::uint64_t(0);

// The bytes of a JPEG 2000 codestream's tile-parts that carry pixels (from
// each one's start of data to its end), not its headers or comments; the
// codestream runs from `stream` to its end-of-codestream marker at `end`.
// kDamagedTiles when its markers do not chain up.
std::uint64_t tileData(qelByteReader& in, std::size_t stream, std::size_t end)
{
    // The main header's segments, up to the first tile-part.
    std::size_t at = stream + 2;
    for (;;) {
        in.seek(at);
        const std::uint32_t marker = in.u16be();
        if (in.ranOut() || at + 4 > end)
            return kDamagedTiles;
        if (marker == 0xff90)
            break;
        at += 2 + in.u16be();
    }
    std::uint64_t data = 0;
    while (at < end) {
        in.seek(at);
        const std::uint32_t marker = in.u16be();
        const std::uint32_t length = in.u16be();
        in.skip(2);  // the tile's index
        const std::uint32_t partLength = in.u32be();
        if (marker != 0xff90 || in.ranOut() || length < 10)
            return kDamagedTiles;
        // A tile-part of length 0 runs to the end of the codestream.
        const std::size_t partEnd = partLength == 0 ? end : at + partLength;
        if (partEnd > end || partEnd < at + 2 + length)
            return kDamagedTiles;
        // The tile-part's header, up to its start of data.
        std::size_t segment = at + 2 + length;
        for (;;) {
            if (segment + 2 > partEnd)
                return kDamagedTiles;
            in.seek(segment);
            if (in.u16be() == 0xff93)
                break;
            segment += 2 + in.u16be();
        }
        data += partEnd - (segment + 2);
        at = partEnd;
    }
    return data;
}

}  // namespace

void inspectJpeg2000(qelByteReader& in, qelImageHeader& header)
{
    // A JP2 file holds its codestream in a "jp2c" box; a bare codestream
    // starts with it and ends at its last end-of-codestream marker, whatever
    // follows.
    std::size_t stream = 0, streamEnd = in.size();
    if (in.startsWith("\xff\x4f", 2)) {
        const unsigned char* b = in.data();
        while (streamEnd >= 2 && !(b[streamEnd - 2] == 0xff && b[streamEnd - 1] == 0xd9))
            --streamEnd;
    } else {
        bool found = false;
        in.seek(0);
        while (in.left() >= 8 && !found) {
            const std::size_t box = in.at();
            std::uint64_t length = in.u32be();
            const bool isStream = in.startsWith("jp2c", 4);
            in.skip(4);
            if (length == 1)
                length = in.u64be();
            else if (length == 0)
                length = in.size() - box;
            if (length > in.size() - box) {
                header.cutShort();
                return;
            }
            if (length < in.at() - box) {
                header.refuse("its JPEG 2000 boxes are damaged");
                return;
            }
            if (isStream) {
                stream = in.at();
                streamEnd = box + static_cast<std::size_t>(length);
                found = true;
            }
            in.seek(box + static_cast<std::size_t>(length));
        }
        if (!found) {
            header.cutShort();
            return;
        }
    }
    in.seek(stream);
    if (!in.startsWith("\xff\x4f\xff\x51", 4)) {
        in.left() < 4 ? header.cutShort()
                      : header.refuse("its JPEG 2000 codestream has no image size segment");
        return;
    }
    in.skip(4 + 2 + 2);  // the markers, the segment's length and the capabilities
    const std::uint64_t xSize = in.u32be();
    const std::uint64_t ySize = in.u32be();
    const std::uint64_t xOffset = in.u32be();
    const std::uint64_t yOffset = in.u32be();
    in.skip(16);  // the tiles' size and offset
    const int components = static_cast<int>(in.u16be());
    int depth = 8;
    for (int c = 0; c < std::min(components, 4); ++c) {
        depth = std::max(depth, (in.u8() & 0x7f) + 1);
        in.skip(2);
    }
    if (!claimReadSize(in, header, static_cast<std::int64_t>(xSize) - static_cast<std::int64_t>(xOffset),
                       static_cast<std::int64_t>(ySize) - static_cast<std::int64_t>(yOffset)))
        return;
    header.bytesPerPixel = std::min(4, std::max(components, 1)) * (depth > 8 ? 2 : 1);
    const unsigned char* b = in.data();
    if (streamEnd < stream + 2 || b[streamEnd - 2] != 0xff || b[streamEnd - 1] != 0xd9) {
        header.cutShort();
        return;
    }
    const std::uint64_t data = tileData(in, stream, streamEnd - 2);
    if (data == kDamagedTiles) {
        header.refuse("its JPEG 2000 tile-parts are damaged");
        return;
    }
    header.boundBy(static_cast<double>(qelImageHeader::kMaxPixelsPerByte), data);
}

namespace {

// A DICOM data set's elements in the transfer syntax of the file: the ones
// that give the image's size, and the pixel data's place.
class DicomWalker
{
public:
    DicomWalker(qelByteReader& in, bool explicitVr) : m_in(in), m_explicit(explicitVr) {}

    std::uint64_t rows = 0, columns = 0, frames = 1, samples = 1, bitsAllocated = 8;
    std::size_t pixelsAt = 0;
    std::uint64_t pixelBytes = 0;
    bool encapsulated = false;
    bool damaged = false;

    // Walks the top level up to the pixel data; false when the file ends first.
    bool walk()
    {
        while (m_in.left() > 0) {
            const std::uint32_t group = m_in.u16le();
            const std::uint32_t element = m_in.u16le();
            std::string vr;
            const std::uint64_t length = elementLength(group, vr);
            if (m_in.ranOut())
                return false;
            if (group == 0x7fe0 && element == 0x0010) {
                pixelsAt = m_in.at();
                if (length == kUndefined) {
                    encapsulated = true;
                    return skipItems(0);
                }
                pixelBytes = length;
                return length <= m_in.left();
            }
            if (length == kUndefined) {
                if (!skipItems(0))
                    return false;
                continue;
            }
            const std::size_t at = m_in.at();
            if (group == 0x0028)
                readImageValue(element, length);
            m_in.seek(at);
            m_in.skip(length);
            if (m_in.ranOut())
                return false;
        }
        return false;
    }

private:
    static constexpr std::uint64_t kUndefined = 0xffffffff;

    std::uint64_t elementLength(std::uint32_t group, std::string& vr)
    {
        // Items and delimiters have no value representation.
        if (!m_explicit || group == 0xfffe)
            return m_in.u32le();
        vr.assign(1, static_cast<char>(m_in.u8()));
        vr += static_cast<char>(m_in.u8());
        static const char* const longForms[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                                "SV", "UC", "UN", "UR", "UT", "UV"};
        for (const char* form : longForms)
            if (vr == form) {
                m_in.skip(2);
                return m_in.u32le();
            }
        return m_in.u16le();
    }

    void readImageValue(std::uint32_t element, std::uint64_t length)
    {
        if (element == 0x0008) {
            // Number of frames: an integer as text.
            std::string text;
            for (std::uint64_t i = 0; i < std::min<std::uint64_t>(length, 12); ++i)
                text += static_cast<char>(m_in.u8());
            frames = std::max<std::uint64_t>(1, std::strtoull(text.c_str(), nullptr, 10));
            return;
        }
        if (length < 2)
            return;
        const std::uint64_t value = m_in.u16le();
        if (element == 0x0002)
            samples = std::max<std::uint64_t>(1, value);
        else if (element == 0x0010)
            rows = value;
        else if (element == 0x0011)
            columns = value;
        else if (element == 0x0100)
            bitsAllocated = std::max<std::uint64_t>(1, value);
    }

    // Skips the items of a sequence of undefined length (or of encapsulated
    // pixel data) up to its delimiter.
    bool skipItems(int depth)
    {
        if (depth > 16) {
            damaged = true;
            return false;
        }
        while (!m_in.ranOut()) {
            const std::uint32_t group = m_in.u16le();
            const std::uint32_t element = m_in.u16le();
            const std::uint64_t length = m_in.u32le();
            if (m_in.ranOut())
                return false;
            if (group != 0xfffe) {
                damaged = true;
                return false;
            }
            if (element == 0xe0dd)
                return true;
            if (element != 0xe000) {
                damaged = true;
                return false;
            }
            if (length == kUndefined) {
                if (!skipNestedElements(depth + 1))
                    return false;
            } else {
                m_in.skip(length);
            }
        }
        return false;
    }

    // Skips the elements of an item of undefined length up to its delimiter.
    bool skipNestedElements(int depth)
    {
        while (!m_in.ranOut()) {
            const std::uint32_t group = m_in.u16le();
            const std::uint32_t element = m_in.u16le();
            std::string vr;
            const std::uint64_t length = elementLength(group, vr);
            if (m_in.ranOut())
                return false;
            if (group == 0xfffe && element == 0xe00d)
                return true;
            if (length == kUndefined) {
                if (!skipItems(depth))
                    return false;
            } else {
                m_in.skip(length);
            }
        }
        return false;
    }

    qelByteReader& m_in;
    bool m_explicit;
};

}  // namespace

void inspectDicom(qelByteReader& in, qelImageHeader& header)
{
    // The file meta group, always explicit little endian, names the transfer syntax.
    in.seek(132);
    std::string syntax;
    std::size_t dataSet = in.size();
    while (in.left() >= 8) {
        const std::size_t at = in.at();
        const std::uint32_t group = in.u16le();
        if (group != 0x0002) {
            dataSet = at;
            break;
        }
        const std::uint32_t element = in.u16le();
        in.skip(2);
        std::uint64_t length = in.u16le();
        if (std::string(reinterpret_cast<const char*>(in.data()) + at + 4, 2) == "OB") {
            length = in.u32le();
        }
        if (element == 0x0010)
            for (std::uint64_t i = 0; i < std::min<std::uint64_t>(length, 64); ++i) {
                const char c = static_cast<char>(in.data()[std::min(in.size() - 1, in.at() + i)]);
                if (c != '\0')
                    syntax += c;
            }
        in.skip(length);
    }
    if (in.ranOut() || dataSet >= in.size()) {
        header.cutShort();
        return;
    }
    const bool implicitVr = syntax == "1.2.840.10008.1.2";
    if (syntax == "1.2.840.10008.1.2.2" || syntax == "1.2.840.10008.1.2.1.99") {
        header.refuse("its DICOM transfer syntax " + syntax + " is not read");
        return;
    }
    in.seek(dataSet);
    DicomWalker walker(in, !implicitVr);
    const bool walked = walker.walk();
    if (walker.damaged) {
        header.refuse("its DICOM data set is damaged");
        return;
    }
    if (walker.pixelsAt == 0 && !walked) {
        in.ranOut() ? header.cutShort() : header.refuse("the DICOM file holds no pixel data");
        return;
    }
    if (!header.claimSize(
            static_cast<std::int64_t>(walker.columns),
            static_cast<std::int64_t>(std::min<std::uint64_t>(walker.rows * walker.frames, INT64_MAX))))
        return;
    header.bytesPerPixel = static_cast<int>(std::min<std::uint64_t>(4, walker.samples) *
                                            std::min<std::uint64_t>(8, (walker.bitsAllocated + 7) / 8));
    if (!walked) {
        header.cutShort();
        return;
    }
    if (walker.encapsulated) {
        header.boundBy(static_cast<double>(qelImageHeader::kMaxPixelsPerByte), in.at() - walker.pixelsAt);
        // Pixel data coded as JPEG is decoded by GDCM's own JPEG decoder, a
        // pass over the frame for each scan: held to as many scans a frame as
        // a JPEG file.
        const std::string jpeg = "1.2.840.10008.1.2.4.";
        if (header.isAccepted() && syntax.compare(0, jpeg.size(), jpeg) == 0 &&
            std::atoi(syntax.c_str() + jpeg.size()) < 90) {
            std::uint64_t scans = 0;
            const unsigned char* b = in.data();
            for (std::size_t i = walker.pixelsAt; i + 1 < in.at(); ++i)
                scans += b[i] == 0xff && b[i + 1] == 0xda;
            if (scans > kMaxJpegScans * walker.frames)
                header.refuse("its DICOM pixel data holds " + std::to_string(scans) + " JPEG scans for " +
                              (walker.frames == 1 ? std::string("its one frame")
                                                  : "its " + std::to_string(walker.frames) + " frames") +
                              ", where encoders write a dozen a frame");
        }
        return;
    }
    const std::uint64_t needed = header.pixels() * walker.samples * walker.bitsAllocated / 8;
    if (walker.pixelBytes < needed)
        header.cutShort();
}

}  // namespace imageformats
}  // namespace QVD
