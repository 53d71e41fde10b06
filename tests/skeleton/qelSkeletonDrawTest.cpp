/*
 * Checks how a skeleton is shown: line widgets run along its bones, meshes come from a list file
 * beside it, and a skeleton list draws, picks and drags a figure in a GL context. Figures are
 * imported from motion capture files or from a tiny skeleton written to a temporary folder. Posed
 * line ends are compared with a reference model that reads the same files. Setting a posture
 * changes the bones' values, and a render or compute call then has to run before the lines follow.
 */
#include <gtest/gtest.h>

#include "SkeletonTestSupport.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelGLCamera.h"
#include "qel/render/qelMaterial.h"
#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/skeleton/qelSkeletonList.h"
#include "qel/skeleton/qelSkeletonMotion.h"
#include "qel/widgets/qelLineWidgetList.h"
#include "support/GLContextFixture.h"
#include "support/PixelCamera.h"
#include "support/TestData.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace QVD;

namespace {

using V = Vector3<float>;

double distance(const V& a, const sktest::Vec& b)
{
    return std::sqrt((a.x - b[0]) * (a.x - b[0]) + (a.y - b[1]) * (a.y - b[1]) + (a.z - b[2]) * (a.z - b[2]));
}

// Expands the upper left 3x3 block. The result is the same for a matrix and its transpose, so it
// does not matter whether rows or columns lie together in memory. A rotation gives 1, a mirrored
// frame -1.
float determinant3(const Matrix4x4<float>& m)
{
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// Runs the import under capture, so that what it prints lands in the output's text and its return
// value in ok.
sktest::Output importAsf(qelSkeleton& s, const std::string& path, float scale = 1.0f)
{
    return sktest::captured([&] { return s.importSkeleton(path, scale); });
}

// The window size is set in the constructor, which googletest runs before SetUp. The pixel
// positions in the drawing test count on 128 rows: row 44 from the top is row 128 - 44 = 84 from
// the bottom.
class SkeletonDrawGL : public qeltest::GLContextFixture
{
protected:
    SkeletonDrawGL()
    {
        width = 128;
        height = 128;
    }
};

}  // namespace

// Newly built line bones are placeholders: each one stands at x = -20 and runs along z for its
// bone's length, until a pose moves it onto the joints.
TEST(SkeletonDraw, LineBonesOfAnASFSkeletonBeforeTheFirstPose)
{
    const std::string asf = sktest::mocap("backflip.asf");
    ASSERT_TRUE(qeltest::requireFile(asf));
    qelSkeleton s(0, "backflip");
    ASSERT_TRUE(importAsf(s, asf).ok);
    ASSERT_EQ(s.getNumberOfBones(), 31u);

    const auto out = sktest::captured([&] {
        // The import has already built a set of lines, as the next test relies on. The 30 lines
        // found below therefore also show that a second build replaces the first set and does not
        // add to it.
        s.createLineBones();
        return true;
    });
    EXPECT_NE(out.text.find("NumberOfBones: 31\n"), std::string::npos);
    EXPECT_NE(out.text.find("Labels: lfemur,   Id: 2\n"), std::string::npos);
    EXPECT_NE(out.text.find("Labels: rthumb,   Id: 30\n"), std::string::npos);
    const qelLineWidgetList& lines = *s.getLineList();
    // The root has no line, which leaves 30 lines for 31 bones. List index and id thus differ by
    // one: the line of bone 2, the left femur, is at index 1.
    ASSERT_EQ(lines.getSize(), 30u);
    EXPECT_TRUE(lines.isEnabled());
    EXPECT_TRUE(lines.isPickerEnabled());
    for (unsigned int i = 1; i <= 30; ++i) {
        const qelLineWidget* line = lines.get(i - 1);
        const qelBone* bone = s.getHierarchy()->getBone(i);
        EXPECT_EQ(line->getId(), i);
        EXPECT_EQ(line->getLabel(), bone->label);
        EXPECT_EQ(line->getPoint1(), V(-20, 0, 0));
        EXPECT_EQ(line->getPoint2(), V(-20, 0, bone->length));
        EXPECT_EQ(line->getEndPoint2()->getPosition(), line->getPoint2());
        EXPECT_EQ(line->getEndPoint1()->getPointType(), qelPointWidget::SolidSphere);
        EXPECT_EQ(line->getLineType(), qelLineWidget::QuotedLine);
    }
}

// The spheres that draw the line bones are a ninth of the median bone, so that
// a BVH figure, measured in units ten times those of an ASF one, shows alike.
TEST(SkeletonDraw, LineBoneSpheresAreSizedByTheFiguresBones)
{
    const std::string asf = sktest::mocap("backflip.asf"), bvh = sktest::bvhModel("01_01.bvh");
    ASSERT_TRUE(qeltest::requireFile(asf) && qeltest::requireFile(bvh));
    qelSkeleton fromAsf(0, "backflip"), fromBvh(1, "01_01");
    ASSERT_TRUE(importAsf(fromAsf, asf).ok);
    // The BVH figure is set up step by step: parse the file, copy the bone count found there to
    // the skeleton, then build the lines. A failed parse returns false and ends the test at this
    // assertion.
    ASSERT_TRUE(sktest::captured([&] {
                    if (!fromBvh.getBVH()->import(bvh.c_str()))
                        return false;
                    fromBvh.setNumberOfBones(fromBvh.getBVH()->getNumberOfBones());
                    fromBvh.createLineBonesForBVH();
                    return true;
                }).ok);
    // The upper middle of the lengths: the ASF file's bone lengths, the BVH
    // joints' offsets (read ten times larger).
    const auto median = [](const qelSkeleton& s, bool offsets) {
        // Bones without length are left out, since they would pull the median down. With 30
        // lengths, index 30 / 2 = 15 is the 16th smallest, the larger of the middle two. On an
        // empty list at() throws instead of reading past the end.
        std::vector<float> lengths;
        for (const qelLineWidget* line : s.getLineList()->getList()) {
            const qelBone* b = s.getHierarchy()->getBoneById(line->getId());
            const float length = offsets ? b->offset.length() : b->length;
            if (length > 0)
                lengths.push_back(length);
        }
        std::sort(lengths.begin(), lengths.end());
        return lengths.at(lengths.size() / 2);
    };
    // backflip.asf: 30 lengths, the middle ones 1.73365 and 1.81422.
    EXPECT_FLOAT_EQ(median(fromAsf, false), 1.81422f);
    struct Case
    {
        const char* what;
        const qelSkeleton& skeleton;
        float r;
    };
    // For the ASF figure r is 1.81422 / 9, about 0.2016. The BVH radius is worked out from that
    // figure's own median, so the ratio is tested and not a fixed size. Tolerances are a
    // thousandth of the expected value, to be equally strict at both scales.
    for (const Case& c :
         {Case{"ASF", fromAsf, 1.81422f / 9}, Case{"BVH", fromBvh, median(fromBvh, true) / 9}}) {
        const float r = c.r;
        for (const qelLineWidget* line : c.skeleton.getLineList()->getList()) {
            ASSERT_NEAR(line->getSolidLine()->getPoint1Radius(), r, 1e-3f * r)
                << c.what << " " << line->getLabel();
            // End points are twice as large as the line's radius, about 0.403 for the ASF figure.
            // The quoted line keeps the same proportion: its first point has size 2r and the dot
            // at index 2 has size r.
            ASSERT_NEAR(line->getEndPoint1()->getSolidPointSize(), 2 * r, 2e-3f * r) << c.what;
            const qelQuotedLineWidget& dots = *line->getQuotedLine();
            ASSERT_EQ(dots.getPoints().getSize(), 5u) << c.what;
            ASSERT_NEAR(dots.getPoints().get(2)->getSolidPointSize(), r, 1e-3f * r) << c.what;
            ASSERT_NEAR(dots.getFirstPoint()->getSolidPointSize(), 2 * r, 2e-3f * r) << c.what;
        }
    }
    // Were both figures of the same scale, one fixed radius could pass the loop above. The factor
    // of five makes sure that the two cases really differ.
    EXPECT_GT(median(fromBvh, true), 5 * median(fromAsf, false)) << "the BVH figure's units are larger";
}

// Each line bone hangs from its parent's far end: the thumbs start at the
// wrist, where the tree puts them, not at the end of the hand.
TEST(SkeletonDraw, LineBonesRunFromTheParentsFarEndToTheirOwnInEveryPose)
{
    const std::string asf = sktest::mocap("backflip.asf"), amc = sktest::mocap("backflip.amc");
    ASSERT_TRUE(qeltest::requireFile(asf) && qeltest::requireFile(amc));
    qelSkeleton s(0, "backflip");
    qelSkeletonMotion clip(0, "backflip");
    ASSERT_TRUE(importAsf(s, asf).ok);
    ASSERT_TRUE(sktest::captured([&] { return clip.importMotionFile(&s, amc, 1.0f); }).ok);
    const sktest::AsfModel model = sktest::AsfModel::read(asf, amc);
    ASSERT_EQ(model.bones.size(), 31u);

    // Frame -1 stands for the rest pose, here and in the reference model. The others are the first
    // frame, one inside the clip, and 246, the last of its 247 frames.
    for (int frame : {-1, 0, 120, 246}) {
        if (frame < 0) {
            s.renderTPosFK();
        } else {
            // setPosture copies the frame's values into the bones; RenderFK then computes the
            // matrices and moves the lines. In the other order the lines would still show the
            // previous frame.
            clip.setPosture(static_cast<unsigned int>(frame));
            s.RenderFK();
        }
        const auto ends = model.farEnds(frame);
        for (const auto& mb : model.bones) {
            if (mb.name == "root")
                continue;
            const qelBone* b = s.getHierarchy()->getBoneByLabel(mb.name);
            // Looked up by id and not by index, because without a line for the root the two are
            // not equal.
            const qelLineWidget* line = s.getLineList()->getById(b->id);
            ASSERT_NE(line, nullptr) << mb.name;
            EXPECT_LT(distance(line->getPoint2(), ends.at(mb.name)), 1e-3) << frame << " " << mb.name;
            EXPECT_LT(distance(line->getPoint1(), ends.at(mb.parent)), 1e-3) << frame << " " << mb.name;
        }
        const qelLineWidgetList& l = *s.getLineList();
        // Compared exactly, without a tolerance, because both points stand for the same joint. The
        // second check makes sure that wrist and hand end are different points, without which the
        // first would prove little.
        EXPECT_EQ(l.getByLabel("lthumb")->getPoint1(), l.getByLabel("lwrist")->getPoint2());
        EXPECT_NE(l.getByLabel("lthumb")->getPoint1(), l.getByLabel("lhand")->getPoint2());
    }
}

TEST(SkeletonDraw, MeshBoneRotationCarriesZOntoTheBoneDirection)
{
    const Matrix4x4<float> identity;
    // A direction already along z must give the exact identity whatever its length, hence the
    // plain equality for lengths 1 and 3.
    EXPECT_EQ(qelSkeleton::getMeshBoneRotation(V(0, 0, 1)), identity);
    EXPECT_EQ(qelSkeleton::getMeshBoneRotation(V(0, 0, 3)), identity);
    // The list starts with the direction opposite to z, where the cross product with z is zero and
    // yields no axis to turn about. Some directions are not of unit length, such as (0, -2, 0), so
    // the result is compared with the normalized one.
    const V directions[] = {{0, 0, -1}, {1, 0, 0}, {0, -2, 0}, {0.2f, -0.3f, 0.5f}, {-0.6f, 0, -0.8f}};
    for (const V& d : directions) {
        const Matrix4x4<float> r = qelSkeleton::getMeshBoneRotation(d);
        const V z = r.multiply3x3(V(0, 0, 1)), unit = d.getNormalize();
        EXPECT_NEAR(z.x, unit.x, 1e-5f) << d.toString();
        EXPECT_NEAR(z.y, unit.y, 1e-5f) << d.toString();
        EXPECT_NEAR(z.z, unit.z, 1e-5f) << d.toString();
        // A rotation, never a reflection: the mesh is not turned inside out.
        EXPECT_NEAR(determinant3(r), 1.0f, 1e-5f) << d.toString();
    }
    // For -z any axis across z would do. The expected diagonal (1, -1, -1) fixes the choice to a
    // half turn about x, whose determinant is 1 * -1 * -1 = 1.
    const Matrix4x4<float> down = qelSkeleton::getMeshBoneRotation(V(0, 0, -1));
    EXPECT_NEAR(down[0], 1.0f, 1e-6f);
    EXPECT_NEAR(down[5], -1.0f, 1e-6f);
    EXPECT_NEAR(down[10], -1.0f, 1e-6f);
}

TEST_F(SkeletonDrawGL, MeshBonesFromTheListBesideTheSkeleton)
{
    const std::string cube = qeltest::assimpModelsDir() + "/PLY/cube.ply";
    ASSERT_TRUE(qeltest::requireFile(cube) && qeltest::requireFile(sktest::mocap("backflip.asf")));
    // The skeleton file is copied to a folder of its own, because the mesh list is looked for
    // beside it under the same base name: fig.asf goes with fig.meshes.
    const std::string dir = qeltest::makeTempDir();
    const std::string asf =
        qeltest::writeFile(dir, "fig.asf", qeltest::readFile(sktest::mocap("backflip.asf")));
    const std::string femur = qeltest::writeFile(dir, "lfemur.ply", qeltest::readFile(cube));
    const std::string other = qeltest::writeFile(dir, "other.ply", qeltest::readFile(cube));
    // Five lines, of which two give a mesh. The first ends in a carriage return that must not
    // become part of the path; a missing file, a path ending in .txt and a line of 1200 characters
    // have to be passed over without failing the import.
    qeltest::writeFile(dir, "fig.meshes",
                       femur + "\r\n" + other + "\n" + dir + "/missing.ply\n" + cube + ".txt\n" +
                           std::string(1200, 'x') + "\n");

    qelSkeleton s(0, "fig");
    ASSERT_TRUE(importAsf(s, asf).ok);
    const qelMeshList& bones = *s.getAL();
    ASSERT_EQ(bones.getSize(), 2u);
    const qelMesh* a = bones.get(0);
    const qelMesh* b = bones.get(1);
    EXPECT_EQ(a->getLabel(), "lfemur.ply");
    EXPECT_EQ(a->getId(), 2u) << "named after the left femur";
    EXPECT_EQ(b->getLabel(), "other.ply");
    // Lines count from 0, so the second one gives 1. That is a bone's id as well, which is why the
    // lookup by mesh id further down finds a bone for this mesh too.
    EXPECT_EQ(b->getId(), 1u) << "its line number";
    for (const qelMesh* m : {a, b}) {
        EXPECT_TRUE(m->isShadowEnabled());
        EXPECT_FALSE(m->isSelectablePointEnabled());
        const float* c = m->getMaterial()->getDiffuseColor();
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(c[k], 0.5f);
            EXPECT_LE(c[k], 0.95f);
        }
    }
    for (const qelMesh* m : {a, b}) {
        const qelBone* bone = s.getHierarchy()->getBoneById(m->getId());
        // Read from right to left: the mesh's z axis is first turned onto the bone's direction,
        // then the bone's absolute matrix puts it in place. The import alone must have set this,
        // as nothing was posed or rendered.
        EXPECT_EQ(m->getAbsMatrix(), bone->absMatrix * qelSkeleton::getMeshBoneRotation(bone->direction));
    }

    qelSkeletonList list;
    qelSkeleton* owned = list.add(1, "fig");
    ASSERT_TRUE(importAsf(*owned, asf).ok);
    list.setShadowOn(false);
    for (const qelMesh* m : owned->getAL()->getList())
        EXPECT_FALSE(m->isShadowEnabled());

    qelSkeleton bare(2, "bare");
    ASSERT_TRUE(importAsf(bare, sktest::mocap("backflip.asf")).ok);
    EXPECT_EQ(bare.getAL()->getSize(), 0u) << "no list file beside it";
}

TEST_F(SkeletonDrawGL, DrawsOnlyWhileOnAndPicksAndDragsAJoint)
{
    // An arm along x and a hand up y, drawn ten times enlarged half a unit
    // deep: the hand's far joint lies at window pixel (94, 44) of the pixel
    // camera (GL window row 84).
    const std::string asf = sktest::writeTemp(
        "arm.asf",
        std::string(sktest::asf::header) +
            "  begin\n id 1\n name arm\n direction 1 0 0\n length 3\n axis 0 0 0 XYZ\n dof rz\n end\n"
            "  begin\n id 2\n name hand\n direction 0 1 0\n length 2\n axis 0 0 0 XYZ\n dof rz\n end\n"
            ":hierarchy\n begin\n root arm\n arm hand\n end\n");
    qelSkeletonList list;
    qelSkeleton* s = list.add(0, "arm");
    ASSERT_TRUE(importAsf(*s, asf).ok);
    // Set on the bone and not on the lines, which take it over when the list is next rendered:
    // both ends of the hand then have z = -0.5.
    s->getRootBone()->translation[2] = -0.5f;
    qelGLCamera camera{128, 128};
    qeltest::loadPixelProjection(camera);
    // With this scale a point lands at pixel 64 + 10 times its coordinate. The hand's far joint
    // (3, 2) gives 64 + 30 = 94 and 64 + 20 = 84.
    glScalef(10, 10, 10);

    s->setOff();
    list.render();
    // Tested before the first drawing, while the window is still black; pixels drawn earlier would
    // be counted as well.
    EXPECT_EQ(pixelsUnlike({0, 0, 0}).count, 0) << "a skeleton that is off draws nothing";
    s->setOn();
    list.render();
    EXPECT_GT(pixelsUnlike(90, 80, 8, 8, {0, 0, 0}).count, 0) << "the hand's far joint";
    const qelLineWidget* hand = s->getLineList()->getById(2);
    EXPECT_EQ(hand->getPoint1(), V(3, 0, -0.5f));
    EXPECT_EQ(hand->getPoint2(), V(3, 2, -0.5f));

    EXPECT_FALSE(list.runPicker(&camera, 20, 110, 0, 0)) << "the background";
    ASSERT_TRUE(list.runPicker(&camera, 94, 44, 0, 0));
    EXPECT_TRUE(hand->isPicked());
    EXPECT_FALSE(s->getLineList()->getById(1)->isPicked());

    // The new position comes first, then the old one. The pointer goes 10 pixels right and 10 up,
    // as rows count downwards here; at ten pixels a unit the whole line moves by (1, 1), so x goes
    // from 3 to 4 and y from 2 to 3.
    list.onPickingTransform(104, 34, 94, 44);
    EXPECT_NEAR(hand->getPoint1().x, 4, 1e-3);
    EXPECT_NEAR(hand->getPoint2().y, 3, 1e-3);
    EXPECT_EQ(s->getLineList()->getById(1)->getPoint2(), V(3, 0, -0.5f)) << "the arm stays";
    // Dragging has moved only the line widget, not the bone, so computing the positions again
    // undoes it.
    list.computeAbsolutePositionsInRealtime();
    EXPECT_EQ(hand->getPoint1(), V(3, 0, -0.5f)) << "the next pose puts the line back on its joints";
    EXPECT_EQ(list.getPickedIDs(), std::vector<unsigned int>{0});
}
