// qelMeshData: welding along edges and of smooth corners, duplicate
// triangles, and removal or copy of selected or non-finite vertices.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "qel/meshdata/qelMeshData.h"
#include "qel/meshdata/qelPositionRankMap.h"

namespace QVD {

namespace {

// Root of x's cluster; path compression changes links, never roots.
unsigned int findRoot(std::vector<unsigned int>& parent, unsigned int x)
{
    // The first loop finds the root, the second points every link on the way straight at it, which
    // keeps later searches short.
    unsigned int root = x;
    while (parent[root] != root)
        root = parent[root];
    while (parent[x] != root) {
        const unsigned int next = parent[x];
        parent[x] = root;
        x = next;
    }
    return root;
}

// Adds the flagged entries behind whatever the target already holds. An empty source is an absent
// attribute and leaves the target alone; otherwise it needs an entry for each flag, because
// from[i] is read unchecked.
template <class A>
void appendSelected(const A& from, A& to, const std::vector<std::uint32_t>& flags)
{
    if (from.empty())
        return;
    to.reserve(to.size() + from.size());
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] != 0)
            to.push_back(from[i]);
    }
}

bool isFinite(const Vector3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The unit normal of triangle t: its face normal when that is usable, else
// that of its corners; zero for a degenerate triangle without one.
Vector3<float> unitNormal(const VertexData& vd, const FaceData& fd, std::size_t t)
{
    const auto usable = [](const Vector3<float>& n) { return isFinite(n) && n.length() > 0.0f; };
    if (t < fd.faceNormals.size() && usable(fd.faceNormals[t]))
        return fd.faceNormals[t].getNormalize();
    const auto& tri = fd.triangles[t];
    const Vector3<float>& a = vd.vertices[tri.V1()];
    const Vector3<float> n = (vd.vertices[tri.V2()] - a).cross(vd.vertices[tri.V3()] - a);
    return usable(n) ? n.getNormalize() : Vector3<float>();
}

}  // namespace

// Merges the ends of triangle edges shorter than the threshold in a single pass, so the outcome
// depends on the order of the triangles: each merge moves a mean that later edges are measured
// against. Vertices that are close but share no edge are not compared directly. The result is true
// whenever the data was usable, even if nothing was merged.
bool qelMeshData::weldNearbyVertices(const std::shared_ptr<VertexData>& vd,
                                     const std::shared_ptr<FaceData>& fd, float threshold)
{
    if (!vd || !fd)
        return false;
    const std::size_t n = vd->vertices.size();
    if (n <= 2 || fd->triangles.empty() || n > 0xFFFFFFFFu)
        return false;
    if (!hasConsistentAttributes(*vd) || !hasValidIndices(fd->triangles, n))
        return false;

    // Union-find over the triangle edges; a root holds the weighted mean of its
    // cluster, and distances are measured between the current means.
    Positions position = vd->vertices;
    std::vector<unsigned int> weight(n, 1), parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    for (const Triangle& t : fd->triangles) {
        for (int k = 0; k < 3; ++k) {
            const unsigned int d = findRoot(parent, t[k]);
            const unsigned int e = findRoot(parent, t[(k + 1) % 3]);
            // Ends already in one cluster are skipped. The negated comparison also refuses a NaN
            // distance, so such a vertex cannot spoil the mean of its neighbour.
            if (d == e || !(position[d].getDistance(position[e]) < threshold))
                continue;
            const float wd = static_cast<float>(weight[d]), we = static_cast<float>(weight[e]);
            // Weights make the mean count every original vertex equally: a cluster of 3 at x = 0
            // joined with a single vertex at x = 4 moves to (0 * 3 + 4 * 1) / 4 = 1 and gets
            // weight 4. Position and weight are kept up to date only at the root, so they must be
            // read through findRoot.
            position[d] = (position[d] * wd + position[e] * we) / (wd + we);
            weight[d] += weight[e];
            parent[e] = d;
        }
    }

    std::vector<unsigned int> newIndex(n, 0), roots;
    // Only roots receive a new number, in ascending order of their old index. Entries of other
    // vertices stay 0 and mean nothing, which is why the triangles below look up newIndex through
    // findRoot.
    for (unsigned int i = 0; i < n; ++i) {
        if (parent[i] != i)
            continue;
        newIndex[i] = static_cast<unsigned int>(roots.size());
        roots.push_back(i);
    }
    Triangles kept;
    kept.reserve(fd->triangles.size());
    for (const Triangle& t : fd->triangles) {
        const unsigned int a = newIndex[findRoot(parent, t[0])];
        const unsigned int b = newIndex[findRoot(parent, t[1])];
        const unsigned int c = newIndex[findRoot(parent, t[2])];
        // A triangle with two corners in the same cluster has collapsed to a line or a point and
        // is dropped.
        if (a != b && b != c && a != c)
            kept.emplace_back(a, b, c);
    }

    fd->clearData();
    fd->triangles.swap(kept);
    vd->clearData(false);
    gatherVertices(*vd, roots);
    // roots[r] is the old index of new vertex r, so the cluster mean replaces the root's own
    // coordinates while the numbering agrees with the triangles.
    for (std::size_t r = 0; r < roots.size(); ++r)
        vd->vertices[r] = position[roots[r]];
    return true;
}

// What counts as a repeat is decided by Triangle itself, which serves as both key and hash
// function of the set. Returns the number of triangles removed, and touches nothing when all are
// distinct.
int qelMeshData::deleteDuplicatedFace(const std::shared_ptr<FaceData>& fd)
{
    if (!fd || fd->triangles.empty())
        return 0;
    const std::size_t nt = fd->triangles.size();
    std::unordered_set<Triangle, Triangle> seen;
    seen.reserve(nt);
    std::vector<char> keep(nt);
    for (std::size_t j = 0; j < nt; ++j)
        keep[j] = seen.insert(fd->triangles[j]).second;
    if (seen.size() == nt)
        return 0;
    // The first of each repeated triangle stays, in input order, with its
    // per-face entries.
    keepWhere(fd->triangles, keep);
    keepWhere(fd->faceNormals, keep);
    keepWhere(fd->faceTangents, keep);
    // A per-face array that does not match the remaining triangles one to one cannot be assigned
    // to them and is emptied.
    if (fd->faceNormals.size() != fd->triangles.size())
        fd->faceNormals.clear();
    if (fd->faceTangents.size() != fd->triangles.size())
        fd->faceTangents.clear();
    fd->faceNeighbors.clear();
    fd->resetSelectionData();
    return static_cast<int>(nt - seen.size());
}

// Removes the vertices whose flag is set, together with their attributes. Only vertex data is
// passed in, so triangle indices held elsewhere are not renumbered here.
void qelMeshData::deleteVertices(const std::shared_ptr<VertexData>& vd)
{
    if (!vd || vd->vertices.empty() || vd->selectionFlags.empty() || vd->selectedVertices.empty())
        return;
    if (vd->selectionFlags.size() != vd->vertices.size() || !hasConsistentAttributes(*vd))
        return;
    std::vector<char> keep(vd->vertices.size());
    for (std::size_t i = 0; i < keep.size(); ++i)
        keep[i] = vd->selectionFlags[i] == 0;
    keepWhere(vd->vertices, keep);
    keepWhere(vd->normals, keep);
    keepWhere(vd->colors, keep);
    keepWhere(vd->secondaryColors, keep);
    keepWhere(vd->texCoords, keep);
    keepWhere(vd->fogCoords, keep);
    keepWhere(vd->edgeFlags, keep);
    vd->vertexNeighbors.clear();
    vd->resetSelectionData();
}

// Appends to newVd, which the caller must have created; existing contents stay. Passing the same
// object twice is refused, since it would append a mesh's vertices to itself.
void qelMeshData::createNewFromSelectedVertices(const std::shared_ptr<VertexData>& vd,
                                                std::shared_ptr<VertexData>& newVd)
{
    if (!vd || !newVd || newVd == vd || vd->vertices.empty() || vd->selectionFlags.empty())
        return;
    if (vd->selectionFlags.size() != vd->vertices.size() || !hasConsistentAttributes(*vd))
        return;
    const std::vector<std::uint32_t>& flags = vd->selectionFlags;
    appendSelected(vd->vertices, newVd->vertices, flags);
    appendSelected(vd->normals, newVd->normals, flags);
    appendSelected(vd->colors, newVd->colors, flags);
    appendSelected(vd->secondaryColors, newVd->secondaryColors, flags);
    appendSelected(vd->texCoords, newVd->texCoords, flags);
    appendSelected(vd->fogCoords, newVd->fogCoords, flags);
    appendSelected(vd->edgeFlags, newVd->edgeFlags, flags);
}

// Regroups triangle corners so that smooth edges share vertices and creases get separate ones. The
// result is the old vertex count less the new one and may be negative: a cube of 8 vertices and 12
// triangles at 30 degrees ends with 4 vertices per side, 24 in all, and returns -16. Vertices used
// by no triangle disappear too.
long long qelMeshData::weldSmoothCorners(VertexData& vd, FaceData& fd, float creaseDegrees)
{
    const std::size_t triangleCount = fd.triangles.size();
    const std::size_t vertexCount = vd.vertices.size();
    if (triangleCount == 0 || triangleCount > kMaxTriangles || !hasConsistentAttributes(vd) ||
        !hasValidIndices(fd.triangles, vertexCount))
        return 0;
    // Corner c is corner c % 3 of triangle c / 3, so corner 7 is corner 1 of triangle 2. The
    // triangle limit has to keep these numbers within an unsigned int and below 0xFFFFFFFF, which
    // marks an unused entry further down.
    const auto corners = static_cast<unsigned int>(3 * triangleCount);
    const auto vertexOf = [&fd](unsigned int c) { return fd.triangles[c / 3][c % 3]; };

    // Positions ranked, so that equal ones share a number.
    qelPositionRankMap ranks(vd.vertices, vertexCount);
    std::vector<unsigned int> position(corners);
    // Vertices with different indices but equal coordinates get the same number, so surfaces split
    // along a seam can be joined again.
    for (unsigned int c = 0; c < corners; ++c)
        position[c] = ranks.insert(vertexOf(c));

    // Every edge by the lower of its two position numbers (a counting sort),
    // as (higher position, the corner at the lower one, the corner at the higher one).
    struct Edge
    {
        unsigned int high, atLow, atHigh;
    };
    std::vector<unsigned int> start(ranks.size() + 1, 0);
    const auto ends = [&](unsigned int c, unsigned int& low, unsigned int& high) {
        // The following corner wraps within its own triangle: c = 5 gives 3 + (2 + 1) % 3 = 3.
        const unsigned int next = c / 3 * 3 + (c % 3 + 1) % 3;
        low = c;
        high = next;
        if (position[low] > position[high])
            std::swap(low, high);
        // An edge whose ends share a position has no length and takes no part.
        return position[low] != position[high];
    };
    for (unsigned int c = 0; c < corners; ++c) {
        unsigned int low, high;
        // Counting one place further on makes the running sum yield the start of each group:
        // counts of 2, 0 and 3 become 0, 2, 2, 5, and group p runs from start[p] to start[p + 1].
        if (ends(c, low, high))
            ++start[position[low] + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<Edge> edges(start.back());
    // The second pass advances these copies as it places edges; start itself must stay intact for
    // the loop over the groups.
    std::vector<unsigned int> fill(start.begin(), start.end() - 1);
    for (unsigned int c = 0; c < corners; ++c) {
        unsigned int low, high;
        if (ends(c, low, high))
            edges[fill[position[low]]++] = Edge{position[high], low, high};
    }

    // Triangles that share an edge and lie within the crease angle of each
    // other join their corners at both ends of it.
    std::vector<Vector3<float>> normals(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t)
        normals[t] = unitNormal(vd, fd, t);
    // The small allowance keeps coplanar triangles joined at a crease angle of 0, where rounding
    // can bring the dot product of equal normals just under 1.
    const float smooth = std::cos(creaseDegrees * 0.017453292f) - 1e-6f;
    std::vector<unsigned int> parent(corners);
    std::iota(parent.begin(), parent.end(), 0u);
    const auto join = [&parent](unsigned int a, unsigned int b) {
        parent[findRoot(parent, a)] = findRoot(parent, b);
    };
    for (std::size_t p = 0; p + 1 < start.size(); ++p) {
        const auto first = edges.begin() + start[p], last = edges.begin() + start[p + 1];
        // All edges of a group share the lower position, so sorting by the higher one puts the
        // triangles along the same edge next to each other.
        std::sort(first, last, [](const Edge& a, const Edge& b) { return a.high < b.high; });
        // Only neighbours in the sorted run are compared. With three triangles on an edge, the
        // first and third join here only by way of the second. The test for e != last comes first
        // because an empty group has no e + 1.
        for (auto e = first; e != last && e + 1 != last; ++e) {
            const Edge& a = *e;
            const Edge& b = *(e + 1);
            const Vector3<float>& na = normals[a.atLow / 3];
            if (a.high != b.high || na.dot(normals[b.atLow / 3]) < smooth || na.length() == 0.0f)
                continue;
            // Corners are matched by position, not by winding, so each group only ever holds
            // corners at one place.
            join(a.atLow, b.atLow);
            join(a.atHigh, b.atHigh);
        }
    }

    // One vertex per group of joined corners, in order of first use.
    std::vector<unsigned int> index(corners, 0xFFFFFFFFu);
    std::vector<unsigned int> source;
    source.reserve(vertexCount);
    for (unsigned int c = 0; c < corners; ++c) {
        unsigned int& root = index[findRoot(parent, c)];
        if (root == 0xFFFFFFFFu) {
            root = static_cast<unsigned int>(source.size());
            // The first corner of a group supplies the vertex that stands for all of it. vertexOf
            // still reads the old index here, as corner c is overwritten only after this step.
            source.push_back(vertexOf(c));
        }
        fd.triangles[c / 3][c % 3] = root;
    }
    gatherVertices(vd, source);
    dropIndexCaches(vd, fd);
    return static_cast<long long>(vertexCount) - static_cast<long long>(source.size());
}

// Returns the number of vertices removed. triangles receives the number of triangles lost with
// them and first the old index of the first non-finite vertex.
std::size_t qelMeshData::deleteNonFiniteVertices(VertexData& vd, FaceData& fd, std::size_t& triangles,
                                                 std::size_t& first)
{
    triangles = 0;
    first = 0;
    const std::size_t n = vd.vertices.size();
    std::vector<unsigned int> index(n, 0xFFFFFFFFu);
    std::vector<char> keep(n, 0);
    unsigned int kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        keep[i] = isFinite(vd.vertices[i]);
        // kept equals i only until the first vertex is rejected, so first is set once: with
        // finite, NaN, finite, NaN it becomes 1, and at i = 3 kept is only 2.
        if (keep[i])
            index[i] = kept++;
        else if (kept == i)  // every vertex before it was kept
            first = i;
    }
    if (kept == n || !hasConsistentAttributes(vd))
        return 0;
    std::vector<char> keepTriangle(fd.triangles.size(), 0);
    for (std::size_t t = 0; t < fd.triangles.size(); ++t) {
        auto& tri = fd.triangles[t];
        const bool inside = tri.V1() < n && tri.V2() < n && tri.V3() < n;
        // A triangle survives only if all its corners do; one with an index out of range is
        // dropped and counted as well. The range test must precede the reads of keep.
        keepTriangle[t] = inside && keep[tri.V1()] && keep[tri.V2()] && keep[tri.V3()];
        // Survivors are renumbered before the arrays are compacted. This relies on keepWhere
        // preserving order, as index was handed out in ascending order.
        if (keepTriangle[t])
            tri = qelFaceIndices3<unsigned int>(index[tri.V1()], index[tri.V2()], index[tri.V3()]);
    }
    triangles = static_cast<std::size_t>(std::count(keepTriangle.begin(), keepTriangle.end(), 0));
    keepWhere(fd.triangles, keepTriangle);
    keepWhere(fd.faceNormals, keepTriangle);
    keepWhere(fd.faceTangents, keepTriangle);
    keepWhere(vd.vertices, keep);
    keepWhere(vd.normals, keep);
    keepWhere(vd.colors, keep);
    keepWhere(vd.secondaryColors, keep);
    keepWhere(vd.texCoords, keep);
    keepWhere(vd.fogCoords, keep);
    keepWhere(vd.edgeFlags, keep);
    dropIndexCaches(vd, fd);
    return n - kept;
}

}  // namespace QVD
