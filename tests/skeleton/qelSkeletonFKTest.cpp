/*
 * Checks forward kinematics: how the bones' values become relative and absolute matrices, in the
 * rest pose and in frames of two motion capture clips. The clip tests import a skeleton and then
 * its motion; to pose it, setPosture puts a frame's values into the bones and computeFK turns them
 * into matrices. A bone's absolute translation is its far end, which is compared with a reference
 * model reading the same files. The last tests cover the table that ties joints to line ends, and
 * the turning of -z onto a bone.
 */
#include <gtest/gtest.h>

#include "SkeletonTestSupport.h"
#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonMotion.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "support/TestData.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace QVD;

namespace {

// The product applies x first, then y, then z, to a column vector. Another order would agree only
// when at most one angle is set, so the expected root matrix depends on it.
Matrix4x4<float> rotation(float ax, float ay, float az)
{
    Matrix4x4<float> x, y, z;
    x.createRotationAlongX(ax);
    y.createRotationAlongY(ay);
    z.createRotationAlongZ(az);
    return z * y * x;
}

void expectNear(const Matrix4x4<float>& a, const Matrix4x4<float>& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

double distance(const Vector3<float>& a, const sktest::Vec& b)
{
    return std::hypot(a.x - b[0], a.y - b[1], a.z - b[2]);
}

// Holds one clip twice: as the tested skeleton with its motion, and as the reference model. The
// motion is declared after the skeleton it points to, and is therefore destroyed before it.
struct Clip
{
    qelSkeleton skeleton{0, "clip"};
    qelSkeletonMotion motion{0, "clip"};
    sktest::AsfModel model;
};

// An ASSERT that fails here only leaves this function, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well. The skeleton has to be imported before the motion,
// whose lines are read by the skeleton's bones. The import leaves the skeleton in the clip's last
// frame, not in the rest pose.
void load(Clip& c, const std::string& name)
{
    const std::string asf = sktest::mocap(name + ".asf"), amc = sktest::mocap(name + ".amc");
    ASSERT_TRUE(qeltest::requireFile(asf) && qeltest::requireFile(amc));
    ASSERT_TRUE(sktest::captured([&] { return c.skeleton.importSkeleton(asf, 1.0f); }).ok);
    ASSERT_TRUE(sktest::captured([&] { return c.motion.importMotionFile(&c.skeleton, amc, 1.0f); }).ok);
    c.model = sktest::AsfModel::read(asf, amc);
    ASSERT_EQ(c.model.bones.size(), 31u);
    ASSERT_EQ(static_cast<int>(c.model.frames.size()), c.motion.getNumberOfFrames());
}

}  // namespace

// The axis turns by 90 degrees about z, and the pass applies the inverse: (1, 0, 0) turned by -90
// degrees is (0, -1, 0). Turning the wrong way would give y = +1, so the sign is what is tested.
TEST(SkeletonFK, DirectionPassTurnsTheFileDirectionIntoTheAxisFrame)
{
    qelSkeleton s(0, "s");
    s.getHierarchy()->addNewBone(0, "root");
    qelBone* b = s.getHierarchy()->addNewBone(1, "b");
    b->axis.set(0, 0, 90);
    b->direction.set(1, 0, 0);
    s.rotateBoneDirToLocalCoordSystem();
    EXPECT_NEAR(b->direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(b->direction.y, -1.0f, 1e-6f);
    EXPECT_NEAR(b->direction.z, 0.0f, 1e-6f);
}

TEST(SkeletonFK, RelativeMatricesOfTheRootAndOfTheRestPose)
{
    Clip c;
    ASSERT_NO_FATAL_FAILURE(load(c, "backflip"));
    qelBoneList& h = *c.skeleton.getHierarchy();
    // No posture is set first, so this poses the values left by the import. They give the root a
    // real translation and rotation to check.
    c.skeleton.computeFK();
    const qelBone* root = h.getBone(0);
    // The root has no axis and no length: T(translation) * Rz * Ry * Rx of its values.
    Matrix4x4<float> t;
    t.createTranslationMatrix(Vector3<float>(root->translation));
    expectNear(root->relativeMatrix, t * rotation(root->rotation[0], root->rotation[1], root->rotation[2]));
    EXPECT_EQ(root->rotationToParent, Matrix4x4<float>());

    // With the base posture in the bones, the ordinary pass must arrive at the matrices stored for
    // the rest pose, for every bone in the list.
    c.skeleton.setBasePosture();
    c.skeleton.computeFK();
    for (const qelBone* b : h.getList()) {
        expectNear(b->relativeMatrix, b->tPosRelativeMatrix);
        expectNear(b->absMatrix, b->tPosAbsMatrix);
    }
}

TEST(SkeletonFK, BoneOutsideTheTreeKeepsItsOwnRelativeMatrix)
{
    Clip c;
    ASSERT_NO_FATAL_FAILURE(load(c, "pirouette"));
    // The tree's 31 bones have indices 0 to 30, so index 31 is a bone that the file defines but
    // the hierarchy does not use. Having no parent, its absolute matrix must equal its relative
    // one.
    qelBone* spare = c.skeleton.getHierarchy()->getBone(31);
    ASSERT_EQ(spare->parent, nullptr);
    spare->relativeMatrix.createTranslationMatrix(Vector3<float>(1, 2, 3));
    c.skeleton.computeFK();
    EXPECT_EQ(spare->absMatrix, spare->relativeMatrix);
}

TEST(SkeletonFK, TreeBonesListedPastTheBoneCountArePosedToo)
{
    // hip is left out of the hierarchy: spine, index 3, lies past the bone count of 3.
    qelSkeleton s(0, "s");
    const std::string path = sktest::writeTemp(
        "s.asf", sktest::asf::text(std::string(sktest::asf::hip) + sktest::asf::knee + sktest::asf::spine,
                                   ":hierarchy\nroot knee spine\nend\n"));
    ASSERT_TRUE(sktest::captured([&] { return s.importSkeleton(path, 1.0f); }).ok);
    // The count covers root, knee and spine, while the list also holds hip: root 0, hip 1, knee 2,
    // spine 3. A loop over indices below 3 would pose the unused hip and miss spine.
    ASSERT_EQ(s.getNumberOfBones(), 3u);
    const qelBone* spine = s.getHierarchy()->getBone(3);
    ASSERT_EQ(spine->parent, s.getRootBone());
    EXPECT_EQ(spine->tPosAbsMatrix.getTranslation(), Vector3<float>(0, 3, 0));
    EXPECT_EQ(spine->absMatrix.getTranslation(), Vector3<float>(0, 3, 0));
}

TEST(SkeletonFK, RestPoseFollowsTheFileDirections)
{
    for (const char* name : {"backflip", "pirouette"}) {
        Clip c;
        ASSERT_NO_FATAL_FAILURE(load(c, name));
        // Frame -1 asks the reference model for the rest pose. No posing is needed on the tested
        // side, because the import has already filled the rest pose matrices.
        const auto ends = c.model.farEnds(-1);
        for (const auto& mb : c.model.bones) {
            const qelBone* b = c.skeleton.getHierarchy()->getBoneByLabel(mb.name);
            ASSERT_NE(b, nullptr) << mb.name;
            EXPECT_LT(distance(b->tPosAbsMatrix.getTranslation(), ends.at(mb.name)), 1e-4)
                << name << " " << mb.name;
        }
    }
}

TEST(SkeletonFK, PosedJointsMatchAnIndependentForwardKinematics)
{
    for (const char* name : {"backflip", "pirouette"}) {
        Clip c;
        ASSERT_NO_FATAL_FAILURE(load(c, name));
        const int last = c.motion.getNumberOfFrames() - 1;
        // The first frame, one inside and the last, the latter taken from the clip since the two
        // differ in length. The tolerance is 1e-3, wider than the 1e-4 of the rest pose.
        for (int frame : {0, 100, last}) {
            c.motion.setPosture(static_cast<unsigned>(frame));
            c.skeleton.computeFK();
            const auto ends = c.model.farEnds(frame);
            for (const auto& mb : c.model.bones) {
                const qelBone* b = c.skeleton.getHierarchy()->getBoneByLabel(mb.name);
                EXPECT_LT(distance(b->absMatrix.getTranslation(), ends.at(mb.name)), 1e-3)
                    << name << " frame " << frame << " " << mb.name;
            }
        }
    }
}

TEST(SkeletonFK, BoneLengthsStayInEveryFrame)
{
    for (const char* name : {"backflip", "pirouette"}) {
        Clip c;
        ASSERT_NO_FATAL_FAILURE(load(c, name));
        const std::vector<qelBone*>& bones = c.skeleton.getHierarchy()->getList();
        float worst = 0.0f;
        for (int f = 0; f < c.motion.getNumberOfFrames(); ++f) {
            c.motion.setPosture(static_cast<unsigned>(f));
            c.skeleton.computeFK();
            // The distance from the parent's far end to the bone's own is its length, whatever the
            // rotation. Bones without a parent, such as the root, have no such distance and are
            // skipped. Only the largest error is kept, so a clip gives one check and not one for
            // each bone and frame.
            for (const qelBone* b : bones)
                if (b->parent)
                    worst = std::max(worst, std::fabs(b->absMatrix.getTranslation().getDistance(
                                                          b->parent->absMatrix.getTranslation()) -
                                                      b->length));
        }
        EXPECT_LT(worst, 1e-4f) << name;
    }
}

TEST(SkeletonFK, JointTablePlacesLineBonePoints)
{
    struct Case
    {
        std::size_t lines;
        int joint;
        std::vector<int> seconds, firsts;
    };
    const Case cases[] = {{30, 13, {12}, {13, 16, 23}}, {20, 13, {12}, {13, 16}}, {30, 0, {}, {0, 5, 10}},
                          {30, 21, {20}, {21, 22}},     {30, 31, {}, {}},         {30, -1, {}, {}}};
    const Vector3<float> p(4, 5, 6);
    for (const Case& c : cases) {
        qelSkeleton s(0, "s");
        for (unsigned i = 1; i <= c.lines; ++i)
            s.getLineList()->add(i, "line");
        s.setAbsPositionToJoint(c.joint, p);
        for (std::size_t i = 0; i < c.lines; ++i) {
            const qelLineWidget* line = s.getLineList()->get(i);
            const bool second = std::count(c.seconds.begin(), c.seconds.end(), static_cast<int>(i)) > 0;
            const bool first = std::count(c.firsts.begin(), c.firsts.end(), static_cast<int>(i)) > 0;
            // Points not named in the case must still be zero, which shows that no other line was
            // touched.
            EXPECT_EQ(line->getPoint2(), second ? p : Vector3<float>()) << c.joint << " line " << i;
            EXPECT_EQ(line->getPoint1(), first ? p : Vector3<float>()) << c.joint << " line " << i;
        }
        // The position is stored for joints 0 to 30. Asking for one outside that range gives the
        // zero vector.
        if (c.joint >= 0 && c.joint <= 30)
            EXPECT_EQ(s.getAbsPositionOfJoint(c.joint), p);
        else
            EXPECT_EQ(s.getAbsPositionOfJoint(c.joint), Vector3<float>());
    }
}

// The vector is changed in place. Going in as (0, 0, -1), it must come out as the bone's unit
// direction, also for -z itself, for the opposite +z, and for (0.2, -0.3, 0.5), which is not of
// unit length.
TEST(SkeletonFK, CorrectedOrientationCarriesMinusZOntoTheDirection)
{
    const Vector3<float> directions[] = {
        {1, 0, 0}, {0.6f, 0, 0.8f}, {0, 0, -1}, {0, 0, 1}, {0.2f, -0.3f, 0.5f}};
    for (const Vector3<float>& d : directions) {
        qelBone b(1, "b");
        b.direction = d;
        Vector3<float> v(0, 0, -1);
        qelSkeleton::getCorrectedOrientationOfBone(&b, v);
        const Vector3<float> unit = d.getNormalize();
        EXPECT_NEAR(v.x, unit.x, 1e-5f);
        EXPECT_NEAR(v.y, unit.y, 1e-5f);
        EXPECT_NEAR(v.z, unit.z, 1e-5f);
    }
}
