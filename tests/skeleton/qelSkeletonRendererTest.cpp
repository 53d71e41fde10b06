/*
 * Drives the skeleton renderer through importing, labelling, drawing, playback and bounding boxes.
 * A test builds a fresh renderer, runs the imports inside sktest::captured, and reads the outcome
 * back through the skeleton list from getSL and the motion list from getML. Playback runs on a
 * replaced clock, drawing is judged by counting pixels that are not black, and boxes are held
 * against a separate model of the same files or against poses set frame by frame. Skeletons,
 * meshes and clips taken from the lists are borrowed, so they are used only while the renderer
 * still holds them.
 */
#include "qel/skeleton/qelSkeletonRenderer.h"

#include "SkeletonTestSupport.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/util/qelFileReport.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "support/GLContextFixture.h"
#include "support/TestData.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

using namespace QVD;

namespace {

// Checked at compile time: adding a copy constructor or copy assignment stops this test from
// building.
static_assert(!std::is_copy_constructible_v<qelSkeletonRenderer> &&
                  !std::is_copy_assignable_v<qelSkeletonRenderer>,
              "the renderer owns its lists");

TEST(SkeletonRenderer, StartsOffWithShadowsOnAndEmptyLists)
{
    // The renderer itself starts off while its shadow switch starts on, so the two switches are
    // independent.
    qelSkeletonRenderer r;
    EXPECT_FALSE(r.isOn());
    EXPECT_TRUE(r.isShadowOn());
    EXPECT_EQ(r.getShadowLightDirection().y, 1.0f);
    // A w of 0 marks a direction rather than a point in homogeneous coordinates.
    EXPECT_EQ(r.getShadowLightDirection().w, 0.0f);
    EXPECT_EQ(r.getShadowHeight(), 0.0f);
    ASSERT_NE(r.getSL(), nullptr);
    ASSERT_NE(r.getML(), nullptr);
    EXPECT_EQ(r.getSL()->getSize(), 0u);
    EXPECT_EQ(r.getML()->getSize(), 0u);
}

TEST(SkeletonRenderer, ClearKeepsEmptyListsAndSwitchesOff)
{
    qelSkeletonRenderer r;
    // One entry in each list and the renderer switched on, so that clear has something to undo.
    r.getSL()->add(3, "a");
    r.getML()->add(4, "a");
    r.setOn();
    r.clear();
    ASSERT_NE(r.getSL(), nullptr);
    ASSERT_NE(r.getML(), nullptr);
    EXPECT_EQ(r.getSL()->getSize(), 0u);
    EXPECT_EQ(r.getML()->getSize(), 0u);
    EXPECT_FALSE(r.isOn());
    // clear does not restore the starting state: a new renderer has its shadows on, a cleared one
    // has them off.
    EXPECT_FALSE(r.isShadowOn());

    // Setting a null list still leaves a list behind, so callers may use the getters without a
    // null check.
    r.setSL(nullptr);
    r.setML(nullptr);
    EXPECT_NE(r.getSL(), nullptr);
    EXPECT_NE(r.getML(), nullptr);
}

}  // namespace

namespace {

// GoogleTest does not let TEST and TEST_F share a suite name, so the test that needs a GL context
// gets a fixture class and suite of its own.
class SkeletonRendererGL : public qeltest::GLContextFixture
{};

// Members are initialised in the order they are declared, so dir and asf must stay above the files
// that are made from them.
struct Files
{
    std::string dir = qeltest::makeTempDir();
    std::string asf = sktest::mocap("backflip.asf");
    std::string amc = sktest::mocap("backflip.amc");
    // A real skeleton under an upper-case extension; it shows that the extension test ignores case
    // and gives the label W.
    std::string w = qeltest::writeFile(dir, "W.ASF", qeltest::readFile(asf));
    // Ends in the middle of a bone block, so it passes the extension test and fails only while
    // being read.
    std::string badAsf = qeltest::writeFile(dir, "bad.asf", ":bonedata\n begin\n name a\n");
    std::string badBvh = qeltest::writeFile(dir, "bad.bvh", "HIERARCHY\nROOT\n");
};

}  // namespace

// Every import that passes its extension test uses up an id, read or not; a
// failed read leaves nothing in the lists.
TEST(SkeletonRenderer, ImportsHandOutIdsThatOnlyGrow)
{
    Files f;
    ASSERT_TRUE(qeltest::requireFile(f.asf) && qeltest::requireFile(f.amc));
    qelSkeletonRenderer r;
    // One import and the state expected right after it.
    struct Step
    {
        const char* what;
        std::function<bool()> call;
        bool result;
        std::size_t skeletons, clips;
        unsigned int nextSkeleton, nextClip;
        bool on;
    };
    // The rows build on one another, so moving or adding one shifts the numbers below it. The
    // first AMC fails but takes motion id 0, and the wrong extension takes nothing. W.ASF then
    // gets skeleton id 0 and motion id 1, a clip being added even though none.amc cannot be
    // played. The broken BVH and the lone ASF take a skeleton id but no motion id.
    const Step steps[] = {
        {"an AMC file without skeleton", [&] { return r.importAMC(f.amc, 0); }, false, 0, 0, 0, 1, false},
        {"a wrong extension", [&] { return r.importASF(f.amc, f.amc); }, false, 0, 0, 0, 1, false},
        {"W.ASF without an AMC file beside it", [&] { return r.importASF(f.w, sktest::mocap("none.amc")); },
         true, 1, 1, 1, 2, true},
        {"an ASF with its AMC", [&] { return r.importASF(f.asf, f.amc); }, true, 2, 2, 2, 3, true},
        {"a broken ASF", [&] { return r.importASF(f.badAsf, f.amc); }, false, 2, 2, 3, 3, true},
        {"an AMC alone goes to skeleton 0", [&] { return r.importAMC(f.amc, 0); }, true, 2, 3, 3, 4, true},
        {"an AMC for no such skeleton", [&] { return r.importAMC(f.amc, 9); }, false, 2, 3, 3, 5, true},
        {"a broken BVH", [&] { return r.importBVH(f.badBvh); }, false, 2, 3, 4, 5, true},
        {"an ASF alone", [&] { return r.importSk(f.asf); }, true, 3, 3, 5, 5, true},
    };
    // The calls run here, not when the table is built, so the order of the rows is the order of
    // the imports.
    for (const Step& s : steps) {
        EXPECT_EQ(sktest::captured(s.call).ok, s.result) << s.what;
        EXPECT_EQ(r.getSL()->getSize(), s.skeletons) << s.what;
        EXPECT_EQ(r.getML()->getSize(), s.clips) << s.what;
        EXPECT_EQ(r.getNextSkeletonId(), s.nextSkeleton) << s.what;
        EXPECT_EQ(r.getNextMotionId(), s.nextClip) << s.what;
        EXPECT_EQ(r.isOn(), s.on) << s.what;
    }
    // get takes a position in the list, which drifts away from the id as failed reads use ids up.
    const qelSkeleton* w = r.getSL()->get(0);
    EXPECT_EQ(w->getLabel(), "W");
    EXPECT_EQ(w->getId(), 0u);
    EXPECT_TRUE(w->isOn());
    const qelSkeletonMotion* empty = r.getML()->get(0);
    EXPECT_EQ(empty->getId(), 1u) << "the first AMC used up id 0";
    EXPECT_EQ(empty->getLabel(), "none");
    EXPECT_TRUE(empty->pause()) << "nothing to play";
    EXPECT_EQ(empty->getNumberOfFrames(), 0);
    const qelSkeletonMotion* played = r.getML()->get(1);
    EXPECT_EQ(played->getId(), 2u);
    EXPECT_EQ(played->getLabel(), "backflip");
    EXPECT_FALSE(played->pause());
    EXPECT_EQ(played->getSkeleton(), r.getSL()->get(1));
    // The lone AMC was imported for skeleton 0, which is W, and not for the skeleton added last.
    EXPECT_EQ(r.getML()->get(2)->getSkeleton(), w);
    // Position 2 holds id 4, because ids 2 and 3 went to the broken ASF and the broken BVH.
    EXPECT_EQ(r.getSL()->get(2)->getId(), 4u);

    // Clearing empties the lists but does not rewind the ids: five were handed out, so the next
    // skeleton gets 5. The pointers taken above must not be used from here on.
    r.clear();
    EXPECT_TRUE(sktest::captured([&] { return r.importASF(f.asf, f.amc); }).ok) << "imports after clear";
    EXPECT_EQ(r.getSL()->get(0)->getId(), 5u);
}

// The user reads this reason when a motion is opened first.
TEST(SkeletonRenderer, AMotionWithoutItsSkeletonIsRefusedSayingWhatItNeeds)
{
    Files f;
    ASSERT_TRUE(qeltest::requireFile(f.amc));
    qelSkeletonRenderer r;
    // Must exist before the import, which is not handed the report; the reason is read from it
    // afterwards.
    qelFileReport report;
    EXPECT_FALSE(sktest::captured([&] { return r.importAMC(f.amc, 0); }).ok);
    EXPECT_EQ(report.getReason(),
              "a motion needs its skeleton: open the skeleton (ASF) file first, then the motion");
    EXPECT_EQ(r.getML()->getSize(), 0u);
}

TEST_F(SkeletonRendererGL, DrawsSkeletonsAndShadowsByItsSwitches)
{
    const std::string cube = qeltest::assimpModelsDir() + "/PLY/cube_binary.ply";
    ASSERT_TRUE(qeltest::requireFile(cube));
    const std::string dir = qeltest::makeTempDir();
    // The skeleton is copied so that a fig.meshes file can lie beside it under the same base name.
    // That file lists the cube, which the import is expected to hang on the skeleton as mesh 0.
    const std::string asf =
        qeltest::writeFile(dir, "fig.asf", qeltest::readFile(sktest::mocap("backflip.asf")));
    qeltest::writeFile(dir, "fig.meshes", cube + "\n");
    qelSkeletonRenderer r;
    ASSERT_TRUE(sktest::captured([&] { return r.importSk(asf); }).ok);
    qelMesh* bone = r.getSL()->get(0)->getAL()->get(0);
    ASSERT_NE(bone, nullptr);
    // The unit cube on the root casts a white shadow along z onto the plane
    // z = -50, moved 5 units aside so that the cube does not hide it.
    bone->setShadowLightDirection(Vector4<float>(0, 0, 1, 0));
    // Normal (0, 0, 1) with offset 50 stands for z + 50 = 0.
    bone->setShadowNormalPlane(Vector4<float>(0, 0, 1, 50));
    bone->setShadowPosition(Vector3<float>(5, 0, 0));
    // The shadow must differ from the black background, or the pixel count would miss it.
    bone->setShadowColor(Color4<float>(1, 1, 1, 1));
    glMatrixMode(GL_PROJECTION);
    // The visible range in z runs from 100 down to -100, so the shadow plane at -50 is not clipped
    // away.
    glOrtho(-10, 10, -10, 10, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    // Clears colour and depth before drawing, so that no count includes pixels, or is cut by depth
    // values, from the draw before it. The result is the number of pixels that are not black.
    const auto drawn = [&](void (qelSkeletonRenderer::*draw)()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        (r.*draw)();
        return pixelsUnlike({0, 0, 0}).count;
    };
    const int both = drawn(&qelSkeletonRenderer::render);
    const int shadows = drawn(&qelSkeletonRenderer::renderShadows);
    EXPECT_GT(shadows, 0);
    // render draws the skeleton as well as the shadow, so it must cover more than renderShadows.
    EXPECT_GT(both, shadows);
    r.setShadowOff();
    // The renderer's switch reaches down to the flag of the single mesh.
    EXPECT_FALSE(bone->isShadowEnabled());
    EXPECT_EQ(drawn(&qelSkeletonRenderer::renderShadows), 0);
    const int skeletonOnly = drawn(&qelSkeletonRenderer::render);
    EXPECT_GT(skeletonOnly, 0);
    EXPECT_LT(skeletonOnly, both);
    r.setShadowOn();
    EXPECT_TRUE(bone->isShadowEnabled());
    // Shadows are on again here, so the two zero counts below come from the main switch alone.
    r.setOff();
    EXPECT_EQ(drawn(&qelSkeletonRenderer::render), 0);
    EXPECT_EQ(drawn(&qelSkeletonRenderer::renderShadows), 0);
}

// 01_01 plays at 120 frames a second; a tick adds at most 0.0333 s, so a
// view ticking every 40 ms shows every fourth frame.
TEST(SkeletonRenderer, ABVHClipAdvancesFourFramesPerTick)
{
    const std::string bvh = sktest::bvhModel("01_01.bvh");
    ASSERT_TRUE(qeltest::requireFile(bvh));
    qelSkeletonRenderer r;
    ASSERT_TRUE(sktest::captured([&] { return r.importBVH(bvh); }).ok);
    qelSkeleton& s = *r.getSL()->get(0);
    EXPECT_EQ(s.getLabel(), "01_01");
    EXPECT_TRUE(r.isOn());
    ASSERT_GT(s.getNumberOfBones(), 1u);
    // A line bone for every bone with an id from 1 below the bone count.
    std::size_t ids = 0;
    // A true condition adds 1. Id 0, the root, is left out, and so is a spare element whose id is
    // not below the bone count.
    for (const qelBone* b : s.getHierarchy()->getList())
        ids += b && b->id >= 1 && b->id < s.getNumberOfBones();
    EXPECT_EQ(s.getLineList()->getSize(), ids);
    EXPECT_GT(ids, 10u);
    double now = 0.0;
    qelSkeletonBVH& clip = *s.getBVH();
    // The clip reads time in milliseconds from now, so the test decides how long a tick lasts. The
    // lambda holds a reference, so now must be alive whenever the clock is read.
    clip.getClock().setSource([&now] { return now; });
    // The first call only starts the clip: no time has passed, so it stays on frame 0.
    s.RenderFK();
    EXPECT_EQ(clip.getCurrentFrame(), 0);
    const qelLineWidget* line = s.getLineList()->get(s.getLineList()->getSize() - 1);
    const Vector3<float> before = line->getPoint2();
    now += 40.0;
    s.RenderFK();
    int frame = clip.getCurrentFrame();
    // The 40 ms count as 0.0333 s, and 0.0333 * 120 = 3.996, which has not reached frame 4 yet.
    EXPECT_EQ(frame, 3);
    EXPECT_NE(line->getPoint2(), before) << "the line bones follow the clip";
    // Each tick falls 0.004 of a frame short of four. After 21 ticks the position is 83.916, still
    // frame 83, so the step is four throughout.
    for (int tick = 0; tick < 20; ++tick) {
        now += 40.0;
        s.RenderFK();
        EXPECT_EQ(clip.getCurrentFrame(), frame + 4);
        frame = clip.getCurrentFrame();
    }
}

namespace {

using Box = AABB<float>;

// The far ends of every bone of the model over the frames, or of one frame.
Box modelBox(const sktest::AsfModel& model, int first, int last)
{
    // Both first and last are included, so passing the same frame twice gives the box of a single
    // pose.
    Box box;
    for (int frame = first; frame <= last; ++frame)
        for (const auto& end : model.farEnds(frame))
            box.add(Vector3<float>(float(end.second[0]), float(end.second[1]), float(end.second[2])));
    return box;
}

// Compares corner by corner and axis by axis, so a failure names the axis (0 to 2) that is off.
void expectBoxNear(const Box& a, const Box& b, float tolerance)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.getMinPoint()[k], b.getMinPoint()[k], tolerance) << "minimum " << k;
        EXPECT_NEAR(a.getMaxPoint()[k], b.getMaxPoint()[k], tolerance) << "maximum " << k;
    }
}

}  // namespace

TEST(SkeletonRenderer, LabelsAreTheFileNameUpToItsFirstDot)
{
    const std::string dir = qeltest::makeTempDir();
    const std::string asf = qeltest::readFile(sktest::mocap("backflip.asf"));
    const std::string amc = qeltest::readFile(sktest::mocap("backflip.amc"));
    const std::string bvh = qeltest::readFile(sktest::bvhModel("01_01.bvh"));
    ASSERT_FALSE(asf.empty() || amc.empty() || bvh.empty());
    qelSkeletonRenderer r;
    struct Case
    {
        std::string file, label;
    };
    // A dot in first place does not end the label: .hidden.asf becomes .hidden, while walk.v2.asf
    // is cut to walk.
    const Case skeletons[] = {
        {"walk.v2.asf", "walk"}, {"run.ASF", "run"}, {".hidden.asf", ".hidden"}, {"jump.take.2.bvh", "jump"}};
    for (const Case& c : skeletons) {
        // Picks importer and content by the last three characters; run.ASF does not match and goes
        // to importSk.
        const bool bvhFile = c.file.substr(c.file.size() - 3) == "bvh";
        const std::string path = qeltest::writeFile(dir, c.file, bvhFile ? bvh : asf);
        ASSERT_TRUE(sktest::captured([&] { return bvhFile ? r.importBVH(path) : r.importSk(path); }).ok)
            << c.file;
        // New skeletons are appended, so the one just read is the last.
        EXPECT_EQ(r.getSL()->get(r.getSL()->getSize() - 1)->getLabel(), c.label) << c.file;
    }
    const std::string clip = qeltest::writeFile(dir, "flip.slow.amc", amc);
    ASSERT_TRUE(sktest::captured([&] { return r.importAMC(clip, 0); }).ok);
    EXPECT_EQ(r.getML()->get(0)->getLabel(), "flip");
}

// What the view frames: the joints over every frame of a clip, held against
// the model's own double-precision forward kinematics.
TEST(SkeletonRenderer, TheBoxHoldsTheJointsOverTheWholeClip)
{
    const std::string asf = sktest::mocap("backflip.asf"), amc = sktest::mocap("backflip.amc");
    ASSERT_TRUE(qeltest::requireFile(asf) && qeltest::requireFile(amc));
    const sktest::AsfModel model = sktest::AsfModel::read(asf, amc);
    const int last = int(model.frames.size()) - 1;
    // Frames count from 0, so the clip has 247 of them.
    ASSERT_EQ(last, 246);

    qelSkeletonRenderer r;
    EXPECT_TRUE(r.getBBox().isNull()) << "nothing to draw";
    ASSERT_TRUE(sktest::captured([&] { return r.importASF(asf, amc); }).ok);
    const Box clip = r.getBBox();
    // The tolerance covers the renderer working in float where the model works in double.
    expectBoxNear(clip, modelBox(model, 0, last), 1e-3f);
    // The figure travels: the whole clip spans more than any one pose.
    EXPECT_GT(clip.getDiagonalLength(), modelBox(model, 0, 0).getDiagonalLength() + 5.0f);

    // The sweep puts the skeleton back in the pose the read left it in, the last frame.
    qelSkeleton& s = *r.getSL()->get(0);
    // Rebuilds the joints from the pose values in the bones, so values left over from another
    // frame would show in the box.
    s.computeFK();
    expectBoxNear(s.getJointBox(), modelBox(model, last, last), 1e-3f);

    // The box follows what is drawn.
    s.setOff();
    EXPECT_TRUE(r.getBBox().isNull()) << "a skeleton that is off";
    // Switched on again first, so that the empty box below is due to the renderer's switch and not
    // the skeleton's.
    s.setOn();
    r.setOff();
    EXPECT_TRUE(r.getBBox().isNull()) << "a renderer that is off";
}

TEST(SkeletonRenderer, TheBoxOfABVHClipHoldsEveryFrameAndLeavesTheCurrentOne)
{
    const std::string bvh = sktest::bvhModel("01_01.bvh");
    ASSERT_TRUE(qeltest::requireFile(bvh));
    qelSkeletonRenderer r;
    ASSERT_TRUE(sktest::captured([&] { return r.importBVH(bvh); }).ok);
    qelSkeleton& s = *r.getSL()->get(0);
    qelSkeletonBVH& clip = *s.getBVH();
    // Taken before any posture is set by hand, so it has to come from the renderer's own sweep
    // over the clip.
    const Box whole = r.getBBox();
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(clip.getCurrentFrame(), 0);

    const int frames = clip.getNumberOfFrames();
    Box first;
    for (int frame : {0, frames / 3, frames / 2, frames - 1}) {
        clip.setPosture(frame);
        const Box pose = s.getJointBox();
        if (frame == 0)
            first = pose;
        // No tolerance here: the box must hold each sampled pose exactly.
        EXPECT_TRUE(whole.contains(pose)) << "frame " << frame;
    }
    EXPECT_GT(whole.getDiagonalLength(), first.getDiagonalLength() + 1.0f) << "the walker travels";

    // Starting from a middle frame tells a sweep that restores the frame from one that merely
    // rewinds to 0, which the check above could not.
    clip.setPosture(frames / 2);
    const Box middle = s.getJointBox();
    clip.computeExtent();
    EXPECT_EQ(clip.getCurrentFrame(), frames / 2);
    EXPECT_EQ(s.getJointBox(), middle);
    // The extent does not depend on the frame the clip stood on when it was computed.
    EXPECT_EQ(clip.getExtent(), whole);
}
