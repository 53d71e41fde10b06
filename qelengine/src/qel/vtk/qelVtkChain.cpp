/*
 * Runs a chain of VTK filters on one mesh and writes the outcome back only at the very end. run
 * converts the mesh, hands it to the caller's stages and judges what they return; the stages
 * typically configure filters with the make functions and execute each through update. A stop
 * request reaches a running filter through an observer and is tested again after each filter and
 * after the whole chain.
 */
#include "qel/vtk/qelVtkChain.h"

#include <cmath>
#include <exception>
#include <iostream>
#include <limits>
#include <utility>

#include <vtkCommand.h>
#include <vtkObject.h>

#include "qel/mesh/qelMesh.h"
#include "qel/util/qelStopRequest.h"
#include "qel/vtk/qelMeshVtkUtil.h"

namespace QVD {

namespace {

// Raises the filter's abort flag once the stop request it was given is raised; VTK's filters
// test that flag in their loops and end with a partial output, which the chains then refuse.
class StopObserver : public vtkCommand
{
public:
    // vtkSmartPointer<StopObserver>::New() calls this; vtkCommand is abstract and supplies none
    // that would make this type.
    static StopObserver* New() { return new StopObserver; }
    void Execute(vtkObject* caller, unsigned long, void*) override
    {
        // The token was stored when the observer was attached, so this works from whichever thread
        // reports progress.
        if (qelStopRequest::raised(token))
            if (auto* filter = vtkAlgorithm::SafeDownCast(caller))
                filter->AbortExecuteOn();
    }

    qelStopRequest::Token token;
};

}  // namespace

void qelVtkChain::abortOnStopRequest(vtkAlgorithm* filter)
{
    qelStopRequest::Token token = qelStopRequest::token();
    if (!filter || !token)
        return;
    auto observer = vtkSmartPointer<StopObserver>::New();
    observer->token = std::move(token);
    // The filter takes its own reference, so the observer outlives the local pointer.
    filter->AddObserver(vtkCommand::ProgressEvent, observer);
}

void qelVtkChain::silenceWarnings()
{
    vtkObject::GlobalWarningDisplayOff();
}

void qelVtkChain::report(const std::exception& e)
{
    std::cout << e.what() << std::endl;
}

bool qelVtkChain::run(qelMesh* mesh, const Stages& stages, bool makesSurface)
{
    try {
        vtkSmartPointer<vtkPolyData> input;
        if (!qelMeshVtkUtil::toVTK(mesh, input))
            return false;
        silenceWarnings();
        vtkSmartPointer<vtkPolyData> result = stages(input);
        // A stopped filter can leave a partial output that looks valid, hence the test before
        // anything is written.
        if (!result || qelStopRequest::requested() || result->GetNumberOfPoints() == 0)
            return false;
        // A point cloud may stay without polygons, unless the chain is meant to produce a surface.
        const bool needsPolygons = makesSurface || input->GetNumberOfPolys() > 0;
        if (needsPolygons && result->GetNumberOfPolys() == 0)
            return false;
        return qelMeshVtkUtil::toQEL(result, mesh);
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

int qelVtkChain::truncate(double x)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(x))
        return 0;
    // Limits are tested in double, before the cast: 1e12 gives the largest int, 2.9 gives 2 and
    // -2.9 gives -2.
    if (x <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (x >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(x);
}

vtkSmartPointer<vtkPolyData> qelVtkChain::update(vtkPolyDataAlgorithm* filter, vtkPolyData* input)
{
    filter->SetInputData(input);
    abortOnStopRequest(filter);
    filter->Update();
    if (filter->GetErrorCode() != 0 || qelStopRequest::requested())
        return nullptr;
    // The returned smart pointer holds a reference, so the data survives its filter.
    return filter->GetOutput();
}

vtkSmartPointer<vtkCleanPolyData> qelVtkChain::makePreCleaning(bool pieceInvariant)
{
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    // Zero tolerance merges only points that coincide exactly.
    clean->SetTolerance(0.0);
    if (pieceInvariant)
        clean->PieceInvariantOn();
    // Cells that collapse through merging are kept as simpler ones instead of being dropped.
    clean->ConvertLinesToPointsOn();
    clean->ConvertPolysToLinesOn();
    clean->ConvertStripsToPolysOn();
    return clean;
}

vtkSmartPointer<vtkDecimatePro> qelVtkChain::makeDecimatePro(double percent, double featureAngle)
{
    auto decimate = vtkSmartPointer<vtkDecimatePro>::New();
    // VTK wants a fraction: 75 percent becomes 0.75.
    decimate->SetTargetReduction(percent / 100.0);
    decimate->PreserveTopologyOn();
    decimate->AccumulateErrorOn();
    decimate->SetFeatureAngle(featureAngle);
    return decimate;
}

vtkSmartPointer<vtkQuadricClustering> qelVtkChain::makeQuadricClustering(double x, double y, double z,
                                                                         double featurePointsAngle)
{
    auto cluster = vtkSmartPointer<vtkQuadricClustering>::New();
    cluster->SetAutoAdjustNumberOfDivisions(0);
    cluster->SetNumberOfXDivisions(truncate(x));
    cluster->SetNumberOfYDivisions(truncate(y));
    cluster->SetNumberOfZDivisions(truncate(z));
    cluster->SetFeaturePointsAngle(featurePointsAngle);
    return cluster;
}

vtkSmartPointer<vtkQuadricDecimation> qelVtkChain::makeQuadricDecimation(double percent)
{
    auto decimate = vtkSmartPointer<vtkQuadricDecimation>::New();
    decimate->SetTargetReduction(percent / 100.0);
    return decimate;
}

}  // namespace QVD
