// Any file through the document's import dispatch, as the Open command reads
// it: the first byte picks the extension among all those the program reads,
// the rest is the file. A GL context is current (on an off-screen surface of
// the display: run under xvfb-run), so meshes and textures make their
// buffers as in the program. With QEL_FUZZ_LIST_EXTENSIONS set it prints the
// extensions by their first bytes and ends.
//
// Assimp reads in a child process, which a crash of Assimp's ends and the
// dispatch then refuses: that is the program working. So a child forgets the
// sanitizer's death callback, through which libFuzzer would write the
// parent's input as a crash of its own; only what ends this process counts.
// An allocation over -malloc_limit_mb in a child still leaves an "oom-" file
// of libFuzzer's: replay it to see whether the import survives.
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <pthread.h>
#include <sanitizer/common_interface_defs.h>

#include "qel/document/qelMainDoc.h"
#include "qel/util/qelFileReport.h"
#include "support/GLContext.h"

namespace {

const std::vector<std::string>& extensions()
{
    static const std::vector<std::string> all = QVD::qelMainDoc::getImportExtensions();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // fuzz/seed-import.sh asks for the extensions by their first bytes.
    if (std::getenv("QEL_FUZZ_LIST_EXTENSIONS")) {
        for (std::size_t i = 0; i < extensions().size(); ++i)
            std::printf("extension %zu %s\n", i, extensions()[i].c_str());
        std::exit(0);
    }
    pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_death_callback(nullptr); });
    static qeltest::GLContext context;
    const std::string error = context.open(64, 64);
    if (!error.empty()) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string& ext = extensions()[data[0] % extensions().size()];
    QVD::qelMainDoc doc;
    QVD::qelFileReport report;
    const bool read = doc.importMesh(qelfuzz::writeInput(data + 1, size - 1, ext));
    // Every refusal says why.
    if (!read && report.getReason().empty())
        __builtin_trap();
    return 0;
}
