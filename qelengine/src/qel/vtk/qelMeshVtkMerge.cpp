/*
 * Fuses a list of meshes into one surface by way of a signed distance field on a regular grid. The
 * appended list is converted to polydata and cleaned, a grid is fitted to its bounds, the modeller
 * fills that grid with distances, and the contour at level 0 becomes the new surface. Its largest
 * connected region is cleaned and written back into the appended mesh. Bad input, or a stop
 * request seen after the modelling or the contouring, ends in false or null.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include <vtkCellArray.h>
#include <vtkCleanPolyData.h>
#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPolyDataConnectivityFilter.h>

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/util/qelStopRequest.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkChain.h"
#include "qel/vtk/qelvtkContourFilter.h"
#include "qel/vtk/qelvtkImplicitModeller.h"

namespace QVD {

namespace {

bool positiveFinite(double x)
{
    return std::isfinite(x) && x > 0.0;
}

// Distances within a tiny fraction of a voxel of 0 (a grid point on a face,
// or on the plane of a face beyond its edge) are moved just outside the
// surface: the contouring makes no point at a sample equal to the level, so
// a face lying on a grid plane would otherwise leave holes.
void moveZerosOutside(vtkImageData* volume)
{
    double spacing[3];
    volume->GetSpacing(spacing);
    // The threshold follows the smallest spacing: 0.5 gives 5e-6. The scalars must exist and be
    // floats in length units.
    const float epsilon = float(1e-5 * std::min({spacing[0], spacing[1], spacing[2]}));
    vtkDataArray* scalars = volume->GetPointData()->GetScalars();
    float* v = static_cast<float*>(scalars->GetVoidPointer(0));
    const vtkIdType n = scalars->GetNumberOfTuples();
    for (vtkIdType i = 0; i < n; ++i)
        if (std::fabs(v[i]) < epsilon)
            v[i] = -epsilon;
}

// Only polygons have a side; vertices and lines that the pre-cleaning makes
// of collapsed triangles are left out of the distance field.
vtkSmartPointer<vtkPolyData> polygonsOnly(vtkPolyData* data)
{
    auto polys = vtkSmartPointer<vtkPolyData>::New();
    // Points and cells are shared with the input, not copied, so point ids stay valid and neither
    // side may be edited in place.
    polys->SetPoints(data->GetPoints());
    polys->SetPolys(data->GetPolys());
    return polys;
}

}  // namespace

// Expresses a length relative to the longest side of the grid: with sides 12, 6 and 6, a distance
// of 3 becomes 0.25. The bounds must be filled first.
double qelMeshVtkUtil::MergerGrid::distanceFraction(double distance) const
{
    double maxSide = 0.0;
    for (int a = 0; a < 3; ++a)
        maxSide = std::max(maxSide, bounds[2 * a + 1] - bounds[2 * a]);
    return distance / maxSide;
}

// On false the grid may be partly filled and must not be used.
bool qelMeshVtkUtil::volumetricMergerGrid(const double dataBounds[6], double voxelSize, MergerGrid& grid)
{
    if (!positiveFinite(voxelSize))
        return false;
    double points = 1.0;
    for (int a = 0; a < 3; ++a) {
        const double lo = dataBounds[2 * a], hi = dataBounds[2 * a + 1];
        if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo)
            return false;
        const double extent = std::fabs(hi - lo);
        const double samples = extent / voxelSize + 0.5;
        // The negated comparison also turns away NaN and infinity, before the conversion to int.
        if (!(samples < double(kMaxMergeGridPoints)))
            return false;
        const int core = static_cast<int>(samples);
        grid.coreDimensions[a] = core;
        // Used when the extent is under 1.5 voxels, as for a flat mesh: two core samples lie half
        // a voxel either side of the middle, so a flat sheet falls between samples and not on
        // them.
        double spacing = voxelSize, start = 0.5 * (lo + hi) - 0.5 * voxelSize;
        int d = 2;
        if (core >= 2) {
            spacing = extent / (core - 1);
            start = lo;
            d = core;
        }
        grid.dimensions[a] = d + 2;
        // Adds one sample layer beyond each end. Extent 10 with voxel 1 gives 10 core samples
        // spaced 10/9, then 12 samples from lo - 10/9 to hi + 10/9.
        grid.bounds[2 * a] = start - spacing;
        grid.bounds[2 * a + 1] = start + spacing * d;
        points *= grid.dimensions[a];
    }
    return points <= double(kMaxMergeGridPoints);
}

bool qelMeshVtkUtil::volumetricMeshMergerPipeline(vtkSmartPointer<vtkPolyData> input,
                                                  vtkSmartPointer<vtkPolyData>& output, double voxelSize,
                                                  double maximumDistance)
{
    if (!input || !positiveFinite(voxelSize) || !positiveFinite(maximumDistance))
        return false;
    try {
        qelVtkChain::silenceWarnings();
        vtkSmartPointer<vtkCleanPolyData> pre = qelVtkChain::makePreCleaning(false);
        vtkSmartPointer<vtkPolyData> cleaned = qelVtkChain::update(pre, input);
        if (!cleaned || cleaned->GetNumberOfPolys() == 0)
            return false;

        MergerGrid grid;
        if (!volumetricMergerGrid(cleaned->GetBounds(), voxelSize, grid))
            return false;
        auto modeller = vtkSmartPointer<qelvtkImplicitModeller>::New();
        modeller->SetInputData(polygonsOnly(cleaned));
        modeller->SetModelBounds(grid.bounds);
        modeller->SetSampleDimensions(grid.dimensions);
        modeller->SetMaximumDistance(grid.distanceFraction(maximumDistance));
        modeller->SetNumberOfThreads(1);
        modeller->SetProcessMode(0);
        // Unscaled distances are needed by moveZerosOutside, which compares them with a fraction
        // of the spacing.
        modeller->ScaleToMaximumDistanceOff();
        modeller->AdjustBoundsOff();
        modeller->CappingOff();
        qelVtkChain::abortOnStopRequest(modeller);
        modeller->Update();
        vtkImageData* volume = modeller->GetOutput();
        // A stopped modeller may leave an incomplete volume, so the request is checked before its
        // values are used.
        if (qelStopRequest::requested() || !volume->GetPointData()->GetScalars())
            return false;
        moveZerosOutside(volume);

        auto contour = vtkSmartPointer<qelvtkContourFilter>::New();
        contour->SetInputData(volume);
        contour->UseScalarTreeOn();
        contour->SetValue(0, 0.0);
        qelVtkChain::abortOnStopRequest(contour);
        contour->Update();
        if (qelStopRequest::requested())
            return false;

        auto connectivity = vtkSmartPointer<vtkPolyDataConnectivityFilter>::New();
        // Disjoint pieces and inner shells are dropped: the region with the most cells survives.
        connectivity->SetExtractionModeToLargestRegion();
        vtkSmartPointer<vtkPolyData> largest = qelVtkChain::update(connectivity, contour->GetOutput());
        if (!largest)
            return false;

        auto post = vtkSmartPointer<vtkCleanPolyData>::New();
        post->SetTolerance(0.0);
        post->ConvertPolysToLinesOn();
        post->ConvertStripsToPolysOn();
        post->ConvertLinesToPointsOn();
        vtkSmartPointer<vtkPolyData> result = qelVtkChain::update(post, largest);
        if (!result)
            return false;
        // The caller's pointer is replaced only after every stage has succeeded.
        output = vtkSmartPointer<vtkPolyData>::New();
        output->ShallowCopy(result);
        return true;
    } catch (const std::exception& e) {
        qelVtkChain::report(e);
        return false;
    }
}

// The caller owns the returned mesh; until the release, each early return frees it.
qelMesh* qelMeshVtkUtil::applyVolumetricMeshMerger(qelMeshList* list, double voxelSize,
                                                   double maximumDistance)
{
    if (!list || !positiveFinite(voxelSize) || !positiveFinite(maximumDistance))
        return nullptr;
    std::unique_ptr<qelMesh> appended(list->getAppendedAsset());
    if (!appended)
        return nullptr;
    vtkSmartPointer<vtkPolyData> input;
    if (!toVTK(appended.get(), input))
        return nullptr;
    vtkSmartPointer<vtkPolyData> output;
    if (!volumetricMeshMergerPipeline(input, output, voxelSize, maximumDistance) ||
        output->GetNumberOfPolys() == 0)
        return nullptr;
    // The appended mesh is reused as storage: toQEL replaces its contents with the merged surface.
    if (!toQEL(output, appended.get()))
        return nullptr;
    return appended.release();
}

}  // namespace QVD
