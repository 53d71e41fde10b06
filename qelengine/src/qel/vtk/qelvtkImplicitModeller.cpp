/*
 * Samples signed distances to the cells of a data set on a regular volume. RequestData runs
 * StartAppend, which fills the volume with the cap value, Append, which overwrites points within
 * the search radius of a cell, and EndAppend, which can cap the border. Append gathers the cell
 * geometry once and then runs either perCellPass in the calling thread (ProcessMode 1) or
 * perVoxelSweep in several threads, one slab of z slices per thread. Both share the SweepJob with
 * its grid, its storing rule and its stop test.
 */
#include "qel/vtk/qelvtkImplicitModeller.h"

#include "qel/util/qelStopRequest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include <vtkCell.h>
#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkDemandDrivenPipeline.h>
#include <vtkGenericCell.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkMultiThreader.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>
#include <vtkStreamingDemandDrivenPipeline.h>

vtkStandardNewMacro(qelvtkImplicitModeller);

namespace {

// What the sweeps need of one cell, gathered once before any thread starts.
struct CellRecord
{
    // Minimum and maximum per axis, in the order x, y, z.
    double bounds[6];
    // Unit normal of the plane through the first three points, or zero when they span no plane.
    double normal[3];
    // The mean of the first three points, also for larger cells. It serves as a point of the plane
    // when perCellPass picks a sign.
    double centroid[3];
    // The corners of a triangle; other cells are evaluated through VTK.
    double corners[9];
    bool triangle;
};

inline double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Closest point c to x on the segment [a, b]; the squared distance.
double closestOnSegment(const double a[3], const double b[3], const double x[3], double c[3])
{
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ax[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
    const double len2 = dot(ab, ab);
    // The projection of x on the line, as a fraction of the segment, then clamped to its ends.
    // With a = (0,0,0), b = (4,0,0) and x = (6,3,0), t is 24 / 16 = 1.5, cut to 1, so c = b and
    // the squared distance is 4 + 9 = 13. A segment without length gives a.
    double t = len2 > 0.0 ? dot(ax, ab) / len2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        c[i] = a[i] + t * ab[i];
        d2 += (x[i] - c[i]) * (x[i] - c[i]);
    }
    return d2;
}

// Closest point c to x on the triangle p (three corners); the squared
// distance. Region tests after Ericson, Real-Time Collision Detection 5.1.5;
// a triangle without area is taken as its three edges.
double closestOnTriangle(const double* p, const double x[3], double c[3])
{
    const double* a = p;
    const double* b = p + 3;
    const double* cc = p + 6;
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ac[3] = {cc[0] - a[0], cc[1] - a[1], cc[2] - a[2]};
    const double cr[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                          ab[0] * ac[1] - ab[1] * ac[0]};
    auto set = [&](const double* q) {
        c[0] = q[0];
        c[1] = q[1];
        c[2] = q[2];
    };
    auto dist2 = [&]() {
        return (x[0] - c[0]) * (x[0] - c[0]) + (x[1] - c[1]) * (x[1] - c[1]) + (x[2] - c[2]) * (x[2] - c[2]);
    };
    // The cross product is zero when the corners lie on one line or coincide. The region tests
    // below would then end in a division by zero, so the nearest of the three edges is taken.
    if (dot(cr, cr) == 0.0) {
        double best[3];
        double d = closestOnSegment(a, b, x, c);
        set(c);
        best[0] = c[0], best[1] = c[1], best[2] = c[2];
        for (const auto& [u, w] : {std::pair<const double*, const double*>{b, cc}, {cc, a}}) {
            double t[3];
            const double e = closestOnSegment(u, w, x, t);
            if (e < d) {
                d = e;
                best[0] = t[0], best[1] = t[1], best[2] = t[2];
            }
        }
        set(best);
        return d;
    }
    const double ap[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    // The point lies behind a along both edges that leave it, so the corner a is nearest. The
    // tests for b and c further down work the same way from their own corners.
    if (d1 <= 0.0 && d2 <= 0.0) {
        set(a);
        return dist2();
    }
    const double bp[3] = {x[0] - b[0], x[1] - b[1], x[2] - b[2]};
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        set(b);
        return dist2();
    }
    // vc is the unscaled barycentric weight of the third corner; when it is not positive, x lies
    // beyond the edge ab. For corners (0,0,0), (4,0,0), (0,4,0) and x = (1,-2,0), d1 = 4, d2 = -8,
    // d3 = -12 and d4 = -8 give vc = -128 and v = 4 / 16 = 0.25, so c = (1,0,0).
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        const double v = d1 / (d1 - d3);
        for (int i = 0; i < 3; ++i)
            c[i] = a[i] + v * ab[i];
        return dist2();
    }
    const double cp[3] = {x[0] - cc[0], x[1] - cc[1], x[2] - cc[2]};
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        set(cc);
        return dist2();
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        const double w = d2 / (d2 - d6);
        for (int i = 0; i < 3; ++i)
            c[i] = a[i] + w * ac[i];
        return dist2();
    }
    // The same test for the edge from b to the third corner. The two differences measure how far x
    // has moved from either end along that edge, and their ratio places c on it.
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        for (int i = 0; i < 3; ++i)
            c[i] = b[i] + w * (cc[i] - b[i]);
        return dist2();
    }
    // The projection falls inside the triangle. The three weights sum to the squared length of the
    // cross product, which is not zero here. For the corners (0,0,0), (4,0,0), (0,4,0) and x =
    // (1,1,3) they are 128, 64 and 64, so v = w = 0.25 and c = (1,1,0).
    const double denom = 1.0 / (va + vb + vc);
    const double v = vb * denom, w = vc * denom;
    for (int i = 0; i < 3; ++i)
        c[i] = a[i] + ab[i] * v + ac[i] * w;
    return dist2();
}

// Collects bounds, normal and centroid per cell, plus the corners of triangles, so that the sweeps
// can pass over distant cells and handle triangles without asking VTK again. The records keep the
// order of the cell ids, which the sweeps rely on when they fetch other cells by index.
std::vector<CellRecord> gatherCells(vtkDataSet* input)
{
    const vtkIdType n = input->GetNumberOfCells();
    std::vector<CellRecord> cells(static_cast<std::size_t>(n));
    auto ids = vtkSmartPointer<vtkIdList>::New();
    for (vtkIdType c = 0; c < n; ++c) {
        CellRecord& r = cells[static_cast<std::size_t>(c)];
        input->GetCellPoints(c, ids);
        const vtkIdType np = ids->GetNumberOfIds();
        r.triangle = input->GetCellType(c) == VTK_TRIANGLE && np == 3;
        std::fill(r.normal, r.normal + 3, 0.0);
        std::fill(r.centroid, r.centroid + 3, 0.0);
        // The box starts inverted so that the first point sets both ends. A cell without points
        // keeps the inverted box, which gridRange rejects.
        r.bounds[0] = r.bounds[2] = r.bounds[4] = std::numeric_limits<double>::max();
        r.bounds[1] = r.bounds[3] = r.bounds[5] = std::numeric_limits<double>::lowest();
        double first[3][3] = {};
        for (vtkIdType k = 0; k < np; ++k) {
            double p[3];
            input->GetPoint(ids->GetId(k), p);
            for (int a = 0; a < 3; ++a) {
                r.bounds[2 * a] = std::min(r.bounds[2 * a], p[a]);
                r.bounds[2 * a + 1] = std::max(r.bounds[2 * a + 1], p[a]);
            }
            if (k < 3)
                std::copy(p, p + 3, first[k]);
        }
        if (r.triangle)
            std::copy(&first[0][0], &first[0][0] + 9, r.corners);
        // Cells of fewer than three points have no plane: their normal stays zero.
        if (np >= 3) {
            // The normal is (p2 - p1) x (p0 - p1). For p0 = (0,0,0), p1 = (1,0,0), p2 = (0,1,0)
            // this gives (0,0,1), towards a viewer who sees the points run counterclockwise.
            const double u[3] = {first[2][0] - first[1][0], first[2][1] - first[1][1],
                                 first[2][2] - first[1][2]};
            const double w[3] = {first[0][0] - first[1][0], first[0][1] - first[1][1],
                                 first[0][2] - first[1][2]};
            double nn[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const double len = std::sqrt(dot(nn, nn));
            // Three points on one line give a zero vector, which is kept as it is instead of being
            // divided by zero.
            if (len != 0.0)
                for (double& x : nn)
                    x /= len;
            std::copy(nn, nn + 3, r.normal);
            for (int a = 0; a < 3; ++a)
                r.centroid[a] = (first[0][a] + first[1][a] + first[2][a]) / 3.0;
        }
    }
    return cells;
}

// The grid indices covered by [lo, hi] on one axis; false when none.
bool gridRange(double lo, double hi, double origin, double spacing, int d, int& a, int& b)
{
    // Without a positive spacing the grid points of this axis coincide at the origin, so the
    // interval covers the whole axis or nothing.
    if (!(spacing > 0.0)) {
        a = 0;
        b = d - 1;
        return lo <= origin && origin <= hi;
    }
    // The ends as fractional grid indices. With origin 0, spacing 0.5 and 10 points, the interval
    // 1.2 to 2.7 gives 2.4 and 5.4, hence indices 2 to 5. Index 2 lies at 1.0, just outside; the
    // range may be slightly too wide because the sweeps test the real distance anyway.
    const double fa = (lo - origin) / spacing;
    const double fb = (hi - origin) / spacing;
    // Tested before the casts below, since converting NaN or a double beyond the range of int is
    // undefined.
    if (std::isnan(fa) || std::isnan(fb) || fb < -1.0 || fa >= double(d))
        return false;
    a = fa <= 0.0 ? 0 : static_cast<int>(fa);
    b = fb >= double(d - 1) ? d - 1 : static_cast<int>(fb);
    return a <= b;
}

// How computed distances become stored values.
struct ValueRule
{
    double scale = 0.0;
    double capValue = 0.0;
    double toDouble = 0.0;

    template <class T>
    T store(double v) const
    {
        if (scale != 0.0)
            v *= scale;
        else if (capValue != 0.0)
            v = std::min(capValue, v);
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(v);
        } else {
            // Converting NaN or an out-of-range double to an integer is undefined, hence the zero
            // and the clamping. For an unsigned char, -3 becomes 0, 300 becomes 255 and 99.9 is
            // cut to 99.
            if (std::isnan(v))
                return T(0);
            const double lo = double(std::numeric_limits<T>::lowest());
            const double hi = double(std::numeric_limits<T>::max());
            return static_cast<T>(std::min(hi, std::max(lo, v)));
        }
    }
};

// The geometry of the volume and the search radius.
struct Grid
{
    int d[3];
    double origin[3];
    double spacing[3];
    // Search radius in the units of the points, not in grid steps.
    double radius;

    void position(int i, int j, int k, double x[3]) const
    {
        x[0] = origin[0] + i * spacing[0];
        x[1] = origin[1] + j * spacing[1];
        x[2] = origin[2] + k * spacing[2];
    }
    // The grid ranges of a cell's box grown by the radius.
    bool ranges(const CellRecord& c, int lo[3], int hi[3]) const
    {
        // One axis without overlap is enough to rule the cell out. In that case lo and hi may be
        // only partly written and must not be used.
        for (int a = 0; a < 3; ++a)
            if (!gridRange(c.bounds[2 * a] - radius, c.bounds[2 * a + 1] + radius, origin[a], spacing[a],
                           d[a], lo[a], hi[a]))
                return false;
        return true;
    }
};

// Squared distance from x to the cell and its closest point; false when VTK
// cannot evaluate the cell there.
struct CellEvaluator
{
    // The generic cell and the weights are scratch space that each call overwrites, so every sweep
    // builds an evaluator of its own instead of sharing one between threads.
    vtkDataSet* input;
    vtkSmartPointer<vtkGenericCell> cell = vtkSmartPointer<vtkGenericCell>::New();
    std::vector<double> weights;

    explicit CellEvaluator(vtkDataSet* in)
        : input(in), weights(static_cast<std::size_t>(std::max(in->GetMaxCellSize(), 3)))
    {}

    bool operator()(const CellRecord& r, vtkIdType id, const double x[3], double c[3], double& q)
    {
        if (r.triangle) {
            q = closestOnTriangle(r.corners, x, c);
            return true;
        }
        input->GetCell(id, cell);
        int subId = 0;
        double pcoords[3];
        double xx[3] = {x[0], x[1], x[2]};
        // Only -1 means failure. For a point outside the cell VTK returns 0 and still delivers the
        // closest point and the squared distance, which is the usual case here.
        return cell->EvaluatePosition(xx, c, subId, pcoords, q, weights.data()) != -1;
    }
};

// What one Append hands to its sweeps. The threads share a single const job; the scalars are the
// one thing they write through it, each in its own slab.
struct SweepJob
{
    vtkDataSet* input;
    const std::vector<CellRecord>* cells;
    Grid grid;
    ValueRule rule;
    vtkDataArray* scalars;
    qelvtkImplicitModeller* self;
    // The stop request of the thread that runs the filter; the sweeps test it often, since one
    // cell may cover millions of grid points.
    QVD::qelStopRequest::Token stop;

    bool stopped() const { return self->GetAbortExecute() || QVD::qelStopRequest::raised(stop); }
};

// Goes through the cells and visits the grid points near each one, restricted to the slices
// slabMin to slabMax. A point takes its value from the nearest cell within the radius; with equal
// distances the cell with the lower id stays.
template <class T>
void perVoxelSweep(const SweepJob& job, int slabMin, int slabMax, bool reportProgress)
{
    const Grid& g = job.grid;
    const double r2 = g.radius * g.radius;
    T* out = static_cast<T*>(job.scalars->GetVoidPointer(0));
    const vtkIdType plane = vtkIdType(g.d[0]) * g.d[1];
    // The smallest squared distance so far for each point of this slab. Starting at infinity lets
    // the first cell within the radius win, and keeping it apart from the output leaves the
    // comparison independent of how values are stored.
    std::vector<double> best(static_cast<std::size_t>(plane * (slabMax - slabMin + 1)),
                             std::numeric_limits<double>::infinity());
    CellEvaluator evaluate(job.input);
    const std::vector<CellRecord>& cells = *job.cells;
    const std::size_t n = cells.size();
    // Spreads the progress reports to about fifty per run; with fewer than 50 cells the step is 1,
    // which also avoids a modulo by zero.
    const std::size_t step = std::max<std::size_t>(1, n / 50);
    // Every slab stops at its next cell, or slice of a cell, once it is asked to.
    for (std::size_t id = 0; id < n && !job.stopped(); ++id) {
        if (reportProgress && id % step == 0)
            job.self->UpdateProgress(double(id) / double(n));
        const CellRecord& cell = cells[id];
        int lo[3], hi[3];
        if (!g.ranges(cell, lo, hi))
            continue;
        // Cuts the cell's range to this slab. If the cell lies outside it, lo[2] ends above hi[2]
        // and the loop does not run.
        lo[2] = std::max(lo[2], slabMin);
        hi[2] = std::min(hi[2], slabMax);
        for (int k = lo[2]; k <= hi[2] && !job.stopped(); ++k) {
            for (int j = lo[1]; j <= hi[1]; ++j) {
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    double x[3], c[3], q;
                    g.position(i, j, k, x);
                    // Written as a negated comparison so that a NaN distance is skipped as well.
                    if (!evaluate(cell, static_cast<vtkIdType>(id), x, c, q) || !(q <= r2))
                        continue;
                    // The index counts from the start of the slab, and the output index adds the
                    // skipped slices again. On a 10 x 10 x 20 grid with slabMin 5, point (3, 2, 7)
                    // has local index 3 + 20 + 200 = 223 and output index 723.
                    const vtkIdType local = i + j * vtkIdType(g.d[0]) + (k - slabMin) * plane;
                    if (!(q < best[static_cast<std::size_t>(local)]))
                        continue;
                    best[static_cast<std::size_t>(local)] = q;
                    const double u[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
                    // Stores the offset from the closest point measured along the cell normal,
                    // negated: a point 2 units straight in front of a face, on the side of its
                    // normal, gets -2. The search itself still goes by the full distance q.
                    out[local + slabMin * plane] = job.rule.store<T>(-dot(u, cell.normal));
                }
            }
        }
    }
}

// Single-threaded variant that keeps no separate record of distances: it reads the value already
// stored at a point and replaces it when the new cell is nearer. Results of earlier cells, and the
// cap value from StartAppend, thus take part in the comparison.
template <class T>
void perCellPass(const SweepJob& job)
{
    const Grid& g = job.grid;
    const double r2 = g.radius * g.radius;
    T* out = static_cast<T*>(job.scalars->GetVoidPointer(0));
    CellEvaluator evaluate(job.input);
    const std::vector<CellRecord>& cells = *job.cells;
    const std::size_t n = cells.size();
    const std::size_t updateTime = std::max<std::size_t>(1, n / 50);
    for (std::size_t id = 0; id < n && !job.stopped(); ++id) {
        const CellRecord& cell = cells[id];
        int lo[3], hi[3];
        if (g.ranges(cell, lo, hi)) {
            for (int k = lo[2]; k <= hi[2] && !job.stopped(); ++k) {
                for (int j = lo[1]; j <= hi[1]; ++j) {
                    for (int i = lo[0]; i <= hi[0]; ++i) {
                        const vtkIdType idx = i + j * vtkIdType(g.d[0]) + k * vtkIdType(g.d[0]) * g.d[1];
                        double prev = double(out[idx]);
                        // Stored values may be scaled, so they are turned back into distances
                        // before comparing. With radius 5 and cap 255, a stored 102 times 5 / 255
                        // is 2 again.
                        if (job.rule.toDouble != 0.0)
                            prev *= job.rule.toDouble;
                        double x[3], c[3], q;
                        g.position(i, j, k, x);
                        if (!evaluate(cell, static_cast<vtkIdType>(id), x, c, q))
                            continue;
                        // Squaring drops the sign of the stored value, so nearness is judged
                        // without regard to the side of the cell.
                        if (q < prev * prev && q <= r2) {
                            const double u[3] = {x[0] - cell.centroid[0], x[1] - cell.centroid[1],
                                                 x[2] - cell.centroid[2]};
                            // The sign tells the side of the plane through the centroid: positive
                            // towards the normal, negative behind it. A zero product, as for a
                            // cell without a normal, counts as positive.
                            const double s = dot(u, cell.normal) < 0.0 ? -1.0 : 1.0;
                            out[idx] = job.rule.store<T>(s * std::sqrt(q));
                        }
                    }
                }
            }
        }
        if (id % updateTime == 0)
            job.self->UpdateProgress(double(id + 1) / double(n));
    }
}

struct ThreadShare
{
    const SweepJob* job;
    int threads;
};

// Entry point of each thread. It works out its slab from its thread number and sweeps it with the
// code for the output's scalar type. Threads beyond the number of slices get no slab and return at
// once.
VTK_THREAD_RETURN_TYPE sweepThread(void* arg)
{
    auto* info = static_cast<vtkMultiThreader::ThreadInfo*>(arg);
    const auto* share = static_cast<const ThreadShare*>(info->UserData);
    const SweepJob& job = *share->job;
    int slab[2];
    if (!qelvtkImplicitModeller::GetSlab(info->ThreadID, share->threads, job.grid.d[2], slab))
        return VTK_THREAD_RETURN_VALUE;
    switch (job.scalars->GetDataType()) {
        // Thread 0 alone reports progress, so observers of the filter are not called from several
        // sweeps at once.
        vtkTemplateMacro(perVoxelSweep<VTK_TT>(job, slab[0], slab[1], info->ThreadID == 0));
    default:
        vtkGenericWarningMacro("Execute: Unknown output ScalarType");
    }
    return VTK_THREAD_RETURN_VALUE;
}

}  // namespace

qelvtkImplicitModeller::qelvtkImplicitModeller()
    : Threader(vtkMultiThreader::New()), CapValue(TypeMaximum(VTK_FLOAT))
{
    this->NumberOfThreads = this->Threader->GetNumberOfThreads();
    this->SetNumberOfInputPorts(1);
}

qelvtkImplicitModeller::~qelvtkImplicitModeller()
{
    this->Threader->Delete();
}

// The default cap value per scalar type. The entries for long are the 32-bit limits, and those for
// float and double stay below the largest value the type can hold. Types not listed give 0.
double qelvtkImplicitModeller::TypeMaximum(int type)
{
    switch (type) {
    case VTK_CHAR:
        return 127.0;
    case VTK_UNSIGNED_CHAR:
        return 255.0;
    case VTK_SHORT:
        return 32767.0;
    case VTK_UNSIGNED_SHORT:
        return 65535.0;
    case VTK_INT:
    case VTK_LONG:
        return 2147483647.0;
    case VTK_UNSIGNED_INT:
    case VTK_UNSIGNED_LONG:
        return 4294967295.0;
    case VTK_FLOAT:
        return double(1.0e38f);
    case VTK_DOUBLE:
        return 1.0e299;
    default:
        return 0.0;
    }
}

void qelvtkImplicitModeller::SetOutputScalarType(int type)
{
    if (type == this->OutputScalarType)
        return;
    this->OutputScalarType = type;
    // A change of type replaces the cap value, so a cap of one's own has to be set after the type.
    // Setting the same type again returns early and keeps it.
    this->CapValue = TypeMaximum(type);
    this->Modified();
}

void qelvtkImplicitModeller::SetSampleDimensions(int i, int j, int k)
{
    int dim[3] = {i, j, k};
    this->SetSampleDimensions(dim);
}

void qelvtkImplicitModeller::SetSampleDimensions(int dim[3])
{
    if (dim[0] == this->SampleDimensions[0] && dim[1] == this->SampleDimensions[1] &&
        dim[2] == this->SampleDimensions[2])
        return;
    if (dim[0] < 1 || dim[1] < 1 || dim[2] < 1) {
        vtkErrorMacro("Bad Sample Dimensions, retaining previous values");
        return;
    }
    // Every axis needs at least two samples, so 50 x 50 x 1 is refused and the old dimensions
    // stay. ComputeModelBounds depends on this when it divides by the sample count minus one.
    const int volume = int(dim[0] > 1) + int(dim[1] > 1) + int(dim[2] > 1);
    if (volume < 3) {
        vtkErrorMacro("Sample dimensions must define a volume!");
        return;
    }
    std::copy(dim, dim + 3, this->SampleDimensions);
    this->Modified();
}

// Cuts d2 slices into equal slabs, the last thread taking the remainder: 10 slices on 4 threads
// give 0-1, 2-3, 4-5 and 6-9. With 3 slices on 8 threads the slabs are one slice thick and threads
// 3 to 7 get false.
bool qelvtkImplicitModeller::GetSlab(int thread, int threads, int d2, int range[2])
{
    const int slabSize = std::max(1, d2 / std::max(1, threads));
    const int slabMin = thread * slabSize;
    if (slabMin >= d2 || thread >= threads)
        return false;
    range[0] = slabMin;
    range[1] = thread == threads - 1 ? d2 - 1 : slabMin + slabSize - 1;
    return true;
}

// Settles the box of the volume and returns the search radius. Proper bounds already in
// ModelBounds win over those of the input. The result is written back to ModelBounds, so a second
// call would start from the grown box and grow it again; Append therefore calls it only while
// BoundsComputed is unset.
double qelvtkImplicitModeller::ComputeModelBounds(vtkDataSet* input)
{
    double bounds[6];
    const double* mb = this->ModelBounds;
    if (mb[0] < mb[1] && mb[2] < mb[3] && mb[4] < mb[5]) {
        std::copy(mb, mb + 6, bounds);
    } else {
        if (!input)
            input = vtkDataSet::SafeDownCast(
                this->GetNumberOfInputConnections(0) > 0 ? this->GetInputDataObject(0, 0) : nullptr);
        if (!input) {
            vtkErrorMacro("An input must be specified to Compute the model bounds.");
            return double(1.0e38f);
        }
        input->GetBounds(bounds);
    }
    double maxSide = 0.0;
    for (int a = 0; a < 3; ++a)
        maxSide = std::max(maxSide, bounds[2 * a + 1] - bounds[2 * a]);
    // The margin is a fraction of the longest side and the same on all axes. A 10 x 4 x 2 box with
    // AdjustDistance 0.1 grows by 1 at each end, to 12 x 6 x 4.
    if (this->AdjustBounds) {
        for (int a = 0; a < 3; ++a) {
            this->ModelBounds[2 * a] = bounds[2 * a] - maxSide * this->AdjustDistance;
            this->ModelBounds[2 * a + 1] = bounds[2 * a + 1] + maxSide * this->AdjustDistance;
        }
    } else {
        std::copy(bounds, bounds + 6, this->ModelBounds);
    }
    double origin[3], spacing[3];
    for (int a = 0; a < 3; ++a) {
        origin[a] = this->ModelBounds[2 * a];
        spacing[a] =
            (this->ModelBounds[2 * a + 1] - this->ModelBounds[2 * a]) / (this->SampleDimensions[a] - 1);
    }
    // When Append calls this, StartAppend has already placed the output by the earlier bounds, so
    // origin and spacing are set again here, on the image and in the pipeline information.
    vtkImageData* output = this->GetOutput();
    output->SetOrigin(origin);
    output->SetSpacing(spacing);
    if (vtkInformation* outInfo = this->GetOutputInformation(0)) {
        outInfo->Set(vtkDataObject::ORIGIN(), origin, 3);
        outInfo->Set(vtkDataObject::SPACING(), spacing, 3);
    }
    this->BoundsComputed = 1;
    // Uses the longest side before the margin was added: 10 with MaximumDistance 0.1 gives a
    // radius of 1.
    this->InternalMaxDistance = maxSide * this->MaximumDistance;
    return this->InternalMaxDistance;
}

vtkTypeBool qelvtkImplicitModeller::ProcessRequest(vtkInformation* request,
                                                   vtkInformationVector** inputVector,
                                                   vtkInformationVector* outputVector)
{
    // Without an input, the volume may have been filled by direct calls to StartAppend, Append and
    // EndAppend. Marking the output as not generated keeps the pipeline from clearing it, and the
    // data request then succeeds without touching it.
    const bool noInput = !inputVector[0]->GetInformationObject(0);
    if (request->Has(vtkDemandDrivenPipeline::REQUEST_DATA_NOT_GENERATED())) {
        if (noInput)
            outputVector->GetInformationObject(0)->Set(vtkDemandDrivenPipeline::DATA_NOT_GENERATED(), 1);
        return 1;
    }
    if (request->Has(vtkDemandDrivenPipeline::REQUEST_DATA()) && noInput)
        return 1;
    return this->Superclass::ProcessRequest(request, inputVector, outputVector);
}

int qelvtkImplicitModeller::FillInputPortInformation(int, vtkInformation* info)
{
    info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkDataSet");
    // Lets the filter update without a connection, the case ProcessRequest handles apart.
    info->Set(vtkAlgorithm::INPUT_IS_OPTIONAL(), 1);
    return 1;
}

int qelvtkImplicitModeller::RequestInformation(vtkInformation*, vtkInformationVector**,
                                               vtkInformationVector* outputVector)
{
    vtkInformation* outInfo = outputVector->GetInformationObject(0);
    vtkDataObject::SetPointDataActiveScalarInfo(outInfo, this->OutputScalarType, 1);
    const int* d = this->SampleDimensions;
    outInfo->Set(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), 0, d[0] - 1, 0, d[1] - 1, 0, d[2] - 1);
    double origin[3], spacing[3];
    for (int a = 0; a < 3; ++a) {
        origin[a] = this->ModelBounds[2 * a];
        // The same placement as in StartAppend. An axis with a single sample gets spacing 1
        // instead of a division by zero.
        spacing[a] = d[a] > 1 ? (this->ModelBounds[2 * a + 1] - this->ModelBounds[2 * a]) / (d[a] - 1) : 1.0;
    }
    outInfo->Set(vtkDataObject::ORIGIN(), origin, 3);
    outInfo->Set(vtkDataObject::SPACING(), spacing, 3);
    return 1;
}

int qelvtkImplicitModeller::RequestData(vtkInformation*, vtkInformationVector** inputVector,
                                        vtkInformationVector* outputVector)
{
    vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
    vtkDataSet* input =
        inInfo ? vtkDataSet::SafeDownCast(inInfo->Get(vtkDataObject::DATA_OBJECT())) : nullptr;
    if (!input)
        return 0;
    vtkImageData* output = vtkImageData::GetData(outputVector);
    // The order matters: Append needs the scalars that StartAppend allocates, and capping has to
    // come last or the sweep would overwrite the border.
    this->StartAppend(output);
    this->Append(input, output);
    this->EndAppend(output);
    return 1;
}

void qelvtkImplicitModeller::StartAppend(vtkImageData* output)
{
    const int* d = this->SampleDimensions;
    // The extent has to be set before AllocateScalars, which sizes the array by it.
    output->SetExtent(0, d[0] - 1, 0, d[1] - 1, 0, d[2] - 1);
    double origin[3], spacing[3];
    for (int a = 0; a < 3; ++a) {
        origin[a] = this->ModelBounds[2 * a];
        spacing[a] = d[a] > 1 ? (this->ModelBounds[2 * a + 1] - this->ModelBounds[2 * a]) / (d[a] - 1) : 1.0;
    }
    output->SetOrigin(origin);
    output->SetSpacing(spacing);
    output->AllocateScalars(this->OutputScalarType, 1);
    this->UpdateProgress(0.0);
    this->DataAppended = 1;
    vtkDataArray* scalars = output->GetPointData()->GetScalars();
    const vtkIdType n = scalars->GetNumberOfTuples();
    // A rule without scale or cap. It still clamps, so a cap value too large for a small integer
    // type becomes that type's maximum. Points that no cell reaches keep this value.
    const ValueRule plain;
    switch (scalars->GetDataType()) {
        vtkTemplateMacro({
            auto* p = static_cast<VTK_TT*>(scalars->GetVoidPointer(0));
            std::fill(p, p + n, plain.store<VTK_TT>(this->CapValue));
        });
    }
}

void qelvtkImplicitModeller::Append(vtkDataSet* input, vtkImageData* output)
{
    // Has to run before the job is filled, because it sets the radius and the output's origin and
    // spacing that are copied below.
    if (!this->BoundsComputed)
        this->ComputeModelBounds(input);
    vtkDataArray* scalars = output->GetPointData()->GetScalars();
    if (!scalars) {
        if (this->ProcessMode == 1)
            vtkErrorMacro("Sanity check failed.");
        else
            vtkGenericWarningMacro("Sanity check failed.");
        return;
    }
    SweepJob job;
    job.input = input;
    job.scalars = scalars;
    job.self = this;
    // Taken here, in the thread that runs the filter, and carried in the job so that the worker
    // threads test this same request.
    job.stop = QVD::qelStopRequest::token();
    job.grid.radius = this->InternalMaxDistance;
    std::copy(this->SampleDimensions, this->SampleDimensions + 3, job.grid.d);
    output->GetOrigin(job.grid.origin);
    output->GetSpacing(job.grid.spacing);
    // Integer output is capped or, on request, scaled so that the radius maps to the cap value:
    // radius 5 and cap 255 give a scale of 51, so a distance of 2 is stored as 102. Float and
    // double output keeps the plain distance.
    if (this->OutputScalarType != VTK_FLOAT && this->OutputScalarType != VTK_DOUBLE) {
        job.rule.capValue = this->CapValue;
        if (this->ScaleToMaximumDistance && job.grid.radius > 0.0) {
            job.rule.scale = this->CapValue / job.grid.radius;
            job.rule.toDouble = job.grid.radius / this->CapValue;
        }
    }
    // Each slab's nearest-distance record is as large as the grid: not made for a stopped run.
    if (job.stopped())
        return;
    // Lives on this stack frame while the job holds a pointer to it. That works because both
    // sweeps have ended before Append returns.
    const std::vector<CellRecord> cells = gatherCells(input);
    job.cells = &cells;

    if (this->ProcessMode == 1) {
        switch (scalars->GetDataType()) {
            vtkTemplateMacro(perCellPass<VTK_TT>(job));
        }
        return;
    }
    // Every thread reads the whole input (cells are fetched into each thread's
    // own generic cell) and writes only the grid points of its own slab.
    if (input->GetNumberOfCells() > 0) {
        // Some data sets build their cell structures at the first GetCell. Fetching one cell here
        // makes that happen before several threads read the input at the same time.
        auto probe = vtkSmartPointer<vtkGenericCell>::New();
        input->GetCell(0, probe);
    }
    ThreadShare share{&job, this->NumberOfThreads};
    this->Threader->SetNumberOfThreads(this->NumberOfThreads);
    // The threader may limit the requested number. The slabs must be cut by the number of threads
    // that really run, or the slices of the missing ones would not be swept.
    share.threads = this->Threader->GetNumberOfThreads();
    this->Threader->SetSingleMethod(sweepThread, &share);
    this->Threader->SingleMethodExecute();
}

void qelvtkImplicitModeller::EndAppend(vtkImageData* output)
{
    vtkDataArray* scalars = output->GetPointData()->GetScalars();
    if (!scalars) {
        vtkErrorMacro("Sanity check failed.");
        return;
    }
    // Done after the sweep, so the border values replace whatever distances were found there.
    if (this->Capping)
        this->Cap(scalars);
    this->UpdateProgress(1.0);
}

// Writes the cap value on the six faces of the volume, so that a surface extracted from it closes
// at the border instead of ending open. Edges and corners belong to several faces and are written
// repeatedly with the same value.
void qelvtkImplicitModeller::Cap(vtkDataArray* scalars)
{
    const int* d = this->SampleDimensions;
    const vtkIdType d0 = d[0], d01 = vtkIdType(d[0]) * d[1];
    auto set = [&](int i, int j, int k) { scalars->SetComponent(i + j * d0 + k * d01, 0, this->CapValue); };
    for (int k : {0, d[2] - 1})
        for (int j = 0; j < d[1]; ++j)
            for (int i = 0; i < d[0]; ++i)
                set(i, j, k);
    for (int i : {0, d[0] - 1})
        for (int k = 0; k < d[2]; ++k)
            for (int j = 0; j < d[1]; ++j)
                set(i, j, k);
    for (int j : {0, d[1] - 1})
        for (int k = 0; k < d[2]; ++k)
            for (int i = 0; i < d[0]; ++i)
                set(i, j, k);
}

void qelvtkImplicitModeller::PrintSelf(ostream& os, vtkIndent indent)
{
    this->Superclass::PrintSelf(os, indent);
    const double* b = this->ModelBounds;
    const int* d = this->SampleDimensions;
    os << indent << "Maximum Distance: " << this->MaximumDistance << "\n";
    os << indent << "OutputScalarType: " << this->OutputScalarType << "\n";
    os << indent << "Sample Dimensions: (" << d[0] << ", " << d[1] << ", " << d[2] << ")\n";
    os << indent << "ModelBounds: \n";
    os << indent << "  Xmin,Xmax: (" << b[0] << ", " << b[1] << ")\n";
    os << indent << "  Ymin,Ymax: (" << b[2] << ", " << b[3] << ")\n";
    os << indent << "  Zmin,Zmax: (" << b[4] << ", " << b[5] << ")\n";
    os << indent << "ScaleToMaximumDistance: " << (this->ScaleToMaximumDistance ? "On\n" : "Off\n");
    os << indent << "AdjustBounds: " << (this->AdjustBounds ? "On\n" : "Off\n");
    os << indent << "Adjust Distance: " << this->AdjustDistance << "\n";
    os << indent << "Process Mode: " << this->ProcessMode << "\n";
    os << indent << "Locator Max Level: " << this->LocatorMaxLevel << "\n";
    os << indent << "Capping: " << (this->Capping ? "On\n" : "Off\n");
    os << indent << "Cap Value: " << this->CapValue << "\n";
    os << indent << "Process Mode: " << (this->ProcessMode == 1 ? "PerCell" : "PerVoxel") << "\n";
    os << indent << "Number Of Threads (for PerVoxel mode): " << this->NumberOfThreads << "\n";
}
