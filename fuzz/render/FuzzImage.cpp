// Any bytes as an image file, read as textures and pictures are: the first
// byte picks the extension among those the program opens as pictures (the
// readers go by the bytes' signature, so it only names the file), the rest is
// the file, read from its path and decoded from memory. A refusal without a
// reason, or two readings that differ, ends the run as a crash.
//
// OpenCV decodes in a child process, which a crash of a codec ends and the
// reader then refuses: that is the program working. So a child forgets the
// sanitizer's death callback, through which libFuzzer would write the
// parent's input as a crash of its own.
#include "FuzzInput.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <pthread.h>
#include <sanitizer/common_interface_defs.h>

#include "qel/render/qelImageFile.h"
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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_death_callback(nullptr); });
    return 0;
}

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
    return 0;
}
