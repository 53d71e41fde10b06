#pragma once
// Every motion clip of the document; owned. Each operation visits the clips
// in list order and skips null entries.
#include <vector>

#include "qel/skeleton/qelSkeletonMotion.h"
#include "qel/util/qelList.h"

namespace QVD {

class qelSkeletonMotionList : public qelList<qelSkeletonMotion>
{
public:
    void stop();
    void start();
    void restart();
    void stepForward();
    void stepBackward();
    void setIncrementalFrameSpeed(int speed);
    // One playback tick of every clip; the view's idle step calls it.
    void incrementalPosturesUpdating();
    // Any clip plays.
    bool isPlaying() const;
    std::vector<unsigned int> getPickedIDs() const;

private:
    template <class Visit>
    void forEach(Visit visit)
    {
        for (qelSkeletonMotion* m : m_list)
            if (m)
                visit(*m);
    }
};

}  // namespace QVD
