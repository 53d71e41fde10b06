/*
 * Takes deep copies of meshes and later moves the results of work on them back into the originals.
 * The constructor fills two parallel lists, the original pointers and their copies, and writeBack
 * uses one index for both. An original may have gone in the meantime, so writeBack looks for it in
 * the owner's list first.
 */
#include "qelMeshWorkCopy.h"

#include "qel/mesh/qelMesh.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

#include <algorithm>
#include <memory>

namespace QVD {

qelMeshWorkCopy::qelMeshWorkCopy(const std::vector<qelMesh*>& meshes)
{
    for (qelMesh* mesh : meshes) {
        if (!mesh)
            continue;
        // Both lists grow together. For the input A, null, B the copy of B has index 1, not 2.
        originals.push_back(mesh);
        list.add(makeCopy(*mesh));
    }
}

qelMesh* qelMeshWorkCopy::makeCopy(const qelMesh& mesh)
{
    auto copy = std::make_unique<qelMesh>(mesh.getId(), mesh.getLabel());
    // A mesh without data gets an empty block, so the copy's data pointers are set in either case.
    copy->setVertexData(
        std::make_shared<VertexData>(mesh.getVertexData() ? *mesh.getVertexData() : VertexData()));
    copy->setFaceData(std::make_shared<FaceData>(mesh.getFaceData() ? *mesh.getFaceData() : FaceData()));
    if (mesh.getMaterial())
        copy->setMaterial(std::make_shared<qelMaterial>(*mesh.getMaterial()));
    // The cast limits the assignment to the bounds and leaves the rest of the box object alone.
    static_cast<AABB<float>&>(*copy->getBBox()) = *mesh.getBBox();
    copy->setLocalMatrix(mesh.getLocalMatrix());
    copy->setAbsMatrix(mesh.getAbsMatrix());
    copy->setFilePath(mesh.getFilePath());
    copy->setPicked(mesh.isPicked());
    copy->setEnabled(mesh.isEnabled());
    copy->setSurfaceArea(mesh.getSurfaceArea());
    copy->setSurfaceVolume(mesh.getSurfaceVolume());
    copy->setCenterOfMass(mesh.getCenterOfMass());
    copy->nbE(mesh.nbE());
    return copy.release();
}

bool qelMeshWorkCopy::writeBack(std::size_t index, const qelMeshList& owner) const
{
    qelMesh* target = originals[index];
    const std::vector<qelMesh*>& meshes = owner.getList();
    // Only pointer values are compared here, because the target may already be deleted.
    if (std::find(meshes.begin(), meshes.end(), target) == meshes.end())
        return false;
    const qelMesh& source = *list.get(index);
    target->setVertexData(source.getVertexData());
    target->setFaceData(source.getFaceData());
    static_cast<AABB<float>&>(*target->getBBox()) = *source.getBBox();
    target->setSurfaceArea(source.getSurfaceArea());
    target->setSurfaceVolume(source.getSurfaceVolume());
    target->setCenterOfMass(source.getCenterOfMass());
    target->nbE(source.nbE());
    target->setAttributesEnabled(true);
    target->meshChanged(GLModes::AllBuffers);
    return true;
}

}  // namespace QVD
