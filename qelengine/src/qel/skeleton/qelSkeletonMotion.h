#pragma once
// One motion clip of a skeleton read from an Acclaim motion (AMC) file: a
// posture per frame, the skeleton it drives (not owned) and its playback
// clock. A frame lasts 0.0333 s whatever the file says.
#include <memory>
#include <string>

#include "qel/math/AABB.h"
#include "qel/skeleton/qelPlaybackClock.h"
#include "qel/skeleton/qelSkeletonPostureList.h"

namespace QVD {

class qelSkeleton;

class qelSkeletonMotion
{
public:
    static constexpr double FrameDuration = 0.0333;

    qelSkeletonMotion(unsigned int id, const std::string& label);
    qelSkeletonMotion(const qelSkeletonMotion&) = delete;
    qelSkeletonMotion& operator=(const qelSkeletonMotion&) = delete;
    ~qelSkeletonMotion();

    // Reads an AMC file for the skeleton, translations times scale, and leaves
    // the skeleton in the last frame. A file that ends inside a frame keeps its
    // complete frames. On failure: false with a message on standard output, and
    // the clip and the skeleton keep what they had.
    bool importMotionFile(qelSkeleton* skeleton, const std::string& path, float scale);

    void setId(unsigned int id) { m_Id = id; }
    unsigned int getId() const { return m_Id; }
    void setLabel(const std::string& label) { m_Label = label; }
    const std::string& getLabel() const { return m_Label; }
    qelSkeleton* getSkeleton() const { return m_Skeleton; }
    void setSkeleton(qelSkeleton* skeleton) { m_Skeleton = skeleton; }
    qelSkeletonPostureList* getPostureList() const { return m_PostureList.get(); }
    // Takes ownership.
    void setPostureList(qelSkeletonPostureList* list) { m_PostureList.reset(list); }
    int getNumberOfFrames() const { return m_NumFrames; }
    int getCurrentFrame() const { return static_cast<int>(m_CurrentFrame); }
    void setIncrementalFrameSpeed(int speed) { m_IncrementalFrameSpeed = speed; }
    int getIncrementalFrameSpeed() const { return m_IncrementalFrameSpeed; }
    bool isPicked() const { return m_Picked; }
    void setPicked(bool picked) { m_Picked = picked; }
    const std::string& getFileName() const { return m_FileName; }
    qelPlaybackClock& getClock() { return m_Clock; }

    void pause() { m_Paused = true; }
    void play() { m_Paused = false; }
    bool pause() const { return m_Paused; }
    // The next tick moves the skeleton.
    bool isPlaying() const { return !m_Paused && m_NumFrames > 0; }

    // Applies the posture of the frame (nothing for a frame outside the list).
    void setPosture(unsigned int frame);
    void restart();
    // Move by the speed in unsigned arithmetic and apply: a step back from frame 0 leaves no posture.
    void stepForward();
    void stepBackward();
    // One playback tick; nothing while paused or without frames.
    void incrementalPosturesUpdating();

    // Where the skeleton's joints go over the whole clip: every frame posed
    // through forward kinematics, the skeleton's values put back afterwards.
    // Null before it is computed and for a clip without frames or skeleton.
    void computeExtent();
    const AABB<float>& getExtent() const { return m_Extent; }

private:
    qelSkeleton* m_Skeleton = nullptr;
    std::unique_ptr<qelSkeletonPostureList> m_PostureList;
    int m_NumFrames = 0;
    unsigned int m_Id;
    std::string m_Label;
    unsigned int m_CurrentFrame = 0;
    int m_IncrementalFrameSpeed = 1;
    bool m_Paused = true;
    bool m_Picked = true;
    std::string m_FileName;
    qelPlaybackClock m_Clock;
    AABB<float> m_Extent;
};

}  // namespace QVD
