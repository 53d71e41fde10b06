#pragma once
// The meshes of one document: owns them, draws them and their shadows, sums
// and bounds them, merges the picked ones into one, and picks them with the
// mouse through the selection buffer (one name per selectable mesh: its id).
#include <vector>

#include "qel/math/AABB.h"
#include "qel/mesh/qelMesh.h"
#include "qel/render/qelPickerHandler.h"
#include "qel/util/qelList.h"

namespace QVD {

class qelMeshList : public qelList<qelMesh>, public qelPickerHandler
{
public:
    qelMeshList() = default;
    qelMeshList(const qelMeshList&) = delete;
    qelMeshList& operator=(const qelMeshList&) = delete;
    // Deletes every mesh (through the list base).
    ~qelMeshList() override = default;

    // A new, unfinished mesh (no properties, box or GL buffers) merging the
    // picked meshes in list order, with id getHieghestId() + 1; the caller owns
    // it. Missing normals, colours and texture coordinates become (0, 0, 0),
    // the mesh's material colour and (0, 0). Null for a list of fewer than two
    // meshes, fewer than two vertices in all, no picked mesh, or more vertices
    // than 32-bit indices reach. Triangles with an index past their own mesh's
    // vertices are left out.
    virtual qelMesh* getAppendedAsset();
    virtual void render();
    // The gizmo and its info of the first picked mesh whose gizmo is on.
    virtual void renderGizmoWidget();
    // Undoes that gizmo's changes on its mesh.
    virtual void redoGizmoWidget();
    // The shadows of the picked meshes.
    virtual void renderShadow();

    // Unstable sorts by a key per mesh; null entries go last.
    // Half the diagonal of the mesh's box.
    void sortByBoundingBoxRadius(bool ascending);
    // The box's maximum z.
    void sortByDistanceZ(bool ascending);
    // The first vertex colour's alpha, or the material's.
    void sortByAlpha(bool ascending);

    // Adds to the selection of each picked mesh what its current drawing puts
    // inside the window rectangle (x1, y1, x2, y2), GL window coordinates (y
    // up), corners in any order: faces of a mesh drawn as triangles, vertices
    // of one drawn as points, and for any other drawing what the previous
    // picked mesh took (vertices for the first). Hidden elements are taken
    // only from meshes with two-sided selection. Reads the GL matrices and
    // viewport, which must be those the meshes were last drawn with.
    void doRubberBandSelection(const float* data);
    std::vector<unsigned int> getPickedIDs() const;
    // Removes and deletes the picked meshes themselves (meshes may share an id).
    void deletePicked();
    void setPickedFlag(bool on);
    bool isSelectableEnabled() const;
    bool isGizmoEnabled() const;
    // Sums over the meshes, wrapping at 2^32.
    unsigned int nbVerticesTotal() const;
    unsigned int nbFacesTotal() const;
    unsigned int nbEdgesTotal() const;
    // The largest id as a signed value, 0 when empty or negative.
    int getHieghestId() const;
    // The union of the meshes' boxes that are not null; the null box when none is.
    AABB<float> getBBox() const;
    // The first picked mesh whose gizmo is on: the one the view's gizmo acts on.
    qelMesh* getGizmoMesh() const;
    qelMesh* getLast() const { return m_list.empty() ? nullptr : m_list.back(); }

protected:
    // Reports a pick on the standard output.
    void onPicking() override;
    // The enabled selectable meshes, each under its id.
    void renderForPicker() override;

private:
    template <class Key>
    void sortBy(Key key, bool ascending);
};

}  // namespace QVD
