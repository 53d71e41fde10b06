/*
 * Aligns meshes with each other and measures how far one lies from others. Both registerMeshes
 * overloads work on polydata copies and write the result back through toQEL, after which afterMove
 * refreshes what depends on the vertices. The pairwise form moves a source onto a target, while
 * the list form holds the first picked mesh still and moves the others. medianSurfaceDistance
 * changes no mesh and returns -1 when it has no result.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <vtkAppendPolyData.h>
#include <vtkStaticCellLocator.h>

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/GLModes.h"
#include "qel/util/qelStopRequest.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkChain.h"
#include "qel/vtk/qelVtkRegistration.h"

namespace QVD {

namespace {

// Box and normals from the moved vertices; every buffer to upload again.
void afterMove(qelMesh* mesh)
{
    mesh->computeBoundingBox();
    mesh->computeFacesNormals(true);
    mesh->computeVerticesNormals(true);
    mesh->meshChanged(GLModes::AllBuffers);
}

}  // namespace

bool qelMeshVtkUtil::registerMeshes(qelMesh* source, qelMesh* target, double* matrix, int maximumLandmarks,
                                    int maximumIterations, double maximumMeanDistance, bool forward,
                                    int landmarkMode)
{
    if (!source || !target)
        return false;
    // Conversion fails for a mesh without vertices, and the source is still unchanged at that
    // point.
    vtkSmartPointer<vtkPolyData> targetData, sourceData;
    if (!toVTK(target, targetData) || !toVTK(source, sourceData))
        return false;
    qelVtkChain::silenceWarnings();
    double fit[16];
    vtkSmartPointer<vtkPolyData> moved;
    qelVtkRegistration::applyIterativeClosestPointTransform(moved, sourceData, targetData, fit,
                                                            maximumLandmarks, maximumIterations,
                                                            maximumMeanDistance, forward, landmarkMode);
    // The point count is compared before toQEL runs, so a result of another size is refused
    // without touching the source.
    if (!moved || moved->GetNumberOfPoints() != sourceData->GetNumberOfPoints() || !toQEL(moved, source))
        return false;
    // The 16 numbers are handed over only once the source holds the moved vertices; on failure the
    // caller's matrix keeps its old contents.
    if (matrix)
        std::copy(fit, fit + 16, matrix);
    afterMove(source);
    return true;
}

bool qelMeshVtkUtil::registerMeshes(qelMeshList* list, int globalPasses, int fineIterations,
                                    double overlapRadius, double curvatureThreshold, double convergenceLimit,
                                    double minimumNormalAgreement, std::vector<unsigned int>* moved)
{
    // Cleared before the checks, so an early return leaves no ids from a previous call.
    if (moved)
        moved->clear();
    if (!list)
        return false;
    std::vector<qelMesh*> meshes;
    for (std::size_t i = 0; i < list->getSize(); ++i)
        if (qelMesh* mesh = list->get(i); mesh && mesh->isPicked())
            meshes.push_back(mesh);
    if (meshes.size() < 2)
        return false;

    // A mesh without triangles keeps an empty entry: it is neither a
    // reference nor moved.
    std::vector<RegistrationEntry> entries(meshes.size());
    bool any = false;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (meshes[i]->nbFaces() == 0 || !toVTK(meshes[i], entries[i].polyData))
            continue;
        qelVtkRegistration::ensurePointNormals(entries[i].polyData);
        any = true;
    }
    // Entry 0 is the fixed reference, so nothing can be aligned when the first picked mesh has no
    // polydata.
    if (!any || !entries[0].polyData)
        return false;

    std::vector<bool> movedEntries(entries.size(), false);
    bool result = true;
    // The passes change the entries, not the meshes. With globalPasses at 0 or below, nothing is
    // moved and the call still succeeds.
    for (int pass = 0; pass < globalPasses && !qelStopRequest::requested(); ++pass)
        result = qelVtkRegistration::registrationPass(entries, fineIterations, overlapRadius,
                                                      curvatureThreshold, convergenceLimit,
                                                      minimumNormalAgreement, nullptr, &movedEntries);
    // A stop request drops the work of all passes, as no mesh has been written yet.
    if (!result || qelStopRequest::requested())
        return false;
    bool written = true;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (!movedEntries[i])
            continue;
        qelMesh* mesh = meshes[i];
        const bool enabled = mesh->isEnabled();
        // The mesh stays disabled while its arrays are cleared and refilled; its former state
        // returns whether or not the conversion worked.
        mesh->setEnabled(false);
        if (toQEL(entries[i].polyData, mesh)) {
            afterMove(mesh);
            if (moved)
                moved->push_back(mesh->getId());
        } else {
            // One failed mesh does not hold up the rest: the ids in moved are then those that were
            // written, although the call returns false.
            written = false;
        }
        mesh->setEnabled(enabled);
    }
    return written;
}

double qelMeshVtkUtil::medianSurfaceDistance(qelMesh* mesh, const std::vector<qelMesh*>& references,
                                             std::size_t samples)
{
    if (!mesh || mesh->getVertexData()->vertices.empty() || samples == 0)
        return -1.0;
    // All references become one surface, so each distance runs to the nearest of them. Null
    // references and those without faces are skipped.
    auto append = vtkSmartPointer<vtkAppendPolyData>::New();
    for (qelMesh* reference : references) {
        vtkSmartPointer<vtkPolyData> data;
        if (reference && reference->nbFaces() > 0 && toVTK(reference, data))
            append->AddInputData(data);
    }
    if (append->GetNumberOfInputConnections(0) == 0)
        return -1.0;
    append->Update();
    vtkPolyData* surface = append->GetOutput();
    if (surface->GetNumberOfPolys() == 0)
        return -1.0;
    auto locator = vtkSmartPointer<vtkStaticCellLocator>::New();
    locator->SetDataSet(surface);
    locator->BuildLocator();

    const auto& vertices = mesh->getVertexData()->vertices;
    const std::size_t count = std::min(samples, vertices.size());
    std::vector<double> distances;
    distances.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (qelStopRequest::requested())
            return -1.0;
        // Spreads the samples evenly over the vertex order: 10 vertices and 4 samples take indices
        // 0, 2, 5 and 7. As count never exceeds the number of vertices, no index repeats.
        const Vector3<float>& v = vertices[k * vertices.size() / count];
        const double p[3] = {v.x, v.y, v.z};
        double closest[3], dist2 = 0.0;
        vtkIdType cell = -1;
        int subId = 0;
        locator->FindClosestPoint(p, closest, cell, subId, dist2);
        // The cell id keeps its initial -1 when the locator finds nothing, and that sample is left
        // out.
        if (cell >= 0)
            distances.push_back(std::sqrt(dist2));
    }
    if (distances.empty())
        return -1.0;
    // With an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
    // nth_element puts it in place without a full sort.
    auto middle = distances.begin() + std::ptrdiff_t(distances.size() / 2);
    std::nth_element(distances.begin(), middle, distances.end());
    return *middle;
}

}  // namespace QVD
