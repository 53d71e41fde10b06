#pragma once
// Filters that select triangles for a later operation (typically
// qelMeshData::deleteFaces), writing the selection as the interactive
// selection does. Each clears the previous selection before selecting;
// null data, an empty mesh, face normals not one per triangle or an index
// out of range leave the selection as it was.
#include <memory>
#include <vector>

#include "qel/math/Vector3.h"
#include "qel/meshdata/FaceData.h"
#include "qel/meshdata/VertexData.h"

namespace QVD {

class qelMeshFilters
{
public:
    // Triangles whose normal makes at least the angle (degrees) with the view
    // line, in either direction.
    static void getFacesBasedOnAngleBetweenNormalAndView(const std::shared_ptr<VertexData>& vd,
                                                         const std::shared_ptr<FaceData>& fd, float angle,
                                                         const Vector3<float>& view);
    // Per vertex, the number of triangle corners naming it.
    static std::vector<int> getNumberOfAdjacentVertices(const std::shared_ptr<VertexData>& vd,
                                                        const std::shared_ptr<FaceData>& fd);
    // Triangles whose corners together count fewer than minimumAdjacency
    // adjacent triangles, or (for 0 < angle < 90) with a corner angle of at most
    // the angle or at least 180 minus it.
    static void getFacesBasedOnAnglesAndAdjacents(const std::shared_ptr<VertexData>& vd,
                                                  const std::shared_ptr<FaceData>& fd, float angle,
                                                  int minimumAdjacency);
};

}  // namespace QVD
