#pragma once
// Iso-surfaces (iso-lines for two-dimensional data) of the point scalars of
// any data set for a list of contour values. Three-dimensional image data
// goes to our synchronized templates, two-dimensional images, structured and
// rectilinear grids to VTK's synchronized templates, unstructured grids to
// vtkContourGrid; everything else is contoured cell by cell, its coincident
// output points merged through a point locator.
#include <vtkContourValues.h>
#include <vtkPolyDataAlgorithm.h>

class qelvtkSynchronizedTemplates3D;
class vtkGridSynchronizedTemplates3D;
class vtkIncrementalPointLocator;
class vtkRectilinearSynchronizedTemplates;
class vtkScalarTree;
class vtkSynchronizedTemplates2D;

class qelvtkContourFilter : public vtkPolyDataAlgorithm
{
public:
    static qelvtkContourFilter* New();
    vtkTypeMacro(qelvtkContourFilter, vtkPolyDataAlgorithm);
    void PrintSelf(ostream& os, vtkIndent indent) override;

    void SetValue(int i, double value) { this->ContourValues->SetValue(i, value); }
    double GetValue(int i) { return this->ContourValues->GetValue(i); }
    double* GetValues() { return this->ContourValues->GetValues(); }
    void SetNumberOfContours(int n) { this->ContourValues->SetNumberOfContours(n); }
    vtkIdType GetNumberOfContours() { return this->ContourValues->GetNumberOfContours(); }

    vtkSetMacro(ComputeNormals, vtkTypeBool);
    vtkGetMacro(ComputeNormals, vtkTypeBool);
    vtkBooleanMacro(ComputeNormals, vtkTypeBool);
    vtkSetMacro(ComputeGradients, vtkTypeBool);
    vtkGetMacro(ComputeGradients, vtkTypeBool);
    vtkBooleanMacro(ComputeGradients, vtkTypeBool);
    vtkSetMacro(ComputeScalars, vtkTypeBool);
    vtkGetMacro(ComputeScalars, vtkTypeBool);
    vtkBooleanMacro(ComputeScalars, vtkTypeBool);
    // The cell-by-cell path visits only the cells whose scalar range spans a
    // value; no effect on the inputs that go to synchronized templates.
    vtkSetMacro(UseScalarTree, vtkTypeBool);
    vtkGetMacro(UseScalarTree, vtkTypeBool);
    vtkBooleanMacro(UseScalarTree, vtkTypeBool);
    void SetScalarTree(vtkScalarTree* tree);
    vtkGetObjectMacro(ScalarTree, vtkScalarTree);
    vtkGetObjectMacro(Locator, vtkIncrementalPointLocator);

    // Includes the contour values and the locator.
    vtkMTimeType GetMTime() override;

    // Entries preallocated by the cell-by-cell path: trunc(cells^0.75) x
    // values, lowered to a multiple of 1024, at least 1024.
    static vtkIdType EstimateOutputSize(vtkIdType cells, vtkIdType values);

protected:
    qelvtkContourFilter();
    ~qelvtkContourFilter() override;

    void ReportReferences(vtkGarbageCollector* collector) override;
    vtkTypeBool ProcessRequest(vtkInformation* request, vtkInformationVector** inputVector,
                               vtkInformationVector* outputVector) override;
    int FillInputPortInformation(int port, vtkInformation* info) override;
    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;

    qelvtkSynchronizedTemplates3D* SynchronizedTemplates3D;
    vtkContourValues* ContourValues;
    vtkTypeBool ComputeNormals = 1;
    vtkTypeBool ComputeGradients = 0;
    vtkTypeBool ComputeScalars = 1;
    vtkIncrementalPointLocator* Locator = nullptr;
    vtkTypeBool UseScalarTree = 0;
    vtkScalarTree* ScalarTree = nullptr;
    vtkSynchronizedTemplates2D* SynchronizedTemplates2D;
    vtkGridSynchronizedTemplates3D* GridSynchronizedTemplates;
    vtkRectilinearSynchronizedTemplates* RectilinearSynchronizedTemplates;

private:
    qelvtkContourFilter(const qelvtkContourFilter&) = delete;
    void operator=(const qelvtkContourFilter&) = delete;

    // The output of the cell-by-cell path.
    int ContourCells(vtkDataSet* input, vtkPolyData* output, vtkDataArray* scalars);
};
