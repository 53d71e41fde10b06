// ASF skeletons: the whole input is the file; a skeleton that reads is posed once.
#include "FuzzInput.h"

#include "qel/skeleton/qelSkeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVD::qelSkeleton skeleton(0, "fuzz");
    if (skeleton.importSkeleton(qelfuzz::writeInput(data, size, "asf"), 1.0f)) {
        skeleton.enableAllRotationalDOFs();
        skeleton.computeFK();
    }
    return 0;
}
