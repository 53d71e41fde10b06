/*
 * Builds finished meshes for basic shapes and for a random point cloud. The public methods share
 * one path: where needed they check arguments against a vertex limit, run a builder, put its
 * positions and triangles into a new qelMesh, add texture coordinates or normals if the builder
 * supplies them, and pass the mesh to a common finishing sequence. The point cloud has no
 * triangles, so it runs its own variant of that sequence with a material and point rendering. A
 * refused argument or a failed build gives null. On success the caller gets a raw pointer released
 * from a unique_ptr and so owns the mesh.
 */
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "qel/document/qel2DGrid.h"
#include "qel/document/qelCircle.h"
#include "qel/document/qelCylinder.h"
#include "qel/document/qelIcoSphere.h"
#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMesh.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelBoxWidget.h"
#include "qel/widgets/qelTorus.h"

namespace QVD {

namespace {

using Triangles = std::vector<qelFaceIndices3<unsigned int>>;

// Positions and triangles are copied, so the builder may go out of scope afterwards. A negative id
// wraps in the cast: -1 becomes 4294967295.
std::unique_ptr<qelMesh> newMesh(const std::string& label, int id,
                                 const std::vector<Vector3<float>>& positions, const Triangles& triangles)
{
    auto mesh = std::make_unique<qelMesh>(static_cast<unsigned int>(id), label);
    mesh->getVertexData()->vertices = positions;
    mesh->getFaceData()->triangles = triangles;
    return mesh;
}

// Properties, box, normals (those the builder gave stay), buffers, enabled.
qelMesh* finish(std::unique_ptr<qelMesh> mesh, bool vertexNormals)
{
    mesh->accumulateProperties();
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    // False is passed by getUVSphere and getTorus, which have already filled in the normals of
    // their builders; recomputing would replace those.
    if (vertexNormals)
        mesh->computeVerticesNormals(true);
    mesh->setAttributesEnabled(true);
    mesh->createBuffers();
    mesh->setEnabled(true);
    // Until this release the unique_ptr frees the mesh if a step above throws; from here on the
    // caller owns it.
    return mesh.release();
}

// Both callers do this before computeBoundingBox, so the box is computed for the shifted mesh.
void centreOnVertexMean(qelMesh& mesh)
{
    mesh.translateToOriginBaryCenter(mesh.getBaryCenter());
}

// A latitude-longitude sphere about the y axis: row 0 is the pole at -y, the
// last row the pole at +y, and the last column repeats the first (the seam).
struct UVSphere
{
    // The three per-vertex arrays grow in step, one entry each per grid point, so one index serves
    // all of them.
    std::vector<Vector3<float>> positions;
    std::vector<Vector3<float>> normals;
    std::vector<Vector2<float>> texCoords;
    Triangles triangles;
    float radius;
    // Both counts include the end points and must be at least 2, since build divides by rows - 1
    // and columns - 1.
    unsigned int rows;
    unsigned int columns;

    // Appends the vertices row by row, so point (i, j) has index i * columns + j, then joins
    // neighbouring rows with two triangles per cell. With 3 rows and 5 columns that makes 15
    // vertices and 2 * 4 * 2 = 16 triangles. The arrays are appended to, not cleared, so call it
    // once per object.
    void build()
    {
        const unsigned int a = rows, b = columns;
        for (unsigned int i = 0; i < a; ++i) {
            // Runs from 0 to pi over the rows. With 3 rows, theta is 0, pi/2 and pi, so y is -1, 0
            // and 1 while the ring factor s is 0, 1 and 0.
            const float theta = static_cast<float>(i) * 3.1415927f * (1.0f / static_cast<float>(a - 1));
            const float y = std::sin(theta - 1.5707964f);
            const float s = std::sin(theta);
            for (unsigned int j = 0; j < b; ++j) {
                const float phi = static_cast<float>(j) * 6.2831855f * (1.0f / static_cast<float>(b - 1));
                // Since y squared plus s squared is 1, this is already a unit vector: it serves as
                // the normal, and scaled by the radius it gives the position.
                const Vector3<float> n(std::cos(phi) * s, y, std::sin(phi) * s);
                positions.push_back(Vector3<float>(radius * n.x, radius * y, radius * n.z));
                normals.push_back(n);
                texCoords.push_back(Vector2<float>(static_cast<float>(j) / static_cast<float>(b - 1),
                                                   static_cast<float>(i) / static_cast<float>(a - 1)));
            }
        }
        for (unsigned int f = 0; f + 1 < a; ++f) {
            for (unsigned int i = 0; i + 1 < b; ++i) {
                // p lies in row f and q straight above it in the next row. With 5 columns, f = 1
                // and i = 2 give p = 7 and q = 12, hence (7, 12, 13) and (13, 8, 7), both wound to
                // face outward. In the rows that touch a pole, one triangle of each pair has no
                // area.
                const unsigned int p = f * b + i, q = (f + 1) * b + i;
                triangles.emplace_back(p, q, q + 1);
                triangles.emplace_back(q + 1, p + 1, p);
            }
        }
    }
};

}  // namespace

qelMesh* qelMainDoc::getCylinder(const std::string& label, int id, int sides, float height, float firstRadius,
                                 float secondRadius, int mode)
{
    // Widening to 64 bits before taking the absolute value and doubling avoids int overflow:
    // 2147483647 sides give 4294967296 here. A negative count is measured by its size and then
    // left to the builder to judge.
    if (2ull * static_cast<unsigned long long>(std::llabs(sides)) + 2 > kMaxShapeVertices)
        return nullptr;
    qelCylinder cylinder(sides, height, firstRadius, secondRadius, mode);
    if (!cylinder.build())
        return nullptr;
    return finish(newMesh(label, id, cylinder.getPositions(), cylinder.getTriangles()), true);
}

qelMesh* qelMainDoc::getBox(const std::string& label, int id, float width, float height, float depth)
{
    qelBoxWidget box(width, height, depth);
    box.build();
    auto mesh = newMesh(label, id, box.getVertices(), box.getTriangles());
    mesh->getVertexData()->texCoords = box.getTexCoords();
    return finish(std::move(mesh), true);
}

namespace {

qelMesh* circle(const std::string& label, int id, float radius, unsigned int faces, bool centrePoint)
{
    // Fewer than three faces enclose no area. The limit itself is refused because the centre point
    // may add one vertex to the rim.
    if (faces < 3 || faces >= qelMainDoc::kMaxShapeVertices)
        return nullptr;
    qelCircle builder(radius, faces);
    builder.build(centrePoint);
    return finish(newMesh(label, id, builder.getPositions(), builder.getTriangles()), true);
}

}  // namespace

qelMesh* qelMainDoc::getCircle(const std::string& label, int id, float radius, unsigned int faces)
{
    return circle(label, id, radius, faces, false);
}

qelMesh* qelMainDoc::getCenterPointBasedCircle(const std::string& label, int id, float radius,
                                               unsigned int faces)
{
    return circle(label, id, radius, faces, true);
}

qelMesh* qelMainDoc::getUVSphere(const std::string& label, int id, float radius, unsigned int rows,
                                 unsigned int columns)
{
    // One row or column would make the sphere divide by zero. The product is taken in 64 bits,
    // since 65536 * 65536 would wrap to 0 in 32.
    if (rows < 2 || columns < 2 || static_cast<unsigned long long>(rows) * columns > kMaxShapeVertices)
        return nullptr;
    UVSphere sphere{{}, {}, {}, {}, radius, rows, columns};
    sphere.build();
    auto mesh = newMesh(label, id, sphere.positions, sphere.triangles);
    mesh->getVertexData()->normals = std::move(sphere.normals);
    mesh->getVertexData()->texCoords = std::move(sphere.texCoords);
    return finish(std::move(mesh), false);
}

qelMesh* qelMainDoc::getIcoSphere(const std::string& label, int id, float radius, unsigned int iterations)
{
    qelIcoSphere sphere;
    sphere.setIterations(iterations);
    if (!sphere.build())
        return nullptr;
    // The builder is not given the radius, so its result is scaled here, before finish computes
    // the box and the normals.
    auto mesh = newMesh(label, id, sphere.getPositions(), sphere.getTriangles());
    // The fresh mesh's box is still centred on the origin: the sphere stays there.
    mesh->scale(Vector3<float>(radius, radius, radius));
    return finish(std::move(mesh), true);
}

qelMesh* qelMainDoc::getPlane(const std::string& label, int id, const std::vector<Vector3<float>>& corners)
{
    // The corners must follow the outline in order: both triangles share the diagonal from corner
    // 0 to corner 2, and the texture coordinates go round the same way.
    if (corners.size() != 4)
        return nullptr;
    auto mesh = newMesh(label, id, corners, {{0u, 1u, 2u}, {2u, 3u, 0u}});
    mesh->getVertexData()->texCoords = {Vector2<float>(0, 0), Vector2<float>(1, 0), Vector2<float>(1, 1),
                                        Vector2<float>(0, 1)};
    return finish(std::move(mesh), true);
}

qelMesh* qelMainDoc::getPlane(const std::string& label, int id, float width, float height)
{
    // Width 4 and height 2 give corners from (-2, -1) to (2, 1) at z = 0, centred on the origin
    // and counterclockwise as seen from +z.
    const float w = 0.5f * width, h = 0.5f * height;
    return getPlane(label, id,
                    {Vector3<float>(-w, -h, 0), Vector3<float>(w, -h, 0), Vector3<float>(w, h, 0),
                     Vector3<float>(-w, h, 0)});
}

qelMesh* qelMainDoc::getTorus(const std::string& label, int id, float innerRadius, float outerRadius,
                              unsigned int rings)
{
    if ((static_cast<unsigned long long>(rings) + 1) * (static_cast<unsigned long long>(rings) + 1) >
        kMaxShapeVertices)
        return nullptr;
    qelTorus torus(innerRadius, outerRadius, rings);
    if (!torus.build())
        return nullptr;
    auto mesh = newMesh(label, id, torus.getVertices(), torus.getTriangles());
    mesh->getVertexData()->normals = torus.getNormals();
    mesh->getVertexData()->texCoords = torus.getTexCoords();
    return finish(std::move(mesh), false);
}

qelMesh* qelMainDoc::get2DGrid(const std::string& label, int id, int width, int height, float ratio,
                               int density)
{
    if (density > 0 && width > 0 && height > 0) {
        // Division rounded up: width 10 at density 3 gives (10 + 2) / 3 = 4 columns. Sizes that
        // are not positive skip this estimate and go to the builder.
        const unsigned long long columns = (static_cast<unsigned long long>(width) + density - 1) / density;
        const unsigned long long rows = (static_cast<unsigned long long>(height) + density - 1) / density;
        if (columns * rows > kMaxShapeVertices)
            return nullptr;
    }
    qel2DGrid grid(width, height, ratio, density);
    if (!grid.build())
        return nullptr;
    auto mesh = newMesh(label, id, grid.getPositions(), grid.getTriangles());
    centreOnVertexMean(*mesh);
    return finish(std::move(mesh), true);
}

qelMesh* qelMainDoc::getRandomVertices(const std::string& label, int id, const AABB<float>& box, int count)
{
    if (count < 1 || static_cast<unsigned long long>(count) > kMaxShapeVertices)
        return nullptr;
    // Every call a different cloud: seeded by the clock in 100-ns ticks.
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::mt19937 twister(static_cast<std::uint32_t>(ticks));
    auto uniform = [&twister](float low, float high) {
        // Dividing by 2 to the 32nd gives a fraction below 1: a draw of 2147483648 is 0.5, so the
        // range 2 to 6 yields 4. Rounding to float can still reach the upper bound.
        return static_cast<float>(static_cast<double>(twister()) / 4294967296.0 * (high - low) + low);
    };
    const Vector3<float>& lo = box.getMinPoint();
    const Vector3<float>& hi = box.getMaxPoint();
    auto mesh = std::make_unique<qelMesh>(static_cast<unsigned int>(id), label);
    std::vector<Vector3<float>>& points = mesh->getVertexData()->vertices;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Separate statements fix the order of the draws; as arguments of one call they could be
        // evaluated in any order.
        const float x = uniform(lo.x, hi.x);
        const float y = uniform(lo.y, hi.y);
        const float z = uniform(lo.z, hi.z);
        points.push_back(Vector3<float>(x, y, z));
    }
    // After the shift the given box determines the extent of the cloud but no longer its place.
    centreOnVertexMean(*mesh);
    mesh->accumulateProperties();
    mesh->computeBoundingBox();

    qelMaterial& material = *mesh->getMaterial();
    material.setPerVertexColor(false);
    material.setType(qelMaterial::Pearl, true);
    material.setPearl(true);
    // A light colour: each channel in [0.5, 1].
    const float blue = uniform(0.5f, 1.0f);
    const float green = uniform(0.5f, 1.0f);
    const float red = uniform(0.5f, 1.0f);
    material.setDiffuseColor(red, green, blue, 1.0f);
    material.setShininess(0.0f);

    mesh->setAttributesEnabled(true);
    mesh->createBuffers();
    qelGLProperty& state = mesh->getGLProperty();
    // Without triangles there is no surface to draw, so the vertices themselves are rendered.
    state.setRenderMode(qelGLProperty::RenderPoints);
    state.setLightingEnabled(true);
    state.setPointSize(2.0f);
    mesh->setEnabled(true);
    return mesh.release();
}

}  // namespace QVD
