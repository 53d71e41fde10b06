#pragma once
// A Biovision BVH file read into the bones of a skeleton, with its motion.
// Joint names map onto the ids 0 to 30 of the ASF-style layout (getBoneId);
// where a hierarchy lacks bones of that layout the reader inserts them, so one
// drawing and joint machinery serves both kinds of skeleton. Offsets and
// translations are multiplied by 10.
#include <string>
#include <vector>

#include "qel/math/AABB.h"
#include "qel/math/Matrix4x4.h"
#include "qel/skeleton/qelBoneList.h"
#include "qel/skeleton/qelPlaybackClock.h"

namespace QVD {

class qelSkeletonBVH
{
public:
    // The bone list of the owning skeleton; not owned.
    explicit qelSkeletonBVH(qelBoneList* hierarchy);
    qelSkeletonBVH(const qelSkeletonBVH&) = delete;
    qelSkeletonBVH& operator=(const qelSkeletonBVH&) = delete;
    ~qelSkeletonBVH();

    // Releases the frame data and the names; the hierarchy keeps its bones.
    void clear();
    // Reads the file into the hierarchy, replacing its bones, and applies frame 0.
    // On any failure: false with a message on standard output, and the clip
    // and the hierarchy keep what they had.
    bool import(const char* path);

    // Id of a joint name in the 31-bone layout; 1000 for other names.
    static unsigned int getBoneId(const std::string& name);

    // Local transforms of the bone's subtree from one frame row (null does nothing).
    void renderFK(qelBone* bone, const double* values, float scale);
    // The same for every bone from row `frame`; a row outside the frames does nothing.
    void renderFK(int frame, float scale);
    // The bone's global transform from the local ones of its parent chain.
    static Matrix4x4<float> computeFK(const qelBone* bone);
    // The global transform of every bone.
    void computeFK();

    // One playback tick: the frame of the elapsed time, applied.
    void incrementalPosturesUpdating();
    // Frames wrap into 0 .. frames - 1; nothing happens without frames.
    void setPosture(int frame);
    void restart();
    void stepForward();
    void stepBackward();

    // One value of the frame data; 0 (or nothing) outside it.
    double getPosture(int row, int column) const;
    void setPosture(int row, int column, double value);

    void play() { m_Paused = false; }
    void pause() { m_Paused = true; }
    bool pause() const { return m_Paused; }
    // Frames advance on every drawing of the skeleton.
    bool isPlaying() const { return !m_Paused && m_NumFrames > 0; }

    // Where the joints go over the whole clip: every frame posed, then the
    // current frame again. Null before it is computed and without frames.
    void computeExtent();
    const AABB<float>& getExtent() const { return m_Extent; }
    void setIncrementalFrameSpeed(int speed) { m_IncrementalFrameSpeed = speed; }
    int getIncrementalFrameSpeed() const { return m_IncrementalFrameSpeed; }
    int getCurrentFrame() const { return m_CurrentFrame; }
    int getNumberOfFrames() const { return m_NumFrames; }
    int getNumberOfChannels() const { return m_NumChannels; }
    void setNumberOfBones(unsigned int n) { m_NumBones = n; }
    unsigned int getNumberOfBones() const { return m_NumBones; }
    double getInterval() const { return m_Interval; }
    std::string getFileName() const { return m_FileName; }
    std::string getMotionName() const { return m_MotionName; }
    qelBoneList* getHierarchy() const { return m_Hierarchy; }
    void setHierarchy(qelBoneList* hierarchy) { m_Hierarchy = hierarchy; }
    const std::vector<qelBVHChannel*>& getChannels() const { return m_Channels; }
    qelPlaybackClock& getClock() { return m_Clock; }
    int isBVH() const { return m_NumBones > 1 ? 1 : 0; }

private:
    void applyFrame(int frame);

    qelBoneList* m_Hierarchy;
    std::vector<qelBVHChannel*> m_Channels;
    std::string m_FileName;
    std::string m_MotionName;
    int m_NumChannels = 0;
    int m_NumFrames = 0;
    double m_Interval = 0.0;
    std::vector<double> m_MotionData;
    unsigned int m_NumBones = 0;
    int m_CurrentFrame = 0;
    int m_IncrementalFrameSpeed = 1;
    bool m_Paused = true;
    qelPlaybackClock m_Clock;
    AABB<float> m_Extent;
    // Reused by the tree walks of every tick.
    std::vector<qelBone*> m_walk;
};

}  // namespace QVD
