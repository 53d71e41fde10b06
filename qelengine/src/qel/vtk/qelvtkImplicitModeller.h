#pragma once
// A signed distance field of a data set's cells, sampled on a regular volume.
// Grid points within the search radius of a cell get the distance to the
// closest cell, signed by the side of that cell's plane; the others keep the
// cap value. The plane normal of a cell is (p2 - p1) x (p0 - p1) of its first
// three points (zero for a cell of fewer points, or collinear ones).
//
// Per voxel (mode 0) a grid point gets -(x - c) . n, c the closest point and
// n the normal of the closest cell: the distance to that cell's plane,
// negative on the side the normal points to. Of cells at the same distance
// the one with the lowest id counts, so the field does not depend on the
// number of threads (each thread fills its own z slab, bit for bit as one
// thread would). Per cell (mode 1) a grid point keeps the distance to the
// closest cell, positive on the side the normal points to.
#include <vtkImageAlgorithm.h>

class vtkDataSet;
class vtkMultiThreader;

class qelvtkImplicitModeller : public vtkImageAlgorithm
{
public:
    static qelvtkImplicitModeller* New();
    vtkTypeMacro(qelvtkImplicitModeller, vtkImageAlgorithm);
    void PrintSelf(ostream& os, vtkIndent indent) override;

    // Refused with an error, keeping the previous values, unless all three
    // are at least 2.
    void SetSampleDimensions(int i, int j, int k);
    void SetSampleDimensions(int dim[3]);
    vtkGetVectorMacro(SampleDimensions, int, 3);

    // The search radius as a fraction of the largest side of the bounds.
    vtkSetClampMacro(MaximumDistance, double, 0.0, 1.0);
    vtkGetMacro(MaximumDistance, double);
    vtkSetVector6Macro(ModelBounds, double);
    vtkGetVectorMacro(ModelBounds, double, 6);
    vtkSetMacro(AdjustBounds, vtkTypeBool);
    vtkGetMacro(AdjustBounds, vtkTypeBool);
    vtkBooleanMacro(AdjustBounds, vtkTypeBool);
    vtkSetClampMacro(AdjustDistance, double, -1.0, 1.0);
    vtkGetMacro(AdjustDistance, double);
    vtkSetMacro(Capping, vtkTypeBool);
    vtkGetMacro(Capping, vtkTypeBool);
    vtkBooleanMacro(Capping, vtkTypeBool);
    vtkGetMacro(CapValue, double);
    vtkSetMacro(ScaleToMaximumDistance, vtkTypeBool);
    vtkGetMacro(ScaleToMaximumDistance, vtkTypeBool);
    vtkBooleanMacro(ScaleToMaximumDistance, vtkTypeBool);
    vtkSetClampMacro(ProcessMode, int, 0, 1);
    vtkGetMacro(ProcessMode, int);
    // Kept for callers that set it; the closest-cell sweep needs no locator.
    vtkSetMacro(LocatorMaxLevel, int);
    vtkGetMacro(LocatorMaxLevel, int);
    vtkSetClampMacro(NumberOfThreads, int, 1, 64);
    vtkGetMacro(NumberOfThreads, int);
    // Also makes the cap value the largest value of the type (0 for types
    // without one here). Negative distances become 0 in unsigned types;
    // integer types truncate toward zero.
    void SetOutputScalarType(int type);
    vtkGetMacro(OutputScalarType, int);

    // Sets ModelBounds (from the input's bounds unless they are valid), the
    // output's origin and spacing, and returns the search radius. Without any
    // input: an error and 1.0e38 (as a float), nothing changed.
    double ComputeModelBounds(vtkDataSet* input = nullptr);

    // The z slab [range[0], range[1]] of thread t of T over d2 slices; false
    // when the thread has none.
    static bool GetSlab(int thread, int threads, int d2, int range[2]);
    // The largest value of a VTK scalar type as this class caps with it.
    static double TypeMaximum(int type);

protected:
    qelvtkImplicitModeller();
    ~qelvtkImplicitModeller() override;

    vtkTypeBool ProcessRequest(vtkInformation* request, vtkInformationVector** inputVector,
                               vtkInformationVector* outputVector) override;
    int FillInputPortInformation(int port, vtkInformation* info) override;
    int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
                           vtkInformationVector* outputVector) override;
    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;

    vtkMultiThreader* Threader;
    int NumberOfThreads;
    int SampleDimensions[3] = {50, 50, 50};
    double MaximumDistance = 0.1;
    double ModelBounds[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    vtkTypeBool Capping = 1;
    double CapValue;
    int DataAppended = 0;
    vtkTypeBool AdjustBounds = 1;
    double AdjustDistance = 0.0125;
    int ProcessMode = 0;
    int LocatorMaxLevel = 5;
    int OutputScalarType = VTK_FLOAT;
    vtkTypeBool ScaleToMaximumDistance = 0;
    int BoundsComputed = 0;
    double InternalMaxDistance = 0.0;

private:
    qelvtkImplicitModeller(const qelvtkImplicitModeller&) = delete;
    void operator=(const qelvtkImplicitModeller&) = delete;

    void StartAppend(vtkImageData* output);
    void Append(vtkDataSet* input, vtkImageData* output);
    void EndAppend(vtkImageData* output);
    void Cap(vtkDataArray* scalars);
};
