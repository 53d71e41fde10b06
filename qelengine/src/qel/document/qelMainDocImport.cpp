// The import dispatch of qelMainDoc.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshio/qelAssimpHandler.h"
#include "qel/meshio/qelVRMLFileHandler.h"
#include "qel/processing/qelMeshAlgorithms.h"
#include "qel/render/qelBufferObjects.h"
#include "qel/render/qelImageFile.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTexture2D.h"
#include "qel/render/qelVertexArray.h"
#include "qel/scan/qelImageUtil.h"
#include "qel/skeleton/qelSkeletonRenderer.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelStringUtil.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

namespace QVD {

namespace {

// Properties, box, normals where the reader gave none, colours, buffers, enabled.
void finishReadMesh(qelMesh& mesh, bool faceNormalsIfMissing)
{
    mesh.accumulateProperties();
    mesh.computeBoundingBox();
    // Without the flag face normals are recomputed even over ones the reader gave; importVTK sets
    // it, the VRML and Assimp path does not. Vertex normals from the reader are kept either way.
    if (!faceNormalsIfMissing || mesh.getFaceData()->faceNormals.empty())
        mesh.computeFacesNormals(true);
    if (mesh.getVertexData()->normals.empty())
        mesh.computeVerticesNormals(true);
    mesh.getMaterial()->setPerVertexColor(!mesh.getVertexData()->colors.empty());
    mesh.setAttributesEnabled(true);
    mesh.createBuffers();
    mesh.setEnabled(true);
}

// Pictures become textured planes: the formats of OpenCV and of stb_image.
bool isImageFile(const std::string& path)
{
    return qelImageUtil::isOpenCVSupportedImage(path) || qelImageFile::hasExtraExtension(path);
}

// Why a file that no reader took was not read.
std::string unknownFormat(const std::string& path)
{
    // The folder is cut off first so that a dot in a folder name does not pass for an extension.
    const std::string name = qelStringUtil::extractFileNameWithoutPath(path);
    if (name.find('.') == std::string::npos)
        return "the file name has no extension to tell its format by";
    const std::string ext = qelFileMeshFactory::lowerExt(path);
    for (const char* packed : {"gz", "zip", "bz2", "xz", "7z", "rar", "tgz"})
        if (ext == packed)
            return "the file is packed (." + ext + "): unpack it and open the model inside";
    return "no reader knows the extension \"." + ext + "\"";
}

}  // namespace

int qelMainDoc::getNextId() const
{
    // An empty list leaves the decision to the running id. Otherwise a running id of 3 beside a
    // highest id of 7 gives 8, while 9 beside 7 gives 9, so the id of a mesh that has left the
    // list is not handed out again.
    if (m_meshes->getSize() == 0)
        return m_runningId;
    return std::max(m_runningId, m_meshes->getHieghestId() + 1);
}

void qelMainDoc::append(qelMesh* mesh)
{
    m_meshes->add(mesh);
    m_runningId = static_cast<int>(mesh->getId()) + 1;
    // The box is taken after add, with the new mesh already in the list; a null box gives no
    // slide.
    const AABB<float> box = m_meshes->getBBox();
    mesh->getAnimation().setFlyIn(box.isNull() ? 0.0 : 2.0 * box.getDiagonalLength());
}

std::vector<std::string> qelMainDoc::getImportExtensions()
{
    std::vector<std::string> extensions{"wrl", "iv",  "ply", "vtk", "off", "coff",
                                        "fcs", "stl", "xyz", "asc", "pts"};
    for (const std::string& image : qelImageUtil::getSupportedImageExtensions())
        extensions.push_back(image);
    for (const std::string& image : qelImageFile::getExtraExtensions())
        if (std::find(extensions.begin(), extensions.end(), image) == extensions.end())
            extensions.push_back(image);
    for (const char* skeleton : {"asf", "amc", "bvh"})
        extensions.emplace_back(skeleton);
    // Assimp also reads formats that have own readers, such as PLY and STL, so its extensions are
    // lowered and looked up before they are added.
    for (const std::string& ext : qelAssimpHandler::getAssimpImportedExtensions()) {
        const std::string lower = qelStringUtil::convertToLower(ext);
        if (std::find(extensions.begin(), extensions.end(), lower) == extensions.end())
            extensions.push_back(lower);
    }
    return extensions;
}

bool qelMainDoc::importMesh(const std::string& path)
{
    if (m_meshes->getSize() == 0)
        m_runningId = 0;
    qelFileReport report;
    bool read = false;
    try {
        read = importByExtension(path);
    } catch (const std::bad_alloc&) {
        qelFileReport::refuse("there is not enough memory to read the file");
    } catch (const std::exception& e) {
        qelFileReport::refuse(std::string("reading the file failed: ") + e.what());
    }
    // Every refusal carries a reason, also where no reader gave one.
    if (!read && !report.isRefused())
        qelFileReport::refuse(unknownFormat(path));
    // Passed on last, so that the reasons from the handlers and the fallback above go along.
    report.passOn();
    return read;
}

bool qelMainDoc::importByExtension(const std::string& path)
{
    // With the error code is_directory does not throw; a path that does not exist yields false and
    // goes on to the readers.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        qelFileReport::refuse("'" + path + "' is a folder, not a file");
        return false;
    }
    // A file that an own reader takes by its extension is read by that reader
    // alone: a broken file is refused, not handed on to Assimp's laxer readers.
    switch (formatOf(path)) {
    case VRML:
        return importVRML(path);
    case PLY:
        return importPLY(path);
    case OFF:
        return importOFF(path);
    case STL:
        return importSTL(path);
    case XYZ:
        return importXYZ(path);
    case ASC:
        return importASC(path);
    case PTS:
        return importPTS(path);
    case NoFormat:
        break;
    }
    // NoFormat leads here. The known extensions are tried first and Assimp gets the rest, unknown
    // ones included; when it refuses without a reason, importMesh supplies one through
    // unknownFormat.
    const std::string ext = lowerExt(path);
    if (ext == "vtk")
        return importVTK(path);
    if (isImageFile(path))
        return importImage(path);
    if (ext == "asf")
        return m_skeletons->importASF(path, qelStringUtil::changeExt(path, ".amc"));
    if (ext == "amc")
        return m_skeletons->importAMC(path, 0);
    if (ext == "bvh")
        return m_skeletons->importBVH(path);
    return importAssimp(path);
}

bool qelMainDoc::appendNew(qelMesh* mesh)
{
    if (mesh)
        append(mesh);
    return mesh;
}

bool qelMainDoc::appendReaderMeshes(qelMeshList* meshes)
{
    // The meshes leave the reader's list; those left without vertices are deleted.
    std::vector<std::unique_ptr<qelMesh>> taken;
    for (qelMesh* mesh : meshes->getList())
        if (mesh)
            taken.emplace_back(mesh);
    // Emptied so that the meshes have one owner, taken, before the reader is destroyed. An
    // exception later on deletes those not yet released.
    meshes->getList().clear();
    std::size_t added = 0;
    std::vector<std::string> dropped;
    for (std::unique_ptr<qelMesh>& mesh : taken) {
        // A report for each mesh lets the reason of a dropped one be collected here, while passOn
        // hands over what was reported for a kept one.
        qelFileReport one;
        if (!leaveOutNonFinite(*mesh)) {
            dropped.push_back(one.getReason());
            continue;
        }
        one.passOn();
        finishReadMesh(*mesh, false);
        // Asked anew for each mesh, because append moves the running id: three meshes in an empty
        // list with running id 0 get 0, 1 and 2.
        mesh->setId(static_cast<unsigned int>(getNextId()));
        append(mesh.release());
        ++added;
    }
    // taken keeps its size after the releases, so it still counts the meshes read: 2 dropped of 5
    // make a note with the first reason, 5 of 5 a refusal with it.
    if (taken.empty())
        qelFileReport::refuse("the file holds no mesh");
    else if (added == 0)
        qelFileReport::refuse(dropped.front());
    else if (!dropped.empty())
        qelFileReport::note(std::to_string(dropped.size()) + " of the " + std::to_string(taken.size()) +
                            " meshes of the file were left out: " + dropped.front());
    return added > 0;
}

bool qelMainDoc::importVRML(const std::string& path)
{
    std::unique_ptr<qelVRMLFileHandler> reader(getVRML(path));
    return reader && appendReaderMeshes(reader->getMeshes());
}

bool qelMainDoc::importAssimp(const std::string& path)
{
    std::unique_ptr<qelAssimpHandler> reader(getAssimp(path, 0));
    return reader && reader->getMeshes() && appendReaderMeshes(reader->getMeshes());
}

bool qelMainDoc::importPLY(const std::string& path)
{
    // Only append moves the running id, so a file that fails to read uses none up. STL, OFF, XYZ,
    // ASC and PTS follow the same path.
    return appendNew(getPLY(path, getNextId()));
}

bool qelMainDoc::importSTL(const std::string& path)
{
    return appendNew(getSTL(path, getNextId()));
}

bool qelMainDoc::importOFF(const std::string& path)
{
    return appendNew(getOFF(path, getNextId()));
}

bool qelMainDoc::importXYZ(const std::string& path)
{
    return appendNew(getXYZ(path, getNextId()));
}

bool qelMainDoc::importASC(const std::string& path)
{
    return appendNew(getASC(path, getNextId()));
}

bool qelMainDoc::importPTS(const std::string& path)
{
    return appendNew(getPTS(path, getNextId()));
}

bool qelMainDoc::importVTK(const std::string& path)
{
    std::unique_ptr<qelMesh> read(qelMeshVtkUtil::getVTK(path));
    // Either refusal deletes the mesh along with read. This reader is given no id, so id, label
    // and path are set below.
    if (!read || !leaveOutNonFinite(*read))
        return false;
    qelMesh* mesh = read.release();
    mesh->setId(static_cast<unsigned int>(getNextId()));
    mesh->setLabel(fileLabel(path));
    mesh->setFilePath(path);
    finishReadMesh(*mesh, true);
    append(mesh);
    return true;
}

bool qelMainDoc::importImage(const std::string& path)
{
    if (!isImageFile(path))
        return false;
    std::string reason;
    const cv::Mat image = qelImageFile::read(path, reason);
    if (image.empty()) {
        qelFileReport::refuse(reason);
        return false;
    }
    // A grid step of a twentieth of the width, but small enough that each
    // side holds a cell: a picture far wider than high, or narrower than 20
    // pixels, makes a plane too.
    const int step =
        std::max(1, std::min({static_cast<int>(image.cols / 20.0), image.cols - 1, image.rows - 1}));
    // 640 x 480 pixels give a step of 32 and 20 by 15 vertices; 1000 x 10 give min(50, 999, 9) = 9
    // and 112 by 2.
    std::unique_ptr<qelMesh> mesh(get2DGrid(fileLabel(path), getNextId(), image.cols, image.rows,
                                            static_cast<float>(image.cols) / static_cast<float>(image.rows),
                                            step));
    // A side of 1 pixel ends here: the step is raised to 1, which is not below that side, so the
    // grid is refused.
    if (!mesh) {
        qelFileReport::refuse("an image of " + std::to_string(image.cols) + " by " +
                              std::to_string(image.rows) +
                              " pixels makes no plane: it takes 2 pixels each way at least");
        return false;
    }
    qelTexture2D* texture = mesh->getTexture2D();
    if (!texture || !texture->setImage(image, true) || !texture->createTexture2D()) {
        qelFileReport::refuse("the image cannot be made a texture");
        return false;
    }
    mesh->setFilePath(path);
    VertexData& v = *mesh->getVertexData();
    v.texCoords.resize(v.vertices.size());
    const AABB<float>& box = *mesh->getBBox();
    qelMeshAlgorithms::computeUVcoordinates(box.getMinPoint(), box.getMaxPoint(), v.vertices,
                                            mesh->getFaceData()->triangles, v.texCoords);
    const qelVertexArray* vao = mesh->getVao().get();
    // The texture coordinates come after the buffers get2DGrid made, so theirs is added with the
    // vertex array bound, which records the attribute. Without a bound array the upload still runs
    // and the unbind is left out.
    const bool bound = vao && vao->isCreated() && vao->bind();
    mesh->getVbo()->create(v.texCoords.data(), static_cast<int>(v.texCoords.size() * sizeof(Vector2<float>)),
                           GLModes::TexCoord);
    mesh->getVbo()->enableMultiTexCoord0Attribute(true);
    if (bound)
        vao->unbind();
    mesh->setTexCoordEnabled(true);
    texture->setTextureEnvMode(1);
    texture->setEnabled(true);
    // Neither side is culled, so the picture shows from the front and from behind.
    mesh->getGLProperty().setBackFaceCullingEnabled(false);
    mesh->getGLProperty().setFrontFaceCullingEnabled(false);
    // Appended last: each refusal above returns with the mesh still in its unique_ptr, which
    // deletes it and leaves the list as it was.
    append(mesh.release());
    return true;
}

}  // namespace QVD
