#pragma once
// Static algorithms over the shared vertex and face arrays of a mesh:
// adjacency, selection, per-vertex records, merging and compaction, welding,
// normals, best-fit planes and winding.
//
// Every operation checks the arrays it reads before it changes anything:
// each non-empty vertex attribute must hold one entry per vertex, triangle
// indices must lie below the vertex count, per-face arrays one entry per
// triangle. Data that fails the check is refused (false, 0 or no change),
// never read past.
//
// Positions are merged when their components are equal (+0 and -0 alike);
// a position with a NaN component merges with nothing (qelPositionRankMap).
// Results never depend on hash-table layout: ranks follow the order of first
// use, and adjacency is ordered by index.
#include <cstddef>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "qel/math/Matrix4x4.h"
#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "qel/math/qelRect.h"
#include "qel/meshdata/FaceData.h"
#include "qel/meshdata/PerVertexData.h"
#include "qel/meshdata/VertexData.h"

namespace QVD {

class qelMeshData
{
public:
    using Triangle = qelFaceIndices3<unsigned int>;
    using Edge = qelFaceEdge<unsigned int>;
    using Triangles = std::vector<Triangle>;
    using Positions = std::vector<Vector3<float>>;
    using Neighbors = std::vector<VertexNeighbor>;

    // Every index of every triangle is below vertexCount.
    static bool hasValidIndices(const Triangles& triangles, std::size_t vertexCount);
    // Every non-empty attribute array holds one entry per vertex.
    static bool hasConsistentAttributes(const VertexData& vd);

    // ---- Neighbourhood

    // One record per vertex: the vertices sharing an edge and the triangles
    // using it. False (table untouched) for no vertices, no triangles, both
    // switches off, an index not below vertexCount, or more than kMaxTriangles.
    static bool accumulateVertexNeighbors(unsigned int vertexCount, const Triangles& triangles,
                                          Neighbors& neighbors, bool withVertices, bool withFaces);
    // The same with one record per position, where the vertex ids inserted are
    // the ranks of the neighbours' positions (equal to their indices when no
    // two vertices share a position).
    static bool accumulateVertexNeighbors(const Positions& positions, const Triangles& triangles,
                                          Neighbors& neighbors, bool withVertices, bool withFaces);
    // The lowest-numbered triangle other than the given one, among the faces of
    // edge.V1, that also uses edge.V2; -1 for none.
    static int getNeighborFace(unsigned int triangle, const Edge& edge, const Triangles& triangles,
                               const Neighbors& neighbors);
    // The same, skipping candidates equal to the given triangle index by index.
    static int getNeighborFace(const Triangle& triangle, const Edge& edge, const Triangles& triangles,
                               const Neighbors& neighbors);
    // Neighbour across each edge of each triangle (the getNeighborFace rule)
    // and border flags (1 at both ends of an edge without neighbour). Needs the
    // face sets of the table.
    static bool accumulateFaceNeighbors(const Triangles& triangles, const Neighbors& neighbors,
                                        std::vector<FaceNeighbor>& faceNeighbors,
                                        std::vector<unsigned char>& borderFlags);
    // The edges without neighbouring triangle, in triangle order and winding.
    static std::vector<Edge> accumulateBorderEdges(const std::shared_ptr<FaceData>& fd);
    // Sorts ascending (first index, then second) and drops repeated edges.
    static void sortAndRemoveDuplicateEdges(std::vector<Edge>& edges);
    // Mean distance to the vertices of the vertex set; NaN for a vertex
    // without neighbours, 0 for an index out of range.
    float getAverageEdgeLength(const Positions& positions, const Neighbors& neighbors,
                               unsigned int vertex) const;
    // Triangles reachable from the given one through shared corners while each
    // has its centroid within threshold of centre; adds them to visited and
    // their corners to found. Walks with an explicit stack (the name is kept
    // for callers), so its depth does not grow with the region.
    static void searchNeighbourVerticesRecursive(const Positions& positions, const Triangles& triangles,
                                                 const Neighbors& neighbors, unsigned int triangle,
                                                 const Vector3<float>& centre, float threshold,
                                                 std::set<unsigned int>& visited,
                                                 std::set<unsigned int>& found);
    // The search above around the seed triangle's centroid; radius is a distance.
    static void nearestNeighborVertices(const Positions& positions, const Triangles& triangles,
                                        const Neighbors& neighbors, unsigned int triangle, float radius,
                                        std::set<unsigned int>& found);

    // ---- Selection

    // Selects the vertices strictly inside (minimum, maximum) on each axis whose
    // selector component is exactly 1.
    static void selectVertices(const std::shared_ptr<VertexData>& vd, const float& minimum,
                               const float& maximum, const Vector3<float>& axis);
    static void invertSelectedVertices(const std::shared_ptr<VertexData>& vd);
    // Selects the triangles whose three corners lie strictly inside the range.
    static void selectFaces(const std::shared_ptr<VertexData>& vd, const std::shared_ptr<FaceData>& fd,
                            const float& minimum, const float& maximum, const Vector3<float>& axis);
    static void invertSelectedFaces(const std::shared_ptr<VertexData>& vd,
                                    const std::shared_ptr<FaceData>& fd);
    // Selects one triangle and its corners; one count each. The selection
    // arrays must be in step with the data, as after resetSelectionData.
    static void selectTriangle(VertexData& vd, FaceData& fd, std::size_t triangle);
    // Adds to the selection the vertices (faces false) or the triangles with
    // all three corners (faces true) that project into the rectangle: two
    // opposite corners (x0, y0, x1, y1) in GL window coordinates, in any order,
    // borders included. Positions project as gluProject does through the
    // matrices and the viewport; a point at or behind the eye is outside.
    // Without selectHidden only what faces the viewer is taken: a normal at
    // more than 90 degrees to the view direction (the modelview's -z); where
    // the normals are not one per vertex (or per triangle) nothing is tested.
    // Nothing when the selection arrays are not one per element; triangles
    // with an index past the vertices are passed over.
    static void doRubberBandSelection(const std::shared_ptr<VertexData>& vd,
                                      const std::shared_ptr<FaceData>& fd, const float rect[4],
                                      bool selectHidden, bool faces, const Matrix4x4<float>& modelview,
                                      const Matrix4x4<float>& projection, const qelRect<int>& viewport);

    // ---- Per-vertex records

    // Record i = vertex i.
    static void getPerVertexData(const std::shared_ptr<VertexData>& vd, std::vector<PerVertexData>& records);
    // With skip flags (one per vertex): appends the records of the vertices
    // whose flag is 0; null flags = all vertices.
    static void getPerVertexData(const std::shared_ptr<VertexData>& vd, std::vector<PerVertexData>& records,
                                 const std::vector<unsigned int>* skip);
    // Writes the record into slot index of every non-empty array.
    static void setPerVertexData(const PerVertexData& record, const std::shared_ptr<VertexData>& vd,
                                 unsigned int index);
    // Writes into target the fields whose array is non-empty in shape.
    static void setPerVertexData(const PerVertexData& record, const std::shared_ptr<VertexData>& shape,
                                 const std::shared_ptr<VertexData>& target, unsigned int index);
    // Resizes each target array whose counterpart in shape is non-empty.
    static void resizePerVertexData(const std::shared_ptr<VertexData>& shape,
                                    const std::shared_ptr<VertexData>& target, unsigned int count);
    // Replaces the vertices by the records (arrays that were empty stay empty);
    // empties the neighbour cache, the boundary loops and the selection.
    static void copyPerVertexData(const std::vector<PerVertexData>& records,
                                  const std::shared_ptr<VertexData>& vd);
    // One flag per position: 1 when no triangle corner has that position.
    static bool accumulateUnusedVertices(const Positions& positions, const Triangles& triangles,
                                         std::vector<unsigned int>& flags);
    // One record per triangle corner carrying the corner's position.
    static bool accumulateUsedVertices(const std::vector<PerVertexData>& records, const Triangles& triangles,
                                       std::vector<PerVertexData>& corners);

    // ---- Deletion and merging. Each renumbering resets both selections and
    // empties the caches that index vertices or triangles.

    // Removes the selected triangles; the remaining vertices are those used,
    // coincident ones merged, numbered in order of first use.
    static void deleteFaces(const std::shared_ptr<FaceData>& fd, const std::shared_ptr<VertexData>& vd);
    // Copies the selected triangles and their vertices into an empty pair.
    static void createNewFromSelectedFaces(const std::shared_ptr<VertexData>& vd,
                                           const std::shared_ptr<FaceData>& fd,
                                           std::shared_ptr<VertexData>& newVd,
                                           std::shared_ptr<FaceData>& newFd);
    // Merges coincident vertices; returns the number removed.
    static int deleteDuplicatedVertex(const std::shared_ptr<FaceData>& fd,
                                      const std::shared_ptr<VertexData>& vd);
    // Removes vertices no triangle uses (and merges coincident used ones).
    static int deleteUnusedVertex(const std::shared_ptr<FaceData>& fd, const std::shared_ptr<VertexData>& vd);
    static int deleteDuplicatedAndUnusedVertices(const std::shared_ptr<FaceData>& fd,
                                                 const std::shared_ptr<VertexData>& vd);
    // Merges coincident vertices, then rebuilds the neighbour cache of vd.
    static int accumulateVertexNeighbors(const std::shared_ptr<FaceData>& fd,
                                         const std::shared_ptr<VertexData>& vd, bool withVertices,
                                         bool withFaces);

    // ---- Welding and other compactions

    // Merges the two ends of every triangle edge shorter than threshold into
    // their weighted mean; drops collapsed triangles. True when rewritten.
    static bool weldNearbyVertices(const std::shared_ptr<VertexData>& vd, const std::shared_ptr<FaceData>& fd,
                                   float threshold);
    // Shares the corners of triangles that meet smoothly: the corners at one
    // position (+0 and -0 alike) of two triangles sharing an edge there become
    // one vertex when the triangles' normals differ by at most creaseDegrees;
    // across a sharper edge (a crease) each side keeps a vertex of its own, so
    // that vertex normals averaged afterwards keep the crease. A triangle's
    // normal is its face normal when fd holds a finite, non-zero one, else the
    // normal of its corners. Vertices are numbered in order of first use and
    // take the attributes of the first corner; vertices no triangle uses are
    // dropped. The time grows with the corners times the log of the largest
    // number of triangles around a position, whatever the positions are.
    // Returns the number of vertices removed (negative when there are more).
    static long long weldSmoothCorners(VertexData& vd, FaceData& fd, float creaseDegrees);
    // Removes the vertices with a coordinate that is not finite, with their
    // attributes, and the triangles using them, with their face normals and
    // tangents; the rest keep their order. Returns the number of vertices
    // removed; `triangles` gets the number of triangles removed and `first`
    // the index of the first vertex removed.
    static std::size_t deleteNonFiniteVertices(VertexData& vd, FaceData& fd, std::size_t& triangles,
                                               std::size_t& first);
    // Removes repeated triangles (index by index), keeping the first of each in
    // input order with its per-face entries; returns the number removed.
    static int deleteDuplicatedFace(const std::shared_ptr<FaceData>& fd);
    // Removes the selected vertices of a point cloud (triangles untouched).
    static void deleteVertices(const std::shared_ptr<VertexData>& vd);
    // Appends the selected vertices to newVd.
    static void createNewFromSelectedVertices(const std::shared_ptr<VertexData>& vd,
                                              std::shared_ptr<VertexData>& newVd);

    // ---- Normals, best-fit planes and winding

    // Centroid and unit normal of the least-squares plane (SVD); zero for two
    // points or fewer. Prints the normal.
    static std::pair<Vector3<float>, Vector3<float>> getFitPlane(const Positions& points);
    // Normal of the plane through a vertex and its vertex set.
    static Vector3<float> getFitPlaneNormal(const Positions& positions, const Neighbors& neighbors,
                                            std::size_t vertex);
    static bool computeVerticesNormalsUsingFitPlane(const Positions& positions, const Neighbors& neighbors,
                                                    Positions& normals);
    // One pass of thresholded averaging of neighbouring normals (a cosine).
    static bool computeVerticesNormalsUsingAngle(float threshold, const Neighbors& neighbors,
                                                 Positions& normals);
    // Two points per vertex: the position and the tip of its scaled unit normal.
    static void accumulateVerticesNormals(float scale, const Positions& positions, const Positions& normals,
                                          Positions& segments);
    // Two points per triangle: the centroid and the tip of its scaled unit normal.
    static void accumulateFacesNormals(float scale, const Positions& positions, const Triangles& triangles,
                                       const Positions& faceNormals, Positions& segments);
    // Makes the windings of every part connected through shared edges agree
    // with the lowest-numbered triangle of that part.
    static bool fixWindingOrder(Triangles& triangles);

private:
    // The most triangles whose corners, numbered 3 j + k, fit in 32 bits.
    static constexpr std::size_t kMaxTriangles = 0xFFFFFFFFu / 3;
    // Fills the neighbour records from the triangles; ids maps a vertex to the
    // id inserted into the vertex sets (null = the index itself).
    static void buildNeighborSets(std::size_t vertexCount, const Triangles& triangles,
                                  const std::vector<unsigned int>* ids, Neighbors& neighbors,
                                  bool withVertices, bool withFaces);
    // Replaces every non-empty attribute array by its entries source[0..m).
    static void gatherVertices(VertexData& vd, const std::vector<unsigned int>& source);
    // After a renumbering: the caches of vertex and face indices are stale.
    static void dropIndexCaches(VertexData& vd, FaceData& fd);
    // Keeps the entries whose flag is set, in order; an array of another size
    // than the flags is left alone.
    template <class A, class F>
    static void keepWhere(A& array, const std::vector<F>& keep)
    {
        if (array.size() != keep.size())
            return;
        std::size_t out = 0;
        for (std::size_t i = 0; i < keep.size(); ++i) {
            if (keep[i])
                array[out++] = array[i];
        }
        array.resize(out);
    }
};

}  // namespace QVD
