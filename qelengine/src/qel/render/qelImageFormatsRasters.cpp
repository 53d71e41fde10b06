/*
 * Judges the size and completeness of image files from their headers without decoding a picture;
 * Radiance, PIC and GIF pixel codes are also walked, counting only. The inspectors pass the size
 * they read to the qelImageHeader and stop if it is not accepted. Flat pixel data is then measured
 * exactly with needBytes, while packed data gets a ceiling of pixels per byte through boundBy.
 * Verdicts stay in the header: cutShort for a file that ends early, refuse with a reason for one
 * that cannot be read. PSD files are handed to qelPsdImage. Code that indexes data() directly
 * needs those first bytes to exist, as it does not test for them.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qel/render/qelImageFormats.h"
#include "qel/render/qelPsdImage.h"

namespace QVD {
namespace imageformats {

namespace {

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next header number of a PNM or PFM file, past white space and comments;
// -1 when there is none.
std::int64_t headerNumber(qelByteReader& in)
{
    // White space and comments may alternate any number of times, so the loop ends only at a byte
    // that is neither, or at the end of the file.
    for (;;) {
        if (in.left() == 0)
            return -1;
        // The byte is looked at without being read, so a digit stays in place for the number loop
        // below.
        const int c = in.data()[in.at()];
        if (c == '#') {
            while (in.left() > 0 && in.u8() != '\n') {
            }
        } else if (isSpace(c)) {
            in.u8();
        } else {
            break;
        }
    }
    // Starting at -1 tells "no digits" from a real zero: "x" leaves -1, while "0" gives max(-1, 0)
    // * 10 + 0 = 0.
    std::int64_t value = -1;
    while (in.left() > 0 && in.data()[in.at()] >= '0' && in.data()[in.at()] <= '9') {
        // The value is held at 2147483648, one above INT32_MAX, so no row of digits can overflow
        // 64 bits. The digits are still all read, which leaves the reader just behind the number.
        value =
            std::min<std::int64_t>(std::max<std::int64_t>(value, 0) * 10 + (in.u8() - '0'), INT32_MAX + 1LL);
    }
    return value;
}

// The rest of a header line, without its line feed.
std::string headerLine(qelByteReader& in, std::size_t longest)
{
    // A line longer than the limit comes back in pieces: with a limit of 256, a line of 300 bytes
    // gives 256 and then 44 on the next call. A carriage return stays in the text.
    std::string line;
    while (in.left() > 0 && line.size() < longest) {
        const char c = static_cast<char>(in.u8());
        if (c == '\n')
            return line;
        line += c;
    }
    return line;
}

// Whether the pixel data of `bytes` bytes starting at `at` lies in the file.
void needBytes(const qelByteReader& in, std::size_t at, std::uint64_t bytes, qelImageHeader& header)
{
    // Comparing with what is left after `at` avoids the sum at + bytes, which could wrap. The
    // first test keeps the subtraction from going below zero. In a file of 100 bytes with `at` 40,
    // 60 bytes fit and 61 do not.
    if (at > in.size() || bytes > in.size() - at)
        header.cutShort();
}

}  // namespace

void inspectBmp(qelByteReader& in, qelImageHeader& header)
{
    in.seek(10);
    const std::uint64_t pixelsAt = in.u32le();
    const std::uint32_t infoSize = in.u32le();
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = 0;
    // The 12-byte header has unsigned 16-bit sizes and no compression field, so compression keeps
    // its 0 and the rows count as flat.
    if (infoSize == 12) {
        width = in.u16le();
        height = in.u16le();
        in.u16le();
        bits = in.u16le();
    } else {
        // The cast to 32 bits brings the sign back before widening: 0xFFFFFFFE becomes -2, a
        // top-down image of 2 rows. In 64 bits even the lowest 32-bit value can be negated.
        width = static_cast<std::int32_t>(in.u32le());
        height = static_cast<std::int32_t>(in.u32le());
    }
    // A negative height stands for rows top-down.
    if (!in.ranOut() && !header.claimSize(width, height < 0 ? -height : height))
        return;
    if (infoSize != 12) {
        in.u16le();
        bits = in.u16le();
        compression = in.u32le();
    }
    // A header that ended before its size was read skips claimSize and arrives here, so no size
    // made of missing bytes is claimed.
    if (in.ranOut()) {
        header.cutShort();
        return;
    }
    const std::uint64_t dataBytes = pixelsAt < in.size() ? in.size() - pixelsAt : 0;
    if (compression == 1 || compression == 2) {
        // A run of 255 pixels in two bytes.
        header.boundBy(255.0 / 2.0, dataBytes);
    } else if (compression == 0 || compression == 3 || compression == 6) {
        // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
        // so 12 bytes.
        const std::uint64_t rowBytes = (std::uint64_t(header.width) * bits + 31) / 32 * 4;
        needBytes(in, static_cast<std::size_t>(std::min<std::uint64_t>(pixelsAt, SIZE_MAX)),
                  rowBytes * std::uint64_t(header.height), header);
    } else {
        // For other compressions the run lengths are not known here, so only the general ceiling
        // applies.
        header.boundBy(static_cast<double>(qelImageHeader::kMaxPixelsPerByte), dataBytes);
    }
}

// Needs the second byte to be the format digit, 1 to 7. Kinds 1 to 3 are text, 4 to 6 binary, and
// 7 has named header fields.
void inspectPnm(qelByteReader& in, qelImageHeader& header)
{
    const int kind = in.data()[1] - '0';
    // The maximum of 1 stands for kinds 1 and 4, whose headers have none. For PAM these values
    // hold wherever a field is absent.
    std::int64_t width = 0, height = 0, maximum = 1, channels = kind == 3 || kind == 6 ? 3 : 1;
    if (kind == 7) {
        // PAM: named header lines up to ENDHDR.
        in.seek(3);
        for (;;) {
            const std::string line = headerLine(in, 256);
            // ENDHDR may be the last thing in the file: it passes here, and needBytes then finds
            // the pixels missing.
            if (in.ranOut() || (in.left() == 0 && line != "ENDHDR")) {
                header.cutShort();
                return;
            }
            char name[16] = {};
            long long value = 0;
            if (line == "ENDHDR")
                break;
            // The width of 15 leaves room in name for the terminating zero. Lines without a
            // number, such as "TUPLTYPE RGB", match fewer than two fields and are passed over.
            if (std::sscanf(line.c_str(), "%15s %lld", name, &value) == 2) {
                const std::string key = name;
                if (key == "WIDTH")
                    width = value;
                else if (key == "HEIGHT")
                    height = value;
                else if (key == "DEPTH")
                    channels = value;
                else if (key == "MAXVAL")
                    maximum = value;
            }
        }
    } else {
        in.seek(2);
        width = headerNumber(in);
        height = headerNumber(in);
        if (kind != 1 && kind != 4)
            maximum = headerNumber(in);
        // A missing number is damage if bytes remain, such as a letter in its place, but a short
        // file if nothing does.
        if (width < 0 || height < 0 || maximum < 0) {
            in.left() == 0 ? header.cutShort() : header.refuse("its PNM header is damaged");
            return;
        }
        // One white space character ends the header.
        if (in.left() == 0 || !isSpace(in.u8())) {
            // Just one byte is taken above, since the first byte of binary pixel data may itself
            // have the value of a space.
            in.ranOut() || in.left() == 0 ? header.cutShort() : header.refuse("its PNM header is damaged");
            return;
        }
    }
    if (!header.claimSize(width, height))
        return;
    // These limits keep the byte counts below small and rule out a division by zero channels in
    // the text formats.
    if (maximum <= 0 || maximum > 65535 || channels <= 0 || channels > 4) {
        header.refuse("its PNM header is damaged");
        return;
    }
    const std::uint64_t sampleBytes = maximum > 255 ? 2 : 1;
    // Memory is counted with at least three channels: 8-bit grey takes 3 bytes a pixel, and four
    // 16-bit channels take 8.
    header.bytesPerPixel = static_cast<int>(std::max<std::int64_t>(channels, 3) * sampleBytes);
    const std::uint64_t pixels = header.pixels();
    switch (kind) {
    // Text bitmaps may write their digits without spaces, so one byte can give one pixel.
    case 1:
        header.boundBy(1.0, in.left());
        break;
    case 2:
    // Each sample needs at least one digit, so a colour pixel takes at least 3 bytes, or 1/3 pixel
    // per byte.
    case 3:
        header.boundBy(1.0 / static_cast<double>(channels), in.left());
        break;
    // Eight pixels share a byte and each row starts on a new one: a width of 10 gives (10 + 7) / 8
    // = 2 bytes.
    case 4:
        needBytes(in, in.at(), (std::uint64_t(header.width) + 7) / 8 * std::uint64_t(header.height), header);
        break;
    default:
        needBytes(in, in.at(), pixels * std::uint64_t(channels) * sampleBytes, header);
        break;
    }
}

void inspectPfm(qelByteReader& in, qelImageHeader& header)
{
    const int channels = in.data()[1] == 'F' ? 3 : 1;
    in.seek(2);
    const std::int64_t width = headerNumber(in);
    const std::int64_t height = headerNumber(in);
    if (width < 0 || height < 0) {
        in.left() == 0 ? header.cutShort() : header.refuse("its PFM header is damaged");
        return;
    }
    // The scale, a decimal number whose sign gives the byte order.
    while (in.left() > 0 && isSpace(in.data()[in.at()]))
        in.u8();
    // The text of the scale is not parsed, as byte order does not change the size. Reading the
    // line also moves the reader to the first pixel byte.
    const std::string scale = headerLine(in, 64);
    if (in.ranOut() || scale.empty()) {
        header.cutShort();
        return;
    }
    if (!header.claimSize(width, height))
        return;
    // A decoded pixel counts as three floats even for a grey file, while the file itself is
    // measured with its own number of channels.
    header.bytesPerPixel = 4 * 3;
    needBytes(in, in.at(), header.pixels() * channels * 4, header);
}

void inspectSunRaster(qelByteReader& in, qelImageHeader& header)
{
    // The fields are big-endian and follow the 4-byte signature. The two values read and dropped
    // are the data length and the colour map type; the size needed is worked out from width,
    // height and depth instead.
    in.seek(4);
    const std::uint32_t width = in.u32be();
    const std::uint32_t height = in.u32be();
    const std::uint32_t depth = in.u32be();
    in.u32be();
    const std::uint32_t type = in.u32be();
    in.u32be();
    const std::uint64_t mapBytes = in.u32be();
    if (!claimReadSize(in, header, width, height))
        return;
    // Depth divides the run-length bound below, so zero must be turned away first. At 24 bits that
    // bound is 256 / 3 * 8 / 24, about 28.4 pixels per byte.
    if (depth == 0 || depth > 32) {
        header.refuse("its Sun raster depth of " + std::to_string(depth) + " bits is not read");
        return;
    }
    const std::uint64_t pixelsAt = 32 + mapBytes;
    const std::uint64_t dataBytes = pixelsAt < in.size() ? in.size() - pixelsAt : 0;
    if (pixelsAt > in.size()) {
        header.cutShort();
    } else if (type == 2) {
        // A run of 256 bytes in three.
        header.boundBy(256.0 / 3.0 * 8.0 / depth, dataBytes);
    } else {
        // Rows are padded to 2 bytes: 3 pixels of 8 bits are 24 bits, (24 + 15) / 16 = 2 units, so
        // 4 bytes.
        const std::uint64_t rowBytes = (std::uint64_t(width) * depth + 15) / 16 * 2;
        needBytes(in, static_cast<std::size_t>(pixelsAt), rowBytes * height, header);
    }
}

void inspectHdr(qelByteReader& in, qelImageHeader& header)
{
    // As OpenCV reads it: lines up to a blank one, then "-Y <rows> +X <columns>".
    bool format = false;
    for (;;) {
        const std::string line = headerLine(in, 4096);
        // Even a blank last line is too early an end, because the size line must still follow.
        if (in.ranOut() || in.left() == 0) {
            header.cutShort();
            return;
        }
        if (line.empty())
            break;
        if (line == "FORMAT=32-bit_rle_rgbe")
            format = true;
    }
    if (!format) {
        header.refuse("its Radiance header does not say FORMAT=32-bit_rle_rgbe");
        return;
    }
    const std::string size = headerLine(in, 128);
    long long rows = 0, columns = 0;
    // Only this one orientation matches. Rows come first in the text, but claimSize takes the
    // columns first.
    if (std::sscanf(size.c_str(), "-Y %lld +X %lld", &rows, &columns) != 2) {
        in.ranOut() ? header.cutShort()
                    : header.refuse("its Radiance image size is not \"-Y <rows> +X <columns>\"");
        return;
    }
    if (!header.claimSize(columns, rows))
        return;
    header.bytesPerPixel = 3 * 4;
    const std::uint64_t width = std::uint64_t(header.width);
    const std::uint64_t flat = header.pixels() * 4;
    // The run-length form exists only for widths from 8 to 32767; outside that range, pixels are
    // plain groups of 4 bytes.
    if (width < 8 || width > 0x7fff) {
        needBytes(in, in.at(), flat, header);
        return;
    }
    for (std::uint64_t row = 0; row < std::uint64_t(header.height); ++row) {
        // The position is kept because the next four bytes may turn out to be a flat pixel rather
        // than a scanline marker, and must then be counted as data.
        const std::size_t start = in.at();
        const int c0 = in.u8(), c1 = in.u8(), c2 = in.u8(), c3 = in.u8();
        if (c0 != 2 || c1 != 2 || (c2 & 0x80)) {
            // Not run-length coded: the rest of the image is flat.
            needBytes(in, start, (std::uint64_t(header.height) - row) * width * 4, header);
            return;
        }
        // The marker repeats the width, high byte first: 1 and 44 give 256 + 44 = 300.
        if (static_cast<std::uint64_t>(c2 << 8 | c3) != width) {
            in.ranOut() ? header.cutShort() : header.refuse("a Radiance scanline has the wrong width");
            return;
        }
        // The four channels of a row are coded one after another, and each must fill the width
        // exactly.
        for (int channel = 0; channel < 4; ++channel) {
            std::uint64_t filled = 0;
            while (filled < width) {
                const int count = in.u8();
                in.skip(1);  // the value
                if (in.ranOut()) {
                    header.cutShort();
                    return;
                }
                // A count above 128 repeats one value count - 128 times; otherwise that many
                // values follow. The byte skipped above is the run's value or the first of the
                // literals: 130 is a run of 2, while 5 leaves 4 more bytes to skip.
                const int run = count > 128 ? count - 128 : count;
                // A run of zero would make no progress, and one longer than the rest of the row
                // would spill into the next channel.
                if (run == 0 || static_cast<std::uint64_t>(run) > width - filled) {
                    header.refuse("a Radiance scanline is damaged");
                    return;
                }
                if (count <= 128)
                    in.skip(static_cast<std::uint64_t>(run - 1));
                filled += static_cast<std::uint64_t>(run);
            }
        }
        // Skipping the last literals can pass the end of the file after the check inside the loop,
        // so the row is tested once more.
        if (in.ranOut()) {
            header.cutShort();
            return;
        }
    }
}

namespace {

// Channels stb_image gives a TGA of this many bits per pixel (0: none it reads).
int tgaChannels(int bits, bool grey)
{
    switch (bits) {
    case 8:
        return 1;
    case 16:
        // 16 bits are grey with alpha in a grey image, but packed colour without alpha otherwise.
        return grey ? 2 : 3;
    case 15:
        return 3;
    case 24:
    case 32:
        return bits / 8;
    default:
        return 0;
    }
}

}  // namespace

// The format has no signature at its start, so the header is judged by whether its fields fit
// together. A colour map must go with the mapped types 1 and 9, and the other types must have
// none. The reader is not moved.
bool looksLikeTga(const qelByteReader& in)
{
    if (in.size() < 18)
        return false;
    const unsigned char* b = in.data();
    const int mapType = b[1], type = b[2], mapBits = b[7], bits = b[16];
    if (mapType == 1) {
        if (type != 1 && type != 9)
            return false;
        if (mapBits != 8 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return false;
        if (bits != 8 && bits != 16)
            return false;
        return true;
    }
    if (mapType != 0 || (type != 2 && type != 3 && type != 10 && type != 11))
        return false;
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

void inspectTga(qelByteReader& in, qelImageHeader& header)
{
    const unsigned char* b = in.data();
    const int idBytes = b[0];
    const bool mapped = b[1] == 1;
    // Run-length types are the plain ones plus 8, so the low three bits give the kind: 10 becomes
    // 2, with runLength set.
    const int type = b[2] & 7;
    const bool runLength = b[2] >= 8;
    const std::uint32_t mapStart = b[3] | b[4] << 8;
    const std::uint32_t mapLength = b[5] | b[6] << 8;
    const int mapBits = b[7];
    const int bits = b[16];
    if (!header.claimSize(b[12] | b[13] << 8, b[14] | b[15] << 8))
        return;
    header.bytesPerPixel = 4;
    // For a mapped image the channels come from the map's entries, since the pixels are only
    // indexes.
    const int channels = mapped ? tgaChannels(mapBits, false) : tgaChannels(bits, type == 3);
    if (channels == 0) {
        header.refuse("its TGA pixel format is not read");
        return;
    }
    // stb_image skips the image's id, then, for a colour map, as many bytes
    // as the map's first index says before reading the map.
    std::uint64_t at = 18 + std::uint64_t(idBytes);
    if (mapped) {
        if (mapLength == 0) {
            header.refuse("its TGA colour map is empty");
            return;
        }
        // Entries of 15 or 16 bits decode to 3 channels but take 2 bytes in the file. With no id
        // and a first index of 0, a map of 256 entries of 24 bits ends at 18 + 768 = 786.
        at += mapStart + std::uint64_t(mapLength) * (mapBits == 15 || mapBits == 16 ? 2 : channels);
    }
    if (at > in.size()) {
        header.cutShort();
        return;
    }
    // 15 bits need their own case, as 15 / 8 would give 1 byte instead of 2. At 24 bits a pixel is
    // 3 bytes, which makes the run-length bound 128 / 4 = 32 pixels per byte.
    const std::uint64_t pixelBytes = mapped       ? std::uint64_t(bits) / 8
                                     : bits == 15 ? 2
                                                  : std::uint64_t(bits) / 8;
    if (!runLength) {
        needBytes(in, static_cast<std::size_t>(at), header.pixels() * pixelBytes, header);
        return;
    }
    // A packet of 128 pixels: its count byte and one pixel.
    header.boundBy(128.0 / double(1 + pixelBytes), in.size() - at);
}

void inspectPic(qelByteReader& in, qelImageHeader& header)
{
    in.seek(92);
    const std::uint32_t width = in.u16be();
    const std::uint32_t height = in.u16be();
    if (!claimReadSize(in, header, width, height))
        return;
    header.bytesPerPixel = 4;
    in.skip(8);
    // The channel packets, as stb_image reads them.
    struct Packet
    {
        int type;
        int bytes;  // one per channel the packet holds
    };
    std::vector<Packet> packets;
    for (bool chained = true; chained;) {
        // The limit is tested before a packet is read, so ten are accepted and an eleventh is
        // refused.
        if (packets.size() == 10) {
            header.refuse("the PIC file has too many channel packets");
            return;
        }
        chained = in.u8() != 0;
        const int size = in.u8();
        const int type = in.u8();
        const int channel = in.u8();
        if (in.ranOut() || in.left() == 0) {
            header.cutShort();
            return;
        }
        // A packet of no channel would make pixels of no bytes.
        if (size != 8 || type > 2 || (channel & 0xf0) == 0) {
            header.refuse("the PIC file's channel packets are not read");
            return;
        }
        // The high four bits each name a channel stored as one byte: 0xE0 has three bits set, so 3
        // bytes.
        packets.push_back({type, __builtin_popcount(static_cast<unsigned>(channel) & 0xf0)});
    }
    // Its densest code: a run of 65535 pixels in 4 bytes.
    header.boundBy(65535.0 / 4.0, in.left());
    if (!header.isAccepted())
        return;
    // Every row of every packet, counting only, so that a file cut short is
    // refused before the image is allocated.
    const std::uint64_t columns = width;
    for (std::uint64_t row = 0; row < height; ++row) {
        for (const Packet& packet : packets) {
            // Type 0 is uncompressed, type 1 has only runs, and type 2 mixes runs with literals.
            // Each packet covers the whole row for its own channels.
            if (packet.type == 0) {
                in.skip(columns * std::uint64_t(packet.bytes));
            } else {
                std::uint64_t left = columns;
                while (left > 0 && !in.ranOut()) {
                    std::uint64_t count = in.u8();
                    if (in.left() == 0) {
                        header.cutShort();
                        return;
                    }
                    if (packet.type == 1) {
                        in.skip(std::uint64_t(packet.bytes));
                        // A pure run may reach past the row's end and is clipped, while a mixed
                        // code that does so is refused below. A count of 0 still uses up bytes, so
                        // the loop ends.
                        left -= std::min(count, left);
                        continue;
                    }
                    if (count >= 128) {
                        // 128 announces a 16-bit count; above it, 129 to 255 mean runs of 2 to
                        // 128. Below it, 0 to 127 mean 1 to 128 literal pixels.
                        count = count == 128 ? in.u16be() : count - 127;
                        in.skip(std::uint64_t(packet.bytes));
                    } else {
                        ++count;
                        in.skip(count * std::uint64_t(packet.bytes));
                    }
                    if (count > left) {
                        header.refuse("a PIC scanline overruns the image");
                        return;
                    }
                    left -= count;
                }
            }
            if (in.ranOut()) {
                header.cutShort();
                return;
            }
        }
    }
}

void inspectGif(qelByteReader& in, qelImageHeader& header)
{
    in.seek(6);
    const std::uint32_t screenWidth = in.u16le();
    const std::uint32_t screenHeight = in.u16le();
    const int flags = in.u8();
    in.skip(2);
    if (!claimReadSize(in, header, screenWidth, screenHeight))
        return;
    header.bytesPerPixel = 4;
    // The low three bits give the table's size: 7 means 2 << 7 = 256 colours of 3 bytes, so 768
    // bytes.
    if (flags & 0x80)
        in.skip(3u * (2u << (flags & 7)));
    if (in.ranOut()) {
        header.cutShort();
        return;
    }
    // The blocks up to the first picture, as stb_image reads them.
    for (;;) {
        const int tag = in.u8();
        if (in.ranOut()) {
            header.cutShort();
            return;
        }
        if (tag == 0x2c)
            break;
        if (tag == 0x3b) {
            header.refuse("the GIF file holds no image");
            return;
        }
        if (tag != 0x21) {
            header.refuse("the GIF file's blocks are damaged");
            return;
        }
        const int label = in.u8();
        // This is the first block's length byte. The check below may read it, so the reader
        // returns here before walking the blocks.
        const std::size_t blocks = in.at();
        // stb_image reads a graphic control block of another size as the end of its extension.
        if (label == 0xf9 && in.u8() != 4 && !in.ranOut()) {
            header.refuse("its GIF graphic control block is " + std::to_string(in.data()[blocks]) +
                          " bytes long, where it has 4");
            return;
        }
        in.seek(blocks);
        // Each block is a length byte and that many bytes; a length of zero ends the chain.
        for (int length = in.u8(); length != 0 && !in.ranOut(); length = in.u8())
            in.skip(std::uint64_t(length));
    }
    // The position of the picture's 0x2c tag, which has already been read, hence the 1 taken off.
    header.pictureAt = in.at() - 1;
    const std::uint32_t left = in.u16le(), top = in.u16le();
    const std::uint32_t imageWidth = in.u16le(), imageHeight = in.u16le();
    const int imageFlags = in.u8();
    if (imageFlags & 0x80)
        in.skip(3u * (2u << (imageFlags & 7)));
    const int codeSize = in.u8();
    if (in.ranOut()) {
        header.cutShort();
        return;
    }
    if (left + imageWidth > screenWidth || top + imageHeight > screenHeight) {
        header.refuse("the GIF image lies outside its screen");
        return;
    }
    // The picture is what is read: what a larger screen holds around it on
    // the first frame carries no pixels.
    if (!header.claimSize(imageWidth, imageHeight))
        return;
    if (!(flags & 0x80) && !(imageFlags & 0x80)) {
        header.refuse("the GIF image has no colour table");
        return;
    }
    if (codeSize > 12) {
        header.refuse("the GIF image's code size of " + std::to_string(codeSize) + " bits is not valid");
        return;
    }
    // Its data blocks, the only bytes that carry its pixels: LZW gives at
    // most 4096 pixels for a code of 12 bits.
    const std::size_t data = in.at();
    std::uint64_t dataBytes = 0;
    for (int length = in.u8(); length != 0 && !in.ranOut(); length = in.u8()) {
        in.skip(std::uint64_t(length));
        dataBytes += std::uint64_t(length);
    }
    if (in.ranOut()) {
        header.cutShort();
        return;
    }
    header.boundBy(4096.0 / 1.5, dataBytes);
    if (!header.isAccepted())
        return;
    in.seek(data);
    // The LZW codes, to count the pixels they give.
    const std::uint64_t wanted = std::uint64_t(imageWidth) * imageHeight;
    // The number of pixels each code stands for. Plain colours keep the 1, and a code added later
    // is one longer than the code it extends.
    std::vector<std::uint32_t> lengths(8193, 1);
    // With a code size of 8, 256 clears the table, 257 ends the data, 258 is the first free code,
    // and codes start at 9 bits.
    const int clear = 1 << codeSize;
    int bitsPerCode = codeSize + 1;
    int mask = (1 << bitsPerCode) - 1;
    int available = clear + 2;
    int previous = -1;
    bool cleared = false;
    std::uint64_t given = 0;
    std::uint32_t bits = 0;
    int validBits = 0;
    int blockLeft = 0;
    for (;;) {
        // Bits are taken lowest first, a byte at a time. Codes have at most 13 bits, so the buffer
        // never holds more than 20 of its 32.
        if (validBits < bitsPerCode) {
            if (blockLeft == 0) {
                blockLeft = in.u8();
                if (blockLeft == 0)
                    break;
            }
            --blockLeft;
            bits |= std::uint32_t(in.u8()) << validBits;
            validBits += 8;
            if (in.ranOut())
                break;
            continue;
        }
        const int code = static_cast<int>(bits & static_cast<std::uint32_t>(mask));
        bits >>= bitsPerCode;
        validBits -= bitsPerCode;
        if (code == clear) {
            bitsPerCode = codeSize + 1;
            mask = (1 << bitsPerCode) - 1;
            available = clear + 2;
            previous = -1;
            cleared = true;
        } else if (code == clear + 1) {
            // The rest of this block and the blocks after it are passed over, which leaves the
            // reader behind the picture's data.
            in.skip(std::uint64_t(blockLeft));
            for (int length = in.u8(); length != 0 && !in.ranOut(); length = in.u8())
                in.skip(std::uint64_t(length));
            break;
        } else if (code <= available && cleared) {
            // The new entry is made before the code is looked up, because the code may be that
            // very entry. If the previous code gave 3 pixels, code == available then gives 4.
            // Right after a clear there is nothing to extend, so such a code is refused.
            if (previous >= 0) {
                if (available >= 8192) {
                    header.refuse("the GIF image's codes are damaged");
                    return;
                }
                lengths[static_cast<std::size_t>(available)] =
                    lengths[static_cast<std::size_t>(previous)] + 1;
                ++available;
            } else if (code == available) {
                header.refuse("the GIF image's codes are damaged");
                return;
            }
            // Pixels beyond the picture's size are not counted, which also keeps the sum from
            // growing without limit.
            given = std::min(wanted, given + lengths[static_cast<std::size_t>(code)]);
            // Codes widen once the next free one no longer fits: at 512 with 9 bits, 512 & 511 is
            // 0 and the width becomes 10. At 4096 the second test stops this, so widening ends at
            // 12 bits.
            if ((available & mask) == 0 && available <= 0x0fff) {
                ++bitsPerCode;
                mask = (1 << bitsPerCode) - 1;
            }
            previous = code;
        } else {
            header.refuse("the GIF image's codes are damaged");
            return;
        }
    }
    if (in.ranOut()) {
        header.cutShort();
        return;
    }
    // Too few pixels is not a refusal: the image stays accepted and carries a note.
    if (given < wanted)
        header.note = "holds " + std::to_string(given) + " of its " + std::to_string(wanted) +
                      " pixels; the others are left blank";
}

// Only what readLayout records in the header is kept; the layout itself is dropped on return.
void inspectPsd(qelByteReader& in, qelImageHeader& header)
{
    qelPsdImage::Layout layout;
    qelPsdImage::readLayout(in, layout, header);
}

}  // namespace imageformats
}  // namespace QVD
