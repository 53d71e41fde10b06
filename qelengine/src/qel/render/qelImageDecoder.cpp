#include "qel/render/qelImageDecoder.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include "qel/render/qelPsdImage.h"
#include "qel/render/qelStbImage.h"

namespace QVD {

namespace {

// Room for what the helper maps besides the picture: its threads' stacks,
// the allocator's arenas, the codecs' tables.
constexpr std::uint64_t kBaseMemory = std::uint64_t(256) << 20;

// The address space each decoder took beyond the file's bytes, as a multiple
// of its picture's bytes, measured on pictures of 1024 to 8192 pixels a side
// (in brackets), with room above it.
double decoderNeed(qelImageHeader::Format format)
{
    using Format = qelImageHeader::Format;
    switch (format) {
    case Format::Png:        // 1.0: the picture, row by row
    case Format::Bmp:        // 1.0
    case Format::Pnm:        // 1.0
    case Format::SunRaster:  // 1.0
        return 1.5;
    case Format::Jpeg:  // 1.0 baseline; progressive 2.0 at 4:2:0, 3.0 at 4:4:4 (its coefficients), 3.7 CMYK
        return 4.0;
    case Format::Tiff:  // 2.0 uncompressed, 1.6 LZW, 1.4 at 16 bits: the picture and a strip buffer
        return 2.5;
    case Format::WebP:  // 2.65
        return 3.5;
    case Format::Jpeg2000:  // 5.4 to 5.9 at 8 bits, 3.3 to 3.5 at 16: OpenJPEG's 32-bit samples
        return 7.0;
    case Format::Pfm:  // 4.9: the file's floats and their conversion
        return 6.0;
    case Format::Hdr:  // 2.0
        return 3.0;
    case Format::Dicom:  // 2.0: GDCM's buffer and the picture
        return 4.0;
    case Format::Gif:  // 2.25: stb_image's picture, background and history
    case Format::Tga:  // 2.0: the picture and its conversion
    case Format::Pic:  // 1.0
    case Format::Psd:  // 2.0: the channels' planes and the merged picture
        return 3.0;
    case Format::Unknown:
        break;
    }
    return 4.0;
}

// Allocates the helper's large images in memory files, the pixels on the
// second page, the first left for the answer's description: a picture
// OpenCV decodes goes to the program as the file it was decoded into, with no
// copy (each copy of a large picture costs first touches of its pages).
class SharedPictureAllocator : public cv::MatAllocator
{
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i)
            total *= static_cast<std::size_t>(sizes[i]);
        if (data || total < kSmallest)
            return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
        const std::size_t mapped = qelImageDecoder::kPixelsAt + total;
        const int file = ::memfd_create("qel-picture", MFD_CLOEXEC);
        // Its pages had at once: one by one, each first touch is a fault.
        void* memory =
            file < 0 || ::fallocate(file, 0, 0, static_cast<off_t>(mapped)) != 0
                ? MAP_FAILED
                : ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, file, 0);
        if (memory == MAP_FAILED) {
            qelIsolatedService::noteFailedAllocation();
            if (file >= 0)
                ::close(file);
            CV_Error(cv::Error::StsNoMem, "a picture's memory file cannot be had");
        }
        std::size_t element = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0 && step; --i) {
            step[i] = element;
            element *= static_cast<std::size_t>(sizes[i]);
        }
        auto* u = new cv::UMatData(this);
        u->origdata = static_cast<uchar*>(memory);
        u->data = u->origdata + qelImageDecoder::kPixelsAt;
        u->size = total;
        u->handle = reinterpret_cast<void*>(static_cast<std::intptr_t>(file));
        return u;
    }
    bool allocate(cv::UMatData*, cv::AccessFlag, cv::UMatUsageFlags) const override { return false; }
    void deallocate(cv::UMatData* u) const override
    {
        if (!u)
            return;
        ::munmap(u->origdata, qelImageDecoder::kPixelsAt + u->size);
        ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(u->handle)));
        delete u;
    }

    // The memory file that holds the image's pixels as they lie, or -1.
    int fileOf(const cv::Mat& image) const
    {
        if (!image.u || image.u->currAllocator != this || image.data != image.u->data ||
            !image.isContinuous())
            return -1;
        return static_cast<int>(reinterpret_cast<std::intptr_t>(image.u->handle));
    }

private:
    // Smaller images are not worth a file of their own.
    static constexpr std::size_t kSmallest = std::size_t(1) << 20;
};

const SharedPictureAllocator& sharedPictures()
{
    static const SharedPictureAllocator allocator;
    return allocator;
}

}  // namespace

std::uint64_t qelImageDecoder::getMemoryNeed(const qelImageHeader& header)
{
    const double picture = static_cast<double>(header.pixels()) * std::max(header.bytesPerPixel, 1);
    return kBaseMemory + static_cast<std::uint64_t>(decoderNeed(header.format) * picture);
}

cv::Mat qelImageDecoder::decode(const unsigned char* bytes, std::size_t size, int file,
                                const qelImageHeader& header, std::string& reason)
{
    if (header.format == qelImageHeader::Format::Psd)
        return qelPsdImage::decode(bytes, size, reason);
    if (!header.isReadByOpenCV())
        return qelStbImage::decode(bytes, size, header, reason);
    if (file < 0) {
        reason = "OpenCV reads the " + std::string(header.formatName()) + " data only from a file";
        return {};
    }
    // OpenCV reads the file itself, by a name of the descriptor: its decoders
    // that read only from files (Radiance HDR, DICOM) then need no copy of it.
    const cv::Mat image = cv::imread("/proc/self/fd/" + std::to_string(file), cv::IMREAD_UNCHANGED);
    if (image.empty() || image.dims != 2) {
        reason =
            std::string("OpenCV cannot decode the ") + header.formatName() + " data: the file is damaged";
        return {};
    }
    if (image.total() > header.pixels()) {
        reason = header.decoderName() + " gave back " + std::to_string(image.cols) + " by " +
                 std::to_string(image.rows) + " pixels, more than the header claims";
        return {};
    }
    return image;
}

void qelImageDecoder::serve(const qelIsolatedService::Request& request, qelIsolatedService::Reply& reply)
{
    cv::Mat::setDefaultAllocator(const_cast<SharedPictureAllocator*>(&sharedPictures()));
    const std::string_view file = request.bytes();
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const qelImageHeader header = qelImageHeader::inspect(bytes, file.size());
    if (!header.isAccepted())
        throw std::runtime_error(header.reason);
    qelIsolatedService::allowAddressSpace(getMemoryNeed(header));
    std::string reason;
    const cv::Mat image = decode(bytes, file.size(), request.descriptor(), header, reason);
    if (image.empty())
        throw std::runtime_error(reason);

    Answer answer;
    answer.rows = image.rows;
    answer.columns = image.cols;
    answer.type = image.type();
    answer.noteBytes = static_cast<std::uint32_t>(std::min<std::size_t>(header.note.size(), 1024));
    answer.pixelsAt = kPixelsAt;
    const std::size_t rowBytes = image.cols * image.elemSize();
    // The description, then the pixels from the next page on.
    char page[kPixelsAt] = {};
    std::memcpy(page, &answer, sizeof answer);
    std::memcpy(page + sizeof answer, header.note.data(), answer.noteBytes);
    const int shared = sharedPictures().fileOf(image);
    if (shared >= 0) {
        // The file the picture was decoded into goes as it is.
        if (::pwrite(shared, page, sizeof page, 0) != static_cast<ssize_t>(sizeof page))
            throw std::bad_alloc();
        reply.useFile(shared, kPixelsAt + rowBytes * static_cast<std::size_t>(image.rows));
        return;
    }
    reply.write(page, sizeof page);
    if (image.isContinuous())
        reply.write(image.data, rowBytes * static_cast<std::size_t>(image.rows));
    else
        for (int r = 0; r < image.rows; ++r)
            reply.write(image.ptr(r), rowBytes);
}

}  // namespace QVD
