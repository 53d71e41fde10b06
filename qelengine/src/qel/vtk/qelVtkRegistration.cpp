/*
 * Aligns surfaces in two ways. One hands a source and a target to VTK's iterative closest point
 * transform and returns the moved copy with its matrix. The other walks a list of entries in
 * order: the first stays fixed as the reference, and each later one with polygons is moved in
 * place towards it by repeated rigid fits on strongly curved points, then joins the reference for
 * those after it. List order therefore matters, and point normals must be there beforehand, since
 * the pass finds no pairs without them. A stop request ends the pass early with the data partly
 * moved.
 */
#include "qel/vtk/qelVtkRegistration.h"

#include <array>
#include <cmath>
#include <exception>
#include <iostream>

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkIdList.h>
#include <vtkIterativeClosestPointTransform.h>
#include <vtkLandmarkTransform.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkPolyDataNormals.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkVertexGlyphFilter.h>

#include "qel/util/qelStopRequest.h"
#include "qel/vtk/qelVtkChain.h"

namespace QVD {

namespace {

// The result is written while the inputs are still being read, so `out` must not be the same array
// as `a` or `b`.
inline void cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A zero vector stays zero instead of becoming NaN, so any later dot product with it is 0 and
// fails a "greater than 0" test.
inline void normalise(double v[3])
{
    const double len = std::sqrt(dot(v, v));
    if (len != 0.0)
        for (int i = 0; i < 3; ++i)
            v[i] /= len;
}

// Every three-component tuple of the array times the matrix (VTK's row
// order): with the translation for points, without it for directions.
template <class T>
void transformValues(T* v, vtkIdType n, const double m[16], bool translate)
{
    const double t = translate ? 1.0 : 0.0;
    for (vtkIdType i = 0; i < n; ++i, v += 3) {
        // All three inputs are copied first, because each output row needs the old x, y and z
        // while `v` is being overwritten.
        const double x = double(v[0]), y = double(v[1]), z = double(v[2]);
        v[0] = T(m[0] * x + m[1] * y + m[2] * z + t * m[3]);
        v[1] = T(m[4] * x + m[5] * y + m[6] * z + t * m[7]);
        v[2] = T(m[8] * x + m[9] * y + m[10] * z + t * m[11]);
    }
}

void transformTuples(vtkDataArray* a, const double m[16], bool translate)
{
    // Arrays that do not hold three components per tuple are left untouched.
    if (a->GetNumberOfComponents() != 3)
        return;
    if (auto* f = vtkFloatArray::SafeDownCast(a))
        transformValues(f->GetPointer(0), f->GetNumberOfTuples(), m, translate);
    else if (auto* d = vtkDoubleArray::SafeDownCast(a))
        transformValues(d->GetPointer(0), d->GetNumberOfTuples(), m, translate);
    else
        for (vtkIdType i = 0; i < a->GetNumberOfTuples(); ++i) {
            // Other value types go through a double buffer one tuple at a time, and SetTuple
            // converts the result back to the array's own type.
            double v[3];
            a->GetTuple(i, v);
            transformValues(v, 1, m, translate);
            a->SetTuple(i, v);
        }
    // Writing through the raw pointer does not tell VTK of the change, so the array's time stamp
    // is raised by hand.
    a->Modified();
}

// The data as the ICP transform can search it: vertex cells for bare points.
vtkSmartPointer<vtkPolyData> withCells(vtkPolyData* data)
{
    if (data->GetNumberOfCells() > 0)
        return data;
    // The glyph filter makes one vertex cell per point, which gives the transform's cell search
    // something to find.
    auto glyph = vtkSmartPointer<vtkVertexGlyphFilter>::New();
    glyph->SetInputData(data);
    glyph->Update();
    return glyph->GetOutput();
}

// Returns the filter rather than its output; the entry keeps it, and featurePoints() reads the
// curvature values from its output as point scalars.
vtkSmartPointer<vtkCurvatures> curvature(vtkPolyData* data, int type)
{
    auto filter = vtkSmartPointer<vtkCurvatures>::New();
    filter->SetInputData(data);
    filter->SetCurvatureType(type);
    qelVtkChain::abortOnStopRequest(filter);
    filter->Update();
    return filter;
}

// The reference surface of a pass: the union of the registered entries, a
// locator on its points and the point-to-cell links.
struct Reference
{
    vtkSmartPointer<vtkAppendPolyData> append = vtkSmartPointer<vtkAppendPolyData>::New();
    vtkSmartPointer<vtkPointLocator> locator = vtkSmartPointer<vtkPointLocator>::New();

    // Appends one more surface and rebuilds everything that depends on the union. The links are
    // what GetPointCells() needs in the search, and the locator must see the new points. Add an
    // entry once its moves are finished, since the union holds a copy of its points.
    void add(vtkPolyData* data)
    {
        append->AddInputData(data);
        append->Update();
        vtkPolyData* all = append->GetOutput();
        all->BuildLinks();
        locator->SetDataSet(all);
        locator->BuildLocator();
    }
};

}  // namespace

// `matrix` must have room for 16 doubles. On an exception `out` becomes an empty surface and
// `matrix` may be left unwritten, so an empty result means the matrix must not be used.
void qelVtkRegistration::applyIterativeClosestPointTransform(
    vtkSmartPointer<vtkPolyData>& out, vtkPolyData* source, vtkPolyData* target, double* matrix,
    int maximumLandmarks, int maximumIterations, double maximumMeanDistance, bool forward, int landmarkMode)
{
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    try {
        auto icp = vtkSmartPointer<vtkIterativeClosestPointTransform>::New();
        icp->SetSource(withCells(source));
        icp->SetTarget(withCells(target));
        // 0 is rigid, 1 adds uniform scale, 2 is affine; any other value keeps the landmark
        // transform's default mode.
        if (landmarkMode == 0)
            icp->GetLandmarkTransform()->SetModeToRigidBody();
        else if (landmarkMode == 1)
            icp->GetLandmarkTransform()->SetModeToSimilarity();
        else if (landmarkMode == 2)
            icp->GetLandmarkTransform()->SetModeToAffine();
        icp->SetMaximumNumberOfLandmarks(maximumLandmarks);
        icp->SetMaximumNumberOfIterations(maximumIterations);
        icp->SetMaximumMeanDistance(maximumMeanDistance);
        // The search starts from the positions as given, so a rough alignment already present is
        // kept as the starting point.
        icp->StartByMatchingCentroidsOff();
        icp->SetMeanDistanceModeToRMS();
        icp->Update();
        // Without `forward`, source and target swap roles, so the matrix describes target towards
        // source. The points put through it below are still those of `source`.
        if (!forward)
            icp->Inverse();
        filter->SetInputData(source);
        filter->SetTransform(icp);
        filter->Update();
        icp->Update();
        // Stored column by column: the translation lands in matrix[12], [13] and [14]. The 16
        // values used by transformRegistrationEntry() run by rows instead, with the translation at
        // 3, 7 and 11.
        vtkMatrix4x4* m = icp->GetMatrix();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                matrix[4 * c + r] = m->GetElement(r, c);
    } catch (const std::exception& e) {
        std::cout << "Error: Exception occurs in applyIterativeClosestPointTransform(): " << e.what() << "\n";
        out = vtkSmartPointer<vtkPolyData>::New();
        return;
    } catch (...) {
        std::cout << "Error: Exception occurs in applyIterativeClosestPointTransform(). "
                  << "\n";
        out = vtkSmartPointer<vtkPolyData>::New();
        return;
    }
    out = filter->GetOutput();
}

bool qelVtkRegistration::intersectSegmentTriangle(const double p[3], const double q[3], const double a[3],
                                                  const double b[3], const double c[3], double x[3],
                                                  double n[3])
{
    const double cb[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const double ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    cross(cb, ab, n);
    normalise(n);
    const double ap[3] = {a[0] - p[0], a[1] - p[1], a[2] - p[2]};
    const double pq[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    // `s` is not held to 0..1, so hits behind p or beyond q count too; the caller limits the
    // distance. A line parallel to the plane or a triangle without area gives a non-finite `s`,
    // and the comparisons at the end then come out false.
    const double s = dot(ap, n) / dot(pq, n);
    for (int i = 0; i < 3; ++i)
        x[i] = p[i] + s * pq[i];
    const double xa[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
    const double xb[3] = {x[0] - b[0], x[1] - b[1], x[2] - b[2]};
    const double xc[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
    const double ba[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ac[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    double ka[3], kb[3], kc[3];
    // Each product is perpendicular to the plane and its sign tells on which side of that edge x
    // lies. Inside, all three point the same way, so comparing two neighbouring pairs is enough.
    // In the example above their z values are -0.2, -0.6 and -0.2. A hit exactly on an edge gives
    // a zero product and is rejected.
    cross(xa, ba, ka);
    cross(xb, cb, kb);
    cross(xc, ac, kc);
    normalise(ka);
    normalise(kb);
    normalise(kc);
    return dot(kb, ka) > 0.0 && dot(kc, kb) > 0.0;
}

// Pairs each feature point with the spot where its normal line meets the reference; equal indices
// in `source` and `target` belong together. The reference must have its links built. `mean` is the
// average pair distance, or 0 without pairs, but after a stop request it is still a plain sum, so
// the caller must check for a stop before using it.
void qelVtkRegistration::findRegistrationCorrespondences(const RegistrationEntry& entry,
                                                         vtkPointLocator* locator,
                                                         const std::vector<vtkIdType>& features,
                                                         double radius, double minimumNormalAgreement,
                                                         vtkPoints* source, vtkPoints* target, double& mean)
{
    source->Reset();
    target->Reset();
    mean = 0.0;
    vtkPolyData* data = entry.polyData;
    vtkDataArray* normals = data->GetPointData()->GetNormals();
    auto* reference = vtkPolyData::SafeDownCast(locator->GetDataSet());
    if (!normals || !reference)
        return;
    auto cells = vtkSmartPointer<vtkIdList>::New();
    for (vtkIdType v : features) {
        // A large radius makes each query slow: a stop request ends the search early.
        if (qelStopRequest::requested())
            return;
        double p[3], n[3], q[3];
        data->GetPoint(v, p);
        normals->GetTuple(v, n);
        for (int i = 0; i < 3; ++i)
            q[i] = p[i] + radius * n[i];
        double dist2 = 0.0;
        const vtkIdType closest = locator->FindClosestPointWithinRadius(radius, p, dist2);
        if (closest < 0)
            continue;
        // Just the triangles touching the closest reference point are tried; a hit on a triangle
        // further off is not found.
        reference->GetPointCells(closest, cells);
        bool found = false;
        double x[3];
        for (vtkIdType k = 0; k < cells->GetNumberOfIds() && !found; ++k) {
            vtkIdType npts = 0;
            const vtkIdType* pts = nullptr;
            reference->GetCellPoints(cells->GetId(k), npts, pts);
            if (npts != 3)
                continue;
            double a[3], b[3], c[3], tn[3];
            reference->GetPoint(pts[0], a);
            reference->GetPoint(pts[1], b);
            reference->GetPoint(pts[2], c);
            // The absolute value makes the triangle's winding irrelevant. With unit normals the
            // threshold is a cosine: 0.9 admits about 26 degrees between them. A triangle that is
            // hit but tilted too far does not end the search, the next one is tried.
            found = intersectSegmentTriangle(p, q, a, b, c, x, tn) &&
                    std::fabs(dot(tn, n)) > minimumNormalAgreement;
        }
        if (!found)
            continue;
        const double d = std::sqrt((p[0] - x[0]) * (p[0] - x[0]) + (p[1] - x[1]) * (p[1] - x[1]) +
                                   (p[2] - x[2]) * (p[2] - x[2]));
        // The closest point lies within the radius, but the hit may lie elsewhere on a large
        // triangle and be further away, so its distance is tested separately.
        if (d < radius) {
            source->InsertNextPoint(p);
            target->InsertNextPoint(x);
            mean += d;
        }
    }
    if (source->GetNumberOfPoints() > 0)
        mean /= double(source->GetNumberOfPoints());
}

// Moves the caller's surface in place. Normals are turned without the translation, and they keep
// their length only because the matrix is a rotation plus a shift; a scaling matrix would not fit
// here.
void qelVtkRegistration::transformRegistrationEntry(RegistrationEntry& entry, const double m[16])
{
    vtkPolyData* data = entry.polyData;
    transformTuples(data->GetPoints()->GetData(), m, true);
    data->GetPoints()->Modified();
    if (vtkDataArray* normals = data->GetPointData()->GetNormals())
        transformTuples(normals, m, false);
    data->Modified();
}

void qelVtkRegistration::ensurePointNormals(vtkPolyData* data)
{
    if (data->GetPointData()->GetNormals() || data->GetNumberOfPolys() == 0)
        return;
    auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
    normals->SetInputData(data);
    // Splitting would duplicate points along sharp edges, and normals could then no longer be
    // matched to the points by index. The two switches after it leave the polygon order and the
    // facing as they are.
    normals->SplittingOff();
    normals->ConsistencyOff();
    normals->AutoOrientNormalsOff();
    normals->ComputePointNormalsOn();
    normals->ComputeCellNormalsOff();
    normals->Update();
    // Normals are taken over only if there is exactly one per point, as they are looked up by
    // point id later.
    vtkDataArray* computed = normals->GetOutput()->GetPointData()->GetNormals();
    if (computed && computed->GetNumberOfTuples() == data->GetNumberOfPoints())
        data->GetPointData()->SetNormals(computed);
}

// Returns the ids of points bent strongly either way. With a threshold of 0.5, a maximum of 0.7 or
// a minimum of -0.6 is enough, while 0.3 together with -0.2 is not. Without both curvature filters
// the list is empty.
std::vector<vtkIdType> qelVtkRegistration::featurePoints(const RegistrationEntry& entry,
                                                         double curvatureThreshold)
{
    std::vector<vtkIdType> features;
    if (!entry.maximumCurvature || !entry.minimumCurvature)
        return features;
    vtkDataArray* kMax = entry.maximumCurvature->GetOutput()->GetPointData()->GetScalars();
    vtkDataArray* kMin = entry.minimumCurvature->GetOutput()->GetPointData()->GetScalars();
    if (!kMax || !kMin)
        return features;
    const vtkIdType n = std::min(kMax->GetNumberOfTuples(), kMin->GetNumberOfTuples());
    for (vtkIdType i = 0; i < n; ++i)
        if (kMax->GetComponent(i, 0) > curvatureThreshold || kMin->GetComponent(i, 0) < -curvatureThreshold)
            features.push_back(i);
    return features;
}

// `fine` caps the fits per entry, though one is tried even when it is 0. False means too few
// entries, an empty first one, a stop or an exception; after the last two, entries may already
// have been moved.
bool qelVtkRegistration::registrationPass(std::vector<RegistrationEntry>& entries, int fine, double radius,
                                          double curvatureThreshold, double limit,
                                          double minimumNormalAgreement, std::vector<int>* fits,
                                          std::vector<bool>* moved)
{
    if (entries.size() < 2 || !entries[0].polyData || entries[0].polyData->GetNumberOfPoints() == 0)
        return false;
    if (fits)
        fits->assign(entries.size(), 0);
    // Flags of the right size are kept, so `moved` gathers over several passes, while `fits`
    // starts from zero in each.
    if (moved && moved->size() != entries.size())
        moved->assign(entries.size(), false);
    try {
        qelVtkChain::silenceWarnings();
        auto source = vtkSmartPointer<vtkPoints>::New();
        auto target = vtkSmartPointer<vtkPoints>::New();
        Reference reference;
        reference.add(entries[0].polyData);
        for (std::size_t h = 1; h < entries.size(); ++h) {
            RegistrationEntry& entry = entries[h];
            if (!entry.polyData || entry.polyData->GetNumberOfPolys() == 0)
                continue;
            // Curvature and features are computed once per entry, before it moves: a rigid motion
            // does not change curvature, so the point ids stay valid through all fits.
            entry.maximumCurvature = curvature(entry.polyData, VTK_CURVATURE_MAXIMUM);
            entry.minimumCurvature = curvature(entry.polyData, VTK_CURVATURE_MINIMUM);
            const std::vector<vtkIdType> features = featurePoints(entry, curvatureThreshold);
            std::array<double, 10> ring{};
            int j = 0;
            // Stays 1.0 through the first ten fits, so with a limit below 1 the loop cannot settle
            // before the eleventh; a limit of 1 or more ends it after one.
            double change = 1.0;
            do {
                // A stopped pass leaves the data half moved: the caller writes nothing back.
                if (qelStopRequest::requested())
                    return false;
                double mean = 0.0;
                findRegistrationCorrespondences(entry, reference.locator, features, radius,
                                                minimumNormalAgreement, source, target, mean);
                // A stop inside the search leaves the pairs incomplete, so no fit may be made from
                // them.
                if (qelStopRequest::requested())
                    return false;
                // A rigid fit needs three pairs; with fewer the scan stays.
                if (source->GetNumberOfPoints() < 3)
                    break;
                auto landmarks = vtkSmartPointer<vtkLandmarkTransform>::New();
                landmarks->SetSourceLandmarks(source);
                landmarks->SetTargetLandmarks(target);
                landmarks->SetModeToRigidBody();
                landmarks->Update();
                double m[16];
                vtkMatrix4x4::DeepCopy(m, landmarks->GetMatrix());
                transformRegistrationEntry(entry, m);
                if (moved)
                    (*moved)[h] = true;
                ++j;
                // Slot j % 10 still holds the mean of ten fits ago: at j = 11 it is slot 1,
                // written at j = 1. The comparison must come before the slot is overwritten, or
                // the change would be 0. Each mean is measured before that fit's move.
                const std::size_t s = static_cast<std::size_t>(j % 10);
                // From the eleventh fit on: the change over the last ten fits.
                if (j >= 11)
                    change = std::fabs(mean - ring[s]);
                ring[s] = mean;
            } while (change > limit && j < fine);
            if (fits)
                (*fits)[h] = j;
            // The entry joins the reference even when it found too few pairs to move, and later
            // entries are fitted against it as well.
            reference.add(entry.polyData);
        }
        return true;
    } catch (const std::exception& e) {
        qelVtkChain::report(e);
        return false;
    }
}

}  // namespace QVD
