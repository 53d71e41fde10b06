/*
 * Applies the single-mesh VTK operations to the picked meshes of a list and brings each changed
 * mesh's derived data up to date. The public filters bind their parameters into a function and
 * pass it to forPicked together with a follow-up, which is chosen by what the filter alters:
 * topology, positions, or only triangle order. Remeshing goes through a working mesh first, and
 * volumetric merging yields a separate new mesh instead of changing the picked ones.
 */
#include "qel/vtk/qelVtkImplimentation.h"

#include <functional>

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/GLModes.h"
#include "qel/render/qelGLProperty.h"
#include "qel/render/qelMaterial.h"
#include "qel/vtk/qelMeshVtkUtil.h"

namespace QVD {

namespace {

using Filter = std::function<bool(qelMesh*)>;

// Runs the filter on each picked mesh, disabled meanwhile, and the follow-up
// on each it changed.
bool forPicked(qelMeshList* list, const Filter& filter, void (*followUp)(qelMesh*))
{
    if (!list)
        return false;
    // One success is enough for true; a mesh whose filter fails gets no follow-up and does not
    // stop those after it.
    bool any = false;
    for (std::size_t i = 0; i < list->getSize(); ++i) {
        qelMesh* mesh = list->get(i);
        if (!mesh || !mesh->isPicked())
            continue;
        // The flag is remembered rather than assumed, so a mesh that was disabled before stays
        // disabled afterwards.
        const bool enabled = mesh->isEnabled();
        mesh->setEnabled(false);
        if (filter(mesh)) {
            followUp(mesh);
            any = true;
        }
        mesh->setEnabled(enabled);
    }
    return any;
}

// Follow-up for filters that may change the number of vertices and triangles, so every buffer is
// flagged. As in the other follow-ups, face normals are computed before vertex normals.
void rebuilt(qelMesh* mesh)
{
    mesh->accumulateProperties();
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->setAttributesEnabled(true);
    mesh->meshChanged(GLModes::AllBuffers);
}

// Follow-up for smoothing, which moves vertices but keeps the triangles: the box and normals are
// stale, while the index, colour and texture buffers still match and are not flagged.
void smoothed(qelMesh* mesh)
{
    mesh->computeBoundingBox();
    mesh->recomputeFacesNormals(true);
    mesh->recomputeVerticesNormals(true);
    mesh->meshChanged(GLModes::VertexBit | GLModes::NormalBit);
}

// Follow-up for a winding change. Positions stay, so the box is left alone; the triangles' vertex
// order and the normals derived from it have changed, hence the index and normal buffers.
void rewound(qelMesh* mesh)
{
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->meshChanged(GLModes::NormalBit | GLModes::IndexBit);
}

// Follow-up for a new triangulation. The buffers are created here instead of being flagged, and
// the display is switched to lit triangles because the mesh may have been a bare point set until
// now.
void remeshed(qelMesh* mesh)
{
    mesh->accumulateProperties();
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->setAttributesEnabled(true);
    mesh->createBuffers();
    mesh->getGLProperty().setRenderMode(qelGLProperty::RenderTriangles);
    mesh->getGLProperty().setLightingEnabled(true);
}

// The triangulation runs on the points alone, in a working mesh: the mesh
// loses its triangles and normals only to a triangulation that succeeded.
bool remeshPoints(qelMesh* mesh, double alpha, double tolerance)
{
    qelMesh work(mesh->getId(), mesh->getLabel());
    VertexData& points = *work.getVertexData();
    points = *mesh->getVertexData();
    // The old normals belong to the old surface, so they do not take part in the new
    // triangulation.
    points.normals.clear();
    // The triangulation plane is taken from the local matrix, so the working mesh needs the same
    // one.
    work.setLocalMatrix(mesh->getLocalMatrix());
    if (!qelMeshVtkUtil::remeshDelaunay2D(&work, alpha, tolerance))
        return false;
    // Only reached after success. Clearing comes before the swaps, since it would otherwise
    // discard the new arrays.
    mesh->clearData();
    // Vertices, attributes and triangles all come from the working mesh, so the triangle indices
    // match the vertex arrays they arrive with. The normals stay empty until the follow-up
    // computes them.
    mesh->getVertexData()->vertices.swap(points.vertices);
    mesh->getVertexData()->colors.swap(points.colors);
    mesh->getVertexData()->texCoords.swap(points.texCoords);
    mesh->getFaceData()->triangles.swap(work.getFaceData()->triangles);
    return true;
}

}  // namespace

bool qelVtkImplimentation::meshDecimatePro(qelMeshList* list, double percent, double featureAngle)
{
    return forPicked(
        list, [=](qelMesh* m) { return qelMeshVtkUtil::meshDecimatePro(m, percent, featureAngle); }, rebuilt);
}

bool qelVtkImplimentation::meshDecimateQuadricClustering(qelMeshList* list, double x, double y, double z,
                                                         double featurePointsAngle)
{
    return forPicked(
        list,
        [=](qelMesh* m) {
            return qelMeshVtkUtil::meshDecimateQuadricClustering(m, x, y, z, featurePointsAngle);
        },
        rebuilt);
}

bool qelVtkImplimentation::meshDecimateQuadric(qelMeshList* list, double percent)
{
    return forPicked(
        list, [=](qelMesh* m) { return qelMeshVtkUtil::meshDecimateQuadric(m, percent); }, rebuilt);
}

bool qelVtkImplimentation::meshFillHolesFilter(qelMeshList* list, double holeSize)
{
    return forPicked(
        list, [=](qelMesh* m) { return qelMeshVtkUtil::meshFillHolesFilter(m, holeSize); }, rebuilt);
}

bool qelVtkImplimentation::meshBasicLaplacianSmoothingFilter(qelMeshList* list, double iterations,
                                                             double featureAngle, double edgeAngle,
                                                             double relaxationFactor)
{
    // Smoothing keeps the vertex count, so the lighter follow-up is enough.
    return forPicked(
        list,
        [=](qelMesh* m) {
            return qelMeshVtkUtil::meshBasicLaplacianSmoothingFilter(m, iterations, featureAngle, edgeAngle,
                                                                     relaxationFactor);
        },
        smoothed);
}

bool qelVtkImplimentation::meshWindowedSincSmoothingFilter(qelMeshList* list, double iterations,
                                                           double featureAngle, double edgeAngle,
                                                           double passBand)
{
    return forPicked(
        list,
        [=](qelMesh* m) {
            return qelMeshVtkUtil::meshWindowedSincSmoothingFilter(m, iterations, featureAngle, edgeAngle,
                                                                   passBand);
        },
        smoothed);
}

bool qelVtkImplimentation::meshSubdivisionFilter(qelMeshList* list, MeshSubdivisionAlgo algo,
                                                 int subdivisions)
{
    // The three subdivision functions share one signature, so a plain function pointer can select
    // among them.
    bool (*subdivide)(qelMesh*, int) = nullptr;
    if (algo == Linear)
        subdivide = qelMeshVtkUtil::meshLinearSubdivisionFilter;
    else if (algo == Loop)
        subdivide = qelMeshVtkUtil::meshLoopSubdivisionFilter;
    else if (algo == Butterfly)
        subdivide = qelMeshVtkUtil::meshButterflySubdivisionFilter;
    // An unlisted value ends here, before any mesh has been disabled or touched.
    if (!subdivide)
        return false;
    return forPicked(
        list, [=](qelMesh* m) { return subdivide(m, subdivisions); }, rebuilt);
}

bool qelVtkImplimentation::remeshDelaunay2D(qelMeshList* list, double alpha, double tolerance)
{
    return forPicked(
        list, [=](qelMesh* m) { return remeshPoints(m, alpha, tolerance); }, remeshed);
}

bool qelVtkImplimentation::meshFixWindingOrder(qelMeshList* list)
{
    return forPicked(list, qelMeshVtkUtil::meshFixWindingOrder, rewound);
}

qelMesh* qelVtkImplimentation::getByVolumetricMeshMerger(qelMeshList* list, double voxelSize,
                                                         double maximumDistance)
{
    if (!list)
        return nullptr;
    qelMesh* merged = qelMeshVtkUtil::applyVolumetricMeshMerger(list, voxelSize, maximumDistance);
    if (!merged)
        return nullptr;
    // The label comes from the first mesh in the list, whether or not that mesh was picked.
    qelMesh* first = list->getSize() > 0 ? list->get(0) : nullptr;
    // One above the highest id in the list: with 7 as the highest, the merged mesh gets 8.
    merged->setId(static_cast<unsigned int>(list->getHieghestId()) + 1u);
    merged->setLabel("merged_" + (first ? first->getLabel() : std::string()));
    merged->setFilePath("");
    merged->setCopiedEnabled(false);
    merged->setPicked(true);
    merged->accumulateProperties();
    merged->computeBoundingBox();
    merged->computeFacesNormals(true);
    merged->computeVerticesNormals(true);
    // Per-vertex colouring is switched on only if the merge produced colours to show.
    merged->getMaterial()->setPerVertexColor(!merged->getVertexData()->colors.empty());
    merged->setAttributesEnabled(true);
    // The mesh is not added to the list here; that is left to the caller.
    return merged;
}

}  // namespace QVD
