#pragma once
// The bridge to Assimp for the model formats the engine has no reader or
// writer of its own for: a file read into a list of meshes with their
// materials and textures, and the picked meshes of a list written in a format
// that Assimp exports.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct aiMaterial;
struct aiMesh;
struct aiScene;
struct aiTexture;
namespace Assimp {
class Exporter;
class Importer;
}  // namespace Assimp

namespace QVD {

class qelMesh;
class qelTextureImages;
class qelMeshList;

class qelAssimpHandler
{
public:
    // JoinIdenticalVertices | Triangulate | PreTransformVertices | SortByPType | FindDegenerates.
    static constexpr unsigned int kDefaultImportFlags = 0x1810A;

    qelAssimpHandler();
    // Releases the importer (with its scene) and the list with the meshes
    // still in it: owners take theirs out of the list first.
    ~qelAssimpHandler();
    qelAssimpHandler(const qelAssimpHandler&) = delete;
    qelAssimpHandler& operator=(const qelAssimpHandler&) = delete;

    // Reads the file into a new mesh list, one mesh per Assimp mesh with
    // vertices or faces (ids 0, 1, ... labelled with the file name), with the
    // import flags and Assimp's validation of the scene before them. False,
    // with Assimp's reason on the standard error stream and in the caller's
    // qelFileReport and no list, when Assimp cannot read the file, finds the
    // scene invalid, or gives an incomplete scene or no root.
    bool import(const std::string& path);
    qelMeshList* getMeshes() const { return m_meshes.get(); }
    const aiScene* getScene() const { return m_scene; }
    const std::string& getPath() const { return m_path; }
    void clearAssimp();
    void clearMeshes();
    void setImportFlags(unsigned int flags) { m_flags = flags; }
    unsigned int getImportFlags() const { return m_flags; }

    // Writes the picked meshes that hold triangles, each in a node of its own,
    // with an Assimp exporter whose file extension is `extension`: the first
    // listed whose file Assimp reads back with every triangle (so "gltf" and
    // "glb" give glTF 2.0, and "fbx" the ASCII FBX when the binary one does
    // not read back). Textures are referenced by their image file, or
    // embedded as PNG when they have none. False, with the reason in the
    // caller's report and no file left behind, for no such mesh, an extension
    // no exporter lists or whose files Assimp cannot read back, the pbrt
    // exporter (it crashes on meshes without a camera), and a file that does
    // not read back whole.
    static bool exportAs(const qelMeshList* list, const char* extension, const char* path,
                         unsigned int preprocessing);

    // "3ds", "obj", ... as Assimp lists them.
    static std::vector<std::string> getAssimpImportedExtensions();
    // The formats exportAs can write, as (Assimp's description, extension),
    // each extension once: those whose files Assimp reads back.
    static std::vector<std::pair<std::string, std::string>> getAssimpExportedFormats();
    static bool isExtensionSupported(const std::string& extension);

private:
    void Parse();
    void ProcessMesh(const aiMesh* mesh, const aiScene* scene, qelTextureImages& textures);
    void ProcessMaterial(const aiMaterial* material, const aiScene* scene, qelMesh& mesh,
                         qelTextureImages& textures) const;

    // The ids of the exporters that write files with the extension, in Assimp's order.
    static std::vector<std::string> GetCompatibleFormats(const Assimp::Exporter& exporter,
                                                         const std::string& extension);
    // The picked meshes, their materials and textures; a node for each.
    static void buildScene(aiScene& scene, const std::vector<const qelMesh*>& meshes,
                           const std::string& folder);
    static void SetVerticesData(aiMesh* target, const qelMesh* mesh);
    static void SetFacesData(aiMesh* target, const qelMesh* mesh);
    static void SetMaterialData(aiMaterial* target, const qelMesh* mesh);
    // The mesh's texture image as PNG bytes; null when it holds none.
    static aiTexture* SetTextureData(const qelMesh* mesh);

    std::unique_ptr<Assimp::Importer> m_importer;
    const aiScene* m_scene = nullptr;
    std::unique_ptr<qelMeshList> m_meshes;
    std::string m_path;
    unsigned int m_flags = kDefaultImportFlags;
};

}  // namespace QVD
