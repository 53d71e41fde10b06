/*
 * Reads a VRML file through VTK and through Coin and reduces both results to plain point lists
 * that tests can compare. The VTK path walks the actors in the importer's renderer, applies each
 * actor's matrix and cuts the polygons into triangles. The Coin path lets a callback action
 * generate the triangles and receives them one by one in collectTriangle.
 */
#include "VrmlPeers.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>
#include <vtkActor.h>
#include <vtkActorCollection.h>
#include <vtkCellArray.h>
#include <vtkMapper.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkVRMLImporter.h>

namespace qeltest {

std::vector<VtkVrmlActor> readVrmlWithVtk(const std::string& path)
{
    std::vector<VtkVrmlActor> actors;
    vtkNew<vtkVRMLImporter> importer;
    vtkNew<vtkRenderWindow> window;
    importer->SetFileName(path.c_str());
    importer->SetRenderWindow(window);
    importer->Read();
    // Fetched after Read, which sets up the renderer; without one the result is an empty list.
    vtkRenderer* renderer = importer->GetRenderer();
    if (!renderer)
        return actors;
    vtkActorCollection* collection = renderer->GetActors();
    collection->InitTraversal();
    while (vtkActor* actor = collection->GetNextActor()) {
        VtkVrmlActor a;
        vtkMapper* mapper = actor->GetMapper();
        // Brings the mapper's input up to date before its points and cells are read.
        mapper->Update();
        vtkPolyData* data = vtkPolyData::SafeDownCast(mapper->GetInput());
        if (data) {
            vtkMatrix4x4* m = actor->GetMatrix();
            for (vtkIdType i = 0; i < data->GetNumberOfPoints(); ++i) {
                // The fourth component stays 1, as GetPoint fills only three, so that the matrix's
                // translation takes effect.
                double p[4] = {0, 0, 0, 1};
                data->GetPoint(i, p);
                double q[4];
                m->MultiplyPoint(p, q);
                a.points.push_back({q[0], q[1], q[2]});
            }
            vtkCellArray* polys = data->GetPolys();
            vtkIdType size = 0;
            const vtkIdType* ids = nullptr;
            for (polys->InitTraversal(); polys->GetNextCell(size, ids);)
                for (vtkIdType k = 1; k + 1 < size; ++k) {
                    ++a.triangles;
                    for (const vtkIdType id : {ids[0], ids[k], ids[k + 1]})
                        a.corners.push_back(a.points[static_cast<std::size_t>(id)]);
                }
        }
        // An actor without polygon data still gets an entry, an empty one, so the list keeps the
        // renderer's order and count.
        actors.push_back(std::move(a));
    }
    return actors;
}

namespace {

void collectTriangle(void* data, SoCallbackAction* action, const SoPrimitiveVertex* v1,
                     const SoPrimitiveVertex* v2, const SoPrimitiveVertex* v3)
{
    auto* corners = static_cast<std::vector<Point>*>(data);
    for (const SoPrimitiveVertex* v : {v1, v2, v3}) {
        SbVec3f p;
        // getPoint is in the shape's own space. The model matrix belongs to the shape being
        // traversed, so it must be applied here, during the callback.
        action->getModelMatrix().multVecMatrix(v->getPoint(), p);
        corners->push_back({p[0], p[1], p[2]});
    }
}

}  // namespace

// Triangles are appended to corners without clearing it; when reading fails it is left as it was.
bool readTrianglesWithCoin(const std::string& path, std::vector<Point>& corners)
{
    SoDB::init();
    SoInput input;
    if (!input.openFile(path.c_str()))
        return false;
    SoSeparator* root = SoDB::readAll(&input);
    if (!root)
        return false;
    // Keeps the graph alive through apply; the matching unref deletes it.
    root->ref();
    SoCallbackAction action;
    action.addTriangleCallback(SoShape::getClassTypeId(), collectTriangle, &corners);
    action.apply(root);
    root->unref();
    return true;
}

}  // namespace qeltest
