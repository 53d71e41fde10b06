#pragma once
// How the mesh filters run VTK: each stage takes the previous stage's output
// as its input data and is updated before the next one is set up; the whole
// chain runs under one guard that turns a VTK failure or an exception into a
// false result, and the mesh is rewritten only from a usable output.
//
// VTK's global release-data flag stays off: with it, a filter given data by
// SetInputData empties that data after its Update, and several chains read a
// stage's input again afterwards. Intermediate outputs are released when the
// chain's filters go out of scope.
#include <exception>
#include <functional>
#include <string>

#include <vtkAlgorithm.h>
#include <vtkCleanPolyData.h>
#include <vtkDecimatePro.h>
#include <vtkPolyData.h>
#include <vtkPolyDataAlgorithm.h>
#include <vtkQuadricClustering.h>
#include <vtkQuadricDecimation.h>
#include <vtkSmartPointer.h>

namespace QVD {

class qelMesh;

class qelVtkChain
{
public:
    // The stages: from the converted mesh to the chain's result, null on failure.
    using Stages = std::function<vtkSmartPointer<vtkPolyData>(vtkPolyData* input)>;

    // Silences VTK's warning display (process-wide, as every chain does).
    static void silenceWarnings();

    // Converts the mesh, runs the stages and writes their result back into the
    // mesh. False, with the mesh unchanged, when the mesh cannot be converted,
    // a stage fails or throws (its text goes to the standard output), or the
    // result holds no points, or no polygon where the mesh had triangles (or,
    // for a chain that `makesSurface`, at all).
    static bool run(qelMesh* mesh, const Stages& stages, bool makesSurface = false);

    // SetInputData, Update and the output; null when the filter reports an
    // error code, made no output or was stopped by a stop request.
    static vtkSmartPointer<vtkPolyData> update(vtkPolyDataAlgorithm* filter, vtkPolyData* input);

    // Lets a stop request of the calling thread (qelStopRequest) abort the
    // filter at its next progress report, also when the filter reports from
    // threads of its own. Nothing happens outside a stop-request scope.
    static void abortOnStopRequest(vtkAlgorithm* filter);

    // Prints a caught exception's text and a line end on the standard output.
    static void report(const std::exception& e);

    // A count or division given as a double, truncated toward zero; values
    // beyond int (and NaN, as 0) are clamped instead of overflowing.
    static int truncate(double x);

    // The filters as the chains configure them (percentages, truncation and
    // the order of the setters are part of the behaviour).
    static vtkSmartPointer<vtkCleanPolyData> makePreCleaning(bool pieceInvariant);
    static vtkSmartPointer<vtkDecimatePro> makeDecimatePro(double percent, double featureAngle);
    static vtkSmartPointer<vtkQuadricClustering> makeQuadricClustering(double x, double y, double z,
                                                                       double featurePointsAngle);
    static vtkSmartPointer<vtkQuadricDecimation> makeQuadricDecimation(double percent);
};

}  // namespace QVD
