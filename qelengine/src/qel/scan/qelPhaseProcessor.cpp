/*
 * Turns two sets of fringe images, one of a reference and one of an object, into a coloured
 * triangle mesh. Each set is wrapped into a phase map and then unwrapped, and the resulting maps
 * stay in members that this class owns. The mesh step combines the object's phase with the
 * reference's, so both phase computations must have succeeded first, in either order and at equal
 * image size. A new object scan discards the old mesh, while a new reference leaves the existing
 * mesh as it is until the mesh is computed again. Failures are reported by a false return.
 */
#include "qel/scan/qelPhaseProcessor.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "qel/scan/qelPhaseToCoord.h"
#include "qel/scan/qelUnwrapPhase.h"
#include "qel/scan/qelWrapPhase.h"
#include "qel/scan/unwrapPhasePCG.h"

namespace QVD {

namespace {

// From 3 to 12 images, all of the first one's non-zero size.
bool isImageSetUsable(const std::vector<cv::Mat>& images)
{
    // The count is tested first because front() below needs a non-empty vector.
    if (images.size() < 3 || images.size() > 12)
        return false;
    const cv::Size size = images.front().size();
    if (size.width <= 0 || size.height <= 0)
        return false;
    for (const cv::Mat& image : images)
        if (image.size() != size)
            return false;
    return true;
}

// Takes the pointer by reference so that the member itself becomes null. The null tests in
// computeMesh then see that the map is gone, and a later release does not get a stale pointer.
void release(CvMat**& holder)
{
    releaseCvMat(holder);
    holder = nullptr;
}

// Maps made by one computation; released unless handed over.
struct NewMaps
{
    CvMat** phase = nullptr;
    CvMat** unwrapMask = nullptr;
    CvMat** companionMask = nullptr;
    CvMat** marker = nullptr;
    CvMat** texture = nullptr;
    CvMat** quality = nullptr;
    // Runs on every way out, including an exception. A map is handed over by copying its pointer
    // to a member and then nulling the field here; without the nulling, the member would point to
    // a released map. Pass this struct by reference only, since a copy would release the same maps
    // twice.
    ~NewMaps()
    {
        for (CvMat** holder : {phase, unwrapMask, companionMask, marker, texture, quality})
            releaseCvMat(holder);
    }
};

// Unwraps maps.phase with the chosen method. The marker map is a separate argument because the
// reference run has none of its own in maps. The last three parameters matter to algorithm 1 only;
// algorithm 0 ignores them.
bool unwrap(int algorithm, NewMaps& maps, CvMat** marker, bool mark, int qualityTemplate,
            float convergenceLimit, int thresholdEnabled)
{
    switch (algorithm) {
    case 0:
        return qelUnwrapPhase::qualityGuided(maps.phase, maps.unwrapMask, maps.companionMask, marker,
                                             maps.quality, mark, 0.0f, 0.0f);
    case 1:
        return unwrapPhasePCG(maps.phase, maps.unwrapMask, maps.companionMask, marker, maps.quality, mark,
                              qualityTemplate, convergenceLimit, thresholdEnabled);
    default:
        std::fprintf(stderr, "Scan not processed: unknown unwrapping algorithm %d\n", algorithm);
        return false;
    }
}

}  // namespace

// All maps start as null, which is how computeMesh recognises that a scan has not been made yet.
qelPhaseProcessor::qelPhaseProcessor()
    : objectPhase(nullptr), objectUnwrapMask(nullptr), objectCompanionMask(nullptr), markerMap(nullptr),
      textureMap(nullptr), qualityMap(nullptr), referencePhase(nullptr), referenceUnwrapMask(nullptr),
      referenceCompanionMask(nullptr), residueThreshold(0.1f), rangeThreshold(0.02f), qualityTemplate(4),
      thresholdEnabled(0), meshDensity(3), pitch(16.0f), projectorCameraDistance(463.0f),
      distanceOffset(0.0f), projectorReferenceDistance(1000.0f), reserved(0.0f), targetReferenceWidth(480.0f),
      targetReferenceHeight(360.0f), scale(1.0f, 1.0f, 1.0f), depthModel(3), algorithm(0),
      dropUnchanged(true), meshFilterAngle(10.0f)
{}

qelPhaseProcessor::~qelPhaseProcessor()
{
    releaseObjectMaps();
    releaseReferencePhase();
}

void qelPhaseProcessor::releaseObjectMaps()
{
    release(objectPhase);
    release(objectUnwrapMask);
    release(objectCompanionMask);
    release(markerMap);
    release(textureMap);
    release(qualityMap);
}

void qelPhaseProcessor::releaseReferencePhase()
{
    release(referencePhase);
    release(referenceUnwrapMask);
    release(referenceCompanionMask);
}

// Builds the new reference completely before touching the old one, so a failed run leaves the
// previous reference in use.
bool qelPhaseProcessor::computeReferencePhase()
{
    if (!isImageSetUsable(referenceImages)) {
        std::fprintf(stderr, "Reference not computed: %zu images of differing or empty sizes\n",
                     referenceImages.size());
        return false;
    }
    const int rows = referenceImages.front().rows, cols = referenceImages.front().cols;
    try {
        NewMaps maps;
        maps.phase = createCvMatHolder(rows, cols, CV_32FC1);
        maps.unwrapMask = createCvMatHolder(rows, cols, CV_32FC1);
        maps.companionMask = createCvMatHolder(rows, cols, CV_32FC1);
        // The quality map serves the unwrapping only. It is not handed over below, so maps
        // releases it at the end of the block.
        maps.quality = createCvMatHolder(rows, cols, CV_32FC1);
        if (!qelWrapPhase::execute(residueThreshold, rangeThreshold, referenceImages, maps.phase,
                                   maps.unwrapMask, maps.companionMask, true, cv::Mat(), nullptr))
            return false;
        // Marking off: the object's marker map is neither read nor written.
        if (!unwrap(algorithm, maps, markerMap, false, 1, 0.0001f, 0))
            return false;
        // From here on nothing can fail, so the old maps can go and the new ones take their place.
        releaseReferencePhase();
        referencePhase = maps.phase;
        referenceUnwrapMask = maps.unwrapMask;
        referenceCompanionMask = maps.companionMask;
        maps.phase = maps.unwrapMask = maps.companionMask = nullptr;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Reference not computed: out of memory\n");
        return false;
    }
    return true;
}

// Unlike the reference run, this one drops the old maps and mesh first. After a failure there is
// no object scan at all, and computeMesh refuses to run rather than mixing old and new data.
bool qelPhaseProcessor::computeObjectPhase()
{
    releaseObjectMaps();
    vertices.clear();
    colours.clear();
    faces.clear();
    vertexGrid.clear();
    if (!isImageSetUsable(objectImages)) {
        std::fprintf(stderr, "Object not computed: %zu images of differing or empty sizes\n",
                     objectImages.size());
        return false;
    }
    const int rows = objectImages.front().rows, cols = objectImages.front().cols;
    try {
        NewMaps maps;
        maps.phase = createCvMatHolder(rows, cols, CV_32FC1);
        maps.unwrapMask = createCvMatHolder(rows, cols, CV_32FC1);
        maps.companionMask = createCvMatHolder(rows, cols, CV_32FC1);
        maps.marker = createCvMatHolder(rows, cols, CV_32FC1);
        maps.texture = createCvMatHolder(rows, cols, CV_32FC3);
        maps.quality = createCvMatHolder(rows, cols, CV_32FC1);
        // The last image is passed along with the texture map to fill; the reference run passes an
        // empty image and null instead.
        if (!qelWrapPhase::execute(residueThreshold, rangeThreshold, objectImages, maps.phase,
                                   maps.unwrapMask, maps.companionMask, false, objectImages.back(),
                                   maps.texture))
            return false;
        if (!unwrap(algorithm, maps, maps.marker, true, qualityTemplate, 0.0f, thresholdEnabled))
            return false;
        objectPhase = maps.phase;
        objectUnwrapMask = maps.unwrapMask;
        objectCompanionMask = maps.companionMask;
        markerMap = maps.marker;
        textureMap = maps.texture;
        qualityMap = maps.quality;
        maps.phase = maps.unwrapMask = maps.companionMask = maps.marker = maps.texture = maps.quality =
            nullptr;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Object not computed: out of memory\n");
        return false;
    }
    return true;
}

// Clears the old mesh before any check, so a false return always leaves the mesh empty.
bool qelPhaseProcessor::computeMesh()
{
    vertices.clear();
    colours.clear();
    faces.clear();
    vertexGrid.clear();
    // Only the maps used below are required. These tests must precede the size comparison, which
    // dereferences the holders.
    if (!objectPhase || !markerMap || !objectCompanionMask || !textureMap) {
        std::fprintf(stderr, "No mesh: no object scan\n");
        return false;
    }
    if (!referencePhase) {
        std::fprintf(stderr, "No mesh: no reference phase\n");
        return false;
    }
    const int rows = (*objectPhase)->rows, cols = (*objectPhase)->cols;
    if ((*referencePhase)->rows != rows || (*referencePhase)->cols != cols) {
        std::fprintf(stderr, "No mesh: the object (%d x %d) and the reference (%d x %d) differ in size\n",
                     cols, rows, (*referencePhase)->cols, (*referencePhase)->rows);
        return false;
    }
    if (!qelPhaseToCoord::isCalibrationUsable(pitch, projectorCameraDistance, projectorReferenceDistance,
                                              targetReferenceWidth, targetReferenceHeight, rows, cols))
        return false;
    try {
        vertexGrid.assign(static_cast<std::size_t>(rows),
                          std::vector<int>(static_cast<std::size_t>(cols), 0));
        // An upper bound for the vertices, used to size both arrays before they are filled. The
        // same meshDensity must go to the counting, depth and face calls, or the array sizes and
        // grid steps would no longer agree.
        const int candidates =
            qelPhaseToCoord::getNumberOfVertices(vertexGrid, objectCompanionMask, markerMap, meshDensity);
        vertices.assign(static_cast<std::size_t>(candidates), Vector3<float>());
        colours.assign(static_cast<std::size_t>(candidates), Color4<float>());
        // Must come before calculateDepth, which works from the same phase maps.
        qelPhaseToCoord::alignFringeOrder(objectPhase, referencePhase, objectCompanionMask, markerMap);
        const int made = qelPhaseToCoord::calculateDepth(
            vertices, colours, vertexGrid, objectPhase, textureMap, referencePhase, objectCompanionMask,
            markerMap, pitch, projectorCameraDistance, distanceOffset, projectorReferenceDistance, reserved,
            targetReferenceWidth, targetReferenceHeight, scale, depthModel, meshDensity, dropUnchanged);
        // Only the vertices made: rejected pixels must not leave vertices at the origin.
        vertices.resize(static_cast<std::size_t>(made));
        // Colours are matched to vertices by index, so both arrays are cut to the same length:
        // with 1000 candidates and 900 made, each keeps its first 900.
        colours.resize(static_cast<std::size_t>(made));
        faces.assign(static_cast<std::size_t>(qelPhaseToCoord::getNumberOfFacesCCW(*markerMap, meshDensity)),
                     qelFaceIndices3<unsigned int>());
        // The angle limit is passed as a cosine, after conversion from degrees to radians: the
        // default 10 gives 0.17453 rad and a cosine of about 0.985. A larger angle gives a smaller
        // cosine.
        const int triangles = qelPhaseToCoord::getFacesCCW(
            vertexGrid, *markerMap, meshDensity, std::cos(meshFilterAngle * 0.017453f), vertices, faces);
        // The face array was sized by a count made beforehand; cutting it to the number written
        // removes unused default entries.
        faces.resize(static_cast<std::size_t>(triangles));
    } catch (const std::bad_alloc&) {
        // The exception may come after some arrays were filled, so all four are emptied again to
        // leave no partial mesh.
        vertices.clear();
        colours.clear();
        faces.clear();
        vertexGrid.clear();
        std::fprintf(stderr, "No mesh: out of memory\n");
        return false;
    }
    return true;
}

}  // namespace QVD
