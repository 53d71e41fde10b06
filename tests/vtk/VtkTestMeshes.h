#pragma once
// Meshes for the VTK tests and the counts they are judged by.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <memory>
#include <string>
#include <utility>

#include "qel/mesh/qelMesh.h"
#include "support/MeshFixtures.h"

namespace vtktest {

using qeltest::MeshFixture;
using qeltest::Tri;
using qeltest::V3;
using QVD::qelMesh;

inline std::unique_ptr<qelMesh> meshFrom(const MeshFixture& m, const std::string& label = "mesh")
{
    auto mesh = std::make_unique<qelMesh>(1, label);
    mesh->setVertexData(m.vd);
    mesh->setFaceData(m.fd);
    return mesh;
}

// A tetrahedron with every attribute the exchange carries, in values that
// have no short decimal form (1/3, 1e-7, large and negative numbers).
inline std::unique_ptr<qelMesh> fullMesh()
{
    MeshFixture m;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    for (int i = 0; i < 4; ++i) {
        m.vd->vertices.emplace_back(u(rng) / 3.0f, u(rng) * 1e-7f, u(rng));
        m.vd->normals.emplace_back(u(rng) / 7.0f, 1.0f / 3.0f, -u(rng));
        m.vd->colors.emplace_back(u(rng) / 1000.0f, 0.1f, 1.0f / 3.0f, 0.7f);
        m.vd->texCoords.emplace_back(u(rng) / 11.0f, 2.0f / 3.0f);
    }
    m.fd->triangles = {Tri(0, 2, 1), Tri(0, 1, 3), Tri(1, 2, 3), Tri(2, 0, 3)};
    for (int i = 0; i < 4; ++i)
        m.fd->faceNormals.emplace_back(u(rng) / 9.0f, -1.0f / 3.0f, float(i));
    return meshFrom(m);
}

// A closed UV sphere: two poles and rings x segments vertices between them,
// outward counter-clockwise triangles (2 * segments * rings of them).
inline MeshFixture makeUvSphere(unsigned int rings, unsigned int segments, float radius = 1.0f)
{
    MeshFixture m;
    const float pi = 3.14159265358979f;
    m.vd->vertices.emplace_back(0.0f, 0.0f, radius);
    for (unsigned int r = 1; r <= rings; ++r) {
        const float theta = pi * float(r) / float(rings + 1);
        for (unsigned int s = 0; s < segments; ++s) {
            const float phi = 2.0f * pi * float(s) / float(segments);
            m.vd->vertices.emplace_back(radius * std::sin(theta) * std::cos(phi),
                                        radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta));
        }
    }
    const unsigned int south = static_cast<unsigned int>(m.vd->vertices.size());
    m.vd->vertices.emplace_back(0.0f, 0.0f, -radius);
    auto at = [segments](unsigned int r, unsigned int s) { return 1 + (r - 1) * segments + s % segments; };
    for (unsigned int s = 0; s < segments; ++s)
        m.fd->triangles.emplace_back(0u, at(1, s), at(1, s + 1));
    for (unsigned int r = 1; r < rings; ++r) {
        for (unsigned int s = 0; s < segments; ++s) {
            m.fd->triangles.emplace_back(at(r, s), at(r + 1, s), at(r + 1, s + 1));
            m.fd->triangles.emplace_back(at(r, s), at(r + 1, s + 1), at(r, s + 1));
        }
    }
    for (unsigned int s = 0; s < segments; ++s)
        m.fd->triangles.emplace_back(at(rings, s), south, at(rings, s + 1));
    return m;
}

// How often each directed edge (a, b) is used by the triangles.
inline std::map<std::pair<unsigned int, unsigned int>, int> directedEdges(const qelMesh& mesh)
{
    std::map<std::pair<unsigned int, unsigned int>, int> edges;
    for (const auto& t : mesh.getFaceData()->triangles) {
        ++edges[{t.V1(), t.V2()}];
        ++edges[{t.V2(), t.V3()}];
        ++edges[{t.V3(), t.V1()}];
    }
    return edges;
}

// Edges used by exactly one triangle, whatever its direction.
inline int boundaryEdges(const qelMesh& mesh)
{
    std::map<std::pair<unsigned int, unsigned int>, int> undirected;
    for (const auto& [edge, count] : directedEdges(mesh))
        undirected[{std::min(edge.first, edge.second), std::max(edge.first, edge.second)}] += count;
    int border = 0;
    for (const auto& [edge, count] : undirected)
        border += count == 1 ? 1 : 0;
    return border;
}

// Bitwise equality of two engine arrays, element by element.
template <class T>
::testing::AssertionResult sameValues(const std::vector<T>& a, const std::vector<T>& b, int components)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int c = 0; c < components; ++c) {
            if (a[i][c] != b[i][c])
                return ::testing::AssertionFailure()
                       << "element " << i << " component " << c << ": " << a[i][c] << " vs " << b[i][c];
        }
    }
    return ::testing::AssertionSuccess();
}

// The six arrays the exchange carries are bitwise equal.
inline void expectSameArrays(const qelMesh& a, const qelMesh& b)
{
    const QVD::VertexData& va = *a.getVertexData();
    const QVD::VertexData& vb = *b.getVertexData();
    EXPECT_TRUE(sameValues(va.vertices, vb.vertices, 3)) << "vertices";
    EXPECT_TRUE(sameValues(va.colors, vb.colors, 4)) << "colours";
    EXPECT_TRUE(sameValues(va.normals, vb.normals, 3)) << "normals";
    EXPECT_TRUE(sameValues(va.texCoords, vb.texCoords, 2)) << "texture coordinates";
    EXPECT_TRUE(sameValues(a.getFaceData()->triangles, b.getFaceData()->triangles, 3)) << "triangles";
    EXPECT_TRUE(sameValues(a.getFaceData()->faceNormals, b.getFaceData()->faceNormals, 3)) << "face normals";
}

}  // namespace vtktest
