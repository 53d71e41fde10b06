#pragma once
// Small meshes for the mesh and processing tests (header-only: only the
// tests that build on qel_meshdata include it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "qel/math/Vector3.h"
#include "qel/math/qelFaceIndices.h"
#include "qel/meshdata/FaceData.h"
#include "qel/meshdata/VertexData.h"

namespace qeltest {

using Tri = QVD::qelFaceIndices3<unsigned int>;
using V3 = QVD::Vector3<float>;

struct MeshFixture
{
    std::shared_ptr<QVD::VertexData> vd = std::make_shared<QVD::VertexData>();
    std::shared_ptr<QVD::FaceData> fd = std::make_shared<QVD::FaceData>();
};

// Component-wise comparison of two positions or normals.
inline void expectNear(const V3& a, const V3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A flat grid of cols x rows cells in the z = 0 plane, cell size 1, vertex
// (i, j) at index j * (cols + 1) + i, two counter-clockwise triangles per cell.
inline MeshFixture makeGrid(unsigned int cols, unsigned int rows)
{
    MeshFixture m;
    for (unsigned int j = 0; j <= rows; ++j) {
        for (unsigned int i = 0; i <= cols; ++i)
            m.vd->vertices.emplace_back(float(i), float(j), 0.0f);
    }
    const unsigned int w = cols + 1;
    for (unsigned int j = 0; j < rows; ++j) {
        for (unsigned int i = 0; i < cols; ++i) {
            const unsigned int a = j * w + i;
            m.fd->triangles.emplace_back(a, a + 1, a + w + 1);
            m.fd->triangles.emplace_back(a, a + w + 1, a + w);
        }
    }
    return m;
}

// makeGrid with every height drawn evenly from [-amplitude, amplitude], repeatably for a seed.
inline MeshFixture makeNoisyGrid(unsigned int cols, unsigned int rows, float amplitude, unsigned int seed)
{
    MeshFixture m = makeGrid(cols, rows);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-amplitude, amplitude);
    for (V3& p : m.vd->vertices)
        p.z = noise(rng);
    return m;
}

// A closed cube [lo, lo + side]^3 with outward counter-clockwise triangles.
inline MeshFixture makeCube(float side, const V3& lo = V3(0, 0, 0))
{
    MeshFixture m;
    for (int k = 0; k < 8; ++k)
        m.vd->vertices.emplace_back(lo.x + ((k & 1) ? side : 0), lo.y + ((k & 2) ? side : 0),
                                    lo.z + ((k & 4) ? side : 0));
    const unsigned int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.fd->triangles.emplace_back(q[0], q[1], q[2]);
        m.fd->triangles.emplace_back(q[0], q[2], q[3]);
    }
    return m;
}

// Moves every vertex by a repeatable pseudo-random amount below `amount`.
inline void jitter(std::vector<V3>& p, float amount, unsigned int seed = 7)
{
    std::srand(seed);
    for (V3& v : p) {
        for (int k = 0; k < 3; ++k)
            v[k] += amount * (float(std::rand()) / float(RAND_MAX) - 0.5f);
    }
}

}  // namespace qeltest
