#pragma once
// The VTK filters of qelMeshVtkUtil applied to every picked mesh of a mesh
// list, in list order: each changed mesh gets its derived data (properties,
// box, normals) recomputed and its GL buffers flagged for upload. A mesh is
// disabled while it is changed and gets its enabled flag back afterwards.
// Each returns true when the filter succeeded on some picked mesh; a null
// list gives false.
namespace QVD {

class qelMesh;
class qelMeshList;

class qelVtkImplimentation
{
public:
    enum MeshSubdivisionAlgo : int
    {
        Linear = 0,
        Loop = 1,
        Butterfly = 2
    };

    static bool meshDecimatePro(qelMeshList* list, double percent, double featureAngle);
    static bool meshDecimateQuadricClustering(qelMeshList* list, double x, double y, double z,
                                              double featurePointsAngle);
    static bool meshDecimateQuadric(qelMeshList* list, double percent);
    static bool meshFillHolesFilter(qelMeshList* list, double holeSize);
    static bool meshBasicLaplacianSmoothingFilter(qelMeshList* list, double iterations, double featureAngle,
                                                  double edgeAngle, double relaxationFactor);
    static bool meshWindowedSincSmoothingFilter(qelMeshList* list, double iterations, double featureAngle,
                                                double edgeAngle, double passBand);
    // Another algorithm value subdivides nothing.
    static bool meshSubdivisionFilter(qelMeshList* list, MeshSubdivisionAlgo algo, int subdivisions);
    // Triangulates each picked mesh's points anew (its triangles and normals
    // are dropped only when the triangulation succeeds); creates the mesh's
    // GL buffers at once, so the caller's GL context must be current.
    static bool remeshDelaunay2D(qelMeshList* list, double alpha, double tolerance);
    static bool meshFixWindingOrder(qelMeshList* list);

    // The picked meshes merged into one closed surface (see
    // qelMeshVtkUtil::applyVolumetricMeshMerger), ready to show: labelled
    // "merged_" and the label of the list's first mesh, picked, with its
    // properties, box and normals. Owned by the caller; null on failure.
    static qelMesh* getByVolumetricMeshMerger(qelMeshList* list, double voxelSize, double maximumDistance);
};

}  // namespace QVD
