/*
 * Checks the reading of AMC motion files and the playing of their frames. Small clips are built as
 * text whose values tell their frame and bone, written to a temporary file and imported onto a
 * small skeleton; results are read from the stored postures, the hip's rotation and the captured
 * messages. The skeleton is imported first, because its bones and the order of their values decide
 * how a line is read. In play a clock picks the current frame, whose values go into the bones.
 * Files that are refused must leave the earlier clip in place.
 */
#include <gtest/gtest.h>

#include "SkeletonTestSupport.h"
#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonMotion.h"
#include "qel/skeleton/qelSkeletonMotionList.h"
#include "support/TestData.h"

#include <string>
#include <vector>

using namespace QVD;

namespace {

// root (tx ty tz rx ry rz), hip (rx ry rz), knee (rz rx); spine has no values.
std::string frame(int n, float base = 0.0f)
{
    // std::to_string writes six decimals, so base 100 and 4 give "104.000000". The tests that edit
    // the text search for this form, and one error message quotes it as 'x.000000'.
    const auto v = [base](float x) { return std::to_string(base + x); };
    return std::to_string(n) + "\nroot " + v(1) + " " + v(2) + " " + v(3) + " " + v(10) + " " + v(20) + " " +
           v(30) + "\nhip " + v(4) + " " + v(5) + " " + v(6) + "\nknee " + v(7) + " " + v(8) + "\n";
}

// Each frame's values lie 100 above those of the frame before: the hip's first angle is 4, then
// 104, then 204. One number thus tells which frame was applied. The header can be replaced to test
// other openings.
std::string amc(int frames, const std::string& header = "#!OML:ASF made here\n:FULLY-SPECIFIED\n:DEGREES\n")
{
    std::string text = header;
    for (int f = 1; f <= frames; ++f)
        text += frame(f, 100.0f * (f - 1));
    return text;
}

struct Fixture
{
    qelSkeleton skeleton{0, "fig"};
    qelSkeletonMotion motion{0, "clip"};

    // Uses EXPECT and not ASSERT, because a googletest ASSERT returns from the function, which a
    // constructor does not allow.
    explicit Fixture(const std::string& asfText = sktest::asf::text())
    {
        const std::string path = sktest::writeTemp("fig.asf", asfText);
        EXPECT_TRUE(sktest::captured([&] { return skeleton.importSkeleton(path, 1.0f); }).ok);
    }
    // May be called again on the same fixture: an import that succeeds replaces the clip, one that
    // fails leaves it as it was.
    sktest::Output read(const std::string& text, float scale = 1.0f)
    {
        const std::string path = sktest::writeTemp("clip.amc", text);
        return sktest::captured([&] { return motion.importMotionFile(&skeleton, path, scale); });
    }
    const qelSkeletonPosture& posture(std::size_t f) const { return *motion.getPostureList()->get(f); }
};

}  // namespace

TEST(SkeletonMotion, FramesRootLineAndDofOrders)
{
    Fixture f;
    const auto out = f.read(amc(3), 2.0f);
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_EQ(f.motion.getNumberOfFrames(), 3);
    ASSERT_EQ(f.motion.getPostureList()->getSize(), 3u);
    const qelSkeletonPosture& p = f.posture(0);
    EXPECT_EQ(p.getId(), 0u);
    // One entry for each of root, hip, knee and spine. Spine has no values in the file but keeps
    // its place, so that a bone's id can serve as the index.
    EXPECT_EQ(p.m_Rotations.size(), 4u);
    EXPECT_EQ(p.m_Lengths.size(), 4u);
    // The root's translations are scaled and are its position; its angles stay degrees.
    EXPECT_EQ(p.m_RootPosition, Vector3<float>(2, 4, 6));
    EXPECT_EQ(p.m_Translations[0], Vector3<float>(2, 4, 6));
    EXPECT_EQ(p.m_Rotations[0], Vector3<float>(10, 20, 30));
    EXPECT_EQ(p.m_Rotations[1], Vector3<float>(4, 5, 6));
    // knee lists rz, then rx: its y stays 0.
    EXPECT_EQ(p.m_Rotations[2], Vector3<float>(8, 0, 7));
    // The third frame has base 200, so knee's rz of 7 and rx of 8 become 207 and 208. Its y is not
    // in the file and stays 0 without the base.
    EXPECT_EQ(f.posture(2).m_Rotations[2], Vector3<float>(208, 0, 207));
    // The skeleton is left in the last frame.
    EXPECT_EQ(f.skeleton.getHierarchy()->getBone(1)->rotation[0], 204.0f);
    // Four bones, of which three can move, since spine has no degrees of freedom.
    EXPECT_NE(out.text.find("4  = numbones\n3  = movbones\n"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("3  = m_NumFrames\n"), std::string::npos);
    EXPECT_NE(out.text.find("3 samples in '"), std::string::npos);

    // Further comment lines, at the top or between frames, change nothing.
    std::string comments = amc(3, "# one more\n#!OML:ASF x\n:FULLY-SPECIFIED\n:DEGREES\n");
    comments.insert(comments.find("2\nroot"), "# half way\n");
    // Read into the same fixture, so the count of 3 also shows that the second import did not
    // append to the first.
    const auto again = f.read(comments);
    EXPECT_TRUE(again.ok) << again.text;
    EXPECT_EQ(again.text.find("unknown"), std::string::npos);
    EXPECT_EQ(f.motion.getNumberOfFrames(), 3);
}

TEST(SkeletonMotion, ForceThreeRotationsBeforeAnyValue)
{
    Fixture f;
    const auto out =
        f.read(":FORCE-ALL-JOINTS-BE-3DOF\n:DEGREES\n1\nroot 1 2 3 4 5 6\nhip 1 2 3\nknee 7 8 9\n");
    ASSERT_TRUE(out.ok) << out.text;
    const qelBone* knee = f.skeleton.getHierarchy()->getBone(2);
    EXPECT_EQ(std::vector<int>(knee->dofOrder, knee->dofOrder + 4), (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(f.posture(0).m_Rotations[2], Vector3<float>(8, 9, 7));
    // Spine had no degrees of freedom and gets none. Otherwise each frame would have to hold a
    // line for it.
    EXPECT_EQ(f.skeleton.getHierarchy()->getBone(3)->dofCount, 0);
}

TEST(SkeletonMotion, RealClipsHaveAPosturePerFrame)
{
    for (const auto& [name, frames] : {std::pair{"pirouette", 591}, std::pair{"backflip", 247}}) {
        const std::string asf = sktest::mocap(std::string(name) + ".asf");
        const std::string amcPath = sktest::mocap(std::string(name) + ".amc");
        ASSERT_TRUE(qeltest::requireFile(asf) && qeltest::requireFile(amcPath));
        qelSkeleton s(0, name);
        ASSERT_TRUE(sktest::captured([&] { return s.importSkeleton(asf, 1.0f); }).ok);
        qelSkeletonMotion m(0, name);
        const auto out = sktest::captured([&] { return m.importMotionFile(&s, amcPath, 1.0f); });
        ASSERT_TRUE(out.ok) << out.text;
        EXPECT_EQ(m.getNumberOfFrames(), frames);
        EXPECT_EQ(m.getPostureList()->getSize(), static_cast<std::size_t>(frames));
        EXPECT_EQ(m.getFileName(), amcPath);
        // No such message means that each bone named in the clip was found in the skeleton.
        EXPECT_EQ(out.text.find("unknown"), std::string::npos);
    }
}

TEST(SkeletonMotion, TicksAdvanceByTheClockRule)
{
    struct Run
    {
        int speed;
        double clockStepMs;
        int ticks;
    };
    struct Case
    {
        std::vector<Run> runs;
        double elapsed;
        int frame;
    };
    // 40 ms ticks at speed 1 are capped at 0.0333 s; speed 333 adds 0.0333 s and
    // speed 2 0.0002 s whatever the clock says; a closing speed-2 tick keeps the
    // frame off a boundary.
    const Case cases[] = {{{{1, 40, 10}, {2, 0, 1}}, 0.3332, 10},
                          {{{1, 10, 50}}, 0.5, 15},
                          {{{333, 5000, 7}, {2, 0, 1}}, 0.2333, 7},
                          {{{2, 40, 166}}, 0.0332, 0},
                          {{{2, 40, 167}}, 0.0334, 1},
                          {{{1, 40, 40}, {2, 0, 1}}, 1.3322, 0}};
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.read(amc(40)).ok);
        double now = 0.0;
        // The clock reads this variable, in milliseconds, instead of real time, so the ticks do
        // not depend on the machine's speed. It is set before play() so that playing starts from 0
        // on the same source.
        f.motion.getClock().setSource([&now] { return now; });
        f.motion.play();
        for (const Run& r : c.runs) {
            f.motion.setIncrementalFrameSpeed(r.speed);
            for (int t = 0; t < r.ticks; ++t) {
                now += r.clockStepMs;
                f.motion.incrementalPosturesUpdating();
            }
        }
        EXPECT_NEAR(f.motion.getClock().getElapsedTime(), c.elapsed, 1e-9);
        EXPECT_EQ(f.motion.getCurrentFrame(), c.frame);
        // The current frame index alone could be right while the bones lag behind; the hip's angle
        // shows that the posture was applied too.
        EXPECT_EQ(f.skeleton.getHierarchy()->getBone(1)->rotation[0], 4.0f + 100.0f * c.frame);
    }
}

TEST(SkeletonMotion, PausedClipsStepOneFrameAtATime)
{
    Fixture f;
    ASSERT_TRUE(f.read(amc(5)).ok);
    qelSkeletonMotion* m = &f.motion;
    const qelBone* hip = f.skeleton.getHierarchy()->getBone(1);
    m->restart();
    m->setPosture(0);
    // Ticks must not move a paused clip; only the steps below do.
    for (int t = 0; t < 5; ++t)
        m->incrementalPosturesUpdating();
    EXPECT_EQ(m->getCurrentFrame(), 0);
    m->stepForward();
    EXPECT_EQ(m->getCurrentFrame(), 1);
    EXPECT_EQ(hip->rotation[0], 104.0f);
    // A step goes as many frames as the speed says: from frame 1 at speed 3 to frame 4, where the
    // hip's angle is 4 + 400.
    m->setIncrementalFrameSpeed(3);
    m->stepForward();
    EXPECT_EQ(m->getCurrentFrame(), 4);
    EXPECT_EQ(hip->rotation[0], 404.0f);
    // Stepping back from 0 leaves no posture to apply and the index at 2^32 - speed.
    m->setIncrementalFrameSpeed(1);
    // Takes the clip from frame 4 back to 0 and the hip's angle back to 4, the value that must
    // still be there after the step.
    m->setPosture(0);
    m->stepBackward();
    EXPECT_EQ(static_cast<unsigned>(m->getCurrentFrame()), 4294967295u);
    EXPECT_EQ(hip->rotation[0], 4.0f);
}

TEST(SkeletonMotion, ListDrivesEveryClip)
{
    Fixture f;
    ASSERT_TRUE(f.read(amc(4)).ok);
    qelSkeletonMotionList list;
    qelSkeletonMotion* a = list.add(3, "a");
    // A null clip must not upset the list: the picked ids below are 3 and 8 alone.
    list.add(nullptr);
    qelSkeletonMotion* b = list.add(8, "b");
    // The first clip is loaded from the file that the fixture wrote. The second is left without
    // frames, so each call on the list also meets an empty clip.
    ASSERT_TRUE(
        sktest::captured([&] { return a->importMotionFile(&f.skeleton, f.motion.getFileName(), 1.0f); }).ok);
    EXPECT_EQ(list.getPickedIDs(), (std::vector<unsigned>{3, 8}));
    b->setPicked(false);
    EXPECT_EQ(list.getPickedIDs(), (std::vector<unsigned>{3}));

    // Taking the clip as a pointer to const makes this call the const pause(), which answers
    // whether the clip is paused.
    const auto paused = [](const qelSkeletonMotion* m) { return m->pause(); };
    EXPECT_TRUE(paused(a));
    list.start();
    EXPECT_FALSE(paused(a) || paused(b));
    // At this speed a tick adds 0.0333 s whatever the real clock says, so two ticks take the first
    // clip past frame 0 without waiting. The check asks for at least 1, as the sum lies right on a
    // frame boundary.
    list.setIncrementalFrameSpeed(333);
    list.incrementalPosturesUpdating();
    list.incrementalPosturesUpdating();
    EXPECT_GE(a->getCurrentFrame(), 1);
    EXPECT_EQ(b->getCurrentFrame(), 0);
    list.stop();
    const int held = a->getCurrentFrame();
    list.incrementalPosturesUpdating();
    EXPECT_EQ(a->getCurrentFrame(), held);
    list.setIncrementalFrameSpeed(1);
    // Puts the clip back to frame 0, so that one step at speed 1 must end at frame 1 with the hip
    // at 104.
    list.restart();
    list.stepForward();
    EXPECT_EQ(a->getCurrentFrame(), 1);
    EXPECT_EQ(f.skeleton.getHierarchy()->getBone(1)->rotation[0], 104.0f);
    list.stepBackward();
    EXPECT_EQ(a->getCurrentFrame(), 0);
}

TEST(SkeletonMotion, ResetToDefaultZeroesValuesAndKeepsSizes)
{
    Fixture f;
    ASSERT_TRUE(f.read(amc(2)).ok);
    qelSkeletonPostureList* list = f.motion.getPostureList();
    // Only the values are cleared. Both postures and their four entries remain, so indexing by
    // bone still works afterwards.
    list->resetToDefault();
    ASSERT_EQ(list->getSize(), 2u);
    for (const qelSkeletonPosture* p : list->getList()) {
        EXPECT_EQ(p->m_RootPosition, Vector3<float>());
        ASSERT_EQ(p->m_Rotations.size(), 4u);
        for (const auto* values : {&p->m_Rotations, &p->m_Translations, &p->m_Lengths})
            for (const Vector3<float>& v : *values)
                EXPECT_EQ(v, Vector3<float>());
    }
}

TEST(SkeletonMotion, AnEndCodeInsideTheDofsEndsTheBonesValues)
{
    Fixture f;
    // Has to be changed before the clip is read, since the import follows this order. Knee's list
    // now ends after rz: its 7 is stored, the 8 is not, and the import reports the bone but still
    // succeeds.
    f.skeleton.getHierarchy()->getBone(2)->dofOrder[1] = qelBone::DofEnd;
    const auto out = f.read(amc(1));
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_NE(out.text.find("FATAL ERROR in bone 2 not found 1\n"), std::string::npos) << out.text;
    EXPECT_EQ(f.posture(0).m_Rotations[2], Vector3<float>(0, 0, 7));
}

TEST(SkeletonMotion, UnknownBonesSkipTheirLine)
{
    Fixture f;
    std::string text = amc(2);
    // One unknown line goes into the first frame, one with fewer numbers into the last. The hip
    // line after each must still be read correctly, so the rest of the unknown line has to be
    // skipped whatever its length.
    text.insert(text.find("hip "), "ghost 1 2 3\n");
    text.insert(text.rfind("hip "), "ghost 1\n");
    const auto out = f.read(text);
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_EQ(f.posture(0).m_Rotations[1], Vector3<float>(4, 5, 6));
    EXPECT_EQ(f.posture(1).m_Rotations[1], Vector3<float>(104, 105, 106));
    const auto first = out.text.find("unknown bone ghost");
    EXPECT_NE(first, std::string::npos);
    // The same unknown bone is reported once for the whole file, not once for each frame.
    EXPECT_EQ(out.text.find("unknown bone ghost", first + 1), std::string::npos);
}

TEST(SkeletonMotion, BonesOutsideThePostureAreReadAndDropped)
{
    // "tail" has values but is no bone of the tree: its id is the bone count.
    const std::string tail =
        "  begin\n     name tail\n     direction 1 0 0\n     axis 0 0 0 XYZ\n    dof rx\n  end\n";
    Fixture f(
        sktest::asf::text(std::string(sktest::asf::hip) + sktest::asf::knee + sktest::asf::spine + tail));
    ASSERT_EQ(f.skeleton.getHierarchy()->getBone(4)->label, "tail");
    std::string text = amc(2);
    // The 45 has to be read, or knee's line after it would go wrong, but index 4 lies outside a
    // posture of four entries. Only the first frame gets the line: a bone outside the tree may be
    // absent from a frame, while a tree bone with values may not.
    text.insert(text.find("knee"), "tail 45\n");
    const auto out = f.read(text);
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_EQ(f.posture(0).m_Rotations.size(), 4u);
    EXPECT_EQ(f.posture(0).m_Rotations[2], Vector3<float>(8, 0, 7));
}

TEST(SkeletonMotion, TruncatedFileKeepsItsCompleteFrames)
{
    const std::string full = amc(4);
    // Cut inside the last knee line, and between two bone lines of the last frame.
    for (const std::size_t cut : {full.rfind("knee") + 8, full.rfind("hip")}) {
        Fixture f;
        const auto out = f.read(full.substr(0, cut));
        ASSERT_TRUE(out.ok) << out.text;
        EXPECT_EQ(f.motion.getNumberOfFrames(), 3);
        EXPECT_NE(out.text.find("ends inside frame 4"), std::string::npos) << out.text;
    }
}

TEST(SkeletonMotion, EmptyClipTicksWithoutFrames)
{
    Fixture f;
    const auto out = f.read("# nothing\n:FULLY-SPECIFIED\n:DEGREES\n");
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_EQ(f.motion.getNumberOfFrames(), 0);
    f.motion.play();
    f.motion.setIncrementalFrameSpeed(333);
    // A tick at this speed would take a filled clip forward. With a frame count of 0 there is
    // nothing to wrap by, and the index must stay at 0.
    f.motion.incrementalPosturesUpdating();
    EXPECT_EQ(f.motion.getCurrentFrame(), 0);
}

TEST(SkeletonMotion, BadFilesFailAndTheClipKeepsWhatItHad)
{
    std::string more = amc(2);
    // The text becomes "knee 7 1.000000 8.000000", three numbers for a bone that takes two.
    more.replace(more.find("knee 7"), 6, "knee 7 1");
    std::string word = amc(2);
    word.replace(word.find("hip 4"), 5, "hip x");
    std::string middle = amc(3);
    // Removes frame 2's knee line together with its line break. Frames follow after it, so this is
    // an error and not a file cut short.
    const std::size_t knee = middle.find("knee 107");
    middle.erase(knee, middle.find('\n', knee) + 1 - knee);
    std::string shortLine = amc(3);
    // Leaves two numbers on a line that needs three. The reader must notice this at the line's end
    // and not take the missing value from the next line.
    shortLine.replace(shortLine.find("hip 104.000000"), 14, "hip");
    const std::string backflip = sktest::mocap("backflip.amc");
    ASSERT_TRUE(qeltest::requireFile(backflip));
    struct Case
    {
        std::string text;
        const char* message;
    };
    // The second text is given its length, 16, because it holds zero bytes at which a plain C
    // string would end.
    const std::vector<Case> cases = {
        {"", "ends before :DEGREES"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "ends before :DEGREES"},
        {amc(2, ":FULLY-SPECIFIED\n"), "ends before :DEGREES"},
        {":DEGREES\nroot 1 2 3 4 5 6\n", "bone values before the first frame number"},
        {more, "knee has more numbers"},
        {word, "'x.000000' is not a number"},
        {middle, "frame 2 has no values for knee"},
        {shortLine, "the line before needs more numbers"},
        {":DEGREES\n1\nroot 1 2 3 4 5 6\n", "frame 1 has no values for hip"},
    };
    Fixture f;
    ASSERT_TRUE(f.read(amc(2)).ok);
    // The address is kept, not a copy: after each failure the motion must still hold the very same
    // list. An import may thus put its new postures in place only once the whole file has been
    // accepted.
    const qelSkeletonPostureList* kept = f.motion.getPostureList();
    const std::string keptName = f.motion.getFileName();
    for (const Case& c : cases) {
        const auto out = f.read(c.text);
        EXPECT_FALSE(out.ok) << c.message;
        EXPECT_NE(out.text.find(c.message), std::string::npos) << c.message << ":\n" << out.text;
        EXPECT_EQ(f.motion.getPostureList(), kept);
        EXPECT_EQ(f.motion.getNumberOfFrames(), 2);
        EXPECT_EQ(f.motion.getFileName(), keptName);
    }
    // Another skeleton's clip: its bones are unknown here, so no frame is complete.
    const auto other =
        sktest::captured([&] { return f.motion.importMotionFile(&f.skeleton, backflip, 1.0f); });
    EXPECT_FALSE(other.ok);
    EXPECT_NE(other.text.find("has no values for"), std::string::npos) << other.text.substr(0, 600);
    EXPECT_EQ(f.motion.getPostureList(), kept);

    // A skeleton without bones, a null skeleton and a file that cannot be opened are refused as
    // well.
    qelSkeleton empty(1, "empty");
    EXPECT_FALSE(sktest::captured([&] { return f.motion.importMotionFile(&empty, keptName, 1.0f); }).ok);
    EXPECT_FALSE(sktest::captured([&] { return f.motion.importMotionFile(nullptr, keptName, 1.0f); }).ok);
    EXPECT_FALSE(sktest::captured([&] {
                     return f.motion.importMotionFile(&f.skeleton, "/nonexistent.amc", 1.0f);
                 }).ok);
    // The refused imports named other skeletons, one of them null. The motion must still point to
    // the one whose clip it holds.
    EXPECT_EQ(f.motion.getSkeleton(), &f.skeleton);
}
