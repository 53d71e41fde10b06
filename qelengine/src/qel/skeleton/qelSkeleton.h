#pragma once
// One animated figure: a bone tree read from an Acclaim skeleton (ASF) file or
// filled by its BVH part, posed by postures and turned into matrices by
// forward kinematics. Bone ids of an ASF skeleton equal their index in the
// hierarchy, and every per-bone table (postures, line bones) is keyed by them.
#include <memory>
#include <string>
#include <vector>

#include "qel/math/Matrix4x4.h"
#include "qel/math/Vector3.h"
#include "qel/skeleton/qelBoneList.h"

namespace QVD {

class qelLineWidgetList;
class qelMeshList;
class qelSkeletonBVH;
class qelSkeletonPosture;

class qelSkeleton
{
public:
    qelSkeleton(unsigned int id, std::string label);
    // Owns its hierarchy, line bones and BVH part, which refer to each other by address.
    qelSkeleton(const qelSkeleton&) = delete;
    qelSkeleton& operator=(const qelSkeleton&) = delete;
    ~qelSkeleton();

    // Reads an ASF file, lengths times scale, then loads the mesh bones, makes
    // the line bones and puts both on the joints of the current and the rest
    // pose. On any failure it returns false with a message on standard output
    // and the skeleton keeps what it had.
    bool importSkeleton(const std::string& path, float scale);

    // Drawing (qelSkeletonDraw.cpp).
    // One line bone per bone but the root, from (-20, 0, 0) to (-20, 0, length)
    // until the first pose puts it on its joints.
    void createLineBones();
    // One line bone per bone id from 1, from the origin to the bone's offset,
    // which also gives the bone its length and direction.
    void createLineBonesForBVH();
    // The PLY files listed one per line in the skeleton's ".meshes" file;
    // those named after a bone of the 31-bone layout ride on it, the others on
    // the bone of their line number. Nothing without such a file.
    void importSkeletalMeshBones(const std::string& skeletonPath);
    // The current pose (the BVH clip's next tick for a BVH skeleton), then
    // every line bone from its parent's far end to its own, axes and mesh bones
    // on their bones.
    void RenderFK();
    // The same for the rest pose.
    void renderTPosFK();
    // Nothing while off; in real-time mode RenderFK first.
    void render();
    // The joints of the tree in the pose forward kinematics last computed.
    AABB<float> getJointBox() const { return m_hierarchy->getFarEndBox(m_numberOfBones); }
    // The rotation that carries +z onto the direction; a half turn about x for -z.
    static Matrix4x4<float> getMeshBoneRotation(const Vector3<float>& direction);

    // The setters take ownership; null puts a new empty part in place. The BVH
    // part always works on this skeleton's hierarchy.
    qelSkeletonBVH* getBVH() const { return m_bvh.get(); }
    void setBVH(qelSkeletonBVH* bvh);
    qelBoneList* getHierarchy() const { return m_hierarchy.get(); }
    void setHierarchy(qelBoneList* hierarchy);
    qelLineWidgetList* getLineList() const { return m_lineBones.get(); }
    void setLineList(qelLineWidgetList* lines);
    // The mesh bones: each rides on the bone whose id equals its own.
    qelMeshList* getAL() const { return m_meshBones.get(); }
    void setAL(qelMeshList* meshes);

    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }
    const std::string& getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    const Vector3<float>& getRot() const { return m_rot; }
    void setRot(const Vector3<float>& v) { m_rot = v; }
    const Vector3<float>& getTrans() const { return m_trans; }
    void setTrans(const Vector3<float>& v) { m_trans = v; }
    const Vector3<float>& getScal() const { return m_scal; }
    void setScal(const Vector3<float>& v) { m_scal = v; }
    unsigned int getNumberOfMoveAbleBones() const { return m_numberOfMoveAbleBones; }
    void setNumberOfMoveAbleBones(unsigned int n) { m_numberOfMoveAbleBones = n; }
    unsigned int getNumberOfBones() const { return m_numberOfBones; }
    void setNumberOfBones(unsigned int n) { m_numberOfBones = n; }
    bool isOn() const { return m_on; }
    void setOn() { m_on = true; }
    void setOff() { m_on = false; }
    bool isPicked() const { return m_picked; }
    void setPicked(bool picked) { m_picked = picked; }
    bool getRealTimeUpdatingStatus() const { return m_realTimeUpdating; }
    void setRealTimeUpdatingOn() { m_realTimeUpdating = true; }
    void setRealTimeUpdatingOff() { m_realTimeUpdating = false; }
    const std::string& getFilePath() const { return m_filePath; }

    int getRootIndex() const { return 0; }
    // Hierarchy element 0; null for an empty hierarchy.
    qelBone* getRootBone() const;

    // Tree of first children and next siblings.
    // Visits start, its child's subtree, then its sibling's subtree until visit
    // returns true, and returns that bone (null when none does).
    template <class Visit>
    static qelBone* findInTree(qelBone* start, Visit visit)
    {
        std::vector<qelBone*> pending;
        if (start)
            pending.push_back(start);
        while (!pending.empty()) {
            qelBone* b = pending.back();
            pending.pop_back();
            if (visit(b))
                return b;
            if (b->sibling)
                pending.push_back(b->sibling);
            if (b->child)
                pending.push_back(b->child);
        }
        return nullptr;
    }
    // Pre-order search of start, its child's subtree, then its sibling's; null when absent.
    static qelBone* getBone(qelBone* start, int id);
    // Attaches the bone as the last child of the bone with that id in the tree;
    // false when there is none, or the bone is the root, already has a parent or
    // is an ancestor of that bone.
    bool setChildrenAndSibling(int parentId, qelBone* bone);
    // Bones reachable through child and sibling links, the bone included; 0 for null.
    static int countNumberOfBones(qelBone* bone);
    static int countNumberOfMoveAbleBones(qelBone* bone);
    // Print each bone of the first-child (sibling) chain and return its length; the bone must not be null.
    static int getNumberOfChilds(qelBone* bone);
    static int getNumberOfSiblings(qelBone* bone);
    static qelBone* getRootBone(qelBone* bone);
    static qelBone* getParent(qelBone* bone) { return bone->parent; }

    // Copies the posture's values of each degree of freedom the bones have; null does nothing.
    void setPosture(const qelSkeletonPosture* posture);
    // Rotation and translation values 0 for every bone.
    void setBasePosture();
    void enableAllRotationalDOFs();

    // Forward kinematics (qelSkeletonFK.cpp).
    // The file direction of every bone turned into its axis frame.
    void rotateBoneDirToLocalCoordSystem();
    // rotationToParent of every bone of the tree.
    void computeRotationToParentCoordSystem();
    static void computeRotationBetweenParentChild(qelBone* parent, qelBone* child);
    // Both relative matrices of one bone, and of a sibling chain with the subtrees below it.
    static void computeRelativeTransformation(qelBone* bone);
    static void computeRelativeTransformationsTraverse(qelBone* bone);
    // absMatrix (tPosAbsMatrix) of every bone for the current posture (the rest pose).
    void computeFK();
    void computeTPosFK();
    // The product of the relative matrices from the top of the bone's parent chain down to it.
    static Matrix4x4<float> computeFK(const qelBone* bone);
    static Matrix4x4<float> computeTPosFK(const qelBone* bone);

    // Joints 0 to 30 of the 31-bone layout: joint k is the far end of bone k
    // (joint 0 the start of the root's three chains); the line bone of bone k is
    // element k - 1 of the line-bone list. Other joints and absent line bones are skipped.
    void setAbsPositionToJoint(int joint, const Vector3<float>& position);
    Vector3<float> getAbsPositionOfJoint(int joint) const;
    // Rotates v by the rotation that carries (0, 0, -1) onto the bone's direction.
    static void getCorrectedOrientationOfBone(const qelBone* bone, Vector3<float>& v);

private:
    void placeBones(Matrix4x4<float> qelBone::*absolute, bool markMeshOrigin);
    // Null on success, else why the child cannot go under the parent.
    static const char* linkChild(qelBone* root, qelBone* parent, qelBone* child);

    std::unique_ptr<qelBoneList> m_hierarchy;
    std::unique_ptr<qelSkeletonBVH> m_bvh;
    std::unique_ptr<qelLineWidgetList> m_lineBones;
    std::unique_ptr<qelMeshList> m_meshBones;
    unsigned int m_id;
    std::string m_label;
    Vector3<float> m_rot;
    Vector3<float> m_trans;
    Vector3<float> m_scal{1.0f, 1.0f, 1.0f};
    unsigned int m_numberOfMoveAbleBones = 0;
    unsigned int m_numberOfBones = 0;
    bool m_on = true;
    bool m_picked = true;
    bool m_realTimeUpdating = true;
    std::string m_filePath;
};

}  // namespace QVD
