/*
 * Runs VTK filters on a qelMesh: decimation, hole filling, winding repair, smoothing, subdivision
 * and planar triangulation. Each of these operations sets up its filter and hands qelVtkChain::run
 * a callable that maps the input polydata to the result, or to null when a stage fails.
 * Decimation, subdivision and hole filling clean the input first; the others work on it as it
 * comes. Requests that would need too much memory are refused before a filter runs.
 */
#include <cmath>
#include <cstdint>

#include <vtkButterflySubdivisionFilter.h>
#include <vtkCellArray.h>
#include <vtkDelaunay2D.h>
#include <vtkFillHolesFilter.h>
#include <vtkLinearSubdivisionFilter.h>
#include <vtkLoopSubdivisionFilter.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmoothPolyDataFilter.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkWindowedSincPolyDataFilter.h>

#include "qel/math/Matrix4x4.h"
#include "qel/mesh/qelMesh.h"
#include "qel/vtk/qelMeshVtkUtil.h"
#include "qel/vtk/qelVtkChain.h"

namespace QVD {

namespace {

// Quadric clustering keeps one record per bin of its grid, and each
// subdivision quadruples the triangles: beyond these the memory runs out
// before VTK reports anything.
constexpr std::int64_t kMaxClusteringBins = std::int64_t(1) << 24;
// 2^27 is 134,217,728 triangles: a mesh of 131,072 faces may be subdivided 5 times (a factor of
// 1024), which meets the limit exactly, but not 6 times.
constexpr std::int64_t kMaxSubdividedTriangles = std::int64_t(1) << 27;

using Stages = qelVtkChain::Stages;

// Pre-cleaning, then one filter.
template <class Filter>
Stages cleanedThen(vtkSmartPointer<Filter> filter, bool pieceInvariant = false)
{
    // The lambda holds the filter through its smart pointer, so the filter outlives the function
    // that configured it. A null from the cleaning stage skips the filter and is passed on.
    return [filter, pieceInvariant](vtkPolyData* input) -> vtkSmartPointer<vtkPolyData> {
        auto clean = qelVtkChain::makePreCleaning(pieceInvariant);
        vtkSmartPointer<vtkPolyData> cleaned = qelVtkChain::update(clean, input);
        return cleaned ? qelVtkChain::update(filter, cleaned) : nullptr;
    };
}

// Normals made consistent across shared edges, without splitting any point.
vtkSmartPointer<vtkPolyDataNormals> consistentNormals()
{
    auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
    normals->ConsistencyOn();
    // Splitting would duplicate points along sharp edges. The point count and order must stay as
    // they were, because keepPointNormals puts back an array with one normal per point.
    normals->SplittingOff();
    return normals;
}

// The point normals of `data` become those of `source` (none when it has none).
void keepPointNormals(vtkPolyData* data, vtkPolyData* source)
{
    // Both datasets must have the same points in the same order, as the array is handed over as it
    // is. Without source normals, the ones that vtkPolyDataNormals computed under the name
    // "Normals" are removed, so the mesh does not gain any.
    vtkDataArray* normals = source->GetPointData()->GetNormals();
    if (normals)
        data->GetPointData()->SetNormals(normals);
    else
        data->GetPointData()->RemoveArray("Normals");
}

// The triangles of a planar triangulation that cover some area: of points
// on one line VTK makes flat triangles, which are no surface.
vtkSmartPointer<vtkCellArray> spanningTriangles(vtkPolyData* triangulation)
{
    const double diagonal = triangulation->GetLength();
    // Scaling by the square of the bounding box diagonal makes the test independent of the mesh's
    // units: a diagonal of 10 gives a minimum of 1e-7.
    const double minimum = 1e-9 * diagonal * diagonal;
    auto kept = vtkSmartPointer<vtkCellArray>::New();
    vtkCellArray* polys = triangulation->GetPolys();
    kept->AllocateEstimate(polys->GetNumberOfCells(), 3);
    vtkIdType n = 0;
    const vtkIdType* ids = nullptr;
    double a[3], b[3], c[3];
    for (polys->InitTraversal(); polys->GetNextCell(n, ids);) {
        if (n != 3)
            continue;
        triangulation->GetPoint(ids[0], a);
        triangulation->GetPoint(ids[1], b);
        triangulation->GetPoint(ids[2], c);
        // Twice the signed area in the xy plane; z plays no part. For (0,0), (1,0), (0,1) it is
        // 1*1 - 0*0 = 1 and the triangle stays; for (0,0), (1,0), (2,0) it is 1*0 - 0*2 = 0 and it
        // is dropped. The sign depends only on the winding, hence the fabs below.
        const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (std::fabs(area) > minimum)
            kept->InsertNextCell(3, ids);
    }
    return kept;
}

template <class Filter>
bool subdivide(qelMesh* mesh, int subdivisions)
{
    if (!mesh)
        return false;
    // Worked out in double so that a large count cannot wrap round and slip under the limit. With
    // 1,000 faces, 8 subdivisions give 65,536,000 and pass, while 9 give 262,144,000 and are
    // refused.
    const double grown = static_cast<double>(mesh->nbFaces()) * std::pow(4.0, subdivisions);
    if (grown > static_cast<double>(kMaxSubdividedTriangles))
        return false;
    // Held as the common base class, so one instantiation of cleanedThen serves all three
    // subdivision filters. The number of subdivisions is not part of that base, which is why the
    // next line casts back.
    vtkSmartPointer<vtkPolyDataAlgorithm> filter = vtkSmartPointer<Filter>::New();
    Filter::SafeDownCast(filter)->SetNumberOfSubdivisions(subdivisions);
    return qelVtkChain::run(mesh, cleanedThen(filter));
}

}  // namespace

bool qelMeshVtkUtil::meshDecimatePro(qelMesh* mesh, double percent, double featureAngle)
{
    // The true asks for piece-invariant pre-cleaning, which no other operation here does.
    return qelVtkChain::run(mesh, cleanedThen(qelVtkChain::makeDecimatePro(percent, featureAngle), true));
}

bool qelMeshVtkUtil::meshDecimateQuadricClustering(qelMesh* mesh, double x, double y, double z,
                                                   double featurePointsAngle)
{
    auto cluster = qelVtkChain::makeQuadricClustering(x, y, z, featurePointsAngle);
    // The cast on the first factor makes the whole product 64-bit. A grid of 256 x 256 x 256 has
    // 16,777,216 bins and just passes; 257 x 256 x 256 is refused.
    const std::int64_t bins = std::int64_t(cluster->GetNumberOfXDivisions()) *
                              cluster->GetNumberOfYDivisions() * cluster->GetNumberOfZDivisions();
    if (bins > kMaxClusteringBins)
        return false;
    return qelVtkChain::run(mesh, cleanedThen(cluster));
}

bool qelMeshVtkUtil::meshDecimateQuadric(qelMesh* mesh, double percent)
{
    return qelVtkChain::run(mesh, cleanedThen(qelVtkChain::makeQuadricDecimation(percent)));
}

// Cleans, fills, then makes the winding consistent, so that the new triangles face the same way as
// their neighbours.
bool qelMeshVtkUtil::meshFillHolesFilter(qelMesh* mesh, double holeSize)
{
    return qelVtkChain::run(mesh, [holeSize](vtkPolyData* input) -> vtkSmartPointer<vtkPolyData> {
        auto clean = qelVtkChain::makePreCleaning(false);
        vtkSmartPointer<vtkPolyData> cleaned = qelVtkChain::update(clean, input);
        if (!cleaned)
            return nullptr;
        auto fill = vtkSmartPointer<vtkFillHolesFilter>::New();
        // The size is the radius of a sphere around the hole, not the length of its rim; larger
        // holes stay open.
        fill->SetHoleSize(holeSize);
        vtkSmartPointer<vtkPolyData> filled = qelVtkChain::update(fill, cleaned);
        if (!filled)
            return nullptr;
        auto normals = consistentNormals();
        vtkSmartPointer<vtkPolyData> result = qelVtkChain::update(normals, filled);
        // The last stage recomputes point normals as a side effect; those of the filled mesh are
        // put back, so only the winding changes.
        if (result)
            keepPointNormals(result, filled);
        return result;
    });
}

// Only the order of points within faces is meant to change. There is no pre-cleaning, and the
// filter treats two faces as neighbours only when they share point ids, so faces that meet at
// duplicated points are not aligned with each other.
bool qelMeshVtkUtil::meshFixWindingOrder(qelMesh* mesh)
{
    return qelVtkChain::run(mesh, [](vtkPolyData* input) -> vtkSmartPointer<vtkPolyData> {
        auto normals = consistentNormals();
        vtkSmartPointer<vtkPolyData> result = qelVtkChain::update(normals, input);
        if (result)
            keepPointNormals(result, input);
        return result;
    });
}

// Moves each vertex step by step towards the average of its neighbours; relaxationFactor sets how
// far it goes per iteration. Points move but the faces stay as they are. The iteration count
// arrives as a double and is cut to a whole number.
bool qelMeshVtkUtil::meshBasicLaplacianSmoothingFilter(qelMesh* mesh, double iterations, double featureAngle,
                                                       double edgeAngle, double relaxationFactor)
{
    auto smooth = vtkSmartPointer<vtkSmoothPolyDataFilter>::New();
    smooth->SetNumberOfIterations(qelVtkChain::truncate(iterations));
    smooth->SetFeatureAngle(featureAngle);
    smooth->SetEdgeAngle(edgeAngle);
    smooth->SetRelaxationFactor(relaxationFactor);
    smooth->FeatureEdgeSmoothingOff();
    // Vertices on an open border stay where they are, so the outline of an open mesh does not
    // shrink.
    smooth->BoundarySmoothingOff();
    return qelVtkChain::run(mesh,
                            [smooth](vtkPolyData* input) { return qelVtkChain::update(smooth, input); });
}

// Smooths with a low-pass filter, which shrinks the mesh far less than Laplacian smoothing does. A
// lower passBand removes more detail.
bool qelMeshVtkUtil::meshWindowedSincSmoothingFilter(qelMesh* mesh, double iterations, double featureAngle,
                                                     double edgeAngle, double passBand)
{
    auto smooth = vtkSmartPointer<vtkWindowedSincPolyDataFilter>::New();
    smooth->SetNumberOfIterations(qelVtkChain::truncate(iterations));
    smooth->SetFeatureAngle(featureAngle);
    smooth->SetEdgeAngle(edgeAngle);
    smooth->SetPassBand(passBand);
    // Vertices on edges shared by more than two faces are smoothed too; otherwise they would stay
    // fixed.
    smooth->NonManifoldSmoothingOn();
    // Coordinates are scaled to a unit range while the filter works, which keeps it numerically
    // stable for meshes that are large or far from the origin.
    smooth->NormalizeCoordinatesOn();
    smooth->FeatureEdgeSmoothingOff();
    smooth->BoundarySmoothingOff();
    return qelVtkChain::run(mesh,
                            [smooth](vtkPolyData* input) { return qelVtkChain::update(smooth, input); });
}

bool qelMeshVtkUtil::meshLinearSubdivisionFilter(qelMesh* mesh, int subdivisions)
{
    // Splits each triangle in its own plane, so the mesh gets denser without changing shape.
    return subdivide<vtkLinearSubdivisionFilter>(mesh, subdivisions);
}

bool qelMeshVtkUtil::meshLoopSubdivisionFilter(qelMesh* mesh, int subdivisions)
{
    // Loop's scheme also moves the original vertices, so the result is smoother but no longer
    // passes through them.
    return subdivide<vtkLoopSubdivisionFilter>(mesh, subdivisions);
}

bool qelMeshVtkUtil::meshButterflySubdivisionFilter(qelMesh* mesh, int subdivisions)
{
    // The butterfly scheme keeps the original vertices in place and curves the surface through
    // them.
    return subdivide<vtkButterflySubdivisionFilter>(mesh, subdivisions);
}

bool qelMeshVtkUtil::meshvtkCatmullClarkFilter(qelMesh*, int)
{
    return false;
}

bool qelMeshVtkUtil::meshSQ3SubdivisionFilter(qelMesh*, int)
{
    return false;
}

// Replaces the faces with a Delaunay triangulation of the vertices, seen along the z axis of the
// mesh's local matrix. The old faces are not used as constraints.
bool qelMeshVtkUtil::remeshDelaunay2D(qelMesh* mesh, double alpha, double tolerance)
{
    if (!mesh)
        return false;
    const Matrix4x4<float> local = mesh->getLocalMatrix();
    auto frame = vtkSmartPointer<vtkMatrix4x4>::New();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            frame->SetElement(r, c, local[4 * c + r]);
    // The frame has to be inverted below. A matrix that flattens an axis, such as a scale of 0,
    // has determinant 0 and is refused before the mesh is touched.
    const double det = frame->Determinant();
    if (!std::isfinite(det) || det == 0.0)
        return false;

    return qelVtkChain::run(
        mesh,
        [frame, alpha, tolerance](vtkPolyData* input) -> vtkSmartPointer<vtkPolyData> {
            auto toMesh = vtkSmartPointer<vtkTransform>::New();
            toMesh->SetMatrix(frame);
            auto toFrame = vtkSmartPointer<vtkTransform>::New();
            // The matrix takes frame coordinates to mesh coordinates, so its inverse brings the
            // points into the frame, where vtkDelaunay2D can ignore z.
            toFrame->SetInverse(toMesh);
            toFrame->Update();
            auto transform = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
            transform->SetTransform(toFrame);
            vtkSmartPointer<vtkPolyData> framed = qelVtkChain::update(transform, input);
            if (!framed)
                return nullptr;
            auto delaunay = vtkSmartPointer<vtkDelaunay2D>::New();
            // An alpha of 0 triangulates the whole convex hull; a larger one drops triangles whose
            // circumscribed circle is too big, leaving gaps and a concave outline.
            delaunay->SetAlpha(alpha);
            delaunay->SetTolerance(tolerance);
            vtkSmartPointer<vtkPolyData> triangulated = qelVtkChain::update(delaunay, framed);
            if (!triangulated)
                return nullptr;
            // The triangulation keeps the point ids, so the mesh keeps its own
            // positions instead of taking them back through the transform.
            auto result = vtkSmartPointer<vtkPolyData>::New();
            result->SetPoints(input->GetPoints());
            result->GetPointData()->ShallowCopy(input->GetPointData());
            // Tested in frame coordinates, since the area check looks at x and y only; the ids it
            // keeps then index the input's points.
            result->SetPolys(spanningTriangles(triangulated));
            return result;
        },
        true);
}

}  // namespace QVD
