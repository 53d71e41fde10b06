#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <string>

#include "qel/meshio/qelAssimpIsolatedReader.h"
#include "support/AssimpMesh.h"
#include "support/TestData.h"

using QVD::qelAssimpIsolatedReader;

namespace {

std::string model(const std::string& relative)
{
    return qeltest::assimpModelsDir() + "/" + relative;
}

}  // namespace

TEST(qelAssimpIsolatedReader, TheSceneComesOverAsAssimpReadsItHere)
{
    const unsigned int flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices;
    for (const char* file :
         {"OBJ/spider.obj", "Collada/duck.dae", "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"}) {
        ASSERT_TRUE(qeltest::requireFile(model(file)));
        Assimp::Importer importer;
        std::string reason;
        const aiScene* scene = qelAssimpIsolatedReader::read(importer, model(file), flags, reason);
        ASSERT_NE(scene, nullptr) << file << ": " << reason;
        EXPECT_EQ(reason, "") << file;
        const qeltest::AssimpCounts here = qeltest::countWithAssimp(model(file), flags);
        ASSERT_EQ(scene->mNumMeshes, here.meshes.size()) << file;
        for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
            EXPECT_EQ(scene->mMeshes[m]->mNumVertices, here.meshes[m].vertices) << file;
            EXPECT_EQ(scene->mMeshes[m]->mNumFaces, here.meshes[m].faces) << file;
        }
        EXPECT_EQ(scene->mNumMaterials > 0, true) << file;
        EXPECT_EQ(scene->mNumTextures, here.textures) << file;
    }
}

TEST(qelAssimpIsolatedReader, AFileThatCrashesAssimpIsRefusedAndThisProcessGoesOn)
{
    // Assimp's PreTransformVertices follows a null node of the scene its RAW
    // importer makes of this sample, unless the validation runs first.
    const std::string raw = model("RAW/WithColor.raw");
    ASSERT_TRUE(qeltest::requireFile(raw));
    Assimp::Importer importer;
    std::string reason;
    EXPECT_EQ(qelAssimpIsolatedReader::read(importer, raw, aiProcess_PreTransformVertices, reason), nullptr);
    EXPECT_EQ(reason, "Assimp's importer crashed on the file (Segmentation fault)");
    EXPECT_EQ(qelAssimpIsolatedReader::read(
                  importer, raw, aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure, reason),
              nullptr);
    EXPECT_EQ(reason, "Validation failed: A node of the scene-graph is nullptr");

    EXPECT_EQ(qelAssimpIsolatedReader::read(importer, qeltest::makeTempDir() + "/missing.obj", 0, reason),
              nullptr);
    EXPECT_NE(reason.find("Unable to open file"), std::string::npos) << reason;
}
