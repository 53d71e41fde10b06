// The Acclaim skeleton (ASF) reader of qelSkeleton.
#include "qel/skeleton/qelSkeleton.h"
#include "qel/util/qelFileReport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qel/io/qelInputFile.h"
#include "qel/io/qelTextScan.h"

namespace QVD {

namespace {

// The message in next() spells this number out, so change both together.
constexpr std::size_t kMaxLineLength = 2047;
// Bone ids 1 to 255; the spare element after the last block may take 256.
constexpr unsigned int kMaxBoneBlocks = 255;

// Feeds the reader one split line at a time and remembers the line number and whether reading has
// failed, so that messages name the place and a failure is reported once.
class AsfLines
{
public:
    explicit AsfLines(const std::string& path) : m_path(path) {}

    bool open() { return m_file.open(m_path); }

    // The words of the next line that has any; false at the end of the file or
    // on an overlong line (then failed() is true).
    bool next()
    {
        std::string_view line;
        while (m_file.readLine(line)) {
            // Blank lines are skipped but still counted, which keeps reported numbers equal to
            // those in the file.
            ++m_lineNumber;
            if (line.size() > kMaxLineLength) {
                fail("a line longer than 2047 characters");
                return false;
            }
            qelTextScan::splitWords(line, words);
            if (!words.empty())
                return true;
        }
        return false;
    }

    // Returns false in every case so callers can return its result directly. Only the first reason
    // is reported: after an overlong line, the caller's endedEarly adds no second message.
    bool fail(const std::string& why)
    {
        if (!m_failed) {
            std::printf("ASF: %s, line %ld: %s\n", m_path.c_str(), m_lineNumber, why.c_str());
            qelFileReport::refuse("line " + std::to_string(m_lineNumber) + ": " + why);
        }
        m_failed = true;
        return false;
    }
    void note(const std::string& what) const
    {
        std::printf("ASF: %s, line %ld: %s\n", m_path.c_str(), m_lineNumber, what.c_str());
    }
    bool failed() const { return m_failed; }
    // Fails with the reason unless an overlong line already did.
    bool endedEarly(const char* where) { return fail(std::string("the file ends ") + where); }

    // Parses the words after the keyword, so n numbers need n + 1 words; further words are
    // ignored. A bad number may leave the earlier elements of out already written.
    bool floats(float* out, std::size_t n)
    {
        if (words.size() < n + 1)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!qelTextScan::parseFloat(words[i + 1], out[i]))
                return false;
        return true;
    }

    // These views own no text, so whatever must outlast the current line is copied into a
    // std::string.
    std::vector<std::string_view> words;

private:
    std::string m_path;
    qelInputFile m_file;
    long m_lineNumber = 0;
    bool m_failed = false;
};

int dofCode(std::string_view token)
{
    static constexpr std::string_view kTokens[] = {"rx", "ry", "rz", "tx", "ty", "tz", "l"};
    // The token order must match the Dof enum: "tx" is at k = 3 and gives 1 + 3 = DofTx.
    for (int k = 0; k < qelBone::MaxDofs; ++k)
        if (token == kTokens[k])
            return qelBone::DofRx + k;
    return qelBone::DofUnknown;
}

bool readDofLine(AsfLines& in, qelBone* bone)
{
    // Seven codes and the terminator just fill dofOrder. The subtraction cannot wrap, because
    // next() succeeds only with at least one word.
    if (in.words.size() - 1 > static_cast<std::size_t>(qelBone::MaxDofs))
        return in.fail("more than seven degrees of freedom");
    bone->dofCount = 0;
    for (bool& f : bone->dofFlags)
        f = false;
    for (std::size_t w = 1; w < in.words.size(); ++w) {
        const int code = dofCode(in.words[w]);
        if (code == qelBone::DofUnknown)
            std::printf("UNKNOWN %s\n", std::string(in.words[w]).c_str());
        else
            bone->dofFlags[code - qelBone::DofRx] = true;
        // An unknown token takes a place in the order but sets no flag, so later motion values
        // stay aligned: "dof rx foo rz" gives {1, 8, 3, 0}, a count of 3 and flags for rx and rz.
        bone->dofOrder[bone->dofCount++] = code;
        bone->dofOrder[bone->dofCount] = qelBone::DofEnd;
    }
    return true;
}

bool declaresRotation(const qelBone* b)
{
    return b->dofFlags[0] || b->dofFlags[1] || b->dofFlags[2];
}

}  // namespace

// Reads in three passes over one stream: skip to :bonedata, fill a bone per block up to
// :hierarchy, then link bones by name until "end". Everything goes into a local list, so each
// early return leaves the skeleton as it was.
bool qelSkeleton::importSkeleton(const std::string& path, float scale)
{
    AsfLines in(path);
    if (!in.open()) {
        std::printf("ASF: cannot open %s\n", path.c_str());
        qelFileReport::refuse("cannot open '" + path + "'");
        return false;
    }
    do {
        if (!in.next())
            return in.endedEarly("before :bonedata");
    } while (in.words[0] != ":bonedata");

    // The bones go into a list of their own and replace the hierarchy only when the whole file has been read.
    auto bones = std::make_unique<qelBoneList>();
    qelBone* root = bones->addNewBone(0, "root");
    // Six flags and a count of 6 match the default dofOrder, which lists tx, ty, tz, rx, ry, rz
    // before its terminator.
    for (int k = 0; k < 6; ++k)
        root->dofFlags[k] = true;
    root->dofCount = 6;
    root->length = 0.0f;

    // Kept unscaled and carried from block to block: a block without a length line takes the last
    // one read, or 0 if there was none. A length of 2 at scale 0.5 is stored as 1.
    float pendingLength = 0.0f;
    unsigned int ended = 0, movable = 0;
    // The block being filled always has its bone in the list already. Each "end" opens another, so
    // one spare is left over: 30 blocks give the root, bones 1 to 30 and spare 31, with ids equal
    // to indices.
    qelBone* bone = bones->addNewBone(1, "bone");
    for (;;) {
        if (!in.next())
            return in.endedEarly("inside the bone data");
        const std::string_view key = in.words[0];
        if (key == ":hierarchy") {
            bone->length = pendingLength * scale;
            break;
        }
        // Tested after :hierarchy, so a file with exactly 255 blocks passes although its spare has
        // id 256.
        if (bone->id > kMaxBoneBlocks)
            return in.fail("more than 255 bone blocks");
        if (key == "end") {
            bone->length = pendingLength * scale;
            ++ended;
            // This tally is only printed; the stored count is taken from the linked tree and
            // accepts any degree of freedom.
            if (declaresRotation(bone))
                ++movable;
            bone = bones->addNewBone(bone->id + 1, "bone");
        } else if (key == "name") {
            if (in.words.size() > 1)
                bone->label = std::string(in.words[1]);
        } else if (key == "direction" || key == "axis") {
            float v[3];
            if (!in.floats(v, 3))
                return in.fail(std::string(key) + " needs three numbers");
            (key == "axis" ? bone->axis : bone->direction).set(v[0], v[1], v[2]);
        } else if (key == "length") {
            if (!in.floats(&pendingLength, 1))
                return in.fail("a length needs a number");
        } else if (key == "dof") {
            if (!readDofLine(in, bone))
                return false;
        }
    }
    std::printf("READ BONES: %u\n", ended + 1);
    std::printf("READ MOVEAVLE: %u\n", movable);

    // Names of the hierarchy section find the root and the bones of the blocks, not the spare element.
    const std::vector<qelBone*>& list = bones->getList();
    const auto find = [&list](std::string_view name) -> qelBone* {
        // Stopping one short hides the spare, whose default label "bone" could otherwise match.
        // The first of several equal names wins.
        for (std::size_t i = 0; i + 1 < list.size(); ++i)
            if (list[i]->label == name)
                return list[i];
        return nullptr;
    };
    for (;;) {
        if (!in.next())
            return in.endedEarly("before the end of the hierarchy");
        const std::string_view key = in.words[0];
        if (key == "end")
            break;
        if (key == "begin" || key.front() == '#')
            continue;
        qelBone* parent = find(key);
        if (!parent) {
            in.note("unknown bone " + std::string(key) + " skipped with its children");
            continue;
        }
        // The first word is the parent and the rest are its children, in order: "root a b" makes a
        // the root's first child and b the sibling of a.
        for (std::size_t w = 1; w < in.words.size(); ++w) {
            qelBone* child = find(in.words[w]);
            if (!child) {
                in.note("unknown bone " + std::string(in.words[w]) + " skipped");
                continue;
            }
            // Unlike an unknown name, which is skipped, a link that would break the tree ends the
            // import.
            if (const char* why = linkChild(root, parent, child))
                return in.fail(child->label + " " + why);
        }
    }

    // Only bones linked under the root count, so the spare and blocks the hierarchy never mentions
    // are left out, and this can be less than the list size.
    m_numberOfBones = static_cast<unsigned int>(countNumberOfBones(root));
    m_numberOfMoveAbleBones = static_cast<unsigned int>(countNumberOfMoveAbleBones(root));
    std::printf("%u = .....................MoveBones\n", m_numberOfMoveAbleBones);
    std::printf("%u = .....................nBones\n", m_numberOfBones);
    std::printf("%u = .....................BoneList\n", bones->getSize());

    // Swapping contents keeps the list object at its address, so the BVH part's pointer stays
    // valid. The former bones now sit in the local list and are deleted with it on return.
    m_hierarchy->getList().swap(bones->getList());
    m_rot = m_trans = m_scal = Vector3<float>();
    m_filePath = path;
    importSkeletalMeshBones(path);
    createLineBones();
    rotateBoneDirToLocalCoordSystem();
    computeRotationToParentCoordSystem();
    // Posing comes last because it needs the bone frames computed above and moves the line and
    // mesh bones that were just created.
    RenderFK();
    renderTPosFK();
    return true;
}

}  // namespace QVD
