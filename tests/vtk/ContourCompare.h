/*
 * Lets sameSurface judge two sets of plain arrays, copied from polydata by surfaceOf or filled by
 * the caller. It compares the counts first, then asks pairPoints for the pairing, and through it
 * carries the triangles and normals of b over to the point ids of a. The pairing has to come
 * before those two checks because both index through it. The comparison stops at the first
 * difference and names it in the assertion's message.
 */
#pragma once
// Compares two triangle surfaces as multisets: every point of one is paired
// with a distinct point of the other within a tolerance, and through that
// pairing the triangles (up to rotation of their corners) and the point
// normals must agree.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

namespace vtktest {

// Triangles hold indices into points, and normals, when there are any, run parallel to points;
// sameSurface relies on both when it indexes through the pairing.
struct Surface
{
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<double, 3>> normals;
    std::vector<std::array<vtkIdType, 3>> triangles;
};

inline Surface surfaceOf(vtkPolyData* data)
{
    Surface s;
    for (vtkIdType i = 0; i < data->GetNumberOfPoints(); ++i) {
        std::array<double, 3> p;
        data->GetPoint(i, p.data());
        s.points.push_back(p);
    }
    if (vtkDataArray* n = data->GetPointData()->GetNormals()) {
        for (vtkIdType i = 0; i < n->GetNumberOfTuples(); ++i) {
            std::array<double, 3> v;
            n->GetTuple(i, v.data());
            s.normals.push_back(v);
        }
    }
    auto ids = vtkSmartPointer<vtkIdList>::New();
    vtkCellArray* polys = data->GetPolys();
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        if (ids->GetNumberOfIds() == 3)
            s.triangles.push_back({ids->GetId(0), ids->GetId(1), ids->GetId(2)});
    }
    return s;
}

// The triangle rotated to start at its smallest id (winding kept).
inline std::array<vtkIdType, 3> canonical(std::array<vtkIdType, 3> t)
{
    // Rotates left until no corner is smaller than the first: (5, 7, 2) becomes (7, 2, 5), then
    // (2, 5, 7), while its mirror image ends as (2, 7, 5). The strict comparisons let the loop
    // stop when ids repeat.
    while (t[0] > t[1] || t[0] > t[2])
        t = {t[1], t[2], t[0]};
    return t;
}

// Pairs each point of b with an unused point of a within tol; ids of a per
// point of b, or an empty vector when some point has no partner.
inline std::vector<vtkIdType> pairPoints(const Surface& a, const Surface& b, double tol)
{
    using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
    // Grid cells have the edge length tol, which must be above zero. Flooring keeps them equally
    // wide below zero, where truncation would put -0.5 and 0.5 into the same cell 0.
    auto keyOf = [tol](const std::array<double, 3>& p) {
        return Key(std::int64_t(std::floor(p[0] / tol)), std::int64_t(std::floor(p[1] / tol)),
                   std::int64_t(std::floor(p[2] / tol)));
    };
    std::map<Key, std::vector<vtkIdType>> cells;
    for (std::size_t i = 0; i < a.points.size(); ++i)
        cells[keyOf(a.points[i])].push_back(vtkIdType(i));
    std::vector<bool> used(a.points.size(), false);
    std::vector<vtkIdType> pairs(b.points.size(), -1);
    for (std::size_t i = 0; i < b.points.size(); ++i) {
        const auto& p = b.points[i];
        const Key k = keyOf(p);
        double best = tol * tol;
        vtkIdType found = -1;
        // Coordinates at most tol apart lie in the same or adjoining cells, so the 27 cells around
        // p are enough: with tol 1e-4, 0.00025 falls in cell 2 and 0.00031 in cell 3.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = cells.find(Key(std::get<0>(k) + dx, std::get<1>(k) + dy, std::get<2>(k) + dz));
                    if (it == cells.end())
                        continue;
                    for (vtkIdType c : it->second) {
                        if (used[std::size_t(c)])
                            continue;
                        const auto& q = a.points[std::size_t(c)];
                        const double d = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                         (p[2] - q[2]) * (p[2] - q[2]);
                        // Both sides are squared, so no root is needed. A point exactly tol away
                        // still counts, and among equally near ones the last tried wins.
                        if (d <= best) {
                            best = d;
                            found = c;
                        }
                    }
                }
        if (found < 0)
            return {};
        // A point of a is given away once, so two coincident points in b need two in a.
        used[std::size_t(found)] = true;
        pairs[i] = found;
    }
    return pairs;
}

// a and b hold the same points (within tol), triangles and (within
// normalTol) normals.
inline ::testing::AssertionResult sameSurface(const Surface& a, const Surface& b, double tol,
                                              double normalTol = 1e-4)
{
    if (a.points.size() != b.points.size())
        return ::testing::AssertionFailure() << "points " << a.points.size() << " vs " << b.points.size();
    if (a.triangles.size() != b.triangles.size())
        return ::testing::AssertionFailure()
               << "triangles " << a.triangles.size() << " vs " << b.triangles.size();
    // pairPoints returns an empty vector on failure, and would for an empty b too; ruling that
    // case out here leaves the empty result below with one meaning.
    if (a.points.empty())
        return ::testing::AssertionFailure() << "both surfaces are empty";
    const std::vector<vtkIdType> pairs = pairPoints(a, b, tol);
    if (pairs.empty())
        return ::testing::AssertionFailure() << "some point has no partner within " << tol;
    // Counts up for a and down for b, so a repeated triangle must occur equally often in both.
    std::map<std::array<vtkIdType, 3>, int> triangles;
    for (const auto& t : a.triangles)
        ++triangles[canonical(t)];
    // The ids are translated before the rotation, since the pairing can change which corner has
    // the smallest id.
    for (const auto& t : b.triangles)
        --triangles[canonical(
            {pairs[std::size_t(t[0])], pairs[std::size_t(t[1])], pairs[std::size_t(t[2])]})];
    for (const auto& [t, count] : triangles)
        if (count != 0)
            return ::testing::AssertionFailure()
                   << "triangle " << t[0] << " " << t[1] << " " << t[2] << " differs";
    if (a.normals.size() != b.normals.size())
        return ::testing::AssertionFailure() << "normals " << a.normals.size() << " vs " << b.normals.size();
    for (std::size_t i = 0; i < b.normals.size(); ++i) {
        const auto& n = b.normals[i];
        const auto& m = a.normals[std::size_t(pairs[i])];
        for (int c = 0; c < 3; ++c)
            if (std::fabs(n[std::size_t(c)] - m[std::size_t(c)]) > normalTol)
                return ::testing::AssertionFailure() << "normal at point " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vtktest
