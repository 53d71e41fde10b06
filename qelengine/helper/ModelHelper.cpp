// The model helper: Assimp's importers (qelAssimpIsolatedReader) run here,
// in a process of their own that the program starts and keeps
// (qelIsolatedWorker), so that their faults, hangs and runaway allocations
// cost a model, not the program. It serves the requests that come on
// descriptor 3, the socket to the program, until the program closes it or
// ends. It links no image codec, so that it starts at once.
#include "qel/meshio/qelAssimpIsolatedReader.h"
#include "qel/util/qelIsolatedService.h"

int main()
{
    return QVD::qelIsolatedService::serve(QVD::qelIsolatedService::kSocket,
                                          QVD::qelAssimpIsolatedReader::serve);
}
