#pragma once
// The scan phase processor: keeps one scanner's image sets and phase maps between scans.
// A reference-plane image set becomes an unwrapped reference phase that it keeps; an
// object image set becomes wrapped phase, two masks, a texture, an unwrapped phase and a
// marker map; computeMesh then turns the object against the reference into the vertices,
// colours and triangles of the scanned mesh.
//
// The processor has no lock of its own: its owner (the projector display) lets one thread
// at a time call it and change its fields, so that no two overlap.
#include <vector>

#include <opencv2/core.hpp>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "qel/scan/CvMat.h"

namespace QVD {

class qelPhaseProcessor
{
public:
    qelPhaseProcessor();
    ~qelPhaseProcessor();
    qelPhaseProcessor(const qelPhaseProcessor&) = delete;
    qelPhaseProcessor& operator=(const qelPhaseProcessor&) = delete;

    // Wraps and unwraps referenceImages (3, 4, 5, 7 or 11 fringe images of one size) and
    // keeps the result as the reference. False, keeping the previous reference, when the
    // set cannot be wrapped, the algorithm is unknown or memory runs out.
    bool computeReferencePhase();
    // Wraps and unwraps objectImages (the fringe images followed by one BGR texture image)
    // with marking on. False when the set cannot be wrapped, the algorithm is unknown or
    // memory runs out; the previous object maps and result are dropped then too, so that
    // no earlier scan is taken for this one.
    bool computeObjectPhase();
    // Drops the reference; object scans make no mesh until a new one is computed.
    void releaseReferencePhase();
    // The depth step and triangulation on the object maps against the reference: puts the
    // object phase on the reference's fringe order where the reference plane shows
    // (qelPhaseToCoord::alignFringeOrder), then fills vertexGrid, vertices and colours (one
    // entry per vertex made) and faces. False, with empty results, without object maps or
    // reference of one size, or with a calibration under which depth means nothing.
    bool computeMesh();

    // Scan result.
    std::vector<Vector3<float>> vertices;
    std::vector<Color4<float>> colours;
    std::vector<qelFaceIndices3<unsigned int>> faces;
    // N fringe images (8-bit, one channel) and one texture image (8-bit, BGR), one size.
    std::vector<cv::Mat> objectImages;
    // N fringe images (8-bit, one channel), one size.
    std::vector<cv::Mat> referenceImages;
    // Object maps (owned holders, null until the first object computation).
    CvMat** objectPhase;
    CvMat** objectUnwrapMask;
    CvMat** objectCompanionMask;
    CvMat** markerMap;
    CvMat** textureMap;
    CvMat** qualityMap;
    // Reference maps (owned holders, null without a reference).
    CvMat** referencePhase;
    CvMat** referenceUnwrapMask;
    CvMat** referenceCompanionMask;
    // Wrapping thresholds: relative modulation ("Scan/NoiseRemovalResidue") and
    // modulation amplitude ("Scan/NoiseRemovalRange").
    float residueThreshold;
    float rangeThreshold;
    // Least-squares unwrapper settings of object scans.
    int qualityTemplate;
    int thresholdEnabled;
    std::vector<std::vector<int>> vertexGrid;
    // Sampling step in pixels of vertices and faces.
    int meshDensity;
    float pitch;
    float projectorCameraDistance;
    float distanceOffset;
    float projectorReferenceDistance;
    float reserved;
    float targetReferenceWidth;
    float targetReferenceHeight;
    Vector3<float> scale;
    int depthModel;
    // 0 quality-guided ("Old"), 1 weighted least squares ("Improved").
    int algorithm;
    bool dropUnchanged;
    // Smallest triangle angle in degrees kept by the face filter.
    float meshFilterAngle;

private:
    void releaseObjectMaps();
};

}  // namespace QVD
