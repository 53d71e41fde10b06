#pragma once
#include "qel/mesh/qelMeshList.h"

#include <cstddef>
#include <vector>

namespace QVD {

class qelMesh;

// Copies of meshes for an operation on a worker thread: geometry, material, matrices, id,
// label and flags, without GL objects, so that the worker may change and delete them freely.
// Made and written back on the GUI thread, where the originals live.
class qelMeshWorkCopy
{
public:
    // Copies the meshes in their order; null entries are left out.
    explicit qelMeshWorkCopy(const std::vector<qelMesh*>& originals);
    qelMeshWorkCopy(const qelMeshWorkCopy&) = delete;
    qelMeshWorkCopy& operator=(const qelMeshWorkCopy&) = delete;

    // The copies, owned by this object, in the order of the originals.
    qelMeshList& copies() { return list; }
    std::size_t size() const { return originals.size(); }
    qelMesh* copy(std::size_t index) const { return list.get(index); }
    qelMesh* original(std::size_t index) const { return originals[index]; }

    // Gives original `index` the geometry of its copy, with the copy's properties and box, its
    // attribute switches and its buffers marked for upload; the original's enabled flag, GL
    // objects and widgets stay. False, with nothing changed, when the original is no longer
    // one of `owner`'s meshes.
    bool writeBack(std::size_t index, const qelMeshList& owner) const;

    // A copy of one mesh, owned by the caller.
    static qelMesh* makeCopy(const qelMesh& mesh);

private:
    std::vector<qelMesh*> originals;
    qelMeshList list;
};

}  // namespace QVD
