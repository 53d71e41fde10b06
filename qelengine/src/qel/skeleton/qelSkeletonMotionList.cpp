/*
 * Passes each playback command on to the clips of the list, where every clip applies it to its own
 * counter, clock and skeleton. Stepping also moves paused clips, while the regular tick affects
 * only those that play.
 */
#include "qel/skeleton/qelSkeletonMotionList.h"

namespace QVD {

void qelSkeletonMotionList::stop()
{
    forEach([](qelSkeletonMotion& m) { m.pause(); });
}

void qelSkeletonMotionList::start()
{
    forEach([](qelSkeletonMotion& m) { m.play(); });
}

void qelSkeletonMotionList::restart()
{
    forEach([](qelSkeletonMotion& m) { m.restart(); });
}

void qelSkeletonMotionList::stepForward()
{
    forEach([](qelSkeletonMotion& m) { m.stepForward(); });
}

void qelSkeletonMotionList::stepBackward()
{
    forEach([](qelSkeletonMotion& m) { m.stepBackward(); });
}

void qelSkeletonMotionList::setIncrementalFrameSpeed(int speed)
{
    forEach([speed](qelSkeletonMotion& m) { m.setIncrementalFrameSpeed(speed); });
}

void qelSkeletonMotionList::incrementalPosturesUpdating()
{
    forEach([](qelSkeletonMotion& m) { m.incrementalPosturesUpdating(); });
}

bool qelSkeletonMotionList::isPlaying() const
{
    // One playing clip is enough; a clip counts only if it is not paused and has frames.
    for (const qelSkeletonMotion* m : m_list)
        if (m && m->isPlaying())
            return true;
    return false;
}

std::vector<unsigned int> qelSkeletonMotionList::getPickedIDs() const
{
    std::vector<unsigned int> ids;
    // IDs come out in list order, and null entries are skipped.
    for (const qelSkeletonMotion* m : m_list)
        if (m && m->isPicked())
            ids.push_back(m->getId());
    return ids;
}

}  // namespace QVD
