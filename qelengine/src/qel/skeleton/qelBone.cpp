/*
 * Completes a bone's rotational degrees of freedom and multiplies matrices up the parent chain;
 * tree links are followed, never owned.
 */
#include "qel/skeleton/qelBone.h"

#include <iostream>
#include <utility>

namespace QVD {

qelBone::qelBone(unsigned int id_, std::string label_) : id(id_), label(std::move(label_)) {}

qelBone::~qelBone() = default;

void qelBone::print() const
{
    std::cout << "id: " << id << "    label: " << label << "    length: " << length << std::endl;
}

void qelBone::appendMissingRotations(int (&order)[MaxDofs + 1], int& count, bool (&flags)[MaxDofs])
{
    if (count <= 0)
        return;
    for (int r = 0; r < 3 && count < MaxDofs; ++r) {
        if (flags[r])
            continue;
        flags[r] = true;
        order[count] = DofRx + r;
        ++count;
        // The terminator moves along with each addition: {rz, end} becomes {rz, rx, ry, end}, and
        // at count 7 it fills the last of the eight elements.
        order[count] = DofEnd;
    }
}

void qelBone::enableAllRotationalDOFs()
{
    // Taken before the call sets flags, so rotations the bone already had keep their values.
    const bool had[3] = {dofFlags[0], dofFlags[1], dofFlags[2]};
    appendMissingRotations(dofOrder, dofCount, dofFlags);
    for (int r = 0; r < 3; ++r)
        if (!had[r] && dofFlags[r])
            rotation[r] = 0.0f;
}

Matrix4x4<float> qelBone::composeFromRoot(Matrix4x4<float> qelBone::*relative) const
{
    Matrix4x4<float> m = this->*relative;
    for (const qelBone* b = parent; b; b = b->parent)
        m = b->*relative * m;
    return m;
}

}  // namespace QVD
