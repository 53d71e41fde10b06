// The image helper: the decoders of image files (qelImageDecoder) run here,
// in a process of their own that the program starts and keeps
// (qelIsolatedWorker), so that their faults, hangs and runaway allocations
// cost a picture, not the program. It serves the requests that come on
// descriptor 3, the socket to the program, until the program closes it or ends.
#include "limitThreads.h"
#include "qel/render/qelImageDecoder.h"
#include "qel/util/qelIsolatedService.h"

int main()
{
    limitThreads();
    return QVD::qelIsolatedService::serve(QVD::qelIsolatedService::kSocket, QVD::qelImageDecoder::serve);
}
