#pragma once
// Every skeleton of the document; owned. Each operation visits the skeletons
// in list order and skips null entries.
#include <vector>

#include "qel/skeleton/qelSkeleton.h"
#include "qel/util/qelList.h"

namespace QVD {

class qelSkeletonList : public qelList<qelSkeleton>
{
public:
    qelSkeletonList() = default;
    ~qelSkeletonList() override = default;

    // The ids of the skeletons whose picked flag is set.
    std::vector<unsigned int> getPickedIDs() const;
};

}  // namespace QVD
