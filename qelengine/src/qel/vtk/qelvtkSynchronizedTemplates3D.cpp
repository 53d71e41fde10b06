/*
 * Cuts surfaces out of the scalar samples of an image, one for each contour value, and outputs
 * them as triangles. RequestData works out the extent to contour and hands it to ThreadedExecute,
 * which checks the input, gathers a Setup and runs a Contourer for the scalar type. The Contourer
 * sweeps the samples once per value, puts points on cut edges and joins them cell by cell through
 * VTK's synchronized templates tables. Points, normals, gradients, scalars and triangles grow in a
 * Result and become VTK arrays after the sweep, while other point and cell data go straight to the
 * output during it. Point ids, edge ids and attribute tuples therefore all rely on points being
 * appended in one order.
 */
#include "qel/vtk/qelvtkSynchronizedTemplates3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkStreamingDemandDrivenPipeline.h>
#include <vtkSynchronizedTemplates3D.h>
#include <vtkTypeInt32Array.h>
#include <vtkTypeInt64Array.h>

vtkStandardNewMacro(qelvtkSynchronizedTemplates3D);

namespace {

// A cut makes a point only strictly inside this window of its parameter.
constexpr double kTMin = 1e-9;
// The open window leaves out t = 0 and t = 1, so a sample lying exactly on the contour value gets
// no point of its own.
constexpr double kTMax = 0.999999999;
// Point ids are kept in 32-bit ints.
constexpr std::int64_t kMaxPoints = std::numeric_limits<std::int32_t>::max();

// What one execution needs to know about the image, its extent and the switches.
struct Setup
{
    // ext is the part to contour, inExt the part the image holds. Sample pointers count from the
    // low corner of ext, while the ids of input points and cells count from that of inExt.
    int ext[6];
    int inExt[6];
    // Bounds within which a gradient may read neighbours: the whole extent
    // as far as the image holds it.
    int gradLo[3];
    int gradHi[3];
    double origin[3];
    double spacing[3];
    // Steps between neighbouring samples along x, y and z, counted in array values, not tuples, so
    // that the other components are skipped.
    vtkIdType inc[3];
    std::vector<double> values;
    bool normals;
    bool gradients;
    bool scalars;
    vtkPointData* inPD;
    vtkPointData* outPD;
    vtkCellData* inCD;
    vtkCellData* outCD;
    bool interpolatePoints;
    bool copyCells;
    std::int64_t maximumPoints;
};

// Flat arrays, three floats per point (one for scalars) and three point ids per triangle. An
// optional array is either empty or has an entry for each point, in the order of points.
struct Result
{
    std::vector<float> points;
    std::vector<float> normals;
    std::vector<float> gradients;
    std::vector<float> scalars;
    std::vector<std::int32_t> triangles;
    bool overflow = false;
};

// Sweeps one extent for one scalar type. It keeps references to the Setup and the Result, so both
// have to outlive it.
template <class T>
class Contourer
{
public:
    Contourer(const Setup& s, const T* base, Result& r, vtkAlgorithm* self)
        : s(s), base(base), r(r), self(self)
    {}

    // Each sample owns the three edges that start at it along +x, +y and +z. A cell takes its
    // twelve edges from the current and the previous slice, so two slices of edge ids are enough
    // and neighbouring cells share their points.
    void run()
    {
        const int xMin = s.ext[0], xMax = s.ext[1], yMin = s.ext[2], yMax = s.ext[3];
        const int zMin = s.ext[4], zMax = s.ext[5];
        const vtkIdType nx = xMax - xMin + 1, ny = yMax - yMin + 1;
        const vtkIdType half = 3 * nx * ny;
        // Three ids per sample for two slices: 4 by 3 samples make half = 36 and 72 ints in all.
        // An id of -1 means the edge has no point.
        std::vector<int> buffer(static_cast<std::size_t>(2 * half), -1);
        const vtkIdType xInc = s.inc[0], yInc = s.inc[1], zInc = s.inc[2];
        const std::size_t count = s.values.size();
        const double slices = double(zMax - zMin + 1);

        // Each value is a sweep of its own that resets the edge ids as it goes, so surfaces of
        // different values share no points.
        for (std::size_t c = 0; c < count && !r.overflow; ++c) {
            v = s.values[c];
            for (int k = zMin; k <= zMax && !r.overflow; ++k) {
                // With 2 values and 10 slices, slice 5 of the second value reports 0.5 + 5 / 20 =
                // 0.75.
                self->UpdateProgress(double(c) / double(count) + double(k - zMin) / (slices * double(count)));
                // The parity of k picks the half to write: slice 5 fills the upper half and reads
                // slice 4 from the lower one. In the first slice prev holds nothing of this sweep,
                // which is why cells start at k > zMin.
                int* cur = buffer.data() + ((k & 1) ? half : 0);
                const int* prev = buffer.data() + ((k & 1) ? 0 : half);
                const double z = s.origin[2] + k * s.spacing[2];
                const T* sk = base + (k - zMin) * zInc;
                for (int j = yMin; j <= yMax; ++j) {
                    const double y = s.origin[1] + j * s.spacing[1];
                    const T* sj = sk + (j - yMin) * yInc;
                    int* row = cur + 3 * (j - yMin) * nx;
                    const int* prevRow = prev + 3 * (j - yMin) * nx;
                    for (int i = xMin; i <= xMax; ++i) {
                        const T* sa = sj + (i - xMin) * xInc;
                        const double a = double(*sa);
                        // A sample equal to the value counts as above it, and so does NaN, since
                        // the comparison is negated.
                        const bool upA = !(a < v);
                        int* e = row + 3 * (i - xMin);
                        // The slots still hold ids of slice k - 2 or of the previous value.
                        // Clearing them also marks the edges that would leave the extent at its
                        // upper bounds.
                        e[0] = e[1] = e[2] = -1;
                        // The gradient at this sample is computed at its first cut and reused for
                        // its other edges, so the flag has to fall with each new sample.
                        haveGa = false;
                        if (i < xMax) {
                            const double b = double(sa[xInc]);
                            if (upA != !(b < v))
                                e[0] = cut(sa, a, b, 0, xInc, i, j, k, s.origin[0] + i * s.spacing[0], y, z);
                        }
                        if (j < yMax) {
                            const double b = double(sa[yInc]);
                            if (upA != !(b < v))
                                e[1] = cut(sa, a, b, 1, yInc, i, j, k, s.origin[0] + i * s.spacing[0], y, z);
                        }
                        if (k < zMax) {
                            const double b = double(sa[zInc]);
                            if (upA != !(b < v))
                                e[2] = cut(sa, a, b, 2, zInc, i, j, k, s.origin[0] + i * s.spacing[0], y, z);
                        }
                        // After an overflow cut returns -1 for an edge that is in fact cut;
                        // leaving here keeps that id from reaching triangulate.
                        if (r.overflow)
                            return;
                        // The cell spans i to i + 1, j - 1 to j and k - 1 to k. Its last missing
                        // edge is the x edge e[0] of this sample, so all twelve are known now.
                        // Offsets 4 and 5 are the y and z edges of the sample at i + 1.
                        if (j > yMin && i < xMax && k > zMin) {
                            const int* p0 = prevRow - 3 * nx + 3 * (i - xMin);  // (i, j - 1, k - 1)
                            const int* p2 = prevRow + 3 * (i - xMin);           // (i, j, k - 1)
                            const int* c0 = row - 3 * nx + 3 * (i - xMin);      // (i, j - 1, k)
                            // The order is fixed by the case tables: triangulate turns the
                            // position in this list into a bit, and the tables name edges by the
                            // same position.
                            const int ids[12] = {p0[0], p0[1], p0[2], p0[4], p0[5], p2[0],
                                                 p2[2], p2[5], c0[0], c0[1], c0[4], e[0]};
                            triangulate(ids, upA, i, j, k);
                        }
                    }
                }
            }
        }
    }

private:
    // Gradient at sample (i, j, k), toward higher values; one-sided on the
    // bounds.
    void gradient(const T* p, int i, int j, int k, double g[3]) const
    {
        // Indices are compared with gradLo and gradHi so that no neighbour outside the held
        // samples is read. With spacing 2 and samples 1, 4, 9 the middle gets 0.5 * (9 - 1) / 2 =
        // 2 and the first, if on the bound, (4 - 1) / 2 = 1.5.
        const int n[3] = {i, j, k};
        for (int a = 0; a < 3; ++a) {
            const vtkIdType inc = s.inc[a];
            if (n[a] == s.gradLo[a])
                g[a] = (double(p[inc]) - double(p[0])) / s.spacing[a];
            else if (n[a] == s.gradHi[a])
                g[a] = (double(p[0]) - double(p[-inc])) / s.spacing[a];
            else
                g[a] = 0.5 * (double(p[inc]) - double(p[-inc])) / s.spacing[a];
        }
    }

    // The point on a cut edge from sample a (at i, j, k) along axis, or -1
    // when the parameter lies outside the window.
    int cut(const T* pa, double a, double b, int axis, vtkIdType inc, int i, int j, int k, double x, double y,
            double z)
    {
        // The caller has found a and b on different sides of v, so b - a is not zero for finite
        // samples. With v = 5, a = 2 and b = 10, t is 0.375. The negated test below also turns
        // away a NaN parameter.
        const double t = (v - a) / (b - a);
        if (!(std::fabs(t) > kTMin && std::fabs(t) < kTMax))
            return -1;
        // The id is the number of points so far, so it has to be taken before the insertion.
        const std::int64_t id = static_cast<std::int64_t>(r.points.size() / 3);
        // Tested before the point is added: exactly maximumPoints points still fit, and a limit of
        // 0 overflows at the first cut.
        if (id >= s.maximumPoints) {
            r.overflow = true;
            return -1;
        }
        double p[3] = {x, y, z};
        // Only the coordinate along the edge moves; the position is worked out in double and
        // rounded to float when stored.
        p[axis] += t * s.spacing[axis];
        r.points.insert(r.points.end(), {float(p[0]), float(p[1]), float(p[2])});
        if (s.normals || s.gradients) {
            if (!haveGa) {
                gradient(pa, i, j, k, ga);
                haveGa = true;
            }
            // The far end needs its own index, because it may lie on a bound where the near end
            // does not.
            int nb[3] = {i, j, k};
            ++nb[axis];
            double gb[3];
            gradient(pa + inc, nb[0], nb[1], nb[2], gb);
            const double g[3] = {ga[0] + t * (gb[0] - ga[0]), ga[1] + t * (gb[1] - ga[1]),
                                 ga[2] + t * (gb[2] - ga[2])};
            if (s.gradients)
                r.gradients.insert(r.gradients.end(), {float(g[0]), float(g[1]), float(g[2])});
            if (s.normals) {
                const double len = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
                // The negative scale points the normal toward lower values, against the gradient.
                // A zero gradient is not divided by its length and gives a zero normal.
                const double scale = len != 0.0 ? -1.0 / len : -1.0;
                r.normals.insert(r.normals.end(),
                                 {float(g[0] * scale), float(g[1] * scale), float(g[2] * scale)});
            }
        }
        if (s.scalars)
            r.scalars.push_back(float(v));
        if (s.interpolatePoints) {
            // Input point ids run over the held image, x fastest. With 4 by 3 samples per slice
            // from index 0, sample (1, 2, 1) is 1 + 2 * 4 + 12 = 21, and its neighbours along x, y
            // and z are 1, 4 and 12 further on.
            const vtkIdType nxIn = s.inExt[1] - s.inExt[0] + 1;
            const vtkIdType nyIn = s.inExt[3] - s.inExt[2] + 1;
            const vtkIdType from =
                (i - s.inExt[0]) + (j - s.inExt[2]) * nxIn + vtkIdType(k - s.inExt[4]) * nxIn * nyIn;
            const vtkIdType step = axis == 0 ? 1 : axis == 1 ? nxIn : nxIn * nyIn;
            s.outPD->InterpolateEdge(s.inPD, id, from, from + step, t);
        }
        return static_cast<int>(id);
    }

    // upA is the side of sample (i, j, k), one corner of the cell. The cut edges alone do not tell
    // which side is which; this bit does.
    void triangulate(const int ids[12], bool upA, int i, int j, int k)
    {
        // Thirteen bits: 4096 for the side, then edge 0 as 2048 down to edge 11 as 1. Cuts on
        // edges 0, 1 and 2 alone give 3584, or 7680 with upA set.
        int index = upA ? 4096 : 0;
        for (int e = 0; e < 12; ++e)
            if (ids[e] != -1)
                index |= 1 << (11 - e);
        // The first table holds the offset of the case's list in the second, which names three
        // edges per triangle and ends with -1.
        const int* t = VTK_SYNCHRONIZED_TEMPLATES_3D_TABLE_2 + VTK_SYNCHRONIZED_TEMPLATES_3D_TABLE_1[index];
        for (; *t != -1; t += 3) {
            if (s.copyCells) {
                // Cells number one fewer than samples along each axis, and this one is named by
                // its low corner (i, j - 1, k - 1). With 4 by 3 samples from index 0 there are 3
                // by 2 cells per slice, so i = 1, j = 2, k = 1 gives 1 + 3 * 1 = 4.
                const vtkIdType cell =
                    (i - s.inExt[0]) +
                    vtkIdType(s.inExt[1] - s.inExt[0]) *
                        ((j - 1 - s.inExt[2]) + vtkIdType(k - 1 - s.inExt[4]) * (s.inExt[3] - s.inExt[2]));
                // The new triangle's id is the count before the insertion below, so the copy has
                // to come first.
                s.outCD->CopyData(s.inCD, cell, static_cast<vtkIdType>(r.triangles.size() / 3));
            }
            r.triangles.insert(r.triangles.end(), {ids[t[0]], ids[t[1]], ids[t[2]]});
        }
    }

    const Setup& s;
    const T* base;
    Result& r;
    vtkAlgorithm* self;
    double v = 0.0;
    bool haveGa = false;
    double ga[3] = {0.0, 0.0, 0.0};
};

// Copies the values into a new named array; the size of values has to be a multiple of components.
vtkSmartPointer<vtkFloatArray> floats(const char* name, int components, const std::vector<float>& values)
{
    auto a = vtkSmartPointer<vtkFloatArray>::New();
    a->SetName(name);
    a->SetNumberOfComponents(components);
    a->SetNumberOfTuples(static_cast<vtkIdType>(values.size() / components));
    std::copy(values.begin(), values.end(), a->GetPointer(0));
    return a;
}

// Builds the cell array from offsets and connectivity. Two triangles give offsets 0, 3, 6; no
// triangles leave the single offset 0.
template <class IdArray, class Id>
vtkSmartPointer<vtkCellArray> triangleCells(const std::vector<std::int32_t>& ids)
{
    const std::size_t n = ids.size() / 3;
    auto offsets = vtkSmartPointer<IdArray>::New();
    auto conn = vtkSmartPointer<IdArray>::New();
    offsets->SetNumberOfValues(static_cast<vtkIdType>(n + 1));
    conn->SetNumberOfValues(static_cast<vtkIdType>(ids.size()));
    Id* o = offsets->GetPointer(0);
    for (std::size_t i = 0; i <= n; ++i)
        o[i] = static_cast<Id>(3 * i);
    std::copy(ids.begin(), ids.end(), conn->GetPointer(0));
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    cells->SetData(offsets, conn);
    return cells;
}

}  // namespace

qelvtkSynchronizedTemplates3D::qelvtkSynchronizedTemplates3D()
    : ContourValues(vtkContourValues::New()), MaximumPoints(kMaxPoints)
{
    this->SetInputArrayToProcess(0, 0, 0, vtkDataObject::FIELD_ASSOCIATION_POINTS,
                                 vtkDataSetAttributes::SCALARS);
}

qelvtkSynchronizedTemplates3D::~qelvtkSynchronizedTemplates3D()
{
    this->ContourValues->Delete();
}

// Contour values are changed on their own object, so its time has to count here for the filter to
// run again after such a change.
vtkMTimeType qelvtkSynchronizedTemplates3D::GetMTime()
{
    return std::max(this->Superclass::GetMTime(), this->ContourValues->GetMTime());
}

// Clamps to 0 and kMaxPoints, so ids always fit in 32 bits, and marks the filter modified only on
// a real change.
void qelvtkSynchronizedTemplates3D::SetMaximumPoints(vtkIdType n)
{
    n = std::max<vtkIdType>(0, std::min<vtkIdType>(n, kMaxPoints));
    if (n == this->MaximumPoints)
        return;
    this->MaximumPoints = n;
    this->Modified();
}

// Only sizes the first allocations and limits nothing: 65536 samples give 4096, and small images
// get 1024.
vtkIdType qelvtkSynchronizedTemplates3D::EstimatePoints(vtkIdType samples)
{
    return std::max<vtkIdType>(1024, static_cast<vtkIdType>(std::pow(double(samples), 0.75)));
}

void qelvtkSynchronizedTemplates3D::ThreadedExecute(vtkImageData* data, vtkInformation* inInfo,
                                                    vtkInformation* outInfo, int* exExt,
                                                    vtkDataArray* inScalars)
{
    // An extent with fewer than two samples along any axis holds no cells, so it ends here without
    // an error, as does a missing array.
    if (exExt[0] >= exExt[1] || exExt[2] >= exExt[3] || exExt[4] >= exExt[5] || !inScalars || !data)
        return;
    const int components = inScalars->GetNumberOfComponents();
    if (this->ArrayComponent >= components) {
        vtkErrorMacro("Scalars have " << components << " components. ArrayComponent must be smaller than "
                                      << components);
        return;
    }
    if (this->ArrayComponent < 0) {
        vtkErrorMacro("ArrayComponent " << this->ArrayComponent << " is negative.");
        return;
    }
    vtkPolyData* output = vtkPolyData::SafeDownCast(outInfo->Get(vtkDataObject::DATA_OBJECT()));
    if (!output)
        return;

    Setup s;
    std::copy(exExt, exExt + 6, s.ext);
    data->GetExtent(s.inExt);
    // The sample pointers and input ids are computed without further range checks, so the extent
    // has to lie within the held image.
    for (int a = 0; a < 3; ++a) {
        if (s.ext[2 * a] < s.inExt[2 * a] || s.ext[2 * a + 1] > s.inExt[2 * a + 1]) {
            vtkErrorMacro("The extent to contour reaches beyond the image.");
            return;
        }
    }
    if (inScalars->GetNumberOfTuples() < data->GetNumberOfPoints()) {
        vtkErrorMacro("The scalars hold fewer values than the image has samples.");
        return;
    }
    int whole[6];
    std::copy(s.inExt, s.inExt + 6, whole);
    if (inInfo && inInfo->Has(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT()))
        inInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
    // An image may hold less than the whole extent, or more; the overlap of the two is where
    // neighbours may be read.
    for (int a = 0; a < 3; ++a) {
        s.gradLo[a] = std::max(whole[2 * a], s.inExt[2 * a]);
        s.gradHi[a] = std::min(whole[2 * a + 1], s.inExt[2 * a + 1]);
    }
    data->GetOrigin(s.origin);
    data->GetSpacing(s.spacing);
    // With 3 components and 4 by 3 samples per slice the steps are 3, 12 and 36.
    s.inc[0] = components;
    s.inc[1] = s.inc[0] * (s.inExt[1] - s.inExt[0] + 1);
    s.inc[2] = s.inc[1] * (s.inExt[3] - s.inExt[2] + 1);
    const vtkIdType n = this->ContourValues->GetNumberOfContours();
    s.values.assign(this->ContourValues->GetValues(), this->ContourValues->GetValues() + n);
    s.normals = this->ComputeNormals != 0;
    s.gradients = this->ComputeGradients != 0;
    s.scalars = this->ComputeScalars != 0;
    s.maximumPoints = this->MaximumPoints;

    const vtkIdType samples =
        vtkIdType(s.ext[1] - s.ext[0] + 1) * (s.ext[3] - s.ext[2] + 1) * (s.ext[5] - s.ext[4] + 1);
    const vtkIdType estimate = EstimatePoints(samples);
    s.inPD = data->GetPointData();
    s.outPD = output->GetPointData();
    s.inCD = data->GetCellData();
    s.outCD = output->GetCellData();
    // The contoured array is left out of the interpolation, as it would just give the contour
    // value again; ComputeScalars adds it back below.
    s.outPD->CopyAllOn();
    if (inScalars == s.inPD->GetScalars())
        s.outPD->CopyScalarsOff();
    else if (inScalars->GetName())
        s.outPD->CopyFieldOff(inScalars->GetName());
    s.outPD->InterpolateAllocate(s.inPD, estimate, estimate / 2);
    s.outCD->CopyAllocate(s.inCD, estimate, estimate / 2);
    // Counted after the allocations, which set up the output arrays; with none, the sweep skips
    // the per-point or per-triangle work.
    s.interpolatePoints = s.outPD->GetNumberOfArrays() > 0;
    s.copyCells = s.outCD->GetNumberOfArrays() > 0;

    Result r;
    r.points.reserve(3 * static_cast<std::size_t>(estimate));
    // Six ids per estimated point, that is two triangles for each.
    r.triangles.reserve(6 * static_cast<std::size_t>(estimate));
    // Points at the first component of the low corner of s.ext; the typed pointer below adds
    // ArrayComponent, so every step of s.inc stays on that component.
    void* first = data->GetArrayPointerForExtent(inScalars, s.ext);
    bool known = true;
    switch (inScalars->GetDataType()) {
        vtkTemplateMacro(
            Contourer<VTK_TT>(s, static_cast<const VTK_TT*>(first) + this->ArrayComponent, r, this).run());
    default:
        known = false;
    }
    if (!known)
        return;
    // Attributes were written during the sweep, so they are dropped here lest they stay in the
    // output without points.
    if (r.overflow) {
        vtkErrorMacro("The surface needs more than " << this->MaximumPoints << " points; nothing is output.");
        s.outPD->Initialize();
        s.outCD->Initialize();
        return;
    }

    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(floats("Points", 3, r.points));
    output->SetPoints(points);
    // The last offset equals the number of ids, so that number decides between 32 and 64 bits; the
    // point ids themselves always fit.
    const bool fits32 = r.triangles.size() < std::size_t(std::numeric_limits<std::int32_t>::max());
    output->SetPolys(fits32 ? triangleCells<vtkTypeInt32Array, std::int32_t>(r.triangles)
                            : triangleCells<vtkTypeInt64Array, vtkTypeInt64>(r.triangles));
    if (s.scalars) {
        auto a = floats(inScalars->GetName() ? inScalars->GetName() : "Scalars", 1, r.scalars);
        s.outPD->SetScalars(a);
    }
    if (s.gradients)
        s.outPD->SetVectors(floats("Gradients", 3, r.gradients));
    if (s.normals)
        s.outPD->SetNormals(floats("Normals", 3, r.normals));
}

int qelvtkSynchronizedTemplates3D::FillInputPortInformation(int, vtkInformation* info)
{
    info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkImageData");
    return 1;
}

int qelvtkSynchronizedTemplates3D::RequestUpdateExtent(vtkInformation*, vtkInformationVector** inputVector,
                                                       vtkInformationVector* outputVector)
{
    vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
    vtkInformation* outInfo = outputVector->GetInformationObject(0);
    int whole[6] = {0, -1, 0, -1, 0, -1};
    inInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
    const int piece = outInfo->Has(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
                          ? outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER())
                          : 0;
    int ext[6];
    std::copy(whole, whole + 6, ext);
    // Piece 0 does all the work. Other pieces get an empty extent, which ThreadedExecute turns
    // away at once, so the surface is not output twice.
    if (piece != 0) {
        const int empty[6] = {0, -1, 0, -1, 0, -1};
        std::copy(empty, empty + 6, ext);
    }
    // Saved before the growth below: the extra layer only feeds central differences and is not
    // contoured. For piece 0 the clipping brings the request back to the whole extent.
    std::copy(ext, ext + 6, this->ExecuteExtent);
    if (this->ComputeGradients || this->ComputeNormals) {
        for (int a = 0; a < 3; ++a) {
            ext[2 * a] = std::max(ext[2 * a] - 1, whole[2 * a]);
            ext[2 * a + 1] = std::min(ext[2 * a + 1] + 1, whole[2 * a + 1]);
        }
    }
    inInfo->Set(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), ext, 6);
    return 1;
}

int qelvtkSynchronizedTemplates3D::RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                                               vtkInformationVector* outputVector)
{
    vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
    vtkInformation* outInfo = outputVector->GetInformationObject(0);
    vtkImageData* input = vtkImageData::SafeDownCast(inInfo->Get(vtkDataObject::DATA_OBJECT()));
    vtkPolyData* output = vtkPolyData::SafeDownCast(outInfo->Get(vtkDataObject::DATA_OBJECT()));
    if (!input || !output)
        return 1;
    // Sets ExecuteExtent again from the present request, so the execution does not depend on an
    // earlier call having left it right.
    this->RequestUpdateExtent(request, inputVector, outputVector);
    vtkDataArray* scalars = this->GetInputArrayToProcess(0, inputVector);
    this->ThreadedExecute(input, inInfo, outInfo, this->ExecuteExtent, scalars);
    // Gives back the room that the estimates reserved beyond what was used.
    output->Squeeze();
    return 1;
}

void qelvtkSynchronizedTemplates3D::PrintSelf(ostream& os, vtkIndent indent)
{
    this->Superclass::PrintSelf(os, indent);
    this->ContourValues->PrintSelf(os, indent.GetNextIndent());
    os << indent << "Compute Normals: " << (this->ComputeNormals ? "On\n" : "Off\n");
    os << indent << "Compute Gradients: " << (this->ComputeGradients ? "On\n" : "Off\n");
    os << indent << "Compute Scalars: " << (this->ComputeScalars ? "On\n" : "Off\n");
    os << indent << "ArrayComponent: " << this->ArrayComponent << endl;
}
