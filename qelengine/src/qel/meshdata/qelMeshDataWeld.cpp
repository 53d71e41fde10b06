// qelMeshData: welding along edges, duplicate triangles, and removal or copy
// of selected vertices.
#include <numeric>
#include <unordered_set>

#include "qel/meshdata/qelMeshData.h"

namespace QVD {

namespace {

// Root of x's cluster; path compression changes links, never roots.
unsigned int findRoot(std::vector<unsigned int>& parent, unsigned int x)
{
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

}  // namespace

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
            if (d == e || !(position[d].getDistance(position[e]) < threshold))
                continue;
            const float wd = static_cast<float>(weight[d]), we = static_cast<float>(weight[e]);
            position[d] = (position[d] * wd + position[e] * we) / (wd + we);
            weight[d] += weight[e];
            parent[e] = d;
        }
    }

    std::vector<unsigned int> newIndex(n, 0), roots;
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
        if (a != b && b != c && a != c)
            kept.emplace_back(a, b, c);
    }

    fd->clearData();
    fd->triangles.swap(kept);
    vd->clearData(false);
    gatherVertices(*vd, roots);
    for (std::size_t r = 0; r < roots.size(); ++r)
        vd->vertices[r] = position[roots[r]];
    return true;
}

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
    if (fd->faceNormals.size() != fd->triangles.size())
        fd->faceNormals.clear();
    if (fd->faceTangents.size() != fd->triangles.size())
        fd->faceTangents.clear();
    fd->faceNeighbors.clear();
    fd->resetSelectionData();
    return static_cast<int>(nt - seen.size());
}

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

}  // namespace QVD
