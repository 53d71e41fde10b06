/*
 * Smooths a triangle mesh in place, either by pulling vertices towards their neighbours or by
 * filtering face normals and then fitting the vertices to them. The Laplacian and Taubin methods
 * share umbrellaStep and read the vertex sets of the neighbour records; the normal-based methods
 * read the face sets instead, and the Fujiwara method takes its edges straight from the triangles.
 * Nothing is remembered between calls: the caller supplies neighbours and normals, and moving
 * vertices does not refresh the normals. Size and index checks run before the first write, since
 * the loops index without checking.
 */
#include "qel/processing/qelSmoothingAlgorithms.h"

#include <algorithm>
#include <cmath>

#include "qel/meshdata/qelMeshData.h"

namespace QVD {

namespace {

bool bordersFit(const qelSmoothingAlgorithms::BorderFlags& flags, std::size_t n)
{
    return flags.empty() || flags.size() == n;
}

// The empty test has to come before flags[i]. The index is in range because callers have already
// passed the flags through bordersFit.
bool kept(const qelSmoothingAlgorithms::BorderFlags& flags, bool keepBorder, std::size_t i)
{
    return keepBorder && !flags.empty() && flags[i] != 0;
}

// Every set of the chosen kind holds ids below limit.
template <class Member>
bool setsBelow(const qelSmoothingAlgorithms::Neighbors& neighbors, Member member, std::size_t limit)
{
    return std::all_of(neighbors.begin(), neighbors.end(), [&](const VertexNeighbor& r) {
        const std::set<unsigned int>& s = r.*member;
        // A std::set is sorted, so its last id is the largest and one comparison covers the whole
        // set. With limit 9, {2, 5, 8} passes and {2, 5, 9} does not.
        return s.empty() || *s.rbegin() < limit;
    });
}

bool umbrellaInputFits(const qelSmoothingAlgorithms::Positions& vertices,
                       const qelSmoothingAlgorithms::Neighbors& neighbors,
                       const qelSmoothingAlgorithms::BorderFlags& flags)
{
    return neighbors.size() == vertices.size() && bordersFit(flags, vertices.size()) &&
           setsBelow(neighbors, &VertexNeighbor::vertices, vertices.size());
}

// position += step * (mean of the vertex set - position); step 1 puts the
// vertex on the mean itself.
void umbrellaStep(qelSmoothingAlgorithms::Positions& vertices,
                  const qelSmoothingAlgorithms::Neighbors& neighbors,
                  const qelSmoothingAlgorithms::BorderFlags& flags, bool keepBorder, const float* step)
{
    const qelSmoothingAlgorithms::Positions old = vertices;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const std::set<unsigned int>& around = neighbors[i].vertices;
        // A vertex without neighbours has no mean, and going on would divide by zero.
        if (around.empty() || kept(flags, keepBorder, i))
            continue;
        Vector3<float> sum;
        for (unsigned int v : around)
            sum += old[v];
        const float k = static_cast<float>(around.size());
        // A null step writes the mean directly, without the rounding of adding a difference back.
        // Otherwise a vertex at 0 with neighbours at 2 and 4 and a step of 0.5 moves to 0 + (3 -
        // 0) * 0.5 = 1.5.
        if (step)
            vertices[i] = old[i] + (sum / k - old[i]) * *step;
        else
            vertices[i] = sum * (1.0f / k);
    }
}

bool faceInputFits(const qelSmoothingAlgorithms::Triangles& triangles,
                   const qelSmoothingAlgorithms::Neighbors& neighbors,
                   const qelSmoothingAlgorithms::Positions& faceNormals)
{
    // Corner indices are checked against the neighbour count because the normal filter looks up a
    // record for each corner. The deforming pass also requires one record per vertex, which makes
    // the same check cover its vertex accesses.
    return faceNormals.size() == triangles.size() &&
           setsBelow(neighbors, &VertexNeighbor::faces, triangles.size()) &&
           qelMeshData::hasValidIndices(triangles, neighbors.size());
}

}  // namespace

void qelSmoothingAlgorithms::basicLaplacianSmoothing(Positions& vertices, const Triangles& triangles,
                                                     const Neighbors& neighbors,
                                                     const BorderFlags& borderFlags, bool keepBorder)
{
    if (vertices.empty() || triangles.empty() || neighbors.empty())
        return;
    if (!umbrellaInputFits(vertices, neighbors, borderFlags))
        return;
    umbrellaStep(vertices, neighbors, borderFlags, keepBorder, nullptr);
}

void qelSmoothingAlgorithms::taubinSmoothing(const Neighbors& neighbors, const BorderFlags& borderFlags,
                                             Positions& vertices, float lambda, float mu, bool keepBorder)
{
    if (vertices.empty() || neighbors.empty())
        return;
    if (!umbrellaInputFits(vertices, neighbors, borderFlags))
        return;
    umbrellaStep(vertices, neighbors, borderFlags, keepBorder, &lambda);
    // The sign of mu is used as given, so it must be negative to push outwards. With the neighbour
    // mean held at 0, lambda = 0.5 and mu = -0.53 take a vertex from 1 to 0.5 and back to 0.765.
    umbrellaStep(vertices, neighbors, borderFlags, keepBorder, &mu);
}

void qelSmoothingAlgorithms::fujiwaraSmoothing(const Triangles& triangles, const BorderFlags& borderFlags,
                                               Positions& vertices, float factor, bool keepBorder)
{
    if (vertices.empty() || triangles.empty())
        return;
    if (!bordersFit(borderFlags, vertices.size()) ||
        !qelMeshData::hasValidIndices(triangles, vertices.size()))
        return;
    Positions displacement(vertices.size());
    std::vector<float> weight(vertices.size(), 0.0f);
    for (const auto& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            // An edge shared by two triangles is visited twice, adding to displacement and weight
            // alike, while an edge with one triangle counts once and so has half the influence.
            const unsigned int from = t[k], to = t[(k + 1) % 3];
            const Vector3<float> e = vertices[to] - vertices[from];
            const float l = e.length();
            displacement[from] += e;
            weight[from] += l;
            displacement[to] -= e;
            weight[to] += l;
        }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // The summed edges are never longer than the summed lengths, so a move is at most the size
        // of factor, in mesh units, apart from rounding. Edges of +3 and -1 along one axis give 2
        // / 4 = 0.5 times factor. Zero weight means no triangle, or just zero-length edges, and
        // would divide by zero.
        if (weight[i] > 0.0f && !kept(borderFlags, keepBorder, i))
            vertices[i] += displacement[i] * factor / weight[i];
    }
}

void qelSmoothingAlgorithms::computeFaceNormalByAngleThreshold(const Triangles& triangles,
                                                               const Neighbors& neighbors,
                                                               Positions& faceNormals, float threshold)
{
    if (triangles.empty() || neighbors.empty() || faceNormals.empty())
        return;
    if (!faceInputFits(triangles, neighbors, faceNormals))
        return;
    const Positions old = faceNormals;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        Vector3<float> acc;
        for (int k = 0; k < 3; ++k) {
            // The three face sets are not merged: a face listed at two corners of triangle i
            // counts twice, which favours neighbours across an edge over those touching at one
            // corner.
            for (unsigned int j : neighbors[triangles[i][k]].faces) {
                const float m = std::clamp(old[i].dot(old[j]), 0.0001f, 1.0f);
                // The dot product is a cosine only for unit normals. Weights grow with the square
                // of the margin: at threshold 0.5, a cosine of 0.9 weighs 0.16 and one of 0.6
                // weighs 0.01, so normals across a sharp crease have little or no say.
                if (m >= threshold)
                    acc += old[j] * ((m - threshold) * (m - threshold));
            }
        }
        faceNormals[i] = acc.getNormalize();
    }
}

void qelSmoothingAlgorithms::deformMeshUsingModifiedNormals(const Triangles& triangles,
                                                            const Neighbors& neighbors,
                                                            const Positions& faceNormals,
                                                            const BorderFlags& borderFlags,
                                                            Positions& vertices, bool keepBorder)
{
    if (vertices.empty() || triangles.empty() || neighbors.empty() || faceNormals.empty())
        return;
    if (neighbors.size() != vertices.size() || !bordersFit(borderFlags, vertices.size()) ||
        !faceInputFits(triangles, neighbors, faceNormals))
        return;
    // Centroids are fixed before any vertex moves; computing them inside the vertex loop would mix
    // old and new positions.
    Positions centroid(triangles.size());
    for (std::size_t j = 0; j < triangles.size(); ++j) {
        const auto& t = triangles[j];
        centroid[j] = (vertices[t[0]] + vertices[t[1]] + vertices[t[2]]) * 0.33333334f;
    }
    const Positions old = vertices;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const std::set<unsigned int>& faces = neighbors[i].faces;
        if (faces.empty() || kept(borderFlags, keepBorder, i))
            continue;
        Vector3<float> s;
        // For a unit normal this is the offset from the vertex to the face's plane. With normal
        // (0, 0, 1), a centroid 2 above the vertex adds (0, 0, 2); a second face already level
        // with it adds nothing, and the mean move is 1.
        for (unsigned int j : faces)
            s += faceNormals[j] * faceNormals[j].dot(centroid[j] - old[i]);
        vertices[i] = old[i] + s / static_cast<float>(faces.size());
    }
}

void qelSmoothingAlgorithms::alexanderBelyaevSmoothing(const Triangles& triangles, const Neighbors& neighbors,
                                                       const BorderFlags& borderFlags, Positions& vertices,
                                                       Positions& faceNormals, int normalIterations,
                                                       int vertexIterations, float angle, bool keepBorder)
{
    // An angle of 60 degrees becomes a threshold of 0.5. Angles from 90 to 180 have cosines of
    // zero or less and are held at 0.
    const float threshold = std::max(0.0f, std::cos(angle * 0.017453292f));
    for (int i = 0; i < normalIterations; ++i)
        computeFaceNormalByAngleThreshold(triangles, neighbors, faceNormals, threshold);
    // The normals must be filtered first, as each vertex pass fits to the same filtered set. The
    // caller's faceNormals keep those filtered values afterwards.
    for (int i = 0; i < vertexIterations; ++i)
        deformMeshUsingModifiedNormals(triangles, neighbors, faceNormals, borderFlags, vertices, keepBorder);
}

}  // namespace QVD
