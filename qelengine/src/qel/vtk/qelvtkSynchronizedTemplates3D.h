#pragma once
// Iso-surfaces of the point scalars of three-dimensional image data by
// synchronized templates: each sample's +x, +y and +z edges are cut once,
// the point ids live in two slice-sized buffers, and every cube of eight
// samples is triangulated from a 13-bit case index through VTK's case tables.
//
// Unlike VTK's filter of the same kind it always makes triangles, and a cut
// becomes a point only when its interpolation parameter lies strictly
// between 1e-9 and 0.999999999: a sample equal to the contour value, and
// an edge to a huge cap value, make no point, and a cube whose cuts then
// match no sign pattern makes nothing. Point normals point toward lower
// scalar values.
#include <vtkContourValues.h>
#include <vtkPolyDataAlgorithm.h>

class vtkDataArray;
class vtkImageData;

class qelvtkSynchronizedTemplates3D : public vtkPolyDataAlgorithm
{
public:
    static qelvtkSynchronizedTemplates3D* New();
    vtkTypeMacro(qelvtkSynchronizedTemplates3D, vtkPolyDataAlgorithm);
    void PrintSelf(ostream& os, vtkIndent indent) override;

    vtkSetMacro(ComputeNormals, vtkTypeBool);
    vtkGetMacro(ComputeNormals, vtkTypeBool);
    vtkBooleanMacro(ComputeNormals, vtkTypeBool);
    vtkSetMacro(ComputeGradients, vtkTypeBool);
    vtkGetMacro(ComputeGradients, vtkTypeBool);
    vtkBooleanMacro(ComputeGradients, vtkTypeBool);
    vtkSetMacro(ComputeScalars, vtkTypeBool);
    vtkGetMacro(ComputeScalars, vtkTypeBool);
    vtkBooleanMacro(ComputeScalars, vtkTypeBool);
    // The component of the scalar array that is contoured; an execution with
    // a negative component, or one not below the array's component count,
    // reports an error and makes no output.
    vtkSetMacro(ArrayComponent, int);
    vtkGetMacro(ArrayComponent, int);

    // The contour values, in list order.
    void SetValue(int i, double value) { this->ContourValues->SetValue(i, value); }
    double GetValue(int i) { return this->ContourValues->GetValue(i); }
    double* GetValues() { return this->ContourValues->GetValues(); }
    void GetValues(double* values) { this->ContourValues->GetValues(values); }
    void SetNumberOfContours(int n) { this->ContourValues->SetNumberOfContours(n); }
    vtkIdType GetNumberOfContours() { return this->ContourValues->GetNumberOfContours(); }

    // Includes the contour values, so that a changed list re-executes.
    vtkMTimeType GetMTime() override;

    // Contours the extent of the image into the poly data of the output
    // information. Nothing happens for an extent with fewer than two samples
    // along an axis, or for null scalars. An execution that would make more
    // points than MaximumPoints reports an error and leaves no output.
    void ThreadedExecute(vtkImageData* data, vtkInformation* inInfo, vtkInformation* outInfo, int* exExt,
                         vtkDataArray* inScalars);

    // Point ids are kept in 32-bit ints: at most 2^31 - 1 points (the
    // default), or fewer when set lower.
    void SetMaximumPoints(vtkIdType n);
    vtkGetMacro(MaximumPoints, vtkIdType);

    // The preallocation for an extent of this many samples: max(1024, N^0.75).
    static vtkIdType EstimatePoints(vtkIdType samples);

    // The extent the last update request asked to contour.
    const int* GetExecuteExtent() const { return this->ExecuteExtent; }

protected:
    qelvtkSynchronizedTemplates3D();
    ~qelvtkSynchronizedTemplates3D() override;

    int FillInputPortInformation(int port, vtkInformation* info) override;
    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;
    int RequestUpdateExtent(vtkInformation* request, vtkInformationVector** inputVector,
                            vtkInformationVector* outputVector) override;

    vtkTypeBool ComputeNormals = 1;
    vtkTypeBool ComputeGradients = 0;
    vtkTypeBool ComputeScalars = 1;
    vtkContourValues* ContourValues;
    int ExecuteExtent[6] = {0, 0, 0, 0, 0, 0};
    int ArrayComponent = 0;
    vtkIdType MaximumPoints;

private:
    qelvtkSynchronizedTemplates3D(const qelvtkSynchronizedTemplates3D&) = delete;
    void operator=(const qelvtkSynchronizedTemplates3D&) = delete;
};
