/*
 * Turns the merged picture of a PSD file into an OpenCV image in two passes. The first walks the
 * header, refuses what is not supported and notes where the row counts and pixels start, without
 * unpacking anything. The second reads the channels, which the file stores one whole plane after
 * another, into 8-bit planes and merges them in OpenCV's blue-first order. Decoding relies on the
 * first pass for its offsets and size checks, so it goes on only when the header was accepted.
 */
#include "qel/render/qelPsdImage.h"

#include <algorithm>
#include <vector>

namespace QVD {

namespace {

// PackBits repeats a byte 128 times for two.
constexpr double kPackBitsBytesPerByte = 64.0;

// One row of PackBits from `in` into `row`; false unless the row's bytes give
// exactly its samples.
bool unpackRow(qelByteReader& in, std::size_t rowBytes, std::vector<unsigned char>& row)
{
    row.clear();
    const std::size_t end = in.at() + rowBytes;
    while (in.at() < end) {
        // A control byte below 128 announces n + 1 literal bytes, one above it 257 - n copies of
        // the next byte: 2 is followed by three literals, 254 repeats one byte three times. 128
        // itself produces nothing.
        const int n = in.u8();
        if (n < 128) {
            for (int i = 0; i <= n; ++i)
                row.push_back(in.u8());
        } else if (n > 128) {
            const unsigned char value = in.u8();
            row.insert(row.end(), static_cast<std::size_t>(257 - n), value);
        }
        // Checked after each packet, so one that crosses the row's stated byte count fails instead
        // of eating into the next row.
        if (in.ranOut() || in.at() > end)
            return false;
    }
    return true;
}

}  // namespace

void qelPsdImage::readLayout(qelByteReader& in, Layout& layout, qelImageHeader& header)
{
    in.seek(4);
    const std::uint32_t version = in.u16be();
    in.skip(6);
    layout.channels = static_cast<int>(in.u16be());
    const std::uint32_t height = in.u32be();
    const std::uint32_t width = in.u32be();
    if (in.ranOut()) {
        header.cutShort();
        return;
    }
    if (version != 1) {
        header.refuse("only PSD files of version 1 are read, not of version " + std::to_string(version));
        return;
    }
    if (!header.claimSize(width, height))
        return;
    const std::uint32_t depth = in.u16be();
    const std::uint32_t mode = in.u16be();
    // Each of these sections starts with its own 32-bit length, so reading the length and skipping
    // that far lands on the next one.
    for (int section = 0; section < 3; ++section)
        in.skip(in.u32be());  // colour mode data, image resources, layers
    const std::uint32_t compression = in.u16be();
    if (in.ranOut()) {
        header.cutShort();
        return;
    }
    if (depth != 8 && depth != 16) {
        header.refuse("its " + std::to_string(depth) + "-bit PSD channels are not read");
        return;
    }
    if (mode != 1 && mode != 3) {
        header.refuse("its PSD colour mode " + std::to_string(mode) + " is neither grey (1) nor RGB (3)");
        return;
    }
    if (compression > 1) {
        header.refuse("its PSD compression " + std::to_string(compression) + " is not read");
        return;
    }
    layout.grey = mode == 1;
    // Extra channels are left unread: an RGB file with six gives four, a grey one with three gives
    // two.
    layout.readChannels = std::min(layout.channels, layout.grey ? 2 : 4);
    if (layout.readChannels < (layout.grey ? 1 : 3)) {
        header.refuse("its PSD picture has " + std::to_string(layout.channels) + " channels");
        return;
    }
    layout.bytesPerSample = depth == 16 ? 2 : 1;
    layout.packBits = compression == 1;
    header.bytesPerPixel = 4;
    // Computed in 64 bits. A 100 x 50 picture of 16-bit samples has planes of 10000 bytes, so raw
    // RGB needs 30000 bytes left in the file.
    const std::uint64_t planeBytes = header.pixels() * std::uint64_t(layout.bytesPerSample);
    if (!layout.packBits) {
        layout.pixelsAt = in.at();
        if (planeBytes * std::uint64_t(layout.readChannels) > in.left())
            header.cutShort();
        return;
    }
    // PackBits: each row's byte count first, for every channel of the file.
    layout.rowCountsAt = in.at();
    const std::uint64_t rows = std::uint64_t(header.height) * std::uint64_t(layout.channels);
    if (rows * 2 > in.left()) {
        header.cutShort();
        return;
    }
    std::uint64_t packed = 0;
    // Only the channels that will be read are summed; they come first in the table.
    for (std::uint64_t row = 0; row < std::uint64_t(header.height) * std::uint64_t(layout.readChannels);
         ++row)
        packed += in.u16be();
    // Jumps over the whole table, including the counts of unread channels, to the first packed
    // row.
    in.seek(layout.rowCountsAt + static_cast<std::size_t>(rows * 2));
    layout.pixelsAt = in.at();
    if (packed > in.left()) {
        header.cutShort();
        return;
    }
    // The most pixels one packed byte can yield: for 8-bit RGB 64 / 3, about 21. A header claiming
    // far more than its packed data could fill is caught before planes are allocated.
    header.boundBy(kPackBitsBytesPerByte / (layout.bytesPerSample * layout.readChannels), packed);
}

cv::Mat qelPsdImage::decode(const unsigned char* bytes, std::size_t size, std::string& reason)
{
    qelByteReader in(bytes, size);
    qelImageHeader header;
    Layout layout;
    readLayout(in, layout, header);
    if (!header.isAccepted()) {
        reason = header.reason;
        return {};
    }
    const std::size_t columns = static_cast<std::size_t>(header.width);
    const std::size_t rows = static_cast<std::size_t>(header.height);
    const std::size_t rowBytes = columns * static_cast<std::size_t>(layout.bytesPerSample);
    // The channels as planes of 8 bits: the high byte of 16-bit samples.
    std::vector<cv::Mat> planes;
    std::vector<unsigned char> row;
    // A second cursor over the same bytes, since row counts and packed rows are read in step from
    // different places. Raw files never use it.
    qelByteReader counts(bytes, size, layout.rowCountsAt);
    in.seek(layout.pixelsAt);
    for (int c = 0; c < layout.readChannels; ++c) {
        cv::Mat plane(header.height, header.width, CV_8UC1);
        for (std::size_t r = 0; r < rows; ++r) {
            const unsigned char* samples = nullptr;
            if (layout.packBits) {
                if (!unpackRow(in, counts.u16be(), row) || row.size() != rowBytes) {
                    reason = "a PSD row does not unpack to its width";
                    return {};
                }
                samples = row.data();
            } else {
                samples = bytes + in.at();
                in.skip(rowBytes);
            }
            unsigned char* out = plane.ptr(static_cast<int>(r));
            // Samples are big-endian, so stepping by the sample size from the first byte picks the
            // high one: 0xABCD becomes 0xAB.
            for (std::size_t x = 0; x < columns; ++x)
                out[x] = samples[x * static_cast<std::size_t>(layout.bytesPerSample)];
        }
        planes.push_back(plane);
    }
    if (layout.grey) {
        if (planes.size() == 1)
            return planes[0];
        // Grey is repeated into blue, green and red, and the second channel becomes alpha.
        const cv::Mat bgra[] = {planes[0], planes[0], planes[0], planes[1]};
        cv::Mat image;
        cv::merge(bgra, 4, image);
        return image;
    }
    const cv::Mat alpha =
        planes.size() == 4 ? planes[3] : cv::Mat(header.height, header.width, CV_8UC1, cv::Scalar(255));
    const cv::Mat bgra[] = {planes[2], planes[1], planes[0], alpha};
    cv::Mat image;
    cv::merge(bgra, 4, image);
    // Tests the file's channel count, so the opaque alpha made up for three-channel files is never
    // processed.
    if (layout.channels >= 4) {
        // Photoshop merges a picture with alpha onto white: take the white out
        // again, c' = c / a + 255 (1 - 1 / a), kept within a byte.
        for (int r = 0; r < image.rows; ++r) {
            cv::Vec4b* p = image.ptr<cv::Vec4b>(r);
            for (int x = 0; x < image.cols; ++x) {
                // Alpha 0 would divide by zero, and at 255 the formula changes nothing.
                if (p[x][3] == 0 || p[x][3] == 255)
                    continue;
                const float a = p[x][3] / 255.0f;
                const float ra = 1.0f / a;
                const float white = 255.0f * (1.0f - ra);
                // With alpha 51, a is 0.2, ra is 5 and white is -1020: a colour of 230 becomes
                // 130, while 200 gives -20 and is clamped to 0.
                for (int k = 0; k < 3; ++k)
                    p[x][k] = static_cast<unsigned char>(std::clamp(p[x][k] * ra + white, 0.0f, 255.0f));
            }
        }
    }
    return image;
}

}  // namespace QVD
