// qelMeshData: per-vertex records, deletion of triangles and merging of
// coincident or unused vertices.
//
// The renumbering operations never build records: a new vertex r takes the
// attributes of one old vertex source[r], and every array is gathered once.
#include <limits>
#include <utility>

#include "qel/meshdata/qelMeshData.h"
#include "qel/meshdata/qelPositionRankMap.h"

namespace QVD {

namespace {

// Vertex numbers are unsigned int, so a mesh with at most this many vertices has a largest index
// one below the type's maximum, and casts from size_t loop counters lose nothing.
constexpr std::size_t kMaxVertices = std::numeric_limits<unsigned int>::max();

// Rebuilds one attribute array in the new numbering: slot r receives the old element source[r].
// For example {a, b, c} with source {2, 0} becomes {c, a}.
template <class A>
void gatherArray(A& array, const std::vector<unsigned int>& source)
{
    // An empty array means the mesh lacks this attribute; it has to stay empty, since reading
    // array[s] from it would run past its end.
    if (array.empty())
        return;
    // A second array is filled because source may name old slots in an arbitrary order; writing in
    // place could overwrite an element that is still to be read.
    A gathered;
    gathered.reserve(source.size());
    for (unsigned int s : source)
        gathered.push_back(array[s]);
    array.swap(gathered);
}

// Rank of an old vertex through the map, entering it when new; the slot of
// the rank is given to that vertex, so the last corner mapped to a new
// vertex decides its attributes.
unsigned int mapCorner(qelPositionRankMap& map, unsigned int old, std::vector<unsigned int>& source)
{
    const unsigned int r = map.insert(old);
    // A rank equal to source.size() is a new one, which holds as long as map and source start
    // empty together and grow together. If old vertices 5, 2, 7 arrive and 7 lies on 5, their
    // ranks are 0, 1, 0 and source goes from {5, 2} to {7, 2}.
    if (r == source.size())
        source.push_back(old);
    else
        source[r] = old;
    return r;
}

// rank[i] = rank of vertex i's position; source[r] = first vertex of rank r.
void firstOfEachPosition(const std::vector<Vector3<float>>& positions, std::vector<unsigned int>& rank,
                         std::vector<unsigned int>& source)
{
    qelPositionRankMap map(positions, positions.size());
    rank.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        rank[i] = map.insert(static_cast<unsigned int>(i));
        // Source must arrive empty for this test to recognise new ranks. Positions A, B, A give
        // rank {0, 1, 0} and source {0, 1}.
        if (rank[i] == source.size())
            source.push_back(static_cast<unsigned int>(i));
    }
}

// Common gate of the operations that renumber: the pointers are tested before they are read, and
// the index check at the end is what lets callers use triangle corners as subscripts without
// further tests.
bool usable(const std::shared_ptr<FaceData>& fd, const std::shared_ptr<VertexData>& vd)
{
    return fd && vd && !fd->triangles.empty() && !vd->vertices.empty() &&
           vd->vertices.size() <= kMaxVertices && qelMeshData::hasConsistentAttributes(*vd) &&
           qelMeshData::hasValidIndices(fd->triangles, vd->vertices.size());
}

// Collects vertex i from the parallel arrays. An absent attribute keeps the value the record was
// constructed with. The arrays are tested just for being non-empty, so callers must have passed
// hasConsistentAttributes and keep i below the vertex count.
PerVertexData recordOf(const VertexData& vd, std::size_t i)
{
    PerVertexData r(vd.vertices[i]);
    if (!vd.normals.empty())
        r.normal = vd.normals[i];
    if (!vd.colors.empty())
        r.color = vd.colors[i];
    if (!vd.secondaryColors.empty())
        r.secondaryColor = vd.secondaryColors[i];
    if (!vd.texCoords.empty())
        r.texCoord = vd.texCoords[i];
    if (!vd.fogCoords.empty())
        r.fogCoord = vd.fogCoords[i];
    if (!vd.edgeFlags.empty())
        r.edgeFlag = vd.edgeFlags[i];
    return r;
}

}  // namespace

// Applies one source list to the seven arrays so that they stay parallel. Triangles are not
// touched here: the caller has to renumber them with the same mapping, or they would point at the
// wrong vertices.
void qelMeshData::gatherVertices(VertexData& vd, const std::vector<unsigned int>& source)
{
    gatherArray(vd.vertices, source);
    gatherArray(vd.normals, source);
    gatherArray(vd.colors, source);
    gatherArray(vd.secondaryColors, source);
    gatherArray(vd.texCoords, source);
    gatherArray(vd.fogCoords, source);
    gatherArray(vd.edgeFlags, source);
}

// Neighbour sets store vertex and triangle numbers that are stale after a renumbering. The
// selection is reset as well, so a caller that depends on selectionFlags must read them before
// this call.
void qelMeshData::dropIndexCaches(VertexData& vd, FaceData& fd)
{
    vd.vertexNeighbors.clear();
    fd.faceNeighbors.clear();
    vd.resetSelectionData();
    fd.resetSelectionData();
}

// Replaces the contents of records with one record per vertex. When the input is rejected, records
// keeps what it held before.
void qelMeshData::getPerVertexData(const std::shared_ptr<VertexData>& vd, std::vector<PerVertexData>& records)
{
    if (!vd || vd->vertices.empty() || !hasConsistentAttributes(*vd))
        return;
    records.resize(vd->vertices.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = recordOf(*vd, i);
}

void qelMeshData::getPerVertexData(const std::shared_ptr<VertexData>& vd, std::vector<PerVertexData>& records,
                                   const std::vector<unsigned int>* skip)
{
    // The two routes treat existing contents differently: without a skip list records is
    // overwritten, with one the new records are appended behind those already there.
    if (!skip) {
        getPerVertexData(vd, records);
        return;
    }
    if (!vd || vd->vertices.empty() || !hasConsistentAttributes(*vd) || skip->size() != vd->vertices.size())
        return;
    records.reserve(records.size() + vd->vertices.size());
    for (std::size_t i = 0; i < skip->size(); ++i) {
        // A non-zero flag leaves the vertex out, which matches the flags of
        // accumulateUnusedVertices. With skip {0, 1, 0} the records of vertices 0 and 2 are
        // appended.
        if ((*skip)[i] == 0)
            records.push_back(recordOf(*vd, i));
    }
}

void qelMeshData::setPerVertexData(const PerVertexData& record, const std::shared_ptr<VertexData>& vd,
                                   unsigned int index)
{
    setPerVertexData(record, vd, vd, index);
}

// The shape decides which attributes count and the target receives them, so an attribute the shape
// lacks is left alone in the target even if an array exists there. An index beyond a target array
// is ignored; resizePerVertexData has to make the room first.
void qelMeshData::setPerVertexData(const PerVertexData& record, const std::shared_ptr<VertexData>& shape,
                                   const std::shared_ptr<VertexData>& target, unsigned int index)
{
    if (!shape || !target)
        return;
    // Only slots that exist are written.
    auto put = [index](const auto& shapeArray, auto& targetArray, const auto& value) {
        if (!shapeArray.empty() && index < targetArray.size())
            targetArray[index] = value;
    };
    put(shape->vertices, target->vertices, record.vertex);
    put(shape->normals, target->normals, record.normal);
    put(shape->colors, target->colors, record.color);
    put(shape->secondaryColors, target->secondaryColors, record.secondaryColor);
    put(shape->texCoords, target->texCoords, record.texCoord);
    put(shape->fogCoords, target->fogCoords, record.fogCoord);
    put(shape->edgeFlags, target->edgeFlags, record.edgeFlag);
}

// Gives the target the attributes of the shape at the requested length. Elements already present
// below count stay, added ones get the default record's values, and a smaller count cuts the
// arrays. Shape and target may be the same object, in which case empty arrays remain empty.
void qelMeshData::resizePerVertexData(const std::shared_ptr<VertexData>& shape,
                                      const std::shared_ptr<VertexData>& target, unsigned int count)
{
    if (!shape || !target)
        return;
    const PerVertexData defaults;
    auto grow = [count](const auto& shapeArray, auto& targetArray, const auto& value) {
        if (!shapeArray.empty())
            targetArray.resize(count, value);
    };
    grow(shape->vertices, target->vertices, defaults.vertex);
    grow(shape->normals, target->normals, defaults.normal);
    grow(shape->colors, target->colors, defaults.color);
    grow(shape->secondaryColors, target->secondaryColors, defaults.secondaryColor);
    grow(shape->texCoords, target->texCoords, defaults.texCoord);
    grow(shape->fogCoords, target->fogCoords, defaults.fogCoord);
    grow(shape->edgeFlags, target->edgeFlags, defaults.edgeFlag);
}

void qelMeshData::copyPerVertexData(const std::vector<PerVertexData>& records,
                                    const std::shared_ptr<VertexData>& vd)
{
    // Empty input leaves vd unchanged instead of clearing it, and the upper limit keeps the casts
    // to unsigned int below lossless.
    if (!vd || records.empty() || records.size() > kMaxVertices)
        return;
    vd->clearData(false);
    // Sizing has to come before the writes, because setPerVertexData skips slots that do not
    // exist.
    resizePerVertexData(vd, vd, static_cast<unsigned int>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i)
        setPerVertexData(records[i], vd, static_cast<unsigned int>(i));
}

// Usage is judged by position, not by index: if vertices 0 and 3 coincide and a triangle names
// just 0, both get flag 0. Vertices whose position no corner touches get 1. On a false return
// flags is unchanged.
bool qelMeshData::accumulateUnusedVertices(const Positions& positions, const Triangles& triangles,
                                           std::vector<unsigned int>& flags)
{
    if (positions.empty() || triangles.empty() || positions.size() > kMaxVertices ||
        !hasValidIndices(triangles, positions.size()))
        return false;
    qelPositionRankMap map(positions, positions.size());
    for (const Triangle& t : triangles) {
        for (int k = 0; k < 3; ++k)
            map.insert(t[k]);
    }
    flags.assign(positions.size(), 0);
    for (std::size_t i = 0; i < positions.size(); ++i)
        flags[i] = map.find(static_cast<unsigned int>(i)) == qelPositionRankMap::npos ? 1 : 0;
    return true;
}

// Expands the mesh to one entry per triangle corner, repeats included. Corner k of triangle j
// lands at 3 * j + k, so corner 1 of triangle 2 is entry 7. Only the position is written; the
// other fields of an entry are left as they are.
bool qelMeshData::accumulateUsedVertices(const std::vector<PerVertexData>& records,
                                         const Triangles& triangles, std::vector<PerVertexData>& corners)
{
    if (records.empty() || triangles.empty() || !hasValidIndices(triangles, records.size()))
        return false;
    corners.resize(3 * triangles.size());
    for (std::size_t j = 0; j < triangles.size(); ++j) {
        for (int k = 0; k < 3; ++k)
            corners[3 * j + k].vertex = records[triangles[j][k]].vertex;
    }
    return true;
}

// Removes the triangles whose selection flag is non-zero and rebuilds the vertices from the
// corners that remain. Vertices used by no kept triangle therefore vanish, and coincident ones
// merge. If the whole mesh is selected, both the triangles and the vertex arrays end up empty.
void qelMeshData::deleteFaces(const std::shared_ptr<FaceData>& fd, const std::shared_ptr<VertexData>& vd)
{
    if (!usable(fd, vd) || fd->selectionFlags.size() != fd->triangles.size())
        return;
    const std::size_t nt = fd->triangles.size();
    std::vector<char> keep(nt);
    for (std::size_t j = 0; j < nt; ++j)
        keep[j] = fd->selectionFlags[j] == 0;

    qelPositionRankMap map(vd->vertices, vd->vertices.size());
    std::vector<unsigned int> source;
    Triangles kept;
    for (std::size_t j = 0; j < nt; ++j) {
        if (!keep[j])
            continue;
        Triangle t = fd->triangles[j];
        for (int k = 0; k < 3; ++k)
            t[k] = mapCorner(map, t[k], source);
        kept.push_back(t);
    }
    gatherVertices(*vd, source);
    fd->triangles.swap(kept);
    keepWhere(fd->faceNormals, keep);
    keepWhere(fd->faceTangents, keep);
    // This compares with the new triangle count, so it must follow the swap. A per-face array that
    // does not match the kept triangles one to one is dropped, as its entries could not be
    // assigned to faces.
    if (fd->faceNormals.size() != fd->triangles.size())
        fd->faceNormals.clear();
    if (fd->faceTangents.size() != fd->triangles.size())
        fd->faceTangents.clear();
    dropIndexCaches(*vd, *fd);
}

// Copies the selected triangles into a separate mesh and leaves the source as it is. Vertices are
// numbered from 0 in the order the selected corners first reach their positions, and coincident
// ones share a number.
void qelMeshData::createNewFromSelectedFaces(const std::shared_ptr<VertexData>& vd,
                                             const std::shared_ptr<FaceData>& fd,
                                             std::shared_ptr<VertexData>& newVd,
                                             std::shared_ptr<FaceData>& newFd)
{
    // The new pair must start empty: earlier triangles there would be read as
    // indices into the source.
    if (!newVd || !newFd || !newFd->triangles.empty() || newVd == vd)
        return;
    if (!usable(fd, vd) || fd->selectionFlags.size() != fd->triangles.size())
        return;
    // Face normals are carried over just when there is one per source triangle; otherwise
    // subscript j would not belong to triangle j.
    const bool withNormals = fd->faceNormals.size() == fd->triangles.size();
    qelPositionRankMap map(vd->vertices);
    std::vector<unsigned int> source;
    for (std::size_t j = 0; j < fd->triangles.size(); ++j) {
        if (fd->selectionFlags[j] == 0)
            continue;
        Triangle t = fd->triangles[j];
        for (int k = 0; k < 3; ++k)
            t[k] = mapCorner(map, t[k], source);
        newFd->triangles.push_back(t);
        if (withNormals)
            newFd->faceNormals.push_back(fd->faceNormals[j]);
    }
    // The source arrays must survive, so the vertices are copied record by record into the new
    // mesh rather than gathered in place. Passing vd as the shape gives the new mesh the same set
    // of attributes.
    resizePerVertexData(vd, newVd, static_cast<unsigned int>(source.size()));
    for (std::size_t r = 0; r < source.size(); ++r)
        setPerVertexData(recordOf(*vd, source[r]), vd, newVd, static_cast<unsigned int>(r));
}

// Merges coincident vertices, including those no triangle uses, and returns how many were removed;
// 0 also stands for rejected input. Positions A, B, A, C give rank {0, 1, 0, 2}, so triangle (2,
// 1, 3) becomes (0, 1, 2), vertex 0 takes the attributes of old vertex 2, and the result is 1.
int qelMeshData::deleteDuplicatedVertex(const std::shared_ptr<FaceData>& fd,
                                        const std::shared_ptr<VertexData>& vd)
{
    if (!usable(fd, vd) || fd->triangles.size() > kMaxTriangles)
        return 0;
    const std::size_t n = vd->vertices.size();
    std::vector<unsigned int> rank, source;
    firstOfEachPosition(vd->vertices, rank, source);
    const std::size_t m = source.size();
    // With all positions distinct each rank equals its index, so the mesh and its caches can stay
    // as they are.
    if (m == n)
        return 0;
    // Corners overwrite the first vertex of their position, so a used vertex
    // ends with its last corner's attributes and an unused one keeps its own.
    for (Triangle& t : fd->triangles) {
        for (int k = 0; k < 3; ++k) {
            const unsigned int r = rank[t[k]];
            // The old index has to be recorded in source before the next line replaces it with the
            // rank.
            source[r] = t[k];
            t[k] = r;
        }
    }
    gatherVertices(*vd, source);
    dropIndexCaches(*vd, *fd);
    return static_cast<int>(n - m);
}

// Besides dropping unused vertices this merges coincident used ones. With positions A, B, C, D, A
// and the triangle (4, 2, 3), source becomes {0, 2, 3}, the triangle (0, 1, 2), and 2 is returned.
// New vertex 0 has the attributes of old vertex 0, although the corner named 4.
int qelMeshData::deleteUnusedVertex(const std::shared_ptr<FaceData>& fd,
                                    const std::shared_ptr<VertexData>& vd)
{
    if (!usable(fd, vd))
        return 0;
    std::vector<unsigned int> unused;
    if (!accumulateUnusedVertices(vd->vertices, fd->triangles, unused))
        return 0;
    const std::size_t n = vd->vertices.size();
    // Used vertices in index order; a new vertex keeps the first of its position.
    qelPositionRankMap map(vd->vertices, n);
    std::vector<unsigned int> source;
    for (std::size_t i = 0; i < n; ++i) {
        // The flag is tested first so that an unused vertex is not entered in the map, where it
        // would take up a rank.
        if (unused[i] == 0 && map.insert(static_cast<unsigned int>(i)) == source.size())
            source.push_back(static_cast<unsigned int>(i));
    }
    const std::size_t m = source.size();
    if (m == n)
        return 0;
    // The lookup succeeds for each corner: its position was flagged as used, so the loop above
    // entered it.
    for (Triangle& t : fd->triangles) {
        for (int k = 0; k < 3; ++k)
            t[k] = map.find(t[k]);
    }
    gatherVertices(*vd, source);
    dropIndexCaches(*vd, *fd);
    return static_cast<int>(n - m);
}

// Does both reductions in one walk over the corners, since a vertex enters source only when a
// corner reaches its position. The new numbers follow the order of first use, unlike
// deleteUnusedVertex, which keeps index order.
int qelMeshData::deleteDuplicatedAndUnusedVertices(const std::shared_ptr<FaceData>& fd,
                                                   const std::shared_ptr<VertexData>& vd)
{
    if (!usable(fd, vd))
        return 0;
    const std::size_t n = vd->vertices.size();
    qelPositionRankMap map(vd->vertices, n);
    std::vector<unsigned int> source;
    // The work is done on a copy because the outcome may be discarded: triangle (2, 0, 1) over
    // three distinct vertices would become (0, 1, 2), yet nothing is removed and the original
    // numbering must stay valid.
    Triangles renumbered = fd->triangles;
    for (Triangle& t : renumbered) {
        for (int k = 0; k < 3; ++k)
            t[k] = mapCorner(map, t[k], source);
    }
    const std::size_t m = source.size();
    // Every vertex used and distinct: nothing changes, whatever the order of use.
    if (m == n)
        return 0;
    fd->triangles.swap(renumbered);
    gatherVertices(*vd, source);
    dropIndexCaches(*vd, *fd);
    return static_cast<int>(n - m);
}

// Coincident vertices are merged first, so that triangles which meet at a position but use
// different indices become neighbours. The return value is the number of vertices removed, not of
// neighbours found; 0 can mean rejected input or nothing to merge.
int qelMeshData::accumulateVertexNeighbors(const std::shared_ptr<FaceData>& fd,
                                           const std::shared_ptr<VertexData>& vd, bool withVertices,
                                           bool withFaces)
{
    if (!usable(fd, vd) || fd->triangles.size() > kMaxTriangles)
        return 0;
    const std::size_t n = vd->vertices.size();
    std::vector<unsigned int> rank, source;
    firstOfEachPosition(vd->vertices, rank, source);
    const std::size_t m = source.size();
    if (m < n) {
        for (Triangle& t : fd->triangles) {
            for (int k = 0; k < 3; ++k) {
                const unsigned int r = rank[t[k]];
                source[r] = t[k];
                t[k] = r;
            }
        }
        gatherVertices(*vd, source);
        dropIndexCaches(*vd, *fd);
    }
    // This must come after the merge: the sets are built from the renumbered triangles, and
    // dropIndexCaches would clear them again.
    buildNeighborSets(m, fd->triangles, nullptr, vd->vertexNeighbors, withVertices, withFaces);
    return static_cast<int>(n - m);
}

}  // namespace QVD
