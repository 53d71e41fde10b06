/*
 * Builds and resets the triangle side of a mesh. Both addFace overloads turn three positions into
 * indices through cornerIndex, which finds or appends the vertices in the caller's VertexData, and
 * then store one index triple here. The face selection is three pieces of state, flags, triangle
 * copies and a count, which clearData and resetSelectionData change together.
 */
#include "qel/meshdata/FaceData.h"

#include <cmath>

namespace QVD {

namespace {

// Index of the newest vertex within 1e-10 of p per component, or a new vertex
// (with its colour when the colour array is in use).
unsigned int cornerIndex(VertexData* vd, const Vector3<float>& p, const Color4<float>* colour, bool addAlways)
{
    std::vector<Vector3<float>>& v = vd->vertices;
    if (!addAlways) {
        for (std::size_t i = v.size(); i-- > 0;) {
            // A NaN component fails its comparison, so such a corner gets a new vertex. Floats
            // just below 1 lie about 6e-8 apart, so there the tolerance accepts only equal values.
            if (std::fabs(double(v[i].x) - double(p.x)) < 1e-10 &&
                std::fabs(double(v[i].y) - double(p.y)) < 1e-10 &&
                std::fabs(double(v[i].z) - double(p.z)) < 1e-10)
                return static_cast<unsigned int>(i);
        }
    }
    if (colour && !vd->colors.empty())
        vd->colors.push_back(*colour);
    v.push_back(p);
    return static_cast<unsigned int>(v.size() - 1);
}

}  // namespace

void FaceData::clearData()
{
    triangles.clear();
    faceNormals.clear();
    faceTangents.clear();
    faceNeighbors.clear();
    selectionFlags.clear();
    selectedTriangles.clear();
    selectionCount = 0;
}

const std::shared_ptr<FaceData> FaceData::getClone() const
{
    return std::make_shared<FaceData>(*this);
}

void FaceData::resetSelectionData()
{
    selectionCount = 0;
    selectionFlags.assign(triangles.size(), 0u);
    selectedTriangles.assign(triangles.size(), qelFaceIndices3<unsigned int>(0u, 0u, 0u));
}

void FaceData::addFace(VertexData* vd, const Vector3<float>& a, const Vector3<float>& b,
                       const Vector3<float>& c, bool addAlways)
{
    // Separate statements fix the order: b can reuse the vertex just added for a, and new vertices
    // are numbered in the order a, b, c.
    const unsigned int ia = cornerIndex(vd, a, nullptr, addAlways);
    const unsigned int ib = cornerIndex(vd, b, nullptr, addAlways);
    const unsigned int ic = cornerIndex(vd, c, nullptr, addAlways);
    triangles.emplace_back(ia, ib, ic);
}

void FaceData::addFace(VertexData* vd, const Vector3<float>& a, const Vector3<float>& b,
                       const Vector3<float>& c, const Color4<float>& ca, const Color4<float>& cb,
                       const Color4<float>& cc, bool addAlways)
{
    const unsigned int ia = cornerIndex(vd, a, &ca, addAlways);
    const unsigned int ib = cornerIndex(vd, b, &cb, addAlways);
    const unsigned int ic = cornerIndex(vd, c, &cc, addAlways);
    triangles.emplace_back(ia, ib, ic);
}

}  // namespace QVD
