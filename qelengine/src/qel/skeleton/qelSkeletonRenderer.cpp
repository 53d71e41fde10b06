/*
 * Loads skeletons and motion clips from files into two owned lists and draws them while switched
 * on. An import creates its object through a list first, reads the file into it, and takes it out
 * again if the read fails; a success switches drawing on. Clips from motion files live in the
 * motion list and point to their skeleton, while a BVH clip belongs to its skeleton. Extents
 * computed at import are what the bounding box later adds up.
 */
#include "qel/skeleton/qelSkeletonRenderer.h"

#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelStringUtil.h"

#include <filesystem>
#include <system_error>

namespace QVD {

namespace {

// The file name up to its first ".": "walk.v2.asf" is "walk". A leading "."
// does not count, so that no label is empty.
std::string labelOf(const std::string& path)
{
    const std::string name = qelStringUtil::extractFileNameWithoutPath(path);
    // The search starts at index 1, so ".walk.asf" gives ".walk"; without a dot, find returns npos
    // and the whole name is kept.
    return name.substr(0, name.find('.', 1));
}

}  // namespace

qelSkeletonRenderer::qelSkeletonRenderer()
    : m_SL(std::make_unique<qelSkeletonList>()), m_ML(std::make_unique<qelSkeletonMotionList>())
{}

qelSkeletonRenderer::~qelSkeletonRenderer()
{
    // Clips refer to skeletons: they go first.
    m_ML.reset();
    m_SL.reset();
}

// Clips go before the skeletons they point to, as in the destructor. The id counters run on, so an
// id from before is not handed out again.
void qelSkeletonRenderer::clear()
{
    m_ML->clear();
    m_SL->clear();
    m_On = false;
    m_ShadowOn = false;
}

void qelSkeletonRenderer::setSL(qelSkeletonList* list)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the list and keep a
    // dangling pointer, hence the test.
    if (list != m_SL.get())
        m_SL.reset(list ? list : new qelSkeletonList());
}

void qelSkeletonRenderer::setML(qelSkeletonMotionList* list)
{
    if (list != m_ML.get())
        m_ML.reset(list ? list : new qelSkeletonMotionList());
}

void qelSkeletonRenderer::setShadowOn()
{
    m_ShadowOn = true;
    m_SL->setShadowOn(true);
}

void qelSkeletonRenderer::setShadowOff()
{
    m_ShadowOn = false;
    m_SL->setShadowOn(false);
}

void qelSkeletonRenderer::render()
{
    if (!m_On)
        return;
    m_SL->render();
    if (m_ShadowOn)
        m_SL->renderShadow();
}

void qelSkeletonRenderer::renderShadows()
{
    if (m_On && m_ShadowOn)
        m_SL->renderShadow();
}

AABB<float> qelSkeletonRenderer::getBBox() const
{
    AABB<float> box;
    if (!m_On)
        return box;
    for (const qelSkeleton* s : m_SL->getList()) {
        if (!s || !s->isOn())
            continue;
        box.add(s->getJointBox());
        box.add(s->getBVH()->getExtent());
    }
    // A clip counts only through its skeleton: one without a skeleton, or whose skeleton is off,
    // adds nothing to the box.
    for (const qelSkeletonMotion* m : m_ML->getList())
        if (m && m->getSkeleton() && m->getSkeleton()->isOn())
            box.add(m->getExtent());
    return box;
}

qelSkeleton* qelSkeletonRenderer::addSkeleton(const std::string& asfPath)
{
    qelSkeleton* skeleton = m_SL->add(m_NextSkeletonId++, labelOf(asfPath));
    if (skeleton->importSkeleton(asfPath, 1.0f))
        return skeleton;
    m_SL->removeAndDelete(skeleton);
    return nullptr;
}

bool qelSkeletonRenderer::importASF(const std::string& asfPath, const std::string& amcPath)
{
    if (!qelStringUtil::checkFileExt(asfPath, "asf"))
        return false;
    qelSkeleton* skeleton = addSkeleton(asfPath);
    if (!skeleton)
        return false;
    // Any other extension, or no path, imports the skeleton alone and still succeeds.
    if (qelStringUtil::checkFileExt(amcPath, "amc")) {
        // The skeleton stands without its motion (its clip stays, empty): a
        // motion file that does not read is a note on the skeleton, and one
        // that is not there is none.
        qelSkeletonMotion* clip = m_ML->add(m_NextMotionId++, labelOf(amcPath));
        bool read = false;
        std::string reason;
        {
            // This inner report catches what the motion reader says, so that a failed motion does
            // not mark the caller's file as refused. Only a successful read passes its texts on.
            qelFileReport motion;
            read = clip->importMotionFile(skeleton, amcPath, 1.0f);
            if (read)
                motion.passOn();
            // Copied here because getReason returns a reference into the report, which closes with
            // this block; the note below then reaches the caller's report.
            reason = motion.getReason();
        }
        // With an error code, exists does not throw; a path that cannot be checked counts as
        // absent.
        std::error_code error;
        if (read) {
            clip->computeExtent();
            clip->play();
        } else if (std::filesystem::exists(amcPath, error))
            qelFileReport::note("the motion file " + labelOf(amcPath) + " was not read: " + reason);
    }
    skeleton->setOn();
    m_On = true;
    return true;
}

bool qelSkeletonRenderer::importSk(const std::string& asfPath)
{
    if (!qelStringUtil::checkFileExt(asfPath, "asf"))
        return false;
    qelSkeleton* skeleton = addSkeleton(asfPath);
    if (!skeleton)
        return false;
    skeleton->setOn();
    m_On = true;
    return true;
}

bool qelSkeletonRenderer::importAMC(const std::string& amcPath, unsigned int skeletonId)
{
    if (!qelStringUtil::checkFileExt(amcPath, "amc"))
        return false;
    qelSkeletonMotion* clip = m_ML->add(m_NextMotionId++, labelOf(amcPath));
    if (!clip->importMotionFile(m_SL->getById(skeletonId), amcPath, 1.0f)) {
        m_ML->removeAndDelete(clip);
        return false;
    }
    clip->computeExtent();
    clip->play();
    m_On = true;
    return true;
}

bool qelSkeletonRenderer::importBVH(const std::string& bvhPath)
{
    if (!qelStringUtil::checkFileExt(bvhPath, "bvh"))
        return false;
    qelSkeleton* skeleton = m_SL->add(m_NextSkeletonId++, labelOf(bvhPath));
    qelSkeletonBVH* clip = skeleton->getBVH();
    // The clip is part of the skeleton, so removing the skeleton is the whole cleanup and no
    // motion id is used.
    if (!clip->import(bvhPath.c_str())) {
        m_SL->removeAndDelete(skeleton);
        return false;
    }
    // The bone count comes from the clip, so it can be set only after the import has read it.
    skeleton->setNumberOfBones(clip->getNumberOfBones());
    skeleton->importSkeletalMeshBones(bvhPath);
    skeleton->createLineBonesForBVH();
    clip->computeExtent();
    clip->play();
    skeleton->setOn();
    m_On = true;
    return true;
}

}  // namespace QVD
