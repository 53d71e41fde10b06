/*
 * Reads model files through Assimp, either flattened into one set of vertex and triangle arrays or
 * reduced to counts per mesh, and checks a caller's arrays against the flattened form. A failed
 * read comes back as a result with ok false and Assimp's error text, which sameMesh reports before
 * it looks at the arrays. The comparison pairs triangles and corners by position, so both sides
 * must list them in the same order.
 */
#include "support/AssimpMesh.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qeltest {

using QVD::Vector3;

AssimpMesh readWithAssimp(const std::string& path, unsigned int flags)
{
    AssimpMesh mesh;
    // The importer owns the scene and frees it on return, so whatever the result needs is copied
    // out first.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, flags);
    if (!scene) {
        mesh.error = importer.GetErrorString();
        return mesh;
    }
    // One mesh without the set turns it off for the whole file; otherwise texCoords or colors
    // would fall behind positions and a vertex index would no longer pick the matching entry.
    bool allTexCoords = scene->mNumMeshes > 0;
    bool allColors = scene->mNumMeshes > 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        allTexCoords = allTexCoords && scene->mMeshes[m]->HasTextureCoords(0);
        allColors = allColors && scene->mMeshes[m]->HasVertexColors(0);
    }
    mesh.meshCount = scene->mNumMeshes;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* am = scene->mMeshes[m];
        // Face indices count from zero within each mesh, so they are shifted by the vertices
        // already appended: after a first mesh of 4 vertices, index 2 of the second becomes 6.
        const auto base = static_cast<unsigned>(mesh.positions.size());
        for (unsigned v = 0; v < am->mNumVertices; ++v) {
            mesh.positions.emplace_back(am->mVertices[v].x, am->mVertices[v].y, am->mVertices[v].z);
            if (allTexCoords)
                mesh.texCoords.emplace_back(am->mTextureCoords[0][v].x, am->mTextureCoords[0][v].y);
            if (allColors) {
                const aiColor4D& c = am->mColors[0][v];
                mesh.colors.emplace_back(c.r, c.g, c.b, c.a);
            }
        }
        for (unsigned f = 0; f < am->mNumFaces; ++f) {
            const aiFace& face = am->mFaces[f];
            // Points, lines and larger polygons are dropped, so without aiProcess_Triangulate a
            // quad leaves its vertices in positions but no triangle.
            if (face.mNumIndices == 3)
                mesh.triangles.emplace_back(base + face.mIndices[0], base + face.mIndices[1],
                                            base + face.mIndices[2]);
        }
    }
    mesh.ok = true;
    return mesh;
}

AssimpMesh readSceneWithAssimp(const std::string& path)
{
    // readWithAssimp does not walk the node tree, so Assimp itself has to bake the node transforms
    // into the vertices.
    return readWithAssimp(path, aiProcess_Triangulate | aiProcess_PreTransformVertices);
}

namespace {

// Takes our point into Assimp's axes: with ZUpToYUp, (1, 2, 3) becomes (1, 3, -2). That is a
// rotation and keeps the winding, while MirroredZ is a reflection, so sameMesh reverses the
// corners for it alone.
Vector3<float> mapped(const Vector3<float>& p, AssimpAxes axes)
{
    switch (axes) {
    case AssimpAxes::MirroredZ:
        return Vector3<float>(p.x, p.y, -p.z);
    case AssimpAxes::ZUpToYUp:
        return Vector3<float>(p.x, p.z, -p.y);
    case AssimpAxes::Same:
        break;
    }
    return p;
}

// The tolerance is absolute up to magnitude 1 and scales with the peer's value beyond: at 1e-6, a
// peer value of 200 allows 2e-4. The negated comparison makes a NaN on either side count as a
// difference, which a plain > would let pass.
bool differs(float ours, float theirs, float tolerance)
{
    return !(std::abs(ours - theirs) <= tolerance * std::max(1.0f, std::abs(theirs)));
}

template <typename T>
std::string text(const T& v, int n)
{
    std::ostringstream s;
    s << "(";
    for (int k = 0; k < n; ++k)
        s << (k ? ", " : "") << v[k];
    s << ")";
    return s.str();
}

}  // namespace

::testing::AssertionResult sameMesh(const std::vector<Vector3<float>>& positions,
                                    const std::vector<QVD::qelFaceIndices3<unsigned int>>& triangles,
                                    const AssimpMesh& peer, AssimpAxes axes, float tolerance,
                                    const std::vector<QVD::Vector2<float>>& texCoords,
                                    const std::vector<QVD::Color4<float>>& colors)
{
    if (!peer.ok)
        return ::testing::AssertionFailure() << "Assimp could not read the file: " << peer.error;
    if (triangles.size() != peer.triangles.size())
        return ::testing::AssertionFailure()
               << triangles.size() << " triangles, Assimp has " << peer.triangles.size();
    // An empty array on our side skips that attribute's check, even when the peer has the data.
    if (!texCoords.empty() && peer.texCoords.empty())
        return ::testing::AssertionFailure() << "Assimp has no texture coordinates";
    if (!colors.empty() && peer.colors.empty())
        return ::testing::AssertionFailure() << "Assimp has no vertex colours";
    const bool reversed = axes == AssimpAxes::MirroredZ;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (int c = 0; c < 3; ++c) {
            const unsigned ours = triangles[t][c];
            // A reversed winding pairs our corners 0, 1, 2 with the peer's 2, 1, 0; other starting
            // corners are not tried.
            const unsigned theirs = peer.triangles[t][reversed ? 2 - c : c];
            const auto failure = [&](const char* what, const std::string& a, const std::string& b) {
                return ::testing::AssertionFailure() << "triangle " << t << " corner " << c << ": " << what
                                                     << " " << a << " against Assimp's " << b;
            };
            const Vector3<float> p = mapped(positions.at(ours), axes);
            const Vector3<float>& q = peer.positions.at(theirs);
            for (int k = 0; k < 3; ++k)
                if (differs(p[k], q[k], tolerance))
                    return failure("position", text(p, 3), text(q, 3));
            if (!texCoords.empty()) {
                const auto& a = texCoords.at(ours);
                const auto& b = peer.texCoords.at(theirs);
                if (differs(a.x, b.x, 1e-6f) || differs(a.y, b.y, 1e-6f))
                    return failure("texture coordinate", text(a, 2), text(b, 2));
            }
            if (!colors.empty()) {
                const auto& a = colors.at(ours);
                const auto& b = peer.colors.at(theirs);
                if (differs(a.r, b.r, 1e-6f) || differs(a.g, b.g, 1e-6f) || differs(a.b, b.b, 1e-6f) ||
                    differs(a.a, b.a, 1e-6f))
                    return failure("colour", text(std::vector<float>{a.r, a.g, a.b, a.a}, 4),
                                   text(std::vector<float>{b.r, b.g, b.b, b.a}, 4));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

AssimpCounts countWithAssimp(const std::string& path, unsigned int flags)
{
    AssimpCounts r;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, flags);
    if (!scene) {
        r.error = importer.GetErrorString();
        return r;
    }
    r.ok = true;
    r.flags = scene->mFlags;
    r.textures = scene->mNumTextures;
    for (unsigned int i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh& m = *scene->mMeshes[i];
        AssimpMeshCounts c{m.mNumVertices, m.mNumFaces, 0, 0};
        // Marks a vertex once however many faces share it: 4 vertices with the single face 0, 1, 2
        // give usedVertices 3. Indices beyond the mesh's vertices are skipped, which keeps the
        // write inside the vector.
        std::vector<bool> used(m.mNumVertices, false);
        for (unsigned int f = 0; f < m.mNumFaces; ++f) {
            c.triangles += m.mFaces[f].mNumIndices == 3;
            for (unsigned int k = 0; k < m.mFaces[f].mNumIndices; ++k)
                if (m.mFaces[f].mIndices[k] < m.mNumVertices)
                    used[m.mFaces[f].mIndices[k]] = true;
        }
        for (const bool u : used)
            c.usedVertices += u;
        r.meshes.push_back(c);
    }
    return r;
}

}  // namespace qeltest
