/*
 * Walks the mesh list to draw, sort, select, count, bound, merge and delete meshes, treating null
 * entries as absent. The picked flag held by the meshes is the state that ties the operations
 * together: setPickedFlag writes it, and merging, shadows, rubber-band selection, deletion and the
 * gizmo lookup read it. Drawing and undoing the gizmo both go through getGizmoMesh, so they act on
 * the same mesh. The drawing and rubber-band code needs a current GL context whose matrices are
 * already set for the view.
 */
#include "qel/mesh/qelMeshList.h"

#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>

#include "qel/meshdata/qelMeshData.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelBoudingBoxWidget.h"
#include "qel/mesh/qelGizmoWidget.h"

namespace QVD {

qelMesh* qelMeshList::getAppendedAsset()
{
    // Summed in 64 bits so that large meshes cannot wrap the totals before they are compared with
    // the 32-bit index range.
    std::uint64_t allVertices = 0, pickedVertices = 0, pickedFaces = 0;
    for (const qelMesh* mesh : m_list) {
        if (!mesh)
            continue;
        allVertices += mesh->nbVertices();
        if (mesh->isPicked()) {
            pickedVertices += mesh->nbVertices();
            pickedFaces += mesh->nbFaces();
        }
    }
    // Merged indices must stay 32-bit.
    constexpr std::uint64_t kIndexRange = std::uint64_t(1) << 32;
    // The vertex minimum looks at the whole list, not just the picked meshes, so one picked mesh
    // beside an unpicked one is enough for a merge. Exactly 2^32 picked vertices still pass,
    // because the highest index is then 2^32 - 1.
    if (m_list.size() < 2 || allVertices < 2 || pickedVertices == 0 || pickedVertices > kIndexRange)
        return nullptr;

    auto* merged = new qelMesh(static_cast<unsigned int>(getHieghestId()) + 1u, "");
    VertexData& out = *merged->getVertexData();
    std::vector<qelFaceIndices3<unsigned int>>& triangles = merged->getFaceData()->triangles;
    out.vertices.reserve(pickedVertices);
    out.normals.reserve(pickedVertices);
    out.colors.reserve(pickedVertices);
    out.texCoords.reserve(pickedVertices);
    triangles.reserve(pickedFaces);
    for (const qelMesh* mesh : m_list) {
        if (!mesh || !mesh->isPicked())
            continue;
        const VertexData& in = *mesh->getVertexData();
        const std::size_t n = in.vertices.size();
        // Number of vertices merged so far, which shifts this mesh's indices. If the first picked
        // mesh has 4 vertices, triangle (0, 1, 2) of the second becomes (4, 5, 6).
        const auto offset = static_cast<unsigned int>(out.vertices.size());
        // The check uses the mesh's own vertex count before shifting; afterwards a bad index could
        // point into the next mesh's vertices and look valid.
        for (const qelFaceIndices3<unsigned int>& t : mesh->getFaceData()->triangles)
            if (t.getMax() < n)
                triangles.emplace_back(t[0] + offset, t[1] + offset, t[2] + offset);
        const float* material = mesh->getMaterial()->getColor();
        const Color4<float> materialColour(material[0], material[1], material[2], material[3]);
        // One entry goes into every output array per vertex, padded where the input is short, so
        // that all four stay parallel and the shifted indices fit each of them.
        for (std::size_t j = 0; j < n; ++j) {
            out.vertices.push_back(in.vertices[j]);
            out.normals.push_back(j < in.normals.size() ? in.normals[j] : Vector3<float>(0.0f, 0.0f, 0.0f));
            out.colors.push_back(j < in.colors.size() ? in.colors[j] : materialColour);
            out.texCoords.push_back(j < in.texCoords.size() ? in.texCoords[j] : Vector2<float>(0.0f, 0.0f));
        }
    }
    return merged;
}

void qelMeshList::render()
{
    glPushMatrix();
    for (qelMesh* mesh : m_list)
        if (mesh)
            mesh->render();
    glPopMatrix();
}

void qelMeshList::renderShadow()
{
    for (qelMesh* mesh : m_list)
        if (mesh && mesh->isPicked())
            mesh->renderShadow();
}

template <class Key>
void qelMeshList::sortBy(Key key, bool ascending)
{
    // Nulls move behind the sorted range first, because the key functions dereference the mesh
    // they are given.
    const auto nulls = std::stable_partition(m_list.begin(), m_list.end(), [](qelMesh* m) { return m; });
    // Both directions use a strict comparison. Negating the ascending result instead would make
    // equal keys compare true both ways, which std::sort does not allow.
    std::sort(m_list.begin(), nulls, [&key, ascending](qelMesh* a, qelMesh* b) {
        return ascending ? key(a) < key(b) : key(a) > key(b);
    });
}

void qelMeshList::sortByBoundingBoxRadius(bool ascending)
{
    sortBy([](const qelMesh* m) { return m->getBBox()->getRadius(); }, ascending);
}

void qelMeshList::sortByDistanceZ(bool ascending)
{
    sortBy([](const qelMesh* m) { return m->getBBox()->getMaxPoint().z; }, ascending);
}

void qelMeshList::sortByAlpha(bool ascending)
{
    sortBy(
        [](const qelMesh* m) {
            // Only the first vertex colour is looked at, so a mesh whose alpha varies between
            // vertices is placed by that one value.
            const std::vector<Color4<float>>& colors = m->getVertexData()->colors;
            return colors.empty() ? m->getMaterial()->getAlpha() : colors.front().a;
        },
        ascending);
}

void qelMeshList::doRubberBandSelection(const float* data)
{
    if (!data)
        return;
    Matrix4x4<float> modelview, projection;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.ptr());
    glGetFloatv(GL_PROJECTION_MATRIX, projection.ptr());
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Declared outside the loop on purpose: a mesh drawn neither as triangles nor as points keeps
    // the value left by the picked mesh before it. The result therefore depends on list order.
    bool faces = false;
    for (qelMesh* mesh : m_list) {
        if (!mesh || !mesh->isPicked())
            continue;
        const int mode = mesh->getGLProperty().getRenderMode();
        if (mode == qelGLProperty::RenderTriangles)
            faces = true;
        else if (mode == qelGLProperty::RenderPoints)
            faces = false;
        // The mesh's own matrix is multiplied in here because the modelview matrix read above
        // holds only the view's part.
        qelMeshData::doRubberBandSelection(
            mesh->getVertexData(), mesh->getFaceData(), data, mesh->getTwoSidedSelection(), faces,
            modelview * mesh->getAbsMatrix(), projection, qelRect<int>(viewport));
    }
}

std::vector<unsigned int> qelMeshList::getPickedIDs() const
{
    std::vector<unsigned int> ids;
    for (const qelMesh* mesh : m_list)
        if (mesh && mesh->isPicked())
            ids.push_back(mesh->getId());
    return ids;
}

void qelMeshList::deletePicked()
{
    // The picked meshes are gathered first because removing entries from m_list while iterating
    // over it would invalidate the loop's iterators.
    std::vector<qelMesh*> picked;
    for (qelMesh* mesh : m_list)
        if (mesh && mesh->isPicked())
            picked.push_back(mesh);
    for (qelMesh* mesh : picked)
        removeAndDelete(mesh);
}

void qelMeshList::setPickedFlag(bool on)
{
    for (qelMesh* mesh : m_list)
        if (mesh)
            mesh->setPicked(on);
}

bool qelMeshList::isSelectableEnabled() const
{
    return std::any_of(m_list.begin(), m_list.end(),
                       [](const qelMesh* m) { return m && m->isSelectableEnabled(); });
}

qelMesh* qelMeshList::getGizmoMesh() const
{
    const auto it = std::find_if(m_list.begin(), m_list.end(), [](const qelMesh* m) {
        // A mesh without a gizmo widget is passed over, so callers can use the returned mesh's
        // widget without a null check of their own.
        return m && m->isPicked() && m->getGizmoWidget() && m->getGizmoWidget()->isEnabled();
    });
    return it == m_list.end() ? nullptr : *it;
}

void qelMeshList::renderGizmoWidget()
{
    qelMesh* mesh = getGizmoMesh();
    if (!mesh)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    mesh->getGizmoWidget()->render();
    mesh->getGizmoWidget()->renderDisplay();
    glPopMatrix();
}

void qelMeshList::redoGizmoWidget()
{
    if (qelMesh* mesh = getGizmoMesh())
        mesh->getGizmoWidget()->redo(mesh);
}

bool qelMeshList::isGizmoEnabled() const
{
    return std::any_of(m_list.begin(), m_list.end(),
                       [](const qelMesh* m) { return m && m->getGizmoWidget()->isEnabled(); });
}

unsigned int qelMeshList::nbVerticesTotal() const
{
    unsigned int total = 0;
    for (const qelMesh* mesh : m_list)
        if (mesh)
            total += static_cast<unsigned int>(mesh->nbVertices());
    return total;
}

unsigned int qelMeshList::nbFacesTotal() const
{
    unsigned int total = 0;
    for (const qelMesh* mesh : m_list)
        if (mesh)
            total += static_cast<unsigned int>(mesh->nbFaces());
    return total;
}

unsigned int qelMeshList::nbEdgesTotal() const
{
    unsigned int total = 0;
    for (const qelMesh* mesh : m_list)
        if (mesh)
            total += mesh->nbE();
    return total;
}

int qelMeshList::getHieghestId() const
{
    // Ids are compared as signed values, so one above INT_MAX counts as negative. With ids 3 and 7
    // the result is 7; with no meshes INT_MIN remains and becomes 0, which gives a merged mesh the
    // id 1.
    int highest = INT_MIN;
    for (const qelMesh* mesh : m_list)
        if (mesh)
            highest = std::max(highest, static_cast<int>(mesh->getId()));
    return highest < 0 ? 0 : highest;
}

AABB<float> qelMeshList::getBBox() const
{
    AABB<float> box;
    for (const qelMesh* mesh : m_list) {
        if (!mesh)
            continue;
        const AABB<float>& own = *mesh->getBBox();
        if (own.isNull())
            continue;
        // The first usable box is copied whole, so the corners of the null box never enter the
        // minimum and maximum below.
        if (box.isNull()) {
            box = own;
            continue;
        }
        box.set(box.getMinPoint().getMin(own.getMinPoint()), box.getMaxPoint().getMax(own.getMaxPoint()));
    }
    return box;
}

void qelMeshList::onPicking()
{
    if (getTotalPickedObjects() != 0 && getPickedObjectId() >= 0)
        std::cout << "qelMeshPicker: " << getTotalPickedObjects()
                  << " Objects are picked and the picked object's id is " << getPickedObjectId() << std::endl;
}

void qelMeshList::renderForPicker()
{
    glPushMatrix();
    for (qelMesh* mesh : m_list) {
        if (!mesh || !mesh->isSelectableEnabled())
            continue;
        // glLoadName replaces the name on top of the stack, so it has to come before the mesh's
        // primitives for their hits to carry this id. A selectable but disabled mesh still loads
        // its name but draws nothing under it.
        if (isPickerEnabled())
            glLoadName(mesh->getId());
        if (!mesh->isEnabled())
            continue;
        glPushMatrix();
        // The primitives call does not apply the mesh's matrix itself, so it is multiplied in here
        // and popped before the next mesh.
        glMultMatrixf(mesh->getAbsMatrix().ptr());
        mesh->renderPrimitivesWithShaderAndTexture();
        glPopMatrix();
    }
    glPopMatrix();
}

}  // namespace QVD
