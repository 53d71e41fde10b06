/*
 * Edits the picked meshes of a list: material settings, vertex and face clean-up, smoothing,
 * normals, winding, welding and hole detection. Public functions hand a lambda with their own step
 * to shared helpers, which walk the list, clear the enabled flag around the work and refresh what
 * depends on the geometry. After a geometry or normal edit the last call on a mesh is meshChanged,
 * so derived data such as normals must be up to date before it. Results are added up over the list
 * as a count or a flag, and a mesh that fails its checks is skipped without stopping the walk.
 * Hole detection chains two steps, border edges from triangles and then loops from border edges.
 */
#include "qel/mesh/qelMeshFunctions.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <vector>

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshdata/qelMeshData.h"
#include "qel/processing/qelMeshAlgorithms.h"
#include "qel/processing/qelMeshFilters.h"
#include "qel/processing/qelSmoothingAlgorithms.h"
#include "qel/render/GLModes.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

namespace QVD {

namespace {

// Runs f on every picked mesh of the list in list order.
template <class F>
void forPicked(qelMeshList* list, F f)
{
    // A null list is treated as an empty one, so callers without their own test end up returning 0
    // or false.
    if (!list)
        return;
    for (std::size_t i = 0; i < list->getSize(); ++i)
        if (qelMesh* mesh = list->get(i); mesh && mesh->isPicked())
            f(mesh);
}

// Runs f with the mesh's enabled flag cleared, and restores it.
template <class F>
auto disabled(qelMesh* mesh, F f)
{
    // The old value is kept rather than setting true afterwards, so a mesh that was already
    // disabled stays disabled.
    const bool enabled = mesh->isEnabled();
    mesh->setEnabled(false);
    // f has to return a value because it is held here until the flag is restored; callers with
    // nothing to report return true.
    auto result = f();
    mesh->setEnabled(enabled);
    return result;
}

void recomputeNormals(qelMesh* mesh)
{
    mesh->recomputeFacesNormals(true);
    mesh->recomputeVerticesNormals(true);
}

// Turns an angle limit into a cosine threshold, so normals can be compared by dot product.
// Negative cosines are clamped: 60 degrees gives about 0.5, while 120 degrees gives 0 just as 90
// does.
float cosineOf(float degrees)
{
    return std::max(0.0f, std::cos(degrees * 0.017453292f));
}

// The neighbour sets the smoothing algorithms read; with the border kept
// also the face neighbours and the border flags.
void prepareNeighbours(qelMesh* mesh, bool vertexSets, bool faceSets, bool border)
{
    const auto& vd = mesh->getVertexData();
    const auto& fd = mesh->getFaceData();
    // Must come before the face neighbours, which are built from the vertexNeighbors table filled
    // here.
    qelMeshData::accumulateVertexNeighbors(fd, vd, vertexSets, faceSets);
    if (border)
        qelMeshData::accumulateFaceNeighbors(fd->triangles, vd->vertexNeighbors, fd->faceNeighbors,
                                             vd->edgeFlags);
}

// The smoothing frame: box, normals and every buffer after a success.
template <class Smooth>
bool smoothPicked(qelMeshList* list, int iterations, Smooth smooth)
{
    // With zero iterations no mesh is touched, not even its neighbour tables. Negative counts are
    // not stopped here and reach the smoother.
    if (!list || iterations == 0)
        return false;
    bool any = false;
    forPicked(list, [&](qelMesh* mesh) {
        // A smoother that reports failure leaves the box, normals and buffers as they were, and
        // the walk goes on with the next mesh.
        if (!smooth(mesh))
            return;
        mesh->computeBoundingBox();
        recomputeNormals(mesh);
        mesh->meshChanged();
        any = true;
    });
    return any;
}

// The vertex clean-up frame: count, box when asked, vertex normals, buffers.
template <class Remove>
int removeVertices(qelMeshList* list, bool box, Remove remove)
{
    int total = 0;
    forPicked(list, [&](qelMesh* mesh) {
        const int n = disabled(mesh, [&] { return remove(mesh); });
        // Nothing was removed, so the costly refresh below is skipped and the total stays
        // unchanged.
        if (n <= 0)
            return;
        // Asked for by the callers that drop unused vertices, since such a vertex may have been
        // the outermost point. Plain merging keeps a vertex at each position, so the box still
        // fits.
        if (box)
            mesh->computeBoundingBox();
        mesh->recomputeVerticesNormals(true);
        mesh->meshChanged();
        total += n;
    });
    return total;
}

// Triangles removed by deleting the selection a face filter made.
template <class Select>
int deleteSelectedFaces(qelMeshList* list, Select select)
{
    int total = 0;
    forPicked(list, [&](qelMesh* mesh) {
        const int n = disabled(mesh, [&] {
            select(mesh);
            // The filter reports through the selection flags; an empty array means no face was
            // marked and there is nothing to delete.
            if (mesh->getFaceData()->selectionFlags.empty())
                return 0;
            // Read before the deletion, because the result is the drop in face count: 1000 faces
            // before and 940 after give 60.
            const std::uint64_t before = mesh->nbFaces();
            qelMeshData::deleteFaces(mesh->getFaceData(), mesh->getVertexData());
            return static_cast<int>(before - mesh->nbFaces());
        });
        if (n > 0) {
            mesh->meshChanged();
            total += n;
        }
    });
    return total;
}

// The edges (V1, V2), (V2, V3), (V3, V1) of each triangle, in triangle
// order, whose two ends no other triangle uses together: the border edges
// as the face-neighbour table gives them, found through a table of the
// triangles around each vertex.
std::vector<qelMeshData::Edge> borderEdges(const qelMeshData::Triangles& triangles, std::size_t vertexCount)
{
    std::vector<unsigned int> start(vertexCount + 1, 0);
    // Collects the distinct corners, so a degenerate triangle such as (5, 5, 7) is listed once
    // around vertex 5 and not twice. Both passes below use it, which keeps the counts equal to the
    // number of entries written.
    auto corners = [](const qelMeshData::Triangle& t, unsigned int out[3]) {
        int n = 0;
        for (int k = 0; k < 3; ++k)
            if (std::find(out, out + n, t[k]) == out + n)
                out[n++] = t[k];
        return n;
    };
    for (const auto& t : triangles) {
        unsigned int c[3];
        // Counted one slot higher, so that the running sum turns counts into start offsets.
        // Triangles (0, 1, 2) and (0, 2, 3) give the counts 2, 1, 2, 1 and the offsets 0, 2, 3, 5,
        // 6.
        for (int k = 0, n = corners(t, c); k < n; ++k)
            ++start[c[k] + 1];
    }
    for (std::size_t v = 0; v < vertexCount; ++v)
        start[v + 1] += start[v];
    std::vector<unsigned int> around(start.back());
    // A moving write position per vertex; start itself must stay intact for the lookups below.
    std::vector<unsigned int> fill(start.begin(), start.end() - 1);
    for (unsigned int j = 0; j < triangles.size(); ++j) {
        unsigned int c[3];
        for (int k = 0, n = corners(triangles[j], c); k < n; ++k)
            around[fill[c[k]]++] = j;
    }
    std::vector<qelMeshData::Edge> edges;
    for (unsigned int j = 0; j < triangles.size(); ++j) {
        const auto& t = triangles[j];
        for (int k = 0; k < 3; ++k) {
            const unsigned int a = t[k], b = t[(k + 1) % 3];
            bool shared = false;
            for (unsigned int i = start[a]; i < start[a + 1] && !shared; ++i) {
                const auto& o = triangles[around[i]];
                // Direction plays no part, so neighbours with opposite winding still share their
                // edge. For (0, 1, 2) and (0, 2, 3), edge (2, 0) of the first is shared because
                // the second is listed around 2 and contains 0. The edges (0, 1), (1, 2), (2, 3)
                // and (3, 0) remain.
                shared = around[i] != j && (o[0] == b || o[1] == b || o[2] == b);
            }
            if (!shared)
                edges.emplace_back(a, b);
        }
    }
    return edges;
}

// The loops of a border-edge graph, walked edge by edge: each loop is closed
// when the walk comes back to a vertex of its current path, and is stored
// against the walking direction, rotated to start at its smallest index. In
// a graph where every vertex has two border edges this gives each loop once,
// in the order of its first edge in the list.
std::vector<std::vector<unsigned int>> borderLoops(const std::vector<qelMeshData::Edge>& edges,
                                                   std::size_t vertexCount)
{
    const std::size_t m = edges.size();
    std::vector<unsigned int> start(vertexCount + 1, 0);
    for (const auto& e : edges) {
        // An edge from a vertex to itself, left by a degenerate triangle, cannot be part of a
        // loop. The counting pass, the filling pass and the walk all have to skip it alike, or the
        // offsets would not match the entries.
        if (e[0] == e[1])
            continue;
        // Each edge is entered at both ends because the walk may cross it in either direction.
        ++start[e[0] + 1];
        ++start[e[1] + 1];
    }
    for (std::size_t v = 0; v < vertexCount; ++v)
        start[v + 1] += start[v];
    std::vector<unsigned int> incident(start.back());
    std::vector<unsigned int> fill(start.begin(), start.end() - 1);
    for (unsigned int i = 0; i < m; ++i) {
        const auto& e = edges[i];
        if (e[0] == e[1])
            continue;
        incident[fill[e[0]]++] = i;
        incident[fill[e[1]]++] = i;
    }
    // Per-vertex read position in incident. It only moves forward, which is enough because a used
    // edge never becomes free again, and it keeps the whole search linear in the number of edges.
    std::vector<unsigned int> next(start.begin(), start.end() - 1);
    std::vector<char> used(m, 0);
    // Index of a vertex in the current path, or -1 when it is not on it. This must hold at every
    // step, as it is how the walk notices that it has closed a loop.
    std::vector<int> position(vertexCount, -1);
    std::vector<unsigned int> path;
    std::vector<std::vector<unsigned int>> loops;
    std::set<std::vector<unsigned int>> seen;

    // Closes the loop that runs from path[from] to the end of the path. With path 4, 7, 2, 9 and a
    // return to 7, from is 1; the loop is read backwards as 9, 2, 7, stored as 2, 7, 9, and the
    // path shrinks to 4, 7.
    auto emit = [&](std::size_t from) {
        // Fewer than three vertices means two edges joining the same pair, which enclose nothing.
        // The path is still cut back below.
        if (path.size() - from >= 3) {
            std::vector<unsigned int> loop(path.rbegin(), path.rend() - std::ptrdiff_t(from));
            std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
            // The same ring walked the other way, in the same normal form: 2, 7, 9 becomes 2, 9,
            // 7. Testing both forms keeps a ring from being stored twice.
            std::vector<unsigned int> reversed(loop.rbegin(), loop.rend());
            std::rotate(reversed.begin(), std::min_element(reversed.begin(), reversed.end()), reversed.end());
            if (!seen.count(loop) && !seen.count(reversed)) {
                seen.insert(loop);
                loops.push_back(std::move(loop));
            }
        }
        // Starts after from because the closing vertex stays on the path, and the walk continues
        // from it.
        for (std::size_t k = from + 1; k < path.size(); ++k)
            position[path[k]] = -1;
        path.resize(from + 1);
    };
    // First unused border edge at v, or -1 when none is left, which ends the walk. The signed
    // return type is needed for that marker.
    auto unusedEdgeAt = [&](unsigned int v) -> long {
        while (next[v] < start[v + 1] && used[incident[next[v]]])
            ++next[v];
        return next[v] < start[v + 1] ? long(incident[next[v]]) : -1;
    };

    for (unsigned int first = 0; first < m; ++first) {
        if (used[first] || edges[first][0] == edges[first][1])
            continue;
        unsigned int current = edges[first][0];
        path.assign(1, current);
        position[current] = 0;
        // Edges (0, 1), (1, 2), (2, 3), (3, 0) build the path 0, 1, 2, 3; the last edge leads back
        // to 0 and stores 0, 3, 2, 1. Vertex 0 then has no free edge and the walk stops. An open
        // chain ends the same way without storing a loop.
        for (long e = first; e >= 0; e = unusedEdgeAt(current)) {
            used[std::size_t(e)] = 1;
            const auto& edge = edges[std::size_t(e)];
            // Edges carry no direction here, so the far end is whichever one is not the current
            // vertex.
            const unsigned int to = edge[0] == current ? edge[1] : edge[0];
            if (position[to] >= 0) {
                emit(std::size_t(position[to]));
            } else {
                position[to] = int(path.size());
                path.push_back(to);
            }
            current = to;
        }
        // Clears what the walk left behind, so that the next one starts with every position at -1
        // and cannot close a loop on an old path.
        for (unsigned int v : path)
            position[v] = -1;
        path.clear();
    }
    return loops;
}

}  // namespace

// The flag picks the front or the back colour of the material. Only r, g and b are passed on;
// transparency goes through setMeshMaterialAlpha. The material pointer is dereferenced untested,
// so a picked mesh must have one.
void qelMeshFunctions::setMeshMaterialAmbient(qelMeshList* list, const Color4<float>& c, bool front)
{
    forPicked(list, [&](qelMesh* mesh) {
        qelMaterial& m = *mesh->getMaterial();
        front ? m.setAmbientColor(c.r, c.g, c.b) : m.setBackAmbientColor(c.r, c.g, c.b);
    });
}

void qelMeshFunctions::setMeshMaterialDiffuse(qelMeshList* list, const Color4<float>& c, bool front)
{
    forPicked(list, [&](qelMesh* mesh) {
        qelMaterial& m = *mesh->getMaterial();
        front ? m.setDiffuseColor(c.r, c.g, c.b) : m.setBackDiffuseColor(c.r, c.g, c.b);
    });
}

void qelMeshFunctions::setMeshMaterialEmission(qelMeshList* list, const Color4<float>& c, bool front)
{
    forPicked(list, [&](qelMesh* mesh) {
        qelMaterial& m = *mesh->getMaterial();
        front ? m.setEmissionColor(c.r, c.g, c.b) : m.setBackEmissionColor(c.r, c.g, c.b);
    });
}

void qelMeshFunctions::setMeshMaterialSpecular(qelMeshList* list, const Color4<float>& c, bool front)
{
    forPicked(list, [&](qelMesh* mesh) {
        qelMaterial& m = *mesh->getMaterial();
        front ? m.setSpecularColor(c.r, c.g, c.b) : m.setBackSpecularColor(c.r, c.g, c.b);
    });
}

void qelMeshFunctions::setMeshMaterialShininess(qelMeshList* list, float shininess, bool front)
{
    forPicked(list, [&](qelMesh* mesh) {
        qelMaterial& m = *mesh->getMaterial();
        front ? m.setShininess(shininess) : m.setBackShininess(shininess);
    });
}

void qelMeshFunctions::setMeshMaterialAlpha(qelMeshList* list, float alpha)
{
    forPicked(list, [&](qelMesh* mesh) {
        // Alpha goes to one place only: into the vertex colours when the mesh is drawn with them,
        // otherwise into the material.
        if (mesh->getMaterial()->isPerVertexColorEnabled())
            mesh->updateVertexColorAlpha(alpha);
        else
            mesh->getMaterial()->setAlpha(alpha);
        // Blending follows the value: 0.5 turns it on, while 1.0 turns it off again.
        mesh->getGLProperty().setAlphaBlendingEnabled(alpha < 1.0f);
    });
}

int qelMeshFunctions::deleteDuplicatedVertex(qelMeshList* list)
{
    return removeVertices(list, false, [](qelMesh* mesh) {
        return qelMeshData::deleteDuplicatedVertex(mesh->getFaceData(), mesh->getVertexData());
    });
}

int qelMeshFunctions::deleteUnusedVertex(qelMeshList* list)
{
    return removeVertices(list, true, [](qelMesh* mesh) {
        return qelMeshData::deleteUnusedVertex(mesh->getFaceData(), mesh->getVertexData());
    });
}

int qelMeshFunctions::deleteDuplicatedAndUnusedVertices(qelMeshList* list)
{
    return removeVertices(list, true, [](qelMesh* mesh) {
        return qelMeshData::deleteDuplicatedAndUnusedVertices(mesh->getFaceData(), mesh->getVertexData());
    });
}

int qelMeshFunctions::deleteDuplicatedFace(qelMeshList* list)
{
    int total = 0;
    forPicked(list, [&](qelMesh* mesh) {
        // Only the face data is handed over, so the vertices and the bounding box need no refresh
        // afterwards.
        const int n = disabled(mesh, [&] { return qelMeshData::deleteDuplicatedFace(mesh->getFaceData()); });
        if (n > 0) {
            mesh->meshChanged();
            total += n;
        }
    });
    return total;
}

int qelMeshFunctions::deleteFacesBasedOnNormalAngleDeviation(qelMeshList* list, float angle,
                                                             const Vector3<float>& view)
{
    // A view vector with all three components near zero has no direction to measure an angle
    // against, so the call ends before any mesh is changed. One component of 1e-7 or more in size
    // is enough to go on.
    if (std::fabs(view.x) < 1e-7f && std::fabs(view.y) < 1e-7f && std::fabs(view.z) < 1e-7f)
        return 0;
    return deleteSelectedFaces(list, [&](qelMesh* mesh) {
        qelMeshFilters::getFacesBasedOnAngleBetweenNormalAndView(mesh->getVertexData(), mesh->getFaceData(),
                                                                 angle, view);
    });
}

int qelMeshFunctions::deleteFacesBasedOnEdgeAngleAndAdjacents(qelMeshList* list, float angle,
                                                              int minimumAdjacency)
{
    return deleteSelectedFaces(list, [&](qelMesh* mesh) {
        qelMeshFilters::getFacesBasedOnAnglesAndAdjacents(mesh->getVertexData(), mesh->getFaceData(), angle,
                                                          minimumAdjacency);
    });
}

bool qelMeshFunctions::basicLaplacianSmoothing(qelMeshList* list, int iterations, bool keepBorder)
{
    return smoothPicked(list, iterations, [&](qelMesh* mesh) {
        // The vertex sets are needed in any case; the face sets and border flags are built only
        // when the border is to be kept.
        prepareNeighbours(mesh, true, keepBorder, keepBorder);
        return disabled(mesh, [&] { return mesh->basicLaplacianSmoothing(iterations, keepBorder); });
    });
}

bool qelMeshFunctions::taubinSmoothing(qelMeshList* list, int iterations, float lambda, float mu,
                                       bool keepBorder)
{
    return smoothPicked(list, iterations, [&](qelMesh* mesh) {
        prepareNeighbours(mesh, true, keepBorder, keepBorder);
        return disabled(mesh, [&] { return mesh->taubinSmoothing(iterations, lambda, mu, keepBorder); });
    });
}

bool qelMeshFunctions::fujiwaraSmoothing(qelMeshList* list, int iterations, float factor, bool keepBorder)
{
    return smoothPicked(list, iterations, [&](qelMesh* mesh) {
        // Unlike the Laplacian and Taubin variants, no neighbour tables are prepared here unless
        // the border is kept, and then it is the face sets rather than the vertex sets.
        if (keepBorder)
            prepareNeighbours(mesh, false, true, true);
        return disabled(mesh, [&] { return mesh->fujiwaraSmoothing(iterations, factor, keepBorder); });
    });
}

bool qelMeshFunctions::alexanderBelyaevSmoothing(qelMeshList* list, int iterations, int normalIterations,
                                                 int vertexIterations, float angle, bool keepBorder)
{
    return smoothPicked(list, iterations, [&](qelMesh* mesh) {
        // The face sets are built whether or not the border is kept; keepBorder only adds the face
        // neighbours and border flags.
        prepareNeighbours(mesh, false, true, keepBorder);
        return disabled(mesh, [&] {
            return mesh->alexanderBelyaevSmoothing(iterations, normalIterations, vertexIterations, angle,
                                                   keepBorder);
        });
    });
}

bool qelMeshFunctions::computeVerticesNormalsUsingFitPlane(qelMeshList* list)
{
    bool any = false;
    forPicked(list, [&](qelMesh* mesh) {
        VertexData& vd = *mesh->getVertexData();
        // Rebuilt from the current triangles, since the plane fit reads the vertices around each
        // vertex. On failure only this mesh is skipped.
        if (!qelMeshData::accumulateVertexNeighbors(unsigned(vd.vertices.size()),
                                                    mesh->getFaceData()->triangles, vd.vertexNeighbors, true,
                                                    false))
            return;
        if (!qelMeshData::computeVerticesNormalsUsingFitPlane(vd.vertices, vd.vertexNeighbors, vd.normals))
            return;
        // Positions and triangles are unchanged, so only the normals are announced as changed.
        mesh->meshChanged(GLModes::NormalBit);
        any = true;
    });
    return any;
}

bool qelMeshFunctions::computeVerticesNormalsUsingAngle(qelMeshList* list, float angle)
{
    const float threshold = cosineOf(angle);
    bool any = false;
    forPicked(list, [&](qelMesh* mesh) {
        VertexData& vd = *mesh->getVertexData();
        if (!qelMeshData::accumulateVertexNeighbors(unsigned(vd.vertices.size()),
                                                    mesh->getFaceData()->triangles, vd.vertexNeighbors, true,
                                                    false))
            return;
        bool changed = false;
        // The passes all work on vd.normals, so each one starts from the normals the previous one
        // left and the effect spreads further over the surface.
        for (int i = 0; i < 20; ++i)
            changed =
                qelMeshData::computeVerticesNormalsUsingAngle(threshold, vd.vertexNeighbors, vd.normals);
        if (!changed)
            return;
        mesh->meshChanged(GLModes::NormalBit);
        any = true;
    });
    return any;
}

bool qelMeshFunctions::computeVerticesNormalsUsingAngleF(qelMeshList* list, int iterations, float angle)
{
    const float threshold = cosineOf(angle);
    bool any = false;
    forPicked(list, [&](qelMesh* mesh) {
        VertexData& vd = *mesh->getVertexData();
        FaceData& fd = *mesh->getFaceData();
        // The filter needs one normal per triangle; a mesh whose face normals are absent or out of
        // step with its triangles is left alone.
        if (fd.faceNormals.size() != fd.triangles.size())
            return;
        if (!qelMeshData::accumulateVertexNeighbors(unsigned(vd.vertices.size()), fd.triangles,
                                                    vd.vertexNeighbors, false, true))
            return;
        disabled(mesh, [&] {
            for (int i = 0; i < iterations; ++i)
                qelSmoothingAlgorithms::computeFaceNormalByAngleThreshold(fd.triangles, vd.vertexNeighbors,
                                                                          fd.faceNormals, threshold);
            // Carries the filtered face normals over to the vertices. recomputeNormals would not
            // do here, as its face pass would compute the face normals afresh and lose the
            // filtering.
            mesh->recomputeVerticesNormals(true);
            return true;
        });
        mesh->meshChanged(GLModes::NormalBit);
        any = true;
    });
    return any;
}

// Every picked mesh is refreshed and counts as a success, because no result is taken from the
// winding step.
bool qelMeshFunctions::fixFaceWindingUsingSignedArea(qelMeshList* list)
{
    bool any = false;
    forPicked(list, [&](qelMesh* mesh) {
        disabled(mesh, [&] {
            qelMeshAlgorithms::fixFaceWindingUsingSignedArea(mesh->getVertexData()->vertices,
                                                             mesh->getFaceData()->triangles);
            return true;
        });
        recomputeNormals(mesh);
        mesh->meshChanged();
        any = true;
    });
    return any;
}

bool qelMeshFunctions::fixFaceWindingUsingVertexAndFaceNormals(qelMeshList* list, int passes)
{
    bool any = false;
    forPicked(list, [&](qelMesh* mesh) {
        VertexData& vd = *mesh->getVertexData();
        FaceData& fd = *mesh->getFaceData();
        // The loop reads one normal per triangle and looks up vertex normals by triangle index, so
        // both sizes must match and every index must be in range.
        if (fd.faceNormals.size() != fd.triangles.size() || vd.normals.size() != vd.vertices.size() ||
            !qelMeshData::hasValidIndices(fd.triangles, vd.vertices.size()))
            return;
        disabled(mesh, [&] {
            const Vector3<float> zero(0.0f, 0.0f, 0.0f);
            for (int pass = 0; pass < passes; ++pass) {
                for (std::size_t i = 0; i < fd.triangles.size(); ++i) {
                    auto& t = fd.triangles[i];
                    const Vector3<float>& f = fd.faceNormals[i];
                    // A zero normal, as a triangle without area has, points nowhere and gives no
                    // ground for a flip.
                    if (f == zero)
                        continue;
                    bool against = false;
                    for (int k = 0; k < 3; ++k) {
                        const Vector3<float>& n = vd.normals[t[k]];
                        // One corner whose normal disagrees is enough to flip the triangle; zero
                        // vertex normals have no say.
                        against = against || (n != zero && !f.isSameDirection(n));
                    }
                    // Swapping the first and last corner reverses the order around the triangle:
                    // (4, 7, 9) becomes (9, 7, 4).
                    if (against)
                        std::swap(t[0], t[2]);
                }
                // Within a pass all triangles are judged by the normals from before it. They are
                // rebuilt here so that the next pass compares against the flipped triangles.
                recomputeNormals(mesh);
            }
            return true;
        });
        mesh->meshChanged();
        any = true;
    });
    return any;
}

bool qelMeshFunctions::fixWindingOrder(qelMeshList* list)
{
    bool any = false;
    forPicked(list, [&](qelMesh* mesh) {
        // A false result leaves normals and buffers alone; only a mesh that reports success is
        // refreshed and counted.
        if (!qelMeshData::fixWindingOrder(mesh->getFaceData()->triangles))
            return;
        disabled(mesh, [&] {
            recomputeNormals(mesh);
            return true;
        });
        mesh->meshChanged();
        any = true;
    });
    return any;
}

bool qelMeshFunctions::weldNearbyVertices(qelMeshList* list, float distance)
{
    bool any = false;
    forPicked(list, [&](qelMesh* mesh) {
        if (!qelMeshData::weldNearbyVertices(mesh->getVertexData(), mesh->getFaceData(), distance))
            return;
        // Welding changes the vertices and the triangles that use them, so both kinds of normals
        // are rebuilt before the buffers.
        disabled(mesh, [&] {
            recomputeNormals(mesh);
            return true;
        });
        mesh->meshChanged();
        any = true;
    });
    return any;
}

int qelMeshFunctions::detectHoles(qelMeshList* list, float maximumHoleSize)
{
    int holes = 0;
    forPicked(list, [&](qelMesh* mesh) {
        const auto& vd = mesh->getVertexData();
        const auto& fd = mesh->getFaceData();
        // Triangles are matched by vertex index, so two vertices at the same place would make a
        // seam look like a border. Merging them first closes such seams, which means that
        // detection itself can alter the mesh.
        const int merged = qelMeshData::deleteDuplicatedVertex(fd, vd);
        std::cout << "Removed duplicates: " << merged << std::endl;
        // Merging renumbered the vertices and triangles the GPU holds.
        if (merged > 0)
            mesh->meshChanged();
        if (vd->vertices.empty() || fd->triangles.empty() ||
            !qelMeshData::hasValidIndices(fd->triangles, vd->vertices.size()))
            return;
        const std::vector<qelMeshData::Edge> border = borderEdges(fd->triangles, vd->vertices.size());
        if (border.empty())
            return;
        const std::vector<std::vector<unsigned int>> loops = borderLoops(border, vd->vertices.size());
        if (loops.size() > vd->boundaryLoops.capacity())
            vd->boundaryLoops.reserve(loops.size());
        const float meshDiagonal = mesh->getBBox()->getDiagonalLength();
        for (const auto& loop : loops) {
            // Loops are stored as points rather than indices, so they do not depend on the vertex
            // numbering staying the same.
            std::vector<Vector3<float>> positions;
            positions.reserve(loop.size());
            for (unsigned int v : loop)
                positions.push_back(vd->vertices[v]);
            const float d = AABB<float>::minimalEnclosingAABB(positions).getDiagonalLength();
            // A loop is measured by the diagonal of its bounding box, and both limits are strict:
            // a flat 3 by 4 opening measures 5 and passes a maximum of 6 but not of 5. The
            // comparison with the mesh rules out a loop as large as the mesh itself, such as the
            // outer rim of an open sheet.
            if (meshDiagonal > d && maximumHoleSize > d) {
                vd->boundaryLoops.push_back(std::move(positions));
                ++holes;
            }
        }
    });
    return holes;
}

}  // namespace QVD
