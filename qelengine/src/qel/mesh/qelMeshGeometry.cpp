// qelMesh: properties, normals, bounding box, transforms, smoothing and
// clean-up on the mesh's own vertex and face data.
#include <algorithm>
#include <cmath>

#include "qel/math/AABB.h"
#include "qel/mesh/qelMesh.h"
#include "qel/meshdata/qelMeshData.h"
#include "qel/processing/qelMeshAlgorithms.h"
#include "qel/processing/qelSmoothingAlgorithms.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

namespace QVD {

namespace {

// Applies f to every vertex and stores the box of the results: one pass.
// Without vertices the box becomes the empty accumulation box.
template <class F>
void mapVertices(std::vector<Vector3<float>>& vertices, AABB<float>& box, F f)
{
    // The new box starts from an empty state instead of the old box, so it can shrink as well as
    // grow. It is built in a local and stored after the loop, once f has changed the last vertex.
    AABB<float> rebuilt;
    rebuilt.setNegativeInfinity();
    for (Vector3<float>& v : vertices) {
        f(v);
        rebuilt.add(v);
    }
    box = rebuilt;
}

// One NaN or infinite component is enough to fail. normalize and translateToOriginCentroid use
// this to refuse work before a bad value reaches the vertices.
bool finite(const Vector3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3<double> toDouble(const Vector3<float>& v)
{
    return Vector3<double>(v.x, v.y, v.z);
}

Vector3<float> toFloat(const Vector3<double>& v)
{
    return Vector3<float>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

}  // namespace

// The guard to pass before p[t[k]] is read: the loops over triangles index the vertices without a
// range check of their own. A point cloud without triangles fails it too.
bool qelMesh::hasUsableTriangles() const
{
    return !m_vertexData->vertices.empty() && !m_faceData->triangles.empty() &&
           qelMeshData::hasValidIndices(m_faceData->triangles, m_vertexData->vertices.size());
}

// On unusable triangles the three outputs keep the values the caller passed in. The volume is
// signed by the winding, so reversing the triangles negates it, while the centre stays put because
// the sign cancels in the division. For an open surface the volume also depends on where the
// origin lies.
void qelMesh::computeProperties(float& area, float& volume, Vector3<float>& centre)
{
    if (!hasUsableTriangles())
        return;
    // Summed in double: a float sum stops growing once the terms fall below its
    // rounding step, which loses whole percents of area on meshes of millions of
    // triangles.
    const std::vector<Vector3<float>>& p = m_vertexData->vertices;
    double a = 0.0, sixVolumes = 0.0;
    // Volume centroid: the tetrahedra (origin, triangle) weighted by their
    // signed volume; an open or flat surface without volume falls back to the
    // area-weighted centroid of its triangles.
    Vector3<double> volumeMoment, areaMoment;
    for (const auto& t : m_faceData->triangles) {
        const Vector3<double> p0 = toDouble(p[t[0]]), p1 = toDouble(p[t[1]]), p2 = toDouble(p[t[2]]);
        const double triangleArea = 0.5 * (p2 - p0).cross(p1 - p0).length();
        // Six times the signed volume of the tetrahedron from the origin to this triangle. For the
        // corners (1,0,0), (0,1,0), (0,0,1) it is 1, a volume of 1/6. That tetrahedron's centroid
        // is cornerSum / 4, the origin being its fourth corner, hence the 4 in the final division:
        // (1,1,1) * 1 / (4 * 1) = (0.25, 0.25, 0.25).
        const double k = p0.dot(p1.cross(p2));
        const Vector3<double> cornerSum = p0 + p1 + p2;
        a += triangleArea;
        sixVolumes += k;
        volumeMoment += cornerSum * k;
        areaMoment += cornerSum * triangleArea;
    }
    area = static_cast<float>(a);
    volume = static_cast<float>(sixVolumes / 6.0);
    // The area fallback divides by 3 because a triangle's centroid is a third of its corner sum.
    // If the area is zero as well, the plain mean of the vertices is left as the centre.
    if (sixVolumes != 0.0)
        centre = toFloat(volumeMoment / (4.0 * sixVolumes));
    else if (a != 0.0)
        centre = toFloat(areaMoment / (3.0 * a));
    else
        centre = getBaryCenter();
}

void qelMesh::accumulateProperties()
{
    // Triangles that point past the vertices describe no surface: every property
    // is zero rather than a stale value or an edge count of indices nobody has.
    if (!qelMeshData::hasValidIndices(m_faceData->triangles, m_vertexData->vertices.size())) {
        m_surfaceArea = 0.0f;
        m_volume = 0.0f;
        m_centerOfMass = Vector3<float>();
        m_edgeCount = 0;
        return;
    }
    computeProperties(m_surfaceArea, m_volume, m_centerOfMass);
    // The edges come from the triangles, two neighbours both contributing their common edge, so
    // duplicates have to go before the list's size can serve as the edge count.
    std::vector<qelFaceEdge<unsigned int>> edges = qelMeshAlgorithms::getSortedEdges(m_faceData->triangles);
    qelMeshData::sortAndRemoveDuplicateEdges(edges);
    m_edgeCount = static_cast<unsigned int>(edges.size());
}

// Needs faceNormals already sized to the triangles and indices already checked; the four callers
// see to both. Without normalize the length is twice the triangle's area.
void qelMesh::writeFacesNormals(bool clockwise, bool normalize)
{
    const std::vector<Vector3<float>>& p = m_vertexData->vertices;
    std::vector<Vector3<float>>& normals = m_faceData->faceNormals;
    const auto& triangles = m_faceData->triangles;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto& t = triangles[i];
        // In double: the cross product of edges some 1e19 long overflows a float, and a model
        // that large would be drawn black.
        const auto corner = [&](unsigned int k) { return Vector3<double>(p[k].x, p[k].y, p[k].z); };
        // Swapping the first and last corner flips the result. For (0,0,0), (1,0,0), (0,1,0) the
        // counter-clockwise reading gives (-1,1,0) x (-1,0,0) = (0,0,1), and the clockwise one
        // gives (0,0,-1).
        const Vector3<double> p0 = corner(t[clockwise ? 2 : 0]), p1 = corner(t[1]),
                              p2 = corner(t[clockwise ? 0 : 2]);
        Vector3<double> n = (p2 - p1).cross(p0 - p1);
        if (normalize)
            n.normalize();
        normals[i] =
            Vector3<float>(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z));
    }
}

// Sizes the array afresh before filling it. On unusable triangles it returns first, so earlier
// normals stay as they were.
void qelMesh::computeFacesNormals(bool normalize)
{
    if (!hasUsableTriangles())
        return;
    m_faceData->faceNormals.assign(m_faceData->triangles.size(), Vector3<float>());
    writeFacesNormals(false, normalize);
}

void qelMesh::computeFacesNormalsCW(bool normalize)
{
    if (!hasUsableTriangles())
        return;
    m_faceData->faceNormals.assign(m_faceData->triangles.size(), Vector3<float>());
    writeFacesNormals(true, normalize);
}

// Overwrites the existing array in place when its size still matches the triangles; after
// triangles were added or removed it falls back to the sizing variant.
void qelMesh::recomputeFacesNormals(bool normalize)
{
    if (m_faceData->faceNormals.empty() || m_faceData->faceNormals.size() != m_faceData->triangles.size()) {
        computeFacesNormals(normalize);
        return;
    }
    if (hasUsableTriangles())
        writeFacesNormals(false, normalize);
}

void qelMesh::recomputeFacesNormalsCW(bool normalize)
{
    if (m_faceData->faceNormals.empty() || m_faceData->faceNormals.size() != m_faceData->triangles.size()) {
        computeFacesNormalsCW(normalize);
        return;
    }
    if (hasUsableTriangles())
        writeFacesNormals(true, normalize);
}

// Averages the normals of the triangles around a vertex. Unit face normals give each triangle
// equal weight; unnormalised ones weigh it by area. Needs one normal per vertex and one face
// normal per triangle, which both callers check.
void qelMesh::writeVerticesNormals(bool normalize)
{
    std::vector<Vector3<float>>& normals = m_vertexData->normals;
    std::fill(normals.begin(), normals.end(), Vector3<float>());
    std::vector<unsigned int> count(normals.size(), 0);
    const auto& triangles = m_faceData->triangles;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            ++count[triangles[i][k]];
            normals[triangles[i][k]] += m_faceData->faceNormals[i];
        }
    }
    // A vertex in no triangle keeps the zero normal and skips the division by zero. A cube corner
    // touched by three triangles with normals (1,0,0), (0,1,0), (0,0,1) averages to (1/3, 1/3,
    // 1/3), and normalising makes that about 0.577 per component.
    for (std::size_t v = 0; v < normals.size(); ++v) {
        if (count[v] == 0)
            continue;
        normals[v] *= 1.0f / static_cast<float>(count[v]);
        if (normalize)
            normals[v].normalize();
    }
}

// Face normals must be computed first: if their number does not match the triangles, this returns
// and leaves the vertex normals unchanged.
void qelMesh::computeVerticesNormals(bool normalize)
{
    if (!hasUsableTriangles() || m_faceData->faceNormals.size() != m_faceData->triangles.size())
        return;
    m_vertexData->normals.assign(m_vertexData->vertices.size(), Vector3<float>());
    writeVerticesNormals(normalize);
}

void qelMesh::recomputeVerticesNormals(bool normalize)
{
    if (m_vertexData->normals.size() != m_vertexData->vertices.size()) {
        computeVerticesNormals(normalize);
        return;
    }
    if (hasUsableTriangles() && m_faceData->faceNormals.size() == m_faceData->triangles.size())
        writeVerticesNormals(normalize);
}

// Needs one texture coordinate per vertex; otherwise existing tangents are left alone.
void qelMesh::computeFaceTangents()
{
    if (!hasUsableTriangles() || m_vertexData->texCoords.size() != m_vertexData->vertices.size())
        return;
    const std::vector<Vector3<float>>& p = m_vertexData->vertices;
    const std::vector<Vector2<float>>& uv = m_vertexData->texCoords;
    std::vector<Vector3<float>>& tangents = m_faceData->faceTangents;
    tangents.assign(m_faceData->triangles.size(), Vector3<float>());
    for (std::size_t i = 0; i < tangents.size(); ++i) {
        const auto& t = m_faceData->triangles[i];
        const Vector3<float> e1 = p[t[1]] - p[t[0]], e2 = p[t[2]] - p[t[0]];
        const float du1 = uv[t[1]].x - uv[t[0]].x, dv1 = uv[t[1]].y - uv[t[0]].y;
        const float du2 = uv[t[2]].x - uv[t[0]].x, dv2 = uv[t[2]].y - uv[t[0]].y;
        // Solves the two edge equations for the direction in which the first texture coordinate
        // grows. With coordinates (0,0), (1,0), (0,1) the tangent is e1 itself; with (0,0), (2,0),
        // (0,2) r is 1/4 and it is e1 / 2. The length thus follows the texture scale and is not
        // normalised.
        const float r = 1.0f / (dv2 * du1 - dv1 * du2);
        tangents[i] = (e1 * dv2 - e2 * dv1) * r;
    }
}

// The empty function changes no vertex, so just the box is rebuilt. A mesh without vertices keeps
// its previous box.
void qelMesh::computeBoundingBox()
{
    if (m_vertexData->vertices.empty())
        return;
    mapVertices(m_vertexData->vertices, *m_bbox, [](Vector3<float>&) {});
}

// The edge between the first and last corner stays where it was, so the third neighbour needs no
// move. Normals are not touched here; a caller has to flip or recompute them.
void qelMesh::reverseMeshFaces()
{
    for (auto& t : m_faceData->triangles)
        t.reverseEdge3();
    // The neighbour across (V1, V2) now lies across the edge that was (V2, V3).
    for (FaceNeighbor& n : m_faceData->faceNeighbors)
        std::swap(n.faces[0], n.faces[1]);
}

// The longest side of the box, ties included: sides (2, 5, 5) fail the first test and return y, 5.
// It reads the stored box, which must be current.
float qelMesh::computeNormalizedScaleFactor() const
{
    const Vector3<float> d = m_bbox->getSize();
    if (d.x >= d.y && d.x >= d.z)
        return d.x;
    if (d.x <= d.y && d.y >= d.z)
        return d.y;
    return d.z;
}

// Scales about the box centre so that the longest side becomes 2; the centre does not move to the
// origin. Sides 10, 4, 2 give f = 0.2 and become 2, 0.8, 0.4. The stored box must match the
// vertices beforehand.
bool qelMesh::normalize()
{
    if (m_vertexData->vertices.empty())
        return false;
    // One infinite or NaN position would turn the centre, and with it every
    // vertex, into NaN.
    const std::vector<Vector3<float>>& vertices = m_vertexData->vertices;
    if (!std::all_of(vertices.begin(), vertices.end(), finite) || !finite(m_bbox->getMinPoint()) ||
        !finite(m_bbox->getMaxPoint()))
        return false;
    const float s = computeNormalizedScaleFactor();
    // Divided in double and then tested as a float, since a tiny but positive side can make 2 / s
    // too large for a float.
    const float f = static_cast<float>(2.0 / double(s));
    // All vertices at one point (or a box never computed) has no scale to fit.
    if (!(s > 0.0f) || !std::isfinite(s) || !std::isfinite(f))
        return false;
    // Stored after the last check, so a refused call keeps the earlier factor for
    // revertNormalizedMesh. A second successful call stores about 2, and the original size can
    // then no longer be restored.
    m_normalizedScaleFactor = s;
    const Vector3<float> c = m_bbox->getCenter();
    mapVertices(m_vertexData->vertices, *m_bbox, [&](Vector3<float>& v) { v = (v - c) * f + c; });
    return true;
}

// Undoes the scale of normalize: a stored side of 10 gives f = 5, which turns a side of 2 back
// into 10. It works about the current box centre, so a translation in between is kept. The factor
// is not cleared, and a repeated call scales again.
void qelMesh::revertNormalizedMesh()
{
    if (m_vertexData->vertices.empty())
        return;
    const Vector3<float> c = m_bbox->getCenter();
    const float f = m_normalizedScaleFactor * 0.5f;
    mapVertices(m_vertexData->vertices, *m_bbox, [&](Vector3<float>& v) { v = (v - c) * f + c; });
}

Vector3<float> qelMesh::getVerticesSum() const
{
    Vector3<float> sum;
    for (const Vector3<float>& v : m_vertexData->vertices)
        sum += v;
    return sum;
}

// The mean of the vertices, including those no triangle uses; densely sampled regions pull it
// towards them.
Vector3<float> qelMesh::getBaryCenter() const
{
    if (m_vertexData->vertices.empty())
        return Vector3<float>();
    return getVerticesSum() * (1.0f / static_cast<float>(m_vertexData->vertices.size()));
}

void qelMesh::translateToOriginBaryCenter(const Vector3<float>& centre)
{
    if (m_vertexData->vertices.empty())
        return;
    mapVertices(m_vertexData->vertices, *m_bbox, [&](Vector3<float>& v) { v -= centre; });
}

// Maps the given range to -0.5..0.5 on each axis separately, so proportions are not kept. With
// minimum (0,0,0) and maximum (4,2,1), the vertex (4,1,0) becomes (0.5, 0, -0.5).
void qelMesh::translateToOriginCentroid(const Vector3<float>& minimum, const Vector3<float>& maximum)
{
    // A flat range would divide by zero, so such a mesh stays unchanged. A finite extent and
    // minimum together imply a finite maximum.
    const Vector3<float> extent = maximum - minimum;
    if (m_vertexData->vertices.empty() || extent.x == 0.0f || extent.y == 0.0f || extent.z == 0.0f ||
        !finite(extent) || !finite(minimum))
        return;
    mapVertices(m_vertexData->vertices, *m_bbox,
                [&](Vector3<float>& v) { v = (v - minimum) / extent - 0.5f; });
}

void qelMesh::translate(const Vector3<float>& t)
{
    if (t == 0.0f || m_vertexData->vertices.empty())
        return;
    mapVertices(m_vertexData->vertices, *m_bbox, [&](Vector3<float>& v) { v += t; });
}

void qelMesh::scale(const Vector3<float>& s)
{
    if (s == 1.0f && m_vertexData->vertices.empty())
        return;
    // Read before the vertices change, so the scaling is about the old centre. Normals are not
    // adjusted; after an uneven scale they need recomputing.
    const Vector3<float> c = m_bbox->getCenter();
    mapVertices(m_vertexData->vertices, *m_bbox, [&](Vector3<float>& v) { v = (v - c) * s + c; });
}

void qelMesh::rotateX(float degrees, bool normalsToo)
{
    rotateXYZ(degrees, Vector3<float>(1.0f, 0.0f, 0.0f), normalsToo);
}

void qelMesh::rotateY(float degrees, bool normalsToo)
{
    rotateXYZ(degrees, Vector3<float>(0.0f, 1.0f, 0.0f), normalsToo);
}

void qelMesh::rotateZ(float degrees, bool normalsToo)
{
    rotateXYZ(degrees, Vector3<float>(0.0f, 0.0f, 1.0f), normalsToo);
}

// The pivot is the centre of the current axis-aligned box, which can shift when the box is rebuilt
// after a rotation. For several rotations about one fixed point, use the overload that takes the
// centre.
void qelMesh::rotateXYZ(float degrees, const Vector3<float>& axis, bool normalsToo)
{
    rotateXYZ(degrees, axis, m_bbox->getCenter(), normalsToo);
}

void qelMesh::rotateXYZ(float degrees, const Vector3<float>& axis, const Vector3<float>& centre,
                        bool normalsToo)
{
    if (degrees == 0.0f || m_vertexData->vertices.empty())
        return;
    mapVertices(m_vertexData->vertices, *m_bbox, [&](Vector3<float>& v) {
        v -= centre;
        v.rotateAboutAxis(degrees, axis);
        v += centre;
    });
    // Normals are directions, so they turn without the shift to and from the centre. Face normals
    // and tangents are not turned here.
    if (normalsToo) {
        for (Vector3<float>& n : m_vertexData->normals)
            n.rotateAboutAxis(degrees, axis);
    }
}

// The matrix acts about the origin, not about the box centre as the angle rotations do by default.
void qelMesh::applyMatrix(const Matrix4x4<float>& m, bool withTranslation, bool normalsToo)
{
    if (m_vertexData->vertices.empty())
        return;
    // The translation is cleared in a copy, as the caller's matrix is constant and is still needed
    // for the normals.
    Matrix4x4<float> points(m);
    if (!withTranslation)
        points[12] = points[13] = points[14] = 0.0f;
    mapVertices(m_vertexData->vertices, *m_bbox, [&](Vector3<float>& v) { v.multiply4x3(points.ptr(), v); });
    if (normalsToo && !m_vertexData->normals.empty()) {
        // The inverse transpose keeps normals perpendicular to the surface under uneven scaling.
        // They are not normalised afterwards: a uniform scale of 2 halves their length.
        const Matrix4x4<float> n = m.getInverseTranspose();
        for (Vector3<float>& v : m_vertexData->normals)
            v.multiply4x3(n.ptr(), v);
    }
}

void qelMesh::rotate(const Matrix4x4<float>& m, bool normalsToo)
{
    applyMatrix(m, false, normalsToo);
}

void qelMesh::transform(const Matrix4x4<float>& m, bool normalsToo)
{
    applyMatrix(m, true, normalsToo);
}

void qelMesh::mirror(Plane plane)
{
    if (m_vertexData->vertices.empty())
        return;
    // The plane's value doubles as the index of the coordinate to negate, so the enumerators must
    // keep the order of the axes they are perpendicular to.
    const bool valid = plane >= YZ && plane <= XY;
    const int axis = static_cast<int>(plane);
    const Vector3<float> c = m_bbox->getCenter();
    // Mirrors through the box centre: with the centre at x = 3, a vertex at x = 5 goes to 2, -2
    // and then 1. For an invalid plane the vertices go to the centre's frame and back, and
    // windings and normals stay.
    mapVertices(m_vertexData->vertices, *m_bbox, [&](Vector3<float>& v) {
        v -= c;
        if (valid)
            v[axis] = -v[axis];
        v += c;
    });
    if (!valid)
        return;
    // A reflection turns the surface inside out; reversed windings and
    // mirrored normals keep the front facing out.
    reverseMeshFaces();
    // Just the mirrored component changes sign. The reversed winding cancels the flip a reflection
    // gives the cross product, so these normals agree with ones recomputed from the new triangles.
    for (auto* directions : {&m_vertexData->normals, &m_faceData->faceNormals, &m_faceData->faceTangents}) {
        for (Vector3<float>& d : *directions)
            d[axis] = -d[axis];
    }
}

// True means the mesh has vertices and triangles, even for zero iterations. The bounding box is
// not rebuilt here, so the caller has to call computeBoundingBox afterwards; the same holds for
// the other smoothing methods.
bool qelMesh::basicLaplacianSmoothing(int iterations, bool keepBorder)
{
    if (m_vertexData->vertices.empty() || m_faceData->triangles.empty())
        return false;
    for (int i = 0; i < iterations; ++i)
        qelSmoothingAlgorithms::basicLaplacianSmoothing(m_vertexData->vertices, m_faceData->triangles,
                                                        m_vertexData->vertexNeighbors,
                                                        m_vertexData->edgeFlags, keepBorder);
    return true;
}

// The algorithm receives neighbours and edge flags but no triangles, so it cannot derive the
// neighbours from them itself.
bool qelMesh::taubinSmoothing(int iterations, float lambda, float mu, bool keepBorder)
{
    if (m_vertexData->vertices.empty() || m_faceData->triangles.empty())
        return false;
    for (int i = 0; i < iterations; ++i)
        qelSmoothingAlgorithms::taubinSmoothing(m_vertexData->vertexNeighbors, m_vertexData->edgeFlags,
                                                m_vertexData->vertices, lambda, mu, keepBorder);
    return true;
}

bool qelMesh::fujiwaraSmoothing(int iterations, float factor, bool keepBorder)
{
    if (m_vertexData->vertices.empty() || m_faceData->triangles.empty())
        return false;
    for (int i = 0; i < iterations; ++i)
        qelSmoothingAlgorithms::fujiwaraSmoothing(m_faceData->triangles, m_vertexData->edgeFlags,
                                                  m_vertexData->vertices, factor, keepBorder);
    return true;
}

// The face normals are handed over along with the positions; normalIterations and vertexIterations
// are passed on to every one of the outer iterations.
bool qelMesh::alexanderBelyaevSmoothing(int iterations, int normalIterations, int vertexIterations,
                                        float angle, bool keepBorder)
{
    if (m_vertexData->vertices.empty() || m_faceData->triangles.empty())
        return false;
    for (int i = 0; i < iterations; ++i)
        qelSmoothingAlgorithms::alexanderBelyaevSmoothing(
            m_faceData->triangles, m_vertexData->vertexNeighbors, m_vertexData->edgeFlags,
            m_vertexData->vertices, m_faceData->faceNormals, normalIterations, vertexIterations, angle,
            keepBorder);
    return true;
}

void qelMesh::deleteSelectedFaces()
{
    qelMeshData::deleteFaces(m_faceData, m_vertexData);
}

void qelMesh::deleteSelectedVertices()
{
    // Applies to point clouds alone: triangles refer to vertices by index, and this call hands
    // over no face data in which the indices could be renumbered.
    if (m_faceData->triangles.empty())
        qelMeshData::deleteVertices(m_vertexData);
}

void qelMesh::removeDuplicateVertices()
{
    qelMeshData::deleteDuplicatedVertex(m_faceData, m_vertexData);
}

// Takes the face data too, because removing a vertex shifts the indices of those after it.
void qelMesh::removeUnusedVertices()
{
    qelMeshData::deleteUnusedVertex(m_faceData, m_vertexData);
}

void qelMesh::removeDuplicateFaces()
{
    // Vertex data is not passed, so vertices left without a triangle remain until
    // removeUnusedVertices is called.
    qelMeshData::deleteDuplicatedFace(m_faceData);
}

}  // namespace QVD
