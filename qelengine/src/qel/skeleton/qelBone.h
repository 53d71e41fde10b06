#pragma once
// One joint-and-segment of a skeleton: the values an ASF or BVH file gives it,
// the degrees of freedom a posture drives, the tree links, and the matrices
// forward kinematics fills. Angles are degrees.
#include <memory>
#include <string>
#include <vector>

#include "qel/math/Matrix4x4.h"
#include "qel/math/Vector3.h"
#include "qel/skeleton/qelBVHChannel.h"

namespace QVD {

class qelBone
{
public:
    // Degree-of-freedom codes, as dofOrder lists them; Unknown stands for a
    // token of a skeleton file that names none: a motion file still gives it a
    // value, which is read and dropped.
    enum Dof : int
    {
        DofEnd = 0,
        DofRx = 1,
        DofRy = 2,
        DofRz = 3,
        DofTx = 4,
        DofTy = 5,
        DofTz = 6,
        DofL = 7,
        DofUnknown = 8
    };
    // dofOrder holds up to this many codes and then the terminating DofEnd.
    static constexpr int MaxDofs = 7;

    qelBone(unsigned int id, std::string label);
    // A bone owns its channel records and is linked into a tree by address.
    qelBone(const qelBone&) = delete;
    qelBone& operator=(const qelBone&) = delete;
    ~qelBone();

    // "id: 3    label: ltibia    length: 7.2" on standard output.
    void print() const;

    // Adds each of rx, ry, rz the bone lacks, in that order, with the value 0;
    // a bone without degrees of freedom stays without, and a full dofOrder takes no more.
    void enableAllRotationalDOFs();
    // The same rule on a bare code list.
    static void appendMissingRotations(int (&order)[MaxDofs + 1], int& count, bool (&flags)[MaxDofs]);

    // The product of `relative` of every bone from the top of the parent chain down to this one.
    Matrix4x4<float> composeFromRoot(Matrix4x4<float> qelBone::*relative) const;

    unsigned int id;
    std::string label;
    qelBone* parent = nullptr;
    qelBone* child = nullptr;
    qelBone* sibling = nullptr;
    Matrix4x4<float> absMatrix;
    Matrix4x4<float> relativeMatrix;
    Matrix4x4<float> rotationToParent;
    Matrix4x4<float> tPosAbsMatrix;
    Matrix4x4<float> tPosRelativeMatrix;
    Vector3<float> direction;
    Vector3<float> axis;
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float translation[3] = {0.0f, 0.0f, 0.0f};
    float lengthDofValue = 0.0f;
    float length = 0.05f;
    // rx, ry, rz, tx, ty, tz, l
    bool dofFlags[MaxDofs] = {false, false, false, false, false, false, false};
    int dofCount = 0;
    int dofOrder[MaxDofs + 1] = {DofTx, DofTy, DofTz, DofRx, DofRy, DofRz, DofEnd, DofL};
    // Child joints of a BVH joint; not owned.
    std::vector<qelBone*> children;
    std::vector<std::unique_ptr<qelBVHChannel>> channels;
    Vector3<float> offset;
    bool hasEndSite = false;
    Vector3<float> endSiteOffset;
};

}  // namespace QVD
