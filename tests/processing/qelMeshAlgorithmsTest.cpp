/*
 * Checks the static mesh helpers on inputs small enough to work out by hand: edge lists,
 * box-projected texture coordinates, winding, bounding radii, colour maps and tangents. The tests
 * share no state; results come back through a return value or an output argument. Several calls
 * pass mismatched or degenerate input, to pin that the output is then left alone or stays finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qel/processing/qelMeshAlgorithms.h"
#include "support/MeshFixtures.h"

namespace {

using qeltest::Tri;
using qeltest::V3;
using QVD::qelMeshAlgorithms;
using C4 = QVD::Color4<float>;
using V2 = QVD::Vector2<float>;
using Edge = QVD::qelFaceEdge<unsigned int>;

TEST(MeshAlgorithms, SortedEdgesListThreePerTriangle)
{
    // Edges come out triangle by triangle, with the smaller index in front: the closing edge 2-0
    // appears as (0, 2). The edge 1-2 shared by both triangles stays in the list twice, so the
    // sorting is within an edge, not across the list.
    EXPECT_EQ(qelMeshAlgorithms::getSortedEdges({Tri(0, 1, 2), Tri(2, 1, 3)}),
              std::vector<Edge>({Edge(0, 1), Edge(1, 2), Edge(0, 2), Edge(1, 2), Edge(1, 3), Edge(2, 3)}));
}

TEST(MeshAlgorithms, UVCoordinatesProjectOnTheBox)
{
    const std::vector<V3> p{V3(0, 2, 0), V3(4, 2, 0), V3(2, 2, 7), V3(9, 9, 9)};
    std::vector<V2> uv(4, V2(-1, -1));
    qelMeshAlgorithms::computeUVcoordinates(V3(0, 2, 0), V3(4, 2, 7), p, {Tri(0, 1, 2)}, uv);
    // The box is flat in y: divided by 1, v = 0.
    EXPECT_EQ(uv[0].x, 0.0f);
    // u is the distance from the box minimum over the box width in x: 4 / 4 = 1 here, 2 / 4 = 0.5
    // for the next vertex.
    EXPECT_EQ(uv[1].x, 1.0f);
    EXPECT_EQ(uv[2].x, 0.5f);
    EXPECT_EQ(uv[2].y, 0.0f);
    EXPECT_EQ(uv[3].x, -1.0f);  // used by no triangle
    std::vector<V2> tooFew(3);
    qelMeshAlgorithms::computeUVcoordinates(V3(0, 0, 0), V3(1, 1, 1), p, {Tri(0, 1, 2)}, tooFew);
    // Three slots for four vertices: nothing is written. Vertex 1 lies at x = 4, so a computed u
    // would not be 0.
    EXPECT_EQ(tooFew[1].x, 0.0f);
}

TEST(MeshAlgorithms, WindingBySignedArea)
{
    const V3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_FLOAT_EQ(qelMeshAlgorithms::computeSignedArea(a, b, c), 0.5f);
    EXPECT_EQ(qelMeshAlgorithms::getWindingOrder(a, b, c), -1);
    EXPECT_EQ(qelMeshAlgorithms::getWindingOrder(a, c, b), 1);
    // These points span a triangle in space, but all have y = 0. The area is measured in the xy
    // plane, so it is 0 and there is no winding.
    EXPECT_EQ(qelMeshAlgorithms::getWindingOrder(a, b, V3(2, 0, 5)), 0);
    std::vector<Tri> tris{Tri(0, 1, 2), Tri(0, 2, 1)};
    qelMeshAlgorithms::fixFaceWindingUsingSignedArea({a, b, c}, tris);
    // The clockwise triangle is turned by swapping its first and third index: (0, 2, 1) becomes
    // (1, 2, 0).
    EXPECT_EQ(tris, std::vector<Tri>({Tri(0, 1, 2), Tri(1, 2, 0)}));
}

TEST(MeshAlgorithms, BoundingSphereAndLargestRadius)
{
    float r = 0;
    qelMeshAlgorithms::getTriangleBoundingSphere(V3(0, 0, 0), V3(3, 0, 0), V3(0, 4, 0), r);
    // A 3-4-5 right triangle: the longest side is the diameter, so r = 5 / 2.
    EXPECT_FLOAT_EQ(r, 2.5f);
    qelMeshAlgorithms::getTriangleBoundingSphere(V3(0, 0, 0), V3(1, 0, 0), V3(0.5f, std::sqrt(3.0f) / 2, 0),
                                                 r);
    // In an equilateral triangle half a side (0.5) would miss the third corner, so the
    // circumradius, side / sqrt(3), is needed.
    EXPECT_NEAR(r, 1.0f / std::sqrt(3.0f), 1e-6f);
    EXPECT_FLOAT_EQ(qelMeshAlgorithms::computeLargestRadius({V3(1, 0, 0), V3(0, 3, 4)}, V3(0, 0, 0)), 5.0f);
    EXPECT_EQ(qelMeshAlgorithms::computeLargestRadius({}, V3(0, 0, 0)), 0.0f);
}

TEST(MeshAlgorithms, ColourMaps)
{
    const std::vector<V3> p{V3(0, 0, 0), V3(2, 2, 2)};
    std::vector<C4> c(2, C4(0.3f, 0.3f, 0.3f, 0.5f));
    qelMeshAlgorithms::generateGradient(5, p, V3(0, 0, 0), V3(2, 2, 2), C4(1, 0, 0), C4(0, 0, 1), c);
    // The first colour belongs to the box maximum and the second to the minimum.
    EXPECT_EQ(c[1].r, 1.0f);
    EXPECT_EQ(c[1].b, 0.0f);
    EXPECT_EQ(c[0].b, 1.0f);
    EXPECT_EQ(c[0].a, 0.5f);  // alpha stays
    std::vector<C4> same = c;
    qelMeshAlgorithms::generateGradient(11, p, V3(0, 0, 0), V3(2, 2, 2), C4(1, 0, 0), C4(0, 0, 1), same);
    EXPECT_EQ(same[0].b, c[0].b);
    qelMeshAlgorithms::generateGradient(0, p, V3(0, 0, 0), V3(2, 2, 2), C4(), C4(), c);
    EXPECT_EQ(c[1].g, 1.0f);
    // A box flat in z gives the coordinate 0 there, never a NaN.
    qelMeshAlgorithms::generateGradient(0, {V3(1, 1, 0)}, V3(0, 0, 0), V3(2, 2, 0), C4(), C4(),
                                        same = {C4()});
    EXPECT_EQ(same[0].b, 0.0f);
    EXPECT_EQ(same[0].r, 0.5f);

    std::vector<C4> f(2);
    qelMeshAlgorithms::generateFeatureMap({V3(1, 0, 0), V3(-1, 0, 0)}, f);
    EXPECT_NEAR(f[0].r, 0.0f, 1e-6f);
    EXPECT_NEAR(f[0].g, 1.0f, 1e-6f);
    // The channels are not clamped to 0..1: this one reaches -1.
    EXPECT_NEAR(f[0].b, -1.0f, 1e-6f);
    EXPECT_NEAR(f[1].r, 1.0f, 1e-6f);
    EXPECT_NEAR(f[1].g, 1.0f, 1e-6f);
    EXPECT_NEAR(f[1].b, 1.0f, 1e-6f);

    std::vector<C4> n(1);
    qelMeshAlgorithms::generateNormalsMap({V3(0, -1, 1)}, n);
    // Each component is mapped by n * 0.5 + 0.5, so 0, -1, 1 become 0.5, 0, 1.
    EXPECT_EQ(n[0].r, 0.5f);
    EXPECT_EQ(n[0].g, 0.0f);
    EXPECT_EQ(n[0].b, 1.0f);
    qelMeshAlgorithms::generateNormalsMap({V3(0, -1, 1), V3(0, 0, 0)}, n);  // sizes differ
    EXPECT_EQ(n.size(), 1u);
}

TEST(MeshAlgorithms, TangentsOfATexturedQuad)
{
    const std::vector<V3> p{V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0), V3(0, 1, 0)};
    const std::vector<V3> normals(4, V3(0, 0, 1));
    const std::vector<V2> uv{V2(0, 0), V2(1, 0), V2(1, 1), V2(0, 1)};
    std::vector<QVD::Vector4<float>> t;
    qelMeshAlgorithms::generateTangents(p, normals, {Tri(0, 1, 2), Tri(0, 2, 3)}, uv, t);
    ASSERT_EQ(t.size(), 4u);
    for (const auto& v : t) {
        EXPECT_NEAR(v.x, 1.0f, 1e-6f);
        EXPECT_NEAR(v.y, 0.0f, 1e-6f);
        EXPECT_EQ(v.w, 1.0f);
    }
    // Texture coordinates spanning no area add nothing (no NaN).
    std::vector<QVD::Vector4<float>> flat;
    qelMeshAlgorithms::generateTangents(p, normals, {Tri(0, 1, 2)}, std::vector<V2>(4, V2(0.5f, 0.5f)), flat);
    // The output is sized by the vertices, so vertex 3 has an entry although no triangle uses it.
    ASSERT_EQ(flat.size(), 4u);
    EXPECT_EQ(flat[0].x, 0.0f);
    EXPECT_EQ(flat[0].w, 1.0f);
}

}  // namespace
