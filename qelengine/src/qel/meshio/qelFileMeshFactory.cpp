/*
 * Turns a model file into a new qelMesh or, for VRML and Assimp files, into a handler object. Each
 * getter checks the extension, runs its reader, puts the arrays read into a mesh and leaves out
 * non-finite vertices before it derives the box and normals, so that these rest only on vertices
 * that stay. Surface formats then end in finish(), and point formats in finishPointCloud(), which
 * itself calls finish(). A unique_ptr owns the mesh or handler until it is released to the caller,
 * so any early return frees it.
 */
#include "qel/meshio/qelFileMeshFactory.h"

#include <memory>

#include "qel/io/qelOFFFileHandler.h"
#include "qel/io/qelPLYFileHandler.h"
#include "qel/io/qelPTSFileHandler.h"
#include "qel/io/qelSTLFileHandler.h"
#include "qel/mesh/qelMesh.h"
#include "qel/meshdata/qelMeshData.h"
#include "qel/meshio/qelAssimpHandler.h"
#include "qel/meshio/qelVRMLFileHandler.h"
#include "qel/render/qelMaterial.h"
#include "qel/util/qelFileReport.h"
#include "qel/util/qelStringUtil.h"

namespace QVD {

namespace {

bool hasExt(const std::string& path, qelFileMeshFactory::Format format)
{
    return qelFileMeshFactory::formatOf(path) == format;
}

std::unique_ptr<qelMesh> newMesh(const std::string& path, int id)
{
    auto mesh = std::make_unique<qelMesh>(static_cast<unsigned int>(id), qelFileMeshFactory::fileLabel(path));
    mesh->setFilePath(path);
    return mesh;
}

// Gives up ownership on its last line: the raw pointer returned is the only one left, so a caller
// that drops it leaks the mesh. The vertex and face arrays must be final by now, as the buffers
// are made from what the mesh holds at this point.
qelMesh* finish(std::unique_ptr<qelMesh> mesh)
{
    mesh->setAttributesEnabled(true);
    mesh->createBuffers();
    mesh->setEnabled(true);
    return mesh.release();
}

// Box only: no properties or normals for points.
qelMesh* finishPointCloud(std::unique_ptr<qelMesh> mesh)
{
    mesh->computeBoundingBox();
    qelMaterial& material = *mesh->getMaterial();
    if (mesh->getVertexData()->colors.empty()) {
        material.setPerVertexColor(false);
        // One colour serves the whole cloud and is drawn anew at each call, so the same file
        // loaded again will usually look different. It is set after the type so that setType()
        // cannot replace it.
        material.setType(qelMaterial::Pearl, true);
        const Color4<float> c = Color4<float>::getRandomColor(0.3f, 1.0f);
        material.setDiffuseColor(c.r, c.g, c.b, 1.0f);
    } else {
        material.setPerVertexColor(true);
    }
    mesh->getGLProperty().setLightingEnabled(false);
    mesh->getGLProperty().setRenderMode(qelGLProperty::RenderPoints);
    return finish(std::move(mesh));
}

qelMesh* readXYZ(const std::string& path, int id, bool commaSeparated)
{
    qelPTSFileHandler reader;
    if (!reader.importXYZ(path.c_str(), commaSeparated))
        return nullptr;
    auto mesh = newMesh(path, id);
    mesh->getVertexData()->vertices = reader.getPositions();
    mesh->getVertexData()->colors = reader.getColors();
    if (!qelFileMeshFactory::leaveOutNonFinite(*mesh))
        return nullptr;
    return finishPointCloud(std::move(mesh));
}

}  // namespace

// The getters for single formats and VRML all match through this table, so an extension belongs to
// one reader and a new one needs only an entry here. For example "parts/Lid.STL" is lowered to
// "stl" and gives STL, while an extension not listed gives NoFormat, which no getter asks for.
qelFileMeshFactory::Format qelFileMeshFactory::formatOf(const std::string& path)
{
    struct Entry
    {
        const char* ext;
        Format format;
    };
    static constexpr Entry kFormats[] = {{"wrl", VRML}, {"iv", VRML}, {"ply", PLY}, {"off", OFF},
                                         {"coff", OFF}, {"fcs", OFF}, {"stl", STL}, {"xyz", XYZ},
                                         {"asc", ASC},  {"pts", PTS}};
    const std::string ext = lowerExt(path);
    for (const Entry& e : kFormats)
        if (ext == e.ext)
            return e.format;
    return NoFormat;
}

bool qelFileMeshFactory::leaveOutNonFinite(qelMesh& mesh)
{
    const std::size_t before = mesh.nbVertices();
    std::size_t triangles = 0, first = 0;
    const std::size_t removed =
        qelMeshData::deleteNonFiniteVertices(*mesh.getVertexData(), *mesh.getFaceData(), triangles, first);
    // This test must come before the next one: a mesh without vertices has removed and before both
    // 0 and is accepted here, where the next test would refuse it.
    if (removed == 0)
        return true;
    if (removed == before) {
        qelFileReport::refuse("none of the " + std::to_string(before) + " vertices is finite");
        return false;
    }
    // `first` counts from 0 and the text from 1. With removed 1, first 4, before 10 and triangles
    // 2 the note reads "vertex 5 of 10 was not finite; it and the 2 triangles using it were left
    // out".
    const bool one = removed == 1;
    std::string text =
        one ? "vertex " + std::to_string(first + 1) + " of " + std::to_string(before) + " was not finite; it"
            : std::to_string(removed) + " of " + std::to_string(before) +
                  " vertices were not finite (the first is vertex " + std::to_string(first + 1) + "); they";
    if (triangles > 0)
        text += " and the " + std::to_string(triangles) + (triangles == 1 ? " triangle" : " triangles") +
                " using " + (one ? "it" : "them");
    qelFileReport::note(text + (one && triangles == 0 ? " was" : " were") + " left out");
    return true;
}

std::string qelFileMeshFactory::fileLabel(const std::string& path)
{
    return qelStringUtil::extractFileNameWithoutPath(path);
}

std::string qelFileMeshFactory::lowerExt(const std::string& path)
{
    return qelStringUtil::convertToLower(qelStringUtil::extractFileExt(path));
}

qelMesh* qelFileMeshFactory::getPLY(const std::string& path, int id)
{
    if (!hasExt(path, PLY))
        return nullptr;
    qelPLYFileHandler reader;
    if (!reader.execute(path.c_str()))
        return nullptr;
    auto mesh = newMesh(path, id);
    VertexData& v = *mesh->getVertexData();
    v.vertices = reader.getPositions();
    v.normals = reader.getNormals();
    v.colors = reader.getColors();
    v.texCoords = reader.getTexCoords();
    mesh->getFaceData()->triangles = reader.getTriangles();
    // The normals, colours and texture coordinates must be in the mesh before this call, so that
    // they are handled together with the positions. Arrays added afterwards would still count the
    // removed vertices: 100 colours for 99 positions.
    if (!leaveOutNonFinite(*mesh))
        return nullptr;
    mesh->accumulateProperties();
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    if (v.normals.empty())
        mesh->computeVerticesNormals(true);
    mesh->getMaterial()->setPerVertexColor(!v.colors.empty());
    return finish(std::move(mesh));
}

qelMesh* qelFileMeshFactory::getSTL(const std::string& path, int id)
{
    if (!hasExt(path, STL))
        return nullptr;
    qelSTLFileHandler reader;
    if (!reader.execute(path.c_str()))
        return nullptr;
    auto mesh = newMesh(path, id);
    mesh->getVertexData()->vertices = reader.getPositions();
    mesh->getFaceData()->faceNormals = reader.getNormals();
    mesh->getFaceData()->triangles = reader.getTriangles();
    if (!leaveOutNonFinite(*mesh))
        return nullptr;
    // Hole filling and smoothing need facets joined into one surface; the
    // file's own normals tell where it is smooth and where it has a crease.
    qelMeshData::weldSmoothCorners(*mesh->getVertexData(), *mesh->getFaceData(), kStlCreaseDegrees);
    // The box and vertex normals wait until the corners are welded, since welding changes which
    // vertices exist and which facets share them. Unlike getPLY() and getOFF(), no facet normals
    // are computed here: the file's are used.
    mesh->accumulateProperties();
    mesh->computeBoundingBox();
    mesh->computeVerticesNormals(true);
    return finish(std::move(mesh));
}

qelMesh* qelFileMeshFactory::getOFF(const std::string& path, int id)
{
    if (!hasExt(path, OFF))
        return nullptr;
    qelOFFFileHandler reader;
    if (!reader.execute(path.c_str()))
        return nullptr;
    auto mesh = newMesh(path, id);
    mesh->getVertexData()->vertices = reader.getPositions();
    mesh->getVertexData()->colors = reader.getColors();
    mesh->getFaceData()->triangles = reader.getTriangles();
    if (!leaveOutNonFinite(*mesh))
        return nullptr;
    mesh->accumulateProperties();
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->getMaterial()->setPerVertexColor(!reader.getColors().empty());
    return finish(std::move(mesh));
}

qelMesh* qelFileMeshFactory::getXYZ(const std::string& path, int id)
{
    return hasExt(path, XYZ) ? readXYZ(path, id, false) : nullptr;
}

qelMesh* qelFileMeshFactory::getASC(const std::string& path, int id)
{
    return hasExt(path, ASC) ? readXYZ(path, id, true) : nullptr;
}

qelMesh* qelFileMeshFactory::getPTS(const std::string& path, int id)
{
    if (!hasExt(path, PTS))
        return nullptr;
    qelPTSFileHandler reader;
    // A file without points is refused here, while readXYZ() has no such test. Colours are not
    // taken from the reader, so a cloud read here gets the random material.
    if (!reader.importPTS(path.c_str()) || reader.getPositions().empty())
        return nullptr;
    auto mesh = newMesh(path, id);
    mesh->getVertexData()->vertices = reader.getPositions();
    if (!leaveOutNonFinite(*mesh))
        return nullptr;
    // The inverse and the local matrix cancel out, so the cloud keeps its place. If the pose is a
    // move by 10 along x, a file point at x = 12 is stored at 2 and the local matrix brings it
    // back to 12. The box is made later, in finishPointCloud(), from the moved points.
    const Matrix4x4<float> pose = reader.getProjectionMatrix() * reader.getTransformMatrix();
    mesh->setLocalMatrix(pose);
    mesh->transform(pose.getInverse(), true);
    return finishPointCloud(std::move(mesh));
}

qelVRMLFileHandler* qelFileMeshFactory::getVRML(const std::string& path)
{
    if (!hasExt(path, VRML))
        return nullptr;
    auto handler = std::make_unique<qelVRMLFileHandler>();
    return handler->execute(path.c_str()) ? handler.release() : nullptr;
}

// Does not ask formatOf(), so an extension that one of the other getters serves may be accepted
// here as well: which reader gets such a file depends on the order in which the caller tries them.
qelAssimpHandler* qelFileMeshFactory::getAssimp(const std::string& path, int)
{
    if (!qelAssimpHandler::isExtensionSupported(lowerExt(path)))
        return nullptr;
    auto handler = std::make_unique<qelAssimpHandler>();
    return handler->import(path) ? handler.release() : nullptr;
}

}  // namespace QVD
