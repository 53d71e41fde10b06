#pragma once
// One mesh operation applied to every picked mesh of a view's mesh list, in
// list order (null entries and meshes not picked are passed over): the
// material setters, vertex and face clean-up, smoothing, normals, winding
// repair, welding and hole detection. A mesh is disabled while it is
// changed and gets its enabled flag back afterwards; a changed mesh gets its
// box and normals recomputed as each operation needs and its GL buffers
// flagged for upload at its next draw. Every operation returns 0 or false
// (and the setters return) for a null list.
#include "qel/math/Color4.h"
#include "qel/math/Vector3.h"

namespace QVD {

class qelGLRenderer;
class qelMeshList;

class qelMeshFunctions
{
public:
    // The red, green and blue of the colour into the material's front
    // (front true) or back colour of that kind; its alpha stays.
    static void setMeshMaterialAmbient(qelMeshList* list, const Color4<float>& colour, bool front);
    static void setMeshMaterialDiffuse(qelMeshList* list, const Color4<float>& colour, bool front);
    static void setMeshMaterialEmission(qelMeshList* list, const Color4<float>& colour, bool front);
    static void setMeshMaterialSpecular(qelMeshList* list, const Color4<float>& colour, bool front);
    static void setMeshMaterialShininess(qelMeshList* list, float shininess, bool front);
    // The alpha of every vertex colour when the material colours per vertex,
    // else of both diffuse colours; alpha blending on exactly below 1.
    static void setMeshMaterialAlpha(qelMeshList* list, float alpha);

    // Counts removed, summed over the meshes.
    static int deleteDuplicatedVertex(qelMeshList* list);
    static int deleteUnusedVertex(qelMeshList* list);
    static int deleteDuplicatedAndUnusedVertices(qelMeshList* list);
    static int deleteDuplicatedFace(qelMeshList* list);
    // Removes the triangles whose normal deviates by at least the angle
    // (degrees) from the view line; 0 at once for a zero view direction.
    static int deleteFacesBasedOnNormalAngleDeviation(qelMeshList* list, float angle,
                                                      const Vector3<float>& view);
    static int deleteFacesBasedOnEdgeAngleAndAdjacents(qelMeshList* list, float angle, int minimumAdjacency);

    // True when at least one mesh was smoothed; false at once for 0 iterations.
    static bool basicLaplacianSmoothing(qelMeshList* list, int iterations, bool keepBorder);
    static bool taubinSmoothing(qelMeshList* list, int iterations, float lambda, float mu, bool keepBorder);
    static bool fujiwaraSmoothing(qelMeshList* list, int iterations, float factor, bool keepBorder);
    static bool alexanderBelyaevSmoothing(qelMeshList* list, int iterations, int normalIterations,
                                          int vertexIterations, float angle, bool keepBorder);

    // True when at least one mesh got new vertex normals.
    static bool computeVerticesNormalsUsingFitPlane(qelMeshList* list);
    static bool computeVerticesNormalsUsingAngle(qelMeshList* list, float angle);
    static bool computeVerticesNormalsUsingAngleF(qelMeshList* list, int iterations, float angle);

    // True when at least one mesh was picked.
    static bool fixFaceWindingUsingSignedArea(qelMeshList* list);
    // Per pass, reverses every triangle whose face normal points against the
    // normal of one of its vertices (normals of the pass's start; a zero
    // normal is compared with nothing), then recomputes the normals. A mesh
    // whose normal arrays do not match its triangles and vertices is left
    // unchanged. True when at least one mesh was repaired.
    static bool fixFaceWindingUsingVertexAndFaceNormals(qelMeshList* list, int passes);
    // True when at least one mesh changed.
    static bool fixWindingOrder(qelMeshList* list);
    static bool weldNearbyVertices(qelMeshList* list, float distance);

    // Finds the loops of border edges of each picked mesh (coincident
    // vertices merged first; "Removed duplicates: " and their count go to
    // the standard output, and a mesh that lost vertices has all its
    // buffers flagged) and appends to its vertex data's boundary loops, as
    // positions, each loop whose box diagonal is below both the mesh box's
    // diagonal (as last computed) and maximumHoleSize. Each loop starts at
    // its smallest vertex index and runs against the windings of the
    // triangles along it; loops come in the order of their first border
    // edge. The neighbour caches are left alone. Returns the number of loops
    // stored.
    static int detectHoles(qelMeshList* list, float maximumHoleSize);

    // The same on the picked meshes of a view's document; 0, false or
    // nothing for a null view.
    static void setMeshMaterialAmbient(const qelGLRenderer* renderer, const Color4<float>& colour,
                                       bool front);
    static void setMeshMaterialDiffuse(const qelGLRenderer* renderer, const Color4<float>& colour,
                                       bool front);
    static void setMeshMaterialEmission(const qelGLRenderer* renderer, const Color4<float>& colour,
                                        bool front);
    static void setMeshMaterialSpecular(const qelGLRenderer* renderer, const Color4<float>& colour,
                                        bool front);
    static void setMeshMaterialShininess(const qelGLRenderer* renderer, float shininess, bool front);
    static void setMeshMaterialAlpha(const qelGLRenderer* renderer, float alpha);
    static int deleteDuplicatedVertex(const qelGLRenderer* renderer);
    static int deleteUnusedVertex(const qelGLRenderer* renderer);
    static int deleteDuplicatedAndUnusedVertices(const qelGLRenderer* renderer);
    static int deleteDuplicatedFace(const qelGLRenderer* renderer);
    static int deleteFacesBasedOnNormalAngleDeviation(const qelGLRenderer* renderer, float angle,
                                                      const Vector3<float>& view);
    static int deleteFacesBasedOnEdgeAngleAndAdjacents(const qelGLRenderer* renderer, float angle,
                                                       int minimumAdjacency);
    static bool basicLaplacianSmoothing(const qelGLRenderer* renderer, int iterations, bool keepBorder);
    static bool taubinSmoothing(const qelGLRenderer* renderer, int iterations, float lambda, float mu,
                                bool keepBorder);
    static bool fujiwaraSmoothing(const qelGLRenderer* renderer, int iterations, float factor,
                                  bool keepBorder);
    static bool alexanderBelyaevSmoothing(const qelGLRenderer* renderer, int iterations, int normalIterations,
                                          int vertexIterations, float angle, bool keepBorder);
    static bool computeVerticesNormalsUsingFitPlane(const qelGLRenderer* renderer);
    static bool computeVerticesNormalsUsingAngle(const qelGLRenderer* renderer, float angle);
    static bool computeVerticesNormalsUsingAngleF(const qelGLRenderer* renderer, int iterations, float angle);
    static bool fixFaceWindingUsingSignedArea(const qelGLRenderer* renderer);
    static bool fixFaceWindingUsingVertexAndFaceNormals(const qelGLRenderer* renderer, int passes);
    static bool fixWindingOrder(const qelGLRenderer* renderer);
    static bool weldNearbyVertices(const qelGLRenderer* renderer, float distance);
    static int detectHoles(const qelGLRenderer* renderer, float maximumHoleSize);
};

}  // namespace QVD
