/*
 * Routes each contouring request to the code that suits the type and extent of the input.
 * RequestData is the hub: it collects the contour values and the scalar array, then lets one of
 * the inner template filters write into this filter's output, runs a temporary vtkContourGrid, or
 * falls back to ContourCells. The inner filters live as long as this object and are loaded again
 * with the current values for each request they serve. ContourCells works with the locator and the
 * optional scalar tree, which are kept as members between runs and hold references counted by
 * hand.
 */
#include "qel/vtk/qelvtkContourFilter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <vtkCell.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkContourGrid.h>
#include <vtkCutter.h>
#include <vtkDataArray.h>
#include <vtkGarbageCollector.h>
#include <vtkGenericCell.h>
#include <vtkGridSynchronizedTemplates3D.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkMergePoints.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkRectilinearSynchronizedTemplates.h>
#include <vtkSimpleScalarTree.h>
#include <vtkStreamingDemandDrivenPipeline.h>
#include <vtkStructuredGrid.h>
#include <vtkSynchronizedTemplates2D.h>
#include <vtkUniformGrid.h>
#include <vtkUnstructuredGrid.h>

#include "qel/vtk/qelvtkSynchronizedTemplates3D.h"

vtkStandardNewMacro(qelvtkContourFilter);

namespace {

// The update extent the pipeline asks of the input, or the data's own.
void updateExtent(vtkInformation* inInfo, vtkDataSet* input, int ext[6])
{
    if (inInfo->Has(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT())) {
        inInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), ext);
        return;
    }
    // A data set of another type gets six zeros, an extent that spans no axis.
    if (auto* image = vtkImageData::SafeDownCast(input))
        image->GetExtent(ext);
    else if (auto* rect = vtkRectilinearGrid::SafeDownCast(input))
        rect->GetExtent(ext);
    else if (auto* grid = vtkStructuredGrid::SafeDownCast(input))
        grid->GetExtent(ext);
    else
        std::fill(ext, ext + 6, 0);
}

// Counts the axes with more than one layer of points: the extent 0, 9, 0, 9, 4, 4 gives 2, a flat
// image.
int spannedAxes(const int ext[6])
{
    return int(ext[0] != ext[1]) + int(ext[2] != ext[3]) + int(ext[4] != ext[5]);
}

// Stricter than a count of 3 from spannedAxes: an empty range such as 0, -1 has unequal ends and
// is counted there, but fails here because its lower end does not lie below its upper end.
bool spansAllAxes(const int ext[6])
{
    return ext[0] < ext[1] && ext[2] < ext[3] && ext[4] < ext[5];
}

}  // namespace

qelvtkContourFilter::qelvtkContourFilter()
    : SynchronizedTemplates3D(qelvtkSynchronizedTemplates3D::New()), ContourValues(vtkContourValues::New()),
      SynchronizedTemplates2D(vtkSynchronizedTemplates2D::New()),
      GridSynchronizedTemplates(vtkGridSynchronizedTemplates3D::New()),
      RectilinearSynchronizedTemplates(vtkRectilinearSynchronizedTemplates::New())
{
    // A new filter contours the single value 0 until other values are set.
    this->ContourValues->SetValue(0, 0.0);
    // Array 0 defaults to the active point scalars. RequestData passes this same selection on to
    // the inner filters.
    this->SetInputArrayToProcess(0, 0, 0, vtkDataObject::FIELD_ASSOCIATION_POINTS,
                                 vtkDataSetAttributes::SCALARS);
}

// The locator and the tree were taken with Register(this) and must be given back with
// UnRegister(this); the other objects still carry the reference of their New, which Delete drops.
qelvtkContourFilter::~qelvtkContourFilter()
{
    this->ContourValues->Delete();
    if (this->Locator)
        this->Locator->UnRegister(this);
    if (this->ScalarTree)
        this->ScalarTree->UnRegister(this);
    this->SynchronizedTemplates2D->Delete();
    this->SynchronizedTemplates3D->Delete();
    this->GridSynchronizedTemplates->Delete();
    this->RectilinearSynchronizedTemplates->Delete();
}

void qelvtkContourFilter::SetScalarTree(vtkScalarTree* tree)
{
    if (this->ScalarTree == tree)
        return;
    // Registering the new tree before releasing the old one keeps it alive even if the old tree
    // held the last other reference to it.
    if (tree)
        tree->Register(this);
    if (this->ScalarTree)
        this->ScalarTree->UnRegister(this);
    this->ScalarTree = tree;
    this->Modified();
}

// The contour values and the locator are separate objects with their own modification times.
// Without them here, a changed contour value would not make the pipeline run the filter again.
vtkMTimeType qelvtkContourFilter::GetMTime()
{
    vtkMTimeType t = std::max(this->Superclass::GetMTime(), this->ContourValues->GetMTime());
    if (this->Locator)
        t = std::max(t, this->Locator->GetMTime());
    return t;
}

// One million cells and 2 values: 1000000^0.75 is cut to 31622, times 2 is 63244, lowered to 61 x
// 1024 = 62464. A hundred cells and one value give 31, which rounds down to 0 and is raised to
// 1024.
vtkIdType qelvtkContourFilter::EstimateOutputSize(vtkIdType cells, vtkIdType values)
{
    const vtkIdType estimate = static_cast<vtkIdType>(std::pow(double(cells), 0.75)) * values;
    return std::max<vtkIdType>(1024, estimate / 1024 * 1024);
}

// ContourCells hands the input to the tree, so the tree can be part of a reference loop; reporting
// it lets VTK's garbage collector follow this reference.
void qelvtkContourFilter::ReportReferences(vtkGarbageCollector* collector)
{
    this->Superclass::ReportReferences(collector);
    vtkGarbageCollectorReport(collector, this->ScalarTree, "ScalarTree");
}

vtkTypeBool qelvtkContourFilter::ProcessRequest(vtkInformation* request, vtkInformationVector** inputVector,
                                                vtkInformationVector* outputVector)
{
    // Answered with success before the superclass sees it, so this class writes no extent request
    // into the input's information.
    if (request->Has(vtkStreamingDemandDrivenPipeline::REQUEST_UPDATE_EXTENT()))
        return 1;
    return this->Superclass::ProcessRequest(request, inputVector, outputVector);
}

int qelvtkContourFilter::FillInputPortInformation(int, vtkInformation* info)
{
    info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkDataSet");
    return 1;
}

int qelvtkContourFilter::RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                                     vtkInformationVector* outputVector)
{
    vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
    vtkDataSet* input =
        inInfo ? vtkDataSet::SafeDownCast(inInfo->Get(vtkDataObject::DATA_OBJECT())) : nullptr;
    if (!input)
        return 0;
    const int n = static_cast<int>(this->ContourValues->GetNumberOfContours());
    const double* values = this->ContourValues->GetValues();
    vtkDataArray* scalars = this->GetInputArrayToProcess(0, inputVector);
    // Missing scalars are no failure: the request succeeds and the output is left as it is. A
    // missing input, by contrast, returns 0.
    if (!scalars)
        return 1;
    // Bit arrays pack several values into a byte and cannot be walked as plain typed values.
    // Images and structured or rectilinear grids with such scalars therefore take the cell path,
    // which reads through the array interface.
    const bool bits = scalars->GetDataType() == VTK_BIT;
    int ext[6];
    updateExtent(inInfo, input, ext);

    // Each synchronized-templates filter takes the values and this filter's
    // input array and fills this filter's output through its own request.
    auto handOn = [&](auto* inner, bool withSwitches) {
        inner->SetNumberOfContours(n);
        for (int i = 0; i < n; ++i)
            inner->SetValue(i, values[i]);
        // The 2D filter has no setters for normals and gradients. The block has to vanish at
        // compile time for its pointer type, since a run-time test alone would not compile.
        if constexpr (!std::is_same_v<decltype(inner), vtkSynchronizedTemplates2D*>) {
            if (withSwitches) {
                inner->SetComputeNormals(this->ComputeNormals);
                inner->SetComputeGradients(this->ComputeGradients);
                inner->SetComputeScalars(this->ComputeScalars);
            }
        }
        inner->SetInputArrayToProcess(0, this->GetInputArrayInformation(0));
        return static_cast<int>(inner->ProcessRequest(request, inputVector, outputVector));
    };

    // A uniform grid is also a vtkImageData, but it can blank cells; it is kept off this path and
    // contoured cell by cell.
    if (vtkImageData::SafeDownCast(input) && !vtkUniformGrid::SafeDownCast(input) && !bits) {
        // An image that spans one axis or none matches neither case below and ends in
        // ContourCells, as do rectilinear and structured grids that are flat in some direction.
        const int axes = spannedAxes(ext);
        if (axes == 2)
            return handOn(this->SynchronizedTemplates2D, false);
        if (axes == 3)
            return handOn(this->SynchronizedTemplates3D, true);
    }
    if (vtkRectilinearGrid::SafeDownCast(input) && !bits && spansAllAxes(ext))
        return handOn(this->RectilinearSynchronizedTemplates, true);
    if (vtkStructuredGrid::SafeDownCast(input) && !bits && spansAllAxes(ext))
        return handOn(this->GridSynchronizedTemplates, true);

    vtkInformation* outInfo = outputVector->GetInformationObject(0);
    vtkPolyData* output =
        outInfo ? vtkPolyData::SafeDownCast(outInfo->Get(vtkDataObject::DATA_OBJECT())) : nullptr;
    if (!output)
        return 0;

    if (input->GetDataObjectType() == VTK_UNSTRUCTURED_GRID) {
        auto* grid = vtkContourGrid::New();
        grid->SetInputData(input);
        for (int i = 0; i < n; ++i)
            grid->SetValue(i, values[i]);
        grid->SetInputArrayToProcess(0, this->GetInputArrayInformation(0));
        using Sddp = vtkStreamingDemandDrivenPipeline;
        // The piece asked for downstream is passed on, so the temporary filter contours just that
        // part. Without a stated number of pieces the whole grid counts as one.
        const int pieces =
            outInfo->Has(Sddp::UPDATE_NUMBER_OF_PIECES()) ? outInfo->Get(Sddp::UPDATE_NUMBER_OF_PIECES()) : 1;
        grid->UpdatePiece(outInfo->Get(Sddp::UPDATE_PIECE_NUMBER()), pieces,
                          outInfo->Get(Sddp::UPDATE_NUMBER_OF_GHOST_LEVELS()));
        // The shallow copy shares the arrays by reference count, so they outlive the temporary
        // filter. It has to come before the filter is deleted.
        output->ShallowCopy(grid->GetOutput());
        grid->SetInputData(nullptr);
        grid->Delete();
        return 1;
    }
    return this->ContourCells(input, output, scalars);
}

// Calls Contour for each candidate cell and value; the calls append to shared point and cell
// arrays, which become the output at the end. An input without cells succeeds and leaves the
// output untouched.
int qelvtkContourFilter::ContourCells(vtkDataSet* input, vtkPolyData* output, vtkDataArray* scalars)
{
    const vtkIdType cells = input->GetNumberOfCells();
    if (cells < 1)
        return 1;
    const vtkIdType n = this->ContourValues->GetNumberOfContours();
    const double* values = this->ContourValues->GetValues();
    const vtkIdType estimate = EstimateOutputSize(cells, n);

    auto* newPts = vtkPoints::New();
    newPts->Allocate(estimate, estimate);
    auto* newVerts = vtkCellArray::New();
    newVerts->AllocateEstimate(estimate, 1);
    auto* newLines = vtkCellArray::New();
    newLines->AllocateEstimate(estimate, 2);
    auto* newPolys = vtkCellArray::New();
    newPolys->AllocateEstimate(estimate, 3);
    // Scratch array of the input's own scalar type that holds the values of one cell at a time.
    vtkDataArray* cellScalars = scalars->NewInstance();
    cellScalars->SetNumberOfComponents(scalars->GetNumberOfComponents());
    cellScalars->Allocate(cellScalars->GetNumberOfComponents() * VTK_CELL_SIZE, 1000);

    // New brings one reference, Register adds the one owned by this filter and Delete drops the
    // first. One reference remains, the one the destructor releases.
    if (!this->Locator) {
        this->Locator = vtkMergePoints::New();
        this->Locator->Register(this);
        this->Locator->Delete();
    }
    this->Locator->InitPointInsertion(newPts, input->GetBounds(), estimate);

    vtkPointData* inPd = input->GetPointData();
    vtkPointData* outPd = output->GetPointData();
    vtkCellData* inCd = input->GetCellData();
    vtkCellData* outCd = output->GetCellData();
    // Has to come before InterpolateAllocate, which decides by these flags which arrays the output
    // gets.
    if (!this->ComputeScalars)
        outPd->CopyScalarsOff();
    outPd->InterpolateAllocate(inPd, estimate, estimate);
    outCd->CopyAllocate(inCd, estimate, estimate);

    // Reads cellScalars, so the caller must have loaded the values of this very cell before the
    // call.
    auto contour = [&](vtkCell* cell, double value, vtkIdType cellId) {
        cell->Contour(value, cellScalars, this->Locator, newVerts, newLines, newPolys, inPd, outPd, inCd,
                      cellId, outCd);
    };

    // The tree is traversed once per value, and GetNextCell fills cellId and cellScalars itself.
    // The output is thus grouped by value, whereas the plain loop below groups it by cell.
    if (this->UseScalarTree) {
        if (!this->ScalarTree) {
            this->ScalarTree = vtkSimpleScalarTree::New();
            this->ScalarTree->Register(this);
            this->ScalarTree->Delete();
        }
        this->ScalarTree->SetDataSet(input);
        this->ScalarTree->SetScalars(scalars);
        for (vtkIdType i = 0; i < n; ++i) {
            this->ScalarTree->InitTraversal(values[i]);
            vtkIdType cellId = 0;
            vtkIdList* ids = nullptr;
            while (vtkCell* cell = this->ScalarTree->GetNextCell(cellId, ids, cellScalars))
                contour(cell, values[i], cellId);
        }
    } else {
        unsigned char dimensions[VTK_NUMBER_OF_CELL_TYPES];
        vtkCutter::GetCellTypeDimensions(dimensions);
        auto* cell = vtkGenericCell::New();
        // Contouring lowers the dimension by one: lines give vertices, faces give lines, solids
        // give polygons. vtkPolyData numbers its cells in that order, so three passes keep the
        // copied cell data in step with the cells. Cells of dimension 0 match no pass.
        for (int dimension = 1; dimension <= 3; ++dimension) {
            for (vtkIdType cellId = 0; cellId < cells && !this->GetAbortExecute(); ++cellId) {
                const int type = input->GetCellType(cellId);
                if (type < 0 || type >= VTK_NUMBER_OF_CELL_TYPES) {
                    // Reported once, in the first of the three passes.
                    if (dimension == 1)
                        vtkErrorMacro("Unknown cell type " << type);
                    continue;
                }
                if (dimensions[type] != dimension)
                    continue;
                // An observer of the progress event may ask for an abort, so the flag is tested
                // again right after the report.
                if (dimension == 3 && cellId % 5000 == 0) {
                    this->UpdateProgress(double(cellId) / double(cells));
                    if (this->GetAbortExecute())
                        break;
                }
                input->GetCell(cellId, cell);
                scalars->GetTuples(cell->GetPointIds(), cellScalars);
                for (vtkIdType i = 0; i < n; ++i)
                    contour(cell, values[i], cellId);
            }
        }
        cell->Delete();
    }

    output->SetPoints(newPts);
    newPts->Delete();
    cellScalars->Delete();
    // Arrays that stayed empty are not attached. The Delete that follows drops the local
    // reference; an attached array lives on in the output.
    if (newVerts->GetNumberOfCells() > 0)
        output->SetVerts(newVerts);
    newVerts->Delete();
    if (newLines->GetNumberOfCells() > 0)
        output->SetLines(newLines);
    newLines->Delete();
    if (newPolys->GetNumberOfCells() > 0)
        output->SetPolys(newPolys);
    newPolys->Delete();
    // The locator stays a member, so its search structure and its hold on the new points are
    // released here rather than at the next run. Squeeze then gives back the unused part of the
    // estimated allocation.
    this->Locator->Initialize();
    output->Squeeze();
    return 1;
}

void qelvtkContourFilter::PrintSelf(ostream& os, vtkIndent indent)
{
    this->Superclass::PrintSelf(os, indent);
    os << indent << "Compute Gradients: " << (this->ComputeGradients ? "On\n" : "Off\n");
    os << indent << "Compute Normals: " << (this->ComputeNormals ? "On\n" : "Off\n");
    os << indent << "Compute Scalars: " << (this->ComputeScalars ? "On\n" : "Off\n");
    this->ContourValues->PrintSelf(os, indent.GetNextIndent());
    os << indent << "Use Scalar Tree: " << (this->UseScalarTree ? "On\n" : "Off\n");
    if (this->ScalarTree)
        os << indent << "Scalar Tree: " << this->ScalarTree << "\n";
    else
        os << indent << "Scalar Tree: (none)\n";
    if (this->Locator)
        os << indent << "Locator: " << this->Locator << "\n";
    else
        os << indent << "Locator: (none)\n";
}
