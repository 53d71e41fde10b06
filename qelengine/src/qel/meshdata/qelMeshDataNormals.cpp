// qelMeshData: vertex normals from best-fit planes and from neighbouring
// normals, normal display segments, and consistent winding.
#include <Eigen/SVD>

#include <algorithm>
#include <iostream>

#include "qel/meshdata/qelMeshData.h"

namespace QVD {

namespace {

// A std::set is ordered, so its last element is the largest and one comparison covers the whole
// set.
bool validNeighbours(const std::set<unsigned int>& ids, std::size_t n)
{
    return ids.empty() || *ids.rbegin() < n;
}

bool holds(const qelMeshData::Triangle& t, unsigned int v)
{
    return t[0] == v || t[1] == v || t[2] == v;
}

// The distinct pairs of different index values of a triangle (at most 3).
int distinctEdges(const qelMeshData::Triangle& t, unsigned int pairs[3][2])
{
    int n = 0;
    const unsigned int all[3][2] = {{t[0], t[1]}, {t[1], t[2]}, {t[0], t[2]}};
    for (const auto& p : all) {
        // An edge between equal indices is no edge. Triangle (4, 4, 7) skips the first pair,
        // stores (4, 7), then finds the third pair already seen and returns 1; (4, 4, 4) returns
        // 0. Entries of pairs from the returned count on are not written.
        if (p[0] == p[1])
            continue;
        bool seen = false;
        for (int i = 0; i < n; ++i)
            seen = seen || (pairs[i][0] == p[0] && pairs[i][1] == p[1]) ||
                   (pairs[i][0] == p[1] && pairs[i][1] == p[0]);
        if (!seen) {
            pairs[n][0] = p[0];
            pairs[n][1] = p[1];
            ++n;
        }
    }
    return n;
}

// The triangles using each vertex, ascending, over dense vertex ids.
struct VertexTriangles
{
    // The lists lie back to back in triangles: those of vertex v occupy start[v] up to but
    // excluding start[v + 1]. For this, start has one entry more than there are vertices.
    std::vector<unsigned int> start, triangles;
    std::size_t count(unsigned int v) const { return start[v + 1] - start[v]; }
};

// Builds the lists in two passes, counting and then filling. For (0, 1, 2) and (1, 2, 3) over four
// vertices, start becomes {0, 1, 3, 5, 6} and triangles {0, 0, 1, 0, 1, 1}. The indices must be
// below vertexCount.
VertexTriangles vertexTriangles(const qelMeshData::Triangles& t, std::size_t vertexCount)
{
    VertexTriangles index;
    index.start.assign(vertexCount + 1, 0);
    for (const auto& f : t) {
        // Counts are stored one slot higher, so that the running sum below turns them into start
        // offsets.
        ++index.start[f[0] + 1];
        // A repeated index is counted once per triangle. The filling loop has to apply the same
        // tests, or the lists would overrun their ranges.
        if (f[1] != f[0])
            ++index.start[f[1] + 1];
        if (f[2] != f[0] && f[2] != f[1])
            ++index.start[f[2] + 1];
    }
    for (std::size_t v = 0; v < vertexCount; ++v)
        index.start[v + 1] += index.start[v];
    index.triangles.resize(index.start[vertexCount]);
    // The write positions advance in a copy, which leaves start intact. As j increases, each list
    // comes out in ascending order, and fixWindingOrder relies on that.
    std::vector<unsigned int> cursor(index.start.begin(), index.start.end() - 1);
    for (std::size_t j = 0; j < t.size(); ++j) {
        const auto& f = t[j];
        const unsigned int tj = static_cast<unsigned int>(j);
        index.triangles[cursor[f[0]]++] = tj;
        if (f[1] != f[0])
            index.triangles[cursor[f[1]]++] = tj;
        if (f[2] != f[0] && f[2] != f[1])
            index.triangles[cursor[f[2]]++] = tj;
    }
    return index;
}

// Reverses c when it runs an edge it shares with b in b's direction.
void fixAgainst(qelMeshData::Triangle& c, const qelMeshData::Triangle& b)
{
    // Two triangles wind consistently when they run their shared edge in opposite directions. The
    // modulo closes the cycle, so the edge from b[2] to b[0] is tested too.
    auto runsAlong = [&b](unsigned int from, unsigned int to) {
        for (int i = 0; i < 3; ++i) {
            if (from == b[i] && to == b[(i + 1) % 3])
                return true;
        }
        return false;
    };
    auto swapFirstTwo = [&c] { std::swap(c[0], c[1]); };
    // Each test reads c as the previous one left it. With b = (0, 1, 2) and c = (0, 1, 3), the
    // first test finds 0 to 1 in both and turns c into (1, 0, 3); the remaining edges 0 to 3 and 3
    // to 1 do not occur in b.
    if (runsAlong(c[0], c[1]))
        swapFirstTwo();
    if (runsAlong(c[1], c[2]))
        swapFirstTwo();
    if (runsAlong(c[2], c[0]))
        swapFirstTwo();
}

}  // namespace

// Returns the centroid of the points and the unit normal of the plane through it that fits them
// best. Fewer than three points do not determine a plane and yield two default vectors.
std::pair<Vector3<float>, Vector3<float>> qelMeshData::getFitPlane(const Positions& points)
{
    if (points.size() <= 2)
        return {Vector3<float>(), Vector3<float>()};
    const Eigen::Index n = static_cast<Eigen::Index>(points.size());
    Eigen::Matrix<float, 3, Eigen::Dynamic> a(3, n);
    for (Eigen::Index j = 0; j < n; ++j)
        a.col(j) << points[j].x, points[j].y, points[j].z;
    const Eigen::Vector3f mean = a.rowwise().sum() / static_cast<float>(n);
    // Without centring, the decomposition would measure the spread around the origin instead of
    // around the points' own centre.
    a.colwise() -= mean;
    // The direction in which the points spread least: the left singular
    // vector of the smallest singular value.
    const Eigen::JacobiSVD<Eigen::MatrixXf, Eigen::ColPivHouseholderQRPreconditioner> svd(
        a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    // Eigen sorts singular values in decreasing order, so column 2 belongs to the smallest; at
    // least three points are needed for the thin U to have that column. The sign is whatever the
    // decomposition delivers: points in the plane z = 0 may give +z or -z.
    const Eigen::Vector3f u = svd.matrixU().col(2);
    const Vector3<float> normal(u.x(), u.y(), u.z());
    std::cout << "\nFitPlane Normal: " << normal.x << " " << normal.y << " " << normal.z << "\n";
    return {Vector3<float>(mean.x(), mean.y(), mean.z()), normal};
}

Vector3<float> qelMeshData::getFitPlaneNormal(const Positions& positions, const Neighbors& neighbors,
                                              std::size_t vertex)
{
    if (positions.empty() || neighbors.empty() || vertex >= positions.size() || vertex >= neighbors.size())
        return Vector3<float>();
    const std::set<unsigned int>& around = neighbors[vertex].vertices;
    // Two neighbours plus the vertex itself make the three points getFitPlane needs. The range
    // check comes before the neighbour numbers are used as subscripts.
    if (around.size() < 2 || !validNeighbours(around, positions.size()))
        return Vector3<float>();
    Positions points;
    points.reserve(around.size() + 1);
    points.push_back(positions[vertex]);
    for (unsigned int v : around)
        points.push_back(positions[v]);
    return getFitPlane(points).second.getNormalize();
}

// The normals array must already have one slot per vertex. A vertex with too few neighbours has
// its slot overwritten with the default vector, and the function still returns true.
bool qelMeshData::computeVerticesNormalsUsingFitPlane(const Positions& positions, const Neighbors& neighbors,
                                                      Positions& normals)
{
    if (positions.empty() || neighbors.empty())
        return false;
    if (neighbors.size() != positions.size() || normals.size() != positions.size())
        return false;
    for (std::size_t i = 0; i < positions.size(); ++i)
        normals[i] = getFitPlaneNormal(positions, neighbors, i);
    return true;
}

// Smooths normals by a weighted average of the neighbours' normals. The threshold is compared with
// a dot product, the cosine for unit normals, so a larger value admits fewer neighbours.
bool qelMeshData::computeVerticesNormalsUsingAngle(float threshold, const Neighbors& neighbors,
                                                   Positions& normals)
{
    if (normals.empty() || neighbors.empty() || neighbors.size() != normals.size())
        return false;
    // The neighbour sets are checked before the first write, so a false return leaves the normals
    // unchanged.
    for (const VertexNeighbor& record : neighbors) {
        if (!validNeighbours(record.vertices, normals.size()))
            return false;
    }
    // Every read uses the normals from before the pass.
    const Positions old = normals;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const std::set<unsigned int>& around = neighbors[i].vertices;
        if (around.empty())
            continue;
        Vector3<float> sum;
        for (unsigned int l : around) {
            // Clamping evens out rounding above 1 and lifts normals facing away to 0.0001, so they
            // are excluded by thresholds above that value.
            const float u = std::clamp(old[l].dot(old[i]), 0.0001f, 1.0f);
            // The weight grows with the square of the distance from the threshold: at 0.5, a dot
            // product of 0.9 weighs 0.16, one of 0.5 weighs 0, and 0.3 is left out.
            if (u >= threshold)
                sum += old[l] * ((u - threshold) * (u - threshold));
        }
        // Dividing by the neighbour count scales the sum without changing its direction. The
        // vertex's previous normal is not added, so it counts only if the vertex is in its own
        // neighbour set.
        normals[i] = (sum / static_cast<float>(around.size())).getNormalize();
    }
    return true;
}

// Writes a start and an end point per vertex, at 2 * i and 2 * i + 1. Since n is normalised first,
// a unit n gives a segment of length scale whatever the stored normal's length. Rejected input
// leaves segments unchanged.
void qelMeshData::accumulateVerticesNormals(float scale, const Positions& positions, const Positions& normals,
                                            Positions& segments)
{
    if (positions.empty() || normals.size() != positions.size())
        return;
    segments.clear();
    segments.reserve(2 * positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vector3<float> n = normals[i].getNormalize();
        segments.push_back(positions[i]);
        segments.push_back(positions[i] + n * (n.length() * scale));
    }
}

void qelMeshData::accumulateFacesNormals(float scale, const Positions& positions, const Triangles& triangles,
                                         const Positions& faceNormals, Positions& segments)
{
    if (positions.empty() || triangles.empty() || faceNormals.size() != triangles.size())
        return;
    if (!hasValidIndices(triangles, positions.size()))
        return;
    segments.clear();
    segments.reserve(2 * triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Triangle& t = triangles[i];
        // The segment starts at the centroid: corners (0, 0, 0), (3, 0, 0) and (0, 3, 0) put it at
        // about (1, 1, 0).
        const Vector3<float> g = (positions[t[0]] + positions[t[1]] + positions[t[2]]) * 0.33333334f;
        const Vector3<float> n = faceNormals[i].getNormalize();
        segments.push_back(g);
        segments.push_back(g + n * (n.length() * scale));
    }
}

// Spreads the winding of a first triangle breadth-first over shared edges, turning neighbours that
// disagree. True means the pass ran, not that something was turned; false is returned for an empty
// or too long list, which stays unchanged.
bool qelMeshData::fixWindingOrder(Triangles& triangles)
{
    if (triangles.empty())
        return false;
    const std::size_t nt = triangles.size();
    if (nt > kMaxTriangles)
        return false;

    // Index values made dense: as they are when they stay below a bound of the
    // triangle count, else by their rank (so that no index makes a huge table).
    unsigned int largest = 0;
    for (const Triangle& t : triangles)
        largest = std::max({largest, t[0], t[1], t[2]});
    Triangles ranked;
    // The conversion precedes the addition so that the largest unsigned index does not wrap to 0.
    std::size_t vertexCount = std::size_t(largest) + 1;
    // Ten triangles with largest index 39 give 40, which is within the bound and used directly;
    // index 40 gives 41 and switches to ranks.
    if (vertexCount > 4 * nt) {
        std::vector<unsigned int> values;
        values.reserve(3 * nt);
        for (const Triangle& t : triangles)
            values.insert(values.end(), {t[0], t[1], t[2]});
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        // With values {5, 90, 1000}, index 90 becomes 1. The search hits an exact match because
        // values was collected from these same triangles.
        auto rank = [&values](unsigned int v) {
            return static_cast<unsigned int>(std::lower_bound(values.begin(), values.end(), v) -
                                             values.begin());
        };
        ranked.reserve(nt);
        for (const Triangle& t : triangles)
            ranked.emplace_back(rank(t[0]), rank(t[1]), rank(t[2]));
        vertexCount = values.size();
    }
    // Only the set of values of a triangle is read here, which turning it keeps.
    const Triangles& dense = ranked.empty() ? triangles : ranked;
    const VertexTriangles around = vertexTriangles(dense, vertexCount);

    // Neighbours of b are the lowest three other triangles sharing two distinct
    // index values (an edge) with b. Along each edge, the smaller list of its
    // two ends is walked; the lowest three others of the union are among the
    // first three others found on each edge.
    // Every connected part agrees with its own lowest-numbered triangle: the
    // seeds are taken in index order among the triangles no earlier part reached.
    std::vector<char> visited(nt, 0);
    // Entries are not removed; head moves along instead. When a part is finished head equals the
    // queue's size, so the next seed continues where it stopped.
    std::vector<unsigned int> queue;
    queue.reserve(nt);
    std::vector<unsigned int> candidates;
    std::size_t head = 0;
    for (std::size_t seed = 0; seed < nt; ++seed) {
        if (visited[seed])
            continue;
        visited[seed] = 1;
        queue.push_back(static_cast<unsigned int>(seed));
        for (; head < queue.size(); ++head) {
            const unsigned int b = queue[head];
            unsigned int pairs[3][2];
            const int n = distinctEdges(dense[b], pairs);
            candidates.clear();
            for (int e = 0; e < n; ++e) {
                unsigned int walk = pairs[e][0], other = pairs[e][1];
                if (around.count(walk) > around.count(other))
                    std::swap(walk, other);
                int found = 0;
                for (unsigned int i = around.start[walk]; i < around.start[walk + 1] && found < 3; ++i) {
                    const unsigned int f = around.triangles[i];
                    if (f != b && holds(dense[f], other)) {
                        candidates.push_back(f);
                        ++found;
                    }
                }
            }
            // A triangle on the same three vertices as b is found along several edges, so
            // duplicates must go before the cut to three; sorting first makes the survivors the
            // lowest-numbered.
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            // If triangles 0 to 5 share just one common edge, 0 reaches 1, 2 and 3, while 4 and 5
            // are reached by none of these and later become seeds with their own winding.
            if (candidates.size() > 3)
                candidates.resize(3);
            for (unsigned int c : candidates) {
                if (visited[c])
                    continue;
                // Both arguments come from triangles, not dense, because a ranked copy does not
                // follow the turns. Triangle b is already final here: it was marked visited before
                // it entered the queue, and a visited triangle is not turned again.
                fixAgainst(triangles[c], triangles[b]);
                visited[c] = 1;
                queue.push_back(c);
            }
        }
    }
    return true;
}

}  // namespace QVD
