#pragma once
// One pass of a mesh-smoothing method over plain arrays. Every pass gathers
// its sums from the values at the start of the pass and then applies them,
// so the result does not depend on the order of the vertices.
//
// A vertex is kept in place when keepBorder is true, the border flags are
// not empty and its flag is non-zero. Inputs whose sizes disagree (neighbour
// records not one per vertex, border flags neither empty nor one per
// vertex, face normals not one per triangle, an index out of range) are
// refused: the pass changes nothing.
#include <vector>

#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "qel/meshdata/VertexData.h"

namespace QVD {

class qelSmoothingAlgorithms
{
public:
    using Positions = std::vector<Vector3<float>>;
    using Triangles = std::vector<qelFaceIndices3<unsigned int>>;
    using Neighbors = std::vector<VertexNeighbor>;
    using BorderFlags = std::vector<unsigned char>;

    // Each vertex moves to the mean of its vertex set.
    static void basicLaplacianSmoothing(Positions& vertices, const Triangles& triangles,
                                        const Neighbors& neighbors, const BorderFlags& borderFlags,
                                        bool keepBorder);
    // A shrinking step by lambda towards the neighbour mean, then an inflating
    // step by mu from the positions it left.
    static void taubinSmoothing(const Neighbors& neighbors, const BorderFlags& borderFlags,
                                Positions& vertices, float lambda, float mu, bool keepBorder);
    // Edge-length-weighted umbrella step scaled by factor.
    static void fujiwaraSmoothing(const Triangles& triangles, const BorderFlags& borderFlags,
                                  Positions& vertices, float factor, bool keepBorder);
    // Weighted mean of the normals of the faces around each face's corners,
    // over those within the cosine threshold.
    static void computeFaceNormalByAngleThreshold(const Triangles& triangles, const Neighbors& neighbors,
                                                  Positions& faceNormals, float threshold);
    // Each vertex moves to the mean of its projections on the planes of its
    // faces (face centroid, face normal).
    static void deformMeshUsingModifiedNormals(const Triangles& triangles, const Neighbors& neighbors,
                                               const Positions& faceNormals, const BorderFlags& borderFlags,
                                               Positions& vertices, bool keepBorder);
    // Filters the face normals normalIterations times by the angle (degrees),
    // then deforms the mesh vertexIterations times with them.
    static void alexanderBelyaevSmoothing(const Triangles& triangles, const Neighbors& neighbors,
                                          const BorderFlags& borderFlags, Positions& vertices,
                                          Positions& faceNormals, int normalIterations, int vertexIterations,
                                          float angle, bool keepBorder);
};

}  // namespace QVD
