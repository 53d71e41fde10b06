#pragma once
// The postures of one motion clip, one per frame in frame order; owned.
#include "qel/skeleton/qelSkeletonPosture.h"
#include "qel/util/qelList.h"

namespace QVD {

class qelSkeletonPostureList : public qelList<qelSkeletonPosture>
{
public:
    // Zeroes the root position and every value of every posture; sizes stay.
    void resetToDefault();
};

}  // namespace QVD
