/*
 * Imports BVH clips and checks the resulting bones, channels, frame poses, playback and error
 * messages. Most tests write a small clip to a temporary file, import it into a skeleton and then
 * read the hierarchy and its matrices; setPosture or a playback step has to run before a given
 * frame's matrices can be read. Positions and offsets come out ten times the file's values, while
 * stored channel values stay as written. The last test compares real files with Assimp's importer,
 * joint by joint.
 */
#include <gtest/gtest.h>

#include "SkeletonTestSupport.h"
#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "support/TestData.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace QVD;

namespace {

// Six root channels and three for each of the three joints make 15 numbers per frame. Several
// tests edit this text by searching for exact pieces, tabs included, so a change in spacing or
// order here has to be carried over to them.
const std::string kHierarchy = "HIERARCHY\n"
                               "ROOT Hips\n"
                               "{\n"
                               "\tOFFSET 0 0 0\n"
                               "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                               "\tJOINT Chest\n"
                               "\t{\n"
                               "\t\tOFFSET 0 1.5 0\n"
                               "\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
                               "\t\tJOINT LeftWrist\n"
                               "\t\t{\n"
                               "\t\t\tOFFSET 1.5 0 -2\n"
                               "\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
                               "\t\t\tEnd Site\n"
                               "\t\t\t{\n"
                               "\t\t\t\tOFFSET 0.5 0 0\n"
                               "\t\t\t}\n"
                               "\t\t}\n"
                               "\t\tJOINT Tail\n"
                               "\t\t{\n"
                               "\t\t\tOFFSET 0 -1 0\n"
                               "\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
                               "\t\t\tEnd Site\n"
                               "\t\t\t{\n"
                               "\t\t\t\tOFFSET 0 -0.25 0\n"
                               "\t\t\t}\n"
                               "\t\t}\n"
                               "\t}\n"
                               "}\n";

// Frame f moves the root to (f, 2f, 3f) and turns it by z 30, x 45, y 60.
std::string motion(int frames = 3, const std::string& time = "0.5")
{
    // Three position values, three angles and nine zeros fill the 15 channels of kHierarchy; frame
    // 1 begins "1 2 3 30 45 60". The time is passed as text so that a test controls its exact
    // spelling, such as ".0083333".
    std::string text = "MOTION\nFrames: " + std::to_string(frames) + "\nFrame Time: " + time + "\n";
    for (int f = 0; f < frames; ++f)
        text += std::to_string(f) + " " + std::to_string(2 * f) + " " + std::to_string(3 * f) +
                " 30 45 60 0 0 0 0 0 0 0 0 0\n";
    return text;
}

sktest::Output import(qelSkeleton& s, const std::string& text)
{
    // The file name decides the motion name, which a test below expects to be "clip".
    const std::string path = sktest::writeTemp("clip.bvh", text);
    return sktest::captured([&] { return s.getBVH()->import(path.c_str()); });
}

// Joins label and id, so one comparison checks names, ids and list order together.
std::vector<std::string> labels(const qelSkeleton& s)
{
    std::vector<std::string> l;
    for (const qelBone* b : s.getHierarchy()->getList())
        l.push_back(b->label + "#" + std::to_string(b->id));
    return l;
}

// The tolerance is absolute and applies to each component on its own.
void expectNear(const Vector3<float>& a, const Vector3<float>& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// One-axis rotations from the engine's own matrix type; the tests multiply them to state the
// channel order they expect.
Matrix4x4<float> rotation(int axis, float degrees)
{
    Matrix4x4<float> m;
    if (axis == 0)
        m.createRotationAlongX(degrees);
    else if (axis == 1)
        m.createRotationAlongY(degrees);
    else
        m.createRotationAlongZ(degrees);
    return m;
}

}  // namespace

TEST(SkeletonBVH, JointsSiteBonesOffsetsAndChannels)
{
    // The skeleton has a BVH object before any import, and isBVH turns from 0 to 1 only with a
    // successful one.
    qelSkeleton s(0, "fig");
    EXPECT_EQ(s.getBVH()->isBVH(), 0);
    const auto out = import(s, kHierarchy + motion());
    ASSERT_TRUE(out.ok) << out.text;
    // "Chest" brings two bones above it; an End Site under LeftWrist three site bones;
    // the missing forearms are added at the end.
    EXPECT_EQ(labels(s), (std::vector<std::string>{"Hips#0", "Chest lowerback#11", "Chest upperback#12",
                                                   "Chest#13", "LeftWrist#21", "Site LeftWrist#22",
                                                   "Site Site LeftWrist#23", "Site Site Site LeftWrist#23",
                                                   "Tail#1000", "RightForeArm#27", "LeftForeArm#20"}));
    const qelSkeletonBVH& bvh = *s.getBVH();
    // Four joints from the file, two bones above Chest, three site bones and two forearms give 11.
    EXPECT_EQ(bvh.getNumberOfBones(), 11u);
    EXPECT_EQ(bvh.isBVH(), 1);
    EXPECT_EQ(bvh.getNumberOfFrames(), 3);
    // The added bones bring no channels, so the count stays at the file's 15.
    EXPECT_EQ(bvh.getNumberOfChannels(), 15);
    EXPECT_DOUBLE_EQ(bvh.getInterval(), 0.5);
    EXPECT_EQ(bvh.getMotionName(), "clip");
    EXPECT_NE(out.text.find("NBones: 11,   NFrames: 3\n"), std::string::npos);

    const qelBoneList& h = *s.getHierarchy();
    EXPECT_EQ(h.getBoneByLabel("Chest")->parent, h.getBoneByLabel("Chest upperback"));
    EXPECT_EQ(h.getBoneByLabel("Chest lowerback")->parent, h.getBone(0));
    EXPECT_EQ(h.getBoneByLabel("Chest")->offset, Vector3<float>(0, 15, 0));
    EXPECT_EQ(h.getBoneByLabel("LeftWrist")->offset, Vector3<float>(15, 0, -20));
    // Index 7 is the last of the three site bones. It carries the End Site's offset, 0.5 times 10,
    // both as its own offset and as its end site offset.
    const qelBone* site = h.getBone(7);
    EXPECT_TRUE(site->hasEndSite);
    EXPECT_EQ(site->offset, Vector3<float>(5, 0, 0));
    EXPECT_EQ(site->endSiteOffset, Vector3<float>(5, 0, 0));
    // Tail is outside the site-bone rule: the end site is its own, its offset stays.
    const qelBone* tail = h.getBoneByLabel("Tail");
    EXPECT_TRUE(tail->hasEndSite);
    EXPECT_EQ(tail->offset, Vector3<float>(0, -10, 0));
    EXPECT_EQ(tail->endSiteOffset, Vector3<float>(0, -2.5f, 0));

    // The types follow the order in the CHANNELS line, not numeric order: positions are 3 to 5 and
    // rotations 0 to 2 for x, y, z, so "Zrotation Xrotation Yrotation" gives 2, 0, 1. The index is
    // the column in a frame line.
    std::vector<int> types, indices;
    for (const auto& c : h.getBone(0)->channels) {
        types.push_back(c->type);
        indices.push_back(c->index);
    }
    EXPECT_EQ(types, (std::vector<int>{3, 4, 5, 2, 0, 1}));
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(h.getBoneByLabel("Chest")->channels.size(), 3u);
    // The root takes columns 0 to 5, and the two bones inserted above Chest take none, so Chest
    // starts at 6.
    EXPECT_EQ(h.getBoneByLabel("Chest")->channels[0]->index, 6);
    EXPECT_EQ(bvh.getChannels().size(), 15u);
    // The clip's flat list points to the same records that the bones hold, so the pointers
    // themselves must match.
    EXPECT_EQ(bvh.getChannels()[6], h.getBoneByLabel("Chest")->channels[0].get());
}

TEST(SkeletonBVH, FrameTransformsFollowTheChannels)
{
    qelSkeleton s(0, "fig");
    ASSERT_TRUE(import(s, kHierarchy + motion()).ok);
    qelSkeletonBVH& bvh = *s.getBVH();
    // Frame 2 holds the root position (2, 4, 6), hence the translation (20, 40, 60) expected
    // below.
    bvh.setPosture(2);
    const qelBone* hips = s.getHierarchy()->getBone(0);
    // The root moves by its position channels times 10 like the offsets; it
    // turns by its rotation channels in their order, Rz * Rx * Ry.
    Matrix4x4<float> expected;
    expected.createTranslationMatrix(Vector3<float>(20, 40, 60));
    expected = expected * rotation(2, 30) * rotation(0, 45) * rotation(1, 60);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(hips->relativeMatrix[i], expected[i], 1e-5f) << i;
    // The root has no parent, so its absolute and relative matrices are equal.
    EXPECT_EQ(hips->absMatrix, hips->relativeMatrix);
    const qelBone* chest = s.getHierarchy()->getBoneByLabel("Chest");
    // Chest's own angles are 0 and the two bones above it add no offset, so its rest position (0,
    // 15, 0) is only carried along by the root.
    expectNear(chest->absMatrix.getTranslation(), expected * Vector3<float>(0, 15, 0));
    const qelBone* site = s.getHierarchy()->getBone(7);
    // The offsets add up along the chain: (0, 15, 0) for Chest, (15, 0, -20) for LeftWrist and (5,
    // 0, 0) for the site give (20, 15, -20). The two site bones in between must therefore add
    // nothing.
    expectNear(site->absMatrix.getTranslation(), expected * Vector3<float>(20, 15, -20));
    // computeFK has to arrive at the same place as the matrix that setPosture stored.
    expectNear(qelSkeletonBVH::computeFK(site).getTranslation(), site->absMatrix.getTranslation());
}

TEST(SkeletonBVH, ForeArmGoesBetweenElbowAndHand)
{
    // The five values of the frame are the root's position, then 90 degrees for RightArm and 0 for
    // RightHand.
    const std::string arm =
        "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n"
        "JOINT RightArm\n{\nOFFSET 1 0 0\nCHANNELS 1 Zrotation\n"
        "JOINT RightHand\n{\nOFFSET 2 0 0\nCHANNELS 1 Zrotation\n}\n}\n}\n"
        "MOTION\nFrames: 1\nFrame Time: 0.1\n0 0 0 90 0\n";
    qelSkeleton s(0, "arm");
    ASSERT_TRUE(import(s, arm).ok);
    const qelBoneList& h = *s.getHierarchy();
    const qelBone *upper = h.getBoneByLabel("RightArm"), *hand = h.getBoneByLabel("RightHand"),
                  *fore = h.getBoneByLabel("RightForeArm");
    ASSERT_TRUE(upper && hand && fore);
    EXPECT_EQ(fore->parent, upper);
    EXPECT_EQ(hand->parent, fore);
    // The whole child list is compared, so the test also fails if the hand stays attached to the
    // upper arm after the forearm takes its place.
    EXPECT_EQ(upper->children, std::vector<qelBone*>{h.getBoneByLabel("RightForeArm")});
    EXPECT_EQ(fore->children, std::vector<qelBone*>{h.getBoneByLabel("RightHand")});
    // The inserted bone moves no joint: the hand sits 20 along the turned arm.
    expectNear(hand->absMatrix.getTranslation(), Vector3<float>(10, 20, 0));
    // The clip has no left arm, so the left forearm is still added but has no parent.
    EXPECT_EQ(h.getBoneByLabel("LeftForeArm")->parent, nullptr);
}

TEST(SkeletonBVH, BoneIds)
{
    // Names must match exactly, case and trailing blanks included: "Hips" is 0, but "hips" and
    // "Chest " get 1000, the id of names that are not known. Several spellings may share an id, as
    // "Hips" and "ROOT" do.
    const std::pair<const char*, unsigned> cases[] = {{"Hips", 0},       {"ROOT", 0},
                                                      {"LeftUpLeg", 1},  {"RightLowLeg", 7},
                                                      {"Spine", 11},     {"Spine3", 14},
                                                      {"head", 15},      {"shoulderjoint", 17},
                                                      {"LeftArm", 19},   {"rshoulderjoint", 24},
                                                      {"RightHand", 28}, {"Site Site Site RightHand", 30},
                                                      {"hips", 1000},    {"Chest ", 1000},
                                                      {"", 1000}};
    for (const auto& [name, id] : cases)
        EXPECT_EQ(qelSkeletonBVH::getBoneId(name), id) << name;
}

TEST(SkeletonBVH, PlaybackWrapsWithinTheFrames)
{
    qelSkeleton s(0, "fig");
    ASSERT_TRUE(import(s, kHierarchy + motion(10, ".0083333")).ok);
    qelSkeletonBVH& bvh = *s.getBVH();
    const qelBone* hips = s.getHierarchy()->getBone(0);
    // Ten times the root's position channels (f, 2f, 3f); the root's rotation does not affect its
    // own position.
    const auto rootAt = [&](int frame) {
        return Vector3<float>(10.0f * frame, 20.0f * frame, 30.0f * frame);
    };

    struct Step
    {
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*move)(qelSkeletonBVH&);
        int frame;
    };
    // Each step starts from the frame the one before it left, so their order matters. With ten
    // frames, 12 wraps to 2 and -1 to 9; a step forward from 9 gives 0 and a step back gives 9
    // again. At speed 4, 9 + 4 = 13 wraps to 3.
    const Step steps[] = {{[](qelSkeletonBVH& b) { b.setPosture(12); }, 2},
                          {[](qelSkeletonBVH& b) { b.setPosture(-1); }, 9},
                          {[](qelSkeletonBVH& b) { b.stepForward(); }, 0},
                          {[](qelSkeletonBVH& b) { b.stepBackward(); }, 9},
                          {[](qelSkeletonBVH& b) {
                               b.setIncrementalFrameSpeed(4);
                               b.stepForward();
                           },
                           3}};
    for (const Step& st : steps) {
        st.move(bvh);
        EXPECT_EQ(bvh.getCurrentFrame(), st.frame);
        EXPECT_EQ(hips->absMatrix.getTranslation(), rootAt(st.frame));
    }

    // 40 ms ticks at speed 1 add 0.0333 s each: about four frames of 0.0083333 s.
    bvh.setIncrementalFrameSpeed(1);
    bvh.restart();
    double now = 0.0;
    // The clock reads this variable, in milliseconds, so the test moves time by hand and does not
    // depend on how fast it runs. The lambda holds a reference, so now has to outlive its use by
    // the clock.
    bvh.getClock().setSource([&now] { return now; });
    now += 40.0;
    bvh.incrementalPosturesUpdating();
    // After restart the clip stands at frame 0, and passing time does not move it until play is
    // called.
    EXPECT_EQ(bvh.getCurrentFrame(), 0);
    bvh.play();
    // Each tick adds slightly less than four frames, and the fraction is carried over, not
    // dropped. The sums are about 3.996, 7.992 and 11.988; cut to whole frames they give 3, 7 and
    // 11, and 11 wraps to 1.
    for (int frame : {3, 7, 1}) {
        now += 40.0;
        bvh.incrementalPosturesUpdating();
        EXPECT_EQ(bvh.getCurrentFrame(), frame);
        EXPECT_EQ(hips->absMatrix.getTranslation(), rootAt(frame));
    }
    // The arguments are frame and channel. The value is the 2 written in the file, without the
    // factor of 10 that the bone positions get.
    EXPECT_DOUBLE_EQ(bvh.getPosture(1, 1), 2.0);
    EXPECT_DOUBLE_EQ(bvh.getPosture(10, 0), 0.0);
    bvh.setPosture(1, 1, 7.5);
    EXPECT_DOUBLE_EQ(bvh.getPosture(1, 1), 7.5);
}

TEST(SkeletonBVH, LongLinesAreReadWhole)
{
    std::string text = kHierarchy + motion();
    // Puts 5000 blanks in front of frame 1's numbers, and the next line gives a joint a name of
    // 4200 characters. Both lines must be read in one piece, or the numbers and the name would
    // come apart.
    text.insert(text.find("1 2 3 30"), std::string(5000, ' '));
    text.replace(text.find("JOINT Tail"), 10, "JOINT " + std::string(4200, 'T'));
    qelSkeleton s(0, "fig");
    const auto out = import(s, text);
    ASSERT_TRUE(out.ok) << out.text;
    // The renamed joint keeps Tail's place in the list, index 8, after the root, Chest with its
    // two added bones, LeftWrist and its three site bones.
    EXPECT_EQ(s.getHierarchy()->getBone(8)->label.size(), 4200u);
    EXPECT_DOUBLE_EQ(s.getBVH()->getPosture(1, 2), 3.0);
}

TEST(SkeletonBVH, BadFilesFailAndKeepWhatTheClipHad)
{
    // Changes only the first match. If the searched text is absent, std::string::replace throws,
    // so a case that no longer fits kHierarchy fails loudly instead of testing an unchanged file.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string good = kHierarchy + motion();
    struct Case
    {
        std::string text;
        const char* message;
    };
    // Each case breaks one thing and names part of the message it must cause. The binary case
    // passes its length because it starts with a zero byte, which would otherwise end the string
    // at once. substr(10) drops "HIERARCHY" and its line break so that another line can be put
    // before ROOT. The runs of 40 blanks make up for the numbers taken out, so the expected
    // message is about the frame and not about the size of the file.
    const std::vector<Case> cases = {
        {"", "the file ends before MOTION"},
        {std::string("\0\x01\x02\xff{}\n\x7f", 8), "the file ends before MOTION"},
        {"HIERARCHY\n{\nROOT Hips\n", "a { that opens no joint or end site"},
        {kHierarchy, "the file ends before MOTION"},
        {kHierarchy + "MOTION\n", "the file ends before Frames"},
        {replaced(good, "Frames: 3", "Frames: 0"), "Frames needs a count from 1"},
        {replaced(good, "Frames: 3", "Frames: -2"), "Frames needs a count from 1"},
        {replaced(good, "Frames: 3", "Frames: 99999999999"), "Frames needs a count from 1"},
        {replaced(good, "Frames: 3", "Frame: 3"), "Frames needs a count from 1"},
        {replaced(good, "Frame Time: 0.5", "Frame Time: 0"), "Frame Time needs a time above 0"},
        {replaced(good, "Frame Time: 0.5", "Frame Time: -0.5"), "Frame Time needs a time above 0"},
        {replaced(good, "Frame Time: 0.5", "FrameTime: 0.5"), "Frame Time needs a time above 0"},
        {replaced(good, "Frames: 3", "Frames: 2147483647"), "needs more values than the file holds"},
        {replaced(good, "CHANNELS 3 Zrotation Xrotation Yrotation", "CHANNELS 7 Zrotation"),
         "CHANNELS needs a count from 0 to 6"},
        {replaced(good, "CHANNELS 3 Zrotation Xrotation Yrotation",
                  "CHANNELS 3 Zrotation Wrotation Yrotation"),
         "CHANNELS names no channel type in place 2"},
        {replaced(good, "MOTION", "}\nMOTION"), "a } without a matching {"},
        {replaced(good, "}\nMOTION", "MOTION"), "a { is not closed before MOTION"},
        {"HIERARCHY\nOFFSET 1 2 3\n" + good.substr(10), "OFFSET outside a joint"},
        {"HIERARCHY\nCHANNELS 1 Xrotation\n" + good.substr(10), "CHANNELS outside a joint"},
        {replaced(good, "ROOT Hips", "ROOT"), "ROOT without a name"},
        {replaced(good, "JOINT Tail", "JOINT \t "), "JOINT without a name"},
        {replaced(good, "\t\tJOINT Tail\n\t\t{", "\t\tJOINT Tail\n"), "a { is missing before OFFSET"},
        {replaced(good, "OFFSET 0 1.5 0", "OFFSET 0 1.5"), "an OFFSET needs three numbers"},
        {replaced(good, "1 2 3 30 45 60 0 0 0 0 0 0 0 0 0", "1 2 3 30 45 60" + std::string(40, ' ')),
         "frame 1 needs 15 numbers"},
        {replaced(good, "1 2 3 30", "1 2 x 30"), "frame 1 needs 15 numbers"},
        {good.substr(0, good.rfind("2 4 6")) + std::string(40, ' '), "the file ends after 2 of 3 frames"},
    };
    // One skeleton with a good clip serves all cases, so anything a failed import changed would
    // show up here or in a later case.
    qelSkeleton s(0, "fig");
    ASSERT_TRUE(import(s, good).ok);
    // Compares the bone pointers, not the labels, so a hierarchy rebuilt with equal names would
    // not count as kept.
    const std::vector<qelBone*> before = s.getHierarchy()->getList();
    const std::string name = s.getBVH()->getFileName();
    for (const Case& c : cases) {
        const auto out = import(s, c.text);
        EXPECT_FALSE(out.ok) << c.message;
        EXPECT_NE(out.text.find(c.message), std::string::npos) << c.message << ":\n" << out.text;
        EXPECT_EQ(s.getHierarchy()->getList(), before) << c.message;
        EXPECT_EQ(s.getBVH()->getNumberOfFrames(), 3);
        EXPECT_EQ(s.getBVH()->getFileName(), name);
    }
    // A path that cannot be opened is reported as a failure too.
    EXPECT_FALSE(sktest::captured([&] { return s.getBVH()->import("/nonexistent.bvh"); }).ok);
}

namespace {

// Joint positions and offsets of a BVH file as Assimp's importer builds them.
struct AssimpClip
{
    // The importer owns the scene, so it is kept here for as long as scene and the channel
    // pointers are used.
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    std::map<std::string, const aiNodeAnim*> channels;

    explicit AssimpClip(const std::string& path)
    {
        scene = importer.ReadFile(path, 0);
        // A failed read leaves scene null and channels empty; the test checks scene before it uses
        // the clip.
        if (scene && scene->mNumAnimations > 0)
            for (unsigned i = 0; i < scene->mAnimations[0]->mNumChannels; ++i)
                channels[scene->mAnimations[0]->mChannels[i]->mNodeName.C_Str()] =
                    scene->mAnimations[0]->mChannels[i];
    }

    // Gives the node's transform relative to its parent in one frame: the rotation and position
    // keys if the node is animated, otherwise its fixed transform, as for a node with no channels.
    aiMatrix4x4 local(const aiNode* node, unsigned frame) const
    {
        const auto found = channels.find(node->mName.C_Str());
        if (found == channels.end())
            return node->mTransformation;
        const aiNodeAnim* a = found->second;
        // Tracks may have different numbers of keys, so the index is held at the last one: with a
        // single key, frame 100 reads key 0.
        const aiVector3D& p = a->mPositionKeys[std::min(frame, a->mNumPositionKeys - 1)].mValue;
        aiMatrix4x4 m(a->mRotationKeys[std::min(frame, a->mNumRotationKeys - 1)].mValue.GetMatrix());
        // Assimp keeps the translation in the fourth column, that is in a4, b4 and c4.
        m.a4 = p.x;
        m.b4 = p.y;
        m.c4 = p.z;
        return m;
    }

    void positions(const aiNode* node, const aiMatrix4x4& parent, unsigned frame,
                   std::map<std::string, aiVector3D>& out) const
    {
        // The parent's world transform stands on the left, so it must be complete before the
        // children are visited; the recursion goes from the root down.
        const aiMatrix4x4 world = parent * local(node, frame);
        out[node->mName.C_Str()] = aiVector3D(world.a4, world.b4, world.c4);
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            positions(node->mChildren[i], world, frame, out);
    }
};

// Where our skeleton puts the end site that Assimp calls EndSite_<joint>.
const qelBone* endSiteOf(const qelBoneList& bones, const std::string& joint)
{
    // An end site is either held by the joint itself or by a bone whose label starts with "Site "
    // and ends with the joint's name. The blank before the name matters: "Site Site LeftWrist"
    // belongs to LeftWrist but not to a joint called Wrist. The size test comes first so that the
    // subtraction in the comparison cannot go below zero.
    for (const qelBone* b : bones.getList())
        if (b->hasEndSite &&
            (b->label == joint ||
             (b->label.rfind("Site ", 0) == 0 && b->label.size() > joint.size() &&
              b->label.compare(b->label.size() - joint.size() - 1, std::string::npos, " " + joint) == 0)))
            return b;
    // Null means that no bone carries this joint's end site; the caller asserts on it.
    return nullptr;
}

}  // namespace

TEST(SkeletonBVH, RealFilesAgreeWithAssimp)
{
    const std::string siteWrists =
        "Site LeftWrist,Site Site LeftWrist,Site Site Site LeftWrist,Site RightWrist,"
        "Site Site RightWrist,Site Site Site RightWrist";
    // The bones that the import is expected to add to each file, separated by commas. Any other
    // extra bone fails the comparison of the sets below.
    const std::map<std::string, std::string> added = {
        {"01_01.bvh", "Site Head"},
        {"01_03.bvh", "Site Head"},
        {"Boxing_Toes.bvh",
         "Chest lowerback,Chest upperback,Site Head," + siteWrists + ",RightForeArm,LeftForeArm"}};
    for (const auto& [file, extra] : added) {
        const std::string path = sktest::bvhModel(file);
        ASSERT_TRUE(qeltest::requireFile(path));
        AssimpClip peer(path);
        ASSERT_NE(peer.scene, nullptr) << file;
        qelSkeleton s(0, file);
        const auto out = sktest::captured([&] { return s.getBVH()->import(path.c_str()); });
        ASSERT_TRUE(out.ok) << out.text;
        const qelSkeletonBVH& bvh = *s.getBVH();
        const qelBoneList& bones = *s.getHierarchy();

        const aiAnimation* anim = peer.scene->mAnimations[0];
        // The duration runs from frame 0 to the last frame, so the number of frames is one more.
        EXPECT_EQ(bvh.getNumberOfFrames(), static_cast<int>(anim->mDuration) + 1) << file;
        EXPECT_NEAR(bvh.getInterval(), 1.0 / anim->mTicksPerSecond, 1e-9) << file;

        // The same joints, offsets times 10, and our additions only.
        std::map<std::string, aiVector3D> rest;
        peer.positions(peer.scene->mRootNode, aiMatrix4x4(), 0, rest);
        std::set<std::string> ours, theirs, expectedExtra;
        for (const qelBone* b : bones.getList())
            ours.insert(b->label);
        for (std::size_t start = 0; start <= extra.size();) {
            // When no comma is left, find returns npos and min turns it into the end of the text.
            // For "Site Head", of length 9, the one name is taken and start becomes 10, which ends
            // the loop.
            const std::size_t comma = std::min(extra.find(',', start), extra.size());
            expectedExtra.insert(extra.substr(start, comma - start));
            start = comma + 1;
        }
        std::vector<const aiNode*> nodes{peer.scene->mRootNode};
        // The vector grows while it is walked, so the loop uses an index; a push_back could
        // invalidate iterators. Every node is reached after its parent.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const aiNode* n = nodes[i];
            for (unsigned c = 0; c < n->mNumChildren; ++c)
                nodes.push_back(n->mChildren[c]);
            const std::string name = n->mName.C_Str();
            // Assimp makes end sites nodes of their own, which have no bone of the same name here;
            // their positions are compared in the frame loop.
            if (name.rfind("EndSite_", 0) == 0)
                continue;
            theirs.insert(name);
            const qelBone* b = bones.getBoneByLabel(name);
            // Covers the joints that Assimp has and the skeleton lacks, which the one-sided set
            // difference below would not show.
            ASSERT_NE(b, nullptr) << file << " " << name;
            const aiMatrix4x4& t = n->mTransformation;
            expectNear(b->offset, Vector3<float>(10 * t.a4, 10 * t.b4, 10 * t.c4));
        }
        std::set<std::string> onlyOurs;
        // set_difference needs sorted input, which std::set provides.
        std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                            std::inserter(onlyOurs, onlyOurs.end()));
        EXPECT_EQ(onlyOurs, expectedExtra) << file;

        const int last = bvh.getNumberOfFrames() - 1;
        // The first and last frames test the ends of the clip and frame 100 one in between.
        for (int frame : {0, 100, last}) {
            s.getBVH()->setPosture(frame);
            std::map<std::string, aiVector3D> expected;
            peer.positions(peer.scene->mRootNode, aiMatrix4x4(), static_cast<unsigned>(frame), expected);
            for (const auto& [name, p] : expected) {
                const bool site = name.rfind("EndSite_", 0) == 0;
                // The prefix "EndSite_" has eight characters, so what follows is the joint's name.
                const qelBone* b = site ? endSiteOf(bones, name.substr(8)) : bones.getBoneByLabel(name);
                ASSERT_NE(b, nullptr) << file << " " << name;
                // If the joint holds its end site itself, the offset still has to be carried
                // through the joint's matrix. A separate site bone already stands at that place,
                // so its translation is enough.
                const Vector3<float> at = site && b->label == name.substr(8) ? b->absMatrix * b->endSiteOffset
                                                                             : b->absMatrix.getTranslation();
                const Vector3<float> want(10 * p.x, 10 * p.y, 10 * p.z);
                // The tolerance grows with the distance from the origin, as float errors do: 0.001
                // up to a distance of 1, and 0.2 at a distance of 200.
                const float tolerance = 1e-3f * std::max(1.0f, want.length());
                EXPECT_LT(at.getDistance(want), tolerance) << file << " frame " << frame << " " << name;
            }
        }
    }
}
