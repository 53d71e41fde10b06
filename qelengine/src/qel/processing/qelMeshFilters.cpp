/*
 * Marks triangles for selection by shape or orientation, recording the result in the vertex and
 * face data passed in. Each filter checks its input first, then resets the previous selection,
 * then tests the triangles one by one. Input that fails the check therefore leaves the existing
 * selection alone. Angles are given in degrees and compared as cosines, where a larger cosine
 * means a smaller angle.
 */
#include "qel/processing/qelMeshFilters.h"

#include <algorithm>
#include <cmath>

#include "qel/meshdata/qelMeshData.h"

namespace QVD {

namespace {

bool filterable(const std::shared_ptr<VertexData>& vd, const std::shared_ptr<FaceData>& fd)
{
    // The null tests must come first, as the later terms dereference both pointers. Valid indices
    // matter because the loops below index without checking.
    return vd && fd && !vd->vertices.empty() && !fd->triangles.empty() &&
           qelMeshData::hasValidIndices(fd->triangles, vd->vertices.size());
}

float cosineOfDegrees(float angle)
{
    return static_cast<float>(std::cos(angle * 0.0174532925199));
}

}  // namespace

void qelMeshFilters::getFacesBasedOnAngleBetweenNormalAndView(const std::shared_ptr<VertexData>& vd,
                                                              const std::shared_ptr<FaceData>& fd,
                                                              float angle, const Vector3<float>& view)
{
    if (!filterable(vd, fd) || fd->faceNormals.size() != fd->triangles.size())
        return;
    const float c = cosineOfDegrees(angle);
    vd->resetSelectionData();
    fd->resetSelectionData();
    for (std::size_t j = 0; j < fd->triangles.size(); ++j) {
        // The absolute value makes front and back facing alike, and the dot product is a cosine
        // only if both vectors have unit length. At 60 degrees, faces whose normal is 60 degrees
        // or more off the view axis pass. The lower clamp means that 90 degrees selects nothing.
        const float b = std::clamp(std::abs(fd->faceNormals[j].dot(view)), 0.0001f, 1.0f);
        if (c >= b)
            qelMeshData::selectTriangle(*vd, *fd, j);
    }
}

std::vector<int> qelMeshFilters::getNumberOfAdjacentVertices(const std::shared_ptr<VertexData>& vd,
                                                             const std::shared_ptr<FaceData>& fd)
{
    std::vector<int> counts;
    if (!filterable(vd, fd))
        return counts;
    counts.assign(vd->vertices.size(), 0);
    for (const auto& t : fd->triangles) {
        // Counts triangle corners at each vertex, not distinct neighbours: the centre of a closed
        // fan of six triangles gets 6, an unused vertex 0.
        for (int k = 0; k < 3; ++k)
            ++counts[t[k]];
    }
    return counts;
}

void qelMeshFilters::getFacesBasedOnAnglesAndAdjacents(const std::shared_ptr<VertexData>& vd,
                                                       const std::shared_ptr<FaceData>& fd, float angle,
                                                       int minimumAdjacency)
{
    if (!filterable(vd, fd))
        return;
    const std::vector<int> counts = getNumberOfAdjacentVertices(vd, fd);
    const float b = cosineOfDegrees(angle);
    vd->resetSelectionData();
    fd->resetSelectionData();
    const std::vector<Vector3<float>>& p = vd->vertices;
    for (std::size_t j = 0; j < fd->triangles.size(); ++j) {
        const auto& t = fd->triangles[j];
        // Each corner counts its own triangle, so the sum is at least 3; an isolated triangle is
        // selected from a minimum of 4 upwards.
        bool selected = counts[t[0]] + counts[t[1]] + counts[t[2]] < minimumAdjacency;
        // Angles whose cosine is not positive, such as 120 degrees, switch the corner test off.
        if (!selected && b > 0.0f) {
            // |cos| of the three corner angles.
            const Vector3<float> e1 = (p[t[0]] - p[t[1]]).getNormalize();
            const Vector3<float> e2 = (p[t[1]] - p[t[2]]).getNormalize();
            const Vector3<float> e3 = (p[t[2]] - p[t[0]]).getNormalize();
            const float k = std::clamp(std::abs(e3.dot(e2)), 0.0001f, 1.0f);
            const float l = std::clamp(std::abs(e3.dot(e1)), 0.0001f, 1.0f);
            const float m = std::clamp(std::abs(e2.dot(e1)), 0.0001f, 1.0f);
            // Selects slivers: a corner at most the given angle, or at least 180 degrees minus it,
            // passes. At 10 degrees the limit is 0.985, and a 5 degree corner has 0.996.
            selected = b <= k || b <= l || b <= m;
        }
        if (selected)
            qelMeshData::selectTriangle(*vd, *fd, j);
    }
}

}  // namespace QVD
