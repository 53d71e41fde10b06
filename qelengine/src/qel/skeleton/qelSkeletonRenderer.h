#pragma once
// The document's skeletons and motion clips: it owns both lists, hands out
// their ids and holds the switches the 3D view obeys when it draws them.
#include <memory>
#include <string>

#include "qel/math/AABB.h"
#include "qel/math/Vector4.h"
#include "qel/skeleton/qelSkeletonList.h"
#include "qel/skeleton/qelSkeletonMotionList.h"

namespace QVD {

class qelSkeletonRenderer
{
public:
    qelSkeletonRenderer();
    // Owns both lists, whose clips point into the skeletons.
    qelSkeletonRenderer(const qelSkeletonRenderer&) = delete;
    qelSkeletonRenderer& operator=(const qelSkeletonRenderer&) = delete;
    ~qelSkeletonRenderer();

    // Deletes every skeleton and clip and switches drawing and shadows off;
    // the lists stay, empty, so that later imports still have them.
    void clear();

    // The setters take ownership; null puts a new empty list in place.
    qelSkeletonList* getSL() const { return m_SL.get(); }
    void setSL(qelSkeletonList* list);
    qelSkeletonMotionList* getML() const { return m_ML.get(); }
    void setML(qelSkeletonMotionList* list);

    void setOn() { m_On = true; }
    void setOff() { m_On = false; }
    bool isOn() const { return m_On; }
    bool isShadowOn() const { return m_ShadowOn; }
    // Also the shadow flag of every mesh bone of every skeleton.
    void setShadowOn();
    void setShadowOff();
    // Stored for the caller; drawing follows each mesh bone's own shadow settings.
    void setShadowLightDirection(const Vector4<float>& d) { m_ShadowLightDirection = d; }
    const Vector4<float>& getShadowLightDirection() const { return m_ShadowLightDirection; }
    void setShadowHeight(float h) { m_ShadowHeight = h; }
    float getShadowHeight() const { return m_ShadowHeight; }
    unsigned int getNextSkeletonId() const { return m_NextSkeletonId; }
    unsigned int getNextMotionId() const { return m_NextMotionId; }

    // While on: the skeletons, then, with shadows on, their shadows.
    void render();
    // While on and with shadows on: the shadows only.
    void renderShadows();
    // What render draws: while on, the joints of every skeleton that is on,
    // over every frame of its clips; null when nothing is drawn.
    AABB<float> getBBox() const;

    // Imports. Each answers only to its extension (any letter case); every
    // call that passes that test uses up an id, also when the read fails. A
    // failed read leaves nothing behind and answers false. Skeletons and clips
    // are labelled with the file name up to its first ".". A clip read is
    // swept once for its extent (getBBox).
    // A skeleton, with a clip from the AMC file when that path ends in "amc":
    // the clip stays, paused and empty, when only its read fails.
    bool importASF(const std::string& asfPath, const std::string& amcPath);
    bool importSk(const std::string& asfPath);
    // A clip for the skeleton with that id.
    bool importAMC(const std::string& amcPath, unsigned int skeletonId);
    bool importBVH(const std::string& bvhPath);

private:
    // Reads the ASF file into a new skeleton; null when it does not read.
    qelSkeleton* addSkeleton(const std::string& asfPath);

    std::unique_ptr<qelSkeletonList> m_SL;
    std::unique_ptr<qelSkeletonMotionList> m_ML;
    bool m_On = false;
    bool m_ShadowOn = true;
    Vector4<float> m_ShadowLightDirection{0.0f, 1.0f, 0.0f, 0.0f};
    float m_ShadowHeight = 0.0f;
    unsigned int m_NextSkeletonId = 0;
    unsigned int m_NextMotionId = 0;
};

}  // namespace QVD
