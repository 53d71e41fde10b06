/*
 * Starts from the running executable's own path, so the result does not depend on the working
 * directory.
 */
#include "qel/util/getHelperProgramPath.h"

#include <climits>

#include <unistd.h>

namespace QVD {

std::string getHelperProgramPath(const std::string& name)
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no terminating zero, so the length must come from n.
    if (n > 0) {
        std::string beside(self, static_cast<std::size_t>(n));
        // Keeps the slash: "/opt/bin/app" becomes "/opt/bin/" plus the name.
        beside = beside.substr(0, beside.rfind('/') + 1) + name;
        if (::access(beside.c_str(), X_OK) == 0)
            return beside;
    }
#ifdef QEL_HELPER_FOLDER
    const std::string built = std::string(QEL_HELPER_FOLDER) + "/" + name;
    if (::access(built.c_str(), X_OK) == 0)
        return built;
#endif
    return {};
}

}  // namespace QVD
