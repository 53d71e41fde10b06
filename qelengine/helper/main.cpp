// The helper program: the third-party decoders of outside bytes (image
// codecs, Assimp's importers) run here, in a process of their own that the
// program starts and keeps (qelIsolatedWorker), so that their faults, hangs
// and runaway allocations cost a request, not the program.
//
//     OrlixScannerHelper <service>
//
// serves the requests that come on descriptor 3, the socket to the program,
// until the program closes it or ends. Services: "image" (qelImageDecoder),
// "assimp" (qelAssimpIsolatedReader).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <malloc.h>

#include <opencv2/core.hpp>

#include "qel/meshio/qelAssimpIsolatedReader.h"
#include "qel/render/qelImageDecoder.h"
#include "qel/util/qelIsolatedService.h"

namespace {

// OpenJPEG decodes tiles on threads of its own; every thread takes a stack
// and may take an allocator arena, which count against a request's
// address-space allowance, so there are a few of each.
void limitThreads()
{
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    ::setenv("OPJ_NUM_THREADS", std::to_string(threads).c_str(), 1);
    ::mallopt(M_ARENA_MAX, 2);
    cv::setNumThreads(0);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string service = argc == 2 ? argv[1] : "";
    QVD::qelIsolatedService::Work work;
    if (service == QVD::qelImageDecoder::kService)
        work = QVD::qelImageDecoder::serve;
    else if (service == QVD::qelAssimpIsolatedReader::kService)
        work = QVD::qelAssimpIsolatedReader::serve;
    if (!work) {
        std::fprintf(stderr, "usage: %s image|assimp (run by the program, with its socket as descriptor 3)\n",
                     argv[0]);
        return 2;
    }
    limitThreads();
    return QVD::qelIsolatedService::serve(QVD::qelIsolatedService::kSocket, work);
}
