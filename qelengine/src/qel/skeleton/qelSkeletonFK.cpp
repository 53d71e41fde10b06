// Forward kinematics and the joint table of qelSkeleton.
#include "qel/skeleton/qelSkeleton.h"

#include <cmath>

#include "qel/widgets/qelLineWidgetList.h"

namespace QVD {

namespace {

Matrix4x4<float> rotX(float degrees)
{
    Matrix4x4<float> m;
    m.createRotationAlongX(degrees);
    return m;
}

Matrix4x4<float> rotY(float degrees)
{
    Matrix4x4<float> m;
    m.createRotationAlongY(degrees);
    return m;
}

Matrix4x4<float> rotZ(float degrees)
{
    Matrix4x4<float> m;
    m.createRotationAlongZ(degrees);
    return m;
}

Matrix4x4<float> translate(const Vector3<float>& v)
{
    Matrix4x4<float> m;
    m.createTranslationMatrix(v);
    return m;
}

// The bones that start at each joint of the 31-bone layout.
constexpr int kJointBones[31][3] = {{1, 6, 11}, {2},  {3},  {4},  {5},      {},           {7},  {8},
                                    {9},        {10}, {},   {12}, {13},     {14, 17, 24}, {15}, {16},
                                    {},         {18}, {19}, {20}, {21},     {22, 23},     {},   {},
                                    {25},       {26}, {27}, {28}, {29, 30}, {},           {}};

}  // namespace

// Takes each direction into its bone's own frame by undoing the bone's axis rotation. The turns
// work on d in place, so their order matters: -z, then -y, then -x reverses Rz * Ry * Rx. With
// axis (0, 0, 90), direction (0, 1, 0) becomes (1, 0, 0). The loop leaves list entry 0 alone, and
// a second call would turn the directions again.
void qelSkeleton::rotateBoneDirToLocalCoordSystem()
{
    constexpr float kDegToRad = 0.017453292f;
    const std::vector<qelBone*>& bones = m_hierarchy->getList();
    for (std::size_t i = 1; i < bones.size(); ++i) {
        qelBone* b = bones[i];
        if (!b)
            continue;
        Vector3<float>& d = b->direction;
        if (b->axis.z != 0.0f) {
            const float t = -b->axis.z * kDegToRad, c = std::cos(t), s = std::sin(t);
            d.set(d.x * c - d.y * s, d.x * s + d.y * c, d.z);
        }
        if (b->axis.y != 0.0f) {
            const float t = -b->axis.y * kDegToRad, c = std::cos(t), s = std::sin(t);
            d.set(d.x * c + d.z * s, d.y, -d.x * s + d.z * c);
        }
        if (b->axis.x != 0.0f) {
            const float t = -b->axis.x * kDegToRad, c = std::cos(t), s = std::sin(t);
            d.set(d.x, d.y * c - d.z * s, d.y * s + d.z * c);
        }
    }
}

// Multiplies the inverse of the parent's axis rotation by the child's own: z angles of 30 and 50
// alone leave a turn of 20 about z. The child may be null, the parent may not.
void qelSkeleton::computeRotationBetweenParentChild(qelBone* parent, qelBone* child)
{
    if (!child)
        return;
    const Vector3<float>& p = parent->axis;
    const Vector3<float>& c = child->axis;
    child->rotationToParent = rotX(-p.x) * rotY(-p.y) * rotZ(-p.z) * (rotZ(c.z) * rotY(c.y) * rotX(c.x));
}

void qelSkeleton::computeRotationToParentCoordSystem()
{
    qelBone* root = getRootBone();
    if (!root)
        return;
    // The root has no parent to be relative to, so its matrix comes from its own axis alone.
    const Vector3<float>& a = root->axis;
    root->rotationToParent = rotZ(-a.z) * rotY(-a.y) * rotX(-a.x);
    // Every element, so that a parent listed after the bone count still sets up its children.
    for (qelBone* b : m_hierarchy->getList())
        if (b)
            for (qelBone* c = b->child; c; c = c->sibling)
                computeRotationBetweenParentChild(b, c);
}

// Only channels whose dof flag is set enter the pose: flags 0 to 2 guard the x, y and z rotations,
// 3 to 5 the translations. A value written to an unflagged channel has no effect here. The product
// relies on a default Matrix4x4 being the identity.
void qelSkeleton::computeRelativeTransformation(qelBone* bone)
{
    const bool* f = bone->dofFlags;
    Matrix4x4<float> t;
    if (f[5])
        t = t * translate(Vector3<float>(0.0f, 0.0f, bone->translation[2]));
    if (f[4])
        t = t * translate(Vector3<float>(0.0f, bone->translation[1], 0.0f));
    if (f[3])
        t = t * translate(Vector3<float>(bone->translation[0], 0.0f, 0.0f));
    Matrix4x4<float> r;
    if (f[2])
        r = r * rotZ(bone->rotation[2]);
    if (f[1])
        r = r * rotY(bone->rotation[1]);
    if (f[0])
        r = r * rotX(bone->rotation[0]);
    // The offset along the bone is the last factor, so the joint rotation swings the bone's far
    // end. The T-pose matrix leaves out t and r and keeps only the skeleton's rest shape.
    const Matrix4x4<float> l = translate(bone->direction * bone->length);
    bone->tPosRelativeMatrix = bone->rotationToParent * l;
    bone->relativeMatrix = bone->rotationToParent * t * r * l;
}

void qelSkeleton::computeRelativeTransformationsTraverse(qelBone* bone)
{
    findInTree(bone, [](qelBone* b) {
        computeRelativeTransformation(b);
        // False means no match, so the search runs on and reaches every bone.
        return false;
    });
}

Matrix4x4<float> qelSkeleton::computeFK(const qelBone* bone)
{
    return bone->composeFromRoot(&qelBone::relativeMatrix);
}

Matrix4x4<float> qelSkeleton::computeTPosFK(const qelBone* bone)
{
    return bone->composeFromRoot(&qelBone::tPosRelativeMatrix);
}

namespace {

void composeAll(qelBone* root, const std::vector<qelBone*>& bones, Matrix4x4<float> qelBone::*relative,
                Matrix4x4<float> qelBone::*absolute)
{
    // The relative matrices must be up to date before any absolute one is composed, since
    // composing a bone also uses those of its ancestors.
    qelSkeleton::computeRelativeTransformation(root);
    qelSkeleton::computeRelativeTransformationsTraverse(root->child);
    qelSkeleton::computeRelativeTransformationsTraverse(root->sibling);
    // Every element, not only those below the bone count: a tree bone may be
    // listed after a bone block that the hierarchy section left out.
    for (qelBone* b : bones)
        if (b)
            b->*absolute = b->composeFromRoot(relative);
}

}  // namespace

void qelSkeleton::computeFK()
{
    if (qelBone* root = getRootBone())
        composeAll(root, m_hierarchy->getList(), &qelBone::relativeMatrix, &qelBone::absMatrix);
}

void qelSkeleton::computeTPosFK()
{
    if (qelBone* root = getRootBone())
        composeAll(root, m_hierarchy->getList(), &qelBone::tPosRelativeMatrix, &qelBone::tPosAbsMatrix);
}

void qelSkeleton::setAbsPositionToJoint(int joint, const Vector3<float>& position)
{
    if (joint < 0 || joint > 30)
        return;
    if (joint > 0)
        if (qelLineWidget* line = m_lineBones->get(static_cast<std::size_t>(joint - 1)))
            line->setPoint2(position);
    // Table entries left out are zero, which is no bone number here.
    for (int bone : kJointBones[joint])
        if (bone > 0)
            if (qelLineWidget* line = m_lineBones->get(static_cast<std::size_t>(bone - 1)))
                line->setPoint1(position);
}

Vector3<float> qelSkeleton::getAbsPositionOfJoint(int joint) const
{
    if (joint < 0 || joint > 30)
        return Vector3<float>();
    // One line is enough to read a joint. No bone ends at joint 0, so its position is the start of
    // the first line.
    const qelLineWidget* line = m_lineBones->get(static_cast<std::size_t>(joint == 0 ? 0 : joint - 1));
    if (!line)
        return Vector3<float>();
    return joint == 0 ? line->getPoint1() : line->getPoint2();
}

// Turns v by the rotation that takes the -Z axis onto the bone's direction. The turning axis is
// perpendicular to both: direction (0, 1, 0) gives axis (1, 0, 0) and 90 degrees.
void qelSkeleton::getCorrectedOrientationOfBone(const qelBone* bone, Vector3<float>& v)
{
    const Vector3<float>& d = bone->direction;
    Vector3<float> axis(d.y, -d.x, 0.0f);
    // The axis length is the sine part and -d.z the cosine part, so atan2 covers 0 to 180 degrees
    // and the direction need not have unit length.
    const float angle = std::atan2(axis.length(), -d.z) * 180.0f / 3.1415927f;
    // rotateAboutAxis takes a unit axis.
    axis.normalize();
    v.rotateAboutAxis(angle, axis);
}

}  // namespace QVD
