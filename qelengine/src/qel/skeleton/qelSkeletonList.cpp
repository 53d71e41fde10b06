#include "qel/skeleton/qelSkeletonList.h"

namespace QVD {

std::vector<unsigned int> qelSkeletonList::getPickedIDs() const
{
    std::vector<unsigned int> ids;
    for (const qelSkeleton* s : m_list)
        if (s && s->isPicked())
            ids.push_back(s->getId());
    return ids;
}

}  // namespace QVD
