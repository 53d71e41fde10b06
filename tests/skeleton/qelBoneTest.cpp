/*
 * Checks bones and bone lists in memory, without reading a file. The bone tests cover the starting
 * values, the printed line and the completion of a partial set of rotations. The list tests follow
 * ownership: removing a bone hands it back to the caller, while deleting or clearing frees it. A
 * compile-time check keeps the skeleton types from being copied.
 */
#include <gtest/gtest.h>

#include "SkeletonTestSupport.h"
#include "qel/skeleton/qelBone.h"
#include "qel/skeleton/qelBoneList.h"
#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/skeleton/qelSkeletonMotion.h"
#include "qel/skeleton/qelSkeletonMotionList.h"
#include "qel/skeleton/qelSkeletonPostureList.h"

#include <type_traits>
#include <vector>

using namespace QVD;

namespace {

// Copies would leave two owners of the same bones, channel records and postures.
template <class... T>
constexpr bool noneCopyable = ((!std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T>)&&...);
// The fold joins the test of each type with "and", so a single type that gains a copy constructor
// or copy assignment stops the build.
static_assert(noneCopyable<qelBone, qelBoneList, qelSkeleton, qelSkeletonBVH, qelSkeletonMotion,
                           qelSkeletonPostureList, qelSkeletonMotionList>);

}  // namespace

TEST(Bone, Defaults)
{
    const qelBone b(4, "lfoot");
    EXPECT_EQ(b.id, 4u);
    EXPECT_EQ(b.label, "lfoot");
    EXPECT_FLOAT_EQ(b.length, 0.05f);
    EXPECT_EQ(b.dofCount, 0);
    // The order array is prefilled while dofCount is 0, so on a new bone the position of the 0
    // entry says nothing about the count.
    EXPECT_EQ(std::vector<int>(b.dofOrder, b.dofOrder + 8), (std::vector<int>{4, 5, 6, 1, 2, 3, 0, 7}));
    for (bool f : b.dofFlags)
        EXPECT_FALSE(f);
    for (const Matrix4x4<float>* m :
         {&b.absMatrix, &b.relativeMatrix, &b.rotationToParent, &b.tPosAbsMatrix, &b.tPosRelativeMatrix})
        EXPECT_EQ(*m, Matrix4x4<float>());
    for (const Vector3<float>* v : {&b.direction, &b.axis, &b.offset, &b.endSiteOffset})
        EXPECT_EQ(*v, Vector3<float>());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(b.rotation[k], 0.0f);
        EXPECT_EQ(b.translation[k], 0.0f);
    }
    EXPECT_FALSE(b.parent || b.child || b.sibling || b.hasEndSite);
}

TEST(Bone, PrintWritesOneLine)
{
    qelBone b(3, "ltibia");
    b.length = 7.2f;
    const auto out = sktest::captured([&] {
        b.print();
        return true;
    });
    EXPECT_EQ(out.text, "id: 3    label: ltibia    length: 7.2\n");
}

TEST(Bone, EnableAllRotationalDOFsAppendsTheMissingOnes)
{
    struct Case
    {
        std::vector<int> codes;
        std::vector<int> expected;
    };
    // rz alone gains rx and ry; a bone without degrees of freedom stays without;
    // a full list takes no more (dofOrder has room for seven codes).
    const Case cases[] = {{{3}, {3, 1, 2, 0}},
                          {{2, 1}, {2, 1, 3, 0}},
                          {{}, {}},
                          {{4, 5, 6, 7, 8, 8, 8}, {4, 5, 6, 7, 8, 8, 8, 0}}};
    for (const Case& c : cases) {
        qelBone b(1, "b");
        for (int code : c.codes) {
            // Codes 1 to 3 are the rotations and have a flag at code - 1; higher codes have none
            // here. The 0 written after each code keeps the list terminated, as the method expects
            // to find it.
            if (code <= 3)
                b.dofFlags[code - 1] = true;
            b.dofOrder[b.dofCount++] = code;
            b.dofOrder[b.dofCount] = 0;
        }
        // All three angles start at 9, so a 0 afterwards can only come from the method resetting a
        // rotation it added.
        b.rotation[0] = b.rotation[1] = b.rotation[2] = 9.0f;
        b.enableAllRotationalDOFs();
        // The expected list includes the closing 0, so the count is one less; {3, 1, 2, 0} means
        // three dofs. The empty case has no terminator to subtract.
        const int n = static_cast<int>(c.expected.size());
        EXPECT_EQ(b.dofCount, n == 0 ? 0 : n - 1);
        EXPECT_EQ(std::vector<int>(b.dofOrder, b.dofOrder + n), c.expected);
        // Four entries mean three rotations and the terminator, which leaves out the empty and the
        // full list.
        if (n == 4) {
            EXPECT_TRUE(b.dofFlags[0] && b.dofFlags[1] && b.dofFlags[2]);
            // Added rotations start at 0, existing ones keep their value.
            EXPECT_EQ(b.rotation[c.codes[0] - 1], 9.0f);
            // The entry before the terminator is the last one appended: for {3} it is code 2, so
            // rotation[1] must be 0.
            EXPECT_EQ(b.rotation[c.expected[n - 2] - 1], 0.0f);
        }
    }
}

TEST(BoneList, LookupsAndRemovals)
{
    qelBoneList list;
    // Two bones share id 5 on purpose: a lookup by id returns the first, while removal by id takes
    // both.
    qelBone* a = list.addNewBone(5, "a");
    qelBone* b = list.addNewBone(5, "b");
    // A null bone is ignored, which the size of 3 below confirms.
    list.addBone(nullptr);
    qelBone* c = new qelBone(6, "c");
    list.addBone(c);
    ASSERT_EQ(list.getSize(), 3u);
    EXPECT_TRUE(list.isVisible());

    EXPECT_EQ(list.getBoneById(5), a);
    EXPECT_EQ(list.getBoneById(7), nullptr);
    EXPECT_EQ(list.getBoneByLabel("b"), b);
    EXPECT_EQ(list.getBoneByLabel("B"), nullptr);
    EXPECT_EQ(list.getId("c"), 6);
    EXPECT_EQ(list.getId("x"), -1);
    EXPECT_EQ(list.getLabel(5), "a");
    EXPECT_EQ(list.getLabel(9), "");

    // deleteBone sets the caller's pointer to null, so it needs a named variable even for the null
    // case.
    qelBone* none = nullptr;
    EXPECT_FALSE(list.deleteBone(none));
    EXPECT_EQ(list.getSize(), 3u);

    // Removing by id takes both bones of id 5 out without deleting them.
    list.removeBoneById(5);
    ASSERT_EQ(list.getSize(), 1u);
    EXPECT_EQ(list.getBone(0)->label, "c");
    list.addBone(a);
    list.addBone(b);
    // With c gone the list is a, b, so removing index 0 leaves b.
    list.removeBoneByLabel("c");
    list.removeBone(0);
    ASSERT_EQ(list.getSize(), 1u);
    EXPECT_EQ(list.getBone(0), b);

    EXPECT_TRUE(list.deleteBone(b));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(list.getSize(), 0u);
    // Both were removed but not deleted, so the test still owns them; b was freed by deleteBone.
    delete a;
    delete c;
}

TEST(BoneList, ClearDeletesEveryBone)
{
    qelBoneList list;
    for (unsigned i = 0; i < 3; ++i)
        list.addNewBone(i, "b");
    list.clear();
    EXPECT_EQ(list.getSize(), 0u);
    EXPECT_TRUE(list.getList().empty());
}
