// qelMeshData: consistency checks, neighbourhood and selection.
#include "qel/meshdata/qelMeshData.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "qel/meshdata/qelPositionRankMap.h"

namespace QVD {

namespace {

// Marks "no triangle yet" in accumulateFaceNeighbors. Triangle numbers stay below kMaxTriangles,
// 1431655765, so none can equal it. As the limit on the number of positions it also keeps every
// index within 32 bits.
constexpr unsigned int kNone = std::numeric_limits<unsigned int>::max();

// An empty array means an unused attribute and passes for any n.
template <class A>
bool inStep(const A& array, std::size_t n)
{
    return array.empty() || array.size() == n;
}

bool below(const qelMeshData::Triangle& t, std::size_t n)
{
    return t[0] < n && t[1] < n && t[2] < n;
}

bool uses(const qelMeshData::Triangle& t, unsigned int v)
{
    return t[0] == v || t[1] == v || t[2] == v;
}

// (p0 + p1 + p2) times the float nearest one third.
Vector3<float> centroid(const qelMeshData::Positions& p, const qelMeshData::Triangle& t)
{
    return (p[t[0]] + p[t[1]] + p[t[2]]) * 0.33333334f;
}

// Start offsets of the per-vertex buckets of a counting sort (n + 1 entries).
std::vector<std::size_t> bucketOffsets(const std::vector<std::size_t>& counts)
{
    // Counts {2, 0, 3} give {0, 2, 2, 5}: bucket i spans offsets[i] to offsets[i + 1], an empty
    // bucket has equal ends, and the last entry is the total.
    std::vector<std::size_t> offsets(counts.size() + 1, 0);
    for (std::size_t i = 0; i < counts.size(); ++i)
        offsets[i + 1] = offsets[i] + counts[i];
    return offsets;
}

// False when the arguments ask for no range at all (then the selection is
// not even reset).
bool rangeRequested(const float& minimum, const float& maximum, const Vector3<float>& axis)
{
    // A range of (0, 0) counts as unset. A range such as (1, 1) still passes, and the strict
    // comparisons in the callers then clear the selection and select nothing.
    return !(axis == 0.0f) && !(minimum == 0.0f && maximum == 0.0f);
}

}  // namespace

// Writes through the indices without checking them; selectFaces and invertSelectedFaces run
// hasValidIndices and both resets first. A corner shared with a triangle selected earlier is just
// written again with the same values.
void qelMeshData::selectTriangle(VertexData& vd, FaceData& fd, std::size_t triangle)
{
    const Triangle& t = fd.triangles[triangle];
    fd.selectionFlags[triangle] = 1;
    fd.selectedTriangles[triangle] = t;
    ++fd.selectionCount;
    for (int k = 0; k < 3; ++k) {
        vd.selectionFlags[t[k]] = 1;
        vd.selectedVertices[t[k]] = vd.vertices[t[k]];
    }
    ++vd.selectionCount;
}

bool qelMeshData::hasValidIndices(const Triangles& triangles, std::size_t vertexCount)
{
    return std::all_of(triangles.begin(), triangles.end(),
                       [vertexCount](const Triangle& t) { return below(t, vertexCount); });
}

bool qelMeshData::hasConsistentAttributes(const VertexData& vd)
{
    const std::size_t n = vd.vertices.size();
    return inStep(vd.normals, n) && inStep(vd.colors, n) && inStep(vd.secondaryColors, n) &&
           inStep(vd.texCoords, n) && inStep(vd.fogCoords, n) && inStep(vd.edgeFlags, n);
}

void qelMeshData::buildNeighborSets(std::size_t vertexCount, const Triangles& triangles,
                                    const std::vector<unsigned int>* ids, Neighbors& neighbors,
                                    bool withVertices, bool withFaces)
{
    // The corners of each vertex as 3 j + k (corner k of triangle j), ascending: a
    // counting sort by vertex, filled from the last corner backwards so that each
    // vertex's run comes out in triangle order and `start` at the run starts.
    std::vector<unsigned int> start(vertexCount + 1, 0);
    for (const Triangle& t : triangles) {
        for (int k = 0; k < 3; ++k)
            ++start[t[k]];
    }
    // Running sums turn the counts into run ends, with the total in start[vertexCount]. For
    // triangles (0, 1, 2) and (0, 2, 1) the counts 2, 2, 2 become the ends 2, 4, 6.
    for (std::size_t v = 1; v <= vertexCount; ++v)
        start[v] += start[v - 1];
    std::vector<unsigned int> corners(start[vertexCount]);
    // Each store first steps the run end back by one, so in that example start finishes at 0, 2, 4
    // and vertex 1 owns corners 1 and 5. The total in start[vertexCount] is not stepped back,
    // which lets start[v + 1] close the last run.
    for (std::size_t j = triangles.size(); j-- > 0;) {
        for (int k = 2; k >= 0; --k)
            corners[--start[triangles[j][k]]] = static_cast<unsigned int>(3 * j + k);
    }

    // Each set is filled in ascending order with the hint at its end, which costs
    // constant time per element. All vertex sets first, then all face sets: the
    // nodes of each kind lie together, which builds and walks faster than
    // alternating.
    neighbors.clear();
    neighbors.resize(vertexCount);
    if (withVertices) {
        std::vector<unsigned int> around;
        for (std::size_t v = 0; v < vertexCount; ++v) {
            around.clear();
            for (unsigned int q = start[v]; q < start[v + 1]; ++q) {
                const Triangle& t = triangles[corners[q] / 3];
                const unsigned int k = corners[q] % 3;
                // The other two corners are the far ends of the two edges meeting here. With ids
                // their ranks go in, so two neighbours at one position become one entry; the
                // records themselves stay one per vertex index.
                for (unsigned int other : {t[(k + 1) % 3], t[(k + 2) % 3]})
                    around.push_back(ids ? (*ids)[other] : other);
            }
            std::sort(around.begin(), around.end());
            std::set<unsigned int>& set = neighbors[v].vertices;
            // An edge shared by two triangles lists its far end twice. Sorting brought the copies
            // together, so comparing with the previous element drops them and the end hint stays
            // right.
            for (std::size_t i = 0; i < around.size(); ++i) {
                if (i == 0 || around[i] != around[i - 1])
                    set.emplace_hint(set.end(), around[i]);
            }
        }
    }
    if (withFaces) {
        for (std::size_t v = 0; v < vertexCount; ++v) {
            std::set<unsigned int>& set = neighbors[v].faces;
            for (unsigned int q = start[v]; q < start[v + 1]; ++q) {
                // A triangle naming v twice has two adjacent corners in the run, since corners
                // ascend, and is inserted once.
                if (q == start[v] || corners[q] / 3 != corners[q - 1] / 3)
                    set.emplace_hint(set.end(), corners[q] / 3);
            }
        }
    }
}

bool qelMeshData::accumulateVertexNeighbors(unsigned int vertexCount, const Triangles& triangles,
                                            Neighbors& neighbors, bool withVertices, bool withFaces)
{
    if (vertexCount == 0 || triangles.empty() || (!withVertices && !withFaces))
        return false;
    // The size limit keeps 3 j + k within 32 bits, and checking the indices before building leaves
    // the caller's table untouched on refusal.
    if (triangles.size() > kMaxTriangles || !hasValidIndices(triangles, vertexCount))
        return false;
    buildNeighborSets(vertexCount, triangles, nullptr, neighbors, withVertices, withFaces);
    return true;
}

bool qelMeshData::accumulateVertexNeighbors(const Positions& positions, const Triangles& triangles,
                                            Neighbors& neighbors, bool withVertices, bool withFaces)
{
    if (positions.empty() || triangles.empty() || (!withVertices && !withFaces))
        return false;
    if (positions.size() > kNone || triangles.size() > kMaxTriangles ||
        !hasValidIndices(triangles, positions.size()))
        return false;
    qelPositionRankMap map(positions, positions.size());
    std::vector<unsigned int> rank(positions.size());
    // Positions A, B, A, C get ranks 0, 1, 0, 2, so a neighbour at index 2 is recorded as 0.
    for (std::size_t i = 0; i < positions.size(); ++i)
        rank[i] = map.insert(static_cast<unsigned int>(i));
    buildNeighborSets(positions.size(), triangles, &rank, neighbors, withVertices, withFaces);
    return true;
}

int qelMeshData::getNeighborFace(unsigned int triangle, const Edge& edge, const Triangles& triangles,
                                 const Neighbors& neighbors)
{
    if (edge.V1() >= neighbors.size())
        return -1;
    // The set ascends, so the first match is the lowest-numbered one. A table built without face
    // sets has nothing to walk and gives -1.
    for (unsigned int f : neighbors[edge.V1()].faces) {
        if (f >= triangles.size() || f == triangle)
            continue;
        if (uses(triangles[f], edge.V2()))
            return static_cast<int>(f);
    }
    return -1;
}

int qelMeshData::getNeighborFace(const Triangle& triangle, const Edge& edge, const Triangles& triangles,
                                 const Neighbors& neighbors)
{
    if (edge.V1() >= neighbors.size())
        return -1;
    for (unsigned int f : neighbors[edge.V1()].faces) {
        // Comparing contents rather than numbers also passes over a repeated copy of the triangle,
        // which the overload above could return.
        if (f >= triangles.size() || triangles[f] == triangle)
            continue;
        if (uses(triangles[f], edge.V2()))
            return static_cast<int>(f);
    }
    return -1;
}

bool qelMeshData::accumulateFaceNeighbors(const Triangles& triangles, const Neighbors& neighbors,
                                          std::vector<FaceNeighbor>& faceNeighbors,
                                          std::vector<unsigned char>& borderFlags)
{
    if (neighbors.empty() || triangles.empty())
        return false;
    const std::size_t nv = neighbors.size(), nt = triangles.size();
    if (nt > kMaxTriangles || !hasValidIndices(triangles, nv))
        return false;
    faceNeighbors.assign(nt, FaceNeighbor());
    borderFlags.assign(nv, 0);

    // The answer for edge (a, b) of triangle j is the first triangle other than
    // j, in the face set of a, that uses b. Rather than walking that set once
    // per edge (quadratic around high-valence vertices), each vertex a records,
    // for every corner c met in its face set, the two lowest triangles using c;
    // the edges starting at a then read their answer in constant time.
    std::vector<std::size_t> counts(nv, 0);
    for (const Triangle& t : triangles) {
        for (int k = 0; k < 3; ++k)
            ++counts[t[k]];
    }
    const std::vector<std::size_t> offsets = bucketOffsets(counts);
    std::vector<unsigned int> edgesFrom(offsets[nv]);  // 3 j + k: edge k of triangle j
    {
        // Filling advances a copy, because offsets is needed unchanged below to bound each
        // vertex's edges.
        std::vector<std::size_t> cursor(offsets.begin(), offsets.end() - 1);
        for (std::size_t j = 0; j < nt; ++j) {
            for (int k = 0; k < 3; ++k)
                edgesFrom[cursor[triangles[j][k]]++] = static_cast<unsigned int>(3 * j + k);
        }
    }
    std::vector<unsigned int> first(nv, kNone), second(nv, kNone), touched;
    for (std::size_t a = 0; a < nv; ++a) {
        if (offsets[a] == offsets[a + 1])
            continue;
        touched.clear();
        for (unsigned int f : neighbors[a].faces) {
            if (f >= nt)
                continue;
            for (int k = 0; k < 3; ++k) {
                const unsigned int c = triangles[f][k];
                // The set ascends, so first and second are the two lowest triangles using c. Two
                // are enough, as at most one of them is j itself. The test against f keeps a
                // triangle that names c twice from filling both.
                if (first[c] == kNone) {
                    first[c] = f;
                    touched.push_back(c);
                } else if (first[c] != f && second[c] == kNone) {
                    second[c] = f;
                }
            }
        }
        for (std::size_t q = offsets[a]; q < offsets[a + 1]; ++q) {
            const unsigned int j = edgesFrom[q] / 3, k = edgesFrom[q] % 3;
            const unsigned int b = triangles[j][(k + 1) % 3];
            // For triangles 0 = (0, 1, 2) and 1 = (2, 1, 3), edge (1, 2) of triangle 0 finds first
            // = 0, which is itself, and takes second = 1. Edge (0, 1) finds only itself, so it
            // gets -1 and vertices 0 and 1 are flagged as border.
            const unsigned int found = first[b] != j ? first[b] : second[b];
            if (found == kNone) {
                faceNeighbors[j].faces[k] = -1;
                borderFlags[a] = 1;
                borderFlags[b] = 1;
            } else {
                faceNeighbors[j].faces[k] = static_cast<int>(found);
            }
        }
        // Only the entries written for a are put back to kNone, which spares a sweep over all nv
        // entries for each vertex.
        for (unsigned int c : touched)
            first[c] = second[c] = kNone;
    }
    return true;
}

std::vector<qelMeshData::Edge> qelMeshData::accumulateBorderEdges(const std::shared_ptr<FaceData>& fd)
{
    std::vector<Edge> edges;
    if (!fd || fd->faceNeighbors.empty() || fd->faceNeighbors.size() != fd->triangles.size())
        return edges;
    for (std::size_t j = 0; j < fd->triangles.size(); ++j) {
        const Triangle& t = fd->triangles[j];
        const FaceNeighbor& n = fd->faceNeighbors[j];
        // Slot k belongs to the edge from corner k to the next, so the last one runs from corner 2
        // back to corner 0.
        if (n.faces[0] < 0)
            edges.emplace_back(t[0], t[1]);
        if (n.faces[1] < 0)
            edges.emplace_back(t[1], t[2]);
        if (n.faces[2] < 0)
            edges.emplace_back(t[2], t[0]);
    }
    return edges;
}

void qelMeshData::sortAndRemoveDuplicateEdges(std::vector<Edge>& edges)
{
    // std::unique drops only adjacent repeats, so the sort has to come first.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
}

float qelMeshData::getAverageEdgeLength(const Positions& positions, const Neighbors& neighbors,
                                        unsigned int vertex) const
{
    if (positions.empty() || neighbors.empty() || vertex >= positions.size() || vertex >= neighbors.size())
        return 0.0f;
    const std::set<unsigned int>& around = neighbors[vertex].vertices;
    float sum = 0.0f;
    for (unsigned int v : around) {
        // One neighbour out of range gives up the whole mean. The ids are read as indices into
        // positions, which ranks from the position overload equal only when no two vertices share
        // a position.
        if (v >= positions.size())
            return 0.0f;
        sum += positions[vertex].getDistance(positions[v]);
    }
    return sum / static_cast<float>(around.size());
}

void qelMeshData::searchNeighbourVerticesRecursive(const Positions& positions, const Triangles& triangles,
                                                   const Neighbors& neighbors, unsigned int triangle,
                                                   const Vector3<float>& centre, float threshold,
                                                   std::set<unsigned int>& visited,
                                                   std::set<unsigned int>& found)
{
    // The reachable set does not depend on the walk order, so a stack does.
    std::vector<unsigned int> stack{triangle};
    while (!stack.empty()) {
        const unsigned int t = stack.back();
        stack.pop_back();
        // A triangle can be pushed several times before it is first popped; the later copies end
        // here. Numbers already in visited at the call are skipped too, so a fresh search needs an
        // empty set.
        if (t >= triangles.size() || visited.count(t))
            continue;
        const Triangle& tri = triangles[t];
        if (!below(tri, std::min(positions.size(), neighbors.size())))
            continue;
        // A triangle too far away is neither recorded nor walked through, so a nearby one
        // reachable only through it is not found.
        if (centre.getDistance(centroid(positions, tri)) > threshold)
            continue;
        visited.insert(t);
        for (int k = 0; k < 3; ++k)
            found.insert(tri[k]);
        for (int k = 2; k >= 0; --k) {
            const std::set<unsigned int>& faces = neighbors[tri[k]].faces;
            for (auto f = faces.rbegin(); f != faces.rend(); ++f) {
                if (!visited.count(*f))
                    stack.push_back(*f);
            }
        }
    }
}

void qelMeshData::nearestNeighborVertices(const Positions& positions, const Triangles& triangles,
                                          const Neighbors& neighbors, unsigned int triangle, float radius,
                                          std::set<unsigned int>& found)
{
    if (triangle >= triangles.size() || !below(triangles[triangle], positions.size()))
        return;
    std::set<unsigned int> visited;
    // The seed lies at distance 0 from the centre, so a radius of 0 still yields its three corners
    // when they are finite and have neighbour records.
    searchNeighbourVerticesRecursive(positions, triangles, neighbors, triangle,
                                     centroid(positions, triangles[triangle]), radius, visited, found);
}

void qelMeshData::selectVertices(const std::shared_ptr<VertexData>& vd, const float& minimum,
                                 const float& maximum, const Vector3<float>& axis)
{
    if (!vd || !rangeRequested(minimum, maximum, axis) || vd->vertices.empty())
        return;
    vd->resetSelectionData();
    for (std::size_t i = 0; i < vd->vertices.size(); ++i) {
        const Vector3<float>& p = vd->vertices[i];
        for (int k = 0; k < 3; ++k) {
            // Both bounds are excluded: with the range (0, 1) a coordinate of exactly 1 stays out.
            // Being inside on one chosen axis is enough, and a selector component such as 0.5 or
            // -1 does not choose its axis.
            if (axis[k] == 1.0f && minimum < p[k] && p[k] < maximum) {
                vd->selectionFlags[i] = 1;
                vd->selectedVertices[i] = p;
                ++vd->selectionCount;
            }
        }
    }
}

void qelMeshData::invertSelectedVertices(const std::shared_ptr<VertexData>& vd)
{
    if (!vd || vd->vertices.empty() || vd->selectionFlags.size() != vd->vertices.size())
        return;
    // The reset below zeroes the flags, so the old ones are copied first.
    const std::vector<std::uint32_t> previous = vd->selectionFlags;
    vd->resetSelectionData();
    for (std::size_t i = 0; i < previous.size(); ++i) {
        if (previous[i] != 0)
            continue;
        vd->selectionFlags[i] = 1;
        vd->selectedVertices[i] = vd->vertices[i];
        ++vd->selectionCount;
    }
}

void qelMeshData::selectFaces(const std::shared_ptr<VertexData>& vd, const std::shared_ptr<FaceData>& fd,
                              const float& minimum, const float& maximum, const Vector3<float>& axis)
{
    if (!vd || !fd || vd->vertices.empty() || fd->triangles.empty())
        return;
    // Tested before the resets, so a refused call keeps the current selection.
    if (!rangeRequested(minimum, maximum, axis) || !hasValidIndices(fd->triangles, vd->vertices.size()))
        return;
    vd->resetSelectionData();
    fd->resetSelectionData();
    const Positions& p = vd->vertices;
    for (std::size_t i = 0; i < fd->triangles.size(); ++i) {
        const Triangle& t = fd->triangles[i];
        for (int k = 0; k < 3; ++k) {
            if (axis[k] != 1.0f)
                continue;
            // All three corners must lie inside on the same axis k; a corner exactly on a bound
            // leaves the triangle out.
            bool inside = true;
            for (int c = 0; c < 3; ++c)
                inside = inside && minimum < p[t[c]][k] && p[t[c]][k] < maximum;
            if (inside)
                selectTriangle(*vd, *fd, i);
        }
    }
}

void qelMeshData::invertSelectedFaces(const std::shared_ptr<VertexData>& vd,
                                      const std::shared_ptr<FaceData>& fd)
{
    if (!vd || !fd || vd->vertices.empty() || vd->selectionFlags.empty() || fd->triangles.empty())
        return;
    if (fd->selectionFlags.size() != fd->triangles.size() ||
        !hasValidIndices(fd->triangles, vd->vertices.size()))
        return;
    // Vertex flags are not inverted but rebuilt from the triangles now selected. With (0, 1, 2)
    // selected and (2, 1, 3) not, the result holds triangle 1 and vertices 1, 2 and 3, so the
    // shared 1 and 2 stay selected. A vertex no triangle uses ends unselected.
    const std::vector<std::uint32_t> previous = fd->selectionFlags;
    vd->resetSelectionData();
    fd->resetSelectionData();
    for (std::size_t i = 0; i < previous.size(); ++i) {
        if (previous[i] == 0)
            selectTriangle(*vd, *fd, i);
    }
}

}  // namespace QVD
