// Any bytes as an image file, read as textures and pictures are: the first
// byte picks the extension among those the program opens as pictures (the
// readers go by the bytes' signature, so it only names the file), the rest is
// the file, read from its path and decoded from memory by the helper program.
// A refusal without a reason, or two readings that differ, ends the run as a
// crash. The header checks, stb_image and the PSD reader, which run in the
// helper, run here as well, instrumented: what they make of the bytes must be
// what the helper gave.
#include "FuzzInput.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "qel/render/qelImageDecoder.h"
#include "qel/render/qelImageFile.h"
#include "qel/render/qelImageHeader.h"
#include "qel/scan/qelImageUtil.h"

namespace {

const std::vector<std::string>& extensions()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> list = QVD::qelImageUtil::getSupportedImageExtensions();
        for (const std::string& ext : QVD::qelImageFile::getExtraExtensions())
            list.push_back(ext);
        return list;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string& ext = extensions()[data[0] % extensions().size()];
    std::string fromPath, fromMemory;
    const cv::Mat read = QVD::qelImageFile::read(qelfuzz::writeInput(data + 1, size - 1, ext), fromPath);
    const cv::Mat decoded = QVD::qelImageFile::decode(data + 1, size - 1, fromMemory);
    if ((read.empty() && fromPath.empty()) || (decoded.empty() && fromMemory.empty()))
        std::abort();
    if (read.size() != decoded.size() || read.type() != decoded.type() || fromPath != fromMemory)
        std::abort();

    const QVD::qelImageHeader header = QVD::qelImageHeader::inspect(data + 1, size - 1);
    if (!header.isAccepted()) {
        if (!read.empty() || fromPath != header.reason)
            std::abort();
        return 0;
    }
    if (header.isReadByOpenCV())
        return 0;
    std::string reason;
    const cv::Mat here = QVD::qelImageDecoder::decode(data + 1, size - 1, -1, header, reason);
    if (here.empty() ? (!read.empty() || reason != fromPath)
                     : (here.size() != read.size() || here.type() != read.type() ||
                        cv::norm(here, read, cv::NORM_INF) != 0))
        std::abort();
    return 0;
}
