#pragma once
// The bones of one skeleton in insertion order (a skeleton read from a file
// has its root at index 0), searched by index, id or label. The list owns them.
#include <string>
#include <vector>

#include "qel/math/AABB.h"
#include "qel/skeleton/qelBone.h"

namespace QVD {

class qelBoneList
{
public:
    qelBoneList() = default;
    qelBoneList(const qelBoneList&) = delete;
    qelBoneList& operator=(const qelBoneList&) = delete;
    ~qelBoneList();

    // Deletes every bone.
    void clear();
    qelBone* addNewBone(unsigned int id, std::string label);
    // Takes the bone over; null is ignored.
    void addBone(qelBone* bone);

    // The index must be below getSize.
    qelBone* getBone(unsigned int index) const { return m_bones[index]; }
    // The first match, or null.
    qelBone* getBoneById(unsigned int id) const;
    qelBone* getBoneByLabel(const std::string& label) const;

    // These take bones out of the list without deleting them.
    void removeBone(unsigned int index);
    void removeBoneById(unsigned int id);
    void removeBoneByLabel(const std::string& label);
    // Takes every bone with the bone's id out of the list, deletes the bone and
    // nulls the caller's pointer; false for null.
    bool deleteBone(qelBone*& bone);

    // "" and -1 when nothing matches.
    std::string getLabel(unsigned int id) const;
    int getId(const std::string& label) const;

    // The far ends (absMatrix origins) of the first count bones, null entries
    // skipped: where the joints of the pose forward kinematics last computed lie.
    AABB<float> getFarEndBox(std::size_t count) const;

    unsigned int getSize() const { return static_cast<unsigned int>(m_bones.size()); }
    std::vector<qelBone*>& getList() { return m_bones; }
    const std::vector<qelBone*>& getList() const { return m_bones; }

    void isVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }

private:
    std::vector<qelBone*> m_bones;
    bool m_visible = true;
};

}  // namespace QVD
