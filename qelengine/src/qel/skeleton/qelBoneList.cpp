/*
 * Holds bones as raw pointers in one vector and deletes those still listed when it is cleared or
 * destroyed. Lookups scan from the front and skip null entries, so the first of several equal ids
 * or labels wins. The remove methods only drop pointers; whoever calls them must keep the bone's
 * address and delete it.
 */
#include "qel/skeleton/qelBoneList.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace QVD {

qelBoneList::~qelBoneList()
{
    clear();
}

void qelBoneList::clear()
{
    for (qelBone* b : m_bones)
        delete b;
    m_bones.clear();
}

qelBone* qelBoneList::addNewBone(unsigned int id, std::string label)
{
    auto bone = std::make_unique<qelBone>(id, std::move(label));
    // Listed before release, so a push_back that throws still leaves the bone to the unique_ptr,
    // which frees it.
    m_bones.push_back(bone.get());
    return bone.release();
}

void qelBoneList::addBone(qelBone* bone)
{
    if (bone)
        m_bones.push_back(bone);
}

qelBone* qelBoneList::getBoneById(unsigned int id) const
{
    for (qelBone* b : m_bones)
        if (b && b->id == id)
            return b;
    return nullptr;
}

qelBone* qelBoneList::getBoneByLabel(const std::string& label) const
{
    for (qelBone* b : m_bones)
        if (b && b->label == label)
            return b;
    return nullptr;
}

void qelBoneList::removeBone(unsigned int index)
{
    // Later bones move down one place, so their indices no longer equal ids that matched before.
    m_bones.erase(m_bones.begin() + index);
}

void qelBoneList::removeBoneById(unsigned int id)
{
    m_bones.erase(
        std::remove_if(m_bones.begin(), m_bones.end(), [id](qelBone* b) { return b && b->id == id; }),
        m_bones.end());
}

void qelBoneList::removeBoneByLabel(const std::string& label)
{
    m_bones.erase(std::remove_if(m_bones.begin(), m_bones.end(),
                                 [&label](qelBone* b) { return b && b->label == label; }),
                  m_bones.end());
}

bool qelBoneList::deleteBone(qelBone*& bone)
{
    if (!bone)
        return false;
    // Must precede the delete, since the search reads the id of listed bones, this one included.
    removeBoneById(bone->id);
    delete bone;
    bone = nullptr;
    return true;
}

std::string qelBoneList::getLabel(unsigned int id) const
{
    const qelBone* b = getBoneById(id);
    return b ? b->label : std::string();
}

int qelBoneList::getId(const std::string& label) const
{
    const qelBone* b = getBoneByLabel(label);
    return b ? static_cast<int>(b->id) : -1;
}

AABB<float> qelBoneList::getFarEndBox(std::size_t count) const
{
    AABB<float> box;
    // A count beyond the list is cut to its size.
    for (std::size_t i = 0; i < count && i < m_bones.size(); ++i)
        if (const qelBone* b = m_bones[i])
            box.add(b->absMatrix.getTranslation());
    return box;
}

}  // namespace QVD
