/*
 * Checks that qelAssimpHandler turns files into qelMesh objects, and meshes back into files, in
 * agreement with what Assimp itself reads. The import tests either build a one-triangle scene with
 * writeScene or take a real model, run it through importFile, and inspect the meshes held by the
 * returned Imported. The export tests call exportAs and read the result back, either with the
 * handler or with Assimp directly through countWithAssimp. Tests that look at textures use a
 * fixture derived from GLContextFixture, the others are plain tests. Temporary directories hold
 * the written files, and several loops overwrite one file name on each pass.
 */
#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <type_traits>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshio/qelAssimpHandler.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTexture2D.h"
#include "qel/util/qelFileReport.h"
#include "support/AssimpMesh.h"
#include "support/GLContextFixture.h"
#include "support/TestData.h"
#include "support/TgaImage.h"

namespace fs = std::filesystem;
using QVD::qelAssimpHandler;
using QVD::qelFileReport;
using QVD::qelMesh;
using QVD::qelMeshList;

namespace {

// The handler's own default flags, also given to countWithAssimp. Assimp's post-processing can
// change how many vertices, faces and meshes come out, so the counts are comparable only when both
// sides read with the same flags.
const unsigned int kFlags = qelAssimpHandler::kDefaultImportFlags;

std::string model(const std::string& relative)
{
    return qeltest::assimpModelsDir() + "/" + relative;
}

// One triangle whose material `fill` sets up, optionally with embedded
// textures, written by Assimp as assbin (which keeps every property).
std::string writeScene(const std::string& dir, const std::function<void(aiMaterial&)>& fill,
                       std::vector<aiTexture*> textures = {})
{
    // The scene lives on the stack, but its destructor deletes the node, mesh, material and
    // textures hung on it. They must therefore come from new or new[], and the caller's textures
    // are gone once this function returns.
    aiScene scene;
    scene.mRootNode = new aiNode();
    // The root node refers to mesh 0 by index. Without a node that names it, the mesh would be in
    // the scene's array but not in its hierarchy.
    scene.mRootNode->mMeshes = new unsigned int[1]{0};
    scene.mRootNode->mNumMeshes = 1;
    aiMesh* mesh = new aiMesh();
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The texture coordinates repeat the x and y of the vertices. Two components are declared, so
    // the z of each aiVector3D is not a texture coordinate.
    mesh->mTextureCoords[0] = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNumUVComponents[0] = 2;
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned int[3]{0, 1, 2};
    scene.mMeshes = new aiMesh* [1] { mesh };
    scene.mNumMeshes = 1;
    aiMaterial* material = new aiMaterial();
    // Called before the material is attached, with a material that holds nothing but Assimp's
    // defaults, so a test sees the effect of just the keys it adds.
    fill(*material);
    scene.mMaterials = new aiMaterial* [1] { material };
    scene.mNumMaterials = 1;
    if (!textures.empty()) {
        // The scene needs an array of its own because it deletes that array. The vector gives up
        // only its pointers, and their order becomes the index used in names such as "*1".
        scene.mTextures = new aiTexture*[textures.size()];
        std::copy(textures.begin(), textures.end(), scene.mTextures);
        scene.mNumTextures = static_cast<unsigned int>(textures.size());
    }
    // The name is fixed: a second call with the same directory replaces the first scene, and the
    // test of unreadable textures expects "scene.assbin" in its note.
    const std::string path = dir + "/scene.assbin";
    Assimp::Exporter exporter;
    // An EXPECT and not an ASSERT, because ASSERT macros return without a value and cannot be used
    // in a function that returns a string. After a failure the path is still returned and the
    // import that follows fails too.
    EXPECT_EQ(exporter.Export(&scene, "assbin", path), aiReturn_SUCCESS) << exporter.GetErrorString();
    return path;
}

// Fills slot 0 of the given texture type. The path may name a file relative to the scene, or an
// embedded texture as "*" and its index.
void setTexture(aiMaterial& m, aiTextureType type, const std::string& path)
{
    aiString s(path);
    m.AddProperty(&s, AI_MATKEY_TEXTURE(type, 0));
}

// The bytes of an image file, embedded as the format hint says.
aiTexture* compressedTexture(const std::string& bytes, const char* hint)
{
    auto* t = new aiTexture();
    // With a height of 0 Assimp takes the width as a byte count and pcData as the contents of an
    // image file, not as pixels.
    t->mWidth = static_cast<unsigned int>(bytes.size());
    t->mHeight = 0;
    // The hint is copied into a small fixed array inside aiTexture, so it must stay a short
    // extension such as "png" or "tga".
    std::strcpy(t->achFormatHint, hint);
    // The buffer is allocated in texels of four bytes, rounded up so that the last bytes fit: 17
    // bytes need (17 + 3) / 4 = 5 texels, which is 20 bytes.
    t->pcData = new aiTexel[(bytes.size() + 3) / 4];
    std::memcpy(t->pcData, bytes.data(), bytes.size());
    return t;
}

// PNG is lossless, so the tests can compare a decoded pixel with the exact colour of the matrix.
std::string pngBytes(const cv::Mat& image)
{
    std::vector<unsigned char> png;
    cv::imencode(".png", image, png);
    return std::string(png.begin(), png.end());
}

// Unlike compressedTexture, sets a height above 0, which tells Assimp that pcData holds width *
// height plain texels. The texture has one colour, so row order does not matter to the tests.
aiTexture* rawTexture(int width, int height, aiTexel texel)
{
    auto* t = new aiTexture();
    t->mWidth = static_cast<unsigned int>(width);
    t->mHeight = static_cast<unsigned int>(height);
    t->pcData = new aiTexel[static_cast<std::size_t>(width * height)];
    for (int i = 0; i < width * height; ++i)
        t->pcData[i] = texel;
    return t;
}

// The result of one import, together with the handler that holds the meshes. Pointers from mesh()
// are good only while this object lives. The handler cannot be copied, so it sits in a unique_ptr,
// which lets the struct be returned by value.
struct Imported
{
    bool ok = false;
    std::string messages;
    std::unique_ptr<qelAssimpHandler> handler = std::make_unique<qelAssimpHandler>();
    // Needs a list of meshes, which a refused import does not have. Check ok or count() first.
    qelMesh* mesh(std::size_t i) const { return handler->getMeshes()->get(i); }
    // Gives 0 when there is no list, so a failed import can be counted without a null check.
    std::size_t count() const { return handler->getMeshes() ? handler->getMeshes()->getSize() : 0; }
};

Imported importFile(const std::string& path)
{
    Imported r;
    // Googletest allows one stderr capture at a time, so a caller must not have one open. The
    // capture is ended right after the import, and its text goes into the messages that the
    // assertions print or search.
    testing::internal::CaptureStderr();
    r.ok = r.handler->import(path);
    r.messages = testing::internal::GetCapturedStderr();
    return r;
}

}  // namespace

// Copies would share the importer and the list and release them twice.
static_assert(!std::is_copy_constructible_v<qelAssimpHandler> &&
              !std::is_copy_assignable_v<qelAssimpHandler>);

// Each case writes a scene with the keys set by fill, imports it and hands the first mesh to
// check. A new case needs only a new entry in the table.
TEST(qelAssimpHandlerTest, MaterialKeys)
{
    // A mesh no file has touched. Where a key is absent, or an alpha must be left alone, the
    // expected value is read from here, so the test does not depend on what the defaults are.
    const qelMesh fresh(0, "");
    const struct
    {
        const char* what;
        std::function<void(aiMaterial&)> fill;
        std::function<void(const qelMesh&)> check;
    } cases[] = {
        {"shininess 128 becomes 99",
         [](aiMaterial& m) {
             float v = 128;
             m.AddProperty(&v, 1, AI_MATKEY_SHININESS);
         },
         [](const qelMesh& m) { EXPECT_FLOAT_EQ(m.getMaterial()->getShininess(), 99.0f); }},
        {"shininess 50",
         [](aiMaterial& m) {
             // Together with the case above, this shows a limit and not a rescaling: 128 comes out
             // as 99 while 50 stays 50.
             float v = 50;
             m.AddProperty(&v, 1, AI_MATKEY_SHININESS);
         },
         [](const qelMesh& m) { EXPECT_FLOAT_EQ(m.getMaterial()->getShininess(), 50.0f); }},
        {"shinpercent scales the specular colour",
         [](aiMaterial& m) {
             // The strength multiplies each colour channel: 0.8, 0.6 and 0.4 times 0.5 give 0.4,
             // 0.3 and 0.2.
             aiColor4D s(0.8f, 0.6f, 0.4f, 1.0f);
             float p = 0.5f;
             m.AddProperty(&s, 1, AI_MATKEY_COLOR_SPECULAR);
             m.AddProperty(&p, 1, AI_MATKEY_SHININESS_STRENGTH);
         },
         [](const qelMesh& m) {
             EXPECT_FLOAT_EQ(m.getMaterial()->getSpecularColor()[0], 0.4f);
             EXPECT_FLOAT_EQ(m.getMaterial()->getSpecularColor()[1], 0.3f);
             EXPECT_FLOAT_EQ(m.getMaterial()->getSpecularColor()[2], 0.2f);
         }},
        {"two-sided turns both cullings off",
         [](aiMaterial& m) {
             int v = 1;
             m.AddProperty(&v, 1, AI_MATKEY_TWOSIDED);
         },
         [](const qelMesh& m) {
             EXPECT_FALSE(m.getGLProperty().isBackFaceCullingEnabled());
             EXPECT_FALSE(m.getGLProperty().isFrontFaceCullingEnabled());
         }},
        {"one-sided turns back-face culling on",
         [](aiMaterial& m) {
             // A key that is present with value 0 differs from a missing key: it switches
             // back-face culling on, while the next case expects the mesh's own setting to remain.
             int v = 0;
             m.AddProperty(&v, 1, AI_MATKEY_TWOSIDED);
         },
         [](const qelMesh& m) { EXPECT_TRUE(m.getGLProperty().isBackFaceCullingEnabled()); }},
        {"without the key the culling stays", [](aiMaterial&) {},
         [&fresh](const qelMesh& m) {
             EXPECT_EQ(m.getGLProperty().isBackFaceCullingEnabled(),
                       fresh.getGLProperty().isBackFaceCullingEnabled());
         }},
        {"wireframe draws lines",
         [](aiMaterial& m) {
             int v = 1;
             m.AddProperty(&v, 1, AI_MATKEY_ENABLE_WIREFRAME);
         },
         [](const qelMesh& m) {
             EXPECT_EQ(m.getGLProperty().getPolygonModeFront(), QVD::qelGLProperty::PolygonLine);
         }},
        {"opacity is the diffuse alpha of both sides",
         [](aiMaterial& m) {
             // Opacity has a key of its own and is what sets the alpha. The colour cases below
             // give alphas of 0.5 in the file and expect them to be ignored.
             float v = 0.25f;
             m.AddProperty(&v, 1, AI_MATKEY_OPACITY);
         },
         [](const qelMesh& m) {
             EXPECT_FLOAT_EQ(m.getMaterial()->getDiffuseColor()[3], 0.25f);
             EXPECT_FLOAT_EQ(m.getMaterial()->getBackDiffuseColor()[3], 0.25f);
         }},
        {"name and diffuse colour, alpha kept",
         [](aiMaterial& m) {
             aiString name("steel");
             aiColor4D d(0.1f, 0.2f, 0.3f, 0.5f);
             m.AddProperty(&name, AI_MATKEY_NAME);
             m.AddProperty(&d, 1, AI_MATKEY_COLOR_DIFFUSE);
         },
         [&fresh](const qelMesh& m) {
             EXPECT_EQ(m.getMaterial()->getLabel(), "steel");
             EXPECT_FLOAT_EQ(m.getMaterial()->getDiffuseColor()[2], 0.3f);
             EXPECT_FLOAT_EQ(m.getMaterial()->getDiffuseColor()[3],
                             fresh.getMaterial()->getDiffuseColor()[3]);
         }},
        {"ambient and emissive colours, alphas kept",
         [](aiMaterial& m) {
             // The six colour values all differ, so a swapped channel or a mix-up of the two
             // colours would fail.
             aiColor4D ambient(0.3f, 0.2f, 0.1f, 0.5f), emissive(0.7f, 0.8f, 0.9f, 0.5f);
             m.AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
             m.AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
         },
         [&fresh](const qelMesh& m) {
             const float* ambient = m.getMaterial()->getAmbientColor();
             const float* emission = m.getMaterial()->getEmissionColor();
             const float expected[2][3] = {{0.3f, 0.2f, 0.1f}, {0.7f, 0.8f, 0.9f}};
             for (int k = 0; k < 3; ++k) {
                 EXPECT_FLOAT_EQ(ambient[k], expected[0][k]) << k;
                 EXPECT_FLOAT_EQ(emission[k], expected[1][k]) << k;
             }
             EXPECT_FLOAT_EQ(ambient[3], fresh.getMaterial()->getAmbientColor()[3]);
             EXPECT_FLOAT_EQ(emission[3], fresh.getMaterial()->getEmissionColor()[3]);
             // The other colours stay as they were.
             for (int k = 0; k < 4; ++k) {
                 EXPECT_FLOAT_EQ(m.getMaterial()->getDiffuseColor()[k],
                                 fresh.getMaterial()->getDiffuseColor()[k]);
                 EXPECT_FLOAT_EQ(m.getMaterial()->getSpecularColor()[k],
                                 fresh.getMaterial()->getSpecularColor()[k]);
             }
         }},
        {"flat shading",
         [](aiMaterial& m) {
             int v = aiShadingMode_Flat;
             m.AddProperty(&v, 1, AI_MATKEY_SHADING_MODEL);
         },
         [](const qelMesh& m) { EXPECT_FALSE(m.getGLProperty().isShadingModelEnabled()); }},
        {"Phong shading",
         [](aiMaterial& m) {
             int v = aiShadingMode_Phong;
             m.AddProperty(&v, 1, AI_MATKEY_SHADING_MODEL);
         },
         [](const qelMesh& m) { EXPECT_TRUE(m.getGLProperty().isShadingModelEnabled()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so no scene file is shared between cases.
        const Imported r = importFile(writeScene(qeltest::makeTempDir(), c.fill));
        // An ASSERT ends the whole test and not just this case. The checks after it dereference
        // the mesh, which is there only if the import worked.
        ASSERT_TRUE(r.ok) << r.messages;
        ASSERT_EQ(r.count(), 1u);
        c.check(*r.mesh(0));
    }
}

TEST(qelAssimpHandlerTest, IncompleteSceneIsRefusedWhateverOtherFlagsItHas)
{
    // A valid glTF file with one node and no mesh. Assimp reads it without an error and marks the
    // scene as incomplete, so the refusal has to come from the handler.
    const std::string path = qeltest::writeFile(
        qeltest::makeTempDir(), "nomesh.gltf",
        R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"name":"n"}],"scene":0})");
    const qeltest::AssimpCounts peer = qeltest::countWithAssimp(path, kFlags);
    ASSERT_TRUE(peer.ok);
    // These two checks guard the premise of the test: the incomplete bit is set, but along with
    // other bits. A handler that compared the flags with == would accept this scene, one that
    // masks the bit refuses it.
    ASSERT_NE(peer.flags, static_cast<unsigned int>(AI_SCENE_FLAGS_INCOMPLETE));
    ASSERT_TRUE(peer.flags & AI_SCENE_FLAGS_INCOMPLETE);
    const Imported r = importFile(path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.handler->getMeshes(), nullptr);
    EXPECT_NE(r.messages.find("incomplete"), std::string::npos);

    // Here Assimp itself fails, once for a file that is not there and once for ten bytes of junk.
    // The length 10 is passed explicitly because the data starts with a zero byte, at which a
    // plain C string would end.
    for (const std::string& bad :
         {qeltest::makeTempDir() + "/missing.obj",
          qeltest::writeFile(qeltest::makeTempDir(), "junk.obj", std::string("\0\1\2f 9 9 9", 10))}) {
        const Imported b = importFile(bad);
        EXPECT_FALSE(b.ok) << bad;
        EXPECT_EQ(b.handler->getMeshes(), nullptr);
        EXPECT_NE(b.messages.find("Assimp cannot import"), std::string::npos) << b.messages;
    }
}

TEST(qelAssimpHandlerTest, ExtensionsAsAssimpListsThem)
{
    const auto extensions = qelAssimpHandler::getAssimpImportedExtensions();
    std::string list;
    // Assimp returns its extensions as one string of patterns such as "*.obj;*.dae". The handler
    // is expected to return them split and bare, as "obj" and "dae".
    Assimp::Importer().GetExtensionList(list);
    std::size_t patterns = 0;
    // Counts the patterns by their "*." marks and steps past each one found. In "*.obj;*.dae" they
    // are at 0 and 6, so the count is 2.
    for (std::size_t p = list.find("*."); p != std::string::npos; p = list.find("*.", p + 2))
        ++patterns;
    EXPECT_EQ(extensions.size(), patterns);
    for (const auto& e : extensions) {
        EXPECT_FALSE(e.empty());
        EXPECT_EQ(e.find("*."), std::string::npos) << e;
        EXPECT_EQ(e.find(';'), std::string::npos) << e;
    }
    for (const char* e : {"obj", "dae", "gltf", "3ds", "x"})
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), e), extensions.end()) << e;
    EXPECT_TRUE(qelAssimpHandler::isExtensionSupported("obj"));
    EXPECT_FALSE(qelAssimpHandler::isExtensionSupported("wrl"));
}

// Needs a name other than qelAssimpHandlerTest, because googletest does not let TEST and TEST_F
// share one suite name.
class qelAssimpHandlerGLTest : public qeltest::GLContextFixture
{};

// Each case names the textures of one material and expects one image on the mesh. Width and first
// pixel together tell which image was taken.
TEST_F(qelAssimpHandlerGLTest, TexturesFromFilesAndEmbeddedImages)
{
    const std::string dir = qeltest::makeTempDir();
    // cv::Mat takes rows before columns and colours in blue, green, red order. The files differ in
    // width: a is 4 wide and red, b 16 and blue, c 32 and green, d 8 and yellow.
    ASSERT_TRUE(cv::imwrite(dir + "/a.png", cv::Mat(4, 4, CV_8UC3, cv::Scalar(0, 0, 255))));
    ASSERT_TRUE(cv::imwrite(dir + "/b.png", cv::Mat(8, 16, CV_8UC3, cv::Scalar(255, 0, 0))));
    fs::create_directories(dir + "/maps");
    ASSERT_TRUE(cv::imwrite(dir + "/maps/c.png", cv::Mat(2, 32, CV_8UC3, cv::Scalar(0, 255, 0))));
    const cv::Mat green(4, 2, CV_8UC3, cv::Scalar(0, 255, 0));
    const cv::Mat yellow(4, 8, CV_8UC3, cv::Scalar(0, 255, 255));
    qeltest::writeFile(dir, "d.tga", qeltest::encodeTga(yellow, false));
    const aiTexel blue{255, 0, 0, 255};  // b, g, r, a
    const struct
    {
        const char* what;
        std::function<void(aiMaterial&)> fill;
        // A function and not a ready list, because writeScene's scene deletes the textures it is
        // given. They are created when the case runs and handed over at once.
        std::function<std::vector<aiTexture*>()> textures;
        int cols;
        cv::Vec3b firstPixel;  // BGR
        std::string imagePath;
    } cases[] = {
        {"the later type wins",
         [](aiMaterial& m) {
             // Specular is added to the material before diffuse and still wins, so what counts is
             // the order of Assimp's texture types, where diffuse precedes specular, and not the
             // order of the properties.
             setTexture(m, aiTextureType_SPECULAR, "b.png");
             setTexture(m, aiTextureType_DIFFUSE, "a.png");
         },
         [] { return std::vector<aiTexture*>{}; },
         16,
         {255, 0, 0},
         dir + "/b.png"},
        {"a later type that does not load leaves the earlier",
         [](aiMaterial& m) {
             // No file of this name is written, so the diffuse texture must survive the failed
             // attempt at the specular one.
             setTexture(m, aiTextureType_SPECULAR, "none.png");
             setTexture(m, aiTextureType_DIFFUSE, "a.png");
         },
         [] { return std::vector<aiTexture*>{}; },
         4,
         {0, 0, 255},
         dir + "/a.png"},
        {"backslashes separate folders",
         [](aiMaterial& m) { setTexture(m, aiTextureType_DIFFUSE, ".\\maps\\c.png"); },
         [] { return std::vector<aiTexture*>{}; },
         32,
         {0, 255, 0},
         dir + "/./maps/c.png"},
        {"*1 is the second embedded texture, whatever the material index",
         [](aiMaterial& m) { setTexture(m, aiTextureType_DIFFUSE, "*1"); },
         [&] {
             // Both textures are 2 wide, so the colour tells them apart: taking index 0, which is
             // also the material's index, would show blue and not green.
             return std::vector<aiTexture*>{rawTexture(2, 2, blue),
                                            compressedTexture(pngBytes(green), "png")};
         },
         2,
         {0, 255, 0},
         ""},
        {"a TGA file",
         [](aiMaterial& m) { setTexture(m, aiTextureType_DIFFUSE, "d.tga"); },
         [] { return std::vector<aiTexture*>{}; },
         8,
         {0, 255, 255},
         dir + "/d.tga"},
        {"an embedded TGA",
         [](aiMaterial& m) { setTexture(m, aiTextureType_DIFFUSE, "*0"); },
         [&] { return std::vector<aiTexture*>{compressedTexture(qeltest::encodeTga(yellow, true), "tga")}; },
         8,
         {0, 255, 255},
         ""},
        {"raw texels keep their colours",
         [](aiMaterial& m) { setTexture(m, aiTextureType_DIFFUSE, "*0"); },
         [&] { return std::vector<aiTexture*>{rawTexture(2, 2, blue)}; },
         2,
         {255, 0, 0},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The scene is written beside the images, since relative texture paths are resolved
        // against the folder of the scene file.
        const Imported r = importFile(writeScene(dir, c.fill, c.textures()));
        ASSERT_TRUE(r.ok) << r.messages;
        const QVD::qelTexture2D* t = r.mesh(0)->getTexture2D();
        EXPECT_TRUE(t->isEnabled());
        EXPECT_NE(t->getTextureId(), 0u);
        // Compared as text, not as a normalised path: backslashes become slashes, but the leading
        // "./" of the third case stays in the middle of the result.
        EXPECT_EQ(t->getImagePath(), c.imagePath);
        ASSERT_EQ(t->getImage().cols, c.cols);
        const cv::Mat& img = t->getImage();
        // The image may have three or four channels, so the pixel is read byte by byte. Reading it
        // as a Vec3b element would assume exactly three.
        ASSERT_GE(img.channels(), 3);
        const uchar* px = img.ptr<uchar>(0);
        EXPECT_EQ(cv::Vec3b(px[0], px[1], px[2]), c.firstPixel);
    }
}

// An unreadable texture costs only the texture: the import succeeds, the mesh is there, and the
// report says which image failed and why.
TEST_F(qelAssimpHandlerGLTest, TexturesThatCannotBeReadAreNotedAndTheMeshStaysUntextured)
{
    const std::string dir = qeltest::makeTempDir();
    // The extension promises an image and the contents are plain text, so the file is found but
    // cannot be decoded. The embedded case below does the same with a "tga" hint.
    qeltest::writeFile(dir, "text.tga", "no image in here\n");
    const std::string unknown = "it is no image of a format this program reads";
    const struct
    {
        const char* texture;
        std::function<std::vector<aiTexture*>()> textures;
        std::string note;
    } cases[] = {
        {"gone.tga", [] { return std::vector<aiTexture*>{}; },
         "the texture image '" + dir + "/gone.tga' was not read: the file does not exist"},
        {"text.tga", [] { return std::vector<aiTexture*>{}; },
         "the texture image '" + dir + "/text.tga' was not read: " + unknown},
        {"*0", [] { return std::vector<aiTexture*>{compressedTexture("no image in here", "tga")}; },
         "the texture image '*0' embedded in 'scene.assbin' was not read: " + unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texture);
        const std::string path = writeScene(
            dir, [&c](aiMaterial& m) { setTexture(m, aiTextureType_DIFFUSE, c.texture); }, c.textures());
        // Nothing passes the report to the import, so it has to exist before the call in order to
        // hold the note. Each case has a new one, which keeps earlier notes out.
        qelFileReport report;
        const Imported r = importFile(path);
        ASSERT_TRUE(r.ok) << r.messages;
        ASSERT_EQ(r.count(), 1u);
        EXPECT_FALSE(r.mesh(0)->getTexture2D()->isEnabled());
        EXPECT_TRUE(r.mesh(0)->getTexture2D()->getImage().empty());
        EXPECT_FALSE(report.isRefused());
        // Comparing the whole list also shows that one failed texture gives exactly one note.
        EXPECT_EQ(report.getNotes(), std::vector<std::string>{c.note});
    }
}

TEST_F(qelAssimpHandlerGLTest, WrapModeFromTheTextureMapping)
{
    const std::pair<int, QVD::qelTextureAbstract::GLTextureWrapMode> modes[] = {
        {aiTextureMapMode_Wrap, QVD::qelTextureAbstract::WrapRepeat},
        {aiTextureMapMode_Clamp, QVD::qelTextureAbstract::WrapClamp},
        {aiTextureMapMode_Mirror, QVD::qelTextureAbstract::WrapMirroredRepeat},
    };
    for (const auto& [mode, wrap] : modes) {
        const std::string dir = qeltest::makeTempDir();
        ASSERT_TRUE(cv::imwrite(dir + "/a.png", cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))));
        const Imported r = importFile(writeScene(dir, [mode](aiMaterial& m) {
            setTexture(m, aiTextureType_DIFFUSE, "a.png");
            int v = mode;
            // Only the U direction is written, so the wrap mode expected of the texture follows
            // from U alone.
            m.AddProperty(&v, 1, AI_MATKEY_MAPPINGMODE_U(aiTextureType_DIFFUSE, 0));
        }));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.mesh(0)->getTexture2D()->getTextureWrapMode(), wrap) << mode;
    }
}

// Compares each model with Assimp's own reading, mesh by mesh, in the same order. The number of
// textured meshes is given by hand in the table.
TEST_F(qelAssimpHandlerGLTest, RealFilesAsAssimpReadsThem)
{
    const struct
    {
        std::string path;
        std::size_t textured;
    } cases[] = {
        {model("OBJ/spider.obj"), 6},
        {model("glTF2/BoxTextured-glTF/BoxTextured.gltf"), 1},
        {model("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"), 1},
        // OpenCV reads no TGA; stb_image reads the duck's.
        {model("Collada/duck.dae"), 1},
        {model("X/Testwuson.X"), 0},
        {model("LWO/LWO2/boxuv.lwo"), 1},
        {model("AMF/test1.amf"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(qeltest::requireFile(c.path));
        const qeltest::AssimpCounts peer = qeltest::countWithAssimp(c.path, kFlags);
        ASSERT_TRUE(peer.ok) << peer.error;
        const Imported r = importFile(c.path);
        ASSERT_TRUE(r.ok) << r.messages;
        // Must hold before the loop, which uses the same index for the handler's meshes and for
        // the peer's.
        ASSERT_EQ(r.count(), peer.meshes.size());
        std::size_t textured = 0;
        for (std::size_t i = 0; i < r.count(); ++i) {
            const qelMesh& m = *r.mesh(i);
            EXPECT_EQ(m.getId(), i);
            EXPECT_EQ(m.getLabel(), fs::path(c.path).filename().string());
            EXPECT_EQ(m.nbVertices(), peer.meshes[i].vertices);
            // Point and line primitives are in no triangle.
            EXPECT_EQ(m.nbFaces(), peer.meshes[i].triangles);
            // A mesh counts only if its texture is switched on and also holds pixels. The
            // condition adds 1 or 0.
            textured += m.getTexture2D()->isEnabled() && !m.getTexture2D()->getImage().empty();
        }
        EXPECT_EQ(textured, c.textured);
    }
}

TEST_F(qelAssimpHandlerGLTest, TrianglesWindAsTheFilesNormalsPoint)
{
    // DirectX files wind clockwise about their outward normals, and this cube mixes both windings;
    // the others agree with their normals already.
    for (const std::string& path :
         {model("X/test_cube_text.x"), model("X/Testwuson.X"), model("OBJ/spider.obj")}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(qeltest::requireFile(path));
        const Imported r = importFile(path);
        ASSERT_TRUE(r.ok) << r.messages;
        std::size_t triangles = 0;
        for (std::size_t i = 0; i < r.count(); ++i) {
            const qelMesh& m = *r.mesh(i);
            const auto& p = m.getVertexData()->vertices;
            const auto& n = m.getVertexData()->normals;
            // The loop below indexes the normals with vertex indices, so there must be one normal
            // for each vertex.
            ASSERT_EQ(n.size(), p.size());
            std::size_t against = 0;
            for (const auto& t : m.getFaceData()->triangles) {
                // The cross product of two edges points to the side from which the triangle runs
                // counter-clockwise. For (0,0,0), (1,0,0), (0,1,0) it is (0,0,1).
                const auto face = (p[t.V2()] - p[t.V1()]).cross(p[t.V3()] - p[t.V1()]);
                // The three vertex normals are summed, as only the sign matters. If each is
                // (0,0,1), the dot product in the example is 3 and the triangle agrees; if each is
                // (0,0,-1), it is -3 and counts as against. A degenerate triangle gives 0 and is
                // not counted.
                against += face.dot(n[t.V1()] + n[t.V2()] + n[t.V3()]) < 0;
            }
            EXPECT_EQ(against, 0u) << "of " << m.nbFaces() << " in mesh " << i;
            triangles += m.nbFaces();
        }
        // Without this a file that produced no triangles would pass, since the checks above would
        // have nothing to fail on.
        EXPECT_GT(triangles, 0u);
    }
}

// Exports two textured models in each format and lets Assimp count the result. Totals are compared
// and not single meshes, so a format may divide the scene differently.
TEST_F(qelAssimpHandlerGLTest, ExportsReadBackWithTheSameCounts)
{
    const struct
    {
        const char* extension;
        bool sameVertices;  // false where the format keeps positions only
        bool textured;      // Assimp's X3D reader refuses the texture urls its writer writes
    } cases[] = {{"obj", true, true},  {"ply", true, true},    {"stl", false, true}, {"dae", true, true},
                 {"gltf", true, true}, {"glb", true, true},    {"x", true, true},    {"x3d", true, false},
                 {"3ds", false, true}, {"assbin", true, true}, {"3mf", false, true}, {"fbx", true, true}};
    const std::string dir = qeltest::makeTempDir();
    for (const std::string& sourcePath : {model("OBJ/spider.obj"), model("Collada/duck.dae")}) {
        const Imported source = importFile(sourcePath);
        ASSERT_TRUE(source.ok);
        const qelMeshList& list = *source.handler->getMeshes();
        // Set if at least one mesh of the source has an image. The x3d case is then skipped for
        // that source.
        bool textured = false;
        for (const qelMesh* m : list.getList())
            textured = textured || !m->getTexture2D()->getImage().empty();
        // Exporters write the vertices the triangles use.
        const qeltest::AssimpCounts peer = qeltest::countWithAssimp(sourcePath, kFlags);
        unsigned int triangles = 0, vertices = 0;
        for (const auto& m : peer.meshes)
            if (m.triangles > 0) {
                // Meshes without triangles are left out of the expected totals, and so are
                // vertices that no triangle refers to.
                triangles += m.triangles;
                vertices += m.usedVertices;
            }
        for (const auto& c : cases) {
            if (textured && !c.textured)
                continue;
            SCOPED_TRACE(sourcePath + " as " + c.extension);
            // Both sources use the same file names, so the second replaces the first. After the
            // loop the copies are those of the duck, and the format checks at the end read them.
            const std::string path = dir + "/copy." + c.extension;
            ASSERT_TRUE(qelAssimpHandler::exportAs(&list, c.extension, path.c_str(), 0));
            const qeltest::AssimpCounts back = qeltest::countWithAssimp(path, kFlags);
            ASSERT_TRUE(back.ok) << back.error;
            EXPECT_EQ(back.totalFaces(), triangles);
            // Formats that keep only positions may merge or repeat vertices, so for them the test
            // asks only that some came back.
            if (c.sameVertices)
                EXPECT_EQ(back.totalVertices(), vertices);
            else
                EXPECT_GT(back.totalVertices(), 0u);
        }
    }
    const Imported spider = importFile(model("OBJ/spider.obj"));
    const std::string obj = dir + "/spider.obj";
    ASSERT_TRUE(qelAssimpHandler::exportAs(spider.handler->getMeshes(), "obj", obj.c_str(), 0));
    // The textures are referenced by their image files, so the copy shows them.
    const Imported copy = importFile(obj);
    ASSERT_TRUE(copy.ok);
    std::size_t textured = 0;
    for (const qelMesh* m : copy.handler->getMeshes()->getList())
        textured += m->getTexture2D()->isEnabled();
    // Counts meshes of the copy. The source file read directly gives 6 in
    // RealFilesAsAssimpReadsThem, so the two numbers should not be tied together.
    EXPECT_EQ(textured, 4u);
    // By extension, not by id: "gltf" is glTF 2.0 (the exporter listed
    // first); "fbx" is the ASCII FBX, as Assimp does not read its binary FBX back.
    std::ifstream gltf(dir + "/copy.gltf");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function and not a string.
    const std::string gltfText((std::istreambuf_iterator<char>(gltf)), std::istreambuf_iterator<char>());
    EXPECT_NE(gltfText.find("\"version\": \"2.0\""), std::string::npos);
    std::ifstream fbx(dir + "/copy.fbx");
    // The signature that opens a binary FBX file has 18 characters, so 20 bytes are enough to find
    // it.
    std::string fbxStart(20, '\0');
    fbx.read(fbxStart.data(), 20);
    EXPECT_EQ(fbxStart.find("Kaydara FBX Binary"), std::string::npos) << fbxStart;
}

TEST_F(qelAssimpHandlerGLTest, EmbeddedTexturesExportWithTheirTexels)
{
    const Imported source = importFile(model("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"));
    ASSERT_TRUE(source.ok);
    // Cloned because copying a cv::Mat shares its pixels. The clone cannot change with the source
    // mesh while that is exported twice.
    const cv::Mat original = source.mesh(0)->getTexture2D()->getImage().clone();
    ASSERT_FALSE(original.empty());
    const std::string dir = qeltest::makeTempDir();
    for (const char* extension : {"glb", "assbin"}) {
        SCOPED_TRACE(extension);
        const std::string path = dir + "/box." + extension;
        ASSERT_TRUE(qelAssimpHandler::exportAs(source.handler->getMeshes(), extension, path.c_str(), 0));
        // Read with Assimp alone, to show that the texture is inside the written file and not
        // merely found beside it.
        EXPECT_EQ(qeltest::countWithAssimp(path, kFlags).textures, 1u);
        const Imported back = importFile(path);
        ASSERT_TRUE(back.ok);
        const cv::Mat& image = back.mesh(0)->getTexture2D()->getImage();
        // cv::norm needs matrices of equal size, so the sizes are checked first. The infinity norm
        // is the largest single difference, and 0 means that all pixels are equal.
        ASSERT_EQ(image.size(), original.size());
        EXPECT_EQ(cv::norm(image, original, cv::NORM_INF), 0.0);
    }
}

// Builds a mesh in memory, exports it as assbin and looks up the keys in the raw Assimp material.
// The handler's own import is left out, so an error there could not cancel one in the export.
TEST(qelAssimpHandlerTest, ExportedMaterialsCarryTheMeshColoursSidesOpacityAndShininess)
{
    struct Case
    {
        const char* what;
        bool twoSided;
        QVD::qelGLProperty::RenderMode mode;
        int wireframe;
    };
    const std::string dir = qeltest::makeTempDir();
    // The two cases take opposite values for both settings, so a key written as a constant would
    // fail in one of them.
    for (const Case& c : {Case{"two-sided, filled", true, QVD::qelGLProperty::RenderTriangles, 0},
                          Case{"one-sided, wire", false, QVD::qelGLProperty::RenderLineLoop, 1}}) {
        SCOPED_TRACE(c.what);
        qelMeshList list;
        qelMesh* mesh = list.add(0, "painted");
        mesh->getVertexData()->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->getFaceData()->triangles = {{0, 1, 2}};
        QVD::qelMaterial& material = *mesh->getMaterial();
        material.setDiffuseColor(0.1f, 0.2f, 0.3f, 0.4f);
        material.setSpecularColor(0.5f, 0.6f, 0.7f, 0.9f);
        material.setAmbientColor(0.2f, 0.3f, 0.4f, 0.8f);
        material.setEmissionColor(0.05f, 0.1f, 0.15f, 0.7f);
        material.setShininess(42.0f);
        // The two-sided key is expected to follow two-sided lighting, and the wireframe key to
        // follow the render mode.
        mesh->getGLProperty().setTwoSidedLightingEnabled(c.twoSided);
        mesh->getGLProperty().setRenderMode(c.mode);
        const std::string path = dir + "/painted.assbin";
        ASSERT_TRUE(qelAssimpHandler::exportAs(&list, "assbin", path.c_str(), 0));

        // The importer owns the scene and frees it when destroyed, so it must outlive the uses of
        // the material below. Flags of 0 leave out post-processing.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMaterials, 1u);
        const aiMaterial& written = *scene->mMaterials[0];
        // The AI_MATKEY macros expand to three arguments, key, type and index, so a call shows two
        // arguments and passes four. The ASSERT inside leaves only the lambda, and the remaining
        // colours are still checked.
        const auto expectColour = [&written](const char* key, unsigned int type, unsigned int index,
                                             const aiColor4D& expected) {
            // Starts at -1, a value no expected colour has, so a channel that was not filled in
            // shows up.
            aiColor4D colour(-1, -1, -1, -1);
            ASSERT_EQ(written.Get(key, type, index, colour), AI_SUCCESS) << key;
            EXPECT_FLOAT_EQ(colour.r, expected.r) << key;
            EXPECT_FLOAT_EQ(colour.g, expected.g) << key;
            EXPECT_FLOAT_EQ(colour.b, expected.b) << key;
            EXPECT_FLOAT_EQ(colour.a, expected.a) << key;
        };
        expectColour(AI_MATKEY_COLOR_DIFFUSE, aiColor4D(0.1f, 0.2f, 0.3f, 0.4f));
        expectColour(AI_MATKEY_COLOR_SPECULAR, aiColor4D(0.5f, 0.6f, 0.7f, 0.9f));
        expectColour(AI_MATKEY_COLOR_AMBIENT, aiColor4D(0.2f, 0.3f, 0.4f, 0.8f));
        expectColour(AI_MATKEY_COLOR_EMISSIVE, aiColor4D(0.05f, 0.1f, 0.15f, 0.7f));
        int twoSided = -1, wireframe = -1;
        float opacity = -1, shininess = -1, strength = -1;
        EXPECT_EQ(written.Get(AI_MATKEY_TWOSIDED, twoSided), AI_SUCCESS);
        EXPECT_EQ(twoSided, c.twoSided ? 1 : 0);
        EXPECT_EQ(written.Get(AI_MATKEY_ENABLE_WIREFRAME, wireframe), AI_SUCCESS);
        EXPECT_EQ(wireframe, c.wireframe);
        EXPECT_EQ(written.Get(AI_MATKEY_OPACITY, opacity), AI_SUCCESS);
        // The alpha of the diffuse colour set above, so it is written both in the colour and under
        // the opacity key.
        EXPECT_FLOAT_EQ(opacity, 0.4f);
        EXPECT_EQ(written.Get(AI_MATKEY_SHININESS, shininess), AI_SUCCESS);
        EXPECT_FLOAT_EQ(shininess, 42.0f);
        EXPECT_EQ(written.Get(AI_MATKEY_SHININESS_STRENGTH, strength), AI_SUCCESS);
        // The strength is the mean of the specular red, green and blue: (0.5 + 0.6 + 0.7) / 3 =
        // 0.6. The alpha of 0.9 takes no part.
        EXPECT_FLOAT_EQ(strength, (0.5f + 0.6f + 0.7f) / 3.0f);
        aiString name;
        EXPECT_EQ(written.Get(AI_MATKEY_NAME, name), AI_SUCCESS);
        EXPECT_STREQ(name.C_Str(), "painted");
    }
}

TEST(qelAssimpHandlerTest, ExportRefusalsSayWhyAndLeaveNoFile)
{
    const std::string dir = qeltest::makeTempDir();
    qelMeshList list;
    qelMesh* m = list.add(0, "tri");
    m->getVertexData()->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->getFaceData()->triangles = {{0, 1, 2}};
    const struct
    {
        const char* extension;
        const char* reason;
    } refusals[] = {
        {"pbrt", "Assimp's pbrt writer is not used: it needs a camera and crashes without one"},
        {"xyz", "no writer knows the extension \".xyz\""},
        {"json",
         "Assimp cannot read back what it writes as \".json\", so nothing could tell whether the file "
         "holds the meshes"},
        {"assxml", "Assimp cannot read back what it writes as \".assxml\", so nothing could tell whether the "
                   "file holds the meshes"},
    };
    for (const auto& r : refusals) {
        const std::string path = dir + "/a." + r.extension;
        // One report for each refusal, created before the export, so that getReason() belongs to
        // this extension.
        qelFileReport report;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(qelAssimpHandler::exportAs(&list, r.extension, path.c_str(), 0)) << r.extension;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(r.reason), std::string::npos) << r.extension;
        EXPECT_EQ(report.getReason(), r.reason);
        EXPECT_FALSE(fs::exists(path)) << r.extension;
    }
    EXPECT_FALSE(qelAssimpHandler::exportAs(nullptr, "obj", (dir + "/a.obj").c_str(), 0));
    // A triangle past the vertices never reaches the exporter.
    m->getFaceData()->triangles.push_back({0, 1, 7});
    // The list has three vertices, so index 7 is out of range. That triangle is dropped without
    // failing the export, and the one good triangle is what Assimp counts.
    ASSERT_TRUE(qelAssimpHandler::exportAs(&list, "ply", (dir + "/a.ply").c_str(), 0));
    EXPECT_EQ(qeltest::countWithAssimp(dir + "/a.ply", kFlags).totalFaces(), 1u);
    // One mesh, one material named after the mesh.
    const Imported back = importFile(dir + "/a.ply");
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.count(), 1u);
    ASSERT_TRUE(qelAssimpHandler::exportAs(&list, "assbin", (dir + "/a.assbin").c_str(), 0));
    const Imported named = importFile(dir + "/a.assbin");
    ASSERT_TRUE(named.ok);
    EXPECT_EQ(named.mesh(0)->getMaterial()->getLabel(), "tri");
    // The exports above worked without a call to setPicked, so a mesh starts out selected. With
    // its only mesh deselected, the list has nothing to write and the export is refused.
    m->setPicked(false);
    qelFileReport report;
    EXPECT_FALSE(qelAssimpHandler::exportAs(&list, "obj", (dir + "/b.obj").c_str(), 0));
    EXPECT_EQ(report.getReason(), "none of the selected meshes holds a triangle to write");
    EXPECT_FALSE(fs::exists(dir + "/b.obj"));
}

TEST(qelAssimpHandlerTest, ThreeMfHoldsAnObjectPerMeshAndEveryListedFormatReadsBack)
{
    const std::string dir = qeltest::makeTempDir();
    qelMeshList list;
    // Two unit squares, at z = 0 and z = 1, each split into two triangles along the edge from
    // vertex 1 to vertex 2. That makes the 2 meshes and 4 triangles expected below.
    for (unsigned int k = 0; k < 2; ++k) {
        qelMesh* m = list.add(k, "part" + std::to_string(k));
        m->getVertexData()->vertices = {
            {0, 0, float(k)}, {1, 0, float(k)}, {0, 1, float(k)}, {1, 1, float(k)}};
        m->getFaceData()->triangles = {{0, 1, 2}, {1, 3, 2}};
    }
    const std::string path = dir + "/parts.3mf";
    ASSERT_TRUE(qelAssimpHandler::exportAs(&list, "3mf", path.c_str(), 0));
    // Read without post-processing, so the number of meshes is that of the objects in the file.
    const qeltest::AssimpCounts back = qeltest::countWithAssimp(path, 0);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.meshes.size(), 2u);
    EXPECT_EQ(back.totalFaces(), 4u);

    // Every format offered writes the four triangles so that Assimp reads them back.
    const auto formats = qelAssimpHandler::getAssimpExportedFormats();
    std::vector<std::string> extensions;
    for (const auto& format : formats) {
        EXPECT_FALSE(format.first.empty()) << format.second;
        extensions.push_back(format.second);
        const std::string file = dir + "/all." + format.second;
        ASSERT_TRUE(qelAssimpHandler::exportAs(&list, format.second.c_str(), file.c_str(), 0))
            << format.second;
        // Triangulation is asked for so that a format which stores larger polygons is still
        // counted in triangles.
        EXPECT_EQ(qeltest::countWithAssimp(file, aiProcess_Triangulate).totalFaces(), 4u) << format.second;
    }
    for (const char* expected : {"3mf", "obj", "fbx", "glb", "gltf", "3ds", "x3d"})
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), expected), extensions.end()) << expected;
    // The first three are extensions that exportAs refuses in the test above, so the offered list
    // and the refusals must be kept in step.
    for (const char* left : {"pbrt", "assxml", "json", "stp"})
        EXPECT_EQ(std::find(extensions.begin(), extensions.end(), left), extensions.end()) << left;
}
