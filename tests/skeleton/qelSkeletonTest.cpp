/*
 * Checks what a skeleton takes from ASF text, how it refuses bad text, and how its tree, postures
 * and owned parts behave. Most tests start from the small figure made by text(), change it by
 * replacing or inserting pieces, and import it through a helper that also captures the printed
 * messages. In that figure 0 is the root, 1 the hip, 2 the knee and 3 the spine, with a spare
 * element 4 that belongs to the list but not to the tree. Many expected numbers rest on this
 * difference between list and tree.
 */
#include <gtest/gtest.h>

#include "SkeletonTestSupport.h"
#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/skeleton/qelSkeletonPosture.h"
#include "support/TestData.h"

#include <string>
#include <vector>

using namespace QVD;
using namespace sktest::asf;

namespace {

// importSkeleton takes a path, so the text goes through a temporary file first. The result carries
// both the success flag and the printed text; a scale of 1 leaves the lengths as they are in the
// file.
sktest::Output import(qelSkeleton& s, const std::string& text, float scale = 1.0f)
{
    const std::string path = sktest::writeTemp("s.asf", text);
    return sktest::captured([&] { return s.importSkeleton(path, scale); });
}

// Copies one entry more than dofCount, so the closing 0 is compared too: two degrees of freedom
// give three numbers.
std::vector<int> order(const qelBone* b)
{
    return std::vector<int>(b->dofOrder, b->dofOrder + b->dofCount + 1);
}

// Walks the list and not the tree, so elements that hang nowhere show up as well.
std::vector<std::string> labels(const qelSkeleton& s)
{
    std::vector<std::string> l;
    for (const qelBone* b : s.getHierarchy()->getList())
        l.push_back(b->label + "#" + std::to_string(b->id));
    return l;
}

}  // namespace

TEST(SkeletonASF, BonesIdsLengthsDofsAndLinks)
{
    qelSkeleton s(0, "fig");
    // The scale of 2 separates scaled lengths from those in the file.
    const auto out = import(s, text(), 2.0f);
    ASSERT_TRUE(out.ok) << out.text;
    const qelBoneList& h = *s.getHierarchy();
    // Ids are running numbers, not the file's; the spare element after the last block stays.
    EXPECT_EQ(labels(s), (std::vector<std::string>{"root#0", "hip#1", "knee#2", "spine#3", "bone#4"}));
    const qelBone *root = h.getBone(0), *hip = h.getBone(1), *knee = h.getBone(2), *spine = h.getBone(3);

    EXPECT_EQ(order(root), (std::vector<int>{4, 5, 6, 1, 2, 3, 0}));
    EXPECT_EQ(root->length, 0.0f);
    EXPECT_EQ(order(hip), (std::vector<int>{1, 2, 3, 0}));
    // The order follows the file: "dof rz rx" gives 3, then 1, then the closing 0.
    EXPECT_EQ(order(knee), (std::vector<int>{3, 1, 0}));
    // Flags are indexed by axis, x to z, whatever the order of the tokens.
    EXPECT_TRUE(knee->dofFlags[0] && !knee->dofFlags[1] && knee->dofFlags[2]);
    EXPECT_EQ(spine->dofCount, 0);
    // A block without a length line carries the previous one; lengths are scaled.
    EXPECT_FLOAT_EQ(hip->length, 4.0f);
    EXPECT_FLOAT_EQ(knee->length, 4.0f);
    // A length of 3 times the scale of 2; the spare element then carries the same 6.
    EXPECT_FLOAT_EQ(spine->length, 6.0f);
    EXPECT_FLOAT_EQ(h.getBone(4)->length, 6.0f);
    EXPECT_EQ(hip->axis, Vector3<float>(0, 0, 20));

    // A bone points to its first child only; further children hang on that child as siblings. The
    // root thus reaches the spine through the hip.
    EXPECT_EQ(root->child, hip);
    EXPECT_EQ(hip->sibling, spine);
    EXPECT_EQ(hip->child, knee);
    EXPECT_EQ(knee->parent, hip);
    EXPECT_EQ(spine->parent, root);
    EXPECT_EQ(h.getBone(4)->parent, nullptr);

    // Counts the tree: root, hip, knee and spine, without the spare element.
    EXPECT_EQ(s.getNumberOfBones(), 4u);
    // The spine has no degrees of freedom and drops out, which leaves root, hip and knee.
    EXPECT_EQ(s.getNumberOfMoveAbleBones(), 3u);
    EXPECT_EQ(s.getScal(), Vector3<float>());
    // The printed count is one below the 3 returned above. The spelling must match the program's
    // output letter for letter.
    EXPECT_NE(out.text.find("READ BONES: 4\nREAD MOVEAVLE: 2\n"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("3 = .....................MoveBones\n4 = .....................nBones\n"
                            "5 = .....................BoneList\n"),
              std::string::npos)
        << out.text;
}

TEST(SkeletonASF, RealFilesCountTheirBones)
{
    for (const char* name : {"backflip.asf", "pirouette.asf"}) {
        const std::string path = sktest::mocap(name);
        ASSERT_TRUE(qeltest::requireFile(path));
        qelSkeleton s(0, name);
        const auto out = sktest::captured([&] { return s.importSkeleton(path, 1.0f); });
        ASSERT_TRUE(out.ok) << out.text;
        EXPECT_NE(out.text.find("READ BONES: 31\nREAD MOVEAVLE: 28\n"), std::string::npos) << out.text;
        // The same pattern as in the small figure: the movable count is one above the printed 28,
        // and the list is one longer than the 31 bones because of the spare element.
        EXPECT_NE(out.text.find("29 = .....................MoveBones\n31 = .....................nBones\n"
                                "32 = .....................BoneList\n"),
                  std::string::npos)
            << out.text;
        EXPECT_EQ(s.getHierarchy()->getBone(1)->label, "lhipjoint");
        EXPECT_EQ(s.getHierarchy()->getBone(30)->label, "rthumb");
        EXPECT_EQ(s.getFilePath(), path);
    }
}

TEST(SkeletonASF, LayoutVariantsReadTheSame)
{
    // A blank line after "end" adds no bone; tabs separate dof tokens like spaces;
    // hierarchy lines may name a parent before it hangs in the tree.
    std::string blank = text();
    // If the marker is not found, find returns npos and insert throws, so a change to text()
    // cannot silently turn this into a test of the plain file.
    blank.insert(blank.find("  begin\n     id 2"), "\n   \n");
    std::string tabs = text();
    // The 9 is the length of "dof rz rx".
    tabs.replace(tabs.find("dof rz rx"), 9, "dof\trz\t rx");
    // The hip gets its child in the first line, before the second line hangs the hip under the
    // root.
    const std::string reversed = text(std::string(hip) + knee + spine,
                                      ":hierarchy\n  begin\n    hip knee\n    root hip spine\n  end\n");
    for (const std::string& variant : {blank, tabs, reversed}) {
        qelSkeleton s(0, "fig");
        const auto out = import(s, variant);
        ASSERT_TRUE(out.ok) << out.text;
        EXPECT_EQ(labels(s), (std::vector<std::string>{"root#0", "hip#1", "knee#2", "spine#3", "bone#4"}));
        EXPECT_EQ(order(s.getHierarchy()->getBone(2)), (std::vector<int>{3, 1, 0}));
        EXPECT_EQ(s.getHierarchy()->getBone(2)->parent, s.getHierarchy()->getBone(1));
        EXPECT_EQ(s.getNumberOfBones(), 4u);
        EXPECT_EQ(out.text.find("UNKNOWN"), std::string::npos);
    }
}

TEST(SkeletonASF, UnknownDofTokenKeepsItsPlaceButDrivesNothing)
{
    std::string dofs = text();
    dofs.replace(dofs.find("dof rz rx"), 9, "dof rz bend rx");
    qelSkeleton s(0, "fig");
    const auto out = import(s, dofs);
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_NE(out.text.find("UNKNOWN bend\n"), std::string::npos);
    // The unknown token fills the second place, so rx stays third as in the file.
    EXPECT_EQ(order(s.getHierarchy()->getBone(2)), (std::vector<int>{3, qelBone::DofUnknown, 1, 0}));
}

TEST(SkeletonASF, UnknownHierarchyNamesAreSkippedWithAMessage)
{
    qelSkeleton s(0, "fig");
    const auto out =
        import(s, text(std::string(hip) + knee + spine,
                       ":hierarchy\n  begin\n    root hip ghost spine\n    wraith knee\n  end\n"));
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_NE(out.text.find("unknown bone ghost skipped"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("unknown bone wraith skipped with its children"), std::string::npos) << out.text;
    const qelBoneList& h = *s.getHierarchy();
    // Dropping ghost leaves no gap in the sibling chain: the hip links straight to the spine.
    EXPECT_EQ(h.getBone(1)->sibling, h.getBone(3));
    // The knee is named only under wraith, so it stays outside the tree and the count falls to
    // root, hip and spine.
    EXPECT_EQ(h.getBone(2)->parent, nullptr);
    EXPECT_EQ(s.getNumberOfBones(), 3u);
}

TEST(SkeletonASF, BadFilesFailAndLeaveTheSkeletonAsItWas)
{
    // One block more than the 255 allowed.
    std::string many;
    for (int i = 0; i < 256; ++i)
        many += "  begin\n     name b" + std::to_string(i) + "\n  end\n";
    // Eight tokens, of which the last is one too many.
    std::string seven = text();
    seven.replace(seven.find("dof rz rx"), 9, "dof rx ry rz tx ty tz l rx");
    std::string longLine = text();
    // Two characters and 2046 more make 2048, one above the limit.
    longLine.insert(longLine.find("  begin"), "# " + std::string(2046, 'x') + "\n");
    const std::string full = text();
    struct Case
    {
        std::string text;
        const char* message;
    };
    // The binary case gives its length of 10 explicitly, since a plain C string would end at the
    // first zero byte. The three-line hierarchy closes a loop: knee holds spine, spine holds hip,
    // and hip would then hold knee.
    const std::vector<Case> cases = {
        {"", "ends before :bonedata"},
        {std::string("\x7f\x45\x4c\x46\x02\x01\x00\x00\xff\xfe", 10), "ends before :bonedata"},
        {full.substr(0, full.find("  begin\n     id 2")), "ends inside the bone data"},
        {full.substr(0, full.find("    hip knee")), "ends before the end of the hierarchy"},
        {longLine, "longer than 2047"},
        {seven, "more than seven degrees of freedom"},
        {header + many + tree, "more than 255 bone blocks"},
        {text(std::string(hip) + knee + spine, ":hierarchy\nroot hip spine\nhip knee\nspine knee\nend\n"),
         "knee is attached twice"},
        {text(std::string(hip) + knee + spine, ":hierarchy\nknee spine\nspine hip\nhip knee\nend\n"),
         "knee would hang under its own descendant"},
        {text(std::string(hip) + knee + spine, ":hierarchy\nhip root\nend\n"), "the root cannot be a child"},
        {text(std::string(hip).replace(std::string(hip).find("0 -1 0"), 6, "0 -1") + knee + spine),
         "direction needs three numbers"},
    };
    qelSkeleton s(0, "fig");
    const std::string goodPath = sktest::writeTemp("good.asf", text());
    // A good import comes first, so that there is a state the failing ones could damage.
    ASSERT_TRUE(sktest::captured([&] { return s.importSkeleton(goodPath, 1.0f); }).ok);
    // These are pointers, so the comparison below demands the very same bone objects and not just
    // equal ones.
    const std::vector<qelBone*> before = s.getHierarchy()->getList();
    for (const Case& c : cases) {
        const auto out = import(s, c.text);
        EXPECT_FALSE(out.ok) << c.message;
        EXPECT_NE(out.text.find(c.message), std::string::npos) << out.text;
        EXPECT_EQ(s.getHierarchy()->getList(), before) << c.message;
        EXPECT_EQ(s.getNumberOfBones(), 4u);
        // The bad texts are written to s.asf, so a path taken over from a failed import would
        // differ from this one.
        EXPECT_EQ(s.getFilePath(), goodPath);
    }
    const auto missing = sktest::captured([&] { return s.importSkeleton("/nonexistent/x.asf", 1.0f); });
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.text.find("cannot open"), std::string::npos);
}

TEST(SkeletonASF, TwoHundredFiftyFiveBlocksAreRead)
{
    // Exactly at the limit, the counterpart of the 256 blocks refused above.
    std::string blocks;
    for (int i = 0; i < 255; ++i)
        blocks += "  begin\n     name b" + std::to_string(i) + "\n  end\n";
    qelSkeleton s(0, "fig");
    const auto out = import(s, header + blocks + ":hierarchy\nroot b0\nend\n");
    ASSERT_TRUE(out.ok) << out.text.substr(0, 400);
    // The 255 blocks and the root make 256, and the spare element brings the list to 257. The
    // hierarchy names only b0, so the tree holds just two bones.
    EXPECT_NE(out.text.find("READ BONES: 256\n"), std::string::npos);
    EXPECT_EQ(s.getHierarchy()->getSize(), 257u);
    EXPECT_EQ(s.getNumberOfBones(), 2u);
}

TEST(Skeleton, TreeQueriesAndAttaching)
{
    qelSkeleton s(0, "fig");
    ASSERT_TRUE(import(s, text()).ok);
    qelBone* root = s.getRootBone();
    qelBoneList& h = *s.getHierarchy();
    EXPECT_EQ(qelSkeleton::getBone(root, 3), h.getBone(3));
    // Element 4 is in the list but not in the tree, and this search walks the tree from the bone
    // it is given.
    EXPECT_EQ(qelSkeleton::getBone(root, 4), nullptr);
    EXPECT_EQ(qelSkeleton::getRootBone(h.getBone(2)), root);
    EXPECT_EQ(qelSkeleton::countNumberOfBones(nullptr), 0);
    // Counting from the hip takes in its sibling too: hip, knee and spine.
    EXPECT_EQ(qelSkeleton::countNumberOfBones(h.getBone(1)), 3);
    EXPECT_EQ(qelSkeleton::countNumberOfMoveAbleBones(h.getBone(1)), 2);

    // The function returns a count while captured wants a success flag, so the comparison sits
    // inside the lambda; the printed labels are caught along the way.
    const auto chain = sktest::captured([&] { return qelSkeleton::getNumberOfChilds(root) == 3; });
    EXPECT_TRUE(chain.ok);
    EXPECT_NE(chain.text.find("label: knee"), std::string::npos);
    EXPECT_TRUE(sktest::captured([&] { return qelSkeleton::getNumberOfSiblings(h.getBone(1)) == 2; }).ok);

    // Only adds the toe to the list; it has no parent until it is attached below.
    qelBone* toe = h.addNewBone(9, "toe");
    EXPECT_FALSE(s.setChildrenAndSibling(42, toe));
    EXPECT_TRUE(s.setChildrenAndSibling(1, toe));
    // A new child goes behind the existing ones, so the toe follows the knee.
    EXPECT_EQ(h.getBone(2)->sibling, toe);
    EXPECT_EQ(toe->parent, h.getBone(1));
    // The toe already has a parent, so a second one is refused; the root is refused as a child in
    // the next line.
    EXPECT_FALSE(s.setChildrenAndSibling(3, toe));
    EXPECT_FALSE(s.setChildrenAndSibling(1, root));
}

TEST(Skeleton, PosturesDriveOnlyTheDegreesOfFreedomABoneHas)
{
    qelSkeleton s(0, "fig");
    ASSERT_TRUE(import(s, text()).ok);
    qelBoneList& h = *s.getHierarchy();
    // The knee turns about z and x only. Index 1 is y, so a posture that wrote to it would wipe
    // out this 5.
    h.getBone(2)->rotation[1] = 5.0f;
    h.getBone(2)->lengthDofValue = 2.5f;

    s.setPosture(nullptr);
    EXPECT_EQ(h.getBone(2)->rotation[1], 5.0f);

    qelSkeletonPosture p(0, "");
    p.m_RootPosition = Vector3<float>(1, 2, 3);
    // Entry i belongs to bone i, and its numbers grow with i, so a mixed-up index would show. The
    // spare element has no entry.
    for (int i = 0; i < 4; ++i) {
        p.m_Rotations.emplace_back(10.0f * i, 20.0f * i, 30.0f * i);
        p.m_Translations.emplace_back(7, 8, 9);
        p.m_Lengths.emplace_back(0, 0, 0);
    }
    s.setPosture(&p);
    const qelBone *root = h.getBone(0), *knee = h.getBone(2), *spine = h.getBone(3);
    // The root declares tx, ty, tz: its translation ends as entry 0, not the root position.
    EXPECT_EQ(std::vector<float>(root->translation, root->translation + 3), (std::vector<float>{7, 8, 9}));
    // Entry 2 is (20, 40, 60); the 40 for y is dropped and the earlier 5 stays.
    EXPECT_EQ(std::vector<float>(knee->rotation, knee->rotation + 3), (std::vector<float>{20, 5, 60}));
    EXPECT_EQ(knee->translation[0], 0.0f);
    EXPECT_EQ(spine->rotation[0], 0.0f);

    // Unlike a posture, this also resets values the bone has no degree of freedom for, such as the
    // knee's 5, but it leaves the length value alone.
    s.setBasePosture();
    for (const qelBone* b : h.getList())
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(b->rotation[k] == 0.0f && b->translation[k] == 0.0f);
    EXPECT_EQ(knee->lengthDofValue, 2.5f);

    s.enableAllRotationalDOFs();
    // The knee keeps its z and x order and the missing y is added at the end. The spine, which has
    // none at all, gets none.
    EXPECT_EQ(order(knee), (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(spine->dofCount, 0);
}

TEST(Skeleton, OwnedPartsStayTogether)
{
    qelSkeleton s(3, "fig");
    // Skeleton and clip must work on the same bone list, so the pointers are compared after each
    // change below.
    EXPECT_EQ(s.getBVH()->getHierarchy(), s.getHierarchy());
    EXPECT_TRUE(s.isOn() && s.isPicked() && s.getRealTimeUpdatingStatus());
    EXPECT_EQ(s.getScal(), Vector3<float>(1, 1, 1));
    EXPECT_EQ(s.getRootBone(), nullptr);

    // The list is handed over to the skeleton, so the test does not delete it.
    auto* bones = new qelBoneList();
    bones->addNewBone(0, "root");
    s.setHierarchy(bones);
    EXPECT_EQ(s.getHierarchy(), bones);
    EXPECT_EQ(s.getBVH()->getHierarchy(), bones);
    EXPECT_EQ(s.getRootBone(), bones->getBone(0));

    // A null clip is replaced by a new one that is tied to the current list.
    s.setBVH(nullptr);
    ASSERT_NE(s.getBVH(), nullptr);
    EXPECT_EQ(s.getBVH()->getHierarchy(), bones);
    // The skeleton falls back to an empty list and passes it on to the clip; bones is not used
    // again after this.
    s.setHierarchy(nullptr);
    ASSERT_NE(s.getHierarchy(), nullptr);
    EXPECT_EQ(s.getHierarchy()->getSize(), 0u);
    EXPECT_EQ(s.getBVH()->getHierarchy(), s.getHierarchy());
}
