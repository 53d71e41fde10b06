/*
 * Turns an AMC text file into a list of postures and plays them on a skeleton. The reader skips to
 * :DEGREES, builds one lookup record per bone label, then fills a posture for each frame number it
 * meets. Its results stay in the reader until the whole file has been accepted, and only then move
 * into the clip. Playback picks a frame by stepping or from the clock and hands its posture to the
 * skeleton, whose matrices are recomputed separately by computeFK.
 */
#include "qel/skeleton/qelSkeletonMotion.h"
#include "qel/util/qelFileReport.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qel/io/qelInputFile.h"
#include "qel/io/qelTextScan.h"
#include "qel/skeleton/qelSkeleton.h"

namespace QVD {

namespace {

// How the values of one bone's line are read.
struct BoneRecord
{
    unsigned int id = 0;
    int count = 0;
    // Points into AmcReader::m_orders and holds count dof codes followed by an end marker.
    const int* order = nullptr;
    // Index among the bones every frame must give values for; -1 for the others.
    int required = -1;
};

// Reads one file once: counters, records and postures are not reset between reads. The skeleton is
// only consulted here; changing it is left to the caller.
class AmcReader
{
public:
    AmcReader(qelSkeleton& skeleton, const std::string& path, float scale)
        : m_skeleton(skeleton), m_path(path), m_scale(scale)
    {}

    bool read();

    std::unique_ptr<qelSkeletonPostureList> postures = std::make_unique<qelSkeletonPostureList>();
    bool forceRotations = false;

private:
    // Reports on standard output and to the file report, and returns false so that callers can
    // return its result directly.
    bool fail(const std::string& why)
    {
        std::printf("AMC: %s, line %ld: %s\n", m_path.c_str(), m_lineNumber, why.c_str());
        qelFileReport::refuse("line " + std::to_string(m_lineNumber) + ": " + why);
        return false;
    }
    bool readHeader();
    void prepareRecords();
    bool readValues(const BoneRecord& record, qelSkeletonPosture& posture);
    void skipUnknown(std::string_view name);
    // True when every required bone has its values in the frame being read.
    bool frameComplete() const { return m_seenCount == m_required.size(); }
    // Names the first required bone without values; meant to be called only when frameComplete()
    // is false.
    bool failIncomplete()
    {
        for (std::size_t k = 0; k < m_required.size(); ++k)
            if (!m_seen[k])
                return fail("frame " + std::to_string(m_frameNumber) + " has no values for " +
                            m_required[k]->label);
        return false;
    }

    qelSkeleton& m_skeleton;
    std::string m_path;
    float m_scale;
    qelInputFile m_file;
    long m_lineNumber = 0;
    // Views into the current line, used before the next line is read.
    std::vector<std::string_view> m_words;
    // The keys are views of the bones' labels, so the labels must stay unchanged while the reader
    // is in use.
    std::unordered_map<std::string_view, BoneRecord> m_records;
    // Dof lists with the rotations a :FORCE-ALL-JOINTS-BE-3DOF directive adds.
    std::vector<std::vector<int>> m_orders;
    std::vector<const qelBone*> m_required;
    // Parallel to m_required; m_seenCount is the number of entries set for the current frame.
    std::vector<char> m_seen;
    std::size_t m_seenCount = 0;
    long long m_frameNumber = 0;
    std::set<std::string, std::less<>> m_unknown;
};

// The force directive is noticed only up to :DEGREES, because reading stops at that word.
bool AmcReader::readHeader()
{
    std::string_view line;
    while (m_file.readLine(line)) {
        ++m_lineNumber;
        qelTextScan::splitWords(line, m_words);
        for (std::string_view w : m_words) {
            if (w == ":FORCE-ALL-JOINTS-BE-3DOF")
                forceRotations = true;
            if (w == ":DEGREES")
                return true;
        }
    }
    return fail("the file ends before :DEGREES");
}

void AmcReader::prepareRecords()
{
    const qelBoneList& bones = *m_skeleton.getHierarchy();
    // The bones of the tree with degrees of freedom, as the skeleton counts them.
    qelSkeleton::findInTree(m_skeleton.getRootBone(), [this](const qelBone* b) {
        if (b->dofCount > 0)
            m_required.push_back(b);
        return false;
    });
    m_seen.assign(m_required.size(), 0);

    m_orders.reserve(bones.getSize());
    for (const qelBone* named : bones.getList()) {
        // With duplicate labels the first bone in the list gets the record.
        if (!named || m_records.count(named->label))
            continue;
        const qelBone* b = bones.getBoneById(named->id);
        BoneRecord r;
        r.id = b->id;
        // One more than MaxDofs, to leave room for the end marker.
        int order[qelBone::MaxDofs + 1];
        bool flags[qelBone::MaxDofs];
        // Missing rotations are added to these copies, so a file that fails later leaves the
        // skeleton's own dofs as they were.
        std::copy(std::begin(b->dofOrder), std::end(b->dofOrder), order);
        std::copy(std::begin(b->dofFlags), std::end(b->dofFlags), flags);
        r.count = std::min(b->dofCount, qelBone::MaxDofs);
        if (forceRotations)
            qelBone::appendMissingRotations(order, r.count, flags);
        m_orders.emplace_back(order, order + r.count + 1);
        // The pointer is to the inner vector's own storage, which stays put when further lists are
        // appended.
        r.order = m_orders.back().data();
        for (std::size_t k = 0; k < m_required.size(); ++k)
            if (m_required[k] == b)
                r.required = static_cast<int>(k);
        m_records.emplace(named->label, r);
    }
}

// Expects the caller to have checked that the line has record.count numbers after the name.
// Numbers are placed by dof code, not by position: for the order DofRz, DofRx the numbers 10 20
// give the rotation (20, 0, 10).
bool AmcReader::readValues(const BoneRecord& record, qelSkeletonPosture& posture)
{
    // Entries exist for the bones of the tree; others are read and dropped.
    const bool stored = record.id < posture.m_Rotations.size();
    if (stored)
        posture.m_Rotations[record.id] = Vector3<float>();
    for (int k = 0; k < record.count; ++k) {
        float v = 0.0f;
        if (!qelTextScan::parseFloat(m_words[k + 1], v))
            return fail("'" + std::string(m_words[k + 1]) + "' is not a number");
        const int code = record.order[k];
        // An end marker before the count is reached ends the line early; what was stored so far is
        // kept and reading goes on.
        if (code == qelBone::DofEnd) {
            std::printf("FATAL ERROR in bone %u not found %d\n", record.id, k);
            return true;
        }
        if (!stored)
            continue;
        if (code >= qelBone::DofRx && code <= qelBone::DofRz)
            posture.m_Rotations[record.id][code - qelBone::DofRx] = v;
        else if (code >= qelBone::DofTx && code <= qelBone::DofTz)
            posture.m_Translations[record.id][code - qelBone::DofTx] = v * m_scale;
        else if (code == qelBone::DofL)
            posture.m_Lengths[record.id].x = v;
    }
    return true;
}

// The set never grows past eleven names: the first ten are reported singly, the eleventh prints
// the closing message, and later ones return at once.
void AmcReader::skipUnknown(std::string_view name)
{
    constexpr std::size_t kReported = 10;
    if (m_unknown.size() > kReported || m_unknown.count(name))
        return;
    m_unknown.emplace(name);
    if (m_unknown.size() > kReported)
        std::printf("AMC: %s: further unknown bones are skipped silently\n", m_path.c_str());
    else
        std::printf("AMC: %s, line %ld: unknown bone %s, its line is skipped\n", m_path.c_str(), m_lineNumber,
                    std::string(name).c_str());
}

bool AmcReader::read()
{
    if (!m_file.open(m_path)) {
        std::printf("AMC: cannot open %s\n", m_path.c_str());
        qelFileReport::refuse(m_file.error());
        return false;
    }
    std::printf("%u  = numbones\n", m_skeleton.getNumberOfBones());
    std::printf("%u  = movbones\n", m_skeleton.getNumberOfMoveAbleBones());
    if (!readHeader())
        return false;
    prepareRecords();

    const std::size_t bones = m_skeleton.getNumberOfBones();
    qelSkeletonPosture* posture = nullptr;
    // A line short of values is the end of a truncated file, or a fault when more follows.
    bool shortLine = false;
    std::string_view line;
    while (m_file.readLine(line)) {
        ++m_lineNumber;
        qelTextScan::splitWords(line, m_words);
        if (m_words.empty() || m_words[0].front() == '#')
            continue;
        // Only blank and comment lines may follow a short line; anything else shows that the file
        // was not simply cut off there.
        if (shortLine)
            return fail("the line before needs more numbers");
        long long frameNumber = 0;
        // A lone integer opens a frame. Its value serves messages only: postures are numbered by
        // their place in the list, so gaps in the file's numbering do not matter.
        if (m_words.size() == 1 && qelTextScan::parseInteger(m_words[0], frameNumber)) {
            if (posture && !frameComplete())
                return failIncomplete();
            m_frameNumber = frameNumber;
            posture = postures->add(static_cast<unsigned int>(postures->getSize()), std::string());
            // Sized by bone id and zeroed, so a bone without a line in this frame has zeros rather
            // than the previous frame's values.
            for (auto* values : {&posture->m_Rotations, &posture->m_Translations, &posture->m_Lengths})
                values->assign(bones, Vector3<float>());
            std::fill(m_seen.begin(), m_seen.end(), 0);
            m_seenCount = 0;
            continue;
        }
        if (!posture)
            return fail("bone values before the first frame number");
        const auto found = m_records.find(m_words[0]);
        if (found == m_records.end()) {
            skipUnknown(m_words[0]);
            continue;
        }
        const BoneRecord& record = found->second;
        const std::size_t given = m_words.size() - 1;
        if (given > static_cast<std::size_t>(record.count))
            return fail(std::string(m_words[0]) + " has more numbers than its degrees of freedom");
        if (given < static_cast<std::size_t>(record.count)) {
            // None of the line's values are stored and its bone is not marked as seen, so a
            // required bone still lacking values leaves the frame incomplete.
            shortLine = true;
            continue;
        }
        if (!readValues(record, *posture))
            return false;
        if (m_words[0] == "root" && !posture->m_Translations.empty())
            posture->m_RootPosition = posture->m_Translations[0];
        // A bone repeated within a frame counts once. Otherwise, with two required bones, one
        // given twice would pass for a complete frame.
        if (record.required >= 0 && !m_seen[record.required]) {
            m_seen[record.required] = 1;
            ++m_seenCount;
        }
    }
    // The file may end inside its last frame, which is then dropped; a file
    // without one complete frame is not a motion of this skeleton.
    if (posture && !frameComplete()) {
        if (postures->getSize() == 1)
            return failIncomplete();
        std::printf("AMC: %s: the file ends inside frame %lld, which is dropped\n", m_path.c_str(),
                    m_frameNumber);
        qelFileReport::note("the file ends inside frame " + std::to_string(m_frameNumber) +
                            ", which was dropped");
        postures->removeAndDelete(posture);
    }
    return true;
}

}  // namespace

qelSkeletonMotion::qelSkeletonMotion(unsigned int id, const std::string& label)
    : m_PostureList(std::make_unique<qelSkeletonPostureList>()), m_Id(id), m_Label(label)
{}

qelSkeletonMotion::~qelSkeletonMotion() = default;

bool qelSkeletonMotion::importMotionFile(qelSkeleton* skeleton, const std::string& path, float scale)
{
    if (!skeleton || !skeleton->getRootBone()) {
        std::printf("AMC: %s: no skeleton with bones to read it for\n", path.c_str());
        qelFileReport::refuse(
            "a motion needs its skeleton: open the skeleton (ASF) file first, then the motion");
        return false;
    }
    AmcReader reader(*skeleton, path, scale);
    if (!reader.read())
        return false;
    // Must come before the posture is applied and the matrices are computed, because forward
    // kinematics ignores rotations whose dof flag is off.
    if (reader.forceRotations)
        skeleton->enableAllRotationalDOFs();
    m_Skeleton = skeleton;
    m_PostureList = std::move(reader.postures);
    m_NumFrames = static_cast<int>(m_PostureList->getSize());
    m_FileName = path;
    if (m_NumFrames > 0)
        skeleton->setPosture(m_PostureList->get(static_cast<std::size_t>(m_NumFrames - 1)));
    std::printf("%d  = m_NumFrames\n", m_NumFrames);
    std::printf("%d samples in '%s' are read.\n", m_NumFrames, path.c_str());
    return true;
}

void qelSkeletonMotion::setPosture(unsigned int frame)
{
    if (!m_Skeleton || !m_PostureList)
        return;
    m_Skeleton->setPosture(m_PostureList->get(frame));
    // The number is kept even when the list has no such frame, so later steps count on from it.
    m_CurrentFrame = frame;
}

// Rewinds the counters only; the skeleton keeps its pose until the next tick or setPosture.
void qelSkeletonMotion::restart()
{
    m_CurrentFrame = 0;
    m_Clock.restart();
}

void qelSkeletonMotion::stepForward()
{
    // The cast wraps a negative speed, and the unsigned sum wraps back: frame 5 with speed -2
    // gives frame 3.
    m_CurrentFrame += static_cast<unsigned int>(m_IncrementalFrameSpeed);
    setPosture(m_CurrentFrame);
}

void qelSkeletonMotion::stepBackward()
{
    // From frame 0 at speed 1 this wraps to the largest unsigned value, and one step forward
    // returns to 0.
    m_CurrentFrame -= static_cast<unsigned int>(m_IncrementalFrameSpeed);
    setPosture(m_CurrentFrame);
}

void qelSkeletonMotion::incrementalPosturesUpdating()
{
    if (!isPlaying())
        return;
    m_Clock.tick(m_IncrementalFrameSpeed);
    // The frame comes from the clock, not from m_CurrentFrame, so steps taken while paused do not
    // change where playback resumes.
    const int frame = m_Clock.frameAt(FrameDuration, m_NumFrames);
    m_CurrentFrame = static_cast<unsigned int>(frame);
    if (m_Skeleton && m_PostureList)
        m_Skeleton->setPosture(m_PostureList->get(static_cast<std::size_t>(frame)));
}

// Uses the skeleton itself as scratch space, so nothing else may rely on its pose during the call.
// The box is cleared first, which leaves it null on an early return.
void qelSkeletonMotion::computeExtent()
{
    m_Extent = AABB<float>();
    if (!m_Skeleton || !m_PostureList || m_PostureList->getSize() == 0)
        return;
    // The values postures write, kept to be put back.
    struct Values
    {
        float rotation[3], translation[3], length;
    };
    std::vector<Values> kept;
    const std::vector<qelBone*>& bones = m_Skeleton->getHierarchy()->getList();
    kept.reserve(bones.size());
    for (const qelBone* b : bones) {
        Values v{};
        if (b) {
            std::copy(std::begin(b->rotation), std::end(b->rotation), v.rotation);
            std::copy(std::begin(b->translation), std::end(b->translation), v.translation);
            v.length = b->lengthDofValue;
        }
        // Null bones get an entry too, so that kept[i] and bones[i] stay in step.
        kept.push_back(v);
    }
    for (const qelSkeletonPosture* posture : m_PostureList->getList()) {
        if (!posture)
            continue;
        m_Skeleton->setPosture(posture);
        // The joint box is taken after this so that it reflects the posture just applied.
        m_Skeleton->computeFK();
        m_Extent.add(m_Skeleton->getJointBox());
    }
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (qelBone* b = bones[i]) {
            std::copy(std::begin(kept[i].rotation), std::end(kept[i].rotation), b->rotation);
            std::copy(std::begin(kept[i].translation), std::end(kept[i].translation), b->translation);
            b->lengthDofValue = kept[i].length;
        }
    }
    // Restoring the values leaves the matrices at the last posture, so they are computed again.
    m_Skeleton->computeFK();
}

}  // namespace QVD
