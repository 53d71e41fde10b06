#pragma once
// The steps of mesh registration on VTK data: the iterative closest point
// fit of one data set onto another, and the fine registration of several
// scans by curvature features paired with a reference surface along their
// normals.
#include <vector>

#include <vtkCurvatures.h>
#include <vtkPointLocator.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace QVD {

// One scan of the fine registration: its data (moved in place by each fit)
// and the curvature filters of the current pass.
struct RegistrationEntry
{
    vtkSmartPointer<vtkPolyData> polyData;
    vtkSmartPointer<vtkCurvatures> maximumCurvature;
    vtkSmartPointer<vtkCurvatures> minimumCurvature;
};

class qelVtkRegistration
{
public:
    // Fits source onto target (landmark mode 0 rigid body, 1 similarity, 2
    // affine, others VTK's default) and returns the moved source in out; the
    // matrix (16 doubles, columns first) receives the fit. With forward
    // false the inverse of the fit is applied. A data set without cells is
    // matched through vertex cells of its points. An exception is reported
    // on the standard output and leaves out empty.
    static void applyIterativeClosestPointTransform(vtkSmartPointer<vtkPolyData>& out, vtkPolyData* source,
                                                    vtkPolyData* target, double* matrix, int maximumLandmarks,
                                                    int maximumIterations, double maximumMeanDistance,
                                                    bool forward, int landmarkMode);

    // Registers entries 1, 2, ... in turn onto entry 0 and the entries
    // registered before them. A fine loop fits until the mean pair distance
    // changed by at most `limit` over the last ten fits, or `fine` fits were
    // made; an entry with fewer than three pairs is not moved and its loop
    // ends. fits (when given) receives the number of fits made per entry,
    // moved whether some fit moved it. False for fewer than two entries, an
    // entry 0 without points, an exception, or a stop request (qelStopRequest)
    // of the calling thread, which is tested before every fit.
    static bool registrationPass(std::vector<RegistrationEntry>& entries, int fine, double radius,
                                 double curvatureThreshold, double limit, double minimumNormalAgreement,
                                 std::vector<int>* fits = nullptr, std::vector<bool>* moved = nullptr);

    // The ids of the entry's points whose maximum curvature exceeds the
    // threshold or whose minimum curvature lies below its negative, in
    // increasing order (from the entry's curvature filters).
    static std::vector<vtkIdType> featurePoints(const RegistrationEntry& entry, double curvatureThreshold);

    // Pairs each feature point p with the point where the line along its
    // normal meets a triangle around the reference's closest point within
    // radius (the first whose normal agrees with p's by more than
    // minimumNormalAgreement), when that point lies within radius of p.
    // mean receives the mean pair distance (0 without pairs).
    static void findRegistrationCorrespondences(const RegistrationEntry& entry, vtkPointLocator* locator,
                                                const std::vector<vtkIdType>& features, double radius,
                                                double minimumNormalAgreement, vtkPoints* source,
                                                vtkPoints* target, double& mean);

    // Where the line through p and q meets the plane of the triangle A, B,
    // C (x) and the triangle's unit normal (C - B) x (A - B) (n); true when
    // x lies inside the triangle. x and n are written in every case.
    static bool intersectSegmentTriangle(const double p[3], const double q[3], const double a[3],
                                         const double b[3], const double c[3], double x[3], double n[3]);

    // Moves the entry's points by the 4 x 4 matrix (VTK's row order) and
    // rotates its normals by its upper-left 3 x 3.
    static void transformRegistrationEntry(RegistrationEntry& entry, const double m[16]);

    // Gives the data point normals (area-weighted from its polygons) when it
    // has none.
    static void ensurePointNormals(vtkPolyData* data);
};

}  // namespace QVD
