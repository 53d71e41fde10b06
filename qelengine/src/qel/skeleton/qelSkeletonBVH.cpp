/*
 * Parses the text of a BVH file into new bones, channels and a table of frame values, and turns
 * rows of that table into bone matrices for playback. A reader object gathers the parse, and
 * import moves the result into the skeleton's bone list after the last frame has been read, so a
 * refused file changes nothing. Each channel stores the column of its value in a frame row, which
 * links the hierarchy to the table. To show a frame, the local matrices are written first and the
 * global ones multiplied from them, parents before children. The tree walks share one member
 * stack, so they must not run inside one another.
 */
#include "qel/skeleton/qelSkeletonBVH.h"
#include "qel/util/qelFileReport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "qel/io/qelInputFile.h"
#include "qel/io/qelTextScan.h"

namespace QVD {

namespace {

bool isDelimiter(char c)
{
    return c == ' ' || c == ':' || c == ',' || c == '\t';
}

// The tokens of a line between the delimiters " :,\t".
class Tokens
{
public:
    explicit Tokens(std::string_view line) : m_rest(line) {}

    // The token is a view into the line given to the constructor and must not outlive that text.
    // At the end of the line the result is false and the token keeps its former value.
    bool next(std::string_view& token)
    {
        std::size_t i = 0;
        while (i < m_rest.size() && isDelimiter(m_rest[i]))
            ++i;
        if (i == m_rest.size())
            return false;
        std::size_t j = i;
        while (j < m_rest.size() && !isDelimiter(m_rest[j]))
            ++j;
        token = m_rest.substr(i, j - i);
        m_rest.remove_prefix(j);
        return true;
    }
    // After a token this starts with the delimiter that ended it, or is empty at the end of the
    // line; readJoint relies on that to cut out a name.
    std::string_view rest() const { return m_rest; }

private:
    std::string_view m_rest;
};

constexpr int kMaxChannels = 6;

// The position in the table becomes the channel's type, so the order must agree with the
// qelBVHChannel constants that localTransform switches on. The comparison is exact, including
// case, and -1 marks an unknown name.
int channelType(std::string_view name)
{
    static constexpr std::string_view kNames[] = {"Xrotation", "Yrotation", "Zrotation",
                                                  "Xposition", "Yposition", "Zposition"};
    for (int t = 0; t < kMaxChannels; ++t)
        if (name == kNames[t])
            return t;
    return -1;
}

// How many "Site" bones an End Site under the joint adds.
int siteBoneCount(const std::string& joint)
{
    // The count is the length of a chain, not a number of siblings: LeftAnkle gets "Site
    // LeftAnkle" and below it "Site Site LeftAnkle", ids 4 and 5. With 0 the joint keeps the end
    // site itself.
    if (joint == "LeftAnkle" || joint == "LeftFoot" || joint == "RightAnkle" || joint == "RightFoot")
        return 2;
    if (joint == "LeftWrist" || joint == "LeftHand" || joint == "RightWrist" || joint == "RightHand")
        return 3;
    if (joint == "Head" || joint == "head")
        return 1;
    return 0;
}

// Cuts the folder and the last extension: "clips/walk.v2.bvh" gives "walk.v2". A dot before the
// start of the file name belongs to a folder, so "a.b/walk" gives "walk".
std::string motionNameOf(const std::string& path)
{
    std::size_t start = path.rfind('\\');
    if (start == std::string::npos)
        start = path.rfind('/');
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start)
        dot = path.size();
    return path.substr(start, dot - start);
}

// Holds the state of one parse. New bones are handed to the bone list, their channels belong to
// the joints, and the channels vector only points at them in file order. Nothing here touches the
// skeleton, so a failed read can simply be dropped.
class BvhReader
{
public:
    explicit BvhReader(const std::string& path) : m_path(path) {}

    bool read();

    std::unique_ptr<qelBoneList> bones = std::make_unique<qelBoneList>();
    std::vector<qelBVHChannel*> channels;
    std::vector<double> data;
    int frames = 0;
    double interval = 0.0;
    // Serves both as the count of bones made and as the number passed to the next bone's
    // constructor, inserted bones included.
    unsigned int numBones = 0;

private:
    // An open brace of a joint, or of an end site under a joint (with its last site bone, if any).
    struct Block
    {
        qelBone* joint = nullptr;
        bool endSite = false;
        qelBone* siteBone = nullptr;
    };

    // Returns false so that a caller can report and leave in one statement.
    bool fail(const std::string& why)
    {
        std::printf("BVH: %s, line %ld: %s\n", m_path.c_str(), m_lineNumber, why.c_str());
        qelFileReport::refuse("line " + std::to_string(m_lineNumber) + ": " + why);
        return false;
    }
    // Skips lines that hold nothing but delimiters, yet counts them, so the number in a message
    // matches the line in the file. After true, the line has at least one token.
    bool nextLine(std::string_view& line)
    {
        while (m_file.readLine(line)) {
            ++m_lineNumber;
            std::string_view probe;
            if (Tokens(line).next(probe))
                return true;
        }
        return false;
    }
    // Links the bone in both directions, parent pointer and child list, because the tree walks
    // follow a child only when the two agree. A null parent makes a top bone. The returned pointer
    // is for linking; the bone has been given to the list.
    qelBone* makeBone(const std::string& name, qelBone* parent)
    {
        auto bone = std::make_unique<qelBone>(numBones++, name);
        bone->id = qelSkeletonBVH::getBoneId(name);
        bone->parent = parent;
        if (parent)
            parent->children.push_back(bone.get());
        bones->addBone(bone.get());
        return bone.release();
    }
    bool readHierarchy();
    bool readJoint(std::string_view key, Tokens& tokens);
    bool readOffset(Tokens& tokens);
    bool readChannels(Tokens& tokens);
    bool readMotion();
    void completeForeArm(const char* name, unsigned int parentId, unsigned int childId);

    std::string m_path;
    qelInputFile m_file;
    long m_lineNumber = 0;
    std::vector<Block> m_open;
    // True from a joint or End line until its opening brace; m_next then holds the block which
    // that brace will push.
    bool m_pending = false;
    Block m_next;
};

bool BvhReader::read()
{
    if (!m_file.open(m_path)) {
        std::printf("BVH: cannot open %s\n", m_path.c_str());
        qelFileReport::refuse(m_file.error());
        return false;
    }
    if (!readHierarchy() || !readMotion())
        return false;
    // Runs after the whole hierarchy is known, since the file may define a forearm itself. The ids
    // are those of elbow and wrist: 26 and 28 on the right, 19 and 21 on the left.
    completeForeArm("RightForeArm", 26, 28);
    completeForeArm("LeftForeArm", 19, 21);
    return true;
}

// Works line by line on the first token, with m_open as the stack of open braces, and stops right
// after MOTION so that readMotion continues from there. Reaching the end of the file first is a
// failure.
bool BvhReader::readHierarchy()
{
    std::string_view line;
    while (nextLine(line)) {
        Tokens tokens(line);
        std::string_view key;
        // The result needs no check, as nextLine returns only lines that have a token.
        tokens.next(key);
        if (key == "{") {
            if (!m_pending)
                return fail("a { that opens no joint or end site");
            m_open.push_back(m_next);
            m_pending = false;
            continue;
        }
        // Lines with other keywords, HIERARCHY among them, are passed over, even between a joint
        // and its brace.
        if (key != "}" && key != "ROOT" && key != "JOINT" && key != "End" && key != "OFFSET" &&
            key != "CHANNELS" && key != "MOTION")
            continue;
        if (m_pending)
            return fail("a { is missing before " + std::string(key));
        if (key == "}") {
            if (m_open.empty())
                return fail("a } without a matching {");
            m_open.pop_back();
        } else if (key == "MOTION") {
            if (!m_open.empty())
                return fail("a { is not closed before MOTION");
            if (numBones == 0)
                return fail("MOTION before any joint");
            return true;
        } else if (key == "ROOT" || key == "JOINT") {
            if (!readJoint(key, tokens))
                return false;
        } else if (key == "End") {
            if (m_open.empty() || m_open.back().endSite)
                return fail("an End Site outside a joint");
            qelBone* joint = m_open.back().joint;
            // Set before the loop, because the loop stores each new site bone in m_next and so
            // leaves the last of the chain there for readOffset.
            m_next = Block{joint, true, nullptr};
            qelBone* parent = joint;
            for (int n = siteBoneCount(joint->label); n > 0; --n)
                parent = m_next.siteBone = makeBone("Site " + parent->label, parent);
            // An end site may have an OFFSET but no CHANNELS, as it has no values in the frame
            // rows.
            m_pending = true;
        } else if (m_open.empty() || (key == "CHANNELS" && m_open.back().endSite)) {
            return fail(std::string(key) + " outside a joint");
        } else if (key == "OFFSET") {
            if (!readOffset(tokens))
                return false;
        } else if (!readChannels(tokens)) {
            return false;
        }
    }
    return fail("the file ends before MOTION");
}

// A ROOT needs an empty stack and a JOINT an open joint that is not an end site. The block is only
// prepared here; the brace on a following line opens it. A further ROOT is accepted once the
// earlier one is closed.
bool BvhReader::readJoint(std::string_view key, Tokens& tokens)
{
    const bool root = key == "ROOT";
    if (root != m_open.empty() || (!root && m_open.back().endSite))
        return fail(root ? "a ROOT inside a joint" : "a JOINT outside a joint");
    // The name is the rest of the line after the delimiter that ends the keyword.
    std::string_view name = tokens.rest();
    // Taking the rest of the line instead of the next token keeps delimiters inside a name: "JOINT
    // Left Arm" is named "Left Arm".
    if (!name.empty())
        name.remove_prefix(1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    if (name.empty())
        return fail(std::string(key) + " without a name");
    qelBone* parent = root ? nullptr : m_open.back().joint;
    // The two extra bones get ids 11 and 12 ahead of Chest with 13. They have no block of their
    // own, so the OFFSET and CHANNELS that follow go to Chest.
    if (name == "Chest") {
        parent = makeBone("Chest lowerback", parent);
        parent = makeBone("Chest upperback", parent);
    }
    m_next = Block{makeBone(std::string(name), parent), false, nullptr};
    m_pending = true;
    return true;
}

// Needs an open block, which readHierarchy has checked. "OFFSET 0 1.5 -2" is stored as (0, 15,
// -20); tokens after the third number are ignored.
bool BvhReader::readOffset(Tokens& tokens)
{
    float v[3];
    for (float& c : v) {
        std::string_view token;
        if (!tokens.next(token) || !qelTextScan::parseFloat(token, c))
            return fail("an OFFSET needs three numbers");
        c *= 10.0f;
    }
    const Vector3<float> offset(v[0], v[1], v[2]);
    const Block& block = m_open.back();
    if (!block.endSite) {
        block.joint->offset = offset;
        return true;
    }
    // The end site of a joint without site bones is the joint's own.
    qelBone* owner = block.siteBone ? block.siteBone : block.joint;
    owner->hasEndSite = true;
    owner->endSiteOffset = offset;
    // The last site bone is also moved by the offset, so its own origin lands on the end site;
    // site bones before it in the chain get no offset from the file.
    if (block.siteBone)
        block.siteBone->offset = offset;
    return true;
}

// Columns are given out in the order in which the file declares channels: if the root has 6 they
// are 0 to 5, and a next joint with 3 gets 6 to 8. A failure midway leaves some channels behind,
// which go with the discarded reader.
bool BvhReader::readChannels(Tokens& tokens)
{
    qelBone* joint = m_open.back().joint;
    if (!joint->channels.empty())
        return fail("a second CHANNELS line for " + joint->label);
    std::string_view token;
    long long n = 0;
    if (!tokens.next(token) || !qelTextScan::parseInteger(token, n) || n < 0 || n > kMaxChannels)
        return fail("CHANNELS needs a count from 0 to 6");
    for (long long k = 0; k < n; ++k) {
        const int type = tokens.next(token) ? channelType(token) : -1;
        if (type < 0)
            return fail("CHANNELS names no channel type in place " + std::to_string(k + 1));
        auto channel = std::make_unique<qelBVHChannel>();
        channel->type = type;
        // The size before the push is the column of this channel in every frame row.
        channel->index = static_cast<int>(channels.size());
        channels.push_back(channel.get());
        joint->channels.push_back(std::move(channel));
    }
    return true;
}

// Checks the frame count, the interval and the room in the file before it allocates, then fills
// the table row by row. Lines after the last announced frame are not read.
bool BvhReader::readMotion()
{
    std::string_view line, token;
    long long count = 0;
    if (!nextLine(line))
        return fail("the file ends before Frames");
    Tokens framesLine(line);
    framesLine.next(token);
    // The colon is a delimiter, so "Frames: 120" splits into "Frames" and "120". The upper limit
    // is tested before the value is narrowed to int.
    if (token != "Frames" || !framesLine.next(token) || !qelTextScan::parseInteger(token, count) ||
        count <= 0 || count > std::numeric_limits<int>::max())
        return fail("Frames needs a count from 1 to 2147483647");
    frames = static_cast<int>(count);

    if (!nextLine(line))
        return fail("the file ends before Frame Time");
    // "Frame Time" contains a space and would fall into two tokens, so the line is cut at the
    // colon and the text before it compared as a whole.
    const std::size_t colon = line.find(':');
    Tokens timeLine(colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1));
    // The negated comparison also refuses NaN, for which interval > 0.0 is false; isfinite then
    // refuses infinity.
    if (colon == std::string_view::npos || line.substr(0, colon) != "Frame Time" || !timeLine.next(token) ||
        !qelTextScan::parseDouble(token, interval) || !(interval > 0.0) || !std::isfinite(interval))
        return fail("Frame Time needs a time above 0");

    if (channels.empty())
        return fail("no joint has channels");
    // Every value takes a character and a separator, so the file bounds the
    // count before anything is reserved for it.
    const std::uint64_t values = static_cast<std::uint64_t>(frames) * channels.size();
    // The added 1 stands for the last value, which needs no separator after it: 2 frames of 3
    // channels take at least 6 digits and 5 separators, 11 characters, and (11 + 1) / 2 allows
    // just 6 values.
    if (values > (m_file.remaining() + 1) / 2)
        return fail("Frames: " + std::to_string(frames) + " needs more values than the file holds");
    data.resize(values);

    double* row = data.data();
    const std::size_t width = channels.size();
    // One frame must stand on one line: numbers are not carried on from the next line, and surplus
    // ones are ignored.
    for (int f = 0; f < frames; ++f, row += width) {
        if (!nextLine(line))
            return fail("the file ends after " + std::to_string(f) + " of " + std::to_string(frames) +
                        " frames");
        Tokens numbers(line);
        for (std::size_t c = 0; c < width; ++c)
            if (!numbers.next(token) || !qelTextScan::parseDouble(token, row[c]))
                return fail("frame " + std::to_string(f) + " needs " + std::to_string(width) + " numbers");
    }
    return true;
}

// Does nothing when a bone with this label exists. Otherwise a bone is added in any case: between
// parent and child if they are directly linked, as a leaf if only the parent fits, or as a top
// bone without a parent. RightElbow to RightWrist thus becomes RightElbow, RightForeArm,
// RightWrist.
void BvhReader::completeForeArm(const char* name, unsigned int parentId, unsigned int childId)
{
    for (const qelBone* b : bones->getList())
        if (b->label == name)
            return;
    qelBone* parent = bones->getBoneById(parentId);
    qelBone* child = bones->getBoneById(childId);
    auto foreArm = std::make_unique<qelBone>(numBones++, name);
    foreArm->id = qelSkeletonBVH::getBoneId(name);
    foreArm->parent = parent;
    // The new bone goes in between only where that keeps every joint in place.
    if (parent && child && child->parent == parent) {
        // The child's slot is overwritten in place, so the order of the parent's children stays
        // and the child is not listed under two bones.
        for (qelBone*& c : parent->children)
            if (c == child)
                c = foreArm.get();
        child->parent = foreArm.get();
        foreArm->children.push_back(child);
    } else if (parent) {
        parent->children.push_back(foreArm.get());
    }
    bones->addBone(foreArm.release());
}

// The local transform of one bone: its offset, or the values of its position
// channels, times 10 and the scale; then its rotation channels in their order.
void localTransform(qelBone* bone, const double* values, float scale)
{
    // A position channel replaces its component of the offset and does not add to it; components
    // without a channel keep the offset. A value of 1.5 at scale 2 gives 1.5 * 10 * 2 = 30.
    Vector3<float> t = bone->offset;
    Matrix4x4<float> r, axis;
    for (const auto& channel : bone->channels) {
        // The row must hold a value for each channel column; the index is not checked here.
        const float v = qelTextScan::toFloat(values[channel->index]);
        switch (channel->type) {
        case qelBVHChannel::Xrotation:
            axis.createRotationAlongX(v);
            // Multiplying on the right keeps the file's order: channels Z, X, Y give Z * X * Y.
            // Matrix products do not commute, so another order would give another pose.
            r = r * axis;
            break;
        case qelBVHChannel::Yrotation:
            axis.createRotationAlongY(v);
            r = r * axis;
            break;
        case qelBVHChannel::Zrotation:
            axis.createRotationAlongZ(v);
            r = r * axis;
            break;
        default:
            // Relies on the three position types being consecutive, so that the difference is 0, 1
            // or 2 for x, y and z.
            t[channel->type - qelBVHChannel::Xposition] = v * 10.0f;
            break;
        }
    }
    Matrix4x4<float> m;
    m.createTranslationMatrix(t * scale);
    // The scale affects the translation alone, and the bone's own rotation does not turn its
    // offset.
    bone->relativeMatrix = m * r;
}

}  // namespace

qelSkeletonBVH::qelSkeletonBVH(qelBoneList* hierarchy) : m_Hierarchy(hierarchy) {}

qelSkeletonBVH::~qelSkeletonBVH()
{
    clear();
}

// Clearing alone would keep the vector's memory, hence shrink_to_fit. With the frame count at 0,
// posing, stepping and ticking return early.
void qelSkeletonBVH::clear()
{
    m_MotionData.clear();
    m_MotionData.shrink_to_fit();
    m_FileName.clear();
    m_MotionName.clear();
    m_NumChannels = 0;
    m_NumFrames = 0;
    m_Interval = 0.0;
    m_NumBones = 0;
    m_Extent = AABB<float>();
}

// Everything that can be refused happens in the reader, before the first member changes.
bool qelSkeletonBVH::import(const char* path)
{
    if (!m_Hierarchy || !path)
        return false;
    BvhReader reader(path);
    if (!reader.read())
        return false;
    m_Hierarchy->clear();
    // The swap moves pointers and not bones, so parent links, child lists and the channel pointers
    // taken over next stay valid.
    m_Hierarchy->getList().swap(reader.bones->getList());
    m_Channels = std::move(reader.channels);
    m_MotionData = std::move(reader.data);
    m_FileName = path;
    m_MotionName = motionNameOf(m_FileName);
    m_NumChannels = static_cast<int>(m_Channels.size());
    m_NumFrames = reader.frames;
    m_Interval = reader.interval;
    m_NumBones = reader.numBones;
    m_Extent = AABB<float>();
    m_Clock.restart();
    // Poses the bones at once, so that their matrices match the new clip even while playback is
    // paused.
    applyFrame(0);
    std::printf("NBones: %u,   NFrames: %d\n", m_NumBones, m_NumFrames);
    return true;
}

// A linear search with exact, case-sensitive comparison. Different names can share an id, and all
// unlisted names share 1000, so an id alone does not identify a bone.
unsigned int qelSkeletonBVH::getBoneId(const std::string& name)
{
    struct Entry
    {
        const char* name;
        unsigned int id;
    };
    // Names of several naming habits meet on one id: LeftElbow and LeftArm are both 19. The third
    // site bone of a wrist or hand shares 23 or 30 with the second.
    static const Entry kIds[] = {{"Hips", 0},
                                 {"ROOT", 0},
                                 {"LeftHip", 1},
                                 {"LeftUpLeg", 1},
                                 {"LeftKnee", 2},
                                 {"LeftLowLeg", 2},
                                 {"LeftLeg", 2},
                                 {"LeftAnkle", 3},
                                 {"LeftFoot", 3},
                                 {"Site LeftAnkle", 4},
                                 {"Site LeftFoot", 4},
                                 {"Site Site LeftAnkle", 5},
                                 {"Site Site LeftFoot", 5},
                                 {"RightHip", 6},
                                 {"RightUpLeg", 6},
                                 {"RightKnee", 7},
                                 {"RightLowLeg", 7},
                                 {"RightLeg", 7},
                                 {"RightAnkle", 8},
                                 {"RightFoot", 8},
                                 {"Site RightAnkle", 9},
                                 {"Site RightFoot", 9},
                                 {"Site Site RightAnkle", 10},
                                 {"Site Site RightFoot", 10},
                                 {"Chest lowerback", 11},
                                 {"Spine", 11},
                                 {"Chest upperback", 12},
                                 {"Spine1", 12},
                                 {"Chest", 13},
                                 {"chest", 13},
                                 {"Spine2", 13},
                                 {"Neck", 14},
                                 {"neck", 14},
                                 {"Spine3", 14},
                                 {"Head", 15},
                                 {"head", 15},
                                 {"Site Head", 16},
                                 {"Site head", 16},
                                 {"LeftCollar", 17},
                                 {"shoulderjoint", 17},
                                 {"LeftChest", 17},
                                 {"LeftShoulder", 18},
                                 {"LeftUpArm", 18},
                                 {"LeftElbow", 19},
                                 {"LeftLowArm", 19},
                                 {"LeftArm", 19},
                                 {"LeftForeArm", 20},
                                 {"LeftWrist", 21},
                                 {"LeftHand", 21},
                                 {"Site LeftWrist", 22},
                                 {"Site LeftHand", 22},
                                 {"Site Site LeftWrist", 23},
                                 {"Site Site LeftHand", 23},
                                 {"Site Site Site LeftWrist", 23},
                                 {"Site Site Site LeftHand", 23},
                                 {"RightCollar", 24},
                                 {"rshoulderjoint", 24},
                                 {"RightChest", 24},
                                 {"RightShoulder", 25},
                                 {"RightUpArm", 25},
                                 {"RightElbow", 26},
                                 {"RightLowArm", 26},
                                 {"RightArm", 26},
                                 {"RightForeArm", 27},
                                 {"RightWrist", 28},
                                 {"RightHand", 28},
                                 {"Site RightWrist", 29},
                                 {"Site RightHand", 29},
                                 {"Site Site RightWrist", 30},
                                 {"Site Site RightHand", 30},
                                 {"Site Site Site RightWrist", 30},
                                 {"Site Site Site RightHand", 30}};
    for (const Entry& e : kIds)
        if (name == e.name)
            return e.id;
    return 1000;
}

// Walks with an explicit stack instead of recursion and writes local matrices only; computeFK must
// follow before the global ones agree. Without a hierarchy the bound is 1, so just the given bone
// is done.
void qelSkeletonBVH::renderFK(qelBone* bone, const double* values, float scale)
{
    if (!bone || !values)
        return;
    // The subtree through children that name the bone as parent; the bound
    // ends the walk even on a list whose links loop.
    const std::size_t bound = m_Hierarchy ? m_Hierarchy->getSize() + 1 : 1;
    m_walk.assign(1, bone);
    for (std::size_t visited = 0; !m_walk.empty() && visited < bound; ++visited) {
        qelBone* b = m_walk.back();
        m_walk.pop_back();
        localTransform(b, values, scale);
        // Pushed in reverse so that the first child is popped first.
        for (auto c = b->children.rbegin(); c != b->children.rend(); ++c)
            if (*c && (*c)->parent == b)
                m_walk.push_back(*c);
    }
}

void qelSkeletonBVH::renderFK(int frame, float scale)
{
    if (!m_Hierarchy || frame < 0 || frame >= m_NumFrames || m_NumChannels <= 0)
        return;
    // The cast makes the product a std::size_t, so a long clip with many channels cannot overflow
    // int.
    const double* row = m_MotionData.data() + static_cast<std::size_t>(frame) * m_NumChannels;
    // Local transforms depend on a bone's own channels alone, so the list order will do and no
    // tree walk is needed.
    for (qelBone* b : m_Hierarchy->getList())
        if (b)
            localTransform(b, row, scale);
}

// Reads the local matrices and stores nothing, so it suits a single bone. The bone must not be
// null.
Matrix4x4<float> qelSkeletonBVH::computeFK(const qelBone* bone)
{
    return bone->composeFromRoot(&qelBone::relativeMatrix);
}

// Expects the local matrices to be up to date. Bones that hang in a loop have no parentless top
// above them, are not reached and keep their old global matrix.
void qelSkeletonBVH::computeFK()
{
    if (!m_Hierarchy)
        return;
    // Parents before children: from each bone without a parent down its children,
    // so every global transform is one product.
    const std::size_t bound = m_Hierarchy->getSize();
    std::size_t visited = 0;
    for (qelBone* top : m_Hierarchy->getList()) {
        if (!top || top->parent)
            continue;
        top->absMatrix = top->relativeMatrix;
        m_walk.assign(1, top);
        // The count runs on across all tops, which limits the whole pass to as many pops as the
        // list has bones.
        while (!m_walk.empty() && visited++ < bound) {
            qelBone* b = m_walk.back();
            m_walk.pop_back();
            for (qelBone* c : b->children)
                if (c && c->parent == b) {
                    // The parent's global matrix is already final here, because it was written
                    // before the parent was pushed.
                    c->absMatrix = b->absMatrix * c->relativeMatrix;
                    m_walk.push_back(c);
                }
        }
    }
}

// The number is stored without a check, so callers pass one inside the clip. Local matrices come
// first, as the global ones are products of them.
void qelSkeletonBVH::applyFrame(int frame)
{
    m_CurrentFrame = frame;
    renderFK(frame, 1.0f);
    computeFK();
}

void qelSkeletonBVH::computeExtent()
{
    m_Extent = AABB<float>();
    if (!m_Hierarchy || m_NumFrames <= 0)
        return;
    // Posing overwrites m_CurrentFrame, so it is saved here and posed again at the end. The cost
    // is one full pose for each frame of the clip.
    const int current = m_CurrentFrame;
    for (int frame = 0; frame < m_NumFrames; ++frame) {
        applyFrame(frame);
        m_Extent.add(m_Hierarchy->getFarEndBox(m_NumBones));
    }
    applyFrame(current);
}

// The frame comes from the clock and not from m_CurrentFrame, so during playback a frame chosen
// with setPosture lasts until the next tick.
void qelSkeletonBVH::incrementalPosturesUpdating()
{
    if (m_Paused || m_NumFrames <= 0)
        return;
    m_Clock.tick(m_IncrementalFrameSpeed);
    applyFrame(m_Clock.frameAt(m_Interval, m_NumFrames));
}

void qelSkeletonBVH::setPosture(int frame)
{
    if (m_NumFrames <= 0)
        return;
    const long long n = m_NumFrames;
    // The remainder of a negative number is negative in C++, hence the second step: for -1 in 120
    // frames, -1 + 120 = 119. The sum is formed in long long, since it can pass the int range.
    applyFrame(static_cast<int>((frame % n + n) % n));
}

// Resets the counter and the clock but no matrices; the bones keep their pose until a frame is
// applied.
void qelSkeletonBVH::restart()
{
    m_CurrentFrame = 0;
    m_Clock.restart();
}

void qelSkeletonBVH::stepForward()
{
    // Added in long long so that a large speed cannot overflow: frame 118 at speed 5 in 120 frames
    // gives 123 % 120 = 3.
    if (m_NumFrames > 0)
        setPosture(static_cast<int>((static_cast<long long>(m_CurrentFrame) + m_IncrementalFrameSpeed) %
                                    m_NumFrames));
}

void qelSkeletonBVH::stepBackward()
{
    // The remainder may be negative here and setPosture wraps it: 2 - 5 = -3 becomes 117 in 120
    // frames.
    if (m_NumFrames > 0)
        setPosture(static_cast<int>((static_cast<long long>(m_CurrentFrame) - m_IncrementalFrameSpeed) %
                                    m_NumFrames));
}

// Rows are frames and columns channels, in the units of the file without the factor 10. A 0 can be
// a real value as well as a position outside the data.
double qelSkeletonBVH::getPosture(int row, int column) const
{
    if (row < 0 || row >= m_NumFrames || column < 0 || column >= m_NumChannels)
        return 0.0;
    return m_MotionData[static_cast<std::size_t>(row) * m_NumChannels + column];
}

// Changes the stored value only; the pose follows when that frame is applied again.
void qelSkeletonBVH::setPosture(int row, int column, double value)
{
    if (row < 0 || row >= m_NumFrames || column < 0 || column >= m_NumChannels)
        return;
    m_MotionData[static_cast<std::size_t>(row) * m_NumChannels + column] = value;
}

}  // namespace QVD
