/*
 * Puts a clip's frames back to zero values in place, so each vector keeps its length and bone ids
 * remain valid indices.
 */
#include "qel/skeleton/qelSkeletonPostureList.h"

#include <algorithm>

namespace QVD {

void qelSkeletonPostureList::resetToDefault()
{
    for (qelSkeletonPosture* p : m_list) {
        if (!p)
            continue;
        p->m_RootPosition = Vector3<float>();
        for (auto* values : {&p->m_Rotations, &p->m_Translations, &p->m_Lengths})
            std::fill(values->begin(), values->end(), Vector3<float>());
    }
}

}  // namespace QVD
