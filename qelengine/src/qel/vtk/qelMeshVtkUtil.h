#pragma once
// Meshes to VTK and back, the VTK filter chains run on one mesh, and legacy
// .vtk poly-data files. Point i of the VTK data is vertex i of the mesh; the
// attributes travel as the point-data arrays "Colors" (4 floats), "Normals"
// (3) and "TCoords" (2) and the cell-data array "Normals". Every function
// runs on the GUI thread; a filter that fails leaves the mesh as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace QVD {

class qelMesh;
class qelMeshList;

class qelMeshVtkUtil
{
public:
    // False (out untouched) for a null mesh, a mesh without vertices or one
    // whose triangles name a vertex it does not have. A per-vertex array that
    // does not hold one entry per vertex, or face normals that do not hold
    // one per triangle, are left out.
    static bool toVTK(qelMesh* mesh, vtkSmartPointer<vtkPolyData>& out);
    // Rebuilds the mesh's vertex and face arrays from the data; the rest of
    // the mesh stays. Attributes are read from float or double arrays;
    // colours come from the first such array among "Colors", "Scalars" and
    // "RGB" (used when it has 4 components). Polygons are
    // fan-triangulated and each triangle made takes its cell's normal;
    // vertex, line and strip cells are not read. False, with the mesh
    // untouched, for null arguments, data without points, or polygons naming
    // a point the data does not have.
    static bool toQEL(vtkPolyData* data, qelMesh* mesh);
    // Merges points within the tolerance (a fraction of the bounding-box diagonal).
    static bool cleanMesh(qelMesh* mesh, double tolerance);

    // Filters; angles in degrees, reductions in percent. True when the mesh
    // now holds the filter's result.
    static bool meshDecimatePro(qelMesh* mesh, double percent, double featureAngle);
    // The divisions are truncated toward zero; automatic adjustment is off.
    static bool meshDecimateQuadricClustering(qelMesh* mesh, double x, double y, double z,
                                              double featurePointsAngle);
    static bool meshDecimateQuadric(qelMesh* mesh, double percent);
    // The mesh's own vertex normals are kept (none stay none).
    static bool meshFillHolesFilter(qelMesh* mesh, double holeSize);
    // Makes neighbouring triangles agree with the orientation of the first
    // triangle of their part; positions and vertex normals stay.
    static bool meshFixWindingOrder(qelMesh* mesh);
    static bool meshBasicLaplacianSmoothingFilter(qelMesh* mesh, double iterations, double featureAngle,
                                                  double edgeAngle, double relaxationFactor);
    static bool meshWindowedSincSmoothingFilter(qelMesh* mesh, double iterations, double featureAngle,
                                                double edgeAngle, double passBand);
    static bool meshLinearSubdivisionFilter(qelMesh* mesh, int subdivisions);
    static bool meshLoopSubdivisionFilter(qelMesh* mesh, int subdivisions);
    static bool meshButterflySubdivisionFilter(qelMesh* mesh, int subdivisions);
    // VTK offers neither scheme for triangle meshes: false, nothing changes.
    static bool meshvtkCatmullClarkFilter(qelMesh* mesh, int subdivisions);
    static bool meshSQ3SubdivisionFilter(qelMesh* mesh, int subdivisions);
    // Triangulates the points anew in the x-y plane of the frame of the
    // mesh's local matrix (the matrix as the engine applies it to column
    // vectors); the positions stay exactly as they were.
    static bool remeshDelaunay2D(qelMesh* mesh, double alpha, double tolerance);

    // A legacy VTK poly-data file (extension "vtk", any case) as a new mesh
    // with id 0 and an empty label, owned by the caller; null when the path
    // has another extension (nothing is read), the file cannot be read or
    // holds no poly data.
    static qelMesh* getVTK(const std::string& path);
    // Writes the mesh as an ASCII legacy file of version 4.2, which older and
    // other readers understand, with its numbers as doubles: VTK writes
    // floats with six digits and doubles with enough for every float to read
    // back unchanged. The writer's own result (a failed write leaves no file).
    static bool exportMeshAsVTK(const std::string& path, qelMesh* mesh);
    // The largest connected iso-surface at the value of the DICOM slices in
    // the directory, as a new mesh with id 0 and an empty label owned by the
    // caller; null when the directory holds no volume (no slices, or a
    // single one) or the surface has no triangle.
    static qelMesh* getDICOM(const std::string& directory, double isoValue);

    // Volumetric merging: the picked meshes of the list appended, sampled as
    // a signed distance volume and contoured at 0; the largest connected
    // piece becomes a new mesh (owned by the caller) with the id above the
    // list's highest. Null for a null list, fewer than two meshes or two
    // vertices, nothing picked, a voxel size or distance that is not a
    // positive finite number, a grid of more than kMaxMergeGridPoints, no
    // surface, or a stop request (qelStopRequest) of the calling thread.
    static qelMesh* applyVolumetricMeshMerger(qelMeshList* list, double voxelSize, double maximumDistance);
    static bool volumetricMeshMergerPipeline(vtkSmartPointer<vtkPolyData> input,
                                             vtkSmartPointer<vtkPolyData>& output, double voxelSize,
                                             double maximumDistance);
    static constexpr std::int64_t kMaxMergeGridPoints = std::int64_t(1) << 27;
    // The grid the merger samples for data of these bounds: along each axis
    // int(extent / voxel + 0.5) samples spanning the extent (at least two, a
    // voxel apart around the centre when the extent is shorter), then one
    // more sample of the same spacing on either side, so that a surface on
    // the bounds has samples beyond it. False for a voxel size that is not a
    // positive finite number or a grid of more than kMaxMergeGridPoints.
    struct MergerGrid
    {
        int coreDimensions[3];
        int dimensions[3];
        double bounds[6];
        // The modeller's maximum distance for a search radius of `distance`:
        // the modeller multiplies it by the largest side of these bounds.
        double distanceFraction(double distance) const;
    };
    static bool volumetricMergerGrid(const double dataBounds[6], double voxelSize, MergerGrid& grid);

    // Aligns the source to the target with VTK's iterative closest point
    // transform (landmark mode 0 rigid, 1 similarity, 2 affine) and moves
    // the source's vertices; matrix (16 doubles) receives the fitted
    // transform, columns first. With forward false the inverse fit is
    // applied. A mesh without triangles is aligned as a point cloud.
    static bool registerMeshes(qelMesh* source, qelMesh* target, double* matrix, int maximumLandmarks,
                               int maximumIterations, double maximumMeanDistance, bool forward,
                               int landmarkMode);
    // Fine registration of every picked mesh of the list onto the first
    // picked one (and those registered before it in the pass): curvature
    // feature points are paired with the reference surface along their
    // normals and a rigid transform fitted until the mean pair distance
    // settles. A stop request (qelStopRequest) of the calling thread ends it
    // with false and nothing written back. True when every picked mesh with
    // triangles was written back;
    // `moved` (when given) receives the ids of the meshes written back.
    static bool registerMeshes(qelMeshList* list, int globalPasses, int fineIterations, double overlapRadius,
                               double curvatureThreshold, double convergenceLimit,
                               double minimumNormalAgreement, std::vector<unsigned int>* moved = nullptr);
    // How well a mesh lies on others: the median distance from its vertices
    // (at most `samples`, picked evenly) to the nearest triangle of the
    // references. The median keeps the parts of a scan that the references
    // do not cover from deciding it. -1 when the mesh has no vertex or the
    // references no triangle; a stop request also gives -1.
    static double medianSurfaceDistance(qelMesh* mesh, const std::vector<qelMesh*>& references,
                                        std::size_t samples = 4000);
};

}  // namespace QVD
