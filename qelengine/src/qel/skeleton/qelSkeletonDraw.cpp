// Line bones, mesh bones and their drawing for qelSkeleton.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "qel/io/qelInputFile.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshio/qelFileMeshFactory.h"
#include "qel/render/qelMaterial.h"
#include "qel/skeleton/qelSkeleton.h"
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/util/qelStringUtil.h"
#include "qel/widgets/qelAxesWidget.h"
#include "qel/widgets/qelLineWidgetList.h"

namespace QVD {

namespace {

constexpr std::size_t kMaxMeshListLine = 1023;

// The bone each mesh-bone file rides on.
struct MeshBone
{
    const char* file;
    unsigned int bone;
};
// The first column is compared with the mesh's label, the second becomes the mesh's id. No bone id
// occurs twice, as placeBones fetches a single mesh for an id.
constexpr MeshBone kMeshBones[] = {
    {"rtibia.ply", 8},    {"ltibia.ply", 3},   {"rfoot.ply", 9},    {"lfoot.ply", 4},   {"rfemur.ply", 7},
    {"lfemur.ply", 2},    {"root2.ply", 11},   {"disk.ply", 12},    {"head.ply", 14},   {"rhumerus.ply", 18},
    {"lhumerus.ply", 25}, {"rradius.ply", 19}, {"lradius.ply", 26}, {"rwrist.ply", 20}, {"lwrist.ply", 27}};

// The radius of the spheres that draw the line bones, each line still as long
// as its bone: a ninth of the median bone, so that a figure shows alike in whatever units its file measures
// (a CMU skeleton's bones are some 2 units long, a BVH file's ten times that).
float sphereRadius(const qelLineWidgetList& lines)
{
    std::vector<float> lengths;
    for (const qelLineWidget* line : lines.getList()) {
        const float length = line->getLength();
        // Zero lengths would pull the median down, and an infinite one could become the median
        // itself.
        if (length > 0.0f && std::isfinite(length))
            lengths.push_back(length);
    }
    // An empty list has no middle element to read, so a fixed radius stands in.
    if (lengths.empty())
        return 0.2f;
    auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
    // A full sort is not needed, as only the middle element has to be in place. For an even count
    // it is the upper of the two: 1, 2, 3, 4 gives 3, and a median of 18 gives radius 2.
    std::nth_element(lengths.begin(), middle, lengths.end());
    return *middle / 9.0f;
}

// Line bones in a quoted style with their joints shown as spheres as large as
// the style's end marks, picked by their bone ids.
void finishLineList(qelLineWidgetList& lines)
{
    const float r = sphereRadius(lines);
    for (qelLineWidget* line : lines.getList()) {
        line->getSolidLine()->setPoint1Radius(r);
        line->getSolidLine()->setPoint2Radius(r);
        line->getEndPoints()->setEnabled(true);
        line->getEndPoints()->setSolidPointSize(2.0f * r);
    }
    lines.setQuotedLinePointsRange(0, 5, 0.2f);
    lines.setLineType(qelLineWidget::QuotedLine);
    lines.setEnabled(false);
    lines.setPickerEnabled(true);
}

}  // namespace

// Gives the rotation that carries +z onto the direction, which need not have unit length because
// both arguments of atan2 grow with it. For (1, 0, 0) the axis is (0, 1, 0) and the angle 90
// degrees.
Matrix4x4<float> qelSkeleton::getMeshBoneRotation(const Vector3<float>& direction)
{
    const Vector3<float>& d = direction;
    // This is the cross product of +z with d, perpendicular to both.
    Vector3<float> axis(-d.y, d.x, 0.0f);
    // Taken before the axis can be replaced below: for d along +z the angle is 0, whereas the
    // substitute axis of length 1 would turn it into 45 degrees for (0, 0, 1).
    const float angle = std::atan2(axis.length(), d.z) * 180.0f / 3.1415927f;
    // Along -z the cross product vanishes: a half turn about x still carries +z onto d
    // and keeps the mesh's handedness.
    if (axis.x == 0.0f && axis.y == 0.0f)
        axis.set(1.0f, 0.0f, 0.0f);
    Matrix4x4<float> r;
    r.createRotationMatrix(angle, axis);
    return r;
}

// Goes by position in the list and leaves out the first bone. The lines lie parallel to z at x =
// -20 for now; they have the right length for the sphere radius, and placeBones moves them to the
// pose later.
void qelSkeleton::createLineBones()
{
    if (m_numberOfBones == 0)
        return;
    std::printf("NumberOfBones: %u\n", m_numberOfBones);
    m_lineBones->clear();
    const std::vector<qelBone*>& bones = m_hierarchy->getList();
    // Two limits, because the stored bone count and the size of the list are separate values and
    // need not agree.
    for (std::size_t i = 1; i < m_numberOfBones && i < bones.size(); ++i) {
        const qelBone* b = bones[i];
        if (!b)
            continue;
        qelLineWidget* line = m_lineBones->add(b->id, b->label);
        const Vector3<float> p1(-20.0f, 0.0f, 0.0f), p2(-20.0f, 0.0f, b->length);
        line->getEndPoint1()->setPosition(p1);
        line->getEndPoint2()->setPosition(p2);
        line->setPoint1(p1);
        line->setPoint2(p2);
        line->getEndPoint1()->setPointType(qelPointWidget::SolidSphere);
        line->getEndPoint2()->setPointType(qelPointWidget::SolidSphere);
        std::printf("Labels: %s,   Id: %u\n", b->label.c_str(), b->id);
    }
    finishLineList(*m_lineBones);
}

// Goes by id and not by list position, so ids missing from the hierarchy are skipped and bones
// with an id at or above the count get no line.
void qelSkeleton::createLineBonesForBVH()
{
    if (m_numberOfBones == 0)
        return;
    std::printf("NumberOfBones: %u\n", m_numberOfBones);
    m_lineBones->clear();
    for (unsigned int i = 1; i < m_numberOfBones; ++i) {
        qelBone* b = m_hierarchy->getBoneById(i);
        if (!b)
            continue;
        qelLineWidget* line = m_lineBones->add(i, b->label);
        const Vector3<float> p1(0.0f, 0.0f, 0.0f), p2 = b->offset;
        line->getEndPoint1()->setPosition(p1);
        line->getEndPoint2()->setPosition(p2);
        line->setPoint1(p1);
        line->setPoint2(p2);
        // Length and direction are derived here from the offset, and placeBones needs the
        // direction to turn a mesh. An offset of (0, -40, 0) gives length 40.
        b->length = (p2 - p1).length();
        b->direction = p2 - p1;
        std::printf("%u: ", i);
        b->print();
    }
    finishLineList(*m_lineBones);
}

// The list lies beside the skeleton file, so "a/b.asf" leads to "a/b.meshes", with one PLY path on
// a line. If it cannot be opened, the present mesh bones stay.
void qelSkeleton::importSkeletalMeshBones(const std::string& skeletonPath)
{
    qelInputFile in;
    if (!in.open(qelStringUtil::changeExt(skeletonPath, ".meshes")))
        return;
    m_meshBones->clear();
    std::string_view line;
    // The counter also advances over lines that are too long, so n is the line's position in the
    // list and not the number of meshes loaded.
    for (int n = 0; in.readLine(line); ++n) {
        if (line.size() > kMaxMeshListLine)
            continue;
        const std::string path = qelStringUtil::trimHeadAndTailWhiteSpaces(std::string(line));
        m_meshBones->add(qelFileMeshFactory::getPLY(path, n));
    }
    for (qelMesh* mesh : m_meshBones->getList()) {
        // The id ties the mesh to its bone, since placeBones looks meshes up by bone id. A label
        // outside the table leaves the id as it was.
        for (const MeshBone& m : kMeshBones)
            if (mesh->getLabel() == m.file)
                mesh->setId(m.bone);
        qelMaterial& material = *mesh->getMaterial();
        const Color4<float> c = Color4<float>::getRandomColor(0.5f, 0.95f);
        material.setDiffuseColor(c.r, c.g, c.b, material.getAlpha());
        mesh->setShadowEnabled(true);
        mesh->setSelectablePointEnabled(false);
    }
}

// The member pointer chooses between the animated and the T-pose matrices, which the caller must
// have computed beforehand. Bones without a line or mesh under their id are passed over.
void qelSkeleton::placeBones(Matrix4x4<float> qelBone::*absolute, bool markMeshOrigin)
{
    const std::vector<qelBone*>& bones = m_hierarchy->getList();
    for (std::size_t i = 0; i < m_numberOfBones && i < bones.size(); ++i) {
        const qelBone* b = bones[i];
        if (!b)
            continue;
        const Matrix4x4<float>& m = b->*absolute;
        // Each line bone runs from its parent's far end to its own, as the tree hangs.
        if (qelLineWidget* line = m_lineBones->getById(b->id)) {
            line->setPoint2(m.getTranslation());
            // A bone without a parent gets both ends at one point, a line of length zero.
            line->setPoint1(b->parent ? (b->parent->*absolute).getTranslation() : m.getTranslation());
            if (qelAxesWidget* axes = line->getAxesWidget()) {
                axes->setPosition(m.getTranslation());
                axes->setMatrix(m);
            }
            if (markMeshOrigin && line->getMesh())
                line->setPoint2AsMeshOrigin(true);
        }
        // The right-hand factor acts first: the mesh is turned from +z to the bone's direction,
        // and then the bone's global matrix places it.
        if (qelMesh* mesh = m_meshBones->getById(b->id))
            mesh->setAbsMatrix(m * getMeshBoneRotation(b->direction));
    }
}

// More than one BVH bone selects the clip as the source of the pose. While it is paused the tick
// changes nothing, but the bones are still placed, so a frame set by hand shows.
void qelSkeleton::RenderFK()
{
    if (m_bvh->getNumberOfBones() > 1)
        m_bvh->incrementalPosturesUpdating();
    else
        computeFK();
    placeBones(&qelBone::absMatrix, true);
}

void qelSkeleton::renderTPosFK()
{
    computeTPosFK();
    // Passing false leaves the mesh origin marks as they are; it does not clear them.
    placeBones(&qelBone::tPosAbsMatrix, false);
}

void qelSkeleton::render()
{
    if (!m_on)
        return;
    if (m_realTimeUpdating) {
        RenderFK();
    } else {
        // Without real-time updating just the axes receive the T-pose matrix; lines and meshes
        // stay where they were last placed.
        const std::vector<qelBone*>& bones = m_hierarchy->getList();
        for (std::size_t i = 0; i < m_numberOfBones && i < bones.size(); ++i)
            if (const qelBone* b = bones[i])
                if (qelLineWidget* line = m_lineBones->getById(b->id))
                    if (qelAxesWidget* axes = line->getAxesWidget())
                        axes->setMatrix(b->tPosAbsMatrix);
    }
    m_lineBones->render();
    m_meshBones->render();
}

}  // namespace QVD
