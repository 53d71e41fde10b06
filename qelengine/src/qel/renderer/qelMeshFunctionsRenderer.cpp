// qelMeshFunctions on a view: the list forms on the view's document.
#include "qel/mesh/qelMeshFunctions.h"

#include "qel/document/qelMainDoc.h"
#include "qel/renderer/qelGLRenderer.h"

namespace QVD {

namespace {

// Every function below sends its renderer through here. The qelMeshList* return type also steers
// overload resolution: the same-named call in each body picks the list form instead of calling
// itself again.
qelMeshList* listOf(const qelGLRenderer* renderer)
{
    // A null renderer becomes a null list and still reaches the list form, so what happens then is
    // settled there. Any other renderer must already have its document, which is dereferenced
    // here. get() takes no ownership, so the list has to stay alive in the document until the call
    // returns.
    return renderer ? renderer->getMainDoc()->getMeshes().get() : nullptr;
}

}  // namespace

// The list is looked up anew on each call, so the colour goes to the meshes the document holds at
// that moment, not to ones added later.
void qelMeshFunctions::setMeshMaterialAmbient(const qelGLRenderer* renderer, const Color4<float>& colour,
                                              bool front)
{
    setMeshMaterialAmbient(listOf(renderer), colour, front);
}

void qelMeshFunctions::setMeshMaterialDiffuse(const qelGLRenderer* renderer, const Color4<float>& colour,
                                              bool front)
{
    setMeshMaterialDiffuse(listOf(renderer), colour, front);
}

void qelMeshFunctions::setMeshMaterialEmission(const qelGLRenderer* renderer, const Color4<float>& colour,
                                               bool front)
{
    setMeshMaterialEmission(listOf(renderer), colour, front);
}

void qelMeshFunctions::setMeshMaterialSpecular(const qelGLRenderer* renderer, const Color4<float>& colour,
                                               bool front)
{
    setMeshMaterialSpecular(listOf(renderer), colour, front);
}

void qelMeshFunctions::setMeshMaterialShininess(const qelGLRenderer* renderer, float shininess, bool front)
{
    setMeshMaterialShininess(listOf(renderer), shininess, front);
}

// Alpha has no front flag, unlike the five material setters above.
void qelMeshFunctions::setMeshMaterialAlpha(const qelGLRenderer* renderer, float alpha)
{
    setMeshMaterialAlpha(listOf(renderer), alpha);
}

// The int of the list form comes back unchanged, also for a null renderer.
int qelMeshFunctions::deleteDuplicatedVertex(const qelGLRenderer* renderer)
{
    return deleteDuplicatedVertex(listOf(renderer));
}

int qelMeshFunctions::deleteUnusedVertex(const qelGLRenderer* renderer)
{
    return deleteUnusedVertex(listOf(renderer));
}

// One call to the combined list form, not the two functions above in turn, so the order of the two
// removals is decided there.
int qelMeshFunctions::deleteDuplicatedAndUnusedVertices(const qelGLRenderer* renderer)
{
    return deleteDuplicatedAndUnusedVertices(listOf(renderer));
}

int qelMeshFunctions::deleteDuplicatedFace(const qelGLRenderer* renderer)
{
    return deleteDuplicatedFace(listOf(renderer));
}

// Angle and view vector are passed on as given. Nothing is converted or normalised here, so
// callers must use the units of the list form.
int qelMeshFunctions::deleteFacesBasedOnNormalAngleDeviation(const qelGLRenderer* renderer, float angle,
                                                             const Vector3<float>& view)
{
    return deleteFacesBasedOnNormalAngleDeviation(listOf(renderer), angle, view);
}

int qelMeshFunctions::deleteFacesBasedOnEdgeAngleAndAdjacents(const qelGLRenderer* renderer, float angle,
                                                              int minimumAdjacency)
{
    return deleteFacesBasedOnEdgeAngleAndAdjacents(listOf(renderer), angle, minimumAdjacency);
}

bool qelMeshFunctions::basicLaplacianSmoothing(const qelGLRenderer* renderer, int iterations, bool keepBorder)
{
    return basicLaplacianSmoothing(listOf(renderer), iterations, keepBorder);
}

// lambda and mu are neighbouring floats, so a swap would compile without a word; keep their order
// the same here and in the list form.
bool qelMeshFunctions::taubinSmoothing(const qelGLRenderer* renderer, int iterations, float lambda, float mu,
                                       bool keepBorder)
{
    return taubinSmoothing(listOf(renderer), iterations, lambda, mu, keepBorder);
}

bool qelMeshFunctions::fujiwaraSmoothing(const qelGLRenderer* renderer, int iterations, float factor,
                                         bool keepBorder)
{
    return fujiwaraSmoothing(listOf(renderer), iterations, factor, keepBorder);
}

// Three int counts follow each other: total, normal and vertex iterations. The compiler cannot
// tell them apart, so their order must match the list form.
bool qelMeshFunctions::alexanderBelyaevSmoothing(const qelGLRenderer* renderer, int iterations,
                                                 int normalIterations, int vertexIterations, float angle,
                                                 bool keepBorder)
{
    return alexanderBelyaevSmoothing(listOf(renderer), iterations, normalIterations, vertexIterations, angle,
                                     keepBorder);
}

bool qelMeshFunctions::computeVerticesNormalsUsingFitPlane(const qelGLRenderer* renderer)
{
    return computeVerticesNormalsUsingFitPlane(listOf(renderer));
}

bool qelMeshFunctions::computeVerticesNormalsUsingAngle(const qelGLRenderer* renderer, float angle)
{
    return computeVerticesNormalsUsingAngle(listOf(renderer), angle);
}

// The count comes before the angle. Swapped arguments would still convert between int and float,
// at best with a warning.
bool qelMeshFunctions::computeVerticesNormalsUsingAngleF(const qelGLRenderer* renderer, int iterations,
                                                         float angle)
{
    return computeVerticesNormalsUsingAngleF(listOf(renderer), iterations, angle);
}

bool qelMeshFunctions::fixFaceWindingUsingSignedArea(const qelGLRenderer* renderer)
{
    return fixFaceWindingUsingSignedArea(listOf(renderer));
}

bool qelMeshFunctions::fixFaceWindingUsingVertexAndFaceNormals(const qelGLRenderer* renderer, int passes)
{
    return fixFaceWindingUsingVertexAndFaceNormals(listOf(renderer), passes);
}

bool qelMeshFunctions::fixWindingOrder(const qelGLRenderer* renderer)
{
    return fixWindingOrder(listOf(renderer));
}

bool qelMeshFunctions::weldNearbyVertices(const qelGLRenderer* renderer, float distance)
{
    return weldNearbyVertices(listOf(renderer), distance);
}

// The size limit is passed on without a range check, and the result is returned as it is.
int qelMeshFunctions::detectHoles(const qelGLRenderer* renderer, float maximumHoleSize)
{
    return detectHoles(listOf(renderer), maximumHoleSize);
}

}  // namespace QVD
