#pragma once
// Phase to coordinates: turns the unwrapped object and reference phases of a scan into 3D
// vertices with colours, and the vertices into triangles on the image grid; writes the
// result as ASCII PLY.
//
// Maps (see CvMat.h), all rows x cols: phases float (cycles); mask one byte per pixel, a
// pixel is used only where it is 0; marker float, a pixel is used only where it is exactly
// kUnwrappedMarker (the face functions read it as double when its type is not CV_32FC1);
// texture three floats red, green, blue (0..1) per pixel.
//
// Only the lattice pixels (row, col) = multiples of step are used, rows outer, columns
// inner, both ascending. The vertex grid (rows vectors of cols ints) maps a lattice pixel
// to the index of the vertex made from it. Result vectors are written by index and sized
// by the caller: vertices and colours to getNumberOfVertices, faces to at least
// getNumberOfFacesCCW.
//
// Every function checks its maps, grid and vectors first and writes nothing (result 0 or
// false) when they do not fit together, so a wrong size is refused, never overrun.
#include <iosfwd>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "qel/scan/CvMat.h"

namespace QVD {

class qelPhaseToCoord
{
public:
    using VertexGrid = std::vector<std::vector<int>>;

    // The calibration under which depth means something: pitch, D, L, W and H positive and
    // finite, at least two rows and two columns. Prints why otherwise.
    static bool isCalibrationUsable(float pitch, float projectorCameraDistance,
                                    float projectorReferenceDistance, float targetWidth, float targetHeight,
                                    int rows, int cols);

    // Counts the lattice pixels with mask 0 and marker 4001.0 and writes their running
    // index into the grid. 0 without a marker map.
    static int getNumberOfVertices(VertexGrid& grid, CvMat** mask, CvMat** marker, int step);

    // Both phases are unwrapped each from its own anchor, so their fringe orders may differ
    // by whole cycles wherever an object covers the anchor. This moves the object phase of
    // the used pixels (mask 0, marker 4001.0) by the whole number of cycles n that puts the
    // reference plane, where it still shows around the object, at depth 0: the n that most
    // used pixels agree on (reference - object within 0.1 cycles of n), taken only when
    // those pixels stand out as a plane: at least 1 in 20 of the used pixels, and at least
    // twice as many as lie 0.1 to 0.2 cycles from n, which a sloping surface crossing n
    // fills as much. Without such a plane (an object filling the whole view) the phases
    // keep the orders their unwrappers gave. Returns the cycles added (0 when the maps do
    // not fit).
    static int alignFringeOrder(CvMat** objectPhase, CvMat** referencePhase, CvMat** mask, CvMat** marker);

    // Depth from the phase difference R = reference - object against a reference plane of
    // W x H seen by a camera at D from the projector, both at L from the plane (model 3;
    // models 1, 2, 4, 5 are older variants). Rejected pixels get marker 0. The fifth float
    // is not read. Returns the number of vertices written (entries 0 .. count - 1); 0 when a
    // phase map is missing or the calibration is unusable.
    static int calculateDepth(std::vector<Vector3<float>>& vertices, std::vector<Color4<float>>& colours,
                              VertexGrid& grid, CvMat** objectPhase, CvMat** texture, CvMat** referencePhase,
                              CvMat** mask, CvMat** marker, float pitch, float projectorCameraDistance,
                              float distanceOffset, float projectorReferenceDistance, float,
                              float targetWidth, float targetHeight, const Vector3<float> scale, int model,
                              int step, bool dropUnchanged);

    // Depth of one phase map against a linear ramp (along the columns: ramp x col / cols;
    // else 0.5 - (row - rows / 2) / ramp), times factor. Vertices at (col dx, row dy, z).
    static int calculateDepth(std::vector<Vector3<float>>& vertices, std::vector<Color4<float>>& colours,
                              VertexGrid& grid, CvMat** phase, CvMat** texture, CvMat** mask, CvMat** marker,
                              bool alongColumns, float targetWidth, float targetHeight, float ramp,
                              float factor, int step);

    // Two triangles per lattice cell whose corners are marked, counter-clockwise in the
    // image, kept when every angle lies strictly between acos(cosineLimit) and 180 degrees
    // minus it. Returns the number written.
    static int getFacesCCW(const VertexGrid& grid, const CvMat* marker, int step, float cosineLimit,
                           const std::vector<Vector3<float>>& vertices,
                           std::vector<qelFaceIndices3<unsigned int>>& faces);
    // The same triangles, clockwise.
    static int getFacesCW(const VertexGrid& grid, const CvMat* marker, int step, float cosineLimit,
                          const std::vector<Vector3<float>>& vertices,
                          std::vector<qelFaceIndices3<unsigned int>>& faces);
    // The triangles getFacesCCW would make without the angle filter.
    static int getNumberOfFacesCCW(const CvMat* marker, int step);

    // Copies a BGR image (8-bit, three channels, the map's size) into the texture map.
    static void updateTexture(const cv::Mat image, CvMat** texture);

    // The vertex lines of the PLY file: the k-th used lattice pixel writes vertices[k] and,
    // with a texture, its colour. False, writing nothing, when the maps do not fit or the
    // vector is too short.
    static bool saveVerticesToDisk(std::ostream& out, CvMat** mask, CvMat** marker,
                                   const std::vector<Vector3<float>>& vertices, int step, CvMat** texture);
    // The face lines: every candidate triangle, without the angle filter.
    static void saveFacesToDiskCCW(std::ostream& out, const VertexGrid& grid, const CvMat* marker, int step);
    // Writes the whole ASCII PLY file. False when the input does not fit (a map of another
    // size than the marker, a step below 1, too few vertices: no file is written then), or
    // the file cannot be opened or written (what was written is removed).
    static bool saveToDiskCCW(const std::string& path, const std::vector<Vector3<float>>& vertices,
                              CvMat** mask, CvMat** marker, int step, CvMat** texture, bool withFaces);
};

}  // namespace QVD
