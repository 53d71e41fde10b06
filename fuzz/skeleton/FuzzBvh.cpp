// BVH files: the whole input is the file; a clip that reads is played and stepped.
#include "FuzzInput.h"

#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonBVH.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVD::qelSkeleton skeleton(0, "fuzz");
    QVD::qelSkeletonBVH& bvh = *skeleton.getBVH();
    if (bvh.import(qelfuzz::writeInput(data, size, "bvh").c_str())) {
        bvh.play();
        bvh.setIncrementalFrameSpeed(333);
        bvh.incrementalPosturesUpdating();
        bvh.stepBackward();
        bvh.setPosture(-7);
    }
    return 0;
}
