// The import dispatch of qelMainDoc.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <opencv2/imgcodecs.hpp>

#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/meshio/qelAssimpHandler.h"
#include "qel/meshio/qelVRMLFileHandler.h"
#include "qel/processing/qelMeshAlgorithms.h"
#include "qel/render/qelBufferObjects.h"
#include "qel/render/qelMaterial.h"
#include "qel/render/qelTexture2D.h"
#include "qel/render/qelVertexArray.h"
#include "qel/scan/qelImageUtil.h"
#include "qel/skeleton/qelSkeletonRenderer.h"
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
    if (!faceNormalsIfMissing || mesh.getFaceData()->faceNormals.empty())
        mesh.computeFacesNormals(true);
    if (mesh.getVertexData()->normals.empty())
        mesh.computeVerticesNormals(true);
    mesh.getMaterial()->setPerVertexColor(!mesh.getVertexData()->colors.empty());
    mesh.setAttributesEnabled(true);
    mesh.createBuffers();
    mesh.setEnabled(true);
}

}  // namespace

int qelMainDoc::getNextId() const
{
    if (m_meshes->getSize() == 0)
        return m_runningId;
    return std::max(m_runningId, m_meshes->getHieghestId() + 1);
}

void qelMainDoc::append(qelMesh* mesh)
{
    m_meshes->add(mesh);
    m_runningId = static_cast<int>(mesh->getId()) + 1;
    const AABB<float> box = m_meshes->getBBox();
    const float d = box.isNull() ? 0.0f : 2.0f * box.getDiagonalLength();
    qelAnimation& slide = mesh->getAnimation();
    slide.setTranslationEnabled(true);
    slide.setTranslationFrom(Vector3<float>(d, d, d));
    slide.setTranslationSpeed(Vector3<float>(d, d, d) * -0.1f);
}

bool qelMainDoc::importMesh(const std::string& path)
{
    if (m_meshes->getSize() == 0)
        m_runningId = 0;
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
    const std::string ext = lowerExt(path);
    if (ext == "vtk")
        return importVTK(path);
    if (qelImageUtil::isOpenCVSupportedImage(path))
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
    // The meshes leave the reader's list, which deletes what it still holds.
    std::vector<qelMesh*> taken;
    taken.swap(meshes->getList());
    bool added = false;
    for (qelMesh* mesh : taken) {
        if (!mesh)
            continue;
        finishReadMesh(*mesh, false);
        mesh->setId(static_cast<unsigned int>(getNextId()));
        append(mesh);
        added = true;
    }
    return added;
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
    qelMesh* mesh = qelMeshVtkUtil::getVTK(path);
    if (!mesh)
        return false;
    mesh->setId(static_cast<unsigned int>(getNextId()));
    mesh->setLabel(fileLabel(path));
    mesh->setFilePath(path);
    finishReadMesh(*mesh, true);
    append(mesh);
    return true;
}

bool qelMainDoc::importImage(const std::string& path)
{
    if (!qelImageUtil::isOpenCVSupportedImage(path))
        return false;
    const cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (image.empty() || image.cols <= 0 || image.rows <= 0)
        return false;
    const int step = static_cast<int>(image.cols / 20.0);
    std::unique_ptr<qelMesh> mesh(get2DGrid(fileLabel(path), getNextId(), image.cols, image.rows,
                                            static_cast<float>(image.cols) / static_cast<float>(image.rows),
                                            step));
    if (!mesh)
        return false;
    qelTexture2D* texture = mesh->getTexture2D();
    if (!texture || !texture->loadImage(path, true) || !texture->createTexture2D())
        return false;
    mesh->setFilePath(path);
    VertexData& v = *mesh->getVertexData();
    v.texCoords.resize(v.vertices.size());
    const AABB<float>& box = *mesh->getBBox();
    qelMeshAlgorithms::computeUVcoordinates(box.getMinPoint(), box.getMaxPoint(), v.vertices,
                                            mesh->getFaceData()->triangles, v.texCoords);
    const qelVertexArray* vao = mesh->getVao().get();
    const bool bound = vao && vao->isCreated() && vao->bind();
    mesh->getVbo()->create(v.texCoords.data(), static_cast<int>(v.texCoords.size() * sizeof(Vector2<float>)),
                           GLModes::TexCoord);
    mesh->getVbo()->enableMultiTexCoord0Attribute(true);
    if (bound)
        vao->unbind();
    mesh->setTexCoordEnabled(true);
    texture->setTextureEnvMode(1);
    texture->setEnabled(true);
    mesh->getGLProperty().setBackFaceCullingEnabled(false);
    mesh->getGLProperty().setFrontFaceCullingEnabled(false);
    append(mesh.release());
    return true;
}

}  // namespace QVD
