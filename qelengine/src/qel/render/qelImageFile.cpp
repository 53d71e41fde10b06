#include "qel/render/qelImageFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include "qel/render/qelImageHeader.h"
#include "qel/render/qelPsdImage.h"
#include "qel/render/qelStbImage.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelIsolatedWorker.h"
#include "qel/util/qelStringUtil.h"

namespace QVD {

namespace {

// A descriptor, closed when it goes.
struct OpenFile
{
    int descriptor;
    ~OpenFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// What the decoding worker hands back: 'I', rows, columns and type as 32-bit
// integers, then the pixels row by row; or 'E' when OpenCV read nothing.
constexpr char kImage = 'I';
constexpr char kNothing = 'E';

// A request is the file's bytes.
void decodeRequest(std::string_view request, const std::string& tempFolder, qelIsolatedWorker::Reply& reply)
{
    // OpenCV spools the formats its decoders read only from files (Radiance
    // HDR, DICOM) to a temporary file: into the worker's folder, removed with it.
    if (!tempFolder.empty())
        ::setenv("OPENCV_TEMP_PATH", tempFolder.c_str(), 1);
    const cv::Mat encoded(1, static_cast<int>(request.size()), CV_8UC1, const_cast<char*>(request.data()));
    const cv::Mat image = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
    if (image.empty() || image.dims != 2) {
        reply.write(&kNothing, 1);
        return;
    }
    const std::int32_t shape[3] = {image.rows, image.cols, image.type()};
    reply.write(&kImage, 1);
    reply.write(shape, sizeof shape);
    const std::size_t rowBytes = image.cols * image.elemSize();
    if (image.isContinuous())
        reply.write(image.data, rowBytes * static_cast<std::size_t>(image.rows));
    else
        for (int r = 0; r < image.rows; ++r)
            reply.write(image.ptr(r), rowBytes);
}

// OpenCV's decoders run in a worker process kept for the program's life.
qelIsolatedWorker& decoder()
{
    static qelIsolatedWorker worker(decodeRequest);
    return worker;
}

// The image the worker handed back, checked against what the header claimed.
cv::Mat takeImage(std::string_view message, const qelImageHeader& header, std::string& reason)
{
    std::int32_t shape[3] = {0, 0, 0};
    if (message.size() < 1 + sizeof shape || message[0] != kImage) {
        reason =
            std::string("OpenCV cannot decode the ") + header.formatName() + " data: the file is damaged";
        return {};
    }
    std::memcpy(shape, message.data() + 1, sizeof shape);
    const int rows = shape[0], cols = shape[1], type = shape[2];
    const int channels = CV_MAT_CN(type);
    const bool knownType = type >= 0 && CV_MAT_DEPTH(type) <= CV_16F && channels >= 1 && channels <= 4;
    const std::uint64_t pixels = std::uint64_t(std::max(rows, 0)) * std::uint64_t(std::max(cols, 0));
    if (!knownType || rows <= 0 || cols <= 0 || pixels > header.pixels()) {
        reason = "OpenCV's decoder gave back no usable image";
        return {};
    }
    cv::Mat image(rows, cols, type);
    if (message.size() - 1 - sizeof shape != image.total() * image.elemSize()) {
        reason = "OpenCV's decoder gave back no usable image";
        return {};
    }
    std::memcpy(image.data, message.data() + 1 + sizeof shape, image.total() * image.elemSize());
    return image;
}

// The bytes go to the worker as the open file they were read from, when there is one.
cv::Mat decodeWithOpenCV(const unsigned char* bytes, std::size_t size, int file, const qelImageHeader& header,
                         std::string& reason)
{
    const std::uint64_t memory = qelImageFile::getDecodeMemory(header.pixels(), header.bytesPerPixel);
    const qelIsolatedWorker::Result result =
        file >= 0 ? decoder().call(file, size, qelImageFile::kMaxDecodeSeconds, memory)
                  : decoder().call(std::string_view(reinterpret_cast<const char*>(bytes), size),
                                   qelImageFile::kMaxDecodeSeconds, memory);
    const std::string who = std::string("OpenCV's ") + header.formatName() + " decoder";
    switch (result.outcome) {
    case qelIsolatedWorker::Outcome::Done:
        return takeImage(result.bytes(), header, reason);
    case qelIsolatedWorker::Outcome::NotStarted:
        reason = "the decoder cannot be started: " + result.text;
        break;
    case qelIsolatedWorker::Outcome::Failed:
        reason = who + " failed: " + result.text;
        break;
    case qelIsolatedWorker::Outcome::OutOfMemory:
        reason = who + " ran out of the memory it is allowed (" + qelIsolatedWorker::sizeText(memory) + ")";
        break;
    case qelIsolatedWorker::Outcome::Crashed:
        reason = who + " crashed on it (" + result.text + ")";
        break;
    case qelIsolatedWorker::Outcome::TimedOut:
        reason =
            who + " did not finish within " + std::to_string(qelImageFile::kMaxDecodeSeconds) + " seconds";
        break;
    }
    return {};
}

cv::Mat decodeBytes(const unsigned char* bytes, std::size_t size, int file, const std::string& name,
                    std::string& reason)
{
    const qelImageHeader header = qelImageHeader::inspect(bytes, size);
    if (!header.isAccepted()) {
        reason = header.reason;
        return {};
    }
    cv::Mat image;
    if (header.format == qelImageHeader::Format::Psd)
        image = qelPsdImage::decode(bytes, size, reason);
    else if (header.isReadHere())
        image = qelStbImage::decode(bytes, size, header.format, reason);
    else
        image = decodeWithOpenCV(bytes, size, file, header, reason);
    if (!image.empty() && !header.note.empty())
        qelFileReport::note(name + " " + header.note);
    return image;
}

// Runs a reading so that nothing it throws (OpenCV's conversions, an
// allocation the machine refuses) leaves it: a throw is a refusal.
cv::Mat guarded(const std::function<cv::Mat()>& reading, std::string& reason)
{
    try {
        return reading();
    } catch (const std::exception& e) {
        reason = std::string("reading it failed: ") + e.what();
    } catch (...) {
        reason = "reading it failed";
    }
    return {};
}

cv::Mat readFile(const std::string& path, std::string& reason)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        reason = "the file does not exist";
        return {};
    }
    if (std::filesystem::is_directory(status)) {
        reason = "it is a folder, not a file";
        return {};
    }
    if (!std::filesystem::is_regular_file(status)) {
        reason = "it is not a regular file";
        return {};
    }
    const OpenFile opened{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    const int file = opened.descriptor;
    struct stat info = {};
    if (file < 0 || ::fstat(file, &info) != 0) {
        reason = std::string("the file cannot be opened: ") + std::strerror(errno);
        return {};
    }
    if (info.st_size > static_cast<off_t>(INT_MAX)) {
        reason = "the file is too large to read as an image (" + std::to_string(info.st_size) + " bytes)";
        return {};
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = "the file cannot be read to its end";
            return {};
        }
        done += static_cast<std::size_t>(n);
    }
    return decodeBytes(bytes.data(), bytes.size(), file, "the image '" + path + "'", reason);
}

}  // namespace

cv::Mat qelImageFile::read(const std::string& path, std::string& reason)
{
    return guarded([&] { return readFile(path, reason); }, reason);
}

cv::Mat qelImageFile::decode(const unsigned char* bytes, std::size_t size, std::string& reason)
{
    if (size > static_cast<std::size_t>(INT_MAX)) {
        reason = "it is too large to read as an image (" + std::to_string(size) + " bytes)";
        return {};
    }
    return guarded([&] { return decodeBytes(bytes, size, -1, "an embedded image", reason); }, reason);
}

std::uint64_t qelImageFile::getDecodeMemory(std::uint64_t pixels, int bytesPerPixel)
{
    // The decoded image, the copy handed back and the decoder's own buffers.
    return (std::uint64_t(256) << 20) + 4 * pixels * std::uint64_t(std::max(bytesPerPixel, 1));
}

const std::vector<std::string>& qelImageFile::getExtraExtensions()
{
    static const std::vector<std::string> extensions{"tga", "psd", "gif", "hdr", "pic"};
    return extensions;
}

bool qelImageFile::hasExtraExtension(const std::string& path)
{
    const std::string ext = qelStringUtil::convertToLower(qelStringUtil::extractFileExt(path));
    const std::vector<std::string>& known = getExtraExtensions();
    return std::find(known.begin(), known.end(), ext) != known.end();
}

}  // namespace QVD
