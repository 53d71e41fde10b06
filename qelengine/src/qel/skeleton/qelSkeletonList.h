#pragma once
// Every skeleton of the document; owned. Each operation visits the skeletons
// in list order and skips null entries. Picking and dragging act on the line
// bones: the picked name is a bone id.
#include <vector>

#include "qel/skeleton/qelSkeleton.h"
#include "qel/util/qelList.h"

namespace QVD {

class qelGLCamera;

class qelSkeletonList : public qelList<qelSkeleton>
{
public:
    qelSkeletonList() = default;
    ~qelSkeletonList() override = default;

    void render();
    // The shadows of the mesh bones that are picked and have theirs on.
    void renderShadow();
    // The shadow flag of every mesh bone.
    void setShadowOn(bool on);
    void computeAbsolutePositionsInRealtime();
    void setEndPointsPickerOn();
    void setEndPointsPickerOff();
    // Each skeleton's line bones run the selection-buffer picker at the window
    // point; the last two arguments are not used. True when any line was hit.
    bool runPicker(qelGLCamera* camera, int x, int y, int, int);
    // One drag step: the picked line or end point follows the mouse.
    void onPickingTransform(int x, int y, int lastX, int lastY);
    // True when a skeleton that is on holds a BVH clip that plays: its next
    // drawing shows another frame.
    bool isPlaying() const;
    // The ids of the skeletons whose picked flag is set.
    std::vector<unsigned int> getPickedIDs() const;

private:
    template <class Visit>
    void forEach(Visit visit)
    {
        for (qelSkeleton* s : m_list)
            if (s)
                visit(*s);
    }
};

}  // namespace QVD
