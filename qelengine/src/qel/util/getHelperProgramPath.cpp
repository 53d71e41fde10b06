#include "qel/util/getHelperProgramPath.h"

#include <climits>

#include <unistd.h>

namespace QVD {

namespace {

constexpr const char* kName = "OrlixScannerHelper";

}  // namespace

std::string getHelperProgramPath()
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string beside(self, static_cast<std::size_t>(n));
        beside = beside.substr(0, beside.rfind('/') + 1) + kName;
        if (::access(beside.c_str(), X_OK) == 0)
            return beside;
    }
#ifdef QEL_HELPER_PROGRAM
    if (::access(QEL_HELPER_PROGRAM, X_OK) == 0)
        return QEL_HELPER_PROGRAM;
#endif
    return {};
}

}  // namespace QVD
