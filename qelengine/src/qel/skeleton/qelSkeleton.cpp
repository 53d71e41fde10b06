/*
 * Ties together the owned parts of a figure, links its bones into a tree and copies posture values
 * into them. The hierarchy is replaced only together with the BVH part's pointer to it. Tree
 * queries share findInTree, which follows first-child and sibling links, while posture calls walk
 * the hierarchy by index. They store values only; matrices change when forward kinematics next
 * runs.
 */
#include "qel/skeleton/qelSkeleton.h"

#include <algorithm>
#include <utility>

#include "qel/mesh/qelMeshList.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/skeleton/qelSkeletonPosture.h"
#include "qel/widgets/qelLineWidgetList.h"

namespace QVD {

// The BVH part takes the hierarchy's address, which works because m_hierarchy is declared, and so
// constructed, before m_bvh.
qelSkeleton::qelSkeleton(unsigned int id, std::string label)
    : m_hierarchy(std::make_unique<qelBoneList>()),
      m_bvh(std::make_unique<qelSkeletonBVH>(m_hierarchy.get())),
      m_lineBones(std::make_unique<qelLineWidgetList>()), m_meshBones(std::make_unique<qelMeshList>()),
      m_id(id), m_label(std::move(label))
{}

qelSkeleton::~qelSkeleton() = default;

void qelSkeleton::setBVH(qelSkeletonBVH* bvh)
{
    m_bvh.reset(bvh ? bvh : new qelSkeletonBVH(nullptr));
    m_bvh->setHierarchy(m_hierarchy.get());
}

void qelSkeleton::setHierarchy(qelBoneList* hierarchy)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the object and keep its
    // dead address.
    if (hierarchy == m_hierarchy.get())
        return;
    m_hierarchy.reset(hierarchy ? hierarchy : new qelBoneList());
    // The BVH part still points at the list just deleted, so it must be redirected before anything
    // uses it.
    m_bvh->setHierarchy(m_hierarchy.get());
}

void qelSkeleton::setLineList(qelLineWidgetList* lines)
{
    if (lines == m_lineBones.get())
        return;
    m_lineBones.reset(lines ? lines : new qelLineWidgetList());
}

void qelSkeleton::setAL(qelMeshList* meshes)
{
    if (meshes != m_meshBones.get())
        m_meshBones.reset(meshes ? meshes : new qelMeshList());
}

qelBone* qelSkeleton::getRootBone() const
{
    return m_hierarchy->getSize() > 0 ? m_hierarchy->getBone(0) : nullptr;
}

qelBone* qelSkeleton::getBone(qelBone* start, int id)
{
    return findInTree(start, [id](const qelBone* b) { return static_cast<int>(b->id) == id; });
}

// All checks come before the first write, so a refused child leaves the tree unchanged. Walking up
// from the parent also catches a bone being attached to itself. The parent must not be null.
const char* qelSkeleton::linkChild(qelBone* root, qelBone* parent, qelBone* child)
{
    if (child == root)
        return "the root cannot be a child";
    if (child->parent)
        return "is attached twice";
    // The parent chains are acyclic, since every link made here keeps them so.
    for (const qelBone* b = parent; b; b = b->parent)
        if (b == child)
            return "would hang under its own descendant";
    if (!parent->child) {
        parent->child = child;
    } else {
        qelBone* last = parent->child;
        while (last->sibling)
            last = last->sibling;
        // Appending at the tail keeps attachment order: a, b, c give parent->child = a, a->sibling
        // = b, b->sibling = c.
        last->sibling = child;
    }
    child->parent = parent;
    return nullptr;
}

bool qelSkeleton::setChildrenAndSibling(int parentId, qelBone* bone)
{
    qelBone* parent = getBone(getRootBone(), parentId);
    return parent && bone && !linkChild(getRootBone(), parent, bone);
}

int qelSkeleton::countNumberOfBones(qelBone* bone)
{
    int n = 0;
    // Returning false keeps the walk going to the end. Siblings of the starting bone and their
    // subtrees are counted too, not just what lies below it.
    findInTree(bone, [&n](const qelBone*) {
        ++n;
        return false;
    });
    return n;
}

int qelSkeleton::countNumberOfMoveAbleBones(qelBone* bone)
{
    int n = 0;
    findInTree(bone, [&n](const qelBone* b) {
        n += b->dofCount > 0;
        return false;
    });
    return n;
}

int qelSkeleton::getNumberOfChilds(qelBone* bone)
{
    int n = 0;
    // Follows first children only, so this is the depth of one chain and counts the bone itself.
    for (qelBone* b = bone; b; b = b->child, ++n)
        b->print();
    return n;
}

int qelSkeleton::getNumberOfSiblings(qelBone* bone)
{
    int n = 0;
    for (qelBone* b = bone; b; b = b->sibling, ++n)
        b->print();
    return n;
}

qelBone* qelSkeleton::getRootBone(qelBone* bone)
{
    while (bone && bone->parent)
        bone = bone->parent;
    return bone;
}

void qelSkeleton::setPosture(const qelSkeletonPosture* posture)
{
    qelBone* root = getRootBone();
    if (!posture || !root)
        return;
    // Copied whatever the root's flags say; the loop below then overwrites the flagged axes if the
    // posture has a translation entry 0.
    for (int k = 0; k < 3; ++k)
        root->translation[k] = posture->m_RootPosition[k];
    // Entries exist only for ids below the bone count of the posture's clip.
    const std::size_t n = std::min<std::size_t>(m_numberOfBones, m_hierarchy->getSize());
    for (std::size_t i = 0; i < n; ++i) {
        qelBone* b = m_hierarchy->getBone(static_cast<unsigned int>(i));
        if (!b)
            continue;
        // Unflagged axes keep their value: with only rx set, an entry (10, 20, 30) changes
        // rotation[0] to 10 and nothing else.
        if (i < posture->m_Rotations.size())
            for (int k = 0; k < 3; ++k)
                if (b->dofFlags[k])
                    b->rotation[k] = posture->m_Rotations[i][k];
        if (i < posture->m_Translations.size())
            for (int k = 0; k < 3; ++k)
                if (b->dofFlags[3 + k])
                    b->translation[k] = posture->m_Translations[i][k];
        if (i < posture->m_Lengths.size() && b->dofFlags[6])
            b->lengthDofValue = posture->m_Lengths[i].x;
    }
}

void qelSkeleton::setBasePosture()
{
    for (qelBone* b : m_hierarchy->getList()) {
        if (!b)
            continue;
        // lengthDofValue is left as it was.
        for (int k = 0; k < 3; ++k)
            b->rotation[k] = b->translation[k] = 0.0f;
    }
}

void qelSkeleton::enableAllRotationalDOFs()
{
    for (qelBone* b : m_hierarchy->getList())
        if (b)
            b->enableAllRotationalDOFs();
}

}  // namespace QVD
