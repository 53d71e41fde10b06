/*
 * Reads an image from a path or from bytes in memory by having a separate helper process decode
 * it. Both ways check the size, look up the format by its signature, call the one shared worker
 * and turn its result into a cv::Mat or a reason. The helper's answer is a memory file: a
 * description on the first page, then the pixels, which are mapped and kept as the image without a
 * copy. Failures, exceptions included, come back as an empty image with the reason filled in.
 */
#include "qel/render/qelImageFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qel/render/adoptImageMemory.h"
#include "qel/render/qelImageDecoder.h"
#include "qel/render/qelImageHeader.h"
#include "qel/util/getHelperProgramPath.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelIsolatedWorker.h"
#include "qel/util/qelStringUtil.h"

namespace QVD {

namespace {

// A descriptor, closed when it goes.
struct OpenFile
{
    // Negative when the open failed. The struct must not be copied, since both copies would close
    // the same descriptor.
    int descriptor;
    ~OpenFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// What the helper may map while it reads a header, besides the file: the
// header walk allocates next to nothing; the decoder's allowance comes once
// the header says what the picture is.
constexpr std::uint64_t kHeaderMemory = std::uint64_t(64) << 20;

qelIsolatedWorker& decoder()
{
    // Built on the first call and shared by read, decode and startDecoder from then on.
    static qelIsolatedWorker helper(getHelperProgramPath("OrlixScannerImageHelper"), {});
    return helper;
}

// The picture of the helper's answer, kept in the memory file it came in.
cv::Mat takePicture(const qelIsolatedWorker::Result& result, const std::string& who, std::string& note,
                    std::string& reason)
{
    const std::string unusable = who + " gave back no usable image";
    qelImageDecoder::Answer answer;
    // The size is tested first, so a result too short to hold a description is refused before it
    // is read.
    if (result.size() < sizeof answer || !result.read(0, &answer, sizeof answer)) {
        reason = unusable;
        return {};
    }
    const int type = answer.type;
    const int channels = CV_MAT_CN(type);
    const bool knownType = type >= 0 && CV_MAT_DEPTH(type) <= CV_16F && channels >= 1 && channels <= 4;
    // The order matters: rows and columns are known to be positive before they are cast to
    // unsigned, and the pixel count is bounded before it is multiplied by the element size. The
    // total must match exactly: 100 rows of 200 CV_8UC3 pixels need 4096 + 100 * 200 * 3 = 64096
    // bytes. The note has to fit on the first page after the description.
    if (!knownType || answer.rows <= 0 || answer.columns <= 0 ||
        answer.pixelsAt != qelImageDecoder::kPixelsAt ||
        answer.noteBytes > qelImageDecoder::kPixelsAt - sizeof answer ||
        std::uint64_t(answer.rows) * std::uint64_t(answer.columns) > qelImageHeader::kMaxPixels ||
        answer.pixelsAt + std::uint64_t(answer.rows) * std::uint64_t(answer.columns) * CV_ELEM_SIZE(type) !=
            result.size()) {
        reason = unusable;
        return {};
    }
    note.resize(answer.noteBytes);
    if (!result.read(sizeof answer, note.data(), note.size())) {
        reason = unusable;
        return {};
    }
    // Mapped shared and writable, the helper's memory file is the picture's
    // memory: no copy, and changes in place stay in it.
    const std::size_t size = static_cast<std::size_t>(result.size());
    // Mapped from offset 0, description included, because mmap takes only page-aligned offsets and
    // pages may be larger than 4096 bytes. The mapping stays valid after the result's descriptor
    // is closed.
    void* mapped =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, result.descriptor(), 0);
    if (mapped == MAP_FAILED) {
        reason = std::string("the picture cannot be mapped: ") + std::strerror(errno);
        return {};
    }
    // The image points past the first page, but munmap needs the start and full size of the
    // mapping, so the callback carries both.
    return adoptImageMemory(answer.rows, answer.columns, type, static_cast<char*>(mapped) + answer.pixelsAt,
                            [mapped, size] { ::munmap(mapped, size); });
}

// The format an image file's signature names, for the helper's reading; false,
// with the reason, when it names none read here.
bool recognize(const unsigned char* start, std::size_t size, qelImageHeader& signature, std::string& reason)
{
    // Short input is looked at only as far as it goes. Just the format is filled in, which is what
    // decoderName needs later.
    signature.format = qelImageHeader::recognize(start, std::min(size, qelImageHeader::kSignatureBytes));
    if (signature.format != qelImageHeader::Format::Unknown)
        return true;
    reason = "it is no image of a format this program reads";
    return false;
}

// What the helper made of the image file that `name` names.
cv::Mat takeAnswer(const qelIsolatedWorker::Result& result, const qelImageHeader& signature,
                   const std::string& name, std::string& reason)
{
    const std::string who = signature.decoderName();
    switch (result.outcome) {
    // Done means only that an answer came; takePicture can still refuse it, with its own reason.
    // The note is reported only for a picture that is kept.
    case qelIsolatedWorker::Outcome::Done: {
        std::string note;
        const cv::Mat image = takePicture(result, who, note, reason);
        if (!image.empty() && !note.empty())
            qelFileReport::note(name + " " + note);
        return image;
    }
    case qelIsolatedWorker::Outcome::Failed:
        reason = result.text;
        break;
    case qelIsolatedWorker::Outcome::NotStarted:
        reason = "the decoder cannot be started: " + result.text;
        break;
    case qelIsolatedWorker::Outcome::OutOfMemory:
        // Names the allowance reported with the result, since the helper sets a new one once it
        // has read the header.
        reason = who + " ran out of the memory it is allowed (" +
                 qelIsolatedWorker::sizeText(result.allowance) + ")";
        break;
    case qelIsolatedWorker::Outcome::Crashed:
        reason = who + " crashed on it (" + result.text + ")";
        break;
    case qelIsolatedWorker::Outcome::TimedOut:
        reason =
            who + " did not finish within " + std::to_string(qelImageFile::kMaxDecodeSeconds) + " seconds";
        break;
    }
    // Each failure above ends here. An outcome without a case would give an empty image and no
    // reason, so a new one needs its own.
    return {};
}

// Runs a reading so that nothing it throws (an allocation the machine
// refuses) leaves it: a throw is a refusal.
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
    // The error_code form reports a failure through the status instead of throwing.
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
    // Checked before the open, because opening a pipe for reading blocks until something writes to
    // it.
    if (!std::filesystem::is_regular_file(status)) {
        reason = "it is not a regular file";
        return {};
    }
    // Stays open until the function returns, so the helper's call can use it, and is closed on
    // every path out.
    const OpenFile opened{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    const int file = opened.descriptor;
    struct stat info = {};
    // The size comes from the open descriptor, not from the path again, so it belongs to the file
    // that is read. A failed open skips fstat and keeps its errno.
    if (file < 0 || ::fstat(file, &info) != 0) {
        reason = std::string("the file cannot be opened: ") + std::strerror(errno);
        return {};
    }
    if (info.st_size == 0) {
        reason = "it holds no bytes";
        return {};
    }
    if (info.st_size > static_cast<off_t>(INT_MAX)) {
        reason = "the file is too large to read as an image (" + std::to_string(info.st_size) + " bytes)";
        return {};
    }
    // Only the signature is read here, for the decoder's name: the helper reads the rest.
    unsigned char signature[qelImageHeader::kSignatureBytes] = {};
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    // pread leaves the file position where it was. A 5-byte file must yield exactly 5 bytes here;
    // fewer means a failed read or a file that has shrunk.
    if (::pread(file, signature, std::min(size, sizeof signature), 0) !=
        static_cast<ssize_t>(std::min(size, sizeof signature))) {
        reason = "the file cannot be read";
        return {};
    }
    qelImageHeader format;
    // A file of an unknown format is refused here and never reaches the helper.
    if (!recognize(signature, size, format, reason))
        return {};
    // The file's size is added because the helper maps the file as well: a 10 MiB file starts with
    // 64 + 10 = 74 MiB.
    const qelIsolatedWorker::Result result =
        decoder().call(file, size, qelImageFile::kMaxDecodeSeconds, kHeaderMemory + size);
    return takeAnswer(result, format, "the image '" + path + "'", reason);
}

}  // namespace

cv::Mat qelImageFile::read(const std::string& path, std::string& reason)
{
    return guarded([&] { return readFile(path, reason); }, reason);
}

cv::Mat qelImageFile::decode(const unsigned char* bytes, std::size_t size, std::string& reason)
{
    // Tested before anything else, so the signature lookup always has at least one byte to read.
    if (!bytes || size == 0) {
        reason = "it holds no bytes";
        return {};
    }
    // The same limit as for files: 2147483647 bytes pass, one more is refused.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        reason = "it is too large to read as an image (" + std::to_string(size) + " bytes)";
        return {};
    }
    return guarded(
        [&] {
            qelImageHeader format;
            if (!recognize(bytes, size, format, reason))
                return cv::Mat();
            // The view does not copy the bytes, so the caller's buffer must stay unchanged until
            // the call returns.
            const qelIsolatedWorker::Result result =
                decoder().call(std::string_view(reinterpret_cast<const char*>(bytes), size),
                               kMaxDecodeSeconds, kHeaderMemory + size);
            return takeAnswer(result, format, "an embedded image", reason);
        },
        reason);
}

void qelImageFile::startDecoder()
{
    // Uses the same worker as read and decode, so a later picture finds it already built.
    decoder().startAhead();
}

const std::vector<std::string>& qelImageFile::getExtraExtensions()
{
    // Lower case and without a dot, because hasExtraExtension compares whole strings after
    // lowering the path's extension.
    static const std::vector<std::string> extensions{"tga", "psd", "gif", "hdr", "pic"};
    return extensions;
}

bool qelImageFile::hasExtraExtension(const std::string& path)
{
    // Goes by the name alone and opens nothing. Reading ignores the extension and goes by the
    // signature, so a true result here does not mean the file can be read.
    const std::string ext = qelStringUtil::convertToLower(qelStringUtil::extractFileExt(path));
    const std::vector<std::string>& known = getExtraExtensions();
    return std::find(known.begin(), known.end(), ext) != known.end();
}

}  // namespace QVD
