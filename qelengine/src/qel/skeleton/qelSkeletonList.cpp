/*
 * Fans each call for the whole document out to its skeletons, which do the work through their mesh
 * bones, line bones or BVH clip. Changes and drawing go through forEach, while the two const
 * queries walk the list themselves with the same null check. The picker must be switched on and
 * run before a drag has a picked line to move.
 */
#include "qel/skeleton/qelSkeletonList.h"

#include <GL/glew.h>

#include "qel/mesh/qelMeshList.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/widgets/qelLineWidgetList.h"

namespace QVD {

void qelSkeletonList::render()
{
    // Keeps matrix changes made while drawing from reaching the caller.
    glPushMatrix();
    forEach([](qelSkeleton& s) { s.render(); });
    glPopMatrix();
}

void qelSkeletonList::renderShadow()
{
    glPushMatrix();
    forEach([](qelSkeleton& s) { s.getAL()->renderShadow(); });
    glPopMatrix();
}

void qelSkeletonList::setShadowOn(bool on)
{
    forEach([on](qelSkeleton& s) {
        for (qelMesh* mesh : s.getAL()->getList())
            mesh->setShadowEnabled(on);
    });
}

void qelSkeletonList::computeAbsolutePositionsInRealtime()
{
    forEach([](qelSkeleton& s) { s.RenderFK(); });
}

void qelSkeletonList::setEndPointsPickerOn()
{
    forEach([](qelSkeleton& s) { s.getLineList()->setEndPointsPickerEnabled(); });
}

void qelSkeletonList::setEndPointsPickerOff()
{
    forEach([](qelSkeleton& s) { s.getLineList()->setEndPointsPickerDisabled(); });
}

bool qelSkeletonList::runPicker(qelGLCamera* camera, int x, int y, int, int)
{
    bool hit = false;
    // The |= does not short-circuit, so every skeleton runs its picker even after an earlier hit.
    forEach([&](qelSkeleton& s) { hit |= s.getLineList()->runPicker(camera, x, y, 1024); });
    return hit;
}

void qelSkeletonList::onPickingTransform(int x, int y, int lastX, int lastY)
{
    forEach([=](qelSkeleton& s) { s.getLineList()->dragPoints(x, y, lastX, lastY); });
}

bool qelSkeletonList::isPlaying() const
{
    for (const qelSkeleton* s : m_list)
        if (s && s->isOn() && s->getBVH()->isPlaying())
            return true;
    return false;
}

std::vector<unsigned int> qelSkeletonList::getPickedIDs() const
{
    std::vector<unsigned int> ids;
    for (const qelSkeleton* s : m_list)
        if (s && s->isPicked())
            ids.push_back(s->getId());
    return ids;
}

}  // namespace QVD
