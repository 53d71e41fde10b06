/*
 * Reads model files through Assimp into a list of engine meshes, and writes picked meshes back out
 * through Assimp's exporters. On the way in, import gets a scene from the isolated reader and
 * Parse hands its meshes to ProcessMesh, which copies the geometry and passes the material on to
 * ProcessMaterial. The scene belongs to the importer held beside it, so the two are dropped
 * together. On the way out, exportAs filters the meshes, has buildScene assemble a temporary
 * aiScene, and tries the writers of the extension in turn, reading each result back and counting
 * its triangles.
 */
#include "qel/meshio/qelAssimpHandler.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshio/qelAssimpIsolatedReader.h"
#include "qel/meshio/qelModelTexture.h"
#include "qel/meshio/qelTextureImages.h"
#include "qel/render/qelGLProperty.h"
#include "qel/render/qelImageFile.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTexture2D.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelStringUtil.h"

namespace QVD {

namespace {

// Later types replace the image of earlier ones.
constexpr aiTextureType kTextureOrder[] = {
    aiTextureType_AMBIENT,    aiTextureType_DIFFUSE,   aiTextureType_DISPLACEMENT, aiTextureType_EMISSIVE,
    aiTextureType_HEIGHT,     aiTextureType_LIGHTMAP,  aiTextureType_NORMALS,      aiTextureType_OPACITY,
    aiTextureType_REFLECTION, aiTextureType_SHININESS, aiTextureType_SPECULAR};

// Upper bound that ProcessMaterial puts on a file's shininess: 250 becomes 99, while 20 stays 20.
constexpr float kMaxShininess = 99.0f;

// An aiString is a fixed buffer of MAXLEN bytes with the terminating zero among them, so longer
// text is cut to the MAXLEN - 1 bytes that fit.
aiString toAiString(const std::string& s)
{
    aiString a;
    a.Set(s.substr(0, MAXLEN - 1));
    return a;
}

// Compressed images (PNG, JPEG, TGA ... with mHeight 0) are decoded; raw
// texels are B, G, R, A bytes, which is OpenCV's own order.
cv::Mat embeddedImage(const aiTexture& texture, std::string& reason)
{
    if (!texture.pcData || texture.mWidth == 0) {
        reason = "it holds no pixels";
        return {};
    }
    // With mHeight 0, mWidth is the number of compressed bytes at pcData and not a width in
    // pixels.
    if (texture.mHeight == 0)
        return qelImageFile::decode(reinterpret_cast<const unsigned char*>(texture.pcData), texture.mWidth,
                                    reason);
    // Keeps both the bytes of a row (4 per texel) and the texel count within int. A claim of 40000
    // by 60000 is refused, since INT32_MAX / 40000 is 53687. Dividing instead of multiplying keeps
    // the test itself from overflowing.
    if (texture.mWidth > INT32_MAX / 4 || texture.mHeight > INT32_MAX / texture.mWidth) {
        reason = "it claims " + std::to_string(texture.mWidth) + " by " + std::to_string(texture.mHeight) +
                 " pixels";
        return {};
    }
    // The Mat constructor only wraps the scene's memory; the clone gives the result pixels of its
    // own, which outlive the scene.
    return cv::Mat(static_cast<int>(texture.mHeight), static_cast<int>(texture.mWidth), CV_8UC4,
                   texture.pcData)
        .clone();
}

// Returns false in every case, so that a caller can report and fail in one statement. The reason
// goes both to the standard error stream and to the file report.
bool refuse(const std::string& reason)
{
    std::fprintf(stderr, "Assimp: %s\n", reason.c_str());
    qelFileReport::refuse(reason);
    return false;
}

// Triangles whose three corners lie among the vertices.
std::size_t countUsableTriangles(const qelMesh& mesh)
{
    // Indices are unsigned, so one upper bound is enough. A mesh without vertices has n = 0 and
    // counts no triangle at all.
    const std::size_t n = mesh.nbVertices();
    return static_cast<std::size_t>(std::count_if(
        mesh.getFaceData()->triangles.begin(), mesh.getFaceData()->triangles.end(),
        [n](const qelFaceIndices3<unsigned int>& t) { return t.V1() < n && t.V2() < n && t.V3() < n; }));
}

// Turns every triangle that winds clockwise about its vertex normals, as
// left-handed formats (DirectX .x) and some broken files do: GL takes those for
// back faces, and two-sided lighting turns the file's normals away from the light.
void windTrianglesAlongTheirNormals(qelMesh& mesh)
{
    // The corner indices are used unchecked, so the caller must have dropped every triangle that
    // points past the vertices.
    const std::vector<Vector3<float>>& p = mesh.getVertexData()->vertices;
    const std::vector<Vector3<float>>& n = mesh.getVertexData()->normals;
    // Without exactly one normal per vertex there is no direction to compare with, and indexing
    // the normals could run past their end.
    if (n.size() != p.size())
        return;
    for (qelFaceIndices3<unsigned int>& t : mesh.getFaceData()->triangles) {
        // Corners (0,0,0), (1,0,0), (0,1,0) give the face direction (0,0,1). With three normals of
        // (0,0,-1) the dot product is -3, so the second and third corners change places. A
        // triangle without area gives 0 and stays as it is.
        const Vector3<float> face = (p[t.V2()] - p[t.V1()]).cross(p[t.V3()] - p[t.V1()]);
        if (face.dot(n[t.V1()] + n[t.V2()] + n[t.V3()]) < 0.0f)
            t = qelFaceIndices3<unsigned int>(t.V1(), t.V3(), t.V2());
    }
}

}  // namespace

// The constructor and destructor are defined here because the header only forward-declares
// Assimp::Importer and qelMeshList, and a unique_ptr needs the complete type to delete what it
// holds.
qelAssimpHandler::qelAssimpHandler() = default;

qelAssimpHandler::~qelAssimpHandler() = default;

void qelAssimpHandler::clearAssimp()
{
    // The importer owns the scene, so m_scene would dangle after this reset if it were not set to
    // null as well. Pointers handed out by getScene end here too.
    m_importer.reset();
    m_scene = nullptr;
}

void qelAssimpHandler::clearMeshes()
{
    m_meshes.reset();
}

bool qelAssimpHandler::import(const std::string& path)
{
    // The previous scene and meshes go first, even if the new file then turns out to be
    // unreadable. Callers that still need the old meshes must have taken them out of the list.
    clearAssimp();
    clearMeshes();
    m_importer = std::make_unique<Assimp::Importer>();
    // Assimp's own steps crash on some scenes its importers make (a RAW file
    // of its test models takes PreTransformVertices to a null node): the
    // validation runs first and refuses them. Its importers crash on some
    // malformed files themselves: they read in a process of their own. The
    // helper that decodes textures loads meanwhile.
    qelImageFile::startDecoder();
    std::string reason;
    m_scene =
        qelAssimpIsolatedReader::read(*m_importer, path, m_flags | aiProcess_ValidateDataStructure, reason);
    if (!m_scene) {
        std::fprintf(stderr, "Assimp cannot import %s: %s\n", path.c_str(), reason.c_str());
        qelFileReport::refuse(reason);
        return false;
    }
    // The list is made only once a scene is there, so getMeshes gives null after a failed import.
    m_meshes = std::make_unique<qelMeshList>();
    // Must be set before Parse: the mesh labels and the lookup of texture files both start from
    // m_path.
    m_path = path;
    Parse();
    return true;
}

void qelAssimpHandler::Parse()
{
    qelTextureImages textures;
    // Walks the scene's flat mesh array and not its nodes, so node transforms are not applied
    // here. The default flags include PreTransformVertices, which bakes them into the vertices
    // beforehand; a caller that clears that flag gets meshes in their local coordinates.
    for (unsigned int i = 0; i < m_scene->mNumMeshes; ++i)
        ProcessMesh(m_scene->mMeshes[i], m_scene, textures);
}

void qelAssimpHandler::ProcessMesh(const aiMesh* m, const aiScene* scene, qelTextureImages& textures)
{
    if (!m || !scene)
        return;
    // Without a vertex array n is 0, whatever count Assimp gives, so the loops below read nothing
    // and every face fails the index test.
    const unsigned int n = m->mVertices ? m->mNumVertices : 0;
    const bool hasFaces = m->mFaces && m->mNumFaces > 0;
    if (n == 0 && !hasFaces)
        return;
    // The id is the current size of the list, not Assimp's mesh index. If the second of three
    // Assimp meshes is empty, the first and third get ids 0 and 1.
    qelMesh* mesh = m_meshes->add(static_cast<unsigned int>(m_meshes->getSize()),
                                  qelStringUtil::extractFileNameWithExt(m_path));
    mesh->setFilePath(m_path);

    VertexData& vd = *mesh->getVertexData();
    vd.vertices.reserve(n);
    for (unsigned int i = 0; i < n; ++i)
        vd.vertices.emplace_back(m->mVertices[i].x, m->mVertices[i].y, m->mVertices[i].z);
    if (m->mNormals) {
        vd.normals.reserve(n);
        for (unsigned int i = 0; i < n; ++i)
            vd.normals.emplace_back(m->mNormals[i].x, m->mNormals[i].y, m->mNormals[i].z);
    }
    // Only the first set of texture coordinates is taken, and of it only the first two components.
    if (m->mTextureCoords[0]) {
        vd.texCoords.reserve(n);
        for (unsigned int i = 0; i < n; ++i)
            vd.texCoords.emplace_back(m->mTextureCoords[0][i].x, m->mTextureCoords[0][i].y);
    }
    if (m->mColors[0]) {
        vd.colors.reserve(n);
        for (unsigned int i = 0; i < n; ++i) {
            const aiColor4D& c = m->mColors[0][i];
            vd.colors.emplace_back(c.r, c.g, c.b, c.a);
        }
    }
    if (hasFaces) {
        auto& triangles = mesh->getFaceData()->triangles;
        // An upper bound, since the loop may skip faces.
        triangles.reserve(m->mNumFaces);
        for (unsigned int f = 0; f < m->mNumFaces; ++f) {
            // The number of indices is tested before the indices themselves, so that a point,
            // which has one, never has a second or third read.
            const aiFace& face = m->mFaces[f];
            // Points and lines stay out; so would an index Assimp got wrong.
            if (face.mNumIndices != 3 || face.mIndices[0] >= n || face.mIndices[1] >= n ||
                face.mIndices[2] >= n)
                continue;
            triangles.emplace_back(face.mIndices[0], face.mIndices[1], face.mIndices[2]);
        }
        // Has to follow the filter above, because it looks up vertices and normals by index
        // without a check.
        windTrianglesAlongTheirNormals(*mesh);
    }
    // An index outside the scene's materials, or a null entry, leaves the mesh with the material
    // it was created with.
    if (m->mMaterialIndex < scene->mNumMaterials && scene->mMaterials[m->mMaterialIndex])
        ProcessMaterial(scene->mMaterials[m->mMaterialIndex], scene, *mesh, textures);
}

// Copies what the Assimp material defines and nothing else: a key that is absent leaves the mesh's
// own setting untouched. The results go into the mesh's material, GL properties and texture, so
// the handler itself stays unchanged.
void qelAssimpHandler::ProcessMaterial(const aiMaterial* mat, const aiScene* scene, qelMesh& mesh,
                                       qelTextureImages& textures) const
{
    qelMaterial& material = *mesh.getMaterial();
    qelGLProperty& gl = mesh.getGLProperty();

    aiString name;
    if (aiGetMaterialString(mat, AI_MATKEY_NAME, &name) == AI_SUCCESS)
        material.setLabel(name.C_Str());
    aiColor4D c;
    // The alpha of these colours is not used; transparency comes from the opacity key further
    // down.
    if (mat->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
        material.setDiffuseColor(c.r, c.g, c.b);
    if (mat->Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS)
        material.setSpecularColor(c.r, c.g, c.b);
    if (mat->Get(AI_MATKEY_COLOR_AMBIENT, c) == AI_SUCCESS)
        material.setAmbientColor(c.r, c.g, c.b);
    if (mat->Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS)
        material.setEmissionColor(c.r, c.g, c.b);

    int value = 0;
    // count is the room in the target when a call starts and the number of values read when it
    // ends, which is why it is set back to 1 before each of the calls below.
    unsigned int count = 1;
    if (aiGetMaterialIntegerArray(mat, AI_MATKEY_TWOSIDED, &value, &count) == AI_SUCCESS) {
        // A one-sided material only turns back face culling on. A two-sided one turns both kinds
        // off, since either would hide one of its sides.
        if (value == 0) {
            gl.setBackFaceCullingEnabled(true);
        } else {
            gl.setBackFaceCullingEnabled(false);
            gl.setFrontFaceCullingEnabled(false);
        }
    }
    count = 1;
    if (aiGetMaterialIntegerArray(mat, AI_MATKEY_ENABLE_WIREFRAME, &value, &count) == AI_SUCCESS)
        gl.setPolygonModeFront(value ? qelGLProperty::PolygonLine : qelGLProperty::PolygonFill);
    float f = 0.0f;
    count = 1;
    if (aiGetMaterialFloatArray(mat, AI_MATKEY_OPACITY, &f, &count) == AI_SUCCESS)
        material.setAlpha(f);
    count = 1;
    if (aiGetMaterialFloatArray(mat, AI_MATKEY_SHININESS, &f, &count) == AI_SUCCESS)
        material.setShininess(std::min(f, kMaxShininess));
    count = 1;
    // Scales the specular colour, so it must come after the colour itself has been read: 0.8 with
    // a strength of 0.5 becomes 0.4 in each channel.
    if (aiGetMaterialFloatArray(mat, AI_MATKEY_SHININESS_STRENGTH, &f, &count) == AI_SUCCESS) {
        const float* s = material.getSpecularColor();
        material.setSpecularColor(s[0] * f, s[1] * f, s[2] * f);
    }
    count = 1;
    // Gouraud, Phong and Blinn turn the shading model on and any other value turns it off; a
    // material without the key keeps the mesh's setting.
    if (aiGetMaterialIntegerArray(mat, AI_MATKEY_SHADING_MODEL, &value, &count) == AI_SUCCESS)
        gl.setShadingModelEnabled(value == aiShadingMode_Gouraud || value == aiShadingMode_Phong ||
                                  value == aiShadingMode_Blinn);

    for (const aiTextureType type : kTextureOrder) {
        aiString texturePath;
        // Index 0 asks for the first texture of the type; further layers of the same type are not
        // read.
        if (aiGetMaterialTexture(mat, type, 0, &texturePath) != AI_SUCCESS)
            continue;
        bool loaded = false;
        // "*N" names the scene's N-th embedded texture; some formats name
        // embedded textures by their original file name.
        if (const aiTexture* embedded = scene->GetEmbeddedTexture(texturePath.C_Str())) {
            // The first text tells the user where the image sits, as in '*0' embedded in
            // 'car.glb'. The function passed along decodes on demand and points into the scene, so
            // it must not be called after clearAssimp.
            loaded = textures.loadEmbedded(
                mesh,
                "'" + std::string(texturePath.C_Str()) + "' embedded in '" +
                    qelStringUtil::extractFileNameWithExt(m_path) + "'",
                [embedded](std::string& reason) { return embeddedImage(*embedded, reason); });
        } else {
            loaded = textures.loadFile(mesh, resolveTexturePath(m_path, texturePath.C_Str()));
        }
        // Skipping here keeps the wrap mode of an image that failed to load from being put on the
        // texture an earlier type left on the mesh.
        if (!loaded)
            continue;
        // The mode of the U direction stands for the whole texture. A missing key or the decal
        // mode leaves the wrap mode as it is.
        int mapMode = 0;
        if (aiGetMaterialInteger(mat, AI_MATKEY_MAPPINGMODE_U(type, 0), &mapMode) == AI_SUCCESS) {
            if (mapMode == aiTextureMapMode_Wrap)
                mesh.getTexture2D()->setTextureWrapMode(qelTextureAbstract::WrapRepeat);
            else if (mapMode == aiTextureMapMode_Clamp)
                mesh.getTexture2D()->setTextureWrapMode(qelTextureAbstract::WrapClamp);
            // glTF's mirrored repeat: left at the clamped default, coordinates beyond 0..1
            // would all take the image's edge.
            else if (mapMode == aiTextureMapMode_Mirror)
                mesh.getTexture2D()->setTextureWrapMode(qelTextureAbstract::WrapMirroredRepeat);
        }
    }
}

// Compares the extension exactly, so it has to come without a dot and in Assimp's lower case;
// exportAs converts it first. One extension can have several writers: "obj" has one with and one
// without a material file.
std::vector<std::string> qelAssimpHandler::GetCompatibleFormats(const Assimp::Exporter& exporter,
                                                                const std::string& extension)
{
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < exporter.GetExportFormatCount(); ++i) {
        const aiExportFormatDesc* desc = exporter.GetExportFormatDescription(i);
        if (desc && desc->fileExtension && extension == desc->fileExtension)
            ids.push_back(desc->id);
    }
    return ids;
}

std::vector<std::pair<std::string, std::string>> qelAssimpHandler::getAssimpExportedFormats()
{
    Assimp::Exporter exporter;
    std::vector<std::pair<std::string, std::string>> formats;
    for (std::size_t i = 0; i < exporter.GetExportFormatCount(); ++i) {
        const aiExportFormatDesc* desc = exporter.GetExportFormatDescription(i);
        // A missing description or extension becomes empty text, which the test below drops, so
        // desc is not null wherever it is used there.
        const std::string ext = desc && desc->fileExtension ? desc->fileExtension : "";
        const bool known =
            std::any_of(formats.begin(), formats.end(), [&ext](const auto& f) { return f.second == ext; });
        // Assimp takes ".stp" for IFC when it reads, and writes STEP AP214 files under it.
        if (!ext.empty() && ext != "stp" && !known && isExtensionSupported(ext))
            formats.emplace_back(desc->description ? desc->description : ext, ext);
    }
    return formats;
}

// The arrays are allocated with new[] because the aiMesh takes them over and deletes them in its
// destructor. A mesh without vertices leaves the target empty.
void qelAssimpHandler::SetVerticesData(aiMesh* target, const qelMesh* mesh)
{
    if (!target || !mesh || mesh->nbVertices() == 0)
        return;
    const VertexData& vd = *mesh->getVertexData();
    const std::size_t n = vd.vertices.size();
    target->mNumVertices = static_cast<unsigned int>(n);
    target->mVertices = new aiVector3D[n];
    for (std::size_t i = 0; i < n; ++i)
        target->mVertices[i] = aiVector3D(vd.vertices[i].x, vd.vertices[i].y, vd.vertices[i].z);
    // Exporters read every optional array for every vertex.
    if (vd.normals.size() == n) {
        target->mNormals = new aiVector3D[n];
        for (std::size_t i = 0; i < n; ++i)
            target->mNormals[i] = aiVector3D(vd.normals[i].x, vd.normals[i].y, vd.normals[i].z);
    }
    if (vd.colors.size() == n) {
        target->mColors[0] = new aiColor4D[n];
        for (std::size_t i = 0; i < n; ++i)
            target->mColors[0][i] = aiColor4D(vd.colors[i].r, vd.colors[i].g, vd.colors[i].b, vd.colors[i].a);
    }
    if (vd.texCoords.size() == n) {
        target->mTextureCoords[0] = new aiVector3D[n];
        // Tells the writers that only u and v count; the third component is filled with 0.
        target->mNumUVComponents[0] = 2;
        for (std::size_t i = 0; i < n; ++i)
            target->mTextureCoords[0][i] = aiVector3D(vd.texCoords[i].x, vd.texCoords[i].y, 0.0f);
    }
}

void qelAssimpHandler::SetFacesData(aiMesh* target, const qelMesh* mesh)
{
    if (!target || !mesh)
        return;
    // The array needs its exact size up front, so the triangles are counted first and filtered
    // again by the same test below. Were the two tests to differ, k could run past the array or
    // leave faces without indices. With 3 vertices, (0,1,2) is written and (0,1,3) is not.
    const std::size_t count = countUsableTriangles(*mesh);
    if (count == 0)
        return;
    const std::size_t n = mesh->nbVertices();
    target->mFaces = new aiFace[count];
    target->mNumFaces = static_cast<unsigned int>(count);
    std::size_t k = 0;
    for (const auto& t : mesh->getFaceData()->triangles) {
        if (t.V1() >= n || t.V2() >= n || t.V3() >= n)
            continue;
        aiFace& face = target->mFaces[k++];
        face.mNumIndices = 3;
        face.mIndices = new unsigned int[3]{t.V1(), t.V2(), t.V3()};
    }
}

void qelAssimpHandler::SetMaterialData(aiMaterial* target, const qelMesh* mesh)
{
    if (!target || !mesh || !mesh->getMaterial())
        return;
    const qelMaterial& material = *mesh->getMaterial();
    const qelGLProperty& gl = mesh->getGLProperty();
    aiString name = toAiString(mesh->getLabel());
    // AddProperty copies the value into the material, so locals can be passed throughout this
    // method.
    target->AddProperty(&name, AI_MATKEY_NAME);
    const auto colour = [](const float* c) { return aiColor4D(c[0], c[1], c[2], c[3]); };
    aiColor4D diffuse = colour(material.getDiffuseColor());
    aiColor4D specular = colour(material.getSpecularColor());
    aiColor4D ambient = colour(material.getAmbientColor());
    aiColor4D emissive = colour(material.getEmissionColor());
    target->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    target->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    target->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    target->AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
    int twoSided = gl.isTwoSidedLightingEnabled() ? 1 : 0;
    int wireframe =
        (gl.getRenderMode() == 3 || gl.getPolygonModeFront() == qelGLProperty::PolygonLine) ? 1 : 0;
    target->AddProperty(&twoSided, 1, AI_MATKEY_TWOSIDED);
    target->AddProperty(&wireframe, 1, AI_MATKEY_ENABLE_WIREFRAME);
    // The opacity is the fourth component of the diffuse colour.
    float opacity = material.getDiffuseColor()[3];
    float shininess = material.getShininess();
    const float* s = material.getSpecularColor();
    float strength = (s[0] + s[1] + s[2]) / 3.0f;
    target->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
    target->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    target->AddProperty(&strength, 1, AI_MATKEY_SHININESS_STRENGTH);
    const qelTexture2D* texture = mesh->getTexture2D();
    if (texture && !texture->getImage().empty() && !texture->getImagePath().empty()) {
        aiString imageName = toAiString(qelStringUtil::extractFileNameWithExt("/" + texture->getImagePath()));
        target->AddProperty(&imageName, AI_MATKEY_NAME);
    }
}

// The caller takes over the returned texture; buildScene passes it on to the scene. Null stands
// for a mesh without an image as well as for one that cannot be encoded.
aiTexture* qelAssimpHandler::SetTextureData(const qelMesh* mesh)
{
    const qelTexture2D* texture = mesh ? mesh->getTexture2D() : nullptr;
    if (!texture || texture->getImage().empty())
        return nullptr;
    // The held image is flipped for GL; files keep the first row on top.
    cv::Mat upright;
    cv::flip(texture->getImage(), upright, 0);
    std::vector<unsigned char> png;
    // OpenCV reports an image it cannot encode either by returning false or by throwing; both end
    // as null, and the mesh is then written without a texture.
    try {
        if (!cv::imencode(".png", upright, png) || png.empty())
            return nullptr;
    } catch (const cv::Exception&) {
        return nullptr;
    }
    auto* embedded = new aiTexture();
    // Height 0 with the byte count as width is Assimp's mark for a compressed image, the same
    // layout embeddedImage reads.
    embedded->mWidth = static_cast<unsigned int>(png.size());
    embedded->mHeight = 0;
    std::strcpy(embedded->achFormatHint, "png");
    // Rounds up to whole texels of 4 bytes: 10 bytes of PNG need (10 + 3) / 4 = 3 texels, where
    // plain division would give 2 and the copy would overrun them.
    embedded->pcData = new aiTexel[(png.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
    std::memcpy(embedded->pcData, png.data(), png.size());
    return embedded;
}

bool qelAssimpHandler::exportAs(const qelMeshList* list, const char* extension, const char* path,
                                unsigned int preprocessing)
{
    if (!list || !extension || !path)
        return false;
    const std::string ext = qelStringUtil::convertToLower(extension);
    std::vector<const qelMesh*> meshes;
    std::size_t triangles = 0;
    for (const qelMesh* mesh : list->getList()) {
        // Meshes that are null, not picked or without vertices count as 0 and drop out. The sum
        // over the others is what the file must hold later: meshes of 12 and 20 usable triangles
        // make 32.
        const std::size_t usable =
            mesh && mesh->isPicked() && mesh->nbVertices() > 0 ? countUsableTriangles(*mesh) : 0;
        if (usable > 0) {
            meshes.push_back(mesh);
            triangles += usable;
        }
    }
    // This refusal and the ones below come before anything is written, so a file already at the
    // path survives them. Once a writer has been tried, a failure removes the file.
    if (meshes.empty())
        return refuse("none of the selected meshes holds a triangle to write");
    Assimp::Exporter exporter;
    const std::vector<std::string> ids = GetCompatibleFormats(exporter, ext);
    // Matches only when pbrt is the sole writer of the extension.
    if (ids == std::vector<std::string>{"pbrt"})
        return refuse("Assimp's pbrt writer is not used: it needs a camera and crashes without one");
    if (ids.empty())
        return refuse("no writer knows the extension \"." + ext + "\"");
    if (!isExtensionSupported(ext))
        return refuse("Assimp cannot read back what it writes as \"." + ext +
                      "\", so nothing could tell whether the file holds the meshes");

    // The scene lives on the stack and its destructor deletes the nodes, meshes, materials and
    // textures that buildScene allocates, on each way out of this function.
    aiScene scene;
    buildScene(scene, meshes, qelStringUtil::extractFilePath(path));
    // Each writer of the extension in Assimp's order, until one writes a file
    // that reads back with every triangle.
    std::string reason;
    for (const std::string& id : ids) {
        if (exporter.Export(&scene, id, path, preprocessing) != aiReturn_SUCCESS) {
            // Only the first writer's reason is kept, as it is the one Assimp lists first for the
            // extension.
            if (reason.empty())
                reason = "Assimp's " + id + " writer failed: " + exporter.GetErrorString();
            continue;
        }
        // A new importer for each attempt; it owns the scene behind back, which is valid until the
        // end of this pass.
        Assimp::Importer importer;
        std::string unread;
        // Triangulate makes a file that stores polygons comparable, as a quad counts as two
        // triangles. FindDegenerates from the import flags is left out, because it may turn thin
        // triangles into lines and lower the count.
        const aiScene* back = qelAssimpIsolatedReader::read(importer, path, aiProcess_Triangulate, unread);
        std::size_t read = 0;
        for (unsigned int m = 0; back && m < back->mNumMeshes; ++m)
            for (unsigned int f = 0; f < back->mMeshes[m]->mNumFaces; ++f)
                read += back->mMeshes[m]->mFaces[f].mNumIndices == 3;
        // The count must match exactly: with 32 triangles expected, 31 and 33 both send the loop
        // on to the next writer.
        if (back && read == triangles)
            return true;
        if (reason.empty())
            reason = back ? "Assimp's " + id + " writer wrote a file that holds " + std::to_string(read) +
                                " of the " + std::to_string(triangles) + " triangles"
                          : "Assimp's " + id + " writer wrote a file that Assimp cannot read back (" +
                                unread + ")";
    }
    // What is left would be taken for the meshes.
    std::remove(path);
    // The reason is never empty here: there is at least one writer, and the first pass that fails
    // fills it in.
    return refuse(reason);
}

void qelAssimpHandler::buildScene(aiScene& scene, const std::vector<const qelMesh*>& meshes,
                                  const std::string& folder)
{
    // One child node per mesh: writers such as 3MF write the root's children
    // as the objects of the file, and the root's own meshes not at all.
    const unsigned int n = static_cast<unsigned int>(meshes.size());
    scene.mRootNode = new aiNode();
    scene.mRootNode->mChildren = new aiNode*[n];
    scene.mRootNode->mNumChildren = n;
    scene.mMeshes = new aiMesh*[n]();
    scene.mNumMeshes = n;
    scene.mMaterials = new aiMaterial*[n]();
    scene.mNumMaterials = n;
    std::vector<aiTexture*> textures;
    // Mesh, material and node share the index k. Each new object is put into the scene as soon as
    // it exists, which makes the scene its owner.
    for (unsigned int k = 0; k < n; ++k) {
        const qelMesh* mesh = meshes[k];
        aiMesh* target = new aiMesh();
        scene.mMeshes[k] = target;
        target->mMaterialIndex = k;
        target->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        SetVerticesData(target, mesh);
        SetFacesData(target, mesh);
        aiMaterial* material = new aiMaterial();
        scene.mMaterials[k] = material;
        SetMaterialData(material, mesh);
        aiNode* node = new aiNode(mesh->getLabel());
        node->mParent = scene.mRootNode;
        node->mMeshes = new unsigned int[1]{k};
        node->mNumMeshes = 1;
        scene.mRootNode->mChildren[k] = node;

        const qelTexture2D* texture = mesh->getTexture2D();
        if (!texture || texture->getImage().empty())
            continue;
        // An image with a file is referenced by its path, cut to the bare name when it lies in the
        // folder of the exported file, so that the two can move together. The folders are compared
        // as text, so another spelling of the same folder keeps the full path.
        std::string reference = texture->getImagePath();
        if (reference.empty()) {
            aiTexture* embedded = SetTextureData(mesh);
            if (!embedded)
                continue;
            // The number is the position the texture is about to take in the list, so the first
            // embedded one is "*0" and the second "*1". Images that failed to encode take no
            // number.
            reference = "*" + std::to_string(textures.size());
            textures.push_back(embedded);
        } else if (qelStringUtil::extractFilePath(reference) == folder) {
            reference = qelStringUtil::extractFileNameWithExt(reference);
        }
        aiString texturePath = toAiString(reference);
        material->AddProperty(&texturePath, AI_MATKEY_TEXTURE(aiTextureType_DIFFUSE, 0));
    }
    // The number of embedded images is known only after the loop. The scene takes over the
    // pointers; the vector held them just until now.
    if (!textures.empty()) {
        scene.mTextures = new aiTexture*[textures.size()];
        std::copy(textures.begin(), textures.end(), scene.mTextures);
        scene.mNumTextures = static_cast<unsigned int>(textures.size());
    }
}

std::vector<std::string> qelAssimpHandler::getAssimpImportedExtensions()
{
    std::string text;
    Assimp::Importer().GetExtensionList(text);
    std::vector<std::string> extensions;
    if (text.size() <= 2)
        return extensions;
    const std::string separator = ";*.";
    // Assimp gives one text such as "*.3ds;*.obj". Starting at 2 skips the first "*."; the
    // separator is found at 5, which yields "3ds", and the next name starts at 5 + 3 = 8. The last
    // name has no separator after it and ends the loop.
    std::size_t start = 2;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        extensions.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + separator.size();
    }
    return extensions;
}

bool qelAssimpHandler::isExtensionSupported(const std::string& extension)
{
    // Assimp expects the leading dot, which callers of this method leave out.
    return Assimp::Importer().IsExtensionSupported("." + extension);
}

}  // namespace QVD
